// Reading an Office Open XML package into a new Workbook. The book is built through the
// object model in the order its own rules need: sheets and names first, then column and
// row settings, cell values and formulas, cell formats, merged areas, validation,
// hyperlinks, the AutoFilter, hidden rows and, last, protection (a protected sheet would
// refuse the writes before it). The package layer (package_xml.h), the styles part
// (styles_reader.h), the row scanner (sheet_data_scanner.h), the decoding of cells
// (sheet_cell_decoder.h), the reading of a sheet's part (sheet_part_reader.h), the
// threads that read sheets ahead (sheet_pipeline.h) and the table of shared strings
// (shared_strings_reader.h) each have a file of their own; this one reads the workbook
// part, its names and each sheet's settings.
#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <new>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_map>

#include <fmt/format.h>
#include <pugixml.hpp>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "platform/formula/evaluate.h"
#include "platform/sheets/workbook.h"
#include "platform/system/files.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"
#include "platform/xlsx/external_link_parts.h"
#include "platform/xlsx/kept_parts.h"
#include "platform/xlsx/ooxml_codes.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/package_xml.h"
#include "platform/xlsx/shared_strings_reader.h"
#include "platform/xlsx/sheet_cell_decoder.h"
#include "platform/xlsx/sheet_data_scanner.h"
#include "platform/xlsx/sheet_part_reader.h"
#include "platform/xlsx/sheet_pipeline.h"
#include "platform/xlsx/styles_reader.h"
#include "platform/xlsx/uncomputed_names.h"
#include "platform/xlsx/unkept_content.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {

using namespace xlsx;
using namespace xlsx::internal;

namespace {

// Cells read run by run (consecutive columns of one row), gathered into rectangles of
// runs that span the same columns in consecutive rows, so that the book is written a
// block at a time: a column of a sheet is usually one rectangle. `Payload` is what a cell
// carries to the write (a value, or nothing for formats).
template <typename Key, typename Payload>
class RunGatherer {
 public:
  struct Block {
    Area area;
    std::vector<Payload> cells;  // row by row
  };
  using Write = std::function<void(const Key&, Block&)>;

  explicit RunGatherer(Write write) : write_(std::move(write)) {}

  void Add(int row, int column, const Key& key, Payload payload) {
    if (run_.cells.empty() || row != run_.area.top || column != run_.area.right + 1 || !(key == run_key_)) {
      EndRun();
      run_.area = Area::Cell(row, column);
      run_key_ = key;
    } else {
      run_.area.right = column;
    }
    run_.cells.push_back(std::move(payload));
  }

  void Finish() {
    EndRun();
    for (auto& [key, block] : open_) write_(key.second, block);
    open_.clear();
  }

 private:
  // Bounds the cells held for one write; small blocks keep their buffers out of the
  // allocator's slow path for large chunks, and cost little more in writes.
  static constexpr int kMaxBlockRows = 256;

  void EndRun() {
    if (run_.cells.empty()) return;
    auto full_key = std::make_pair(std::make_pair(run_.area.left, run_.area.right), run_key_);
    auto it = open_.find(full_key);
    if (it != open_.end() && it->second.area.bottom == run_.area.top - 1 &&
        it->second.area.bottom - it->second.area.top + 1 < kMaxBlockRows) {
      Block& block = it->second;
      block.area.bottom = run_.area.top;
      std::move(run_.cells.begin(), run_.cells.end(), std::back_inserter(block.cells));
    } else {
      if (it != open_.end()) {
        write_(it->first.second, it->second);
        open_.erase(it);
      }
      run_.cells.reserve(std::min<size_t>(run_.cells.size() * kMaxBlockRows, size_t{1} << 14));
      open_.emplace(full_key, std::move(run_));
    }
    run_ = Block{};
  }

  Write write_;
  Block run_;
  Key run_key_{};
  std::map<std::pair<std::pair<int, int>, Key>, Block> open_;
};

struct SheetEntry {
  std::string name;
  std::string part;
  SheetVisibility visibility = SheetVisibility::Visible;
  bool worksheet_type = true;  // what its relationship says the part is
  std::shared_ptr<Worksheet> sheet;
};

constexpr size_t kMaxSheetThreads = 4;

bool IsEmptyText(const Variant& value) { return value.IsString() && value.String().empty(); }

// The cell formats of the file one sheet uses (by its cells, rows and columns), noted
// only where some format holds what the model does not keep.
class FormatsUsed {
 public:
  explicit FormatsUsed(size_t formats) : used_(formats) {}
  void Use(size_t xf) {
    if (xf < used_.size()) used_[xf] = 1;
  }
  // Adds to `unkept` what the formats used hold (`held`, by format).
  void AddHeld(const std::vector<UnkeptHolding>& held, UnkeptHolding& unkept) const {
    for (size_t xf = 0; xf < used_.size(); ++xf)
      if (used_[xf]) unkept.Add(held[xf]);
  }

 private:
  std::vector<char> used_;
};

class BookReader {
 public:
  BookReader(const std::string& path, const LoadOptions& options, const SheetReading& reading)
      : path_(path), options_(options), reading_(reading), package_(path) {}

