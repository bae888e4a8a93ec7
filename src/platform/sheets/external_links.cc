#include "platform/sheets/external_links.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <unordered_map>

#include "platform/formula/reference.h"
#include "platform/sheets/workbook.h"
#include "platform/values/case_fold.h"
#include "platform/values/host_error.h"
#include "platform/values/text.h"

namespace platform {

int LinkedBook::SheetIndex(const std::string& sheet) const {
  for (size_t i = 0; i < sheets.size(); ++i)
    if (SameSheetName(sheets[i], sheet)) return static_cast<int>(i);
  return -1;
}

Variant LinkedBook::Figure(int sheet, int row, int column) const {
  if (sheet < 0 || static_cast<size_t>(sheet) >= figures.size()) return Variant();
  const auto& cells = figures[static_cast<size_t>(sheet)];
  auto it = cells.find({row, column});
  return it != cells.end() ? it->second : Variant();
}

bool LinkedBook::Knows(int sheet, const Area& area) const {
  if (sheet < 0) return false;
  const size_t index = static_cast<size_t>(sheet);
  const auto* cells = index < figures.size() ? &figures[index] : nullptr;
  const Known* blocks = index < known.size() ? &known[index] : nullptr;
  const auto in_block = [&](const Area& part) {
    return blocks != nullptr &&
           std::any_of(blocks->blocks.begin(), blocks->blocks.end(), [&](const Area& b) { return b.Contains(part); });
  };
  if (area.Rows() > 1 || area.Columns() > 1) {
    if (in_block(area)) return true;
  }
  // Cell by cell: the first one neither recorded nor known ends the walk.
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column) {
      if (cells != nullptr && cells->count({row, column}) > 0) continue;
      if (blocks != nullptr && blocks->cells.count({row, column}) > 0) continue;
      if (!in_block(Area::Cell(row, column))) return false;
    }
  return true;
}

void LinkedBook::Know(int sheet, const Area& area) {
  if (sheet < 0) return;
  const size_t index = static_cast<size_t>(sheet);
  if (known.size() <= index) known.resize(index + 1);
  Known& blocks = known[index];
  if (area.Rows() == 1 && area.Columns() == 1) {
    blocks.cells.insert({area.top, area.left});
    return;
  }
  if (std::any_of(blocks.blocks.begin(), blocks.blocks.end(), [&](const Area& b) { return b.Contains(area); })) return;
  std::erase_if(blocks.blocks, [&](const Area& b) { return area.Contains(b); });
  blocks.blocks.push_back(area);
}

std::string LinkedBookName(std::string_view target) {
  if (target.find("://") != std::string_view::npos) target = target.substr(0, target.find_first_of("?#"));
  const size_t slash = target.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? target : target.substr(slash + 1));
}

const LinkedBook* FindLinkedBook(const std::vector<LinkedBook>& links, const std::string& name) {
  for (const LinkedBook& book : links)
    if (EqualsFoldingCase(book.name, name)) return &book;
  return nullptr;
}

