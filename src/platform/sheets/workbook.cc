/*
 * Holds one open book's sheets, defined names, palette, protection and observers, and keeps every
 * formula that refers to them in step as the book's structure changes. Sheets sit in order in
 * sheets_, with a lowercase-ASCII index in sheets_by_name_ that each add, rename and removal
 * updates alongside; names sit in names_, kept sorted by full name once SortNames has run. A
 * structural edit builds a ReferenceAdjustment, and ApplyReferenceAdjustment rewrites this book's
 * cell formulas, sheet-level references and names, then the references of other open books reached
 * through open_workbooks_, before marking the book changed and telling observers. After Close or
 * destruction, sheets and names handed out lose their back pointer, and accessors that call
 * CheckAlive throw once closed_ is set.
 */
#include "platform/sheets/workbook.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <unordered_set>

#include "platform/values/case_fold.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

namespace {

// Every object-model refusal here leaves as a HostError with kErrObjectModel and the host's
// message text.
[[noreturn]] void Fail(const std::string& message) { throw HostError(kErrObjectModel, message); }

// The one message for every form failure in CheckSheetNameForm: an empty name, one that is too
// long, a forbidden character or an apostrophe at either end.
const char* kInvalidSheetName =
    "You typed an invalid name for a sheet or chart. Make sure that:\n\n"
    "\xE2\x80\xA2 The name that you type does not exceed 31 characters.\n"
    "\xE2\x80\xA2 The name does not contain any of the following characters: \\ / ? * [ or ]\n"
    "\xE2\x80\xA2 You did not leave the name blank.";

}  // namespace

Workbook::Workbook(std::string name, SheetLimits limits) : name_(std::move(name)), limits_(limits) {}

Workbook::~Workbook() {
  // Objects handed out keep living; they must fail cleanly instead of reaching a dead book.
  for (auto& sheet : sheets_) sheet->book_ = nullptr;
  for (auto& name : names_) name->workbook_ = nullptr;
}

// A sheet_count below 1 still gives one sheet, and each sheet's code name starts equal to its
// name: a count of 3 gives Sheet1, Sheet2 and Sheet3 under both, with the first one active.
std::shared_ptr<Workbook> Workbook::Create(const std::string& name, SheetLimits limits, int sheet_count) {
  // The shared_ptr is needed from the start, as FindBook hands the book out through
  // shared_from_this.
  std::shared_ptr<Workbook> book(new Workbook(name, limits));
  for (int i = 1; i <= std::max(1, sheet_count); ++i) {
    std::string sheet_name = "Sheet" + std::to_string(i);
    // Sheets get the raw book pointer; the book holds the sheets, and Close and the destructor
    // clear that pointer.
    book->sheets_.push_back(std::make_shared<Worksheet>(book.get(), sheet_name, sheet_name));
    book->IndexSheetName(book->sheets_.back());
  }
  book->active_sheet_ = book->sheets_.front();
  return book;
}

std::shared_ptr<Workbook> Workbook::CreateFromFile(const std::string& name, SheetLimits limits,
                                                   const std::vector<std::string>& sheet_names) {
  // An empty list falls back to a new one-sheet book, as a book needs a first sheet to make
  // active.
  if (sheet_names.empty()) return Create(name, limits, 1);
  std::shared_ptr<Workbook> book(new Workbook(name, limits));
  for (size_t i = 0; i < sheet_names.size(); ++i) {
    // The names so far are in the index: a taken one is found there, not by a walk.
    book->CheckSheetNameForm(sheet_names[i], /*reserved_allowed=*/true);
    // Duplicates compare by ASCII lowercase, so "Data" followed by "DATA" is refused, and the
    // throw comes before the second sheet is added.
    if (book->sheets_by_name_.count(ToLowerAscii(sheet_names[i])))
      Fail("That name is already taken. Try a different one.");
    // Loaded sheets take "~load~" plus their zero-based position as code name, e.g. "~load~0" for
    // the first.
    book->sheets_.push_back(std::make_shared<Worksheet>(book.get(), sheet_names[i], "~load~" + std::to_string(i)));
    book->IndexSheetName(book->sheets_.back());
  }
  book->active_sheet_ = book->sheets_.front();
  return book;
}

