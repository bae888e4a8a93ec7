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

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <pugixml.hpp>

#include "platform/sheets/external_links.h"
#include "platform/xlsx/package_xml.h"

namespace platform {
class Formula;
class Workbook;
}  // namespace platform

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

// A link's part and the text of its relationships (empty: the part has none). The part
// is empty for a link whose part the file lacked, which has nothing to write: a save
// keeps only its place among the links while a link after it is written, so that the
// formulas number those as before, and leaves it out at the end.
std::string LinkPartXml(const LinkedBook& link);
std::string LinkPartRels(const LinkedBook& link);

// What a book's formulas, as they are read from its file, read that the file does not
// hold: a book whose link part is damaged (named as the part is read), a book the
// formulas number but the file does not link to ([99]Data!A1), a sheet or a name that a
// link does not list, a sheet the book itself lacks ([0]Data!A1), a name a link lists
// whose formula the model cannot follow to that link's figures (one it cannot read or
// compute, one reading another book, a sheet the link does not list, a name it does not
// list, or itself), or one it lists without a definition. Such a formula keeps the figure
// the file gives it, having nothing else to read, and the notice at open names what it
// reads, but for a name without a definition: that is how the desktop spreadsheet, and
// this model, record a name they have no figure for, which is no fault of the file.
//
// Made once the book's sheets and links are in; Lacks may be called from the threads
// that decode sheets, all at once.
class LinkGaps {
 public:
  explicit LinkGaps(const Workbook& book);
  LinkGaps(const LinkGaps&) = delete;
  LinkGaps& operator=(const LinkGaps&) = delete;

  // Whether `formula` reads what the file does not hold.
  bool Lacks(const Formula& formula);
  // A notice for each thing found lacking, in the order of their texts.
  std::vector<std::string> Notices() const;

 private:
  // What a use of `sheet` (empty: none) or of the name `name` (empty: none) of the book
  // `workbook` lacks: a notice; empty when nothing; "-" for what lacks with nothing to
  // name (a damaged link, named already; a name the link records without a definition).
  std::string Gap(const std::string& workbook, const std::string& sheet, const std::string& name) const;

  // Whether the model follows the formula of the name `name` of `link` to the link's
  // figures, and how deep the names it uses nest; each name is looked at once.
  struct Followed {
    bool follows = false;
    int depth = 0;
  };
  // A link's names by their names in lower case.
  using NamesOf = std::unordered_map<std::string, std::vector<const LinkedName*>>;
  Followed Follow(const LinkedBook& link, const NamesOf& names, const LinkedName& name,
                  std::map<const LinkedName*, Followed>& known, std::vector<const LinkedName*>& visiting) const;

  const std::vector<LinkedBook>& links_;
  const Workbook& home_;
  const NumberedBookNames books_;  // as the file numbers its links
  std::unordered_set<std::string> sheets_;  // the book's own, in lower case
  // The names of the links the model cannot follow, each with its link.
  std::set<const LinkedName*> unread_names_;
  mutable std::mutex mutex_;
  std::set<std::string> notices_;
};

}  // namespace platform::xlsx::internal
