// The period dialog driven as the user drives it: the period ends it offers for each
// duration, its proposals and limits, the add-all box, budget mode with its 60-month
// limit, and what it hands back.
#include "income/FISPeriodEdit.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/periods.h"
#include "foundation/types.h"
#include "foundation/window_support.h"
#include "platform/forms/ui_driver.h"
#include "testing/subsystem_fixture.h"

namespace velmora {
namespace {

// Period numbers go up by one per month: the tests name months as kJan2011 plus an offset, and
// kJan2011 + 4 is shown as "2011 May".
constexpr long kJan2011 = 24132;
constexpr long kDec2011 = 24143;

// Each pair is an end and a duration, added in the given order with repeats kept, so a test can
// hand the dialog duplicate periods.
CollectionPtr<CPeriod> Periods(const std::vector<std::pair<long, long>>& ends_and_durations) {
  auto col = NewCollection<CPeriod>();
  for (const auto& [end, duration] : ends_and_durations) {
    auto period = std::make_shared<CPeriod>();
    period->lPeriod = end;
    period->lDuration(duration);
    col->Add(period);
  }
  return col;
}

// Reads the list by index in display order, so a whole list can be compared at once.
std::vector<std::string> Items(const platform::ComboBox& box) {
  std::vector<std::string> out;
  for (int i = 0; i < box.ListCount(); ++i) out.push_back(box.List(i));
  return out;
}

// Every month name from lFrom down to lTo, latest first, leaving out `except`.
std::vector<std::string> Months(long lFrom, long lTo, const std::vector<long>& except = {}) {
  std::vector<std::string> out;
  // Counts down, giving latest first as the dialog lists its ends; with lFrom below lTo the result
  // is empty.
  for (long p = lFrom; p >= lTo; --p)
    if (std::find(except.begin(), except.end(), p) == except.end()) out.push_back(sPeriodName(p));
  return out;
}

class PeriodDialogTest : public SubsystemTest {
 protected:
  // Fills a new dialog, lets `script` play the user on it and returns it hidden.
  std::unique_ptr<FISPeriodEdit> Run(const CollectionPtr<CPeriod>& periods, long lPos, bool bNew, bool bBrokendown,
                                     bool bBudget, long lLast,
                                     const std::function<void(platform::ScriptedDriver&)>& script) {
    // The script goes to the driver before Show because its steps run while the dialog is shown;
    // Finish runs after Show returns, and the form comes back hidden, not unloaded.
    auto frm = std::make_unique<FISPeriodEdit>();
    LoadFormOverExcel(*frm);
    frm->SetParams(periods, lPos, kJan2011, lLast, bNew, bBrokendown, bBudget);
    script(Ui());
    frm->Show();
    Ui().Finish();
    return frm;
  }
  std::unique_ptr<FISPeriodEdit> Run(const CollectionPtr<CPeriod>& periods, long lPos,
                                     const std::function<void(platform::ScriptedDriver&)>& script) {
    // A new-period dialog exactly when lPos is below 1, as SetParams treats it, with no breakdown,
    // not in budget mode, and the range January to December 2011.
    return Run(periods, lPos, lPos < 1, false, false, kDec2011, script);
  }
};

TEST_F(PeriodDialogTest, ProposedEndOfANewPeriod) {
  struct Case {
    const char* what;
    std::vector<std::pair<long, long>> periods;
    long first, last;
    const char* proposed;  // "" when none
  } const kCases[] = {
      {"no periods: the current month", {}, 24300, 24320, "2026 Jan"},
      {"no periods, current month outside the range", {}, kJan2011, kDec2011, ""},
      {"after the latest end of any duration",
       {{kJan2011 + 2, 1}, {kJan2011 + 5, 3}, {kJan2011 + 1, 1}},
       kJan2011,
       kDec2011,
       "2011 Jul"},
      {"the latest end is the last month", {{kDec2011, 12}}, kJan2011, kDec2011, ""},
  };
  // In the third case the latest end of any duration is kJan2011 + 5 (June, a 3-month period), so
  // July is proposed although the monthly periods end earlier; when the latest end is December
  // there is no later month in the range, so nothing is proposed.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FISPeriodEdit frm;
    LoadFormOverExcel(frm);
    // Not shown: only what SetParams leaves in the controls is checked.
    frm.SetParams(Periods(c.periods), 0, c.first, c.last, true, false, false);
    EXPECT_EQ(frm.Caption(), "Add New Period");
    EXPECT_EQ(frm.cmbPeriod->Text(), c.proposed);
    // OK starts enabled exactly when an end was proposed.
    EXPECT_EQ(frm.cmdOK->Enabled(), *c.proposed != '\0');
    EXPECT_EQ(frm.cmbDuration->Text(), "1");
    EXPECT_TRUE(frm.cheAddAll->Visible());
  }
}

TEST_F(PeriodDialogTest, EndsOfferedForEachDuration) {
  // Monthly periods for Feb and Mar, a quarter to June, a year to December.
  const auto periods =
      Periods({{kJan2011 + 1, 1}, {kJan2011 + 2, 1}, {kJan2011 + 5, 3}, {kDec2011, 12}, {kJan2011 + 2, 1}});
  struct Case {
    const char* what;
    long pos;  // the period edited; 0 for a new one
    const char* duration;
    std::vector<long> missing;
  } const kCases[] = {
      {"monthly: months with a monthly period are left out", 0, "1", {kJan2011 + 1, kJan2011 + 2}},
      {"quarterly: the quarter's end is left out", 0, "3", {kJan2011 + 5}},
      {"a duration nobody has", 0, "6", {}},
      {"the edited period keeps its own end", 2, "1", {kJan2011 + 1}},
      {"the edited quarter keeps its end", 3, "3", {}},
  };
  // Positions count from 1: position 2 is one of the two identical March monthly periods, yet
  // March is offered again, because the dialog keeps each end and duration pair once and skips the
  // edited one.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Run(periods, c.pos, [&](platform::ScriptedDriver& ui) {
      ui.ExpectDialog(c.pos < 1 ? "Add New Period" : "Edit Period")
          .Select("cmbDuration", c.duration)
          .Inspect([&](platform::Form& f) {
            // All twelve months, December first, minus the ends taken for the selected duration; a
            // duration no period has ("6") gives the full list.
            EXPECT_EQ(Items(f.ControlAs<platform::ComboBox>("cmbPeriod")), Months(kDec2011, kJan2011, c.missing));
          })
          .Click("cmdCancel");
    });
  }
}

