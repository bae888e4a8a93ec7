// What a book holds that the model does not keep, named when the book is opened: a save
// writes only what the model holds, so the user learns before saving over the book what
// the save leaves out. The rule is general, not a list: every part the workbook part or a
// sheet's part relates that the reader does not read, and every element of the workbook
// part or of a sheet's part that the model does not keep, is named by a readable kind
// ("drawings", "page setup"), and a kind not known here by the part's or the element's
// own name ("the part xl/x.xml", "<smartTags>"). Kinds come in a fixed order, with those
// named by their own name last, so that a book's message does not depend on the order its
// writer chose.
//
// What carries nothing a user could miss stays silent: what the model keeps or makes
// again on save (the sheet's extent, the calculation settings, the list of last sorted
// keys), layout at the host's defaults (the page margins every sheet is written with), a
// cache the host makes again (the calculation chain). The parts the package root relates
// beside the workbook (a thumbnail, an add-in's Ribbon) are not the book's content; of
// them only the document properties are named. A book the model saved holds none of
// this and opens without a word.
//
// Internal to the reader. Nothing here keeps state; it may be used on any thread.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "platform/xlsx/package_xml.h"

namespace platform::xlsx::internal {

using Relationships = std::map<std::string, Package::Relationship>;

// The warning naming what the book holds that the model does not keep, of the document
// properties `root_rels` (the package root's relationships) point at, of the parts
// `workbook_rels` (the workbook part's) point at beside the sheets, styles, shared
// strings and `read` (the parts of those the reader read besides: the list of macros),
// and of the elements of `workbook` (the workbook part's root); none when it holds none.
std::optional<std::string> UnkeptBookContent(const Package& package, const Relationships& root_rels,
                                             const Relationships& workbook_rels, const std::set<std::string>& read,
                                             pugi::xml_node workbook);

// The same for the sheet `sheet_name`, of the parts its part `part` relates beside its
// external hyperlinks, and of the elements of the part's root `root` beside its rows; rows
// that carry an outline level are met as the rows are read, so the reader says whether
// any did (`outlined_rows`, see HasOutlineLevel).
std::optional<std::string> UnkeptSheetContent(const Package& package, const std::string& sheet_name,
                                              const std::string& part, pugi::xml_node root, bool outlined_rows);

// Whether a row's or a column's outlineLevel attribute (absent, or its text) puts it in an
// outline group. A level that is no number counts as none, as the file would open
// without its outline elsewhere too.
inline bool HasOutlineLevel(const std::optional<std::string_view>& level) {
  return level && StrictInt(*level).value_or(0) > 0;
}

}  // namespace platform::xlsx::internal
