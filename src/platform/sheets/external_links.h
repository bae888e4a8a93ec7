// The other books a book's formulas read ([Source.xlsx]Data!A1), as its file records them:
// where each book is, as the file wrote it, its sheets' names, its names, and the figures
// the formulas last read from it. While such a book is open in the session, formulas read
// it there; otherwise they read the figures recorded here. The model never opens, reads or
// fetches a linked book on its own: its path is kept as text, whatever it says (a relative
// path, an absolute one, a network path, a web address).
//
// A save records every book the formulas read, with the figures they read, so that the
// book opened alone shows what it showed. A link keeps what it last read: when a book
// closes, the open books that read it record the figures they read of it then; when it
// is saved under another name or path, their formulas and links follow it.
//
// A link is the book it names by its whole path. Formulas name it by its file name
// ([Source.xlsx]Data!A1), or, where two links of a book share a file name, by its path
// as written ('../2024/[Source.xlsx]Data'!A1), so that each reads its own figures; a
// second link part to one path is named by its number. An open book stands for a link
// only where it is the book at that path. Which book a written name means is decided in
// one place, BookMeant, whose rule is given there.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/formula/formula.h"
#include "platform/formula/reference.h"
#include "platform/values/variant.h"

namespace platform {

class Workbook;

// A name of a linked book, with its definition as that book wrote it ("=Data!$B$2");
// `sheet` is the index of the sheet it belongs to, or -1 for one of the whole book. A
// name without a definition is one the link knows of and has no figure for, as the
// desktop spreadsheet records a name the book does not define or it could not read: a
// formula that reads it shows #REF!, or the figure its file gives it, until the book is
// open.
struct LinkedName {
  std::string name;
  std::string refers_to;
  int sheet = -1;
};

struct LinkedBook {
  // Where the book is, as the file wrote it ("Source.xlsx", "../2024/Source.xlsx",
  // "file:///C:/Books/Source.xlsx", "file:///\\server\share\Source.xlsx",
  // "https://example.com/Source.xlsx").
  std::string target;
  // What formulas name the book by: its file name ("Source.xlsx"), or its whole path as
  // written where another link of the book shares that file name.
  std::string name;
  std::vector<std::string> sheets;
  // Per sheet, its figures recorded by (row, column); a cell not recorded reads as empty
  // where the link knows it (`known`), and as #REF! elsewhere.
  std::vector<std::map<std::pair<int, int>, Variant>> figures;
  // Per sheet, the blocks whose every cell the link knows: those its book's formulas read
  // when the file was read, or when the session last read the book open. A cell of them
  // without a figure is empty there, as the writer meant; a cell outside them without a
  // figure has none the model knows, and reads as #REF! until the book is open.
  struct Known {
    std::set<std::pair<int, int>> cells;  // blocks of one cell, by (row, column)
    std::vector<Area> blocks;             // larger ones
  };
  std::vector<Known> known;
  std::vector<LinkedName> names;
  // The file's record of the book could not be read: the formulas that read it keep the
  // figures the file gives them, and a save writes the record back as it was (`kept_part`,
  // `kept_relationships`: the texts of its part and of the part's relationships, empty
  // for one the file lacked), so that the book reads back as it did.
  bool damaged = false;
  std::string kept_part;
  std::string kept_relationships;
  // Where the book stood (its full name) when the session last read it open, for a link
  // the session recorded or followed to a new name; empty for one known from its file
  // alone. A save writes its path from the saved book's folder.
  std::string full_path;
  // Made in the session for a formula naming a book neither open nor linked: a save
  // leaves it out while it records nothing and no formula reads it.
  bool typed = false;
  // For a save: the names of the other links to the same open book, which the save
  // writes as this one (LinksOfBook).
  std::vector<std::string> merged;

  // The index of the sheet named `sheet` (without regard to case), or -1.
  int SheetIndex(const std::string& sheet) const;
  // The figure recorded for a cell; Empty for one not recorded.
  Variant Figure(int sheet, int row, int column) const;
  // Whether the link knows the figure of every cell of `area` of a sheet (`known`, or
  // recorded).
  bool Knows(int sheet, const Area& area) const;
  // Notes that the link knows every cell of `area` of a sheet.
  void Know(int sheet, const Area& area);
};

// The file name a link's target names: what follows its last "/" or "\" ("Source.xlsx"
// for "file:///C:\Books\Source.xlsx"). A web address's query and fragment are no part of it.
std::string LinkedBookName(std::string_view target);

// Gives each link of `book`, read from its file, the blocks it knows (LinkedBook::known):
// those the book's formulas and the names the links record read.
void NoteWhatLinksKnow(Workbook& book);

// The book of `links` that formulas name `name` (without regard to case), or null.
const LinkedBook* FindLinkedBook(const std::vector<LinkedBook>& links, const std::string& name);

// Gives each of `links` (read from a file) the name formulas know it by: its file name,
// or its whole path where another of them has that file name ("./Source.xlsx" for a book
// in the same folder), or its number where an earlier one has the same path.
void NameLinkedBooks(std::vector<LinkedBook>& links);

// Which book a formula of `home` means by the book it writes `written`, as the formula
// holds it. The one rule, for a formula typed in the session, read from a file or
// written to one, rewritten after a book closes or is saved under another name, and for
// the links a save records:
//   - a path names the book at that path, relative to the folder of `home` or absolute
//     (a network path or one from a drive is the same place from any folder): the book
//     open there, else the link to that place;
//   - a name without a path names the open book of that name, else the one link of that
//     name;
//   - a link's number names its part ([1] the first of `links`), [0] `home` itself.
// A formula holds a linked book by its link's name (unique among `links`), and an open
// book not linked yet by its own name (or that of the link that stands for it). What the
// rule finds nowhere stays as written: a book neither open nor linked, which reads as
// #REF!, or a number the file does not list. In a file (`in_file`) books are written by
// their numbers only: a name is kept as written.
std::string BookMeant(const Workbook& home, const std::vector<LinkedBook>& links, const std::string& written,
                      bool in_file = false);

// Links `home`, open in the session, to each book `formula` (written into it in the
// session) names that is neither open nor linked, with nothing recorded of it: the
// formula reads #REF! until that book is open, and the link stands for the book at the
// place the formula names only, which every spelling of that place then means.
void LinkBooksNamed(Workbook& home, const Formula& formula);

// How the formulas of a book name other books in the session (Workbook::BookNaming): by
// BookMeant, each book written as held; a name's qualifier that is no sheet of the book
// but an open or linked book, or a book's file by its path or its extension
// (Source.xlsx!Total), is that book's.
class SessionBookNames final : public BookNames {
 public:
  explicit SessionBookNames(const Workbook& home) : home_(home) {}
  std::string Held(const std::string& written) const override;
  std::string BookOfQualifier(const std::string& qualifier) const override;
  std::string Written(const std::string& held) const override { return held; }

