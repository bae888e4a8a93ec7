#include "foundation/application_adapter.h"

#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "platform/forms/scripted_driver.h"
#include "platform/system/services.h"

namespace velmora {
namespace {

// The foundation bound to a real host application, as the host integration binds it.
class ApplicationAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::ApplicationOptions options;
    options.version = "12.0";
    options.services = system_.Services();
    app_ = std::make_unique<platform::Application>(options);
    adapter_ = std::make_unique<ApplicationHostAdapter>(*app_);
    gxlApp = adapter_.get();
    previous_host_ = SetErrorReportingHost(adapter_.get());
    ResetLongOperationFrame();
  }
  void TearDown() override {
    SetErrorReportingHost(previous_host_);
    gxlApp = nullptr;
    gbReady = true;
    EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText();
  }

  platform::FakeSystem system_;
  platform::ScriptedDriver ui_;
  platform::ScopedUiDriver installed_{ui_};
  std::unique_ptr<platform::Application> app_;
  std::unique_ptr<ApplicationHostAdapter> adapter_;
  ErrorReportingHost* previous_host_ = nullptr;
};

TEST_F(ApplicationAdapterTest, NestedLongOperationGivesTheApplicationItsSettingsBack) {
  app_->AddWorkbook();
  app_->SetCalculation(platform::kXlCalculationManual);
  app_->SetReferenceStyle(xlR1C1);
  app_->SetEnableCancelKey(platform::kXlCancelInterrupt);

  BeginLongOperation(false);
  BeginLongOperation(false);
  EXPECT_FALSE(app_->DisplayAlerts());
  EXPECT_FALSE(app_->EnableEvents());
  EXPECT_EQ(app_->EnableCancelKey(), platform::kXlCancelErrorHandler);
  EXPECT_EQ(app_->Calculation(), platform::kXlCalculationManual);
  app_->SetReferenceStyle(xlA1);  // a command switches it inside the frame
  app_->SetStatusBar(platform::Variant("Working..."));
  EndLongOperation(false, false);
  EXPECT_EQ(app_->Calculation(), platform::kXlCalculationManual) << "the user's manual mode comes back";
  EndLongOperation(false, false);

  EXPECT_TRUE(app_->DisplayAlerts());
  EXPECT_TRUE(app_->EnableEvents());
  EXPECT_TRUE(app_->ScreenUpdating());
  EXPECT_EQ(app_->EnableCancelKey(), platform::kXlCancelInterrupt);
  EXPECT_EQ(app_->Cursor(), platform::kXlCursorDefault);
  EXPECT_EQ(app_->GetReferenceStyle(), platform::ReferenceStyle::R1C1);
  EXPECT_EQ(app_->StatusBar(), platform::Variant(false));
  EXPECT_TRUE(gbReady);
}

TEST_F(ApplicationAdapterTest, MessagesGoThroughTheUiDriverWithTheSystemTitle) {
  ui_.ExpectMsgBox(
      {.text = "Delete the selected rows?", .answer = platform::kVbYes, .style = 36, .title = "Velmora Accounts"});
  EXPECT_EQ(adapter_->lMsgBox("Delete the selected rows?", 36), platform::kVbYes);
}

TEST_F(ApplicationAdapterTest, WindowAndSelectionNeedAnOpenBook) {
  EXPECT_THROW(adapter_->lScrollRow(), platform::HostError);
  EXPECT_FALSE(adapter_->Selection().has_value());
  app_->AddWorkbook();
  adapter_->SetScrollRow(12);
  EXPECT_EQ(adapter_->lScrollRow(), 12);
  ASSERT_TRUE(adapter_->Selection().has_value());
}

TEST_F(ApplicationAdapterTest, BooksByOrderAndNameZoomPerWindowAndCopyModeEnded) {
  EXPECT_THROW(adapter_->lZoom(), platform::HostError);
  auto first = app_->AddWorkbook();
  auto second = app_->AddWorkbook();
  EXPECT_EQ(adapter_->Workbooks(), (std::vector<std::shared_ptr<platform::Workbook>>{first, second}));
  EXPECT_EQ(adapter_->Workbook(first->Name()), first);
  EXPECT_EQ(adapter_->Workbook("no such book"), nullptr);

  // Each window keeps its own zoom; the host refuses one out of its bounds.
  EXPECT_EQ(adapter_->lZoom(), 100);
  adapter_->SetZoom(75);
  EXPECT_THROW(adapter_->SetZoom(5), platform::HostError);
  app_->Activate(*first);
  EXPECT_EQ(adapter_->lZoom(), 100);
  app_->Activate(*second);
  EXPECT_EQ(adapter_->lZoom(), 75);

  adapter_->MarkForPaste(first->GetWorksheet(1)->GetRange("A1"), xlCopy);
  ASSERT_EQ(app_->CutCopyMode(), xlCopy);
  adapter_->EndCopyMode();
  EXPECT_EQ(app_->CutCopyMode(), 0);
}

}  // namespace
}  // namespace velmora
