// A Workbook is the application-free core of one open book: its file identity (Name,
// Path, FullName), Saved flag, the ordered worksheets with case-insensitive lookup,
// workbook-level and sheet-level defined names, named styles, interned cell formats, the
// active sheet and structure protection. It is the one place where structural changes
// (rows and columns inserted or deleted, sheets renamed, deleted or copied) are turned
// into reference adjustments for every formula, name, validation, hyperlink, merged area
// and AutoFilter of the book, through the single AdjustArea rule.
//
// Workbooks and worksheets are held by shared_ptr; closing a workbook leaves its objects
// valid but makes them raise HostError 424. Every change clears Saved and is reported to
// the registered WorkbookObservers.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/external_links.h"
#include "platform/sheets/names.h"
#include "platform/sheets/styles.h"
#include "platform/sheets/workbook_observer.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/conversions.h"

namespace platform {

// The other workbooks open beside a book, as formulas, names and validation lists reach
// them ('Accounts Book1'!lstPeriods). The application keeps the list; the workbook core
// only asks it, so that it does not depend on the application.
class OpenWorkbooks {
 public:
  virtual ~OpenWorkbooks() = default;
  // The open workbook named `name` (without regard to case), or null when none is open.
  virtual std::shared_ptr<Workbook> FindOpen(const std::string& name) const = 0;
  // Every open workbook (the asking one among them).
  virtual std::vector<std::shared_ptr<Workbook>> AllOpen() const = 0;
};

// Parts of a book's file that the model keeps without holding what they say: its theme
// and its document properties (title, author, dates...), each the text of its part as the
// file held it; empty for one the file did not have. A save writes them back, so that
// colours given as theme colours show the same in every program and the properties stay
// the book's. The reader takes the theme's colours from it for the formats it reads.
struct KeptFileParts {
  std::string theme;
  std::string core_properties;
  std::string extended_properties;
  std::string custom_properties;
};

// The formulas and names a reference adjustment rewrote, as they were before it: what a
// change that is to be taken back exactly (a move of cells) must put back.
struct RewrittenReferences {
  struct FormulaCell {
    std::shared_ptr<Worksheet> sheet;
    int row;
    int column;
    CellFormula formula;
  };
  std::vector<FormulaCell> cells;
  std::vector<std::pair<std::shared_ptr<platform::Name>, Formula>> names;
};

class Workbook : public std::enable_shared_from_this<Workbook> {
 public:
  // A new book named `name` ("Book1", "Accounts.xlsx") with `sheet_count` empty sheets
  // Sheet1, Sheet2, ... (at least one). The sheet size is fixed for the book's life.
  static std::shared_ptr<Workbook> Create(const std::string& name, SheetLimits limits = SheetLimits::Modern(),
                                          int sheet_count = 1);
  // A new book whose sheets have the names a file gives them, in order, each code-named
  // "~load~N" (N counted from 0) until the file's code names are set. A name the host
  // refuses, or one taken by an earlier sheet, raises HostError 1004 as SetName does
  // (the reserved name is allowed, as from a file). Built in time linear in the count,
  // where renaming sheet after sheet would take the square of it.
  static std::shared_ptr<Workbook> CreateFromFile(const std::string& name, SheetLimits limits,
                                                  const std::vector<std::string>& sheet_names);
  ~Workbook();

  // ---- Identity
  const std::string& Name() const;
  const std::string& Path() const;
  std::string FullName() const;  // Path + "/" + Name, or Name when there is no path
  // Persistence sets these when the book is saved under a new name.
  void SetFileName(const std::string& path, const std::string& name);
  const SheetLimits& Limits() const { return limits_; }
  bool Saved() const;
  void SetSaved(bool saved);
  // Opened read-only, as a book another session holds open is: the user's Save asks for
  // another name. Saving under another name ends it.
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only) { read_only_ = read_only; }
  bool IsAddin() const;
  void SetIsAddin(bool is_addin);
  const std::string& CodeName() const;
  void SetCodeName(const std::string& code_name);
  bool IsClosed() const { return closed_; }
  // Closes the book: sheets and names become dead objects (HostError 424 on use).
  void Close();

