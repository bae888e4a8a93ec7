/*
 * Turns statement-file text into values. Dates become date serials, checked by building the date
 * and splitting it back. Numbers are read either loosely in the manner of Val (LeadingNumber) or
 * strictly as OFX amounts (ReadOFXAmount), and both readers hand a plain digit string to
 * FiniteNumber, so from_chars decides overflow. DecodeStatementText first refuses odd-length
 * UTF-16, then lets a byte-order mark, an XML declaration or an OFX 1.x header choose the
 * encoding, in that order, with a UTF-8 validity test as the last resort.
 */
#include "import/readers/statement_text.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "foundation/errors.h"
#include "platform/system/encoding.h"
#include "platform/values/conversions.h"
#include "platform/values/text.h"

namespace velmora {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Parses an invariant number that the callers have already checked character by character.
std::optional<double> FiniteNumber(const std::string& text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reports result_out_of_range for "1e999" or a 400-digit run, and the end check
  // rejects any character left over, so either case gives nullopt rather than an infinity.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

[[noreturn]] void RaiseInvalidDate(std::string_view text) {
  throw AccountsError(kErrTypeMismatch, "Invalid date '" + sQuoted(text) + "'");
}

}  // namespace

std::optional<long> StatementDateSerial(double year, double month, double day) {
  if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(day)) return std::nullopt;
  if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  // Whole numbers as the run time passes them to DateSerial: half to even.
  const int whole_year = static_cast<int>(std::nearbyint(year));
  const int whole_month = static_cast<int>(std::nearbyint(month));
  const int whole_day = static_cast<int>(std::nearbyint(day));
  const double serial = platform::DateSerial(whole_year, whole_month, whole_day);
  // A day past the month's end would carry into the next month.
  int y = 0, m = 0, d = 0;
  platform::SplitDateSerial(serial, &y, &m, &d);
  // A part that does not come back unchanged was carried: 2024, 2, 30 builds 2 March, whose month
  // 3 is not 2, so the result is nullopt.
  if (y != whole_year || m != whole_month || d != whole_day) return std::nullopt;
  if (serial < kFirstStatementDate || serial > kLastStatementDate) return std::nullopt;
  return static_cast<long>(serial);
}

long lDateFromYYYYMMDD(std::string_view text) {
  // Reads the characters from..from+length. A part starting past the end is empty and raises,
  // while a part cut short keeps what is there, so "2024031" has day 1 and "202403" fails. At most
  // four digits are read, so the int cannot overflow.
  auto part = [&](size_t from, size_t length) -> int {
    std::string_view digits = from < text.size() ? text.substr(from, length) : std::string_view();
    if (digits.empty()) RaiseInvalidDate(text);
    int value = 0;
    for (char c : digits) {
      if (!IsDigit(c)) RaiseInvalidDate(text);
      value = value * 10 + (c - '0');
    }
    return value;
  };
  int year = part(0, 4);
  int month = part(4, 2);
  int day = part(6, 2);
  std::optional<long> serial = StatementDateSerial(year, month, day);
  if (!serial) RaiseInvalidDate(text);
  return *serial;
}

long lDateFromYMDText(std::string_view text) {
  // A part too large for a double becomes NaN, which StatementDateSerial refuses as not finite.
  auto number = [](std::string_view part) { return LeadingNumber(part).value_or(NAN); };
  // A part is one character followed by every digit directly after it.
  auto part_at = [&](size_t& pos) {
    if (pos >= text.size()) return std::string_view();
    size_t end = pos + 1;
    while (end < text.size() && IsDigit(text[end])) ++end;
    std::string_view part = text.substr(pos, end - pos);
    pos = end;
    return part;
  };
  double year = number(text.substr(0, 4));
  // Index 4 is taken as the separator without looking at it. For "2024/01/05" the month is "01",
  // pos ends at 7, and the ++ skips the second slash. For "2024-" both parts are empty and read as
  // 0, so the result is 0.
  size_t pos = 5;
  double month = number(part_at(pos));
  ++pos;  // exactly one separator
  double day = number(part_at(pos));
  return StatementDateSerial(year, month, day).value_or(0);
}

std::string sCollapseSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  return out;
}