  LoadedWorkbook Read(const std::string& book_name) {
    if (!package_.Has("[Content_Types].xml")) throw CorruptFile("the part [Content_Types].xml is missing");
    std::string& main_part = main_part_;
    const auto root_rels = package_.Relationships("");
    for (const auto& [id, rel] : root_rels)
      if (TypeEndsWith(rel.type, "/officeDocument")) main_part = rel.target;
    result_.format = FormatFromContentTypes(main_part);
    Package::XmlPart workbook = package_.Xml(main_part);
    pugi::xml_node root = workbook.document_element();
    if (LocalName(root.name()) != "workbook") throw CorruptFile(fmt::format("the part {} is no workbook", main_part));
    auto rels = package_.Relationships(main_part);
    KeptParts kept = ReadKeptParts(package_, root_rels, rels);
    theme_colors_ = kept.theme_colors;
    std::set<std::string> read_parts = kept.names;  // and the other parts read whole besides

    for (const auto& [id, rel] : rels) {
      const std::string& target = rel.target;  // clang before 16 cannot capture a structured binding
      if (TypeEndsWith(rel.type, "/styles"))
        InPart(target, [&] {
          Package::XmlPart styles = package_.Xml(target);
          styles_ = ReadStyles(styles.document_element(), theme_colors_);
          unkept_formats_ = UnkeptCellFormats(styles.document_element());
        });
      if (TypeEndsWith(rel.type, "/sharedStrings")) strings_ = ReadSharedStrings(package_, main_part_, rel.target);
      if (TypeEndsWith(rel.type, "/customXml") && package_.Has(rel.target) && ReadMacroPart(rel.target))
        read_parts.insert(rel.target);
    }
    if (styles_.cell_xfs.empty()) styles_.cell_xfs.push_back(CellFormat());
    ReadLinks links = ReadLinkParts(package_, rels, root);
    read_parts.insert(links.parts.begin(), links.parts.end());
    for (std::string& warning : links.warnings) Warn(std::move(warning));
    unkept_.AddBook(UnkeptBookContent(package_, root_rels, rels, read_parts, root));

    pugi::xml_node workbook_pr = Child(root, "workbookPr");
    date1904_ = AttributeBool(workbook_pr, "date1904", false);
    ForChildren(Child(root, "sheets"), "sheet", [&](pugi::xml_node s) {
      SheetEntry entry;
      entry.name = AttributeText(s, "name");
      std::string_view state = Attribute(s, "state").value();
      if (state == "hidden") entry.visibility = SheetVisibility::Hidden;
      if (state == "veryHidden") entry.visibility = SheetVisibility::VeryHidden;
      auto rel = rels.find(Attribute(s, "id").value());
      if (rel == rels.end()) throw CorruptFile(fmt::format("the sheet '{}' has no part in the package", entry.name));
      entry.part = rel->second.target;
      if (!package_.Has(entry.part))
        throw CorruptFile(fmt::format("the part {} of sheet '{}' is missing", entry.part, entry.name));
      // A chart sheet or a dialog sheet has no cells the model could keep: the sheet
      // opens empty, and saving would write it as an empty worksheet.
      entry.worksheet_type = TypeEndsWith(rel->second.type, "/worksheet");
      if (!entry.worksheet_type) WarnNoWorksheet(entry, "is of the type " + rel->second.type);
      sheets_.push_back(entry);
    });
    if (sheets_.empty()) throw CorruptFile("the workbook has no worksheets");
    // Some programs write -1 for "no sheet in particular", which the desktop spreadsheet
    // opens on the first sheet; an index past the last sheet it reports as damaged.
    const int active = AttributeInt(Child(Child(root, "bookViews"), "workbookView"), "activeTab", 0);
    if (active >= 0 && static_cast<size_t>(active) >= sheets_.size())
      throw CorruptFile(fmt::format("the active sheet is sheet {} of {} (counted from 0), which does not exist", active,
                                    sheets_.size()));

    NameSheets(book_name);
    book_->SetFileParts(std::move(kept.parts));
    book_->SetLinks(std::move(links.books));
    linked_books_.emplace(*book_, book_->Links());
    if (pugi::xml_attribute code = Attribute(workbook_pr, "codeName")) book_->SetCodeName(code.value());
    ApplyStyles();
    ReadDefinedNames(Child(root, "definedNames"));
    uncomputed_names_ = UncomputedNames(*book_);
    cell_context_.link_gaps = std::make_shared<LinkGaps>(*book_);
    names_lacking_ =
        UncomputedNames(*book_, [&](const Formula& formula) { return cell_context_.link_gaps->Lacks(formula); });
    SettleCellContext();
    // Sheets are read and decoded a few at a time on threads of their own and attached to
    // the book here, in order. Of each sheet only a block of its text and a run of its
    // rows as a tree are held at a time: a part's tree takes several times the memory of
    // the cells it holds, so a large book would otherwise need several such at once.
    std::vector<FormulaContext> contexts;
    for (const SheetEntry& entry : sheets_) {
      contexts.push_back(entry.sheet->ContextAt(1, 1));
      contexts.back().books = &*linked_books_;
    }
    // Four threads decode a large book's sheets faster than the book's thread attaches
    // them; more finish no sooner and cost more processor time, most of it the system's
    // own for bringing in the cells' memory on several threads at once.
    size_t threads = reading_.threads > 0
                         ? static_cast<size_t>(reading_.threads)
                         : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kMaxSheetThreads);
    if (threads == 1 || sheets_.size() == 1) threads = 0;  // the book's thread alone
    if (threads > 0) cell_context_.string_copies = CopiesOfSharedStrings(strings_.strings);
    std::vector<size_t> without_code_name;
    {
      SheetPartReader parts(package_, cell_context_, reading_);
      bool past_bound = false;
      {
        SheetPipeline pipeline(sheets_.size(), threads,
                               [&](size_t i, const std::atomic<bool>& stop, PreparedSheet& out) {
                                 parts.Prepare(sheets_[i].name, sheets_[i].part, contexts[i], stop, out);
                               });
        for (size_t i = 0; i < sheets_.size(); ++i) {
          std::unique_ptr<PreparedSheet> prepared = pipeline.Take(i);
          // Which part crossed the bound first depends on how the threads ran: the part
          // is named below, in the book's order, once they have stopped.
          past_bound = parts.PastBound();
          if (past_bound) break;
          if (prepared->read_error) std::rethrow_exception(prepared->read_error);
          pugi::xml_node root = prepared->doc.document_element();
          CheckSheetRoot(sheets_[i], root);
          if (!SetCodeName(sheets_[i], root)) without_code_name.push_back(i);
          InPart(sheets_[i].part, [&] { ReadSheet(sheets_[i], root, *prepared); });
        }
      }
      if (past_bound) {
        std::vector<std::string> parts_in_order;
        for (const SheetEntry& entry : sheets_) parts_in_order.push_back(entry.part);
        throw CorruptFile(parts.PastBoundReason(parts_in_order));
      }
    }
#ifdef __GLIBC__
    // Each reading thread parsed its sheets' XML in an allocation arena of its own; what
    // that memory held is gone, but the arenas keep it unless told to give it back.
    if (threads > 0) malloc_trim(0);
#endif
    int next = 1;
    for (size_t i : without_code_name) {
      while (code_names_.count(fmt::format("sheet{}", next))) ++next;
      sheets_[i].sheet->RestoreCodeName(fmt::format("Sheet{}", next));
      code_names_.insert(fmt::format("sheet{}", next));
    }

