// A running add-in for the host integration's tests: a host application of a chosen
// version with the fake system services, the add-in workbook built from the add-in
// sources, a scripted UI driver, and every command entry point of the later subsystems
// replaced by a spy that records its call ("EP_ASAddTransaction(Cash)"). Start() runs
// CMain.AutoOpen; the fixture shuts the add-in down and puts everything back afterwards.
// Books are built by code: an Accounts Book with the sheets the sheet-type table names,
// a Breakdown workbook linked to a book.
//
// Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "addin_workbook.h"
#include "book/entry_points.h"
#include "breakdown/entry_points.h"
#include "budgets/entry_points.h"
#include "foundation/book_settings.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "host/main.h"
#include "import/entry_points.h"
#include "income/entry_points.h"
#include "platform/app/application.h"
#include "platform/app/workbook_store.h"
#include "platform/forms/scripted_driver.h"
#include "platform/forms/ui_driver.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "transactions/entry_points.h"

namespace velmora {

class RunningAddinTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (main_) main_->ShutDown();
    main_.reset();
    gclsMain = nullptr;
    gRibbonUI = nullptr;
    gHooks = {};
    gBookEntryPoints = {};
    gBreakdownEntryPoints = {};
    gBudgetsEntryPoints = {};
    gImportEntryPoints = {};
    gIncomeEntryPoints = {};
    gTransactionsEntryPoints = {};
    gsCalculatedBook.clear();
    gbToolbarHidden = gbToolbarHideRequested = false;
    SetErrorReportingHost(nullptr);
    SetHostApplication(nullptr);
    gSystem = {};
    ClearPendingError();
  }

  // The helpers and state are public so that table cases can reach them.
 public:
  // Makes the application (host version `version`) and the add-in workbook in its own
  // folder, and installs the spies. The add-in is not started.
  void MakeHost(const std::string& version) {
    platform::ApplicationOptions options;
    options.version = version;
    system_.addin_folder = folder_.path() + "/";
    options.services = system_.Services();
    options.store = &store_;
    app_ = std::make_unique<platform::Application>(options);
    addin_ = velmora_addin::BuildAddinWorkbook(std::string(VELMORA_SOURCE_DIR) + "/addin");
    addin_.book->SetFileName(folder_.path(), velmora_addin::kAddinFileName);
    InstallSpies();
  }

  // MakeHost, then CMain.AutoOpen.
  void Start(const std::string& version = "16.0") {
    MakeHost(version);
    main_ = std::make_shared<CMain>();
    main_->AutoOpen(*app_, addin_.book);
  }

  // An Accounts Book with the sheets of the sheet-type table (types 1, 2, 3, 5, 6, 7, 8,
  // 9), an account data sheet "Cash" and a sheet "Notes" of no known kind. It answers
  // its "IsConnected" macro.
  std::shared_ptr<platform::Workbook> MakeAccountsBook(const std::string& sName) {
    auto book = platform::Workbook::Create(sName, platform::SheetLimits::Modern(), 1);
    const char* kCodes[] = {"wksAccounts", "wksBalanceSheet", "wksIncomeStatement", "wksAdjustments",
                            "wksLists",    "wksTech",         "wksDataTemplate",    "wksBudgets"};
    auto first = book->GetWorksheet(1);
    first->SetName("Accounts");
    first->SetCodeName(kCodes[0]);
    for (size_t i = 1; i < std::size(kCodes); ++i) {
      auto ws = book->AddWorksheet(nullptr, book->Worksheets().back());
      ws->SetName(std::string(kCodes[i]).substr(3));
      ws->SetCodeName(kCodes[i]);
    }
    auto cash = book->AddWorksheet(nullptr, book->Worksheets().back());
    cash->SetName("Cash");
    SetNamedValue(NamesOf(*cash), "setIsAccSheet", "TRUE", false);
    auto notes = book->AddWorksheet(nullptr, book->Worksheets().back());
    notes->SetName("Notes");
    SetNamedValue(NamesOf(*book), kNameIsAccountsBookForTests, "TRUE", false);
    book->SetActiveSheet(first);
    return book;
  }

  // Opens a book built by code as the user would, and makes it answer "IsConnected".
  std::shared_ptr<platform::Workbook> Open(const std::shared_ptr<platform::Workbook>& book) {
    app_->RegisterMacro(*book, "IsConnected",
                        [](const std::vector<platform::Variant>&) { return platform::Variant(true); });
    return app_->AdoptWorkbook(book);
  }

  // An unsaved Breakdown workbook linked to `sLinkedBook`; its sheet stands for the
  // Breakdown sheet kind.
  std::shared_ptr<platform::Workbook> MakeBreakdown(const std::string& sLinkedBook) {
    auto book = platform::Workbook::Create("Breakdown1", platform::SheetLimits::Modern(), 1);
    SetNamedValue(NamesOf(*book), "setIsVelmoraBreakdown", "TRUE", false);
    SetNamedValue(NamesOf(*book), "setLinkedAccountsBook", "\"" + sLinkedBook + "\"", false);
    SetNamedValue(NamesOf(*book->GetWorksheet(1)), "setCodeName", "\"wksBreakdown\"", false);
    return book;
  }

  void Activate(const std::shared_ptr<platform::Workbook>& book, const std::string& sSheet) {
    app_->Activate(*book);
    app_->Activate(*book->GetWorksheet(sSheet));
  }

  void InstallSpies() {
    auto rec = [this](std::string call) { calls_.push_back(std::move(call)); };
    auto flag = [](bool b) { return std::string(b ? "True" : "False"); };
    auto sheet = [](const std::shared_ptr<platform::Worksheet>& ws) { return ws ? ws->Name() : std::string("none"); };
    gBookEntryPoints.EP_NewAccountsBook = [=] { rec("EP_NewAccountsBook"); };
    gBookEntryPoints.EP_GESetupPeriods = [=](const std::string& s) {
      rec("EP_GESetupPeriods(" + s + ")");
      return true;
    };
    gBookEntryPoints.EP_GECreateRemoveHyperlinks = [=](bool b) { rec("EP_GECreateRemoveHyperlinks(" + flag(b) + ")"); };
    gBookEntryPoints.EP_CheckUpdates = [=](bool b) { rec("EP_CheckUpdates(" + flag(b) + ")"); };
    gBookEntryPoints.EP_ACEditAccounts = [=](bool b) { rec("EP_ACEditAccounts(" + flag(b) + ")"); };
    gBookEntryPoints.EP_ACDeleteAccounts = [=](bool b) { rec("EP_ACDeleteAccounts(" + flag(b) + ")"); };
    gBookEntryPoints.EP_ACDeleteAccountsWithoutSheets = [=] { rec("EP_ACDeleteAccountsWithoutSheets"); };
    gBookEntryPoints.EP_BSClearManualInput = [=](bool b) { rec("EP_BSClearManualInput(" + flag(b) + ")"); };
    gBreakdownEntryPoints.EP_Breakdown = [=](long& l) { rec("EP_Breakdown(" + std::to_string(l) + ")"); };
    gBreakdownEntryPoints.EP_BDSaveBreakdown = [=](const std::shared_ptr<platform::Workbook>& wkb, long l, bool&) {
      rec("EP_BDSaveBreakdown(" + (wkb ? wkb->Name() : std::string("none")) + "," + std::to_string(l) + ")");
    };
    gBreakdownEntryPoints.EP_BDHighlighTransactions = [=](bool b) {
      rec("EP_BDHighlighTransactions(" + flag(b) + ")");
    };
    gBreakdownEntryPoints.EP_BDToggleAutoFilter = [=] { rec("EP_BDToggleAutoFilter"); };
    gBudgetsEntryPoints.EP_BUEditBudget = [=](bool b) { rec("EP_BUEditBudget(" + flag(b) + ")"); };
    gBudgetsEntryPoints.EP_BUCombineBudgets = [=] { rec("EP_BUCombineBudgets"); };
    gBudgetsEntryPoints.EP_BURemoveBudgets = [=] { rec("EP_BURemoveBudgets"); };
    gImportEntryPoints.EP_LoadBankStatement = [=] { rec("EP_LoadBankStatement"); };
    gIncomeEntryPoints.EP_CACalculate = [=](bool b) {
      rec("EP_CACalculate(" + flag(b) + ")");
      return true;
    };
    gIncomeEntryPoints.EP_ISEditCategories = [=](bool b) { rec("EP_ISEditCategories(" + flag(b) + ")"); };
    gIncomeEntryPoints.EP_ISDeleteCategories = [=] { rec("EP_ISDeleteCategories"); };
    gIncomeEntryPoints.EP_ISEditPeriod = [=](bool b) { rec("EP_ISEditPeriod(" + flag(b) + ")"); };
    gIncomeEntryPoints.EP_ISRemovePeriods = [=] { rec("EP_ISRemovePeriods"); };
    gIncomeEntryPoints.EP_ISPeriodsSortOptions = [=] { rec("EP_ISPeriodsSortOptions"); };
    gTransactionsEntryPoints.EP_ASAddTransaction = [=](const auto& ws) {
      rec("EP_ASAddTransaction(" + sheet(ws) + ")");
    };
    gTransactionsEntryPoints.EP_ASDeleteTransactions = [=](const auto& ws) {
      rec("EP_ASDeleteTransactions(" + sheet(ws) + ")");
    };
    gTransactionsEntryPoints.EP_ASHighlighTransactions = [=](const auto& ws, bool b) {
      rec("EP_ASHighlighTransactions(" + sheet(ws) + "," + flag(b) + ")");
    };
    gTransactionsEntryPoints.EP_ASToggleAutoFilter = [=](const auto& ws) {
      rec("EP_ASToggleAutoFilter(" + sheet(ws) + ")");
    };
    gTransactionsEntryPoints.EP_ASAddCategory = [=] { rec("EP_ASAddCategory"); };
    gTransactionsEntryPoints.EP_ADJAddAdjustments = [=] { rec("EP_ADJAddAdjustments"); };
    gTransactionsEntryPoints.EP_ADJDeleteAdjustments = [=] { rec("EP_ADJDeleteAdjustments"); };
    gTransactionsEntryPoints.EP_AdjHighlighAdjustments = [=](bool b) {
      rec("EP_AdjHighlighAdjustments(" + flag(b) + ")");
    };
    gTransactionsEntryPoints.EP_AdjToggleAutoFilter = [=] { rec("EP_AdjToggleAutoFilter"); };
  }

  // The calls recorded since the last look, joined by " ", and forgotten.
  std::string TakeCalls() {
    std::string s;
    for (const auto& c : calls_) s += (s.empty() ? "" : " ") + c;
    calls_.clear();
    return s;
  }

  static constexpr const char* kNameIsAccountsBookForTests = "setIsVelmoraAccountsBook";

  platform::TestFolder folder_;
  platform::FakeSystem system_;
  platform::MemoryWorkbookStore store_;  // the files the application opens, templates included
  platform::ScriptedDriver driver_;
  platform::ScopedUiDriver scoped_driver_{driver_};
  std::unique_ptr<platform::Application> app_;
  velmora_addin::AddinWorkbook addin_;
  std::shared_ptr<CMain> main_;
  std::vector<std::string> calls_;
};

}  // namespace velmora