 private:
  const Workbook& home_;
};

// How the file of `home` names the books it links to: by their numbers among `links`
// ([1]Data!A1 for the first), each link also by the names of the links merged into it
// (LinkedBook::merged). A book not among them is written as held; a name's qualifier that
// is a book's file ('../Source.xlsx'!Total) is that book, as written.
class NumberedBookNames final : public BookNames {
 public:
  NumberedBookNames(const Workbook& home, const std::vector<LinkedBook>& links);
  std::string Held(const std::string& written) const override;
  std::string BookOfQualifier(const std::string& qualifier) const override;
  std::string Written(const std::string& held) const override;

 private:
  const Workbook& home_;
  const std::vector<LinkedBook>& links_;
  std::map<std::string, std::string> numbers_;  // by a held name in lower case
};

// The open book a formula of `home` means by `workbook`: `home` itself for its own name or
// none; for a book `home` links to, the open book of its file name that is the book at
// the link's path (null when none is); else the open book of that name, or null.
std::shared_ptr<Workbook> OpenLinkedBook(const Workbook& home, const std::string& workbook);

// The links a save of `book` to `path` records: those it holds, in their order, and every
// other book its formulas and names read after them, with the figures those formulas
// read: from the book where it is open, else as recorded, with what the formulas the
// model computes read of it that the link does not record (its sheets, cells and names)
// recorded with no figure, so that they read it back as they show it, #REF!. A book
// neither open nor recorded is listed with no sheets, so that its formulas still read no
// cell of it; a number the file did not list ([99]) is no book, and stays out. Links to
// one open book are one link, the first, which names the others in `merged`.
std::vector<LinkedBook> LinksOfBook(const Workbook& book, const std::string& path);

// `formula`, copied or moved from a cell of `from` into one of `to`, as `to` holds it to
// go on reading the books it read, as the desktop spreadsheet pastes it: each by the name
// `to` gives the book (BookMeant, by its path), `to` itself as its own. A closed book
// `from` links to and `to` does not is linked from `to` with the sheets, figures and names
// `from` recorded of it, so that the formula reads there what it read. The references the
// formula makes to `from` itself must name it already (Formula::InBook).
Formula FormulaForBook(const Formula& formula, const Workbook& from, Workbook& to);

// `book` now stands for the links named by its name (open, or saved under it): each link
// of an open book that has a name without a path which `book` is not the book of is named
// by its path instead, so that the name means `book`, as typed. Returns the renames made,
// each with the book whose formulas it rewrote, as FollowRenamedBook does.
std::vector<std::pair<Workbook*, ReferenceAdjustment>> NameLinksBeside(const Workbook& book);

// `closing`, still open, is about to close: every other open book that reads it (those of
// `readers` when given) records what its formulas read of it now, and shows and saves
// those figures from then on.
void KeepLinksTo(const Workbook& closing, const std::vector<Workbook*>* readers = nullptr);

// The open books that read `book`, each with the names its formulas give it: taken before
// `book` is saved under another name or path, for FollowRenamedBook.
struct BookReaders {
  std::vector<std::pair<std::shared_ptr<Workbook>, std::vector<std::string>>> readers;
};
// `candidates`, when given, are the books whose formulas may read it: others are looked
// at only for a link to it.
BookReaders ReadersOf(const Workbook& book, const std::vector<Workbook*>* candidates = nullptr);
// `book`, read by `readers`, now stands under its new name and path: their formulas and
// names read it by its new name, and their links record where it is now. Returns the
// renames made, each with the book whose formulas it rewrote (a RenameBook), for what
// keeps formula texts of those books (an Undo) to follow.
std::vector<std::pair<Workbook*, ReferenceAdjustment>> FollowRenamedBook(Workbook& book, const BookReaders& readers);

}  // namespace platform
