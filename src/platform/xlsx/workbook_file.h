// Workbooks on disk in the Office Open XML spreadsheet format: .xlsx and .xlsm books and
// the template forms .xltx and .xltm (and, for hosts before version 12, ".xlt" files that
// hold the same content). Everything the host model keeps of a book is written and read
// back, so that saving a book and opening the file gives an equal workbook (as
// WorkbookSnapshot compares them): sheets with names, code names, visibility, tab colours,
// selection and the active sheet; cell values, texts that look like numbers, dates under
// their formats, formulas (A1) with their cached values; defined names of both levels,
// hidden ones included; named styles and cell formats; row heights, column widths, hidden
// rows and columns, row and column formats; merged areas; sheet and structure protection;
// data validation; hyperlinks; the AutoFilter with its criteria; the book's theme and its
// document properties as the file held them (KeptFileParts, with the colours formats give
// as theme colours; a save writes itself into them, see SaveStamp); and the macro names
// the book answers (see below).
//
// Promises:
//   - Writing goes to a temporary file beside the target that is synced to the disk and
//     renamed into place, and the folder is synced after the rename, so an interrupted
//     save never leaves a half-written book, a failed save leaves the old file as it was,
//     and a save done survives a power cut. A symbolic link is followed and the file it
//     points at replaced, with its permission bits kept; a read-only file is not replaced (HostError 1004
//     "Cannot access read-only document 'NAME'."). Each save writes a temporary file of
//     its own, so that saves of one file by two sessions never take each other's; one a
//     killed save on this machine left is removed by the next save of that file, or when
//     a session takes the file's lock (xlsx_workbook_store.h).
//   - Opening builds a new Workbook and touches nothing else: a file that is missing, is
//     no zip package, is truncated, lacks a part, holds broken XML, a part beyond the
//     package's size limits (package.h) or a number or index out of its range (a style,
//     shared string or sheet that does not exist, as a defined name's localSheetId or the
//     activeTab may name) raises HostError 1004 whose text names the file and says what is
//     wrong. activeTab="-1", which some programs write, opens on the first sheet. Memory
//     running out at any step, in the XML parser as anywhere, raises HostError 1004
//     "There is not enough memory to open 'PATH'.". What the sheets hold beside their
//     rows (columns, merged areas, hyperlinks, extensions) is bounded by the book: past
//     64 MB in all the book is refused, naming the part that crossed the bound.
//   - Opening reads each worksheet part a block at a time and parses its rows a run of a
//     few hundred kilobytes at a time, so its memory stays near the size of the book it
//     builds (the open benchmark's peak_ratio, about 1.1) however large a sheet is; a
//     part of an unusual shape (comments among the rows, an encoding other than UTF-8)
//     is parsed whole. A large book of plain cells peaks at under 3 times the package's
//     uncompressed size (peak_per_unzipped), and the package's limits (package.h) bound
//     that size.
//   - Opening takes time linear in the file's size whatever its shape: one text, one
//     attribute value or one shared string of megabytes, a book of thousands of sheets
//     or a sheet of hundreds of thousands of merged areas (bench/xlsx_shapes_bench).
//   - A part with a document type declaration (the carrier of entity bombs), elements
//     nested more than 100 deep, an '&' that begins no reference XML knows or a reference
//     to a character XML does not allow (the parser would keep the one as text, end a
//     text at the character 0 and keep the others, which no document may hold), a part
//     name the package holds twice (in any case), a
//     sheet whose part is no sheet at all (the workbook, its styles, relationships) or a
//     merged area, hyperlink or filter off the sheet is refused like any damage.
//   - Saving writes and compresses the sheets on several threads at once (at most one per
//     core, SaveOptions::threads), each a piece at a time: besides the book it holds
//     about twice the compressed file and a few hundred kilobytes per thread. The file
//     is the same whatever the number of threads.
//   - A cell's text is held as a save writes it: valid UTF-8, a byte that is not UTF-8
//     becoming U+FFFD, which the notice of LoadedWorkbook::warnings names. It is measured
//     so against what a cell can hold (32,767 characters, counted in UTF-16 code units):
//     a longer text is refused like any damage, naming the shared strings part or the
//     cell, so that every book a save writes opens again; a formula's figure, written
//     beside its formula, is not measured.
//   - Every part written is well-formed XML in UTF-8: text XML cannot carry is escaped
//     the format's way (_xHHHH_) and bytes that are not UTF-8 are written as U+FFFD.
//   - Files from other programs may hold parts the model does not know (drawings, printer
//     settings, ...): they are ignored, never an error; whatever of the workbook
//     or a sheet a save would drop (every related part the reader does not read, every
//     element or setting the model does not keep, by a readable kind such as "drawings",
//     "page setup" or "indents") is named in one warning of LoadedWorkbook::warnings,
//     each kind once with the sheets that hold it (see unkept_content.h). A book the
//     model saved opens without one.
//     Parts of a file the model cannot take are listed in LoadedWorkbook::warnings, never
//     dropped silently: a formula the model cannot read (a reference across sheets, a
//     table's columns, more than 8,192 characters) is kept as the file wrote it
//     (Formula::Opaque), with its cached value, never calculated and written back
//     unchanged; so are array formulas and data tables (FormulaBlock), every cell of
//     their blocks with its cached value (their formulas, read where the model can, follow
//     moved cells as any formula does), and named at open as not recalculated, their
//     figures showing while what they read is unchanged
//     (a block that does not begin at the cell holding its formula, or reaches past the
//     sheet, is named as not kept: its cell is left empty, as other programs show it); a
//     name it refuses is left out; a sheet whose part is no worksheet (a chart sheet, by
//     its relationship or its content) opens empty; a value that does not read as the
//     type its cell states (text in a number cell, a Boolean of 2) is kept as text. A cell
//     that shares the formula of a first cell the file lacks, or cannot read, has no
//     formula anyone can know: the book is refused, naming it. The prefixes of newer
//     functions ("_xlfn.") and references to linked books ("[1]Sheet1!A1") are written
//     back as they were read.
//
// Macro names: a book made from the Accounts Book template must still answer the macro
// "IsConnected" after it was saved and reopened. The host model keeps no macro code, only
// the names a book answers, and stores them in a custom XML part of its own
// (customXml/itemN.xml, root element <macros> in namespace kMacroNamespace, one
// <macro name="..."/> per name), which other programs keep or ignore without harm.
//
// What a file cannot carry, as in the host: UserInterfaceOnly protection is not saved
// (a reopened sheet is protected for code too until it is protected again); passwords are
// stored as the host's 16-bit hash.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/template_numbering.h"
#include "platform/sheets/workbook.h"
#include "platform/system/version.h"