TEST_F(PeriodDialogTest, AnEditedPeriodShowsItsDurationAndEnd) {
  struct Case {
    const char* what;
    long duration;
    const char* shown;
    int list_count;  // the short list has 10 items, the long one 61
  } const kCases[] = {
      {"in the short list", 3, "3", 10},
      {"seven months: the long list", 7, "7", 61},
      {"all months", DURATION_ALL, "All", 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FISPeriodEdit frm;
    LoadFormOverExcel(frm);
    // The one period sits at position 1, so it is the one edited, with the breakdown box starting
    // ticked.
    frm.SetParams(Periods({{kJan2011 + 8, c.duration}}), 1, kJan2011, kDec2011, false, true, false);
    EXPECT_EQ(frm.Caption(), "Edit Period");
    EXPECT_EQ(frm.cmbDuration->Text(), c.shown);
    // The short list holds 10 items and the long one 61 ending in "All", so seven months forces
    // the long list while 3 and "All" fit the short one.
    EXPECT_EQ(frm.cmbDuration->ListCount(), c.list_count);
    EXPECT_EQ(frm.cmbPeriod->Text(), "2011 Sep");
    EXPECT_EQ(frm.cheBreakdown->Value(), platform::kChecked);
    // Add all is offered only for a new period.
    EXPECT_FALSE(frm.cheAddAll->Visible());
    EXPECT_LT(frm.cmdOK->Top(), 1920);
  }
}

TEST_F(PeriodDialogTest, MoreSwitchesToTheLongListKeepingTheLastChoice) {
  const auto frm = Run(Periods({}), 0, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Add New Period")
        .Select("cmbDuration", "more")
        .Inspect([](platform::Form& f) {
          const auto& box = f.ControlAs<platform::ComboBox>("cmbDuration");
          // "more" replaces the short list by the long one and shows the last duration picked;
          // with none picked that is the initial "1".
          EXPECT_EQ(box.Text(), "1") << "nothing picked before";
          EXPECT_EQ(box.ListCount(), 61);
          EXPECT_EQ(box.List(60), "All");
        })
        .Select("cmbDuration", "24")
        .Select("cmbPeriod", "2011 Dec")
        .Click("cmdOK");
  });
  // Stops here when OK was not clicked, since the values ReadParams hands back are meant for after
  // OK.
  ASSERT_TRUE(frm->bOK());
  // Starts true so that the check below shows ReadParams clearing it.
  bool bAddAll = true;
  CPeriod period;
  frm->ReadParams(bAddAll, period);
  EXPECT_FALSE(bAddAll);
  EXPECT_EQ(period.lPeriod, kDec2011);
  EXPECT_EQ(period.lDuration(), 24);
  // Never ticked: SetParams was given no breakdown.
  EXPECT_FALSE(period.bBrokendown);

  // Picked "3" first, then "more": the long list shows "3".
  Run(Periods({}), 0, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Add New Period")
        .Select("cmbDuration", "3")
        .Select("cmbDuration", "more")
        .Inspect([](platform::Form& f) { EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbDuration").Text(), "3"); })
        .Close();
  });
}

// Editing a 3-month period and picking "more": the long list still shows "3", so OK keeps
// the period's duration instead of turning it into a monthly one.
TEST_F(PeriodDialogTest, MoreWhileEditingKeepsTheDurationShown) {
  // Editing the only period, a 3-month one ending in September.
  const auto frm = Run(Periods({{kJan2011 + 8, 3}}), 1, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Edit Period")
        .Select("cmbDuration", "more")
        .Inspect([](platform::Form& f) {
          const auto& box = f.ControlAs<platform::ComboBox>("cmbDuration");
          EXPECT_EQ(box.Text(), "3");
          EXPECT_EQ(box.ListCount(), 61);
        })
        .Click("cmdOK");
  });
  ASSERT_TRUE(frm->bOK());
  bool bAddAll = true;
  CPeriod period;
  frm->ReadParams(bAddAll, period);
  EXPECT_EQ(period.lPeriod, kJan2011 + 8);
  EXPECT_EQ(period.lDuration(), 3);
}

