/*
 * Turns SendKeys-style key text into canonical key strings. SplitKeys walks the text by calling
 * ReadKey over and over; each call reads one key group from the shared position `pos`, moves `pos`
 * past it, and appends one or more canonical keys. CanonicalKey accepts only text that yields
 * exactly one key. Modifiers and KeyName put the modifiers and brace names into a single spelling,
 * and BadKey turns any malformed text into HostError 5.
 */
#include "platform/app/keys.h"

#include <cctype>

#include "platform/values/host_error.h"

namespace platform {
namespace {

// The host error number for an invalid procedure call or argument.
constexpr int kErrInvalidCall = 5;

[[noreturn]] void BadKey(std::string_view text) {
  throw HostError(kErrInvalidCall, "Invalid procedure call or argument: key text '" + std::string(text) + "'");
}

// The flags are written in the fixed order "+^%", whatever order they were typed in: "^+a" and
// "+^a" both give "+^a".
std::string Modifiers(bool shift, bool ctrl, bool alt) {
  std::string out;
  if (shift) out += '+';
  if (ctrl) out += '^';
  if (alt) out += '%';
  return out;
}

// Upper-cases the name, then resolves synonyms: "delete" gives "DEL" and "bs" gives "BACKSPACE".
std::string KeyName(std::string_view name) {
  std::string upper;
  for (char c : name) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (upper == "DELETE") return "DEL";
  if (upper == "ESCAPE") return "ESC";
  if (upper == "INS") return "INSERT";
  if (upper == "BKSP" || upper == "BS") return "BACKSPACE";
  return upper;
}

// Reads one key (with its modifiers) at `pos`; appends it `repeat` times to `out`.
void ReadKey(std::string_view text, size_t& pos, std::vector<std::string>& out) {
  bool shift = false, ctrl = false, alt = false;
  // Repeated modifiers merge, so "^^a" is "^a".
  while (pos < text.size() && (text[pos] == '+' || text[pos] == '^' || text[pos] == '%')) {
    char m = text[pos++];
    shift = shift || m == '+';
    ctrl = ctrl || m == '^';
    alt = alt || m == '%';
  }
  // Text that ends right after its modifiers, such as "^", names no key.
  if (pos >= text.size()) BadKey(text);
  std::string mods = Modifiers(shift, ctrl, alt);
  char c = text[pos];
  if (c == '{') {
    // "{{}" and "{}}" are the braces themselves.
    size_t close = text.find('}', pos + 2);
    if (close == std::string_view::npos) BadKey(text);
    std::string_view inner = text.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    int repeat = 1;
    size_t space = inner.find(' ');
    // The size check keeps "{ }" as the space character rather than a count. "{TAB 3}" splits into
    // the name "TAB" and the count 3.
    if (space != std::string_view::npos && inner.size() > 1) {
      std::string count(inner.substr(space + 1));
      // A missing or non-digit count fails: "{TAB }" and "{TAB x}".
      if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos) BadKey(text);
      repeat = std::stoi(count);
      inner = inner.substr(0, space);
    }
    if (inner.empty()) BadKey(text);
    // A single character in braces is stored bare, without braces or upper-casing: "{{}" gives "{"
    // and "+{a}" gives "+a".
    std::string key = inner.size() == 1 ? mods + std::string(inner) : mods + "{" + KeyName(inner) + "}";
    for (int i = 0; i < repeat; ++i) out.push_back(key);
    return;
  }
  if (c == '(') {
    size_t close = text.find(')', pos);
    if (close == std::string_view::npos) BadKey(text);
    // Each character in the parentheses gets the modifiers: "^(ab)" gives "^a" and "^b". "()" adds
    // no key.
    for (size_t i = pos + 1; i < close; ++i) out.push_back(mods + text[i]);
    pos = close + 1;
    return;
  }
  // A closing brace or parenthesis with no opener is malformed.
  if (c == '}' || c == ')') BadKey(text);
  out.push_back(mods + c);
  ++pos;
}

}  // namespace

std::vector<std::string> SplitKeys(std::string_view keys) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < keys.size()) ReadKey(keys, pos, out);
  return out;
}

// Fails on "" and "()", which give no key, and on "{TAB 2}", which gives two.
std::string CanonicalKey(std::string_view key) {
  std::vector<std::string> keys = SplitKeys(key);
  if (keys.size() != 1) BadKey(key);
  return keys.front();
}

}  // namespace platform
