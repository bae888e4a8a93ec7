// The fixture the tests of the control hooks, the command states, double-click editing
// and the own clipboard share: a host application (version chosen per test) with the
// add-in loaded and its key macros, an Accounts Book whose sheets carry the selectable
// names of a small layout, the command and sheet-type tables read from the add-in's
// TSV sources, the popups and toolbar menu the states act on, the running
// CContolEvents, and spies on the entry points a double click starts. Everything global
// is put back afterwards.
//
// Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "book/entry_points.h"
#include "budgets/entry_points.h"
#include "foundation/application_adapter.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "host/clipboard.h"
#include "host/control_events.h"
#include "host/main.h"
#include "income/entry_points.h"
#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/sheets/snapshot.h"
#include "platform/system/test_folder.h"

namespace velmora {

// The rows of an add-in table, fields split at TAB, header line dropped.
inline std::vector<std::vector<std::string>> ReadAddinTable(const std::string& file) {
  // From the source folder the build names, not __FILE__: a shared compiler cache makes
  // __FILE__ relative to the build folder, which a test run elsewhere cannot resolve.
  std::filesystem::path path = std::filesystem::path(VELMORA_SOURCE_DIR) / "addin/tables" / file;
  std::ifstream in(path);
  EXPECT_TRUE(in.good()) << path;
  std::vector<std::vector<std::string>> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

class HooksTest : public ::testing::Test {
 public:
  // Sheet numbers of the book.
  enum { kAccounts = 1, kBalance, kIncome, kLists, kBudgets, kAccount, kAdjustments, kOther };

 protected:
  explicit HooksTest(std::string version = "16.0") : app_(MakeOptions(version)) {}

  platform::ApplicationOptions MakeOptions(const std::string& version) {
    platform::ApplicationOptions options;
    options.version = version;
    options.services = system_.Services();
    return options;
  }

  void SetUp() override {
    saved_system_ = gSystem;
    gSystem = system_.Services();
    saved_addin_path_ = gsAddinPath;
    gsAddinPath = addin_folder_.path() + "/";
    SetHostApplication(&app_);
    gxlApp = &adapter_;
    previous_host_ = SetErrorReportingHost(&adapter_);
    gbExcel12 = app_.MajorVersion() >= 12;
    gbReady = true;
    ResetLongOperationFrame();
    UndoState() = TUndoState{};
    CopiedState() = TCopiedState{};
    ClearPendingError();
    LoadTables();
    LoadAddin();
    MakeBook();
    MakeBars();
    events_ = std::make_shared<CContolEvents>();
    gclsControlEvents = events_;
    SpyOnEntryPoints();
  }

  void TearDown() override {
    EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText();
    gclsControlEvents.reset();
    events_.reset();
    gBookEntryPoints = {};
    gIncomeEntryPoints = {};
    gBudgetsEntryPoints = {};
    UndoState() = TUndoState{};
    CopiedState() = TCopiedState{};
    gudtPendingProtection = TSheetProtection{};
    ClearPendingError();
    gwkbAccountsBook = nullptr;
    gwkbAddin = nullptr;
    gwksAccounts = gwksBalSheet = gwksIncStat = gwksBudgets = gwksLists = gwksAdjustments = gwksAccount = nullptr;
    gaCommands.clear();
    gaSheetTypes.clear();
    glSheetType = shtNone;
    gbRehookClipboardKeys = false;
    gsCalculatedBook.clear();
    SetErrorReportingHost(previous_host_);
    gxlApp = nullptr;
    SetHostApplication(nullptr);
    gSystem = saved_system_;
    gsAddinPath = saved_addin_path_;
  }

  void LoadTables() {
    gaCommands.assign(1, TCommandInfo{});
    for (const auto& row : ReadAddinTable("commands.tsv")) {
      TCommandInfo command;
      command.sCaption = row.at(1);
      command.sRibbonID = row.size() > 2 ? row[2] : "";
      gaCommands.push_back(command);
    }
    gaSheetTypes.clear();
    for (const auto& row : ReadAddinTable("book_sheets.tsv")) {
      TSheetTypeInfo type;
      type.lIndex = std::stol(row.at(0));
      type.sCodeName = row.at(3);
      type.bMenuEnabled = row.at(5) == "TRUE";
      gaSheetTypes.push_back(type);
    }
  }

  void LoadAddin() {
    addin_ = platform::Workbook::Create("Velmora Accounts.xlam", app_.Limits(), 1);
    addin_->SetFileName("/addins", "Velmora Accounts.xlam");
    app_.LoadAddin(addin_);
    gwkbAddin = addin_;
    auto macro = [this](const char* name, void (*procedure)()) {
      app_.RegisterMacro(*addin_, name, [procedure](const std::vector<platform::Variant>&) {
        procedure();
        return platform::Variant();
      });
    };
    macro("AccountsDoCut", &DoCut);
    macro("AccountsDoCopy", &DoCopy);
    macro("AccountsDoPaste", &DoPaste);
    macro("AccountsDoEnter", &DoEnter);
    app_.RegisterMacro(*addin_, "AccountsUndo", [](const std::vector<platform::Variant>&) {
      EP_UNUndo(true);
      return platform::Variant();
    });
  }

  // The layout: accounts in rows 5 to 7; on the Income Statement the category rows 5 to 9
  // (header, item, item, subtotal, item) with their captions in column B, the Unallocated
  // row 10, a balance row 11, and the periods C:E; on the Budgets sheet the same rows with
  // sub-columns C "Budget", D "Actual", E "Budget", F "Actual"; an account data sheet with
  // transactions in rows 5 to 9; an Adjustments sheet with an empty table.
  void MakeBook() {
    book_ = platform::Workbook::Create("Accounts.xlsm", app_.Limits(), 8);
    book_->SetFileName("/books", "Accounts.xlsm");
    const char* names[] = {"Accounts", "Balance Sheet", "Income Statement", "Lists",
                           "Budgets",  "Bank",          "Adjustments",      "Other"};
    for (int i = 0; i < 8; ++i) book_->GetWorksheet(i + 1)->SetName(names[i]);
    app_.AdoptWorkbook(book_);
    app_.RegisterMacro(*book_, "IsConnected",
                       [this](const std::vector<platform::Variant>&) { return platform::Variant(connected_); });
    gwkbAccountsBook = book_;
    gwksAccounts = Sheet(kAccounts);
    gwksBalSheet = Sheet(kBalance);
    gwksIncStat = Sheet(kIncome);
    gwksLists = Sheet(kLists);
    gwksBudgets = Sheet(kBudgets);
    gwksAccount = Sheet(kAccount);
    gwksAdjustments = Sheet(kAdjustments);

    Name(kAccounts, "rngSelectable", "$A$5:$D$7");
    Name(kBalance, "rngSelectable", "$A$5:$D$7");
    Name(kIncome, "ptrColumnCategories", "$B$4");
    Name(kIncome, "ptrRowUnallocated", "$B$10");
    Name(kIncome, "rngSelectableCategories", "$B$5:$E$9");
    Name(kIncome, "rngSelectablePeriods", "$C$5:$E$11");
    Name(kBudgets, "ptrColumnCategories", "$B$4");
    Name(kBudgets, "ptrRowUnallocated", "$B$10");
    Name(kBudgets, "ptrRowUpperHeader", "$C$2");
    Name(kBudgets, "rngSelectableCategories", "$B$5:$F$9");
    Name(kBudgets, "rngSelectableBudgets", "$C$5:$F$10");
    const char* labels[] = {"Budget", "Actual", "Budget", "Actual"};
    for (int c = 0; c < 4; ++c) Sheet(kBudgets)->Cells(3, 3 + c).SetValue(platform::Variant(std::string(labels[c])));
    Name(kAccount, "rngSelectable", "$A$5:$F$9");
    Sheet(kAdjustments)->SheetNames().Add("rngSelectable", "=FALSE");
    Name(kLists, "lstISCategoriesFull", "$A$1:$A$7");
    const char* codes[] = {"Header", "Item", "Item", "Total1", "Item", "Unallocated"};
    Sheet(kLists)->Cells(1, 1).SetValue(platform::Variant(6.0));
    for (int k = 0; k < 6; ++k) Sheet(kLists)->Cells(2 + k, 1).SetValue(platform::Variant(std::string(codes[k])));
  }

  // The popups and, before version 12, the toolbar whose third control is the sheet menu.
  void MakeBars() {
    platform::CommandBars& bars = app_.GetCommandBars();
    popup_ = bars.Add("Velmora Accounts Popup", platform::kBarPopup);
    for (long command : {37, 38, 39, 33, 10, 13, 16, 19, 20}) Button(popup_->Controls(), command);
    is_edit_ = bars.Add("Velmora Accounts IS Edit", platform::kBarPopup);
    for (long command : {10, 13, 19}) Button(is_edit_->Controls(), command);
    budgets_edit_ = bars.Add("Velmora Accounts Budgets Edit", platform::kBarPopup);
    for (long command : {10, 13, 16}) Button(budgets_edit_->Controls(), command);
    if (!gbExcel12) {
      toolbar_ = bars.Add("Velmora Accounts", platform::kBarTop);
      Button(toolbar_->Controls(), 1);
      toolbar_->Controls().Add(platform::kControlPopup)->SetCaption("&Book");
      auto sheet_menu = toolbar_->Controls().Add(platform::kControlPopup);
      sheet_menu->SetCaption("&Sheet");
      for (long command : {27, 28, 30, 33, 32}) Button(sheet_menu->Controls(), command);
    }
  }

  void SpyOnEntryPoints() {
    gBookEntryPoints.EP_ACEditAccounts = [this](bool) { calls_.push_back("EP_ACEditAccounts"); };
    gIncomeEntryPoints.EP_ISEditCategories = [this](bool) { calls_.push_back("EP_ISEditCategories"); };
    gIncomeEntryPoints.EP_ISEditPeriod = [this](bool) { calls_.push_back("EP_ISEditPeriod"); };
    gBudgetsEntryPoints.EP_BUEditBudget = [this](bool) { calls_.push_back("EP_BUEditBudget"); };
  }

  std::shared_ptr<platform::CommandBarControl> Button(platform::CommandBarControls& controls, long command) {
    auto button = controls.Add(platform::kControlButton);
    button->SetCaption(gaCommands.at(command).sCaption);
    button->SetTag(kstButton);
    return button;
  }

  void Name(int sheet, const std::string& name, const std::string& address) {
    Sheet(sheet)->SheetNames().Add(name, "=" + platform::QuoteSheetName(Sheet(sheet)->Name()) + "!" + address);
  }

  std::shared_ptr<platform::Worksheet> Sheet(int index) { return book_->GetWorksheet(index); }

  // Activates the sheet as the tracking would, with its sheet type, and selects `address`.
  platform::Range Select(int sheet, long sheet_type, const std::string& address) {
    app_.Activate(*Sheet(sheet));
    glSheetType = sheet_type;
    platform::Range range = Sheet(sheet)->GetRange(address);
    app_.Select(range);
    return range;
  }

  platform::TestFolder addin_folder_;
  platform::FakeSystem system_;
  platform::Application app_;
  ApplicationHostAdapter adapter_{app_};
  platform::ScriptedDriver ui_;
  platform::ScopedUiDriver installed_{ui_};
  platform::UserGestures user_{app_};
  std::shared_ptr<platform::Workbook> addin_;
  std::shared_ptr<platform::Workbook> book_;
  std::shared_ptr<platform::CommandBar> popup_, is_edit_, budgets_edit_, toolbar_;
  std::shared_ptr<CContolEvents> events_;
  std::vector<std::string> calls_;
  bool connected_ = true;

 private:
  platform::SystemServices saved_system_;
  std::string saved_addin_path_;
  ErrorReportingHost* previous_host_ = nullptr;
};

}  // namespace velmora
