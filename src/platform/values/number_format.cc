// FormatValue: the host's display of a value under a number format code.
//
// Supported: "General"; digit placeholders 0 # ?; the decimal point; "," for grouping
// (between placeholders) and for scaling by 1000 (after the last integer placeholder);
// "%"; scientific "E+00"/"E-00"; up to four sections positive;negative;zero;text; "@";
// quoted literals, backslash escapes, "_x" (a space) and "*x" (fill, dropped here);
// "[Red]"-style tags and conditions (ignored), "[$sym-lcid]" currency tags (the symbol);
// date and time codes y m d h s, AM/PM and A/P, elapsed [h] [m] [s], fractional seconds
// "ss.00"; fractions: an optional integer part, a numerator, "/" and a denominator of
// placeholders ("# ?/?", "??/??") or digits ("# ?/8", "# ??/100"). Not supported:
// conditions (sections are chosen by sign only).
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/values/conversions.h"
#include "platform/values/date_formats.h"
#include "platform/values/text.h"
#include "platform/values/text_readers.h"

namespace platform {
namespace {

enum class Kind {
  Literal,   // text shown as is; `ch` '/' for a bar not in quotes, 'n' for the digits after it
  Digit,     // 0 # ?; `ch` is the placeholder
  Point,     // .
  Comma,     // ,
  Percent,   // %
  Exponent,  // E+ E-; `ch` is the sign shown for positive exponents ('+' or '-'), `text` the E
  Text,      // @
  General,   // General
  DatePart,  // y m d h s; `ch` the lower-case letter, `count` the run length
  Minute,    // m after h or before s
  AmPm,      // AM/PM or A/P as written
  Elapsed,   // [h] [m] [s]; `ch` the unit
};

struct Token {
  Kind kind;
  std::string text;
  char ch = 0;
  int count = 0;
};

struct Section {
  std::vector<Token> tokens;
  bool is_date = false;
  bool has_text = false;  // contains "@"
  bool has_am_pm = false;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::vector<std::string_view> SplitSections(std::string_view code) {
  std::vector<std::string_view> sections;
  size_t start = 0;
  bool quoted = false;
  bool bracket = false;
  for (size_t i = 0; i < code.size(); ++i) {
    char c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
    } else if (bracket) {
      if (c == ']') bracket = false;
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[') {
      bracket = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      ++i;
    } else if (c == ';') {
      sections.push_back(code.substr(start, i - start));
      start = i + 1;
    }
  }
  sections.push_back(code.substr(start));
  return sections;
}

void AddLiteral(Section* section, std::string_view text) {
  if (!section->tokens.empty() && section->tokens.back().kind == Kind::Literal && section->tokens.back().ch == 0) {
    section->tokens.back().text += text;
  } else {
    section->tokens.push_back({Kind::Literal, std::string(text)});
  }
}

void ReadBracket(std::string_view content, Section* section) {
  if (!content.empty() && content[0] == '$') {
    // "[$€-407]": the currency symbol before the locale id; "[$-409]" shows nothing.
    AddLiteral(section, content.substr(1, content.find('-') == std::string_view::npos ? std::string_view::npos
                                                                                      : content.find('-') - 1));
    return;
  }
  std::string lower = ToLowerAscii(content);
  if (!lower.empty() && lower.find_first_not_of(lower[0]) == std::string::npos &&
      (lower[0] == 'h' || lower[0] == 'm' || lower[0] == 's')) {
    section->tokens.push_back({Kind::Elapsed, "", lower[0], static_cast<int>(lower.size())});
    section->is_date = true;
  }
  // Anything else is a colour ("[Red]", "[Color10]") or a condition: no effect on the text.
}

Section ParseSection(std::string_view code) {
  Section section;
  size_t i = 0;
  while (i < code.size()) {
    char c = code[i];
    char lower = ToLowerAscii(c);
    if (c == '"') {
      size_t close = code.find('"', i + 1);
      if (close == std::string_view::npos) close = code.size();
      AddLiteral(&section, code.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (c == '\\') {
      if (i + 1 < code.size()) AddLiteral(&section, code.substr(i + 1, 1));
      i += 2;
    } else if (c == '_') {
      AddLiteral(&section, " ");
      i += 2;
    } else if (c == '*') {
      i += 2;
    } else if (c == '[') {
      size_t close = code.find(']', i + 1);
      if (close == std::string_view::npos) close = code.size();
      ReadBracket(code.substr(i + 1, close - i - 1), &section);
      i = close + 1;
    } else if (StartsWithIgnoringCase(code.substr(i), "General")) {
      section.tokens.push_back({Kind::General, ""});
      i += 7;
    } else if (c == '0' || c == '#' || c == '?') {
      section.tokens.push_back({Kind::Digit, "", c});
      ++i;
    } else if (c == '/') {
      // A bar, and a fraction's fixed denominator where digits follow it ("?/16").
      section.tokens.push_back({Kind::Literal, "/", '/'});
      ++i;
      if (i < code.size() && code[i] >= '1' && code[i] <= '9') {
        const size_t start = i;
        while (i < code.size() && IsDigit(code[i])) ++i;
        section.tokens.push_back({Kind::Literal, std::string(code.substr(start, i - start)), 'n'});
      }
    } else if (c == '.') {
      section.tokens.push_back({Kind::Point, ""});
      ++i;
    } else if (c == ',') {
      section.tokens.push_back({Kind::Comma, ""});
      ++i;
    } else if (c == '%') {
      section.tokens.push_back({Kind::Percent, ""});
      ++i;
    } else if (lower == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
      section.tokens.push_back({Kind::Exponent, std::string(1, c), code[i + 1]});
      i += 2;
    } else if (c == '@') {
      section.tokens.push_back({Kind::Text, ""});
      section.has_text = true;
      ++i;
    } else if (StartsWithIgnoringCase(code.substr(i), "AM/PM")) {
      section.tokens.push_back({Kind::AmPm, std::string(code.substr(i, 5))});
      section.has_am_pm = section.is_date = true;
      i += 5;
    } else if (StartsWithIgnoringCase(code.substr(i), "A/P")) {
      section.tokens.push_back({Kind::AmPm, std::string(code.substr(i, 3))});
      section.has_am_pm = section.is_date = true;
      i += 3;
    } else if (lower == 'y' || lower == 'm' || lower == 'd' || lower == 'h' || lower == 's') {
      size_t start = i;
      while (i < code.size() && ToLowerAscii(code[i]) == lower) ++i;
      section.tokens.push_back({Kind::DatePart, "", lower, static_cast<int>(i - start)});
      section.is_date = true;
    } else {
      AddLiteral(&section, code.substr(i, 1));
      ++i;
    }
  }
  if (section.is_date) {
    // "m" and "mm" are minutes right after hours or right before seconds.
    auto& tokens = section.tokens;
    for (size_t k = 0; k < tokens.size(); ++k) {
      if (tokens[k].kind != Kind::DatePart || tokens[k].ch != 'm' || tokens[k].count > 2) continue;
      bool minute = false;
      for (size_t b = k; b-- > 0;) {
        if (tokens[b].kind == Kind::DatePart || tokens[b].kind == Kind::Elapsed) {
          minute = tokens[b].ch == 'h';
          break;
        }
      }
      for (size_t a = k + 1; !minute && a < tokens.size(); ++a) {
        if (tokens[a].kind == Kind::DatePart || tokens[a].kind == Kind::Elapsed) {
          minute = tokens[a].ch == 's';
          break;
        }
      }
      if (minute) tokens[k].kind = Kind::Minute;
    }
  }
  return section;
}

std::vector<Section> ParseFormat(std::string_view code) {
  std::vector<Section> sections;
  for (std::string_view part : SplitSections(code)) sections.push_back(ParseSection(part));
  return sections;
}

// ---- Decimal rounding as the host does it: on the 15 significant digits it keeps, half
// away from zero (so 2.675 shows as 2.68 with two decimals, though the double is below).

struct Decimal {
  std::string digits;  // significant digits, no leading zeros; empty for zero
  int point = 0;       // value = 0.digits x 10^point
};

Decimal ToDecimal(double abs) {
  Decimal d;
  if (abs == 0) return d;
  std::string s = fmt::format("{:.14e}", abs);
  size_t e = s.find('e');
  d.digits = s.substr(0, 1) + s.substr(2, e - 2);
  d.point = std::stoi(s.substr(e + 1)) + 1;
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
  return d;
}

// Rounds to `decimals` places; `int_part` has no leading zeros (empty for zero).
void RoundFixed(Decimal d, int decimals, std::string* int_part, std::string* frac_part) {
  int_part->clear();
  *frac_part = std::string(decimals, '0');
  if (d.digits.empty()) return;
  int keep = d.point + decimals;
  if (keep < 0) return;
  if (keep < static_cast<int>(d.digits.size())) {
    bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
      int k = keep - 1;
      while (k >= 0 && d.digits[k] == '9') d.digits[k--] = '0';
      if (k >= 0) {
        ++d.digits[k];
      } else {
        d.digits.insert(d.digits.begin(), '1');
        ++d.point;
      }
    }
  }
  if (d.point <= 0) {
    std::string frac = std::string(-d.point, '0') + d.digits;
    frac.resize(decimals, '0');
    *frac_part = frac;
  } else {
    std::string digits = d.digits;
    if (static_cast<int>(digits.size()) < d.point + decimals) digits.resize(d.point + decimals, '0');
    *int_part = digits.substr(0, d.point);
    *frac_part = digits.substr(d.point, decimals);
  }
  size_t nonzero = int_part->find_first_not_of('0');
  *int_part = nonzero == std::string::npos ? "" : int_part->substr(nonzero);
}

std::string ExponentText(int exponent, bool always_sign, int min_digits) {
  std::string digits = std::to_string(std::abs(exponent));
  if (static_cast<int>(digits.size()) < min_digits) digits.insert(0, min_digits - digits.size(), '0');
  if (exponent < 0) return "-" + digits;
  return (always_sign ? "+" : "") + digits;
}

// "General" in a standard-width column: at most 11 characters (the sign not counted).
// Numbers from 1E-5 up to 11 integer digits show fixed, with as many decimals as fit
// (10 digits in all); others show in scientific notation with a 6-digit mantissa
// ("1.23457E+12"). Trailing zeros are dropped.
std::string FormatGeneralDigits(const Decimal& d, char decimal_separator) {
  if (d.digits.empty()) return "0";
  int exponent = d.point - 1;
  std::string int_part, frac_part;
  if (exponent >= -5 && exponent <= 10) {
    int int_digits = std::max(d.point, 1);
    RoundFixed(d, std::max(0, 10 - int_digits), &int_part, &frac_part);
    if (int_part.size() <= 11) {
      while (!frac_part.empty() && frac_part.back() == '0') frac_part.pop_back();
      std::string text = int_part.empty() ? "0" : int_part;
      if (!frac_part.empty()) text += decimal_separator + frac_part;
      return text;
    }
  }
  Decimal mantissa = d;
  mantissa.point = 1;
  int decimals = std::abs(exponent) >= 100 ? 4 : 5;
  RoundFixed(mantissa, decimals, &int_part, &frac_part);
  if (int_part.size() > 1) {  // 9.999999 rounded up to 10
    ++exponent;
    mantissa.point = 0;
    RoundFixed(mantissa, decimals, &int_part, &frac_part);
  }
  while (!frac_part.empty() && frac_part.back() == '0') frac_part.pop_back();
  std::string text = int_part.empty() ? "0" : int_part;
  if (!frac_part.empty()) text += decimal_separator + frac_part;
  return text + "E" + ExponentText(exponent, true, 2);
}

std::string FormatGeneral(double abs, char decimal_separator) {
  return FormatGeneralDigits(ToDecimal(abs), decimal_separator);
}

std::string Group(const std::string& digits, char separator) {
  std::string result;
  int count = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    if (IsDigit(digits[i]) && count > 0 && count % 3 == 0) result.insert(result.begin(), separator);
    result.insert(result.begin(), digits[i]);
    if (IsDigit(digits[i])) ++count;
  }
  return result;
}

// What each of the placeholders `slots` shows of a whole number's `digits` (empty for
// zero): digits from the right, padding by the placeholder's kind (0 a zero, ? a space,
// # nothing), the digits that do not fit all in the leftmost placeholder; grouped by
// `separator` unless it is '\0', all in the first.
std::vector<std::string> RightAlignedDigits(const std::vector<Token>& tokens, const std::vector<size_t>& slots,
                                            const std::string& digits, char separator) {
  std::vector<std::string> text(slots.size());
  for (size_t k = 0; k < slots.size(); ++k) {
    size_t from_right = slots.size() - 1 - k;
    char placeholder = tokens[slots[k]].ch;
    if (from_right < digits.size()) {
      text[k] = digits[digits.size() - 1 - from_right];
    } else if (placeholder == '0') {
      text[k] = "0";
    } else if (placeholder == '?') {
      text[k] = " ";
    }
  }
  if (!slots.empty() && digits.size() > slots.size()) {
    text[0] = digits.substr(0, digits.size() - slots.size()) + text[0];
  }
  if (separator != '\0' && !slots.empty()) {
    std::string all;
    for (const std::string& piece : text) all += piece;
    text.assign(slots.size(), "");
    text[0] = Group(all, separator);
  }
  return text;
}

// ---- Fractions. A section is a fraction when a bar outside quotes has digit placeholders
// before it, the numerator (text may stand between them), and after it, past any text,
// the denominator: placeholders, or digits that fix it. Placeholders before the
// numerator, apart from it by other text, are the integer part; without them the
// fraction holds the whole value ("11/4").

struct FractionLayout {
  std::vector<size_t> int_slots;
  std::vector<size_t> numerator_slots;
  std::vector<size_t> denominator_slots;  // empty for a fixed denominator
  long long fixed_denominator = 0;
  bool grouping = false;
  // The tokens from the end of the integer part to the end of the denominator: what a
  // whole number shows as blanks.
  size_t area_begin = 0;
  size_t area_end = 0;
};

// The host looks for a fraction's denominator among at most seven digits, however many
// placeholders stand for it.
constexpr int kMaxDenominatorDigits = 7;
// Digits after a bar beyond this are no denominator the fraction can be rounded to.
constexpr long long kMaxFixedDenominator = 1'000'000'000'000'000;

std::optional<FractionLayout> FindFraction(const Section& section) {
  const auto& tokens = section.tokens;
  const auto is_text = [&](size_t i) { return tokens[i].kind == Kind::Literal && tokens[i].ch == 0; };
  size_t bar = 0;
  while (bar < tokens.size() && !(tokens[bar].kind == Kind::Literal && tokens[bar].ch == '/')) ++bar;
  if (bar == tokens.size()) return std::nullopt;
  for (const Token& t : tokens) {
    if (t.kind == Kind::Point || t.kind == Kind::Exponent || t.kind == Kind::General || t.kind == Kind::Text) {
      return std::nullopt;
    }
  }
  size_t numerator_end = bar;
  while (numerator_end > 0 && is_text(numerator_end - 1)) --numerator_end;
  if (numerator_end == 0 || tokens[numerator_end - 1].kind != Kind::Digit) return std::nullopt;
  size_t numerator_begin = numerator_end;
  while (numerator_begin > 0 && tokens[numerator_begin - 1].kind == Kind::Digit) --numerator_begin;
  size_t denominator = bar + 1;
  while (denominator < tokens.size() && is_text(denominator)) ++denominator;
  if (denominator == tokens.size()) return std::nullopt;

  FractionLayout layout;
  layout.area_end = denominator;
  if (tokens[denominator].kind == Kind::Literal && tokens[denominator].ch == 'n') {
    const std::string& digits = tokens[denominator].text;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), layout.fixed_denominator);
    if (error != std::errc() || layout.fixed_denominator > kMaxFixedDenominator) return std::nullopt;
    layout.area_end = denominator + 1;
  } else {
    while (layout.area_end < tokens.size() && tokens[layout.area_end].kind == Kind::Digit) {
      layout.denominator_slots.push_back(layout.area_end++);
    }
    if (layout.denominator_slots.empty()) return std::nullopt;
  }
  for (size_t i = numerator_begin; i < numerator_end; ++i) layout.numerator_slots.push_back(i);
  for (size_t i = 0; i < numerator_begin; ++i) {
    if (tokens[i].kind == Kind::Digit) layout.int_slots.push_back(i);
  }
  const auto& ints = layout.int_slots;
  for (size_t i = 0; i < numerator_begin; ++i) {
    if (tokens[i].kind == Kind::Comma && !ints.empty() && ints.front() < i && ints.back() > i) layout.grouping = true;
  }
  layout.area_begin = ints.empty() ? numerator_begin : ints.back() + 1;
  return layout;
}

struct Fraction {
  long long numerator;
  long long denominator;
};

// The fraction nearest `f` (0 <= f < 1) whose denominator is at most `max_denominator`, the
// smaller denominator on a tie: the last convergent of f's continued fraction within the
// bound, or the largest semiconvergent after it where that is nearer.
Fraction NearestFraction(double f, long long max_denominator) {
  long long p_before = 1, q_before = 0, p = 0, q = 1;  // the convergents before and at 0/1
  for (double rest = f; rest > 0;) {
    const double x = 1 / rest;
    const double term = std::floor(x);
    const long long most = (max_denominator - q_before) / q;
    if (term > static_cast<double>(most)) {
      const long long semi_p = p_before + most * p, semi_q = q_before + most * q;
      const double semi_error = std::fabs(f - static_cast<double>(semi_p) / static_cast<double>(semi_q));
      if (most > 0 && semi_error < std::fabs(f - static_cast<double>(p) / static_cast<double>(q))) {
        return {semi_p, semi_q};
      }
      break;
    }
    const long long n = static_cast<long long>(term);
    const long long next_p = n * p + p_before, next_q = n * q + q_before;
    p_before = p;
    q_before = q;
    p = next_p;
    q = next_q;
    rest = x - term;
  }
  return {p, q};
}

// The digits of a whole number (empty for zero), to the host's 15 significant digits.
std::string WholeDigits(double whole) {
  std::string int_part, frac_part;
  RoundFixed(ToDecimal(whole), 0, &int_part, &frac_part);
  return int_part;
}

size_t CodePointCount(std::string_view text) {
  size_t count = 0;
  for (size_t pos = 0; pos < text.size(); ++count) NextUtf8(text, pos);
  return count;
}

// A fraction section applied to the absolute value. A whole number under an integer part
// shows the integer and blanks as wide as its fraction would be ("3    " under "# ?/?"), so
// that the numbers of a column stay aligned; the integer part of a number below one shows
// as its placeholders show nothing, unless the whole number is 0.
std::string FormatFraction(const Section& section, const FractionLayout& layout, double abs,
                           const RegionalSettings& settings) {
  const auto& tokens = section.tokens;
  double value = abs;
  for (const Token& t : tokens) {
    if (t.kind == Kind::Percent) value *= 100;
  }
  double whole = std::floor(value);
  Fraction fraction{0, layout.fixed_denominator};
  if (layout.fixed_denominator > 0) {
    fraction.numerator = std::llround((value - whole) * static_cast<double>(layout.fixed_denominator));
  } else {
    long long bound = 1;
    for (size_t k = 0; k < std::min<size_t>(layout.denominator_slots.size(), kMaxDenominatorDigits); ++k) bound *= 10;
    fraction = NearestFraction(value - whole, bound - 1);
  }
  if (fraction.numerator == fraction.denominator) {  // 0.999 under "# ?/?" is 1
    whole += 1;
    fraction.numerator = 0;
  }

  const bool mixed = !layout.int_slots.empty();
  std::string int_digits = mixed ? WholeDigits(whole) : "";
  if (mixed && int_digits.empty() && fraction.numerator == 0) int_digits = "0";
  const double numerator =
      mixed ? static_cast<double>(fraction.numerator)
            : whole * static_cast<double>(fraction.denominator) + static_cast<double>(fraction.numerator);
  // A numerator beyond the largest number fills the cell with "#", as a number too wide
  // for its column does.
  if (!std::isfinite(numerator)) return "########";
  const std::string numerator_digits = numerator == 0 ? "0" : WholeDigits(numerator);

  std::vector<const std::string*> shown(tokens.size(), nullptr);
  const std::vector<std::string> int_text =
      RightAlignedDigits(tokens, layout.int_slots, int_digits, layout.grouping ? settings.thousands_separator : '\0');
  const std::vector<std::string> numerator_text =
      RightAlignedDigits(tokens, layout.numerator_slots, numerator_digits, '\0');
  for (size_t k = 0; k < layout.int_slots.size(); ++k) shown[layout.int_slots[k]] = &int_text[k];
  for (size_t k = 0; k < layout.numerator_slots.size(); ++k) shown[layout.numerator_slots[k]] = &numerator_text[k];
  // The denominator stands left-aligned against the bar: its missing digits are blanks
  // after it under "?", zeros before it under "0".
  std::vector<std::string> denominator_text(layout.denominator_slots.size());
  if (!denominator_text.empty()) {
    const std::string digits = std::to_string(fraction.denominator);
    std::string zeros, blanks;
    for (size_t k = std::min(digits.size(), denominator_text.size()); k < denominator_text.size(); ++k) {
      const char placeholder = tokens[layout.denominator_slots[k]].ch;
      if (placeholder == '0') zeros += '0';
      if (placeholder == '?') blanks += ' ';
    }
    denominator_text[0] = zeros + digits + blanks;
    for (size_t k = 0; k < denominator_text.size(); ++k) shown[layout.denominator_slots[k]] = &denominator_text[k];
  }

  std::string before, area, after;
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::string& out = i < layout.area_begin ? before : i < layout.area_end ? area : after;
    const Token& t = tokens[i];
    if (t.kind == Kind::Literal) out += t.text;
    if (t.kind == Kind::Digit && shown[i]) out += *shown[i];
    if (t.kind == Kind::Percent) out += '%';
    const bool in_integer = mixed && i > layout.int_slots.front() && i < layout.int_slots.back();
    if (t.kind == Kind::Comma && !(layout.grouping && in_integer)) out += ',';
  }
  if (mixed && fraction.numerator == 0) area.assign(CodePointCount(area), ' ');
  return before + area + after;
}