void Workbook::CheckAlive() const {
  // Each accessor that calls this throws Object required once Close has run.
  if (closed_) throw HostError(kErrObjectRequired, "Object required");
}

const std::string& Workbook::Name() const {
  CheckAlive();
  return name_;
}

const std::string& Workbook::Path() const {
  CheckAlive();
  return path_;
}

std::string Workbook::FullName() const {
  CheckAlive();
  // With no path FullName is the bare name; otherwise "/" joins them, so "/docs" and "Book1.xlsx"
  // give "/docs/Book1.xlsx".
  return path_.empty() ? name_ : path_ + "/" + name_;
}

// Sets both at once without marking the book changed.
void Workbook::SetFileName(const std::string& path, const std::string& name) {
  CheckAlive();
  path_ = path;
  name_ = name;
}

bool Workbook::Saved() const {
  CheckAlive();
  return saved_;
}

void Workbook::SetSaved(bool saved) {
  CheckAlive();
  saved_ = saved;
}

bool Workbook::IsAddin() const {
  CheckAlive();
  return is_addin_;
}

void Workbook::SetIsAddin(bool is_addin) {
  CheckAlive();
  is_addin_ = is_addin;
}

const std::string& Workbook::CodeName() const {
  CheckAlive();
  return code_name_;
}

void Workbook::SetCodeName(const std::string& code_name) {
  CheckAlive();
  code_name_ = code_name;
}

// Observers hear OnWorkbookClosed before closed_ is set, so they can still read the book through
// accessors that call CheckAlive; a second Close does nothing.
void Workbook::Close() {
  if (closed_) return;
  Notify([&](WorkbookObserver& o) { o.OnWorkbookClosed(*this); });
  closed_ = true;
  for (auto& sheet : sheets_) sheet->book_ = nullptr;
  for (auto& name : names_) name->workbook_ = nullptr;
}

// ---------------------------------------------------------------- worksheets

int Workbook::WorksheetCount() const {
  CheckAlive();
  return static_cast<int>(sheets_.size());
}

const std::vector<std::shared_ptr<Worksheet>>& Workbook::Worksheets() const {
  CheckAlive();
  return sheets_;
}

std::shared_ptr<Worksheet> Workbook::GetWorksheet(int index) const {
  CheckAlive();
  // Indexes are 1-based, as the host's: 1 is the first sheet and WorksheetCount the last.
  if (index < 1 || index > static_cast<int>(sheets_.size()))
    throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  return sheets_[index - 1];
}

std::shared_ptr<Worksheet> Workbook::GetWorksheet(const std::string& name) const {
  auto sheet = FindWorksheet(name);
  if (!sheet) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  return sheet;
}

// Lookup ignores ASCII case only and goes through sheets_by_name_; it returns null where
// GetWorksheet throws.
std::shared_ptr<Worksheet> Workbook::FindWorksheet(const std::string& name) const {
  CheckAlive();
  auto it = sheets_by_name_.find(ToLowerAscii(name));
  return it == sheets_by_name_.end() ? nullptr : it->second;
}

void Workbook::IndexSheetName(const std::shared_ptr<Worksheet>& sheet) {
  // Overwrites any entry under the same key, so callers check for a taken name first.
  sheets_by_name_[ToLowerAscii(sheet->name_)] = sheet;
}

void Workbook::RenameInSheetIndex(const std::string& old_name, const std::string& new_name) {
  // Moves the entry to the new key with the same sheet; an old name not in the index leaves the
  // index as it was.
  auto it = sheets_by_name_.find(ToLowerAscii(old_name));
  if (it == sheets_by_name_.end()) return;
  std::shared_ptr<Worksheet> sheet = std::move(it->second);
  sheets_by_name_.erase(it);
  sheets_by_name_[ToLowerAscii(new_name)] = std::move(sheet);
}

