// Names shared by the workbook reader and writer: content types, relationship types and
// the few conventions of our own (how a password known only by its hash is kept).
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xlsx/workbook_file.h"

namespace platform::xlsx {

inline constexpr const char* kContentTypeWorkbook =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
inline constexpr const char* kContentTypeMacroWorkbook = "application/vnd.ms-excel.sheet.macroEnabled.main+xml";
inline constexpr const char* kContentTypeTemplate =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.template.main+xml";
inline constexpr const char* kContentTypeMacroTemplate = "application/vnd.ms-excel.template.macroEnabled.main+xml";
inline constexpr const char* kContentTypeWorksheet =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
inline constexpr const char* kContentTypeStyles =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml";
inline constexpr const char* kContentTypeSharedStrings =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml";
inline constexpr const char* kContentTypeCustomXmlProps =
    "application/vnd.openxmlformats-officedocument.customXmlProperties+xml";

inline constexpr const char* kRelOfficeDocument =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
inline constexpr const char* kRelWorksheet =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
inline constexpr const char* kRelStyles = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles";
inline constexpr const char* kRelSharedStrings =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings";
inline constexpr const char* kRelHyperlink =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink";
inline constexpr const char* kRelCustomXml =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXml";
inline constexpr const char* kRelCustomXmlProps =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/customXmlProps";

// The built-in name other programs use for a sheet's AutoFilter range; the model keeps
// the AutoFilter itself, so the name is written but not read back.
inline constexpr const char* kFilterDatabaseName = "_xlnm._FilterDatabase";

// A protection's password as a file holds it: the 16-bit hash, and a salted hash's
// algorithm, hash, salt and spin count, each as the file has it ("" when absent).
struct FilePassword {
  bool salted = false;
  std::string legacy;
  std::string algorithm;
  std::string hash;
  std::string salt;
  std::string spin_count;
};
// The attributes that hold a protection's password: on a sheet, on the workbook, and on
// the workbook's revision history.
struct PasswordAttributeNames {
  const char* legacy;
  const char* algorithm;
  const char* hash;
  const char* salt;
  const char* spin_count;
};
inline constexpr PasswordAttributeNames kSheetPasswordNames = {"password", "algorithmName", "hashValue", "saltValue",
                                                               "spinCount"};
inline constexpr PasswordAttributeNames kWorkbookPasswordNames = {
    "workbookPassword", "workbookAlgorithmName", "workbookHashValue", "workbookSaltValue", "workbookSpinCount"};
inline constexpr PasswordAttributeNames kRevisionsPasswordNames = {
    "revisionsPassword", "revisionsAlgorithmName", "revisionsHashValue", "revisionsSaltValue", "revisionsSpinCount"};
// The password text a protection read from a file is set with (kHashedPasswordMarker or
// kSaltedHashMarker and the hashes), and what a password text is written as: the
// hashes it was read with, or a typed password's 16-bit hash.
std::string PasswordText(const FilePassword& file);
FilePassword FilePasswordOf(const std::string& password);

// How the reader goes through a book's sheets, so that tests can compare the ways; every
// way reads the same book. `threads`: how many read sheets at once (0: one per core, 1:
// the calling thread alone). `through_ranges`: cells are written through the object
// model one by one, as a sheet the direct way does not cover is, instead of being
// decoded straight into each sheet's cell store. `run_bytes`: how much of a sheet's text
// of rows is parsed at a time; `block_bytes`: how much of a sheet's part is inflated at
// a time; `most_bytes_beside_rows`: the bound on what the sheets hold beside their rows
// (0: the reader's own choice).
struct SheetReading {
  int threads = 0;
  bool through_ranges = false;
  size_t run_bytes = 0;
  size_t block_bytes = 0;
  size_t most_bytes_beside_rows = 0;
};
LoadedWorkbook LoadWorkbookWith(const std::string& path, const LoadOptions& options, const SheetReading& reading);

// Where the content of a sheet part's <sheetData> lies in the part's text, and where it
// can be cut between the rows, so that the rows can be parsed a run at a time: a sheet's
// rows parsed as one tree take several times the memory of the text, and of the cells
// they hold. Cuts fall after a row (any child of sheetData) once `run_bytes` have passed
// since the last. Only a part whose runs plainly parse as the whole would gets a span:
// UTF-8, a <sheetData> among the root's children, and between its tags only elements
// and text (no comments, CDATA, processing instructions or declarations, whose meaning
// depends on where they stand). Any other part, damaged or unusual, gets none and is
// parsed whole, which also gives its errors.
struct SheetDataSpan {
  size_t begin = 0;          // the first byte of the content, after <sheetData ...>
  size_t end = 0;            // the '<' of its end tag
  std::vector<size_t> cuts;  // offsets between two of sheetData's children, ascending
};
std::optional<SheetDataSpan> FindSheetData(std::string_view text, size_t run_bytes);

}  // namespace platform::xlsx