TEST_F(PeriodDialogTest, AddAllMonthlyPeriods) {
  const auto frm = Run(Periods({{kDec2011, 1}}), 0, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Add New Period")
        .Inspect([](platform::Form& f) {
          // The only existing period is December's monthly one, so no month of the range is left
          // to propose and OK starts disabled.
          EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").Text(), "") << "nothing after the last month";
          EXPECT_FALSE(f.ControlAs<platform::CommandButton>("cmdOK").Enabled());
        })
        .Check("cheAddAll")
        .Inspect([](platform::Form& f) {
          const auto& end = f.ControlAs<platform::ComboBox>("cmbPeriod");
          EXPECT_FALSE(end.Enabled());
          EXPECT_EQ(end.BackColor(), glCOLOUR_INPUT_DISABLED);
          EXPECT_FALSE(f.ControlAs<platform::ComboBox>("cmbDuration").Enabled());
          EXPECT_FALSE(f.ControlAs<platform::CheckBox>("cheBreakdown").Enabled());
          // With add all ticked, OK is enabled although no end is chosen, and the other inputs are
          // locked.
          EXPECT_TRUE(f.ControlAs<platform::CommandButton>("cmdOK").Enabled());
        })
        .Click("cmdOK");
  });
  bool bAddAll = false;
  CPeriod period;
  // Preset so the check below proves ReadParams leaves clsPeriod untouched when add all is ticked.
  period.lPeriod = 7;
  frm->ReadParams(bAddAll, period);
  EXPECT_TRUE(bAddAll);
  EXPECT_EQ(period.lPeriod, 7) << "left alone";

  // Every month has its monthly period: nothing to add, and the box stays disabled.
  std::vector<std::pair<long, long>> all;
  // Every month of the range already has its monthly period.
  for (long p = kJan2011; p <= kDec2011; ++p) all.push_back({p, 1});
  Run(Periods(all), 0, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Add New Period")
        .Inspect([](platform::Form& f) {
          EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").ListCount(), 0);
          EXPECT_FALSE(f.ControlAs<platform::CheckBox>("cheAddAll").Enabled());
        })
        .Select("cmbDuration", "2")
        .Inspect([](platform::Form& f) {
          // Two-month periods end nowhere yet, so all 12 ends return, but add all stays disabled
          // because every monthly period exists already.
          EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").ListCount(), 12);
          EXPECT_FALSE(f.ControlAs<platform::CheckBox>("cheAddAll").Enabled());
        })
        .PressEsc();
  });
}

TEST_F(PeriodDialogTest, BreakdownIsReadOnlyWhenEnabled) {
  const auto frm = Run(Periods({}), 0, [](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Add New Period")
        .Select("cmbPeriod", "2011 May")
        .Select("cmbDuration", "All")
        .Check("cheBreakdown")
        .Click("cmdOK");
  });
  bool bAddAll = true;
  CPeriod period;
  // Preset to a non-zero number so the check below shows ReadParams writing 0.
  period.lAccNumber = 3;
  frm->ReadParams(bAddAll, period);
  EXPECT_EQ(period.lPeriod, kJan2011 + 4);
  EXPECT_EQ(period.lDuration(), DURATION_ALL);
  // Ticked and enabled at OK, so the breakdown comes back set.
  EXPECT_TRUE(period.bBrokendown);
  EXPECT_EQ(period.lAccNumber, 0);
}