std::shared_ptr<Worksheet> Workbook::FindWorksheetByCodeName(const std::string& code_name) const {
  CheckAlive();
  // Code names compare exactly and by a walk, as they are not indexed.
  for (const auto& sheet : sheets_)
    if (sheet->code_name_ == code_name) return sheet;
  return nullptr;
}

std::string Workbook::NextSheetName() const {
  // Tries Sheet1, Sheet2, ... until one is free in the index, so with Sheet1 and Sheet3 present it
  // gives Sheet2; it ends because only finitely many names are taken.
  for (int n = 1;; ++n) {
    std::string name = "Sheet" + std::to_string(n);
    if (!FindWorksheet(name)) return name;
  }
}

std::string Workbook::NextCodeName(const std::string& base, bool always_number) const {
  // One pass marks the numbers taken after `base` (Sheet1, Sheet2, ...): a book of many
  // sheets would otherwise try as many candidates as it has sheets, each against all.
  std::vector<bool> taken_numbers(sheets_.size() + 2, false);
  bool base_taken = false;
  for (const auto& sheet : sheets_) {
    const std::string& code = sheet->code_name_;
    // The prefix compares as sheet names do; a code name equal to base itself marks base as taken.
    if (code.size() < base.size() || !SameSheetName(code.substr(0, base.size()), base)) continue;
    const std::string_view digits = std::string_view(code).substr(base.size());
    if (digits.empty()) {
      base_taken = true;
      continue;
    }
    // Only plain numbers count, so "Sheet01" or "Sheet1a" mark nothing, and at most nine digits
    // keep stoul within range.
    if (digits.size() > 9 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const size_t n = std::stoul(std::string(digits));
    // A number past the vector can't be the smallest free one, so it is dropped.
    if (n < taken_numbers.size()) taken_numbers[n] = true;
  }
  // Without always_number a free base is used bare; with it, code names Sheet1 and Sheet3 give
  // Sheet2.
  if (!always_number && !base_taken) return base;
  size_t n = 1;
  while (taken_numbers[n]) ++n;
  return base + std::to_string(n);
}

// Finds the sheet by address; a sheet not in this book throws Object required.
int Workbook::PositionOf(const Worksheet* sheet) const {
  for (size_t i = 0; i < sheets_.size(); ++i)
    if (sheets_[i].get() == sheet) return static_cast<int>(i);
  throw HostError(kErrObjectRequired, "Object required");
}

void Workbook::InsertSheet(std::shared_ptr<Worksheet> sheet, const std::shared_ptr<Worksheet>& before,
                           const std::shared_ptr<Worksheet>& after) {
  // With `before` the sheet takes the anchor's position, with `after` the one past it, and with
  // neither the end.
  int at = before ? PositionOf(before.get()) : after ? PositionOf(after.get()) + 1 : static_cast<int>(sheets_.size());
  // Indexing comes first, as the move into sheets_ empties `sheet`.
  IndexSheetName(sheet);
  sheets_.insert(sheets_.begin() + at, std::move(sheet));
}

std::shared_ptr<Worksheet> Workbook::AddWorksheet(const std::shared_ptr<Worksheet>& before,
                                                  const std::shared_ptr<Worksheet>& after) {
  CheckAlive();
  // Refused under structure protection and for anchors from another book, both with the host's Add
  // failure message.
  if (structure_protected_) Fail("Add method of Sheets class failed");
  if ((before && before->book_ != this) || (after && after->book_ != this)) Fail("Add method of Sheets class failed");
  std::string name = NextSheetName();
  // The display name is the first free SheetN, while the code name is numbered on its own through
  // NextCodeName.
  auto sheet = std::make_shared<Worksheet>(this, name, NextCodeName("Sheet", true));
  std::shared_ptr<Worksheet> anchor_before = before;
  // With no anchor the new sheet goes before the active one, then becomes active itself.
  if (!before && !after) anchor_before = ActiveSheet();
  InsertSheet(sheet, anchor_before, after);
  active_sheet_ = sheet;
  MarkChanged();
  Notify([&](WorkbookObserver& o) { o.OnSheetAdded(*sheet); });
  return sheet;
}

std::shared_ptr<Worksheet> Workbook::ActiveSheet() const {
  CheckAlive();
  // A sheet whose weak pointer expired or that left this book gives way to the first sheet; an
  // empty book gives null.
  auto sheet = active_sheet_.lock();
  if (sheet && sheet->book_ == this) return sheet;
  return sheets_.empty() ? nullptr : sheets_.front();
}

void Workbook::SetActiveSheet(const std::shared_ptr<Worksheet>& sheet) {
  CheckAlive();
  if (!sheet || sheet->book_ != this) throw HostError(kErrObjectRequired, "Object required");
  // Only a visible sheet can be activated.
  if (sheet->visible_ != SheetVisibility::Visible) Fail("Activate method of Worksheet class failed");
  active_sheet_ = sheet;
}

long Workbook::Colors(int color_index) const {
  // Palette indexes run from 1 to kPaletteSize; an empty palette_ means every entry is the
  // default.
  if (color_index < 1 || color_index > kPaletteSize) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  return palette_.empty() ? DefaultPaletteColor(color_index) : palette_[color_index - 1];
}

void Workbook::SetColors(int color_index, long color) {
  if (color_index < 1 || color_index > kPaletteSize) throw HostError(kErrSubscriptOutOfRange, "Subscript out of range");
  // The first change copies the whole default palette in, so the other entries keep their default
  // colors.
  if (palette_.empty())
    for (int i = 1; i <= kPaletteSize; ++i) palette_.push_back(DefaultPaletteColor(i));
  // Only the low 24 bits are kept, so 0x1FF0000 is stored as 0xFF0000.
  palette_[color_index - 1] = color & 0xFFFFFF;
  MarkChanged();
}

void Workbook::ResetColors() {
  // Clearing rather than refilling returns every index to its default.
  palette_.clear();
  MarkChanged();
}

void Workbook::SetDate1904(bool date1904) {
  CheckAlive();
  // Setting the same value again doesn't mark the book changed.
  if (date1904 == date1904_) return;
  date1904_ = date1904;
  MarkChanged();
}

// The host refuses a sheet named like its own history sheet, in any case.
constexpr const char* kReservedSheetName = "History";

// True for an empty palette, and for a filled one whose entries all equal the defaults again.
bool Workbook::HasDefaultPalette() const {
  for (size_t i = 0; i < palette_.size(); ++i)
    if (palette_[i] != DefaultPaletteColor(static_cast<int>(i) + 1)) return false;
  return true;
}

long Workbook::FillColor(const CellFormat& format) const {
  // A format without fill gives kXlNone; a palette index of 1 or more wins over the direct color.
  if (!format.has_fill) return kXlNone;
  return format.fill_color_index >= 1 ? Colors(format.fill_color_index) : format.fill_color;
}

long Workbook::BorderColor(const Border& border) const {
  // Same choice for borders, with no case for a missing border.
  return border.color_index >= 1 ? Colors(border.color_index) : border.color;
}

void Workbook::CheckSheetNameForm(const std::string& name, bool reserved_allowed) const {
  // Length counts characters, not UTF-8 bytes.
  size_t characters = 0;
  // Each byte not of the form 10xxxxxx starts a character, so "Äpfel" is six bytes but five
  // characters.
  for (unsigned char c : name)
    if ((c & 0xC0) != 0x80) ++characters;
  if (name.empty() || characters > 31 || name.find_first_of(":\\/?*[]") != std::string::npos || name.front() == '\'' ||
      name.back() == '\'')
    Fail(kInvalidSheetName);
  // The reserved name is refused in any case, as SameSheetName compares it, unless
  // reserved_allowed is set.
  if (!reserved_allowed && SameSheetName(name, kReservedSheetName))
    Fail("This name is reserved by the host. Enter a different name.");
}

void Workbook::CheckSheetName(const std::string& name, const Worksheet* renamed, bool reserved_allowed) const {
  CheckSheetNameForm(name, reserved_allowed);
  // The `renamed` sheet is skipped, so a sheet may take its own name again, for instance in
  // another casing.
  for (const auto& sheet : sheets_)
    if (sheet.get() != renamed && SameSheetName(sheet->name_, name))
      Fail("That name is already taken. Try a different one.");
}

void Workbook::RemoveSheet(Worksheet* sheet) {
  CheckAlive();
  if (structure_protected_) Fail("Delete method of Worksheet class failed");
  // Counting visible sheets lets a hidden sheet be removed while the only visible one stays.
  int visible = 0;
  for (const auto& s : sheets_)
    if (s->visible_ == SheetVisibility::Visible) ++visible;
  // With two sheets, one hidden, removing the visible one is refused and removing the hidden one
  // is allowed.
  if (sheets_.size() <= 1 || (sheet->visible_ == SheetVisibility::Visible && visible <= 1))
    Fail(
        "A workbook must contain at least one visible worksheet. To hide, delete, or move the selected sheets, you "
        "must first insert a new sheet or unhide a sheet that is already hidden.");
  int position = PositionOf(sheet);
  // Holds the sheet while it is erased from sheets_, so it outlives the erase and the adjustment
  // that names it.
  std::shared_ptr<Worksheet> keep = sheets_[position];
  // Taken before the erase, while the sheet still belongs to this book.
  bool was_active = ActiveSheet().get() == sheet;
  ReferenceAdjustment change;
  change.kind = ReferenceAdjustment::Kind::DeleteSheet;
  change.sheet = sheet->name_;
  change.limits = limits_;
  // Runs over this and the other open books before anything is removed, so it sees the book as it
  // was.
  CheckUnreadBlocksFollow(change);

  // Its own names go with it; everything else that refers to it becomes #REF!.
  std::erase_if(names_, [&](const std::shared_ptr<platform::Name>& n) {
    // Only names scoped to this sheet go, each detached so that its handle fails.
    if (n->sheet_ != sheet) return false;
    n->workbook_ = nullptr;
    return true;
  });
  sheets_.erase(sheets_.begin() + position);
  // The index entry goes too; the sheet's name can still be read, as the sheet object is held.
  sheets_by_name_.erase(ToLowerAscii(sheet->name_));
  // Detached before the adjustment, so the walk in ApplyReferenceAdjustment skips the sheet.
  sheet->book_ = nullptr;
  ApplyReferenceAdjustment(change);
  if (was_active) {
    // The position now holds the sheet that followed, so that sheet is preferred if visible, then
    // earlier ones: removing B from A, B, C activates C if visible, else A.
    for (int i = std::min(position, static_cast<int>(sheets_.size()) - 1); i >= 0; --i)
      if (sheets_[i]->visible_ == SheetVisibility::Visible) {
        active_sheet_ = sheets_[i];
        break;
      }
    if (active_sheet_.expired())
      for (const auto& s : sheets_)
        if (s->visible_ == SheetVisibility::Visible) {
          active_sheet_ = s;
          break;
        }
  }
}

// ---------------------------------------------------------------- names

Names Workbook::WorkbookNames() {
  CheckAlive();
  // A Names view of the workbook-scoped names, with null standing for no sheet.
  return platform::Names(this, nullptr);
}

// Scope must match exactly, so a null scope finds only workbook-level names; names compare
// ignoring case.
std::shared_ptr<Name> Workbook::FindName(const std::string& local_name, const Worksheet* scope) const {
  for (const auto& name : names_)
    if (name->sheet_ == scope && EqualsIgnoringCase(name->name_, local_name)) return name;
  return nullptr;
}

std::shared_ptr<Name> Workbook::ResolveName(const std::string& name, const Worksheet* sheet) const {
  CheckAlive();
  // A sheet's local name hides a workbook name of the same spelling.
  if (sheet != nullptr)
    if (auto local = FindName(name, sheet)) return local;
  return FindName(name, nullptr);
}

std::shared_ptr<Workbook> Workbook::FindBook(const std::string& name) const {
  // An empty name or this book's own name means this book; any other comes from the open-book
  // list, and only while it is not closed.
  if (name.empty() || EqualsFoldingCase(name, name_)) return std::const_pointer_cast<Workbook>(shared_from_this());
  if (open_workbooks_ == nullptr) return nullptr;
  std::shared_ptr<Workbook> book = open_workbooks_->FindOpen(name);
  return book && !book->IsClosed() ? book : nullptr;
}

std::shared_ptr<Name> Workbook::ResolveQualifiedName(const std::string& workbook, const std::string& qualifier,
                                                     const std::string& name, const Worksheet* sheet) const {
  CheckAlive();
  std::shared_ptr<Workbook> book = FindBook(workbook);
  if (!book) return nullptr;
  // The calling sheet's local names count only when the book found is this one.
  if (qualifier.empty()) return book->ResolveName(name, book.get() == this ? sheet : nullptr);
  if (auto scope = book->FindWorksheet(qualifier)) return book->FindName(name, scope.get());
  // A qualifier that is no sheet of the book is read as a book name only when no book was given:
  // "Book2!Total" finds the workbook-level Total in the open book Book2.
  if (!workbook.empty()) return nullptr;
  std::shared_ptr<Workbook> other = FindBook(qualifier);
  return other ? other->FindName(name, nullptr) : nullptr;
}

void Workbook::SortNames() {
  // The stable sort keeps names whose lowercased full names are equal in their present order.
  std::stable_sort(names_.begin(), names_.end(), [](const auto& a, const auto& b) {
    return ToLowerAscii(a->FullName()) < ToLowerAscii(b->FullName());
  });
  names_sorted_ = true;
}

void Workbook::InsertSortedName(std::shared_ptr<platform::Name> name) {
  // Unsorted names are sorted as a whole once; after that each insert keeps the order by binary
  // search.
  if (!names_sorted_) {
    names_.push_back(std::move(name));
    SortNames();
    return;
  }
  // After every name of the same key, as the stable sort leaves the one pushed last.
  const std::string key = ToLowerAscii(name->FullName());
  auto at = std::upper_bound(names_.begin(), names_.end(), key,
                             [](const std::string& k, const auto& n) { return k < ToLowerAscii(n->FullName()); });
  names_.insert(at, std::move(name));
}

void Workbook::DeleteName(platform::Name* name) {
  // Taken before the name is detached, for the observers.
  std::string full = name->FullName();
  std::erase_if(names_, [&](const std::shared_ptr<platform::Name>& n) { return n.get() == name; });
  name->workbook_ = nullptr;
  MarkChanged();
  Notify([&](WorkbookObserver& o) { o.OnNameChanged(*this, full); });
}

StyleCollection& Workbook::Styles() {
  CheckAlive();
  return styles_;
}

const StyleCollection& Workbook::Styles() const {
  CheckAlive();
  return styles_;
}

// ---------------------------------------------------------------- structure protection

bool Workbook::ProtectStructure() const {
  CheckAlive();
  return structure_protected_;
}

bool Workbook::ProtectWindows() const {
  CheckAlive();
  return windows_protected_;
}

void Workbook::Protect(const std::string& password, bool structure, bool windows) {
  CheckAlive();
  // Flags and password are replaced together; the password is kept even when neither flag is set.
  structure_protected_ = structure;
  windows_protected_ = windows;
  structure_password_ = password;
  MarkChanged();
}

void Workbook::Unprotect(const std::string& password) {
  CheckAlive();
  // An unprotected book unprotects with any password; otherwise a wrong password throws and
  // nothing changes.
  if (!structure_protected_ && !windows_protected_) return;
  if (!PasswordOpens(structure_password_, password)) Fail(kWrongPasswordMessage);
  structure_protected_ = false;
  windows_protected_ = false;
  structure_password_.clear();
  MarkChanged();
}

const std::string& Workbook::StructurePassword() const {
  CheckAlive();
  return structure_password_;
}

bool Workbook::LockRevision() const {
  CheckAlive();
  return revision_locked_;
}

const std::string& Workbook::RevisionsPassword() const {
  CheckAlive();
  return revisions_password_;
}

void Workbook::RestoreRevisionLock(bool lock, const std::string& password) {
  CheckAlive();
  // Sets both without marking the book changed or telling observers.
  revision_locked_ = lock;
  revisions_password_ = password;
}

// ---------------------------------------------------------------- observers and changes

void Workbook::AddObserver(WorkbookObserver* observer) {
  // Adding an observer twice keeps one entry, so it is told once per event.
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

// Removes each entry equal to it; an absent observer is ignored.
void Workbook::RemoveObserver(WorkbookObserver* observer) { std::erase(observers_, observer); }

void Workbook::MarkChanged() {
  // saved_ is cleared before observers are told, so they see the book as unsaved.
  saved_ = false;
  Notify([&](WorkbookObserver& o) { o.OnWorkbookChanged(*this); });
}

namespace {

// Rewrites the formula of `cell` for `change`, keeping the one it replaces in `rewritten`.
bool AdjustCell(const ReferenceAdjustment& change, Worksheet& sheet, int row, int column, Cell& cell,
                RewrittenReferences* rewritten) {
  // Only formula cells change. The copy is adjusted, so a formula the change leaves alone keeps
  // its original and nothing is recorded.
  if (!cell.formula) return false;
  platform::Formula adjusted = *cell.formula;
  if (!adjusted.Adjust(change, sheet.ContextAt(row, column))) return false;
  // The old formula goes in with its sheet, row and column so the rewrite can be undone.
  if (rewritten != nullptr) rewritten->cells.push_back({sheet.shared_from_this(), row, column, cell.formula});
  cell.formula = std::move(adjusted);
  return true;
}

bool AdjustName(const ReferenceAdjustment& change, const std::shared_ptr<platform::Name>& name, Formula& definition,
                const FormulaContext& where, RewrittenReferences* rewritten) {
  // The definition is copied before it is adjusted in place, and the copy is recorded only when it
  // changed.
  platform::Formula before = definition;
  if (!definition.Adjust(change, where)) return false;
  if (rewritten != nullptr) rewritten->names.emplace_back(name, std::move(before));
  return true;
}

// Rewrites every formula of `sheet` (whose store is `cells`) for `change` but those of the
// cells in `skipped`; true when it changed any.
bool AdjustSheet(const ReferenceAdjustment& change, Worksheet& sheet, CellStore& cells,
                 const std::optional<Area>& skipped, RewrittenReferences* rewritten) {
  bool any = false;
  for (auto& [row, entries] : cells.MutableRows())
    for (auto& entry : entries)
      if (!skipped || !skipped->Contains(row, entry.column))
        any = AdjustCell(change, sheet, row, entry.column, entry.cell, rewritten) || any;
  return any;
}

}  // namespace

void Workbook::ApplyReferenceAdjustment(const ReferenceAdjustment& change, RewrittenReferences* rewritten) {
  using Kind = ReferenceAdjustment::Kind;
  // Renaming or deleting a sheet moves no cells, so the sheet's own unqualified references stay
  // put.
  const bool moves_cells = change.kind != Kind::RenameSheet && change.kind != Kind::DeleteSheet;
  // Cells moved onto another sheet also overwrite cells there, which formulas may name.
  const bool lands_elsewhere = change.kind == Kind::MoveCells && !change.to_sheet.empty() &&
                               (!change.to_workbook.empty() || !SameSheetName(change.to_sheet, change.sheet));
  for (const auto& sheet : sheets_) {
    // Detached sheets, such as one being removed, are skipped.
    if (sheet->book_ == nullptr) continue;
    const std::optional<Area> landed = sheet->LandedFromElsewhere(change);
    // `landed` is the area moved onto this sheet from elsewhere; its cells are left out of the
    // full rewrite.
    if ((moves_cells && SameSheetName(sheet->name_, change.sheet)) || landed) {
      // Its own unqualified references move with its cells: every formula of it.
      AdjustSheet(change, *sheet, sheet->cells_, landed, rewritten);
    } else {
      // Elsewhere only a formula that names the sheet can change.
      std::vector<FormulaMentions::Position> naming = sheet->mentions_.CellsNaming(sheet->cells_, change.sheet);
      if (lands_elsewhere) {
        std::vector<FormulaMentions::Position> landing = sheet->mentions_.CellsNaming(sheet->cells_, change.to_sheet);
        std::vector<FormulaMentions::Position> both;
        // set_union takes both lists as sorted and keeps a cell that names both sheets once, so it
        // is adjusted once.
        std::set_union(naming.begin(), naming.end(), landing.begin(), landing.end(), std::back_inserter(both));
        naming = std::move(both);
      }
      for (const auto& [row, column] : naming)
        if (Cell* cell = sheet->cells_.Find(row, column)) AdjustCell(change, *sheet, row, column, *cell, rewritten);
    }
    // Sheet-level references follow the change on every live sheet, whichever branch ran.
    sheet->AdjustOwnReferences(change);
  }
  // Every workbook and sheet name is adjusted, each read in its own context.
  for (const auto& name : names_) AdjustName(change, name, name->definition_, name->Context(), rewritten);
  if (open_workbooks_ != nullptr) {
    ReferenceAdjustment external = change;
    // Other books get the change tagged with this book's name, so only their references to it
    // move.
    external.workbook = name_;
    for (const auto& book : open_workbooks_->AllOpen())
      if (book.get() != this && !book->IsClosed()) book->AdjustExternalReferences(external, rewritten);
  }
  // The book is marked changed even when no formula changed.
  MarkChanged();
  Notify([&](WorkbookObserver& o) { o.OnStructureChanged(*this, change); });
}

void Workbook::CheckUnreadBlocksFollow(const ReferenceAdjustment& change) const {
  for (const auto& sheet : sheets_)
    if (sheet->book_ != nullptr) sheet->CheckUnreadBlocksFollow(change);
  if (open_workbooks_ == nullptr) return;
  // Other books' sheets check the change tagged with this book's name, as ApplyReferenceAdjustment
  // passes it.
  ReferenceAdjustment external = change;
  external.workbook = name_;
  for (const auto& book : open_workbooks_->AllOpen()) {
    if (book.get() == this || book->IsClosed()) continue;
    for (const auto& sheet : book->sheets_)
      if (sheet->book_ != nullptr) sheet->CheckUnreadBlocksFollow(external);
  }
}

void Workbook::AdjustExternalReferences(const ReferenceAdjustment& change, RewrittenReferences* rewritten) {
  bool any = false;
  // The book cells were moved into: its rules may read the cells they overwrote.
  const bool landed_on = change.kind == ReferenceAdjustment::Kind::MoveCells && !change.to_workbook.empty() &&
                         EqualsFoldingCase(name_, change.to_workbook);
  for (const auto& sheet : sheets_) {
    if (sheet->book_ == nullptr) continue;
    // Every formula of each live sheet is offered the change, except the cells LandedFromElsewhere
    // reports as moved onto it.
    any = AdjustSheet(change, *sheet, sheet->cells_, sheet->LandedFromElsewhere(change), rewritten) || any;
    // Sheet-level references follow only in the book the cells landed in, and only on sheets that
    // have validation rules.
    if (landed_on && !sheet->validations_.empty()) {
      sheet->AdjustOwnReferences(change);
      any = true;
    }
  }
  for (const auto& name : names_)
    any = AdjustName(change, name, name->definition_, name->Context(), rewritten) || any;
  // A book none of whose references changed keeps its saved state.
  if (any) MarkChanged();
}

}  // namespace platform