    book_->SetActiveSheet(sheets_[std::max(active, 0)].sheet);
    for (const SheetEntry& entry : sheets_) {
      if (entry.visibility == SheetVisibility::Visible) continue;
      try {
        entry.sheet->SetVisible(entry.visibility);
      } catch (const HostError&) {
        Warn(fmt::format("sheet '{}' stays visible: a workbook needs one visible sheet", entry.name));
      }
    }
    if (pugi::xml_node protection = Child(root, "workbookProtection")) ReadBookProtection(protection);
    for (std::string& notice : cell_context_.link_gaps->Notices()) Warn(std::move(notice));
    cell_context_.link_gaps.reset();
    NoteWhatLinksKnow(*book_);
    if (std::optional<std::string> notice = unkept_.Text()) Warn(std::move(*notice));
    // Set once the cells are in: they were stored as the file counts them, not converted
    // as Dates handed to the book are.
    book_->SetDate1904(date1904_);
    book_->SetSaved(true);
    result_.book = book_;
    return std::move(result_);
  }

 private:
  void Warn(std::string text) { result_.warnings.push_back(std::move(text)); }

  void WarnNoWorksheet(const SheetEntry& entry, const std::string& what) {
    Warn(fmt::format("sheet '{}' is no worksheet (its part {} {}); it opens as an empty worksheet and is saved as one",
                     entry.name, entry.part, what));
  }

  // The namespaces the host writes a sheet's root in: its main one, the strict form's, and
  // its own of 2006, which holds the macro sheets.
  static bool IsSpreadsheetNamespace(std::string_view space) {
    return space == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
           space == "http://purl.oclc.org/ooxml/spreadsheetml/main" ||
           space == "http://schemas.microsoft.com/office/excel/2006/main";
  }

  // A sheet's part that holds another kind of sheet opens empty, as when its relationship
  // says so; a part that is no sheet at all (the workbook, its styles, relationships) is
  // damage, which an empty sheet would hide.
  void CheckSheetRoot(const SheetEntry& entry, pugi::xml_node root) {
    const std::string_view kind = LocalName(root.name());
    // Where a worksheet is expected, a root in another namespace is another program's XML
    // that uses a sheet's names: its content is read as a sheet's, which it may not be.
    // Another kind of sheet opens empty, whatever its namespace.
    if (const std::string_view space = DeclaredNamespace(root);
        entry.worksheet_type && !space.empty() && !IsSpreadsheetNamespace(space))
      Warn(
          fmt::format("sheet '{}' is in the namespace '{}' (its part {}), which is no spreadsheet's; it is read as "
                      "a sheet",
                      entry.name, space, entry.part));
    if (kind == "worksheet") return;
    if (kind != "chartsheet" && kind != "dialogsheet" && kind != "macrosheet")
      throw CorruptFile(fmt::format("the part {} of sheet '{}' is no sheet but a <{}>", entry.part, entry.name, kind));
    if (entry.worksheet_type) WarnNoWorksheet(entry, fmt::format("is a <{}>", kind));
  }

  // What the sheets' cells are read against; from here on the shared strings, the cell
  // formats and the sheets' names stay as they are until every sheet is read.
  void SettleCellContext() {
    cell_context_.strings = &strings_.strings;
    cell_context_.rich_strings = strings_.rich.empty() ? nullptr : &strings_.rich;
    cell_context_.not_utf8_strings = strings_.not_utf8.empty() ? nullptr : &strings_.not_utf8;
    cell_context_.date1904 = date1904_;
    cell_context_.limits = options_.limits;
    cell_context_.uncomputed_names = &uncomputed_names_;
    cell_context_.names_lacking = &names_lacking_;
    // Which formats are the default one, found on a copy of the book's table: the
    // order formats enter the book's own is the order cells first use them.
    FormatTable scratch = book_->Formats();
    for (const CellFormat& format : styles_.cell_xfs) {
      cell_context_.xf_is_date.push_back(IsDateTimeFormat(format.number_format));
      cell_context_.xf_is_default.push_back(scratch.Intern(format) == FormatTable::kDefault);
    }
    cell_context_.default_is_text = book_->Formats().Get(FormatTable::kDefault).number_format == "@";
  }

  WorkbookFileFormat FormatFromContentTypes(const std::string& main_part) {
    Package::XmlPart types = package_.Xml("[Content_Types].xml");
    std::string type;
    ForChildren(types.document_element(), "Override", [&](pugi::xml_node o) {
      if (Package::Resolve("", Attribute(o, "PartName").value()) == main_part)
        type = Attribute(o, "ContentType").value();
    });
    if (type == kContentTypeMacroWorkbook) return WorkbookFileFormat::MacroEnabledWorkbook;
    if (type == kContentTypeTemplate) return WorkbookFileFormat::Template;
    if (type == kContentTypeMacroTemplate) return WorkbookFileFormat::MacroEnabledTemplate;
    if (type == kContentTypeWorkbook) return WorkbookFileFormat::Workbook;
    throw CorruptFile(type.empty() ? "the package holds no workbook" : "the package holds no workbook but " + type);
  }

  // False for a part that is not the list of macros (another program's custom data).
  bool ReadMacroPart(const std::string& part) {
    Package::XmlPart item = package_.Xml(part);
    pugi::xml_node root = item.document_element();
    if (LocalName(root.name()) != "macros" || std::string_view(root.attribute("xmlns").value()) != kMacroNamespace)
      return false;
    ForChildren(root, "macro", [&](pugi::xml_node m) { result_.macro_names.push_back(AttributeText(m, "name")); });
    return true;
  }

  // The workbook's protection of its structure and windows, with its password, and the
  // lock on its revision history, which has a password of its own.
  void ReadBookProtection(pugi::xml_node protection) {
    const bool structure = AttributeBool(protection, "lockStructure", false);
    const bool windows = AttributeBool(protection, "lockWindows", false);
    if (structure || windows) {
      if (Attribute(protection, kWorkbookPasswordNames.algorithm))
        Warn("the workbook's structure is protected with a password hash the model cannot check");
      book_->Protect(PasswordOf(protection, kWorkbookPasswordNames), structure, windows);
    }
    const std::string revisions = PasswordOf(protection, kRevisionsPasswordNames);
    const bool revision = AttributeBool(protection, "lockRevision", false);
    if (revision || !revisions.empty()) book_->RestoreRevisionLock(revision, revisions);
  }

  // A salted hash is there when its algorithm is named, as the warning for it says.
  std::string PasswordOf(pugi::xml_node protection, const PasswordAttributeNames& names) {
    FilePassword file;
    file.legacy = AttributeText(protection, names.legacy);
    file.salted = static_cast<bool>(Attribute(protection, names.algorithm));
    if (file.salted) {
      file.algorithm = AttributeText(protection, names.algorithm);
      file.hash = AttributeText(protection, names.hash);
      file.salt = AttributeText(protection, names.salt);
      file.spin_count = AttributeText(protection, names.spin_count);
    }
    return PasswordText(file);
  }

