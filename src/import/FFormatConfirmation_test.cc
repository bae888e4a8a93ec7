// The format question on its own and as the QIF reader asks it: what each question shows,
// which meaning it offers first (on the sample's line), and the codes its answers give.
#include "import/FFormatConfirmation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/errors.h"
#include "platform/forms/scripted_driver.h"
#include "platform/forms/ui_driver.h"
#include "platform/values/conversions.h"

namespace velmora {
namespace {

class FormatQuestionTest : public ::testing::Test {
 protected:
  // Tests that change the date order would otherwise leave it in place for later tests.
  void TearDown() override { platform::SetRegionalSettings(platform::RegionalSettings::English()); }

  // lDate holds the day-first reading the QIF reader would give: Sample("12/11/08", 2008, 11, 12)
  // is 12 November 2008.
  static ImportedTransaction Sample(const std::string& date, int year, int month, int day) {
    ImportedTransaction t;
    t.sQIFDate = date;
    t.lDate = static_cast<long>(platform::DateSerial(year, month, day));
    return t;
  }

  static ImportedTransaction Amount(const std::string& amount) {
    ImportedTransaction t;
    t.sQIFAmount = amount;
    return t;
  }

  platform::ScriptedDriver ui_;
  platform::ScopedUiDriver installed_{ui_};
};

// The preselected option and its place: the option on the sample's line is the one chosen.
void ExpectChosen(platform::Form& f, const char* chosen) {
  auto& eu = f.ControlAs<platform::OptionButton>("optEuropean");
  auto& am = f.ControlAs<platform::OptionButton>("optAmerican");
  auto& ok = f.ControlAs<platform::CommandButton>("cmdOK");
  const double line = f.ControlAs<platform::Label>("lblString").Top();
  // An empty name means nothing is preselected: both options are off, OK is disabled, and no swap
  // has happened, so optEuropean is still on the sample's line.
  if (*chosen == '\0') {
    EXPECT_FALSE(eu.Value());
    EXPECT_FALSE(am.Value());
    EXPECT_FALSE(ok.Enabled());
    EXPECT_EQ(eu.Top(), line);
    return;
  }
  auto& on = std::string(chosen) == "optEuropean" ? eu : am;
  auto& off = &on == &eu ? am : eu;
  EXPECT_TRUE(on.Value());
  EXPECT_FALSE(off.Value());
  EXPECT_EQ(on.Top(), line);
  EXPECT_GT(off.Top(), line);
  EXPECT_TRUE(ok.Enabled());
}

TEST_F(FormatQuestionTest, DateQuestionOffersTheRegionalReadingFirst) {
  struct Case {
    const char* label;
    platform::DateOrder order;
    const char* chosen;  // "" none
    long answer_on_ok;   // after choosing optAmerican when nothing was chosen
  };
  // Month-first settings read "12/11/08" as 11 December, matching the American option; day-first
  // settings match the European one. Year-first matches neither, so the test must click an option
  // itself.
  const Case kCases[] = {
      {"month-first settings", platform::DateOrder::MonthDayYear, "optAmerican", qdfAmerican},
      {"day-first settings", platform::DateOrder::DayMonthYear, "optEuropean", qdfEuropean},
      {"year-first settings match neither", platform::DateOrder::YearMonthDay, "", qdfAmerican},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    platform::RegionalSettings settings = platform::RegionalSettings::English();
    settings.date_order = c.order;
    platform::SetRegionalSettings(settings);
    ui_.ExpectDialog("Velmora Accounts").Inspect([&](platform::Form& f) {
      EXPECT_EQ(f.ControlAs<platform::Label>("lblString").Caption(), "12/11/08");
      EXPECT_EQ(f.ControlAs<platform::OptionButton>("optEuropean").Caption(), "12 November 2008");
      EXPECT_EQ(f.ControlAs<platform::OptionButton>("optAmerican").Caption(), "December 11, 2008");
      EXPECT_EQ(f.ControlAs<platform::Label>("lblMeans").Caption(), "means");
      const auto& means = f.ControlAs<platform::Label>("lblMeans");
      const auto& sample = f.ControlAs<platform::Label>("lblString");
      // Checks the 160 gap PlaceOptions leaves after the sample and after "means".
      EXPECT_EQ(means.Left(), sample.Left() + sample.Width() + 160);
      EXPECT_EQ(f.ControlAs<platform::OptionButton>("optAmerican").Left(), means.Left() + means.Width() + 160);
      ExpectChosen(f, c.chosen);
    });
    // With nothing preselected OK is disabled, so an option is clicked before OK.
    if (*c.chosen == '\0') ui_.Click("optAmerican");
    ui_.Click("cmdOK");
    QIFFormatDialog questions;
    EXPECT_EQ(questions.AskDateOrder(Sample("12/11/08", 2008, 11, 12)), c.answer_on_ok);
    ui_.Finish();
  }
}

TEST_F(FormatQuestionTest, SeparatorQuestionOffersTheThousandsMarkFirst) {
  struct Case {
    const char* amount;
    const char* means;
    const char* chosen;
    const char* upper_caption;  // optEuropean's
    long answer_on_ok;
    long answer_other;  // after clicking the other option
  };
  // For "1,234" the upper option reads the comma as the decimal mark, and the preselected lower
  // one reads it as thousands, giving period decimal. For "1.234" the preselected upper option
  // reads the period as thousands, giving comma decimal.
  const Case kCases[] = {
      {"1,234", "comma means", "optAmerican", "decimal separator", qafPeriodDecimal, qafCommaDecimal},
      {"1.234", "period means", "optEuropean", "thousand separator", qafCommaDecimal, qafPeriodDecimal},
  };
  for (const Case& c : kCases) {
    for (bool other : {false, true}) {
      SCOPED_TRACE(std::string(c.amount) + (other ? ", the other meaning" : ""));
      ui_.ExpectDialog("Velmora Accounts").Inspect([&](platform::Form& f) {
        EXPECT_EQ(f.ControlAs<platform::Label>("lblString").Caption(), c.amount);
        EXPECT_EQ(f.ControlAs<platform::Label>("lblMeans").Caption(), c.means);
        EXPECT_EQ(f.ControlAs<platform::Label>("lblQuestion").Caption(),
                  std::string("The following transaction value has been found in the QIF file \r\n"
                              "Please confirm the meaning of the ") +
                      (c.means[0] == 'c' ? "comma" : "period") + " in it.");
        EXPECT_EQ(f.ControlAs<platform::OptionButton>("optEuropean").Caption(), c.upper_caption);
        ExpectChosen(f, c.chosen);
        const auto& chosen = f.ControlAs<platform::OptionButton>(c.chosen);
        // Whichever mark the sample uses, the preselected option is the thousands reading.
        EXPECT_EQ(chosen.Caption(), "thousand separator");
      });
      if (other) ui_.Click(std::string(c.chosen) == "optEuropean" ? "optAmerican" : "optEuropean");
      ui_.Click("cmdOK");
      QIFFormatDialog questions;
      EXPECT_EQ(questions.AskAmountFormat(Amount(c.amount)), other ? c.answer_other : c.answer_on_ok);
      ui_.Finish();
    }
  }
}

TEST_F(FormatQuestionTest, CancelAndTheCloseBoxGiveNoAnswer) {
  // The first dialog is cancelled and the second closed with its close box; both must give no
  // answer.
  ui_.ExpectDialog("Velmora Accounts").Click("cmdCancel");
  ui_.ExpectDialog("Velmora Accounts").Close();
  QIFFormatDialog questions;
  EXPECT_EQ(questions.AskAmountFormat(Amount("1,234")), std::nullopt);
  EXPECT_EQ(questions.AskDateOrder(Sample("03/04/08", 2008, 4, 3)), std::nullopt);
  ui_.Finish();
}

TEST_F(FormatQuestionTest, TheReaderReadsItsPendingValuesWithTheAnswers) {
  // Neither the dates nor the amount settle the file's conventions: both are asked.
  const std::string text = "!Type:Bank\nD03/04/2008\nT1,234\n^\nD05/06/2008\nT-2\n^\n";
  // Month first for the dates, comma decimal for the amount, whichever is asked first.
  const auto answer = [](platform::Form& f) {
    // The question is told apart by its label: the date question keeps plain "means", while the
    // value question shows "comma means".
    const bool date = f.ControlAs<platform::Label>("lblMeans").Caption() == "means";
    f.ControlAs<platform::OptionButton>(date ? "optAmerican" : "optEuropean").SetValue(true);
  };
  ui_.ExpectDialog("Velmora Accounts").Inspect(answer).Click("cmdOK");
  ui_.ExpectDialog("Velmora Accounts").Inspect(answer).Click("cmdOK");
  QIFFormatDialog questions;
  ImportedStatement statement;
  try {
    statement = ReadQIFStatement(text, questions);
  } catch (const AccountsError& e) {
    FAIL() << e.Description();
  }
  ui_.Finish();
  ASSERT_EQ(statement.colTransactions.size(), 2u);
  auto trns = statement.colTransactions;
  // Sorted by date, so the checks do not depend on the order the reader keeps.
  std::sort(trns.begin(), trns.end(), [](const auto& a, const auto& b) { return a.lDate < b.lDate; });
  // The month-first answer reads 03/04/2008 as 4 March, and the comma-decimal answer reads 1,234
  // as 1.234.
  EXPECT_EQ(trns[0].lDate, static_cast<long>(platform::DateSerial(2008, 3, 4)));
  EXPECT_EQ(trns[1].lDate, static_cast<long>(platform::DateSerial(2008, 5, 6)));
  EXPECT_DOUBLE_EQ(trns[0].dAmount, 1.234);
  EXPECT_DOUBLE_EQ(trns[1].dAmount, -2);
}

}  // namespace
}  // namespace velmora
