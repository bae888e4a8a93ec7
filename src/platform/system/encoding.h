// Text encodings of the files the system reads and writes. Every text inside the host model
// is UTF-8; these functions turn the bytes of a file into UTF-8 and back.
//
// A file states its encoding only by a byte-order mark: EF BB BF (UTF-8), FF FE (UTF-16
// little-endian) or FE FF (UTF-16 big-endian). A file without a mark is Windows-1252, the
// code page the desktop host calls ANSI. Decoding never fails and never reads past the
// end: bytes that are not valid in their encoding become U+FFFD, and an odd trailing byte
// of UTF-16 text is ignored (callers that must refuse such a file test the length
// themselves).
//
// Windows-1252 leaves five bytes undefined (81, 8D, 8F, 90, 9D). They decode to the C1
// control characters of the same number (U+0081...), as the desktop host's own conversion
// does, so that every byte survives a round trip through EncodeWindows1252.
//
// Pure functions; safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/values/text.h"  // AppendUtf8

namespace platform {

enum class TextEncoding { Windows1252, Utf8, Utf16LE, Utf16BE };

struct DetectedEncoding {
  TextEncoding encoding = TextEncoding::Windows1252;
  size_t mark_length = 0;  // bytes of the byte-order mark; 0 when there is none
};

// The encoding the byte-order mark at the start of `bytes` names; Windows-1252 without one.
DetectedEncoding DetectEncoding(std::string_view bytes);

// Decoders to UTF-8. None of them skips a byte-order mark: pass the bytes after it.
std::string DecodeWindows1252(std::string_view bytes);
std::string DecodeUtf8(std::string_view bytes);  // validates; invalid bytes become U+FFFD
std::string DecodeUtf16(std::string_view bytes, bool big_endian);
std::string Decode(std::string_view bytes, TextEncoding encoding);

// Detects the encoding by the mark, drops the mark and decodes the rest.
std::string DecodeText(std::string_view bytes);

// UTF-8 to Windows-1252, for text handed to something that expects the host's ANSI code
// page. A character the code page lacks, and a byte that is not valid UTF-8, become
// `replacement`.
std::string EncodeWindows1252(std::string_view utf8, char replacement = '?');

}  // namespace platform
