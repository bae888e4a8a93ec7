// Small text helpers with the run time's rules, shared by every layer of the host model:
// ASCII case folding (the host's names, keywords and error texts are ASCII; other bytes
// are compared as they are), the run time's `Like` operator, UTF-8 and the characters
// that show nothing.
//
// Pure functions; safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

char ToLowerAscii(char c);
char ToUpperAscii(char c);
std::string ToLowerAscii(std::string_view text);
std::string ToUpperAscii(std::string_view text);

// True when `a` and `b` differ at most in the case of ASCII letters.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// `text Like pattern` as the run time evaluates it: "*" any run of characters, "?" one
// character, "#" one digit, "[abc]" / "[a-z]" one character of the list, "[!abc]" one
// character not in it; "[*]", "[?]", "[#]" and "[[]" stand for the character itself. The
// comparison is binary (case-sensitive) unless `ignore_case` (the run time's Option
// Compare Text). A pattern with an unclosed "[" raises HostError 93 "Invalid pattern
// string", as the run time does. Characters are code points; matching takes time
// proportional to the pattern's length times the text's (see wildcard.h).
bool LikeMatch(std::string_view text, std::string_view pattern, bool ignore_case = false);

// Appends the UTF-8 form of `code_point` (U+FFFD for a surrogate or a value beyond U+10FFFF).
void AppendUtf8(std::string& out, char32_t code_point);

// Reads one UTF-8 sequence at `pos`; returns the code point and advances `pos`, or
// returns U+FFFD and advances by one byte when the sequence is not valid (overlong,
// surrogate, beyond U+10FFFF, truncated).
char32_t NextUtf8(std::string_view bytes, size_t& pos);
bool IsValidUtf8(std::string_view bytes);
// Whether every byte is below 0x80.
bool IsAscii(std::string_view bytes);
// The text with every byte that is not part of a valid UTF-8 sequence as U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// Whether a character shows nothing where it stands: Unicode's White_Space (spaces of any
// width, tabs, line and paragraph breaks), Default_Ignorable_Code_Point (zero-width
// characters, direction marks, the soft hyphen, fillers, variation selectors, tags), every
// control character (C0, DEL and C1: where a renderer draws a box, it stands for no
// character a reader could tell from another) and the characters drawn as a blank that
// Unicode counts as neither (the braille pattern blank U+2800 and the Hangul fillers).
bool IsInvisibleCharacter(char32_t code_point);
// Whether the UTF-8 text is empty or holds only such characters (a byte that is no UTF-8
// shows a replacement mark). Outside text of that kind names nothing a user could tell
// apart: a bank's transaction ID, say, that shows nothing is no ID.
bool IsInvisibleText(std::string_view text);

// Outside text as a message quotes it: its first 40 characters, followed by "…" (one
// character) when there was more. A message or log line never repeats a whole field.
std::string QuotedExcerpt(std::string_view text);

}  // namespace platform
