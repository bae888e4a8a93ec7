/*
 * Builds one test's world and takes it down again: SetUp fixes the clock and regional style,
 * registers both template generators under the add-in folder, creates the application and the
 * user's gestures, then opens the add-in through the shim and checks that it reported ready.
 * TearDown closes the shim first and then resets the globals, so that nothing it left behind
 * reaches the next test. Store sends each path either to the in-memory templates or to the real
 * xlsx files. Together with the UI driver, the helpers make, save, reopen and compare books.
 */
#include "testing/subsystem_fixture.h"

#include "book/entry_points.h"
#include "book/services.h"
#include "breakdown/entry_points.h"
#include "breakdown/services.h"
#include "budgets/entry_points.h"
#include "budgets/services.h"
#include "cmain_entry.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/hooks.h"
#include "foundation/undo.h"
#include "host/main.h"
#include "import/entry_points.h"
#include "income/entry_points.h"
#include "income/services.h"
#include "platform/formula/formula.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/regional_style.h"
#include "templates.h"
#include "transactions/entry_points.h"
#include "transactions/services.h"

namespace velmora {

void SubsystemTest::SetUp() {
  // The program's default regional style: dates day first, as the sheets show them.
  platform::SetRegionalSettings(platform::DefaultRegionalSettings());
  system_.clock.Set(kToday);
  system_.addin_folder = folder_.path() + "/";
  // Each template is registered under both its current and its classic file name with the same
  // generator, so NewAccountsBook and NewBreakdown find a template whichever name gbExcel12 picks.
  auto accounts = [](const platform::SheetLimits& limits) { return velmora_addin::MakeAccountsBookTemplate(limits); };
  auto breakdown = [](const platform::SheetLimits& limits) { return velmora_addin::MakeBreakdownTemplate(limits); };
  store_.templates.AddFile(system_.addin_folder + velmora_addin::kAccountsBookTemplate, accounts);
  store_.templates.AddFile(system_.addin_folder + velmora_addin::kAccountsBookTemplateClassic, accounts);
  store_.templates.AddFile(system_.addin_folder + velmora_addin::kBreakdownTemplate, breakdown);
  store_.templates.AddFile(system_.addin_folder + velmora_addin::kBreakdownTemplateClassic, breakdown);

  platform::ApplicationOptions options;
  options.version = version_;
  options.services = system_.Services();
  options.store = &store_;
  app_ = std::make_unique<platform::Application>(options);
  user_ = std::make_unique<platform::UserGestures>(*app_);

  // The template's own macros, as the host runs a template's code: IsConnected answers
  // the add-in, Workbook_Open has it look at the new book.
  app_->SetOnWorkbookLoaded([this](platform::Workbook& book) {
    // Only books carrying the template's name setIsVelmoraAccountsBook get the template macros;
    // any other loaded book is left without them.
    if (!book.WorkbookNames().Find("setIsVelmoraAccountsBook")) return;
    // The template's code goes with every book made from it, into the .xlsm it is saved as.
    store_.files.SetMacroNames(book, {"IsConnected", "Workbook_Open"});
    app_->RegisterMacro(book, "IsConnected", [](const auto&) { return platform::Variant(true); });
    const std::string name = book.Name();
    app_->RegisterMacro(book, "Workbook_Open", [this, name](const auto&) {
      // shim_ is still empty while the callback may first run (it is emplaced below), so the call
      // is skipped until the add-in is open.
      if (shim_) app_->Run(shim_->QualifiedMacro("ReCheckActiveBook"), {platform::Variant(name)});
      return platform::Variant();
    });
  });

  addin_ = velmora_addin::BuildAddinWorkbook(std::string(VELMORA_SOURCE_DIR) + "/addin");
  addin_.book->SetFileName(folder_.path(), velmora_addin::kAddinFileName);
  // The callback above must be installed before the shim opens the add-in, so that books loaded
  // from now on are bound.
  shim_.emplace(*app_, addin_.book, velmora_app::MakeCMainEntry);
  shim_->Open(addin_.customui_xml);
  ASSERT_TRUE(gbReady) << "the add-in did not start";
}

// The shim closes before the globals are cleared, because closing may still use entry points,
// services and the host.
void SubsystemTest::TearDown() {
  if (shim_) shim_->Close();
  shim_.reset();
  gHooks = {};
  gBookEntryPoints = {};
  gBreakdownEntryPoints = {};
  gBudgetsEntryPoints = {};
  gImportEntryPoints = {};
  gIncomeEntryPoints = {};
  gTransactionsEntryPoints = {};
  gBookServices = {};
  gTransactionServices = {};
  gIncomeServices = {};
  gBudgetServices = {};
  gBreakdownServices = {};
  gsCalculatedBook.clear();
  // The Ribbon went with this test's application: a test started after this one must not
  // reach it.
  gRibbonUI = nullptr;
  SetErrorReportingHost(nullptr);
  SetHostApplication(nullptr);
  gSystem = {};
  ClearPendingError();
  // The English style is restored rather than the default one, so a test that does not use this
  // fixture starts from it.
  platform::SetRegionalSettings(platform::RegionalSettings::English());
  // Any scripted answer the test queued but never consumed fails here, with the transcript
  // printed.
  EXPECT_NO_THROW(driver_.Finish()) << driver_.TranscriptText();
}

std::shared_ptr<platform::Workbook> SubsystemTest::Store::Open(const std::string& path,
                                                               const platform::SheetLimits& limits) {
  // The prefix test routes by path. With folder "/tmp/t/", "/tmp/t/a.xlsm" goes to the files,
  // while "/x/b.xlsm" goes to the templates. The templates also live under the folder
  // (addin_folder is Folder() + "/"), so HasFile is checked first.
  if (templates.HasFile(path) || path.rfind(folder_, 0) != 0) return templates.Open(path, limits);
  return files.Open(path, limits);
}

void SubsystemTest::Store::Save(platform::Workbook& workbook, const std::string& path) {
  // Saves outside the folder go to the in-memory store and write no file.
  if (path.rfind(folder_, 0) != 0) return templates.Save(workbook, path);
  files.Save(workbook, path);
}

bool SubsystemTest::Store::Exists(const std::string& path) const {
  if (path.rfind(folder_, 0) != 0) return templates.Exists(path);
  return files.Exists(path);
}

platform::FileHold SubsystemTest::Store::Hold(const std::string& path) {
  if (path.rfind(folder_, 0) != 0) return templates.Hold(path);
  return files.Hold(path);
}

// Only real files are checked against changes and released; the template store has no part in
// either.
void SubsystemTest::Store::AcceptChangedFile(const platform::Workbook& workbook, const std::string& path) {
  files.AcceptChangedFile(workbook, path);
}

void SubsystemTest::Store::Release(const platform::Workbook& workbook) { files.Release(workbook); }

std::shared_ptr<platform::Workbook> SubsystemTest::NewAccountsBook() {
  return app_->AddWorkbook(system_.addin_folder + (gbExcel12 ? velmora_addin::kAccountsBookTemplate
                                                             : velmora_addin::kAccountsBookTemplateClassic));
}

std::shared_ptr<platform::Workbook> SubsystemTest::NewAccountsBook1904() {
  auto book = NewAccountsBook();
  book->SetDate1904(true);
  return book;
}

std::shared_ptr<platform::Workbook> SubsystemTest::NewBreakdown() {
  return app_->AddWorkbook(system_.addin_folder +
                           (gbExcel12 ? velmora_addin::kBreakdownTemplate : velmora_addin::kBreakdownTemplateClassic));
}

std::shared_ptr<platform::Workbook> SubsystemTest::SaveCloseAndReopen(const std::string& sFileName) {
  const std::string path = Folder() + "/" + sFileName;
  // The path is queued before SaveAs, because SaveAs asks the driver for a file name. Finish then
  // checks that this answer was used before the book is opened again.
  driver_.ExpectOpenFile({path});
  EXPECT_TRUE(user_->SaveAs().done);
  EXPECT_TRUE(user_->Close().done);
  driver_.Finish();
  const platform::GestureResult opened = user_->Open(path);
  EXPECT_TRUE(opened.error.empty()) << opened.error;
  // The book is looked up by name, so the result is null when the open failed.
  return app_->FindWorkbook(sFileName);
}

void SubsystemTest::PutUnreadArray(platform::Worksheet& sheet, int row, int column, int rows, const std::string& text) {
  // All rows share one block. Cell k sits at (k, 0) of the block and shows k + 1, so for rows = 2
  // the cells hold 1 and 2.
  auto block = std::make_shared<platform::FormulaBlock>();
  block->rows = rows;
  const platform::Formula formula = platform::Formula::Opaque(text);
  for (int k = 0; k < rows; ++k)
    sheet.RestoreOpaqueFormula(row + k, column, formula.InBlock({block, k, 0}), platform::Variant(k + 1.0));
}

std::shared_ptr<platform::Workbook> SubsystemTest::OpenBookWithUnreadArray(const std::string& sFileName,
                                                                           const std::string& text) {
  // The active book is remembered because adopting the new book may activate it; it is activated
  // again afterwards.
  const auto active = app_->ActiveWorkbook();
  auto book = platform::Workbook::Create(sFileName, app_->Limits(), 1);
  book->GetWorksheet(1)->SetName("S");
  // Row 2, column 3, two rows: the array covers C2:C3.
  PutUnreadArray(*book->GetWorksheet(1), 2, 3, 2, text);
  book->SetFileName(Folder(), sFileName);
  app_->AdoptWorkbook(book);
  if (active) app_->Activate(*active);
  return book;
}

std::shared_ptr<platform::Worksheet> SubsystemTest::SheetByCodeName(const std::shared_ptr<platform::Workbook>& book,
                                                                    const std::string& sCodeName) {
  auto ws = book->FindWorksheetByCodeName(sCodeName);
  EXPECT_TRUE(ws) << "no sheet " << sCodeName << " in " << book->Name();
  return ws;
}

std::vector<std::string> SubsystemTest::RowUndoDifferences(const platform::WorkbookSnapshot& before,
                                                           const platform::Workbook& book, const std::string& sSheet) {
  auto diffs = platform::Differences(before, platform::WorkbookSnapshot::Take(book));
  const std::string tech = gwksTech->Name();
  const std::string sValidation = "sheet '" + sSheet + "' validation:";
  // A difference is dropped when it names the technical sheet (its ID counter) or begins with this
  // sheet's validation prefix, because areas split by the host are compared cell by cell instead.
  std::erase_if(
      diffs, [&](const std::string& d) { return d.find(tech) != std::string::npos || d.rfind(sValidation, 0) == 0; });
  return diffs;
}

}  // namespace velmora