TEST_F(PeriodDialogTest, BudgetModeBreaksDownByMonthsForLongerPeriodsOnly) {
  const auto frm =
      Run(Periods({{kJan2011 + 5, 6}}), 1, false, true, true, kDec2011 + 60, [](platform::ScriptedDriver& ui) {
        ui.ExpectDialog("Edit Budget")
            .Inspect([](platform::Form& f) {
              const auto& breakdown = f.ControlAs<platform::CheckBox>("cheBreakdown");
              EXPECT_EQ(breakdown.Caption(), "Breakdown by months");
              EXPECT_EQ(breakdown.HelpContextId(), 325);
              EXPECT_TRUE(breakdown.Enabled());
              EXPECT_EQ(breakdown.Value(), platform::kChecked);
              EXPECT_FALSE(f.ControlAs<platform::CheckBox>("cheAddAll").Visible());
              // Ends are listed latest first, so the first item is the range's last month.
              EXPECT_EQ(f.ControlAs<platform::ComboBox>("cmbPeriod").List(0), sPeriodName(kDec2011 + 60));
            })
            .Select("cmbDuration", "1")
            .Inspect([](platform::Form& f) {
              const auto& breakdown = f.ControlAs<platform::CheckBox>("cheBreakdown");
              EXPECT_FALSE(breakdown.Enabled());
              // At one month there is nothing to break down, so the box is disabled and unticked.
              EXPECT_EQ(breakdown.Value(), platform::kUnchecked);
            })
            .Select("cmbDuration", "12")
            .Click("cmdOK");
      });
  bool bAddAll = true;
  CPeriod period;
  frm->ReadParams(bAddAll, period);
  EXPECT_FALSE(bAddAll);
  EXPECT_EQ(period.lPeriod, kJan2011 + 5);
  EXPECT_EQ(period.lDuration(), 12);
  // Choosing 12 months afterwards enables the box again but does not tick it back.
  EXPECT_FALSE(period.bBrokendown) << "the box was unticked at one month";
}

TEST_F(PeriodDialogTest, BudgetOfAllMonthsBrokenDownIsLimitedToSixtyMonths) {
  const std::string kMessage =
      "The duration of this period would exceed 60 months.\r\nThis is the maxium allowed duration for budgets broken "
      "down by months.";
  // "All" runs from the range's first month, kJan2011, so ending at kJan2011 + 60 covers 61 months
  // and ending at kJan2011 + 59 exactly 60, the largest allowed.
  const std::string k61 = sPeriodName(kJan2011 + 60), k60 = sPeriodName(kJan2011 + 59);
  const auto frm = Run(Periods({}), 0, true, false, true, kDec2011 + 60, [&](platform::ScriptedDriver& ui) {
    ui.ExpectDialog("Add New Budget")
        .Select("cmbDuration", "All")
        .Select("cmbPeriod", k61)
        .Click("cheBreakdown")  // one click: the dialog unticks it again
        .ExpectMsgBox(platform::MsgBoxExpectation{.text = kMessage, .style = platform::kVbInformation})
        .Inspect([](platform::Form& f) {
          // Ticking at 61 months is refused at once: the message is shown and the box is unticked.
          EXPECT_EQ(f.ControlAs<platform::CheckBox>("cheBreakdown").Value(), platform::kUnchecked);
        })
        .Select("cmbPeriod", k60)
        .Check("cheBreakdown")
        .Select("cmbPeriod", k61)
        .Click("cmdOK")
        .ExpectMsgBox(platform::MsgBoxExpectation{.text = kMessage, .style = platform::kVbInformation})
        .Inspect([](platform::Form& f) {
          // Moving the end to 61 months after ticking at 60 is caught only at OK, which shows the
          // message, unticks the box and leaves the dialog open.
          EXPECT_TRUE(f.Visible()) << "the dialog stays open";
          EXPECT_EQ(f.ControlAs<platform::CheckBox>("cheBreakdown").Value(), platform::kUnchecked);
        })
        .Select("cmbPeriod", k60)
        .Check("cheBreakdown")
        .Click("cmdOK");
  });
  ASSERT_TRUE(frm->bOK());
  bool bAddAll = true;
  CPeriod period;
  frm->ReadParams(bAddAll, period);
  EXPECT_EQ(period.lPeriod, kJan2011 + 59);
  // An "All" budget keeps DURATION_ALL rather than the 60 months it covers.
  EXPECT_EQ(period.lDuration(), DURATION_ALL);
  EXPECT_TRUE(period.bBrokendown);
}

TEST_F(PeriodDialogTest, CancelEscAndTheCloseBoxReturnWithoutOK) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    const auto frm = Run(Periods({}), 0, [how](platform::ScriptedDriver& ui) {
      auto& dialog = ui.ExpectDialog("Add New Period").Select("cmbPeriod", "2011 Mar");
      if (how == 0) dialog.Click("cmdCancel");
      if (how == 1) dialog.PressEsc();
      if (how == 2) dialog.Close();
    });
    EXPECT_FALSE(frm->bOK());
    // OK, Cancel and the close box only hide the dialog, so it stays loaded in each case.
    EXPECT_TRUE(frm->Loaded()) << "the caller unloads it";
  }
}

}  // namespace
}  // namespace velmora