namespace {

bool IsLinkNumber(std::string_view text) {
  return !text.empty() && text.size() <= 6 &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool HasPath(std::string_view text) { return text.find_first_of("/\\") != std::string_view::npos; }

// A link's name by its path: its path as written, "./" before a file name alone.
std::string PathName(const std::string& target) { return HasPath(target) ? target : "./" + target; }

}  // namespace

void NameLinkedBooks(std::vector<LinkedBook>& links) {
  std::vector<std::string> names(links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    const std::string& target = links[i].target;
    if (target.empty()) continue;
    const auto earlier = links.begin() + static_cast<std::ptrdiff_t>(i);
    if (std::any_of(links.begin(), earlier,
                    [&](const LinkedBook& other) { return EqualsFoldingCase(other.target, target); })) {
      names[i] = std::to_string(i + 1);
      continue;
    }
    const bool shared = std::any_of(links.begin(), links.end(), [&](const LinkedBook& other) {
      return !other.target.empty() && !EqualsFoldingCase(other.target, target) &&
             EqualsFoldingCase(LinkedBookName(other.target), LinkedBookName(target));
    });
    if (shared) names[i] = PathName(target);
  }
  for (size_t i = 0; i < links.size(); ++i)
    if (!names[i].empty()) links[i].name = std::move(names[i]);
}

namespace {

namespace fs = std::filesystem;

// Whether `path` begins with a drive letter, with its root or without (C:x.xlsx).
bool StartsWithDriveLetter(std::string_view path) {
  return path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

// A link's path as a local path: a file address's path, its %XX escapes decoded, with
// "/" between folders; a network path (\\server\share\x.xlsx, or a file address of one:
// file:///\\server\share\x.xlsx, file://server/share/x.xlsx) as //server/share/x.xlsx; a
// path from a drive (C:\dir\x.xlsx, C:/dir/x.xlsx, file:///C:/dir/x.xlsx) as the whole
// path /C:/dir/x.xlsx, never one relative to a folder here; nullopt for a web address,
// and for a path from a drive the model does not resolve (C:x.xlsx, from the drive's own
// folder; file:C:/dir/x.xlsx), which stays as written.
std::optional<std::string> LocalPath(std::string target) {
  const bool address = target.size() >= 7 && EqualsIgnoringCase(target.substr(0, 7), "file://");
  if (address) {
    target = target.substr(7);
    if (target.size() >= 9 && EqualsIgnoringCase(target.substr(0, 9), "localhost")) target = target.substr(9);
    // An address naming a host other than this one names a network path; a drive ("C:")
    // is no host, but a path written without its leading "/".
    if (StartsWithDriveLetter(target)) target = "/" + target;
    if (!target.empty() && target[0] != '/' && target[0] != '\\') target = "//" + target;
    std::string decoded;
    for (size_t i = 0; i < target.size(); ++i) {
      if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(static_cast<unsigned char>(target[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
        decoded += static_cast<char>(std::stoi(target.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        decoded += target[i];
      }
    }
    target = std::move(decoded);
  } else if (target.find("://") != std::string::npos) {
    return std::nullopt;
  } else if (StartsWithDriveRoot(target)) {
    target = "/" + target;
  } else if (StartsWithDriveLetter(target) ||
             (target.size() >= 5 && EqualsIgnoringCase(target.substr(0, 5), "file:"))) {
    return std::nullopt;
  }
  std::replace(target.begin(), target.end(), '\\', '/');
  // file:///\\server\share and file:////server/share: the address's root, then the network path.
  if (address && target.size() > 3 && target.compare(0, 3, "///") == 0 && target[3] != '/') target.erase(0, 1);
  return target;
}

// Whether `local` (LocalPath) is a network path.
bool IsNetworkPath(std::string_view local) { return local.size() > 2 && local.substr(0, 2) == "//" && local[2] != '/'; }

// Whether `local` (LocalPath) is a path from a drive.
bool IsDrivePath(std::string_view local) {
  return local.size() > 1 && local[0] == '/' && StartsWithDriveRoot(local.substr(1));
}

// A place (a local path, whole or relative) with "." and ".." resolved, as text: a
// network path keeps its server, which a local path's root would take for a folder, and
// a path from a drive its drive, at whose root ".." stops, as the desktop resolves it.
std::string NormalPlace(const std::string& local) {
  if (IsNetworkPath(local)) {
    // The server and its share are the root, at which ".." stops as at a drive's.
    const size_t server_end = local.find('/', 2);
    const size_t share_end = server_end == std::string::npos ? server_end : local.find('/', server_end + 1);
    if (share_end == std::string::npos) return local;
    return local.substr(0, share_end) + fs::path(local.substr(share_end)).lexically_normal().generic_string();
  }
  if (IsDrivePath(local)) return local.substr(0, 3) + fs::path(local.substr(3)).lexically_normal().generic_string();
  return fs::path(local).lexically_normal().generic_string();
}

// A network path (IsNetworkPath) as the desktop spreadsheet writes one in a formula:
// \\server\share\x.xlsx.
std::string NetworkPathText(std::string local) {
  std::replace(local.begin(), local.end(), '/', '\\');
  return local;
}

// A path from a drive (IsDrivePath) as the desktop spreadsheet writes one: C:\dir\x.xlsx.
std::string DrivePathText(const std::string& local) { return NetworkPathText(local.substr(1)); }

// Whether `open` is the book `link` of `home` names. A link known from the session is
// where the session last saw it; one from the file is its path, a relative one from
// `home`'s folder. Where that cannot be told (a relative path from a book never saved,
// an open book never saved), the file name decides.
bool Stands(const Workbook& home, const LinkedBook& link, const Workbook& open) {
  if (open.Path().empty()) return true;
  const std::string open_place = fs::path(open.FullName()).lexically_normal().generic_string();
  if (!link.full_path.empty()) return EqualsFoldingCase(NormalPlace(link.full_path), open_place);
  const std::optional<std::string> local = LocalPath(link.target);
  if (!local) return false;  // a web address is no book open here
  if (IsNetworkPath(*local)) return EqualsFoldingCase(NormalPlace(*local), open_place);
  fs::path place(*local);
  if (place.is_relative()) {
    if (home.Path().empty()) return true;
    place = fs::path(home.Path()) / place;
  }
  return EqualsFoldingCase(NormalPlace(place.generic_string()), open_place);
}

// What a formula reads of other books: by book, the cells of each sheet and the names.
struct Reads {
  std::map<std::string, std::vector<Area>> areas;  // by sheet, as written
  std::vector<std::pair<std::string, std::string>> names;  // each with its sheet, as written (none: the book's)
};

class ReadsOfBook {
 public:
  // Which formulas of cells are looked at: every one, those the model computes, or those
  // whose figures it keeps (Formula::KeepsValue).
  enum class Cells { kAll, kComputed, kKept };

  // `names`: the book's names are looked at too.
  explicit ReadsOfBook(const Workbook& book, Cells cells = Cells::kAll, bool names = true)
      : book_(book), cells_(cells), names_(names) {}

  // Every formula (of those looked at) and name of the book.
  void AddAll() {
    for (const auto& sheet : book_.Worksheets())
      for (const auto& [row, cells] : sheet->Store().Rows())
        for (const CellStore::Entry& entry : cells)
          if (entry.cell.HasFormula() && LooksAt(*entry.cell.formula)) Add(*entry.cell.formula);
    if (!names_) return;
    for (const auto& name : const_cast<Workbook&>(book_).WorkbookNames().All()) Add(name->Definition());
  }

  void Add(const Formula& formula) {
    if (formula.IsOpaque()) return;
    auto known = mentions_.find(&formula.Root());
    if (known != mentions_.end() && !known->second) return;
    bool mentions = false;
    formula.ForEachReference([&](const FormulaReference& ref) {
      if (!Other(ref.workbook)) return;
      mentions = true;
      Reads& reads = Note(ref.workbook);
      if (!ref.is_ref_error && !ref.sheet.empty()) reads.areas[ref.sheet].push_back(ref.area);
    });
    formula.ForEachNameUse([&](const FormulaNameUse& use) {
      if (!Other(use.workbook)) return;
      mentions = true;
      Note(use.workbook).names.emplace_back(use.sheet, use.name);
    });
    mentions_[&formula.Root()] = mentions;
  }

  const std::vector<std::string>& Order() const { return order_; }
  const Reads& Of(const std::string& book) const { return reads_.at(FoldCase(book)); }
  bool Has(const std::string& book) const { return reads_.count(FoldCase(book)) > 0; }

 private:
  bool Other(const std::string& workbook) const {
    return !workbook.empty() && !EqualsFoldingCase(workbook, book_.Name());
  }
  Reads& Note(const std::string& workbook) {
    auto [it, added] = reads_.try_emplace(FoldCase(workbook));
    if (added) order_.push_back(workbook);
    return it->second;
  }

  bool LooksAt(const Formula& formula) const {
    return cells_ == Cells::kAll || formula.KeepsValue() == (cells_ == Cells::kKept);
  }

  const Workbook& book_;
  const Cells cells_;
  const bool names_;
  // Whether a tree mentions another book at all: a column of formulas filled down shares
  // one tree, which is looked at once for all of them.
  std::unordered_map<const FormulaNode*, bool> mentions_;
  std::map<std::string, Reads> reads_;  // by the book's name in lower case
  std::vector<std::string> order_;
};

// Where the book at `file` (a full name) is, as a link from a book saved at `path`
// records it: by a path relative to the saved book's folder; from a book with no folder
// yet, as it is. A network path or a path from a drive is no place relative to any folder
// here: it is written whole, as the desktop spreadsheet writes one
// (file:///\\server\share\x.xlsx, file:///C:\dir\x.xlsx).
std::string TargetFrom(const std::string& file, const std::string& path) {
  if (IsNetworkPath(file)) return "file:///" + NetworkPathText(file);
  if (IsDrivePath(file)) return "file:///" + DrivePathText(file);
  if (path.empty()) return file;
  const fs::path folder = fs::absolute(path).parent_path().lexically_normal();
  const fs::path relative = fs::path(file).lexically_normal().lexically_relative(folder);
  return relative.empty() ? fs::path(file).generic_string() : relative.generic_string();
}

// Where a book open in the session is, as a link from a book saved at `path` records it;
// a book never saved, by its name.
std::string TargetOf(const Workbook& open, const std::string& path) {
  if (open.Path().empty()) return open.Name();
  return TargetFrom(open.FullName(), path);
}

// Adds to `figures` the non-empty cells of `sheet` within `areas`.
void AddFigures(const Worksheet& sheet, const std::vector<Area>& areas,
                std::map<std::pair<int, int>, Variant>& figures) {
  const auto& rows = sheet.Store().Rows();
  for (const Area& area : areas) {
    for (auto row = rows.lower_bound(area.top); row != rows.end() && row->first <= area.bottom; ++row) {
      for (const CellStore::Entry& entry : row->second) {
        if (entry.column < area.left) continue;
        if (entry.column > area.right) break;
        if (!entry.cell.value.IsEmpty()) figures[{row->first, entry.column}] = entry.cell.value;
      }
    }
  }
}

// Whether a link's names are written as LibreOffice writes them, with the book numbered
// as the formulas of the holding book number it ([1]Data!$A$1), rather than as the
// desktop spreadsheet writes them (=Data!$A$1), which LibreOffice does not read. Both
// programs read the first: a link keeps the form its file gave its names, and takes the
// first where the file recorded none.
bool NumbersItsBook(const LinkedBook* recorded) {
  return recorded == nullptr || recorded->names.empty() || recorded->names.front().refers_to.rfind('=', 0) != 0;
}

// The link named `name` to `open`, a book open in the session, with the figures `reads`
// reads of it; `recorded`: the link held so far, whose path it keeps; `books`: the names
// of the holding book's links in their order, which number them.
LinkedBook LinkToOpenBook(const Workbook& open, const std::string& name, const Reads& reads, const LinkedBook* recorded,
                          const std::string& path, const std::vector<std::string>& books) {
  LinkedBook link;
  link.name = name;
  link.target = recorded != nullptr ? recorded->target : TargetOf(open, path);
  if (recorded != nullptr) link.full_path = recorded->full_path;
  for (const auto& sheet : open.Worksheets()) link.sheets.push_back(sheet->Name());
  link.figures.resize(link.sheets.size());
  std::map<std::string, std::vector<Area>> areas = reads.areas;
  for (const auto& [sheet_name, used] : reads.names) {
    // A name of a sheet ('[Source.xlsx]Data'!Rate) is that sheet's own, else the book's.
    const std::shared_ptr<Worksheet> from = sheet_name.empty() ? nullptr : open.FindWorksheet(sheet_name);
    std::shared_ptr<Name> defined = open.ResolveName(used, from.get());
    if (!defined || defined->IsDeleted()) continue;
    const std::shared_ptr<Worksheet> owner = defined->Parent();
    const int sheet = owner ? owner->Index() - 1 : -1;
    if (std::any_of(link.names.begin(), link.names.end(), [&](const LinkedName& n) {
          return n.sheet == sheet && EqualsIgnoringCase(n.name, defined->LocalName());
        }))
      continue;
    FormulaContext where{std::string(), 1, 1, open.Limits(), open.Name()};
    std::string text;
    if (NumbersItsBook(recorded)) {
      where.linked_books = &books;
      text = defined->Definition().InBook(name).ToA1(where).substr(1);
    } else {
      text = defined->Definition().ToA1(where);
    }
    link.names.push_back({defined->LocalName(), std::move(text), sheet});
    defined->Definition().ForEachReference([&](const FormulaReference& ref) {
      if (ref.workbook.empty() && !ref.sheet.empty() && !ref.is_ref_error) areas[ref.sheet].push_back(ref.area);
    });
  }
  for (const auto& [sheet_name, sheet_areas] : areas) {
    std::shared_ptr<Worksheet> sheet = open.FindWorksheet(sheet_name);
    if (!sheet) continue;
    AddFigures(*sheet, sheet_areas, link.figures[static_cast<size_t>(sheet->Index() - 1)]);
    for (const Area& area : sheet_areas) link.Know(sheet->Index() - 1, area);
  }
  return link;
}

// What `reads` notes of the book named `name` and of those named `merged` (links to the
// same book), as one; `any`: whether it notes any of them.
Reads ReadsOfGroup(const ReadsOfBook& reads, const std::string& name, const std::vector<std::string>& merged,
                   bool* any = nullptr) {
  Reads read;
  for (size_t i = 0; i <= merged.size(); ++i) {
    const std::string& each = i == 0 ? name : merged[i - 1];
    if (!reads.Has(each)) continue;
    if (any != nullptr) *any = true;
    const Reads& of = reads.Of(each);
    for (const auto& [sheet, areas] : of.areas)
      read.areas[sheet].insert(read.areas[sheet].end(), areas.begin(), areas.end());
    read.names.insert(read.names.end(), of.names.begin(), of.names.end());
  }
  return read;
}

// Past this many cells, a block a formula reads of a closed book that its link does not
// know in full is recorded by its first unknown cell only: enough for the formula to
// read #REF! as it does now, without writing a figure for every cell of a whole column.
constexpr long long kMostUnknownCellsMarked = 4096;

// Records #REF! for each cell `read` reads of `link`'s closed book that the link has no
// figure of, so that the saved link reads back as unknown what the session reads so
// (LinkedBook::known), rather than as empty.
void MarkUnknownFigures(const Reads& read, LinkedBook& link) {
  for (const auto& [sheet_name, areas] : read.areas) {
    const int sheet = link.SheetIndex(sheet_name);
    if (sheet < 0) continue;
    if (link.figures.size() < link.sheets.size()) link.figures.resize(link.sheets.size());
    for (const Area& area : areas) {
      if (link.Knows(sheet, area)) continue;
      const bool all = area.Count() <= kMostUnknownCellsMarked;
      std::vector<std::pair<int, int>> unknown;
      for (int row = area.top; row <= area.bottom && (all || unknown.empty()); ++row)
        for (int column = area.left; column <= area.right && (all || unknown.empty()); ++column)
          if (!link.Knows(sheet, Area::Cell(row, column))) unknown.emplace_back(row, column);
      for (const auto& cell : unknown) {
        link.figures[static_cast<size_t>(sheet)][cell] = Variant(CellError::Ref);
        link.Know(sheet, Area::Cell(cell.first, cell.second));
      }
    }
  }
}

// Records each name of `link`'s closed book that `read` (what the formulas the model
// computes read of it) uses and the link does not record as the book's name, without a
// definition, so that those formulas read it back unknown, as they show it, rather than
// as a name the link lacks.
void MarkUnknownNames(const Reads& read, LinkedBook& link) {
  for (const auto& use : read.names) {  // clang captures no structured binding
    const int sheet = use.first.empty() ? -1 : link.SheetIndex(use.first);
    if (std::any_of(link.names.begin(), link.names.end(), [&](const LinkedName& known) {
          return EqualsIgnoringCase(known.name, use.second) && (known.sheet < 0 || known.sheet == sheet);
        }))
      continue;
    link.names.push_back({use.second, std::string(), -1});
  }
}

// Lists each sheet of `link`'s closed book that `typed` (what the formulas of cells the
// model computes read of it) reads and the link does not list, so that a save records
// the cells they read with no figure (MarkUnknownFigures) and they read back unknown, as
// they show it, rather than as a sheet the link lacks. A sheet that `from_file` (what the
// formulas whose figures the model keeps and the names read) reads stays unlisted: a
// formula of the file that reads a sheet its link lacks keeps the figure the file gives
// it, which a figure recorded for the sheet would take from it.
void ListSheetsReadInSession(const Reads& typed, const Reads& from_file, LinkedBook& link) {
  for (const auto& read : typed.areas) {  // clang captures no structured binding
    const std::string& sheet = read.first;
    if (link.SheetIndex(sheet) >= 0) continue;
    if (std::any_of(from_file.areas.begin(), from_file.areas.end(),
                    [&](const auto& other) { return SameSheetName(other.first, sheet); }))
      continue;
    link.sheets.push_back(sheet);
  }
  link.figures.resize(link.sheets.size());
}

// The names by which `reader`'s formulas read `book`, open beside it: those of its links
// that `book` stands for, and `book`'s own name where no link has it.
std::vector<std::string> NamesOfBookIn(const Workbook& reader, const Workbook& book) {
  std::vector<std::string> names;
  for (const LinkedBook& link : reader.Links())
    if (OpenLinkedBook(reader, link.name).get() == &book) names.push_back(link.name);
  if (FindLinkedBook(reader.Links(), book.Name()) == nullptr) names.push_back(book.Name());
  return names;
}

// The other open books beside `book`.
std::vector<std::shared_ptr<Workbook>> OthersOpen(const Workbook& book) {
  std::vector<std::shared_ptr<Workbook>> others;
  if (book.GetOpenWorkbooks() == nullptr) return others;
  for (const auto& other : book.GetOpenWorkbooks()->AllOpen())
    if (other.get() != &book && !other->IsClosed()) others.push_back(other);
  return others;
}

// The place `path`, written in a formula or a link of `home`, names: a local path made
// whole from `home`'s folder, or a web address as written. A relative path from a book
// never saved stays relative.
std::string PlaceOf(const Workbook& home, const std::string& path) {
  const std::optional<std::string> local = LocalPath(path);
  if (!local) return path;
  if (IsNetworkPath(*local)) return NormalPlace(*local);
  fs::path place(*local);
  if (place.is_relative() && !home.Path().empty()) place = fs::path(home.Path()) / place;
  return NormalPlace(place.generic_string());
}

std::string PlaceOfLink(const Workbook& home, const LinkedBook& link) {
  return link.full_path.empty() ? PlaceOf(home, link.target) : NormalPlace(link.full_path);
}

// Whether the open book `open` is at the place `written` (a path) names from `home`;
// from a book never saved, a relative path's file name decides, as for a link.
bool OpenAt(const Workbook& home, const std::string& written, const Workbook& open) {
  if (open.Path().empty()) return true;
  const std::optional<std::string> local = LocalPath(written);
  if (!local) return false;
  if (fs::path(*local).is_relative() && home.Path().empty()) return true;
  return EqualsFoldingCase(PlaceOf(home, written), fs::path(open.FullName()).lexically_normal().generic_string());
}

// The file name of the book a link names.
std::string LinkFileName(const LinkedBook& link) {
  return LinkedBookName(link.full_path.empty() ? link.target : link.full_path);
}

// How a formula of `home` holds `open`, a book open beside it: by the name of the link
// that stands for it, else by its own name.
std::string HeldName(const Workbook& home, const std::vector<LinkedBook>& links, const Workbook& open) {
  for (const LinkedBook& link : links)
    if (!link.damaged && !link.target.empty() && EqualsFoldingCase(LinkFileName(link), open.Name()) &&
        Stands(home, link, open))
      return link.name;
  return open.Name();
}

// How a formula of `home` holds a book it writes with a path, neither open nor linked:
// by the place the path names, so that every spelling of one place is one book. That is
// its file name where it stands in `home`'s folder and no other book open or linked has
// that name, else its path from that folder ("./Source.xlsx" beside it). The paths are
// compared as written, "." and ".." resolved, without looking at the disk. From a book
// never saved, or for a web address, the path stays as written; a network path or a path
// from a drive is held as the desktop spreadsheet writes it (\\server\share\x.xlsx,
// C:\dir\x.xlsx), from any folder.
std::string UnknownBookName(const Workbook& home, const std::vector<LinkedBook>& links, const std::string& written) {
  const std::optional<std::string> local = LocalPath(written);
  if (local && IsNetworkPath(*local)) return NetworkPathText(NormalPlace(*local));
  if (local && IsDrivePath(*local)) return DrivePathText(NormalPlace(*local));
  if (home.Path().empty() || !local) return written;
  const fs::path place(PlaceOf(home, written));
  const std::string name = LinkedBookName(written);
  const std::string folder = fs::path(home.FullName()).lexically_normal().parent_path().generic_string();
  const std::shared_ptr<Workbook> open = home.GetOpenWorkbooks() != nullptr ? home.FindBook(name) : nullptr;
  const bool taken = EqualsFoldingCase(name, home.Name()) || (open && !open->IsClosed()) ||
                     std::any_of(links.begin(), links.end(), [&](const LinkedBook& link) {
                       return !link.target.empty() && EqualsFoldingCase(LinkFileName(link), name);
                     });
  if (!taken && EqualsFoldingCase(place.parent_path().generic_string(), folder)) return name;
  return PathName(TargetFrom(place.generic_string(), home.FullName()));
}

// Whether a name's qualifier without brackets that is no sheet (Source.xlsx!Total) names
// a book by its file: a path, or a name with a spreadsheet file's extension.
bool NamesABookFile(const std::string& qualifier) {
  if (HasPath(qualifier)) return true;
  const size_t dot = qualifier.rfind('.');
  return dot != std::string::npos && dot + 2 < qualifier.size() &&
         EqualsIgnoringCase(qualifier.substr(dot + 1, 2), "xl");
}

}  // namespace

void NoteWhatLinksKnow(Workbook& book) {
  if (book.Links().empty()) return;
  ReadsOfBook reads(book);
  reads.AddAll();
  std::vector<LinkedBook> links = book.Links();
  std::vector<std::string> books;
  for (const LinkedBook& link : links) books.push_back(link.name);
  for (LinkedBook& link : links) {
    if (link.damaged) continue;
    if (reads.Has(link.name))
      for (const auto& [sheet, areas] : reads.Of(link.name).areas)
        for (const Area& area : areas) link.Know(link.SheetIndex(sheet), area);
    // What the names it records read, as the calculation reads them.
    for (const LinkedName& name : link.names) {
      FormulaContext where;
      where.limits = book.Limits();
      where.workbook = link.name;
      where.linked_books = &books;
      if (name.sheet >= 0 && static_cast<size_t>(name.sheet) < link.sheets.size())
        where.sheet = link.sheets[static_cast<size_t>(name.sheet)];
      try {
        const Formula formula =
            Formula::ParseA1(!name.refers_to.empty() && name.refers_to[0] == '=' ? name.refers_to : "=" + name.refers_to,
                             where);
        formula.ForEachReference([&](const FormulaReference& ref) {
          if (ref.workbook.empty() && !ref.is_ref_error) link.Know(link.SheetIndex(ref.sheet), ref.area);
        });
      } catch (const HostError&) {
      }
    }
  }
  book.SetLinks(std::move(links));
}

std::string BookMeant(const Workbook& home, const std::vector<LinkedBook>& links, const std::string& written,
                      bool in_file) {
  if (written.empty()) return written;
  if (IsLinkNumber(written)) {
    // In the session a link named by its number (a second part to one path) keeps its
    // name whatever place it comes to.
    if (const LinkedBook* link = in_file ? nullptr : FindLinkedBook(links, written)) return link->name;
    const size_t number = std::stoul(written);
    if (number == 0) return std::string();
    return number <= links.size() ? links[number - 1].name : written;
  }
  if (in_file) return written;
  if (EqualsFoldingCase(written, home.Name())) return std::string();
  const bool path = HasPath(written);
  if (path && !home.Path().empty() &&
      EqualsFoldingCase(PlaceOf(home, written), fs::path(home.FullName()).lexically_normal().generic_string()))
    return std::string();
  // The open book of that name, or at that path.
  if (home.GetOpenWorkbooks() != nullptr) {
    const std::shared_ptr<Workbook> open = home.FindBook(path ? LinkedBookName(written) : written);
    if (open && open.get() != &home && !open->IsClosed() && (!path || OpenAt(home, written, *open)))
      return HeldName(home, links, *open);
  }
  if (const LinkedBook* link = FindLinkedBook(links, written)) return link->name;
  if (!path) {
    // The one link of that file name.
    const LinkedBook* only = nullptr;
    for (const LinkedBook& link : links) {
      if (link.target.empty() || !EqualsFoldingCase(LinkFileName(link), written)) continue;
      if (only != nullptr) return written;
      only = &link;
    }
    return only != nullptr ? only->name : written;
  }
  const std::string place = PlaceOf(home, written);
  for (const LinkedBook& link : links)
    if (!link.target.empty() && EqualsFoldingCase(PlaceOfLink(home, link), place)) return link.name;
  return UnknownBookName(home, links, written);
}

void LinkBooksNamed(Workbook& home, const Formula& formula) {
  if (formula.IsOpaque() || home.GetOpenWorkbooks() == nullptr) return;
  std::vector<std::string> held;
  const auto note = [&](const std::string& book) {
    if (book.empty() || IsLinkNumber(book) || EqualsFoldingCase(book, home.Name()) ||
        FindLinkedBook(home.Links(), book) != nullptr || OpenLinkedBook(home, book) ||
        std::any_of(held.begin(), held.end(), [&](const std::string& known) { return EqualsFoldingCase(known, book); }))
      return;
    held.push_back(book);
  };
  formula.ForEachReference([&](const FormulaReference& ref) { note(ref.workbook); });
  formula.ForEachNameUse([&](const FormulaNameUse& use) { note(use.workbook); });
  if (held.empty()) return;
  std::vector<LinkedBook> links = home.Links();
  for (const std::string& book : held) {
    LinkedBook link;
    link.name = book;
    link.target = book;
    link.typed = true;
    const std::optional<std::string> local = LocalPath(book);
    if (local && (!home.Path().empty() || IsNetworkPath(*local) || IsDrivePath(*local))) {
      link.full_path = PlaceOf(home, HasPath(book) ? book : "./" + book);
      link.target = TargetFrom(link.full_path, home.FullName());
    }
    links.push_back(std::move(link));
  }
  home.SetLinks(std::move(links));
}

std::string SessionBookNames::Held(const std::string& written) const {
  return BookMeant(home_, home_.Links(), written);
}

std::string SessionBookNames::BookOfQualifier(const std::string& qualifier) const {
  if (qualifier.empty() || home_.FindWorksheet(qualifier)) return std::string();
  const std::string held = BookMeant(home_, home_.Links(), qualifier);
  if (held.empty()) return std::string();
  if (FindLinkedBook(home_.Links(), held) != nullptr) return held;
  const std::shared_ptr<Workbook> open = home_.FindBook(held);
  if (open && open.get() != &home_) return held;
  // A book neither open nor linked, written by its file: that book, which reads as #REF!
  // until it is open, rather than a sheet the book lacks.
  return NamesABookFile(qualifier) ? held : std::string();
}

NumberedBookNames::NumberedBookNames(const Workbook& home, const std::vector<LinkedBook>& links)
    : home_(home), links_(links) {
  for (size_t i = 0; i < links.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    numbers_.try_emplace(FoldCase(links[i].name), number);
    for (const std::string& merged : links[i].merged) numbers_.try_emplace(FoldCase(merged), number);
  }
}

std::string NumberedBookNames::BookOfQualifier(const std::string& qualifier) const {
  // As the session reads it: a book's file that is no sheet of the book, kept as written.
  if (qualifier.empty() || home_.FindWorksheet(qualifier) || !NamesABookFile(qualifier)) return std::string();
  return BookMeant(home_, links_, qualifier, true);
}

std::string NumberedBookNames::Held(const std::string& written) const {
  return BookMeant(home_, links_, written, true);
}

std::string NumberedBookNames::Written(const std::string& held) const {
  const auto it = numbers_.find(FoldCase(held));
  return it != numbers_.end() ? it->second : held;
}

std::shared_ptr<Workbook> OpenLinkedBook(const Workbook& home, const std::string& workbook) {
  const LinkedBook* link = home.Links().empty() ? nullptr : FindLinkedBook(home.Links(), workbook);
  if (link == nullptr && HasPath(workbook)) {
    // A path typed to a book not linked: the book open there.
    std::shared_ptr<Workbook> open = home.FindBook(LinkedBookName(workbook));
    return open && open.get() != &home && OpenAt(home, workbook, *open) ? open : nullptr;
  }
  if (link == nullptr || link->damaged || link->target.empty() || EqualsFoldingCase(workbook, home.Name()))
    return home.FindBook(workbook);
  const std::string file = link->full_path.empty() ? LinkedBookName(link->target) : LinkedBookName(link->full_path);
  std::shared_ptr<Workbook> open = home.FindBook(file);
  if (!open || open.get() == &home || !Stands(home, *link, *open)) return nullptr;
  return open;
}

std::vector<LinkedBook> LinksOfBook(const Workbook& book, const std::string& path) {
  ReadsOfBook reads(book);
  reads.AddAll();
  // The links held stay, with their numbers, whether or not a formula the model reads
  // still reads them: a formula it keeps as written (an array formula) may, by number.
  std::vector<std::string> order;
  for (const LinkedBook& recorded : book.Links()) {
    // A link made for a formula typed in the session that is gone, with nothing recorded,
    // is no book the saved book reads.
    if (recorded.typed && recorded.sheets.empty() && recorded.names.empty() && !reads.Has(recorded.name)) continue;
    order.push_back(recorded.name);
  }
  for (const std::string& name : reads.Order())
    if (FindLinkedBook(book.Links(), name) == nullptr && !IsLinkNumber(name)) order.push_back(name);

  // A path relative to the book's folder stays the same book's from the folder it is saved in.
  const fs::path old_folder = book.Path().empty() ? fs::path() : fs::path(book.Path()).lexically_normal();
  const bool moves =
      !old_folder.empty() && !path.empty() && fs::absolute(path).parent_path().lexically_normal() != old_folder;

  // Links to one book open here are one link: the first of them, reading what all of
  // them read.
  struct Group {
    std::string name;
    std::shared_ptr<Workbook> open;
    std::vector<std::string> merged;
  };
  std::vector<Group> groups;
  for (const std::string& name : order) {
    std::shared_ptr<Workbook> open = OpenLinkedBook(book, name);
    if (open.get() == &book) open = nullptr;
    const auto first = std::find_if(groups.begin(), groups.end(), [&](const Group& g) { return open && g.open == open; });
    if (first != groups.end()) {
      first->merged.push_back(name);
    } else {
      groups.push_back({name, std::move(open), {}});
    }
  }
  std::vector<std::string> numbered;
  for (const Group& group : groups) numbered.push_back(group.name);

  std::vector<LinkedBook> links;
  // Made when a closed link lacks a sheet or a name read: what the formulas the model
  // computes read, what the formulas of cells among them read, and what those whose
  // figures it keeps and the names read.
  std::optional<ReadsOfBook> computed, computed_cells, kept;
  const auto made = [&](std::optional<ReadsOfBook>& reads_of, ReadsOfBook::Cells cells, bool names) -> ReadsOfBook& {
    if (!reads_of) {
      reads_of.emplace(book, cells, names);
      reads_of->AddAll();
    }
    return *reads_of;
  };
  for (const Group& group : groups) {
    const std::string& name = group.name;
    const LinkedBook* recorded = FindLinkedBook(book.Links(), name);
    bool any = false;
    const Reads read = ReadsOfGroup(reads, name, group.merged, &any);
    if (group.open && any) {
      links.push_back(LinkToOpenBook(*group.open, name, read, recorded, path, numbered));
    } else if (recorded != nullptr) {
      links.push_back(*recorded);
      if (any && !recorded->damaged) {
        const bool lacks_sheet = std::any_of(read.areas.begin(), read.areas.end(),
                                             [&](const auto& sheet) { return recorded->SheetIndex(sheet.first) < 0; });
        if (lacks_sheet)
          ListSheetsReadInSession(
              ReadsOfGroup(made(computed_cells, ReadsOfBook::Cells::kComputed, false), name, group.merged),
              ReadsOfGroup(made(kept, ReadsOfBook::Cells::kKept, true), name, group.merged), links.back());
        MarkUnknownFigures(read, links.back());
        const bool lacks_name = std::any_of(read.names.begin(), read.names.end(), [&](const auto& use) {
          return std::none_of(recorded->names.begin(), recorded->names.end(),
                              [&](const LinkedName& known) { return EqualsIgnoringCase(known.name, use.second); });
        });
        if (lacks_name)
          MarkUnknownNames(ReadsOfGroup(made(computed, ReadsOfBook::Cells::kComputed, true), name, group.merged),
                           links.back());
      }
    } else {
      LinkedBook unknown;
      unknown.name = name;
      unknown.target = name;
      links.push_back(std::move(unknown));
    }
    links.back().merged = group.merged;
    LinkedBook& link = links.back();
    if (link.damaged) continue;
    if (link.full_path.empty() && recorded != nullptr) {
      const std::optional<std::string> local = LocalPath(link.target);
      if (local && moves && fs::path(*local).is_relative())
        link.full_path = (old_folder / *local).lexically_normal().generic_string();
      // A path from a drive the file wrote bare (C:\dir\x.xlsx) is written whole, as the
      // desktop spreadsheet writes one, wherever the book is saved.
      if (local && StartsWithDriveRoot(link.target)) link.full_path = NormalPlace(*local);
    }
    if (!link.full_path.empty()) {
      link.target = TargetFrom(link.full_path, path);
      link.full_path.clear();
    }
  }
  return links;
}

namespace {

// The names `from` records of `link` as `to` records them of it, listed among `to_links`
// as `name`: one written with the link's number ([1]Data!$A$1) takes its number in `to`,
// one written without ("=Data!$A$1") stays; one reading another book, or that cannot be
// read, is left out.
std::vector<LinkedName> NamesForBook(const LinkedBook& link, const Workbook& from, const Workbook& to,
                                     const std::string& name, const std::vector<std::string>& to_links) {
  std::vector<std::string> from_links;
  for (const LinkedBook& each : from.Links()) from_links.push_back(each.name);
  std::vector<LinkedName> names;
  for (const LinkedName& each : link.names) {
    if (each.refers_to.rfind('=', 0) == 0) {
      names.push_back(each);
      continue;
    }
    FormulaContext in_from;
    in_from.limits = from.Limits();
    in_from.workbook = link.name;
    in_from.linked_books = &from_links;
    try {
      const Formula formula = Formula::ParseA1("=" + each.refers_to, in_from);
      bool other = false;
      formula.ForEachReference([&](const FormulaReference& ref) { other = other || !ref.workbook.empty(); });
      formula.ForEachNameUse([&](const FormulaNameUse& use) { other = other || !use.workbook.empty(); });
      if (other) continue;
      FormulaContext in_to;
      in_to.limits = to.Limits();
      in_to.linked_books = &to_links;
      names.push_back({each.name, formula.InBook(name).ToA1(in_to).substr(1), each.sheet});
    } catch (const HostError&) {
    }
  }
  return names;
}

// What `from` recorded of a book (`recorded`) that the link of `to` named `name` to the
// same book lacks, added to that link: the sheets it does not list, the figures of cells
// it does not record, the names it lacks. What it records already stays as it is.
void AddWhatTheLinkLacks(const LinkedBook& recorded, const Workbook& from, Workbook& to, const std::string& name) {
  std::vector<LinkedBook> links = to.Links();
  const auto link = std::find_if(links.begin(), links.end(),
                                 [&](const LinkedBook& each) { return EqualsFoldingCase(each.name, name); });
  if (link == links.end() || link->damaged) return;
  bool changed = false;
  for (size_t i = 0; i < recorded.sheets.size(); ++i) {
    int sheet = link->SheetIndex(recorded.sheets[i]);
    if (sheet < 0) {
      link->sheets.push_back(recorded.sheets[i]);
      sheet = static_cast<int>(link->sheets.size()) - 1;
      changed = true;
    }
    if (link->figures.size() < link->sheets.size()) link->figures.resize(link->sheets.size());
    if (i >= recorded.figures.size()) continue;
    for (const auto& [cell, value] : recorded.figures[i])
      changed = link->figures[static_cast<size_t>(sheet)].emplace(cell, value).second || changed;
    if (i >= recorded.known.size()) continue;
    for (const auto& [row, column] : recorded.known[i].cells) {
      if (link->Knows(sheet, Area::Cell(row, column))) continue;
      link->Know(sheet, Area::Cell(row, column));
      changed = true;
    }
    for (const Area& block : recorded.known[i].blocks) {
      if (link->Knows(sheet, block)) continue;
      link->Know(sheet, block);
      changed = true;
    }
  }
  std::vector<std::string> to_links;
  for (const LinkedBook& each : links) to_links.push_back(each.name);
  for (LinkedName& added : NamesForBook(recorded, from, to, link->name, to_links)) {
    if (added.sheet >= 0) {
      if (static_cast<size_t>(added.sheet) >= recorded.sheets.size()) continue;
      added.sheet = link->SheetIndex(recorded.sheets[static_cast<size_t>(added.sheet)]);
    }
    if (std::any_of(link->names.begin(), link->names.end(), [&](const LinkedName& known) {
          return known.sheet == added.sheet && EqualsIgnoringCase(known.name, added.name);
        }))
      continue;
    link->names.push_back(std::move(added));
    changed = true;
  }
  if (changed) to.SetLinks(std::move(links));
}

// The name by which `to` holds the book a formula of `from` holds as `held`, linking it
// from `to` where `to` holds it nowhere (FormulaForBook). A book neither open nor linked
// from `from` (or its link damaged) keeps the name it has.
std::string BookForBook(const std::string& held, const Workbook& from, Workbook& to) {
  if (const std::shared_ptr<Workbook> open = OpenLinkedBook(from, held)) {
    if (open.get() == &to) return std::string();
    return BookMeant(to, to.Links(), open->Path().empty() ? open->Name() : open->FullName());
  }
  const LinkedBook* link = FindLinkedBook(from.Links(), held);
  // A path to a book neither open nor linked names the same place from `to`'s folder.
  if (link == nullptr && HasPath(held)) return BookMeant(to, to.Links(), PlaceOf(from, held));
  if (link == nullptr || link->damaged || link->target.empty()) return held;
  const std::string place = PlaceOfLink(from, *link);
  const std::string meant = BookMeant(to, to.Links(), place);
  if (meant.empty() || FindLinkedBook(to.Links(), meant) != nullptr || OpenLinkedBook(to, meant)) {
    // A link of `to` to that book, closed, reads there what the formula read.
    if (!meant.empty() && FindLinkedBook(to.Links(), meant) != nullptr && !OpenLinkedBook(to, meant))
      AddWhatTheLinkLacks(*link, from, to, meant);
    return meant;
  }
  // A book `to` holds nowhere: a link to it from `to`, with what `from` recorded of it,
  // named by its file name unless that name is another book's in `to`.
  std::vector<LinkedBook> links = to.Links();
  LinkedBook added = *link;
  added.merged.clear();
  if (LocalPath(place) && fs::path(place).is_absolute()) added.full_path = place;
  added.name = LinkedBookName(place);
  const std::shared_ptr<Workbook> same_name = to.FindBook(added.name);
  if (FindLinkedBook(links, added.name) != nullptr || EqualsFoldingCase(added.name, to.Name()) ||
      (same_name && !same_name->IsClosed()))
    added.name = PathName(place);
  if (FindLinkedBook(links, added.name) != nullptr) return held;
  std::vector<std::string> to_links;
  for (const LinkedBook& each : links) to_links.push_back(each.name);
  to_links.push_back(added.name);
  added.names = NamesForBook(*link, from, to, added.name, to_links);
  const std::string name = added.name;
  links.push_back(std::move(added));
  to.SetLinks(std::move(links));
  return name;
}

}  // namespace

Formula FormulaForBook(const Formula& formula, const Workbook& from, Workbook& to) {
  std::vector<std::string> held;
  const auto note = [&](const std::string& book) {
    if (!book.empty() && std::none_of(held.begin(), held.end(),
                                      [&](const std::string& known) { return EqualsFoldingCase(known, book); }))
      held.push_back(book);
  };
  formula.ForEachReference([&](const FormulaReference& ref) { note(ref.workbook); });
  formula.ForEachNameUse([&](const FormulaNameUse& use) { note(use.workbook); });
  std::vector<std::pair<std::string, std::string>> renames;
  for (const std::string& book : held) {
    std::string now = BookForBook(book, from, to);
    if (now != book) renames.emplace_back(book, std::move(now));
  }
  if (renames.empty()) return formula;
  // Each book first to a name no book has, so that one rename never meets another's
  // result (A to B while B goes to C).
  Formula out = formula;
  ReferenceAdjustment change;
  change.kind = ReferenceAdjustment::Kind::RenameBook;
  change.limits = to.Limits();
  const FormulaContext where;
  for (size_t i = 0; i < renames.size(); ++i) {
    change.workbook = renames[i].first;
    change.new_name = "\x01" + std::to_string(i);
    out.Adjust(change, where);
  }
  for (size_t i = 0; i < renames.size(); ++i) {
    change.workbook = "\x01" + std::to_string(i);
    change.new_name = renames[i].second;
    out.Adjust(change, where);
  }
  return out;
}

void KeepLinksTo(const Workbook& closing, const std::vector<Workbook*>* readers) {
  for (const std::shared_ptr<Workbook>& reader : OthersOpen(closing)) {
    if (readers != nullptr && std::find(readers->begin(), readers->end(), reader.get()) == readers->end()) continue;
    const std::vector<std::string> names = NamesOfBookIn(*reader, closing);
    ReadsOfBook reads(*reader);
    reads.AddAll();
    std::vector<LinkedBook> links = reader->Links();
    bool changed = false;
    for (const std::string& name : names) {
      if (!reads.Has(name)) continue;
      auto held = std::find_if(links.begin(), links.end(),
                               [&](const LinkedBook& link) { return EqualsFoldingCase(link.name, name); });
      const LinkedBook* recorded = held != links.end() ? &*held : nullptr;
      std::vector<std::string> order;
      for (const LinkedBook& other : links) order.push_back(other.name);
      if (recorded == nullptr) order.push_back(name);
      LinkedBook link = LinkToOpenBook(closing, name, reads.Of(name), recorded, reader->FullName(), order);
      if (recorded == nullptr && !closing.Path().empty()) {
        link.full_path = closing.FullName();
        if (reader->Path().empty()) link.target = closing.FullName();
      }
      if (held != links.end()) {
        *held = std::move(link);
      } else {
        links.push_back(std::move(link));
      }
      changed = true;
    }
    if (changed) reader->SetLinks(std::move(links));
  }
}

BookReaders ReadersOf(const Workbook& book, const std::vector<Workbook*>* candidates) {
  BookReaders out;
  for (const std::shared_ptr<Workbook>& reader : OthersOpen(book)) {
    std::vector<std::string> names = NamesOfBookIn(*reader, book);
    ReadsOfBook reads(*reader);
    if (candidates == nullptr || std::find(candidates->begin(), candidates->end(), reader.get()) != candidates->end())
      reads.AddAll();
    std::erase_if(names, [&](const std::string& name) {
      return !reads.Has(name) && FindLinkedBook(reader->Links(), name) == nullptr;
    });
    if (!names.empty()) out.readers.emplace_back(reader, std::move(names));
  }
  return out;
}

std::vector<std::pair<Workbook*, ReferenceAdjustment>> NameLinksBeside(const Workbook& book) {
  std::vector<std::pair<Workbook*, ReferenceAdjustment>> renames;
  if (book.GetOpenWorkbooks() == nullptr) return renames;
  for (const std::shared_ptr<Workbook>& reader : book.GetOpenWorkbooks()->AllOpen()) {
    if (reader->IsClosed() || reader->Links().empty()) continue;
    std::vector<LinkedBook> links = reader->Links();
    bool changed = false;
    for (LinkedBook& link : links) {
      if (link.damaged || link.target.empty() || HasPath(link.name) || IsLinkNumber(link.name)) continue;
      const std::shared_ptr<Workbook> open = reader->FindBook(link.name);
      if (!open || open.get() == reader.get() || Stands(*reader, link, *open)) continue;
      std::string renamed =
          link.full_path.empty()
              ? PathName(link.target)
              : PathName(TargetFrom(link.full_path, reader->Path().empty() ? std::string() : reader->FullName()));
      if (FindLinkedBook(links, renamed) != nullptr) renamed = std::to_string(&link - links.data() + 1);
      ReferenceAdjustment change;
      change.kind = ReferenceAdjustment::Kind::RenameBook;
      change.workbook = link.name;
      change.new_name = renamed;
      change.limits = reader->Limits();
      // Only how its formulas are written changes: the book is as saved as it was.
      const bool saved = reader->Saved();
      reader->RenameLinkedBook(change);
      if (saved) reader->SetSaved(true);
      link.name = renamed;
      renames.emplace_back(reader.get(), change);
      changed = true;
    }
    if (changed) reader->SetLinks(std::move(links));
  }
  return renames;
}

std::vector<std::pair<Workbook*, ReferenceAdjustment>> FollowRenamedBook(Workbook& book, const BookReaders& readers) {
  std::vector<std::pair<Workbook*, ReferenceAdjustment>> renames;
  ReferenceAdjustment change;
  change.kind = ReferenceAdjustment::Kind::RenameBook;
  change.new_name = book.Name();
  change.limits = book.Limits();
  for (const auto& [reader, names] : readers.readers) {
    if (reader->IsClosed()) continue;
    std::vector<LinkedBook> links = reader->Links();
    const Workbook& home = *reader;  // for the lambda: clang captures no structured binding
    const std::string place =
        book.Path().empty() ? std::string() : fs::path(book.FullName()).lexically_normal().generic_string();
    for (const std::string& name : names) {
      // A link that already names the path it is saved to is the book's from now on: a
      // second link to one path is never made.
      auto taken = std::find_if(links.begin(), links.end(), [&](const LinkedBook& link) {
        return !place.empty() && !EqualsFoldingCase(link.name, name) && !link.damaged && !link.target.empty() &&
               EqualsFoldingCase(PlaceOfLink(home, link), place);
      });
      // Else its new file name names it, unless another link of the book has that name.
      const bool shared = std::any_of(links.begin(), links.end(), [&](const LinkedBook& other) {
        return !EqualsFoldingCase(other.name, name) && !other.target.empty() &&
               EqualsFoldingCase(LinkedBookName(other.full_path.empty() ? other.target : other.full_path), book.Name());
      });
      const std::string new_name = taken != links.end() ? taken->name : shared ? book.FullName() : book.Name();
      if (new_name != name) {
        change.workbook = name;
        change.new_name = new_name;
        reader->RenameLinkedBook(change);
        renames.emplace_back(reader.get(), change);
      }
      if (taken != links.end()) {
        taken->full_path = book.FullName();
        std::erase_if(links, [&](const LinkedBook& link) { return EqualsFoldingCase(link.name, name); });
        continue;
      }
      for (LinkedBook& link : links) {
        if (!EqualsFoldingCase(link.name, name)) continue;
        link.name = new_name;
        if (!book.Path().empty()) {
          link.full_path = book.FullName();
          link.target = TargetFrom(book.FullName(), reader->Path().empty() ? std::string() : reader->FullName());
        }
      }
    }
    reader->SetLinks(std::move(links));
  }
  // The formulas that read it are placed again, by its new name, and so are those whose
  // link names the path it now stands at (a Save As onto a file a link names).
  book.Notify([&](WorkbookObserver& o) { o.OnStructureChanged(book, change); });
  return renames;
}

}  // namespace platform
