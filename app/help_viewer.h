// The help viewer stand-in of the velmora program. The add-in starts help as the program
// "hh.exe" with the arguments [-mapid N] <help file>; HelpViewerLauncher catches that
// call and shows the page instead: the help file is a folder of pages with a map.tsv
// (MapID, Page, Title), and the page shown is the one of map id N, or the first row's
// (the contents) without a map id. Every other launch goes to the launcher it wraps.
//
// Not thread-safe.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/system/launcher.h"

namespace velmora_app {

class HelpViewerLauncher : public platform::Launcher {
 public:
  HelpViewerLauncher(platform::Launcher& other, std::ostream& out) : other_(other), out_(out) {}
  bool Run(const std::vector<std::string>& argv) override;
  bool Open(const std::string& target) override { return other_.Open(target); }

 private:
  platform::Launcher& other_;
  std::ostream& out_;
};

// The text of an HTML page as a reader sees it: tags dropped, blocks on lines of their
// own, blank runs folded, the five basic entities decoded.
std::string PageText(const std::string& html);

}  // namespace velmora_app