std::string sKeepMatchingChars(std::string_view text, std::string_view pattern) {
  std::string out;
  for (char c : text) {
    if (platform::LikeMatch(std::string_view(&c, 1), pattern)) out.push_back(c);
  }
  return out;
}

std::optional<double> LeadingNumber(std::string_view text) {
  std::string number;
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  auto take_digits = [&] {
    size_t taken = 0;
    // Blanks are skipped between digits too, so "-1 234.5" reads as -1234.5.
    for (skip_blanks(); i < text.size() && IsDigit(text[i]); skip_blanks()) {
      number.push_back(text[i++]);
      ++taken;
    }
    return taken;
  };
  skip_blanks();
  bool negative = false;
  // The sign is held aside and applied after parsing, because from_chars takes no leading plus;
  // "+7" gives 7.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  size_t digits = take_digits();
  skip_blanks();
  if (i < text.size() && text[i] == '.') {
    ++i;
    number.push_back('.');
    digits += take_digits();
  }
  // With no digit before or after the point, "", "-", "abc" and "." are 0, not nullopt.
  if (digits == 0) return 0.0;
  skip_blanks();
  // D and d mark an exponent as E does: "1d2" is read as "1e2", which is 100.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    size_t mark = i++;
    std::string exponent = "e";
    skip_blanks();
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) exponent.push_back(text[i++]);
    // take_digits appends to number, so the exponent's digits are whatever it added after the
    // mantissa. Without any, as in "1.5e", the mantissa is restored.
    std::string mantissa = number;
    if (take_digits() > 0) {
      exponent += number.substr(mantissa.size());
      number = mantissa + exponent;
    } else {
      number = mantissa;
      i = mark;
    }
  }
  // number holds at least one digit here, so front and back exist; ".5" becomes "0.5" and "5."
  // becomes "5".
  if (number.front() == '.') number.insert(number.begin(), '0');
  if (number.back() == '.') number.pop_back();
  std::optional<double> value = FiniteNumber(number);
  if (value && negative) *value = -*value;
  return value;
}

std::optional<double> ReadOFXAmount(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  std::string number;
  size_t i = begin;
  if (i < end && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') number.push_back('-');
    ++i;
  }
  // A second mark, an inner blank, a letter or an exponent returns nullopt, so "1,234.56", "1 000"
  // and "1e5" are refused. A comma is taken as the decimal point.
  bool mark = false, digits = false;
  for (; i < end; ++i) {
    char c = text[i];
    if (IsDigit(c)) {
      digits = true;
      number.push_back(c);
    } else if ((c == '.' || c == ',') && !mark) {
      mark = true;
      number.push_back('.');
    } else {
      return std::nullopt;
    }
  }
  if (!digits) return std::nullopt;
  // from_chars wants a digit on both sides of the point only in spirit: ".5" and "5." both
  // read, but make them plain.
  if (number.back() == '.') number.pop_back();
  size_t first = number.front() == '-' ? 1 : 0;
  if (number[first] == '.') number.insert(number.begin() + first, '0');
  return FiniteNumber(number);
}

size_t CellTextLength(std::string_view text) {
  size_t units = 0;
  // A lead or single byte counts one unit, and a lead byte of 0xF0 or above counts one more: a
  // two-byte "é" is 1, while a four-byte character beyond U+FFFF is 2.
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) ++units;  // not a continuation byte
    if (c >= 0xF0) ++units;           // four bytes: a surrogate pair
  }
  return units;
}

std::string sQuoted(std::string_view text) { return platform::QuotedExcerpt(text); }

void CheckStatementBytes(std::string_view bytes) {
  bool utf16 =
      bytes.size() >= 2 && ((bytes[0] == '\xFF' && bytes[1] == '\xFE') || (bytes[0] == '\xFE' && bytes[1] == '\xFF'));
  // The mark's two bytes are an even count, so an odd total means an odd count after the mark.
  if (utf16 && bytes.size() % 2 != 0) {
    throw AccountsError(glUSER_ERROR,
                        "This file is not a complete bank statement: its UTF-16 text ends in half a character.");
  }
}

