// Names shared by the workbook reader and writer: content types, relationship types and
// the few conventions of our own (how a password known only by its hash is kept).
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>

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

// A sheet opened from a file with a password hash is protected with this marker and the
// hash as its password text, so that saving writes the same hash back. The marker
// starts with a character no one can type.
inline constexpr const char* kHashedPasswordMarker = "\x1bhash:";
// The hash to write for a sheet's password text (the marker's hash, or a fresh one).
std::string StoredPasswordHash(const std::string& password);

}  // namespace platform::xlsx
