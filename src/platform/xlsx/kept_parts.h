// The parts of a book's file the model keeps as they are (KeptFileParts in workbook.h):
// its theme and its document properties. A part is kept when the package holds it and it
// is well-formed XML; one that is not, or a second of a kind, is not kept and the notice
// at open names it (unkept_content.h). Of the theme the reader takes its colours, for the
// formats that give theme colours; of the extended properties, which describe the
// package, what a save would make untrue (the sheets' titles) is left out; and a save
// writes into them who saved the book and when (StampedKeptPart).
//
// Internal to the reader and the writer; keeps no state.
#pragma once

#include <set>
#include <string>

#include "platform/sheets/workbook.h"
#include "platform/xlsx/package_xml.h"
#include "platform/xlsx/workbook_file.h"

namespace platform::xlsx::internal {

// Where a save writes each kept part, how the package relates it and its content type.
struct KeptPartPlace {
  std::string KeptFileParts::*text;
  const char* part;          // its name in the package
  const char* relationship;  // its relationship's type
  const char* content_type;
  bool from_workbook;  // related by the workbook part, else by the package root
};
extern const KeptPartPlace kKeptPartPlaces[4];

struct KeptParts {
  KeptFileParts parts;
  ThemeColors theme_colors = DefaultThemeColors();  // the theme's, or the default's
  std::set<std::string> names;                      // the parts kept, as the package names them
};

// The kept parts the package root's relationships `root_rels` and the workbook part's
// `workbook_rels` point at.
KeptParts ReadKeptParts(const Package& package, const std::map<std::string, Package::Relationship>& root_rels,
                        const std::map<std::string, Package::Relationship>& workbook_rels);

// The text a save writes of the kept part `text`, of the place `place`: the core
// properties with the save's time as the time the book was modified, the extended
// properties naming the saving program and its version, each left out where `stamp` does
// not know it; any other part as it is.
std::string StampedKeptPart(const KeptPartPlace& place, const std::string& text, const SaveStamp& stamp);

}  // namespace platform::xlsx::internal