namespace {

enum class Declared { kNothing, kUtf8, kWindows1252 };

std::string Trimmed(std::string_view text) {
  size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) return "";
  size_t end = text.find_last_not_of(" \t\r\n");
  return platform::ToUpperAscii(text.substr(begin, end - begin + 1));
}

Declared FromName(const std::string& name) {
  if (name == "UTF-8" || name == "UTF8" || name == "UNICODE") return Declared::kUtf8;
  if (name == "1252" || name == "WINDOWS-1252" || name == "CP1252" || name == "ISO-8859-1" || name == "8859-1" ||
      name == "ISO8859-1" || name == "LATIN1" || name == "LATIN-1") {
    return Declared::kWindows1252;
  }
  return Declared::kNothing;  // US-ASCII says nothing of other bytes; others are unknown here
}

// The OFX 1.x header: "NAME:VALUE" lines before the first tag.
Declared FromOFXHeader(std::string_view head) {
  Declared encoding = Declared::kNothing, charset = Declared::kNothing;
  for (size_t pos = 0; pos < head.size();) {
    // Lines split at CR or at LF, so a CRLF leaves an empty line between them; it has no colon and
    // is skipped. A later line of the same name overrides an earlier one.
    size_t end = head.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = head.size();
    std::string_view line = head.substr(pos, end - pos);
    pos = end + 1;
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string name = Trimmed(line.substr(0, colon));
    std::string value = Trimmed(line.substr(colon + 1));
    if (name == "ENCODING") encoding = FromName(value);
    if (name == "CHARSET") charset = FromName(value);
  }
  // ENCODING decides only when it is UTF-8; otherwise CHARSET does, so "ENCODING:USASCII" with
  // "CHARSET:1252" gives Windows-1252.
  return encoding == Declared::kUtf8 ? encoding : charset;
}

// encoding="..." of an XML declaration at the start of the text.
Declared FromXMLDeclaration(std::string_view head) {
  size_t start = head.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || head.substr(start, 5) != "<?xml") return Declared::kNothing;
  size_t end = head.find("?>", start);
  std::string_view declaration = head.substr(start, end == std::string_view::npos ? head.size() - start : end - start);
  size_t key = declaration.find("encoding");
  if (key == std::string_view::npos) return Declared::kNothing;
  size_t quote = declaration.find_first_of("\"'", key);
  if (quote == std::string_view::npos) return Declared::kNothing;
  size_t close = declaration.find(declaration[quote], quote + 1);
  if (close == std::string_view::npos) return Declared::kNothing;
  return FromName(Trimmed(declaration.substr(quote + 1, close - quote - 1)));
}

}  // namespace

std::string DecodeStatementText(std::string bytes) {
  // The UTF-16 check runs before any decoding, so half a character raises glUSER_ERROR instead of
  // reaching Decode.
  CheckStatementBytes(bytes);
  const platform::DetectedEncoding marked = platform::DetectEncoding(bytes);
  const std::string_view view = bytes;
  if (marked.mark_length > 0) return platform::Decode(view.substr(marked.mark_length), marked.encoding);

  // A declaration stands before the first element; a long header is no header.
  std::string_view head = view.substr(0, std::min<size_t>(view.size(), 4096));
  size_t first_tag = head.find("<OFX>");
  Declared declared = FromXMLDeclaration(head);
  // The XML declaration is tried first. The OFX header is read only up to "<OFX>", or across the
  // whole head when that tag is not in it.
  if (declared == Declared::kNothing) declared = FromOFXHeader(head.substr(0, first_tag));

  // Text that reads as itself is handed on, not copied: a statement is often megabytes of
  // plain ASCII, the same in each encoding it may declare.
  if (declared == Declared::kWindows1252) {
    // A declared 1252 decides even for bytes that are valid UTF-8: each byte becomes its own
    // character.
    return platform::IsAscii(bytes) ? std::move(bytes) : platform::DecodeWindows1252(bytes);
  }
  // Declared UTF-8 and no declaration end the same way: valid UTF-8 passes unchanged, and anything
  // else is read as Windows-1252.
  if (platform::IsValidUtf8(bytes)) return bytes;
  return platform::DecodeWindows1252(bytes);
}

}  // namespace velmora
