// Text shown where its control characters would act instead of being seen. Whatever is
// printed to a terminal or written to a log may hold text from outside (a bank
// statement's payee, a workbook's cell, a file name): a terminal obeys ESC, BEL and C1
// sequences (they set the window title, clear the screen or recolour the output) and
// reorders a line at bidirectional controls, so that "exe.txt" can show as "txt.exe"; a
// log line broken by a line feed reads as two entries, and so does one broken by the
// Unicode line and paragraph separators. One rule shows them all escaped:
//
//   - tab, line feed and carriage return as \t \n \r, other C0 controls and DEL as \xHH;
//   - C1 controls (U+0080..U+009F), the line and paragraph separators (U+2028, U+2029) and
//     the bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069)
//     as \uHHHH;
//   - bytes that are no UTF-8 as \xHH.
//
// Printable text, UTF-8 included, is left as it is. The pieces below let a stream filter
// apply the same rule as the text arrives, one byte or one UTF-8 sequence at a time.
//
// Pure functions; safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The whole text as shown.
std::string VisibleText(std::string_view text);

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
size_t Utf8SequenceLength(unsigned char lead);
// Whether a byte continues a UTF-8 sequence (10xxxxxx).
inline bool IsUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
// Appends one byte below 0x80 as shown.
void AppendVisibleAscii(std::string& out, unsigned char c);
// Appends one complete UTF-8 sequence (a lead byte and its continuation bytes) as shown.
void AppendVisibleSequence(std::string& out, std::string_view sequence);
// Appends bytes that form no UTF-8 sequence, each as \xHH.
void AppendVisibleInvalid(std::string& out, std::string_view bytes);

}  // namespace platform