  // The book is made with the file's sheet names (code names are placeholders until each
  // sheet's own is read, SetCodeName, and last those the file left out or gave twice),
  // so that a file's order can never clash with names the new book started with.
  void NameSheets(const std::string& book_name) {
    std::vector<std::string> names;
    for (const SheetEntry& entry : sheets_) names.push_back(entry.name);
    try {
      book_ = Workbook::CreateFromFile(book_name, options_.limits, names);
    } catch (const HostError& error) {
      // Find the name refused, for the message.
      std::set<std::string> seen;
      for (const std::string& name : names) {
        try {
          Workbook::CreateFromFile(book_name, options_.limits, {name});
        } catch (const HostError&) {
          throw CorruptFile(fmt::format("the sheet name '{}' is not allowed ({})", name, error.what()));
        }
        if (!seen.insert(ToLowerAscii(name)).second)
          throw CorruptFile(fmt::format("the sheet name '{}' is not allowed ({})", name, error.what()));
      }
      throw CorruptFile(fmt::format("a sheet name is not allowed ({})", error.what()));
    }
    const auto& sheets = book_->Worksheets();
    for (size_t i = 0; i < sheets_.size(); ++i) sheets_[i].sheet = sheets[i];
  }

  // False when the sheet's part gives no code name, or one an earlier sheet has (in any
  // case).
  bool SetCodeName(SheetEntry& entry, pugi::xml_node root) {
    std::string code = Attribute(Child(root, "sheetPr"), "codeName").value();
    if (code.empty() || !code_names_.insert(ToLowerAscii(code)).second) return false;
    entry.sheet->RestoreCodeName(code);
    return true;
  }

  void ApplyStyles() {
    StyleCollection& styles = book_->Styles();
    for (const auto& named : styles_.named) {
      Style* style = styles.Find(named.name);
      if (style == nullptr) style = &styles.Add(named.name);
      style->format = named.format;
      style->built_in = named.built_in || style->built_in;
      style->include_number = named.includes[0];
      style->include_font = named.includes[1];
      style->include_alignment = named.includes[2];
      style->include_border = named.includes[3];
      style->include_patterns = named.includes[4];
      style->include_protection = named.includes[5];
    }
    for (size_t i = 0; i < styles_.palette.size(); ++i) book_->SetColors(static_cast<int>(i) + 1, styles_.palette[i]);
    format_index_.assign(styles_.cell_xfs.size(), UINT32_MAX);
  }

  uint32_t FormatIndex(size_t xf) {
    if (xf >= styles_.cell_xfs.size()) xf = 0;
    if (format_index_[xf] == UINT32_MAX) format_index_[xf] = book_->Formats().Intern(styles_.cell_xfs[xf]);
    return format_index_[xf];
  }

  const CellFormat& XfFormat(size_t xf) const { return styles_.cell_xfs[xf < styles_.cell_xfs.size() ? xf : 0]; }

  void ReadDefinedNames(pugi::xml_node names) {
    ForChildren(names, "definedName", [&](pugi::xml_node n) {
      std::string name = AttributeText(n, "name");
      if (name == kFilterDatabaseName) return;
      std::string text = ElementText(n);
      if (text == "TRUE()" || text == "FALSE()") text.resize(text.size() - 2);  // Boolean constants, spelt as calls
      bool visible = !AttributeBool(n, "hidden", false);
      std::shared_ptr<Worksheet> scope;
      // A name of a sheet the workbook does not have is damage (the desktop spreadsheet
      // reports such a file as unreadable): leaving the name out would let formulas that
      // use it quietly read another name of the same spelling, or none.
      if (Attribute(n, "localSheetId")) {
        const int local = AttributeInt(n, "localSheetId", 0);
        if (local < 0 || static_cast<size_t>(local) >= sheets_.size())
          throw CorruptFile(
              fmt::format("the name '{}' belongs to sheet {} of {} (counted from 0), which does not exist", name, local,
                          sheets_.size()));
        scope = sheets_[local].sheet;
      }
      try {
        FormulaContext where{scope ? scope->Name() : std::string(), 1, 1, options_.limits, book_->Name()};
        FormulaContext in_file = where;
        in_file.books = &*linked_books_;
        std::string r1c1 = Formula::ParseA1("=" + text, in_file).ToR1C1(where);
        if (scope)
          scope->SheetNames().AddR1C1(name, r1c1, visible);
        else
          book_->WorkbookNames().AddR1C1(name, r1c1, visible);
      } catch (const HostError& error) {
        Warn(fmt::format("name '{}' ({}) could not be defined: {}; left out", QuotedExcerpt(name), QuotedExcerpt(text),
                         error.what()));
      }
    });
  }