  // ---- Worksheets
  int WorksheetCount() const;
  const std::vector<std::shared_ptr<Worksheet>>& Worksheets() const;
  // 1-based; HostError 9 "Subscript out of range" when missing.
  std::shared_ptr<Worksheet> GetWorksheet(int index) const;
  std::shared_ptr<Worksheet> GetWorksheet(const std::string& name) const;
  std::shared_ptr<Worksheet> FindWorksheet(const std::string& name) const;  // null when missing
  std::shared_ptr<Worksheet> FindWorksheetByCodeName(const std::string& code_name) const;
  // Adds an empty sheet before or after another (both null: before the active sheet, as
  // the host does), named SheetN and code-named SheetN with the first free N; it becomes
  // the active sheet.
  std::shared_ptr<Worksheet> AddWorksheet(const std::shared_ptr<Worksheet>& before = nullptr,
                                          const std::shared_ptr<Worksheet>& after = nullptr);
  std::shared_ptr<Worksheet> ActiveSheet() const;
  void SetActiveSheet(const std::shared_ptr<Worksheet>& sheet);

  // ---- Names, styles, formats
  platform::Names WorkbookNames();  // every name of the book, sheet-level ones included
  // Resolves a name as a formula standing on `sheet` sees it: that sheet's own name
  // first, then the workbook-level one. Null when neither exists.
  std::shared_ptr<platform::Name> ResolveName(const std::string& name, const Worksheet* sheet) const;
  // Resolves a qualified name as the host reads it: `qualifier` ('X'!name) names a
  // sheet of this book (its sheet-level name) or, when no sheet has that name, another
  // open workbook (its workbook-level name); `workbook` ([Book]Sheet!name) names the
  // book outright. Null when the name or its book is not there (a closed book included).
  std::shared_ptr<platform::Name> ResolveQualifiedName(const std::string& workbook, const std::string& qualifier,
                                                       const std::string& name, const Worksheet* sheet) const;
  // The open workbooks beside this one (none: only this book is reachable).
  void SetOpenWorkbooks(const OpenWorkbooks* open) { open_workbooks_ = open; }
  const OpenWorkbooks* GetOpenWorkbooks() const { return open_workbooks_; }
  // This book for its own name or an empty one; another open book; or null.
  std::shared_ptr<Workbook> FindBook(const std::string& name) const;
  StyleCollection& Styles();
  const StyleCollection& Styles() const;
  FormatTable& Formats() { return formats_; }
  const FormatTable& Formats() const { return formats_; }
  // The book's palette (Colors(1..56)), the host's default until changed; HostError 9
  // for an index outside it.
  long Colors(int color_index) const;
  void SetColors(int color_index, long color);
  void ResetColors();
  bool HasDefaultPalette() const;
  // A format's colour as the cells show it: an indexed colour follows the book's palette.
  long FillColor(const CellFormat& format) const;
  long BorderColor(const Border& border) const;

  // What the book's file held that the model keeps as it was (none for a new book).
  const KeptFileParts& FileParts() const { return file_parts_; }
  void SetFileParts(KeptFileParts parts) { file_parts_ = std::move(parts); }
  // The other books the book records its formulas reading (see external_links.h): as its
  // file recorded them, and as they were when they last closed in the session; a save
  // records them anew.
  const std::vector<LinkedBook>& Links() const { return links_; }
  void SetLinks(std::vector<LinkedBook> links) { links_ = std::move(links); }
  // How the book's formulas name other books in the session (BookMeant).
  const BookNames& BookNaming() const { return book_names_; }

  // ---- Date system
  // Whether the book counts its dates in the 1904 system (Date1904, as a file says it). Its
  // cells hold serials of its own system: the Value of a date cell, a Date written to a
  // cell, a typed date and a date format convert at that edge; Value2 and formulas see
  // the serials as they stand. Changing it moves no serial, only the days they show.
  bool Date1904() const { return date1904_; }
  void SetDate1904(bool date1904);
  DateSystem Dates() const { return date1904_ ? DateSystem::From1904 : DateSystem::From1900; }

  // ---- Structure protection
  // The book's protection of its structure (sheets cannot be added, deleted or moved)
  // and of its windows; the model has no windows to lock and only keeps that flag.
  // Unprotect lifts both.
  bool ProtectStructure() const;
  bool ProtectWindows() const;
  void Protect(const std::string& password = "", bool structure = true, bool windows = false);
  void Unprotect(const std::string& password = "");
  const std::string& StructurePassword() const;  // for persistence
  // The lock on the book's revision history and its password text, as a file gives them
  // (for persistence): the model keeps no revisions, so the lock restricts nothing here.
  bool LockRevision() const;
  const std::string& RevisionsPassword() const;
  void RestoreRevisionLock(bool lock, const std::string& password);

  // ---- Observers and calculation
  void AddObserver(WorkbookObserver* observer);
  void RemoveObserver(WorkbookObserver* observer);
  void SetCalculator(Calculator* calculator) { calculator_ = calculator; }
  Calculator* GetCalculator() const { return calculator_; }