// A numeric section applied to the absolute value (the caller adds any sign).
std::string FormatNumberSection(const Section& section, double abs, const RegionalSettings& settings) {
  if (const std::optional<FractionLayout> fraction = FindFraction(section)) {
    return FormatFraction(section, *fraction, abs, settings);
  }
  const auto& tokens = section.tokens;
  // Locate the parts: integer placeholders, fraction placeholders, exponent placeholders.
  size_t point = tokens.size(), exponent = tokens.size();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == Kind::Point && point == tokens.size() && exponent == tokens.size()) point = i;
    if (tokens[i].kind == Kind::Exponent && exponent == tokens.size()) exponent = i;
  }
  size_t int_end = std::min(point, exponent);
  std::vector<size_t> int_slots, frac_slots, exp_slots;
  bool grouping = false;
  int scaling = 0;
  int percent = 0;
  std::vector<bool> comma_literal(tokens.size(), false);
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    if (t.kind == Kind::Percent) ++percent;
    if (t.kind != Kind::Digit) continue;
    if (i < int_end)
      int_slots.push_back(i);
    else if (i < exponent)
      frac_slots.push_back(i);
    else
      exp_slots.push_back(i);
  }
  auto next_non_comma = [&](size_t i) {
    while (i < tokens.size() && tokens[i].kind == Kind::Comma) ++i;
    return i;
  };
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind != Kind::Comma) continue;
    bool digit_before = !int_slots.empty() && int_slots.front() < i;
    bool digit_after = !int_slots.empty() && int_slots.back() > i && i < int_end;
    size_t before = i;
    while (before > 0 && tokens[before - 1].kind == Kind::Comma) --before;
    size_t after = next_non_comma(i);
    if (digit_before && digit_after) {
      grouping = true;
    } else if (before > 0 && tokens[before - 1].kind == Kind::Digit &&
               (after == tokens.size() || tokens[after].kind != Kind::Digit)) {
      // Commas right after the last placeholder scale by a thousand each ("0.0,," shows millions).
      ++scaling;
    } else {
      comma_literal[i] = true;
    }
  }
  double value = abs * std::pow(100.0, percent) / std::pow(1000.0, scaling);
  // Scaled past the largest double (1E+308 as a percentage), the digits are the number's
  // own, moved by the places the format scales it by.
  const auto scaled_digits = [&] {
    if (std::isfinite(value)) return ToDecimal(value);
    Decimal d = ToDecimal(abs);
    d.point += 2 * percent - 3 * scaling;
    return d;
  };
  int decimals = static_cast<int>(frac_slots.size());

  std::string int_part, frac_part;
  int exponent_value = 0;
  if (exponent < tokens.size()) {
    int int_count = std::max<int>(1, static_cast<int>(int_slots.size()));
    bool engineering = int_count > 1 && tokens[int_slots.front()].ch == '#';
    Decimal d = scaled_digits();
    if (!d.digits.empty()) {
      int magnitude = d.point - 1;
      auto choose = [&](int mag) {
        if (engineering) return static_cast<int>(std::floor(static_cast<double>(mag) / int_count)) * int_count;
        return mag - (int_count - 1);
      };
      exponent_value = choose(magnitude);
      Decimal mantissa = d;
      mantissa.point = d.point - exponent_value;
      RoundFixed(mantissa, decimals, &int_part, &frac_part);
      if (static_cast<int>(int_part.size()) > (engineering ? int_count : int_count)) {
        exponent_value = choose(magnitude + 1);
        mantissa.point = d.point - exponent_value;
        RoundFixed(mantissa, decimals, &int_part, &frac_part);
      }
    } else {
      frac_part = std::string(decimals, '0');
    }
  } else {
    RoundFixed(scaled_digits(), decimals, &int_part, &frac_part);
  }

  const std::vector<std::string> int_text =
      RightAlignedDigits(tokens, int_slots, int_part, grouping ? settings.thousands_separator : '\0');
  // Fraction placeholders: trailing zeros vanish under "#" and become spaces under "?".
  std::vector<std::string> frac_text(frac_slots.size());
  bool trailing = true;
  for (size_t k = frac_slots.size(); k-- > 0;) {
    char placeholder = tokens[frac_slots[k]].ch;
    char digit = frac_part[k];
    if (trailing && digit == '0' && placeholder != '0') {
      frac_text[k] = placeholder == '?' ? " " : "";
    } else {
      trailing = false;
      frac_text[k] = std::string(1, digit);
    }
  }

  std::string out;
  size_t int_index = 0, frac_index = 0;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::Literal: out += t.text; break;
      case Kind::Digit:
        if (i < int_end)
          out += int_text[int_index++];
        else if (i < exponent)
          out += frac_text[frac_index++];
        break;  // exponent digits are written with the E
      case Kind::Point:
        if (i == point)
          out += settings.decimal_separator;
        else
          out += '.';
        break;
      case Kind::Comma:
        if (comma_literal[i]) out += ',';
        break;
      case Kind::Percent: out += '%'; break;
      case Kind::Exponent:
        if (i == exponent) {
          int min_digits = 0;
          for (size_t k : exp_slots) min_digits += tokens[k].ch == '0' ? 1 : 0;
          out += t.text + ExponentText(exponent_value, t.ch == '+', std::max(min_digits, 1));
        }
        break;
      case Kind::Text: break;
      case Kind::General: out += FormatGeneralDigits(scaled_digits(), settings.decimal_separator); break;
      default: break;
    }
  }
  return out;
}