  void ReadSheet(SheetEntry& entry, pugi::xml_node root, PreparedSheet& prepared) {
    Worksheet& sheet = *entry.sheet;
    const SheetLimits& limits = options_.limits;
    UnkeptHolding unkept = std::move(prepared.unkept);
    FormatsUsed formats_used(unkept_formats_.size());

    pugi::xml_node sheet_pr = Child(root, "sheetPr");
    if (pugi::xml_node tab = Child(sheet_pr, "tabColor")) {
      if (pugi::xml_attribute indexed = Attribute(tab, "indexed"); indexed && indexed.as_int() >= 8)
        sheet.SetTabColorIndex(indexed.as_int() - 7);
      else if (auto color = ColorOf(tab, theme_colors_))
        sheet.SetTabColorIndex(NearestPaletteIndex(*color), ThemeColorOf(tab));
    }

    pugi::xml_node sheet_format = Child(root, "sheetFormatPr");
    if (const std::optional<double> height = StandardRowHeight(sheet_format))
      sheet.SetStandardHeight(*height, AttributeBool(sheet_format, "customHeight", false));
    SetStandardWidth(sheet, sheet_format, unkept);

    // Columns.
    ForChildren(Child(root, "cols"), "col", [&](pugi::xml_node col) {
      int first = std::max(1, AttributeInt(col, "min", 1));
      int last = std::min(limits.max_columns, AttributeInt(col, "max", first));
      if (last < first) return;
      if (AttributeBool(col, "customWidth", false))
        SetColumnWidth(sheet, first, last, ColumnWidthFromFile(ParseDouble(Attribute(col, "width").value())), unkept);
      if (AttributeBool(col, "hidden", false)) sheet.SetColumnsHidden(first, last, true);
      size_t style = AttributeIndex(col, "style", styles_.cell_xfs.size(), "cell format");
      formats_used.Use(style);
      if (style != 0) SetFormat(sheet.RangeOf(Area{1, first, limits.max_rows, last}), static_cast<uint32_t>(style));
    });

    // Rows and cells. Hidden rows are applied after the AutoFilter, which hides rows too.
    std::vector<std::pair<int, bool>> hidden_rows;
    struct PendingFormat {
      int row, column;
      uint32_t xf;
      bool has_value;
    };
    std::vector<PendingFormat> formats;
    if (prepared.cells_decoded) {
      // Only rows with settings of their own come listed: a shown row the file lists is
      // left as it is, or, within an AutoFilter, shown as the rows the file leaves out.
      for (const PreparedSheet::RowSettings& settings : prepared.rows) {
        if (settings.custom_height)
          SetRowHeight(entry, settings.row, settings.height, unkept);
        else if (settings.height > 0 && settings.height != sheet.StandardHeight())
          sheet.RestoreFittedRowHeight(settings.row, settings.height);
        hidden_rows.emplace_back(settings.row, settings.hidden);
      }
      if (prepared.cells_error) std::rethrow_exception(prepared.cells_error);
      std::move(prepared.warnings.begin(), prepared.warnings.end(), std::back_inserter(result_.warnings));
      // Formats enter the book's table in the order the cells first use them, as when
      // each is set through the object model.
      for (auto& [row, cells] : prepared.cells.MutableRows())
        for (CellStore::Entry& cell : cells) {
          formats_used.Use(cell.cell.format);
          cell.cell.format = FormatIndex(cell.cell.format);
        }
      sheet.AdoptCells(std::move(prepared.cells), prepared.keeps_values);
    }
    std::unordered_map<int, SharedFormula> shared;
    RunGatherer<int, Variant> constants([&](int, RunGatherer<int, Variant>::Block& block) {
      if (block.cells.size() == 1) {
        sheet.Cells(block.area.top, block.area.left).SetConstant(block.cells[0]);
        return;
      }
      VariantArray values(block.area.Rows(), block.area.Columns());
      size_t next = 0;
      for (long r = 1; r <= values.Rows(); ++r)
        for (long c = 1; c <= values.Columns(); ++c) values(r, c) = std::move(block.cells[next++]);
      sheet.RangeOf(block.area).SetConstant(Variant(std::move(values)));
    });
    SheetBlocks blocks(limits);
    int row_number = 0;
    bool rows_outlined = false;
    CellTextNotes text_notes;
    pugi::xml_node sheet_data = prepared.cells_decoded ? pugi::xml_node() : Child(root, "sheetData");
    ForChildren(sheet_data, "row", [&](pugi::xml_node row) {
      row_number = AttributeInt(row, "r", row_number + 1);
      if (row_number < 1 || row_number > limits.max_rows)
        throw CorruptFile(fmt::format("sheet '{}' has a row {} outside the sheet", entry.name, row_number));
      if (AttributeBool(row, "customHeight", false))
        SetRowHeight(entry, row_number, ParseDouble(Attribute(row, "ht").value(), kDefaultRowHeight), unkept);
      else if (const double fitted = FittedRowHeight(OptionalValue(Attribute(row, "ht")), sheet.StandardHeight()))
        sheet.RestoreFittedRowHeight(row_number, fitted);
      hidden_rows.emplace_back(row_number, AttributeBool(row, "hidden", false));
      if (HasOutlineLevel(OptionalValue(Attribute(row, "outlineLevel")))) rows_outlined = true;
      if (AttributeBool(row, "customFormat", false)) {
        const size_t style = AttributeIndex(row, "s", styles_.cell_xfs.size(), "cell format");
        formats_used.Use(style);
        SetFormat(sheet.RangeOf(Area{row_number, 1, row_number, limits.max_columns}), static_cast<uint32_t>(style));
      }
      int column = 0;
      ForChildren(row, "c", [&](pugi::xml_node c) {
        int r = row_number;
        if (pugi::xml_attribute ref = Attribute(c, "r")) {
          if (!ParseCellName(ref.value(), &r, &column) || r != row_number || column > limits.max_columns)
            throw CorruptFile(
                fmt::format("sheet '{}' has a cell '{}' out of place in row {}", entry.name, ref.value(), row_number));
        } else {
          ++column;
        }
        uint32_t xf = static_cast<uint32_t>(AttributeIndex(c, "s", styles_.cell_xfs.size(), "cell format"));
        std::string_view type = Attribute(c, "t").value();
        Variant value = CellValue(cell_context_, Child(c, "v"), Child(c, "is"), static_cast<bool>(Child(c, "f")), type,
                                  xf, row_number, column, entry.name, result_.warnings, text_notes);
        formats_used.Use(xf);
        if (blocks.Read(sheet, Child(c, "f"), row_number, column, value)) {
          formats.push_back({row_number, column, xf, true});
          return;
        }
        bool has_value =
            ReadFormula(sheet, entry.name, c, row_number, column, value, shared, unkept) || !value.IsEmpty();
        if (has_value && !Child(c, "f")) {
          CheckConstantText(value, entry.name, row_number, column);
          if (IsEmptyText(value))
            sheet.RestoreEmptyText(row_number, column);  // which writing "" would leave empty
          else
            constants.Add(row_number, column, 0, std::move(value));
        }
        formats.push_back({row_number, column, xf, has_value});
      });
    });

    constants.Finish();

    // Cell formats, a rectangle of equal neighbours at a time.
    RunGatherer<uint32_t, char> format_blocks(
        [&](uint32_t xf, RunGatherer<uint32_t, char>::Block& block) { SetFormat(sheet.RangeOf(block.area), xf); });
    for (size_t i = 0; i < formats.size();) {
      size_t j = i + 1;
      while (j < formats.size() && formats[j].row == formats[i].row && formats[j].column == formats[j - 1].column + 1 &&
             formats[j].xf == formats[i].xf && formats[j].has_value == formats[i].has_value)
        ++j;
      uint32_t target = FormatIndex(formats[i].xf);
      bool needed = !formats[i].has_value;  // a cell that holds only its format
      for (size_t k = i; k < j && !needed; ++k)
        needed = sheet.FormatIndexAt(formats[k].row, formats[k].column) != target;
      if (needed)
        for (size_t k = i; k < j; ++k) format_blocks.Add(formats[k].row, formats[k].column, formats[i].xf, 0);
      i = j;
    }
    format_blocks.Finish();

    ForChildren(Child(root, "mergeCells"), "mergeCell",
                [&](pugi::xml_node m) { sheet.RangeOf(AreaOnSheet(entry.name, m)).Merge(); });
    ForChildren(Child(root, "dataValidations"), "dataValidation",
                [&](pugi::xml_node v) { ReadValidation(sheet, v, entry.name); });
    ReadHyperlinks(entry, Child(root, "hyperlinks"));
    // Another kind of sheet opens empty, with a warning of its own.
    if (LocalName(root.name()) == "worksheet") {
      if (rows_outlined) unkept.Add(UnkeptKind("row outline levels"));
      if (text_notes.rich) unkept.Add(UnkeptKind("rich text"));
      if (text_notes.not_utf8) unkept.Add(UnkeptKind("texts with bytes that are not UTF-8"));
      if (blocks.ReadArrays()) unkept.Add(UnkeptKind("array formulas"));
      if (blocks.ReadDataTables()) unkept.Add(UnkeptKind("data tables"));
      if (blocks.LeftMisplacedBlocks()) unkept.Add(UnkeptKind("misplaced formula blocks"));
      unkept.Add(UnkeptSheetContent(package_, entry.part, root));
      formats_used.AddHeld(unkept_formats_, unkept);
      unkept_.AddSheet(entry.name, unkept);
    }
    ReadAutoFilter(sheet, Child(root, "autoFilter"), entry.name);

    // Rows hidden in the file, and only those, are hidden now.
    for (const auto& [row, hidden] : hidden_rows)
      if (hidden != sheet.RowHidden(row)) sheet.SetRowsHidden(row, row, hidden);
    if (const AutoFilterState* filter = sheet.AutoFilter()) {
      std::map<int, bool> listed(hidden_rows.begin(), hidden_rows.end());
      for (int row = filter->range.top + 1; row <= filter->range.bottom; ++row)
        if (!listed.count(row) && sheet.RowHidden(row)) sheet.SetRowsHidden(row, row, false);
    }

    pugi::xml_node view = Child(Child(root, "sheetViews"), "sheetView");
    ReadSelection(sheet, view);
    int zoom = AttributeInt(view, "zoomScale", 100);
    if (zoom >= 10 && zoom <= 400) sheet.SetZoom(zoom);
    ReadProtection(sheet, Child(root, "sheetProtection"));
  }

