#include "host/help.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/window_support.h"
#include "host/FAbout.h"
#include "host/main.h"
#include "platform/forms/ui_driver.h"
#include "platform/system/files.h"

namespace velmora {

namespace {}  // namespace

long lHelpMapID(long lSheetType) {
  switch (lSheetType) {
    case 1: return 60;
    case 2: return 100;
    case 3: return 110;
    case 4: return 80;
    case 5: return 130;
    case 9: return 120;
    case 10: return 140;
    default: return 5;
  }
}

std::string sHelpFilePath() { return gsAddinPath + (gbExcel12 ? "Velmora Accounts 2007.chm" : "Velmora Accounts.chm"); }

void ShowContextHelp() { ShowHelp(lHelpMapID(glSheetType)); }

void ShowHelp(long lMapID) {
  try {
    const std::string sFile = sHelpFilePath();
    // Here a help file is a folder of pages with its map; either form is accepted.
    if (!platform::FileExists(sFile) && !platform::FolderExists(sFile)) {
      platform::MsgBox("Cannot not open the help file:\r\n\r\n" + sFile, platform::kVbCritical, kMessageTitle);
      return;
    }
    // An argument vector, not a command line: a folder with blanks reaches the viewer as
    // one argument.
    std::vector<std::string> argv = {"hh.exe"};
    if (lMapID >= 1) {
      argv.push_back("-mapid");
      argv.push_back(std::to_string(lMapID));
    }
    argv.push_back(sFile);
    if (gSystem.launcher == nullptr) Raise(kErrFileNotFound, "No program launcher is available");
    gSystem.launcher->Run(argv);
  } catch (...) {
    ErrorInfo error = ErrorFromException(std::current_exception());
    // Help is no book operation: the failure is shown, not logged.
    IgnoreErrors([&] {
      platform::MsgBox("Error in trying to display the help file:\r\n\r\n" + error.sDescription, platform::kVbCritical,
                       kMessageTitle);
    });
  }
}

void EP_ABAbout() {
  std::unique_ptr<FAbout> frm;
  RunInErrorFrame("MAbout", "EP_ABAbout", true, [&] {
    frm = std::make_unique<FAbout>();
    LoadFormOverExcel(*frm);
    frm->Show(platform::ShowMode::kModal);
  });
  IgnoreErrors([&] { UnloadForm(frm); });
}

}  // namespace velmora