std::string Pad2(int value) { return fmt::format("{:02d}", value); }

// Negative and too-large dates fill the cell with "#" in the host; the count is nominal.
constexpr const char* kInvalidDate = "########";
constexpr double kMaxSerial = 2958466;  // 10000-01-01

// `day_shift` days added to the whole day give the Date serial of the day shown (1462 in a
// book of the 1904 system); the time of day and elapsed times do not move.
std::string FormatDateSection(const Section& section, double serial, const RegionalSettings& settings,
                              double day_shift = 0) {
  const auto& tokens = section.tokens;
  // Fractional seconds shown: "ss.00" rounds to hundredths instead of whole seconds.
  int fraction_digits = 0;
  for (size_t i = 0; i + 1 < tokens.size(); ++i) {
    if (tokens[i].kind == Kind::Point && i > 0 &&
        ((tokens[i - 1].kind == Kind::DatePart && tokens[i - 1].ch == 's') ||
         (tokens[i - 1].kind == Kind::Elapsed && tokens[i - 1].ch == 's'))) {
      int n = 0;
      for (size_t k = i + 1; k < tokens.size() && tokens[k].kind == Kind::Digit && tokens[k].ch == '0'; ++k) ++n;
      fraction_digits = std::max(fraction_digits, std::min(n, 3));
    }
  }
  const double units_per_second = std::pow(10.0, fraction_digits);
  const double total_units = std::round(serial * 86400.0 * units_per_second);
  const double total_seconds_exact = total_units / units_per_second;
  const long long total_seconds = static_cast<long long>(std::floor(total_seconds_exact));
  const long long serial_day = static_cast<long long>(std::floor(total_seconds_exact / 86400.0));
  const long long day_seconds = total_seconds - serial_day * 86400;
  const long long whole_day = serial_day + static_cast<long long>(day_shift);
  const long long fraction_units =
      static_cast<long long>(std::llround(total_units - static_cast<double>(total_seconds) * units_per_second));
  // The last moment of the last day may round to the day after it, which no date shows.
  if (whole_day >= static_cast<long long>(kMaxSerial)) return kInvalidDate;

  int year, month, day;
  SplitDateSerial(static_cast<double>(whole_day), &year, &month, &day);
  const int hour = static_cast<int>(day_seconds / 3600);
  const int minute = static_cast<int>(day_seconds / 60 % 60);
  const int second = static_cast<int>(day_seconds % 60);
  const int weekday = static_cast<int>(((whole_day + 6) % 7 + 7) % 7);  // 0 = Sunday; serial 1 is a Sunday

  std::string out;
  bool after_seconds = false;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& t = tokens[i];
    switch (t.kind) {
      case Kind::Literal: out += t.text; break;
      case Kind::DatePart:
        switch (t.ch) {
          case 'y': out += t.count <= 2 ? Pad2(year % 100) : fmt::format("{:04d}", year); break;
          case 'm':
            if (t.count == 1)
              out += std::to_string(month);
            else if (t.count == 2)
              out += Pad2(month);
            else if (t.count == 3)
              out += settings.month_abbreviations[month - 1];
            else if (t.count == 5)
              out += settings.month_names[month - 1].substr(0, 1);
            else
              out += settings.month_names[month - 1];
            break;
          case 'd':
            if (t.count == 1)
              out += std::to_string(day);
            else if (t.count == 2)
              out += Pad2(day);
            else if (t.count == 3)
              out += settings.day_abbreviations[weekday];
            else
              out += settings.day_names[weekday];
            break;
          case 'h': {
            int h = hour;
            if (section.has_am_pm) h = hour % 12 == 0 ? 12 : hour % 12;
            out += t.count == 1 ? std::to_string(h) : Pad2(h);
            break;
          }
          case 's': out += t.count == 1 ? std::to_string(second) : Pad2(second); break;
        }
        break;
      case Kind::Minute: out += t.count == 1 ? std::to_string(minute) : Pad2(minute); break;
      case Kind::AmPm: {
        bool pm = hour >= 12;
        bool lower = t.text[0] >= 'a' && t.text[0] <= 'z';
        std::string text = t.text.size() == 3 ? (pm ? "P" : "A") : (pm ? "PM" : "AM");
        out += lower ? ToLowerAscii(text) : text;
        break;
      }
      case Kind::Elapsed: {
        long long value = t.ch == 'h' ? total_seconds / 3600 : t.ch == 'm' ? total_seconds / 60 : total_seconds;
        std::string digits = std::to_string(value);
        if (static_cast<int>(digits.size()) < t.count) digits.insert(0, t.count - digits.size(), '0');
        out += digits;
        break;
      }
      case Kind::Point: {
        bool seconds_before = i > 0 && (tokens[i - 1].kind == Kind::DatePart || tokens[i - 1].kind == Kind::Elapsed) &&
                              tokens[i - 1].ch == 's';
        if (seconds_before && fraction_digits > 0) {
          std::string digits = fmt::format("{:0{}d}", fraction_units, fraction_digits);
          out += settings.decimal_separator;
          size_t n = 0;
          for (size_t k = i + 1; k < tokens.size() && tokens[k].kind == Kind::Digit && tokens[k].ch == '0'; ++k) ++n;
          out += digits.substr(0, std::min(n, digits.size()));
          after_seconds = true;
        } else {
          out += '.';
        }
        break;
      }
      case Kind::Digit:
        if (!after_seconds) out += t.ch;
        break;
      case Kind::Comma: out += ','; break;
      case Kind::Percent: out += '%'; break;
      case Kind::Exponent: out += t.text + t.ch; break;
      case Kind::Text:
      case Kind::General: break;
    }
    if (t.kind != Kind::Point && t.kind != Kind::Digit) after_seconds = false;
  }
  return out;
}