  // Another program may make a column wider than the model allows (one long text fitted
  // whole): it is taken as the widest, and named, since a save writes that width.
  static void SetColumnWidth(Worksheet& sheet, int first, int last, double width, UnkeptHolding& unkept) {
    if (width > kMaxColumnWidth) {
      width = kMaxColumnWidth;
      unkept.Add(UnkeptKind("column widths past 255 characters"));
    }
    sheet.SetColumnWidth(first, last, width);
  }

  // The width of columns without their own, as the sheet's format gives it; one past the
  // widest is taken as the widest, as a column's is, and written so.
  static void SetStandardWidth(Worksheet& sheet, pugi::xml_node format, UnkeptHolding& unkept) {
    const std::optional<StandardColumnWidth> given = StandardColumnWidthOf(format);
    if (!given) return;
    if (given->width <= kMaxColumnWidth) return sheet.SetStandardWidth(given->width, given->base);
    unkept.Add(UnkeptKind("column widths past 255 characters"));
    sheet.SetStandardWidth(kMaxColumnWidth);
  }

  // A row higher than the model allows is taken as the highest, and named, as a column
  // too wide is; a height below none is damage, named with its part and row.
  void SetRowHeight(const SheetEntry& entry, int row, double height, UnkeptHolding& unkept) {
    if (height > kMaxRowHeight) {
      height = kMaxRowHeight;
      unkept.Add(UnkeptKind("row heights past 409.5 points"));
    }
    try {
      entry.sheet->SetRowHeight(row, row, height);
    } catch (const HostError&) {
      throw CorruptFile(fmt::format("the part {}: row {} of sheet '{}' is {} points high, which no row can be",
                                    entry.part, row, entry.name, height));
    }
  }

  // Sets the cell's formula (with its cached value); false when the cell has none. A
  // formula the model cannot read keeps its cached value as a constant, with a warning.
  // One that calls what the model cannot compute keeps it too, and is named in `unkept`.
  // `cell_sheet` names the sheet as the file spells it, in what is said of its values.
  bool ReadFormula(Worksheet& sheet, const std::string& cell_sheet, pugi::xml_node c, int row, int column,
                   const Variant& cached, std::unordered_map<int, SharedFormula>& shared, UnkeptHolding& unkept) {
    pugi::xml_node f = Child(c, "f");
    if (!f) return false;
    std::string text = ElementText(f);
    // A formula's text is held as a save writes it, as a cell's text is.
    if (MendCellText(text) && !unkept.Has(UnkeptKind("texts with bytes that are not UTF-8")))
      unkept.Add(UnkeptKind("texts with bytes that are not UTF-8"));
    std::string_view kind = Attribute(f, "t").value();
    FormulaContext where = sheet.ContextAt(row, column);
    if (kind == "shared") {
      text = SharedFormulaText(shared, f, std::move(text), row, column, where, options_.limits, sheet.Name());
    }
    try {
      if (text.empty()) {
        CheckConstantText(cached, cell_sheet, row, column);
        RestoreConstant(sheet, row, column, cached);
        return !cached.IsEmpty();
      }
      if (text.find('[') != std::string::npos) {
        // The books the file numbers go into the cell by their names.
        FormulaContext in_file = where;
        in_file.books = &*linked_books_;
        text = Formula::ParseA1("=" + text, in_file).ToA1(where).substr(1);
      }
      sheet.Cells(row, column).SetFormula(Variant("=" + text));
      const Cell* cell = sheet.CellAt(row, column);
      const std::optional<size_t> kept = cell != nullptr && cell->HasFormula()
                                             ? KeptFormulaKind(*cell->formula, sheet.Name(), uncomputed_names_)
                                             : std::nullopt;
      if (kept || (cell != nullptr && cell->HasFormula() &&
                   ReadsWhatTheFileLacks(*cell->formula, text, sheet.Name(), cell_context_))) {
        sheet.RestoreOpaqueFormula(
            row, column, kept ? cell->formula->WithValueKept() : cell->formula->WithValueKeptForLinks(), cached);
        if (kept && !unkept.Has(*kept)) unkept.Add(*kept);
      } else {
        sheet.SetCachedValue(row, column, cached);
      }
    } catch (const HostError& error) {
      Warn(KeptFormulaWarning(sheet.Name(), row, column, text, error.what()));
      sheet.RestoreOpaqueFormula(row, column, Formula::Opaque(text), cached);
    }
    return true;
  }

  void SetFormat(const Range& range, uint32_t xf) {
    const CellFormat& format = XfFormat(xf);
    range.ModifyFormat([&format](CellFormat& f) { f = format; });
  }

