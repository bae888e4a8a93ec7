// The fixture the application's tests share: an application over fakes, a memory store,
// a recording event sink and a scripted user interface.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app/application.h"
#include "platform/app/user_gestures.h"
#include "platform/forms/scripted_driver.h"
#include "platform/sheets/worksheet.h"

namespace platform {

class AppTest : public ::testing::Test {
 protected:
  explicit AppTest(std::string version = "16.0") : app_(MakeOptions(version)) { app_.AddEventSink(&events_); }

  void TearDown() override { EXPECT_NO_THROW(ui_.Finish()) << ui_.TranscriptText(); }

  ApplicationOptions MakeOptions(const std::string& version) {
    ApplicationOptions options;
    options.version = version;
    options.services = system_.Services();
    options.store = &store_;
    return options;
  }

  // A book with `sheets` sheets, as if opened from /books/<name>; its events are cleared.
  std::shared_ptr<Workbook> Book(const std::string& name, int sheets = 2) {
    auto book = Workbook::Create(name, app_.Limits(), sheets);
    book->SetFileName("/books", name);
    app_.AdoptWorkbook(book);
    events_.Clear();
    return book;
  }

  std::shared_ptr<Workbook> Addin(const std::string& name = "Addin.xlam") {
    auto addin = Workbook::Create(name, app_.Limits(), 1);
    addin->SetFileName("/addins", name);
    app_.LoadAddin(addin);
    events_.Clear();
    return addin;
  }

  Worksheet& Sheet(const std::shared_ptr<Workbook>& book, int index = 1) { return *book->GetWorksheet(index); }

  FakeSystem system_;
  MemoryWorkbookStore store_;
  Application app_;
  EventRecorder events_;
  ScriptedDriver ui_;
  ScopedUiDriver installed_{ui_};
  UserGestures user_{app_};
};

}  // namespace platform