std::string FormatTextSection(const Section& section, const std::string& text) {
  std::string out;
  for (const Token& t : section.tokens) {
    if (t.kind == Kind::Literal)
      out += t.text;
    else if (t.kind == Kind::Text)
      out += text;
  }
  return out;
}

// The host gives a date written without a format the short date, and a time of day
// "h:mm:ss AM/PM"; a General cell holding a Date variant shows it that way.
std::string DateGeneralCode(double serial, const RegionalSettings& settings) {
  double whole = std::floor(serial);
  if (whole == 0 && serial != 0) return settings.twelve_hour_clock ? "h:mm:ss AM/PM" : "h:mm:ss";
  std::string code = ShortDateFormat(settings);
  if (serial != whole) code += " h:mm";
  return code;
}

std::string FormatNumber(double number, bool is_date_value, const std::vector<Section>& sections,
                         const RegionalSettings& settings, double day_shift) {
  size_t index = 0;
  bool add_sign = number < 0;
  if (sections.size() >= 2 && number < 0) {
    index = 1;
    add_sign = false;
  } else if (sections.size() >= 3 && number == 0) {
    index = 2;
  }
  const Section& section = sections[index];
  if (section.is_date) {
    if (number < 0 || number + day_shift >= kMaxSerial) return kInvalidDate;
    return FormatDateSection(section, number, settings, day_shift);
  }
  bool general_only = section.tokens.size() == 1 && section.tokens[0].kind == Kind::General;
  if (is_date_value && general_only && sections.size() == 1) {
    if (number < 0 || number + day_shift >= kMaxSerial) return kInvalidDate;
    return FormatDateSection(ParseSection(DateGeneralCode(number, settings)), number, settings, day_shift);
  }
  if (sections.size() == 1 && section.has_text) {
    // A text format ("@") shows numbers as General.
    std::string text = FormatGeneral(std::fabs(number), settings.decimal_separator);
    return add_sign ? "-" + text : text;
  }
  std::string text = FormatNumberSection(section, std::fabs(number), settings);
  return add_sign ? "-" + text : text;
}

}  // namespace

