// Builds the add-in folder's add-in workbook from the readable sources, and installs
// beside it the component's resources (toolbar bitmaps and sheet-menu images, in one
// folder, as the resource store looks them up by name). The help files beside them are
// laid out by the build (addin/help/lay_out_help.cmake).
//
// Usage: build_addin <addin source folder> <resources source folder> <add-in folder>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "addin_workbook.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <addin source folder> <resources source folder> <add-in folder>\n", argv[0]);
    return 2;
  }
  const fs::path source = argv[1], resources = argv[2], target = argv[3];
  try {
    fs::create_directories(target);
    const velmora_addin::AddinWorkbook addin = velmora_addin::BuildAddinWorkbook(source.string());
    velmora_addin::WriteAddinFile(addin, (target / velmora_addin::kAddinFileName).string());

    fs::remove_all(target / "resources");
    fs::create_directories(target / "resources");
    for (const char* kind : {"bitmaps", "images"}) {
      for (const auto& entry : fs::directory_iterator(resources / kind)) {
        if (entry.is_regular_file()) fs::copy_file(entry.path(), target / "resources" / entry.path().filename());
      }
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "build_addin: %s\n", error.what());
    return 1;
  }
  return 0;
}