  // ---- For the sheets and names of this book
  // Every stored reference of the book follows `change` (formulas on every sheet, names,
  // validation, hyperlinks, merged areas, AutoFilter ranges); observers are told. The
  // formulas and names of the other open books that name this book follow too, as the
  // host rewrites them in every open book. With `rewritten`, what it rewrites is kept there.
  void ApplyReferenceAdjustment(const ReferenceAdjustment& change, RewrittenReferences* rewritten = nullptr);
  // HostError 1004 when `change`, about to be made, could reach a block of this book or of
  // another open book whose formula the model could not read and so cannot rewrite
  // (Worksheet::CheckUnreadBlocksFollow). Called before anything changes.
  void CheckUnreadBlocksFollow(const ReferenceAdjustment& change) const;
  // The formulas and names of this book that read the book `change.workbook` read it as
  // `change.new_name` (a RenameBook: that book was saved under another name or path).
  // The renamed book tells the observers, so that the formulas are placed again.
  void RenameLinkedBook(const ReferenceAdjustment& change) { AdjustExternalReferences(change, nullptr); }
  // Saved becomes False and observers hear of it.
  void MarkChanged();
  template <typename F>
  void Notify(F&& call) {
    for (WorkbookObserver* observer : std::vector<WorkbookObserver*>(observers_)) call(*observer);
  }
  void CheckAlive() const;
  // The host's sheet-name rules; throws HostError 1004 with the host's message.
  void CheckSheetName(const std::string& name, const Worksheet* renamed, bool reserved_allowed = false) const;

 private:
  // The rules on a name's form alone (characters, length, the reserved name).
  void CheckSheetNameForm(const std::string& name, bool reserved_allowed) const;
  friend class Worksheet;
  friend class Name;
  friend class Names;
  Workbook(std::string name, SheetLimits limits);

  std::string NextSheetName() const;
  std::string NextCodeName(const std::string& base, bool always_number) const;
  void IndexSheetName(const std::shared_ptr<Worksheet>& sheet);
  void RenameInSheetIndex(const std::string& old_name, const std::string& new_name);
  int PositionOf(const Worksheet* sheet) const;
  void InsertSheet(std::shared_ptr<Worksheet> sheet, const std::shared_ptr<Worksheet>& before,
                   const std::shared_ptr<Worksheet>& after);
  void RemoveSheet(Worksheet* sheet);
  void SortNames();
  // Adds a new name where pushing it last and SortNames would put it, without sorting the
  // others again: a book of a thousand names opens in one pass instead of a thousand sorts.
  void InsertSortedName(std::shared_ptr<platform::Name> name);
  // Formulas and names of this book that refer into another book follow its `change`
  // (change.workbook names that book).
  void AdjustExternalReferences(const ReferenceAdjustment& change, RewrittenReferences* rewritten);
  std::shared_ptr<platform::Name> AddName(Worksheet* scope, const std::string& name, const std::string& text, bool r1c1,
                                          bool visible);
  std::shared_ptr<platform::Name> FindName(const std::string& local_name, const Worksheet* scope) const;
  void DeleteName(platform::Name* name);

  std::string name_;
  std::string path_;
  std::string code_name_ = "ThisWorkbook";
  SheetLimits limits_;
  bool saved_ = true;
  bool is_addin_ = false;
  bool read_only_ = false;
  bool closed_ = false;
  bool structure_protected_ = false;
  bool windows_protected_ = false;
  bool revision_locked_ = false;
  std::string revisions_password_;
  bool date1904_ = false;
  std::string structure_password_;
  std::vector<long> palette_;  // empty: the default palette
  KeptFileParts file_parts_;
  std::vector<LinkedBook> links_;
  SessionBookNames book_names_{*this};
  const OpenWorkbooks* open_workbooks_ = nullptr;
  std::vector<std::shared_ptr<Worksheet>> sheets_;
  // sheets_ by name in ASCII lower case, as SameSheetName compares: formulas look their
  // sheets up by name for every cell they read.
  std::unordered_map<std::string, std::shared_ptr<Worksheet>> sheets_by_name_;
  std::weak_ptr<Worksheet> active_sheet_;
  std::vector<std::shared_ptr<platform::Name>> names_;
  // Whether names_ stands in SortNames' order: renaming a sheet moves its names' place in
  // that order, which they keep until the next sort.
  bool names_sorted_ = true;
  StyleCollection styles_;
  FormatTable formats_;
  std::vector<WorkbookObserver*> observers_;
  Calculator* calculator_ = nullptr;
};

}  // namespace platform