  void ReadValidation(Worksheet& sheet, pugi::xml_node v, const std::string& sheet_name) {
    auto areas = ParseAreaList(Attribute(v, "sqref").value());
    if (!areas) {
      Warn(fmt::format("sheet '{}': a validation without cells was left out", sheet_name));
      return;
    }
    ValidationRule rule;
    rule.type = ParseValidationType(Attribute(v, "type").value());
    rule.alert_style = ParseAlertStyle(Attribute(v, "errorStyle").value());
    rule.op = ParseValidationOperator(Attribute(v, "operator").value());
    rule.ignore_blank = AttributeBool(v, "allowBlank", false);
    rule.in_cell_dropdown = !AttributeBool(v, "showDropDown", false);
    rule.show_input = AttributeBool(v, "showInputMessage", false);
    rule.show_error = AttributeBool(v, "showErrorMessage", false);
    rule.input_title = AttributeText(v, "promptTitle");
    rule.input_message = AttributeText(v, "prompt");
    rule.error_title = AttributeText(v, "errorTitle");
    rule.error_message = AttributeText(v, "error");
    auto formula = [&](const char* tag) -> std::string {
      pugi::xml_node node = Child(v, tag);
      if (!node) return "";
      std::string text = ElementText(node);
      if (rule.type == ValidationType::List && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string literal;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
          literal += text[i];
          if (text[i] == '"' && text[i + 1] == '"') ++i;
        }
        return literal;
      }
      double number;
      if (rule.type != ValidationType::List && ParseInvariant(text, &number)) return text;
      return "=" + text;
    };
    rule.formula1 = formula("formula1");
    // A second formula means something only to the two range operators; some programs
    // write one ("0") for every rule.
    bool ranged = rule.op == ValidationOperator::Between || rule.op == ValidationOperator::NotBetween;
    if (ranged && rule.type != ValidationType::List && rule.type != ValidationType::Custom)
      rule.formula2 = formula("formula2");
    try {
      sheet.RangeOf(*areas).SetValidation(rule);
    } catch (const HostError& error) {
      Warn(fmt::format("sheet '{}' {}: validation left out ({})", sheet_name, AreaListName(*areas), error.what()));
    }
  }

  void ReadHyperlinks(SheetEntry& entry, pugi::xml_node links) {
    if (!links) return;
    auto rels = package_.Relationships(entry.part);
    ForChildren(links, "hyperlink", [&](pugi::xml_node h) {
      auto area = AreaOnSheet(entry.name, h);
      std::string address;
      if (pugi::xml_attribute id = Attribute(h, "id")) {
        auto rel = rels.find(id.value());
        if (rel != rels.end()) address = rel->second.target;
      }
      // The cells were read before: the link must not write its display text over them.
      entry.sheet->RestoreHyperlink(Hyperlink{area, address, AttributeText(h, "location"), AttributeText(h, "tooltip"),
                                              AttributeText(h, "display")});
    });
  }

  static std::string CustomCriterion(pugi::xml_node custom) {
    std::string_view op = Attribute(custom, "operator").value();
    std::string value = AttributeText(custom, "val");
    static constexpr std::pair<std::string_view, const char*> kOperators[] = {{"notEqual", "<>"},
                                                                              {"greaterThanOrEqual", ">="},
                                                                              {"lessThanOrEqual", "<="},
                                                                              {"greaterThan", ">"},
                                                                              {"lessThan", "<"}};
    for (const auto& [name, prefix] : kOperators)
      if (op == name) return value == " " && op == "notEqual" ? std::string("<>") : prefix + value;
    return "=" + value;
  }

  // The area the node's ref names; a damaged file when that is no area on the sheet
  // (a merged area or a filter off the sheet cannot be kept, and dropping one silently
  // would change the book).
  Area AreaOnSheet(const std::string& sheet_name, pugi::xml_node node) const {
    std::string_view ref = Attribute(node, "ref").value();
    auto area = ParseAreaName(ref);
    if (!area || area->bottom > options_.limits.max_rows || area->right > options_.limits.max_columns)
      throw CorruptFile(fmt::format("sheet '{}' has a <{}> at '{}', which is not on the sheet", sheet_name,
                                    LocalName(node.name()), ref));
    return *area;
  }

  void ReadAutoFilter(Worksheet& sheet, pugi::xml_node filter, const std::string& sheet_name) {
    if (!filter) return;
    Range range = sheet.RangeOf(AreaOnSheet(sheet_name, filter));
    range.AutoFilter();
    ForChildren(filter, "filterColumn", [&](pugi::xml_node column) {
      int col_id = AttributeInt(column, "colId", -1);
      int field = col_id >= 0 && col_id < options_.limits.max_columns ? col_id + 1 : 0;  // 0: refused below
      Variant c1, c2;
      FilterOperator op = FilterOperator::None;
      if (HasDateGroups(column)) return;  // named in the notice
      if (pugi::xml_node filters = Child(column, "filters")) {
        std::vector<std::string> values;
        if (AttributeBool(filters, "blank", false)) values.push_back("=");
        ForChildren(filters, "filter", [&](pugi::xml_node f) { values.push_back("=" + AttributeText(f, "val")); });
        if (values.size() == 1) {
          c1 = values[0];
        } else if (values.size() == 2) {
          c1 = values[0];
          c2 = values[1];
          op = FilterOperator::Or;
        } else if (values.size() > 2) {
          VariantArray block(1, static_cast<long>(values.size()));
          for (size_t i = 0; i < values.size(); ++i) block(1, static_cast<long>(i) + 1) = values[i].substr(1);
          c1 = Variant(block);
          op = FilterOperator::FilterValues;
        }
      } else if (pugi::xml_node custom = Child(column, "customFilters")) {
        std::vector<std::string> criteria;
        ForChildren(custom, "customFilter", [&](pugi::xml_node f) { criteria.push_back(CustomCriterion(f)); });
        if (!criteria.empty()) c1 = criteria[0];
        if (criteria.size() > 1) {
          c2 = criteria[1];
          op = AttributeBool(custom, "and", false) ? FilterOperator::And : FilterOperator::Or;
        }
      } else {
        Warn(
            fmt::format("sheet '{}': an AutoFilter criterion of column {} is of a kind the model does not know; left "
                        "out",
                        sheet_name, field));
        return;
      }
      if (c1.IsEmpty()) return;
      try {
        range.AutoFilter(field, c1, op, c2);
      } catch (const HostError& error) {
        Warn(fmt::format("sheet '{}': AutoFilter criterion of column {} left out ({})", sheet_name, field,
                         error.what()));
      }
    });
  }

  void ReadSelection(Worksheet& sheet, pugi::xml_node view) {
    pugi::xml_node selection = Child(view, "selection");
    if (!selection) return;
    auto areas = ParseAreaList(Attribute(selection, "sqref").value());
    int row = 0, column = 0;
    ParseCellName(Attribute(selection, "activeCell").value(), &row, &column);
    if (!areas) {
      if (row == 0) return;
      areas = std::vector<Area>{Area::Cell(row, column)};
    }
    sheet.SetSelection(*areas, row, column);
  }

  void ReadProtection(Worksheet& sheet, pugi::xml_node p) {
    if (!p) return;
    ProtectionOptions options;
    options.contents = AttributeBool(p, "sheet", false);
    options.drawing_objects = AttributeBool(p, "objects", false);
    options.scenarios = AttributeBool(p, "scenarios", false);
    if (!options.contents && !options.drawing_objects && !options.scenarios) return;
    options.allow_formatting_cells = !AttributeBool(p, "formatCells", true);
    options.allow_formatting_columns = !AttributeBool(p, "formatColumns", true);
    options.allow_formatting_rows = !AttributeBool(p, "formatRows", true);
    options.allow_inserting_columns = !AttributeBool(p, "insertColumns", true);
    options.allow_inserting_rows = !AttributeBool(p, "insertRows", true);
    options.allow_inserting_hyperlinks = !AttributeBool(p, "insertHyperlinks", true);
    options.allow_deleting_columns = !AttributeBool(p, "deleteColumns", true);
    options.allow_deleting_rows = !AttributeBool(p, "deleteRows", true);
    options.allow_sorting = !AttributeBool(p, "sort", true);
    options.allow_filtering = !AttributeBool(p, "autoFilter", true);
    options.allow_using_pivot_tables = !AttributeBool(p, "pivotTables", true);
    options.no_selecting_locked_cells = AttributeBool(p, "selectLockedCells", false);
    options.no_selecting_unlocked_cells = AttributeBool(p, "selectUnlockedCells", false);
    if (Attribute(p, "algorithmName"))
      Warn(fmt::format("sheet '{}' is protected with a password hash the model cannot check", sheet.Name()));
    sheet.Protect(PasswordOf(p, kSheetPasswordNames), options);
  }

  std::string path_;
  LoadOptions options_;
  SheetReading reading_;
  Package package_;
  LoadedWorkbook result_;
  StylesData styles_;
  ThemeColors theme_colors_ = DefaultThemeColors();
  std::string main_part_ = "xl/workbook.xml";
  SharedStrings strings_;
  std::vector<SheetEntry> sheets_;
  std::vector<uint32_t> format_index_;
  CellReadContext cell_context_;
  UncomputedNames uncomputed_names_;  // found once the names are defined
  UncomputedNames names_lacking_;     // likewise
  // The other books, as the file numbers them in its formulas.
  // The other books as the file numbers them in formulas: its links.
  std::optional<NumberedBookNames> linked_books_;
  std::shared_ptr<Workbook> book_;
  // The sheets' code names set so far, in lower case: two sheets' code names may not
  // differ by case alone.
  std::set<std::string> code_names_;
  // What the book holds that the model does not keep, named in one notice.
  UnkeptNotice unkept_;
  // Per cell format of the file, what it holds that the model does not keep; empty when
  // none holds anything.
  std::vector<UnkeptHolding> unkept_formats_;
  bool date1904_ = false;
};

