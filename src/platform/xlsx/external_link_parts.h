// The parts in which a book's file records the other books its formulas read: one per
// book (xl/externalLinks/externalLinkN.xml), listed in the workbook part's
// <externalReferences> in the order the formulas number them ([1]Data!A1), each with the
// book's path as a relationship of its own (externalLinkPath, TargetMode="External"), its
// sheets' names, its names and the figures the formulas read (<sheetDataSet>). They are
// laid out as the desktop spreadsheet lays them out, so that LibreOffice and the desktop
// spreadsheet read them.
//
// Internal to the reader and the writer.
#pragma once

#include <set>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "platform/sheets/external_links.h"
#include "platform/xlsx/package_xml.h"

namespace platform {
class Workbook;
}

namespace platform::xlsx::internal {

inline constexpr const char* kRelExternalLink =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLink";
inline constexpr const char* kRelExternalLinkPath =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/externalLinkPath";
inline constexpr const char* kContentTypeExternalLink =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml";

struct ReadLinks {
  // In the order the formulas number them, each named as formulas know it (its file name,
  // or its path where two links share one: NameLinkedBooks). A link whose part cannot be read is there,
  // damaged, with its target when its relationship gives one and named by its number
  // otherwise, so that the formulas that read it keep reading no other book.
  std::vector<LinkedBook> books;
  std::set<std::string> parts;  // the link parts listed
  std::vector<std::string> warnings;
};

// The links the workbook part `workbook` (its root) lists, through its relationships
// `workbook_rels`.
ReadLinks ReadLinkParts(const Package& package, const std::map<std::string, Package::Relationship>& workbook_rels,
                        pugi::xml_node workbook);

// The links a save of `book` to `path` records (LinksOfBook).
std::vector<LinkedBook> LinksToSave(const Workbook& book, const std::string& path);

// A link's part and the text of its relationships (empty: the part has none).
std::string LinkPartXml(const LinkedBook& link);
std::string LinkPartRels(const LinkedBook& link);

}  // namespace platform::xlsx::internal
