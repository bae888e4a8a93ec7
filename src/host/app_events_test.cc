#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/command_numbers.h"
#include "foundation/globals.h"
#include "foundation/types.h"
#include "host/app_events.h"
#include "host/clipboard.h"
#include "host/command_bar_table.h"
#include "host/control_events.h"
#include "host/dispatcher.h"
#include "host/host_test_fixture.h"
#include "host/ribbon_callbacks.h"
#include "platform/office/ribbon.h"

namespace velmora {
namespace {

class TrackingTest : public RunningAddinTest {
 protected:
  // Whether the add-in's book menu is offered: on the Ribbon, or on the classic toolbar.
  bool BookMenuEnabled() {
    if (!gbExcel12) return app_->GetCommandBars().Item(kBarToolbar)->Controls().Item(2)->Enabled();
    platform::Variant enabled;
    RibbonGetMenuEnabled(platform::RibbonControl(kRibbonMenuBook, ""), enabled);
    return platform::CBool(enabled);
  }
};

TEST_F(TrackingTest, ActiveWorkbookDecidesSheetKindAndBoundBook) {
  struct Case {
    const char* label;
    // Opens what the case needs and returns the workbook to activate.
    std::function<std::shared_ptr<platform::Workbook>(TrackingTest&)> open;
    const char* sheet;  // "" keeps the workbook's active sheet
    long type;
    const char* bound;    // name of gwkbAccountsBook, "" for none
    const char* account;  // name of gwksAccount, "" for none
  };
  const Case kCases[] = {
      {"Accounts sheet", [](TrackingTest& t) { return t.Open(t.MakeAccountsBook("Family.xlsm")); }, "Accounts",
       shtAccounts, "Family.xlsm", ""},
      {"account data sheet", [](TrackingTest& t) { return t.Open(t.MakeAccountsBook("Family.xlsm")); }, "Cash",
       shtAccountData, "Family.xlsm", "Cash"},
      {"unknown sheet of a book", [](TrackingTest& t) { return t.Open(t.MakeAccountsBook("Family.xlsm")); }, "Notes",
       shtOther, "Family.xlsm", ""},
      {"Breakdown with its book",
       [](TrackingTest& t) {
         t.Open(t.MakeAccountsBook("Family.xlsm"));
         return t.Open(t.MakeBreakdown("Family.xlsm"));
       },
       "", shtBreakdown, "Family.xlsm", ""},
      {"Breakdown without its book",
       [](TrackingTest& t) {
         t.Open(t.MakeAccountsBook("Family.xlsm"));
         return t.Open(t.MakeBreakdown("Gone.xlsm"));
       },
       "", shtNone, "", ""},
      {"saved Breakdown",
       [](TrackingTest& t) {
         t.Open(t.MakeAccountsBook("Family.xlsm"));
         auto bd = t.MakeBreakdown("Family.xlsm");
         bd->SetFileName(t.folder_.path(), "Breakdown1.xlsx");
         return t.Open(bd);
       },
       "", shtNone, "", ""},
      {"support workbook",
       [](TrackingTest& t) {
         t.Open(t.MakeAccountsBook("Family.xlsm"));
         auto support = platform::Workbook::Create("Support.xlsx");
         SetNamedValue(NamesOf(*support), kNameIsSupport, "TRUE", false);
         return t.Open(support);
       },
       "", shtNone, "", ""},
      {"plain workbook",
       [](TrackingTest& t) {
         t.Open(t.MakeAccountsBook("Family.xlsm"));
         return t.Open(platform::Workbook::Create("Plain.xlsx"));
       },
       "", shtNone, "", ""},
  };
  for (const char* version : {"11.0", "16.0"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(version) + " " + c.label);
      Start(version);
      auto book = c.open(*this);
      if (*c.sheet) Activate(book, c.sheet);
      EXPECT_EQ(glSheetType, c.type);
      EXPECT_EQ(gwkbAccountsBook ? gwkbAccountsBook->Name() : "", c.bound);
      EXPECT_EQ(gwksAccount ? gwksAccount->Name() : "", c.account);
      if (!gbExcel12) {
        auto toolbar = app_->GetCommandBars().Item(kBarToolbar);
        EXPECT_EQ(toolbar->Controls().Item(3)->Caption(), gaSheetTypes[static_cast<size_t>(c.type)].sMenuLabel);
        EXPECT_EQ(toolbar->Controls().Item(2)->Enabled(), c.type != shtNone);
      }
      driver_.Finish();
      TearDown();
    }
  }
}

TEST_F(TrackingTest, BookSheetsAreBoundByCodeName) {
  Start("16.0");
  Open(MakeAccountsBook("Family.xlsm"));
  struct Case {
    const std::shared_ptr<platform::Worksheet>* ref;
    const char* name;
  };
  const Case kCases[] = {
      {&gwksAccounts, "Accounts"},         {&gwksBalSheet, "BalanceSheet"}, {&gwksIncStat, "IncomeStatement"},
      {&gwksAdjustments, "Adjustments"},   {&gwksLists, "Lists"},           {&gwksTech, "Tech"},
      {&gwksDataTemplate, "DataTemplate"}, {&gwksBudgets, "Budgets"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(*c.ref);
    EXPECT_EQ((*c.ref)->Name(), c.name);
  }
  AppEvents()->ClearGlobalRefs();
  for (const auto& c : kCases) EXPECT_FALSE(*c.ref) << c.name;
}

TEST_F(TrackingTest, DeletedAccountSheetRemovesItsAccountOnlyInTheSameBook) {
  Start("16.0");
  auto book = Open(MakeAccountsBook("Family.xlsm"));
  auto other = Open(MakeAccountsBook("Other.xlsm"));
  Activate(book, "Accounts");
  calls_.clear();
  // By hand: the host activates another sheet of the same book.
  book->GetWorksheet("Notes")->Delete();
  Activate(book, "Lists");
  EXPECT_NE(TakeCalls().find("EP_ACDeleteAccountsWithoutSheets"), std::string::npos);
  // Another book in between resets the remembered book.
  Activate(other, "Accounts");
  book->GetWorksheet("Cash")->Delete();
  Activate(book, "Accounts");
  EXPECT_EQ(TakeCalls().find("EP_ACDeleteAccountsWithoutSheets"), std::string::npos);
}

TEST_F(TrackingTest, StaleIncomeStatementIsRecalculatedWhenShown) {
  struct Case {
    const char* label;
    int calculation;
    bool copy_pending;
    bool expected;
  };
  const Case kCases[] = {{"automatic", platform::kXlCalculationAutomatic, false, true},
                         {"manual", platform::kXlCalculationManual, false, false},
                         {"copy pending", platform::kXlCalculationAutomatic, true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Start("16.0");
    auto book = Open(MakeAccountsBook("Family.xlsm"));
    app_->SetCalculation(c.calculation);
    if (c.copy_pending) app_->Copy(book->GetWorksheet("Accounts")->GetRange("A1"));
    gsCalculatedBook = "";
    calls_.clear();
    Activate(book, "IncomeStatement");
    EXPECT_EQ(TakeCalls().find("EP_CACalculate(True)") != std::string::npos, c.expected);
    TearDown();
  }
}

// A save calculates a stale Accounts Book first, as a command of its own, in automatic and
// manual calculation alike, and a calculation that fails or is interrupted leaves the save
// to go on. A cut or copy pending then ends first, as Esc ends it, with Enter given back to
// the host: the file outlives it. A current book keeps it pending; a current book, a
// Breakdown (whose Save Back may leave its book stale: the book is another workbook) and a
// plain workbook are saved without a calculation.
TEST_F(TrackingTest, ASaveCalculatesAStaleAccountsBookFirst) {
  enum Saved { kBook, kBreakdown, kPlain };
  struct Case {
    const char* label;
    Saved saved;
    int calculation;
    bool stale;
    bool copy_pending;
    bool calculation_fails;
    const char* calls;  // what the save started
    bool copy_kept;     // the copy is still pending after the save
  };
  const int automatic = platform::kXlCalculationAutomatic, manual = platform::kXlCalculationManual;
  const Case kCases[] = {
      {"stale, automatic", kBook, automatic, true, false, false, "EP_CACalculate(True)", false},
      {"stale, manual", kBook, manual, true, false, false, "EP_CACalculate(True)", false},
      {"the calculation fails", kBook, automatic, true, false, true, "EP_CACalculate(True)", false},
      {"current", kBook, automatic, false, false, false, "", false},
      {"stale, a copy pending", kBook, automatic, true, true, false, "EP_CACalculate(True)", false},
      {"current, a copy pending", kBook, automatic, false, true, false, "", true},
      {"a Breakdown of the stale book", kBreakdown, automatic, true, false, false, "EP_BDSaveBreakdown(Breakdown1,0)",
       false},
      {"a plain workbook", kPlain, automatic, true, false, false, "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Start("16.0");
    auto book = Open(MakeAccountsBook("Family.xlsm"));
    auto breakdown = Open(MakeBreakdown("Family.xlsm"));
    auto plain = Open(platform::Workbook::Create("Plain.xlsx"));
    Activate(book, "Accounts");
    app_->SetCalculation(c.calculation);
    if (c.copy_pending) DoCopy();
    gsCalculatedBook = c.stale ? "" : "Family.xlsm";
    long copy_mode_calculated = -1;
    gIncomeEntryPoints.EP_CACalculate = [&](bool b) {
      calls_.push_back(std::string("EP_CACalculate(") + (b ? "True" : "False") + ")");
      copy_mode_calculated = app_->CutCopyMode();
      return !c.calculation_fails;
    };
    calls_.clear();
    const auto& saved = c.saved == kBook ? book : c.saved == kBreakdown ? breakdown : plain;
    EXPECT_TRUE(app_->SaveWorkbook(*saved));
    EXPECT_TRUE(saved->Saved());
    EXPECT_EQ(TakeCalls(), c.calls);
    if (copy_mode_calculated != -1) EXPECT_EQ(copy_mode_calculated, 0) << "the calculation met the copy pending";
    EXPECT_EQ(app_->CutCopyMode() != 0, c.copy_kept);
    EXPECT_EQ(ControlEvents()->EnterHooked(), c.copy_kept);
    TearDown();
  }
}

// The save of an Accounts Book that is not the bound one (a second book, or none bound with
// a plain workbook active) calculates the saved book, bound for the calculation, and leaves
// the binding and the sheet kind as it found them.
TEST_F(TrackingTest, ASaveCalculatesTheSavedBookAndLeavesTheBindingAsItWas) {
  struct Case {
    const char* label;
    bool plain_active;
  };
  const Case kCases[] = {{"another Accounts Book bound", false}, {"a plain workbook active, none bound", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Start("16.0");
    auto saved = Open(MakeAccountsBook("Saved.xlsm"));
    auto other = Open(MakeAccountsBook("Other.xlsm"));
    auto plain = Open(platform::Workbook::Create("Plain.xlsx"));
    if (c.plain_active) {
      app_->Activate(*plain);
    } else {
      Activate(other, "Cash");
    }
    const auto bound = gwkbAccountsBook;
    const auto income_statement = gwksIncStat;
    const auto account = gwksAccount;
    const long type = glSheetType;
    ASSERT_EQ(bound == nullptr, c.plain_active);
    std::string seen;
    gIncomeEntryPoints.EP_CACalculate = [&](bool) {
      seen = gwkbAccountsBook->Name() + " " + gwksIncStat->Parent()->Name() + " " + gwksTech->Parent()->Name();
      return true;
    };
    gsCalculatedBook = "Other.xlsm";
    EXPECT_TRUE(app_->SaveWorkbook(*saved));
    EXPECT_EQ(seen, "Saved.xlsm Saved.xlsm Saved.xlsm");
    EXPECT_EQ(gwkbAccountsBook, bound);
    EXPECT_EQ(gwksIncStat, income_statement);
    EXPECT_EQ(gwksAccount, account);
    EXPECT_EQ(glSheetType, type);
    TearDown();
  }
}

// A Breakdown is built with events off, so the host learns of it only through the hook;
// without the count, closing it would not ask to save the changes back.
TEST_F(TrackingTest, ABreakdownMadeWithEventsOffIsCountedThroughTheHook) {
  Start("16.0");
  Open(MakeAccountsBook("Family.xlsm"));
  const int before = AppEvents()->miBreakdownsCount;
  ASSERT_TRUE(gHooks.BreakdownCreated);
  gHooks.BreakdownCreated();
  EXPECT_EQ(AppEvents()->miBreakdownsCount, before + 1);
}

TEST_F(TrackingTest, ClosingTheLastBookLeavesTheBookContext) {
  Start("16.0");
  auto book = Open(MakeAccountsBook("Family.xlsm"));
  auto plain = Open(platform::Workbook::Create("Plain.xlsx"));
  Activate(book, "Cash");
  ASSERT_EQ(glSheetType, shtAccountData);
  EXPECT_EQ(AppEvents()->miAccountsBooksCount, 1);
  app_->CloseWorkbook(*book, false);
  EXPECT_EQ(AppEvents()->miAccountsBooksCount, 0);
  EXPECT_EQ(glSheetType, shtNone);
  EXPECT_FALSE(gwkbAccountsBook);
  EXPECT_FALSE(gwksAccount);
}

// What another program's save leaves of an Accounts Book: its names and data, with code
// names that are none of the add-in's (the reader gives each sheet one of its own).
void DropSheetCodeNames(platform::Workbook& book) {
  int sheet_number = 0;
  for (const auto& ws : book.Worksheets()) ws->SetCodeName("Other" + std::to_string(++sheet_number));
}

// What the user is told of a book that carries the name of an Accounts Book: its lack.
// The warning about the macro keeps the system's own wording, article and all.
constexpr const char* kNoAnswer = "an Velmora Accounts Book, but it does not respond to macro requests";
constexpr const char* kCodeNamesLost = "a Velmora Accounts Book, but its sheets have lost the code names";
std::string Told(const std::string& book, const char* lack) { return book + " appears to be " + lack; }

// A book that carries the name of an Accounts Book is bound by its sheets' code names,
// whether or not its macro answers; one whose sheets lost them (as a save by another
// program does) stays a plain workbook. Either lack is told once, when the book opens,
// and a plain one is offered no menu, popup or command of the add-in.
TEST_F(TrackingTest, AnAccountsBookIsBoundByItsSheetsAndToldAtOpenWhatItLacks) {
  struct Case {
    const char* label;
    bool code_names_kept;
    bool answers;
    const char* lack;  // what the user is told at open, "" for nothing
    bool bound;
  };
  const Case kCases[] = {
      {"sound book", true, true, "", true},
      {"macro does not answer", true, false, kNoAnswer, true},
      {"code names lost, macro answers", false, true, kCodeNamesLost, false},
      {"code names lost, no macro", false, false, kCodeNamesLost, false},
  };
  for (const char* version : {"11.0", "16.0"}) {
    for (const auto& c : kCases) {
      SCOPED_TRACE(std::string(version) + " " + c.label);
      Start(version);
      Open(MakeAccountsBook("Family.xlsm"));  // the context the other book must leave
      auto book = MakeAccountsBook("Other.xlsm");
      if (!c.code_names_kept) DropSheetCodeNames(*book);
      if (*c.lack) driver_.ExpectMsgBoxContaining(Told("Other.xlsm", c.lack));
      if (c.answers) {
        Open(book);
      } else {
        app_->AdoptWorkbook(book);
      }
      driver_.Finish();
      for (const char* sheet : {"Accounts", "Cash"}) {
        SCOPED_TRACE(sheet);
        Activate(book, sheet);
        EXPECT_EQ(gwkbAccountsBook == book, c.bound);
        EXPECT_EQ(BookMenuEnabled(), c.bound) << "the book menu";
        if (c.bound) driver_.ExpectPopupDismissed();
        bool bCancel = false;  // left false, the host shows its own menu
        main_->AccountsBookRightClick(*book->GetWorksheet(sheet), book->GetWorksheet(sheet)->GetRange("A1"), bCancel);
        EXPECT_EQ(bCancel, c.bound) << "the popup";
        calls_.clear();
        RunCommand(kCmdCalculate);
        RunCommand(kCmdAddTransactions);
        const std::string sCash = std::string(sheet) == "Cash" ? " EP_ASAddTransaction(Cash)" : "";
        EXPECT_EQ(TakeCalls(), c.bound ? "EP_CACalculate(True)" + sCash : "");
        driver_.Finish();
      }
      TearDown();
    }
  }
}

// Books open before the add-in starts are told about as they are counted, each by what
// it lacks.
TEST_F(TrackingTest, BooksOpenBeforeTheStartAreToldWhatTheyLack) {
  MakeHost("16.0");
  app_->AdoptWorkbook(MakeAccountsBook("Quiet.xlsm"));  // no macro
  Open(MakeAccountsBook("Family.xlsm"));
  auto re_saved = MakeAccountsBook("Re-saved.xlsm");
  DropSheetCodeNames(*re_saved);
  Open(re_saved);
  driver_.ExpectMsgBoxContaining(Told("Quiet.xlsm", kNoAnswer))
      .ExpectMsgBoxContaining(Told("Re-saved.xlsm", kCodeNamesLost));
  main_ = std::make_shared<CMain>();
  main_->AutoOpen(*app_, addin_.book);
  driver_.Finish();
  EXPECT_EQ(AppEvents()->miAccountsBooksCount, 3);
  EXPECT_EQ(glSheetType, shtNone) << "the active book stays a plain workbook";
}

// The host announces no open for a book made from a template; its own open macro has the
// add-in look at it, and that binding must count it.
TEST_F(TrackingTest, ABookMadeFromTheTemplateIsCounted) {
  Start("16.0");
  store_.AddFile("/templates/Accounts Book.xltm", [this](const platform::SheetLimits&) {
    auto book = MakeAccountsBook("Accounts Book.xltm");
    app_->RegisterMacro(*book, "IsConnected", [](const auto&) { return platform::Variant(true); });
    return book;
  });
  app_->SetOnWorkbookLoaded([this](platform::Workbook& book) {
    auto made = book.shared_from_this();
    app_->RegisterMacro(book, "IsConnected", [](const auto&) { return platform::Variant(true); });
    app_->RegisterMacro(book, "Workbook_Open", [this, made](const auto&) {
      main_->ReCheckActiveBook(made);
      return platform::Variant();
    });
  });
  auto plain = Open(platform::Workbook::Create("Plain.xlsx"));
  auto first = app_->AddWorkbook("/templates/Accounts Book.xltm");
  EXPECT_EQ(gwkbAccountsBook, first);
  EXPECT_EQ(AppEvents()->miAccountsBooksCount, 1);
  auto second = app_->AddWorkbook("/templates/Accounts Book.xltm");
  EXPECT_EQ(AppEvents()->miAccountsBooksCount, 2);
  EXPECT_EQ(gwkbAccountsBook, second);
  Activate(first, "Accounts");
  EXPECT_EQ(gwkbAccountsBook, first) << "the commands act on the book shown";

  // Closing both leaves the book context.
  app_->CloseWorkbook(*second, false);
  app_->CloseWorkbook(*first, false);
  EXPECT_EQ(AppEvents()->miAccountsBooksCount, 0);
  EXPECT_EQ(glSheetType, shtNone);
  EXPECT_FALSE(gwkbAccountsBook);
}

TEST_F(TrackingTest, SupportWorkbookKeepsTheClassicToolbarShown) {
  for (bool support : {true, false}) {
    SCOPED_TRACE(support ? "support" : "plain");
    Start("11.0");
    auto book = Open(MakeAccountsBook("Family.xlsm"));
    Activate(book, "Accounts");
    gbToolbarHidden = true;  // the user had it hidden before the context began
    auto other = platform::Workbook::Create("Other.xlsx");
    if (support) SetNamedValue(NamesOf(*other), kNameIsSupport, "TRUE", false);
    Open(other);
    EXPECT_EQ(app_->GetCommandBars().Item(kBarToolbar)->Visible(), support);
    TearDown();
  }
}

}  // namespace
}  // namespace velmora