namespace platform {

inline constexpr const char* kMacroNamespace = "urn:velmora:host-model:macros";

// What the package's main part says the file is.
enum class WorkbookFileFormat { Workbook, MacroEnabledWorkbook, Template, MacroEnabledTemplate };

// The format a path's extension asks for: .xlsm, .xltx, .xltm and .xlt (the classic
// template name, written with the macro-enabled template content); anything else .xlsx.
WorkbookFileFormat FileFormatForPath(const std::string& path);
bool IsTemplateFormat(WorkbookFileFormat format);

struct LoadOptions {
  SheetLimits limits = SheetLimits::Modern();
};

struct LoadedWorkbook {
  std::shared_ptr<Workbook> book;  // Saved is True
  WorkbookFileFormat format = WorkbookFileFormat::Workbook;
  std::vector<std::string> macro_names;
  // Content the model could not take as it is, one readable line each ("sheet 'Cash' C4:
  // formula ... not understood (...); kept as the file wrote it, with its cached value,
  // and not calculated").
  std::vector<std::string> warnings;
};

// Opens the file as it is (a template too, under its own name): Path is the file's folder
// and Name its file name.
LoadedWorkbook LoadWorkbook(const std::string& path, const LoadOptions& options = {});

// A new, unsaved workbook from a template (the host's Workbooks.Add with a template path):
// the template's content under the next numbered name, with an empty Path.
LoadedWorkbook NewWorkbookFromTemplate(const std::string& template_path, TemplateNumbering& numbering,
                                       const LoadOptions& options = {});

// A part the model does not hold, written into the package as it is given: an add-in's
// Ribbon definition and pictures, say. Its name has no leading "/" and is none of the
// parts the writer makes of the book.
struct PackagePart {
  std::string name;
  std::string content;
};

// A relationship from the package root ("_rels/.rels") to a part, beside the root's
// relationship "rId1" to the workbook.
struct PackageRelationship {
  std::string id;
  std::string type;
  std::string target;
};

// A content type for the parts whose names end in ".`extension`".
struct DefaultContentType {
  std::string extension;
  std::string content_type;
};

// Who saves a book and when, as a save writes them into the document properties the book
// kept from its file: the program's name (<Application>) and version (<AppVersion>), and
// the moment of the save in UTC (dcterms:modified). What a save is not told it leaves
// out, rather than keep what the program that wrote the file said of itself.
struct SaveStamp {
  std::string program;                      // "Velmora Accounts"
  std::optional<ComponentVersion> version;  // the program's
  std::optional<double> utc_time;           // a date serial, in UTC
};

struct SaveOptions {
  std::vector<std::string> macro_names;
  // Asks the program that opens the file to recalculate every formula on load instead of
  // trusting the cached values.
  bool full_calc_on_load = false;
  std::optional<WorkbookFileFormat> format;  // default: FileFormatForPath(path)
  // The most threads the save writes and compresses sheets on at once; 0: one per core,
  // 1: all on the calling thread. The file is the same whatever the number.
  unsigned threads = 0;
  // Parts written after the book's own, the root relationships that point at them and the
  // content types they need beyond those of the book's parts.
  std::vector<PackagePart> extra_parts;
  std::vector<PackageRelationship> package_relationships;
  std::vector<DefaultContentType> default_content_types;
  SaveStamp stamp;
};

// Writes the book to `path` (replacing it atomically) without changing the book: the
// host's SaveCopyAs. HostError 1004 naming the file when it cannot be written.
void WriteWorkbookFile(const Workbook& book, const std::string& path, const SaveOptions& options = {});

// Save and SaveAs: writes the book, then its Path, Name and FullName follow the file and
// Saved becomes True.
void SaveWorkbook(Workbook& book, const std::string& path, const SaveOptions& options = {});

}  // namespace platform
