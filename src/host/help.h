// Help and the About command. The help commands open the add-in's help file in the help
// viewer, at the contents or at the topic of the active sheet kind; the viewer is started
// with an argument vector, so a folder with blanks is passed intact. EP_ABAbout shows the
// modal About box (FAbout.h).
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <string>

namespace velmora {

// Map ids of the help topics.
inline constexpr long kHelpContents = 10;
// The help map id of a sheet type (5 for kinds without a topic of their own).
long lHelpMapID(long lSheetType);
// The help file for the running host version, in the add-in folder.
std::string sHelpFilePath();

// Help for the active sheet kind.
void ShowContextHelp();
// Opens the help file at topic `lMapID`; below 1 opens it without a topic. Reports a
// missing file or a failed start in a message box; raises nothing.
void ShowHelp(long lMapID);
// The About command; standard error frame (module "MAbout").
void EP_ABAbout();

}  // namespace velmora