namespace values_internal {

std::string FormatDateTimeCode(double serial, std::string_view code, const RegionalSettings& settings) {
  return FormatDateSection(ParseSection(code), serial, settings);
}

}  // namespace values_internal

std::string FormatValue(const Variant& value, std::string_view number_format, const RegionalSettings& settings) {
  return FormatValue(value, number_format, DateSystem::From1900, settings);
}

std::string FormatValue(const Variant& value, std::string_view number_format, DateSystem dates,
                        const RegionalSettings& settings) {
  std::string_view code = number_format.empty() ? std::string_view("General") : number_format;
  const std::string short_date = code == kRegionalShortDate ? ShortDateFormat(settings) : std::string();
  if (!short_date.empty()) code = short_date;
  switch (value.Type()) {
    case VarType::Empty: return "";
    case VarType::Boolean: return value.Boolean() ? "TRUE" : "FALSE";
    case VarType::Error: return std::string(ErrorText(value.Error()));
    case VarType::Array:
      return FormatValue(value.Array().Count() > 0 ? value.Array()(1, 1) : Variant(), code, dates, settings);
    case VarType::String: {
      std::vector<Section> sections = ParseFormat(code);
      if (sections.size() >= 4) return FormatTextSection(sections[3], value.String());
      if (sections.size() == 1 && sections[0].has_text) return FormatTextSection(sections[0], value.String());
      return value.String();
    }
    case VarType::Double:
    case VarType::Date:
      return FormatNumber(value.Number(), value.IsDate(), ParseFormat(code), settings, DateSerialOf(0, dates));
  }
  return "";
}

bool IsDateFormat(std::string_view number_format) {
  for (const Section& section : ParseFormat(number_format))
    if (section.is_date) return true;
  return false;
}

}  // namespace platform
