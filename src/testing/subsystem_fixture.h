// The fixture that tests of the bookkeeping subsystems share: a host application with the
// calculation engine, a fixed clock (2026-01-15, midnight) and the program's default
// regional style (dates day first, as the sheets show them), the add-in workbook built
// from its sources and opened with its code as the velmora program opens it (its macros,
// so the host's Undo entry and keys reach the add-in; CMain.AutoOpen, which also
// registers every subsystem's undo branches and services), the Accounts Book and Breakdown
// templates made from their real definitions, and a scripted UI driver that must be
// finished by the end of each test. A book made by NewAccountsBook is the book a user gets
// from File > New, bound by the add-in. A book saved into the fixture's folder (Folder())
// is written as a real file, so that a test can close it and open it again as a user
// does; saves anywhere else are only recorded.
//
// TearDown shuts the add-in down and puts every stand-in (entry points, services, hooks)
// back to the built procedures. The foundation's own tests keep their FakeApplicationHost.
//
// Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addin_shim.h"
#include "addin_workbook.h"
#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/app/workbook_store.h"
#include "platform/forms/scripted_driver.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/snapshot.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"
#include "platform/xlsx/xlsx_workbook_store.h"

namespace velmora {

class SubsystemTest : public ::testing::Test {
 protected:
  // `version` is the host's: "11.0" for the classic menus, "12.0" on for the Ribbon.
  explicit SubsystemTest(std::string version = "16.0") : version_(std::move(version)) {}

  void SetUp() override;
  void TearDown() override;

  // Workbooks.Add from the Accounts Book template; the add-in binds it as the active book.
  std::shared_ptr<platform::Workbook> NewAccountsBook();
  // NewAccountsBook switched to the 1904 date system, as a user switches a new book before
  // it holds any date.
  std::shared_ptr<platform::Workbook> NewAccountsBook1904();
  // Workbooks.Add from the Breakdown template (not linked to any book yet).
  std::shared_ptr<platform::Workbook> NewBreakdown();
  // Saves the active book as Folder()/sFileName, closes it and opens it again, as a user
  // does; the book opened (null, and the test failed, when it did not open).
  std::shared_ptr<platform::Workbook> SaveCloseAndReopen(const std::string& sFileName);
  // Puts an array formula another program wrote, which the model cannot read, over `rows`
  // cells of a column from (row, column) down: `text` (without "=") kept as written, its
  // figures 1, 2..., as the reader puts such a block.
  static void PutUnreadArray(platform::Worksheet& sheet, int row, int column, int rows, const std::string& text);
  // Opens beside the other books a workbook Folder()/sFileName whose one sheet "S" holds
  // the unread array `text` over C2:C3 (PutUnreadArray); the active book stays active.
  std::shared_ptr<platform::Workbook> OpenBookWithUnreadArray(const std::string& sFileName, const std::string& text);
  // A sheet of a book by its code name ("wksAccounts"); fails the test when there is none.
  std::shared_ptr<platform::Worksheet> SheetByCodeName(const std::shared_ptr<platform::Workbook>& book,
                                                       const std::string& sCodeName);

  platform::Application& App() { return *app_; }
  platform::ScriptedDriver& Ui() { return driver_; }
  platform::UserGestures& User() { return *user_; }
  platform::FakeSystem& System() { return system_; }
  // A temporary folder of this test, without a trailing "/"; the templates live in it.
  const std::string& Folder() const { return folder_.path(); }

  // What an Undo of rows added to data sheet sSheet leaves different from the snapshot,
  // beside the technical sheet's ID counter and what the host does when rows added are
  // deleted again: a validation's cells may come back split into several areas (compare
  // those cell by cell).
  static std::vector<std::string> RowUndoDifferences(const platform::WorkbookSnapshot& before,
                                                     const platform::Workbook& book, const std::string& sSheet);

  // The fixed clock's moment, as a date serial: 2026-01-15 00:00.
  static constexpr double kToday = 46037;

 private:
  // The templates are built by code; files under the fixture's folder are real files.
  class Store : public platform::WorkbookStore {
   public:
    explicit Store(const std::string& folder) : folder_(folder + "/") {}
    std::shared_ptr<platform::Workbook> Open(const std::string& path, const platform::SheetLimits& limits) override;
    void Save(platform::Workbook& workbook, const std::string& path) override;
    bool Exists(const std::string& path) const override;
    platform::FileHold Hold(const std::string& path) override;
    void AcceptChangedFile(const platform::Workbook& workbook, const std::string& path) override;
    void Release(const platform::Workbook& workbook) override;

    platform::MemoryWorkbookStore templates;
    platform::XlsxWorkbookStore files;

   private:
    std::string folder_;
  };

  std::string version_;
  platform::TestFolder folder_;
  platform::FakeSystem system_;
  Store store_{folder_.path()};
  platform::ScriptedDriver driver_;
  platform::ScopedUiDriver scoped_driver_{driver_};
  std::unique_ptr<platform::Application> app_;
  std::unique_ptr<platform::UserGestures> user_;
  velmora_addin::AddinWorkbook addin_;
  std::optional<velmora_app::AddinShim> shim_;
};

}  // namespace velmora
