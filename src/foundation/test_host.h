// A test fixture that binds a FakeApplicationHost to gxlApp and to the error handler,
// the fake system services to gSystem, and opens one workbook in the fake application;
// everything is put back afterwards.
//
// Not thread-safe.
#pragma once

#include <gtest/gtest.h>

#include "foundation/fake_application_host.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/undo.h"
#include "platform/system/services.h"
#include "platform/system/test_folder.h"

namespace velmora {

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_system_ = gSystem;
    gSystem = system_.Services();
    // The error log goes to the add-in folder: a private one, never the working folder.
    saved_addin_path_ = gsAddinPath;
    gsAddinPath = addin_folder_.path() + "/";
    gxlApp = &app_;
    previous_host_ = SetErrorReportingHost(&app_);
    book_ = platform::Workbook::Create("Accounts.xlsm", platform::SheetLimits::Modern(), 3);
    app_.Open(book_);
    gwkbAccountsBook = book_;
    ResetLongOperationFrame();
    UndoState() = TUndoState{};
    ClearPendingError();
  }
  void TearDown() override {
    UndoState() = TUndoState{};
    ClearPendingError();
    SetErrorReportingHost(previous_host_);
    gxlApp = nullptr;
    gwkbAccountsBook = nullptr;
    gwksAccounts = nullptr;
    gwksTech = nullptr;
    gwksAdjustments = nullptr;
    gSystem = saved_system_;
    gsAddinPath = saved_addin_path_;
  }

  std::shared_ptr<platform::Worksheet> Sheet(int index) { return book_->GetWorksheet(index); }

  platform::TestFolder addin_folder_;
  platform::FakeSystem system_;
  FakeApplicationHost app_;
  std::shared_ptr<platform::Workbook> book_;

 private:
  platform::SystemServices saved_system_;
  std::string saved_addin_path_;
  ErrorReportingHost* previous_host_ = nullptr;
};

}  // namespace velmora