[[noreturn]] void FailOpen(const std::string& path, const std::string& reason) {
  throw HostError(kErrObjectModel, fmt::format("The file '{}' cannot be opened: {}.", path, reason));
}

LoadedWorkbook Load(const std::string& path, const LoadOptions& options, const std::string& book_name,
                    const SheetReading& reading = {}) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    // Something that is there but no file to read is not reported as missing.
    if (const std::optional<std::string> why = WhyNoFileAt(path)) {
      throw HostError(kErrObjectModel, fmt::format("'{}' cannot be opened: {}.", path, *why));
    }
    throw HostError(
        kErrObjectModel,
        fmt::format("'{}' could not be found. Check the spelling of the file name, and verify that the file "
                    "location is correct.",
                    path));
  }
  try {
    BookReader reader(path, options, reading);
    return reader.Read(book_name);
  } catch (const PackageError& error) {
    FailOpen(path, error.what());
  } catch (const CorruptFile& error) {
    FailOpen(path, error.what());
  } catch (const HostError& error) {
    FailOpen(path, error.what());
  } catch (const std::bad_alloc&) {
    throw HostError(kErrObjectModel, fmt::format("There is not enough memory to open '{}'.", path));
  }
}

std::string Extension(const std::string& path) {
  return ToLowerAscii(std::filesystem::path(path).extension().string());
}

}  // namespace

WorkbookFileFormat FileFormatForPath(const std::string& path) {
  std::string extension = Extension(path);
  if (extension == ".xlsm") return WorkbookFileFormat::MacroEnabledWorkbook;
  if (extension == ".xltx") return WorkbookFileFormat::Template;
  if (extension == ".xltm" || extension == ".xlt") return WorkbookFileFormat::MacroEnabledTemplate;
  return WorkbookFileFormat::Workbook;
}

bool IsTemplateFormat(WorkbookFileFormat format) {
  return format == WorkbookFileFormat::Template || format == WorkbookFileFormat::MacroEnabledTemplate;
}

LoadedWorkbook LoadWorkbook(const std::string& path, const LoadOptions& options) {
  return xlsx::LoadWorkbookWith(path, options, {});
}

LoadedWorkbook xlsx::LoadWorkbookWith(const std::string& path, const LoadOptions& options,
                                      const SheetReading& reading) {
  std::filesystem::path file = std::filesystem::absolute(path).lexically_normal();
  LoadedWorkbook loaded = Load(path, options, file.filename().string(), reading);
  loaded.book->SetFileName(file.parent_path().string(), file.filename().string());
  loaded.book->SetSaved(true);
  return loaded;
}

LoadedWorkbook NewWorkbookFromTemplate(const std::string& template_path, TemplateNumbering& numbering,
                                       const LoadOptions& options) {
  // The number is taken only once the template has opened, so a failed open uses none.
  TemplateNumbering trial = numbering;
  std::string name = trial.NextName(template_path);
  LoadedWorkbook loaded = Load(template_path, options, name);
  numbering = trial;
  loaded.book->SetFileName("", name);
  loaded.book->SetSaved(true);
  return loaded;
}

}  // namespace platform
