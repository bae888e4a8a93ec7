// Key texts as OnKey and SendKeys write them: "^c" (Ctrl+C), "+{INSERT}" (Shift+Insert),
// "{ENTER}" (the keypad Enter), "~" (the main Enter), "%{F4}". A key is its modifiers
// ("+" Shift, "^" Ctrl, "%" Alt) and either one character or a key name in braces.
//
// Letters keep their case: "^X" and "^x" are different keys, as the host binds them.
// Key names in braces do not ("{enter}" is "{ENTER}"), and a few have synonyms
// ("{DELETE}" is "{DEL}", "{ESCAPE}" is "{ESC}", "{INS}" is "{INSERT}").
//
// Thread-safe: pure functions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The canonical text of one key: modifiers in the order "+^%", then the character or
// the upper-cased, synonym-resolved name in braces. HostError 5 for text that is not
// exactly one key ("", "^", "{NOPE", "ab").
std::string CanonicalKey(std::string_view key);

// Splits a SendKeys text into canonical keys, in order: "ab{ENTER}" gives "a", "b",
// "{ENTER}"; "+{INSERT}" one key; "{TAB 3}" three "{TAB}"; "^(ab)" gives "^a", "^b";
// "{{}" the character "{". HostError 5 for unbalanced braces or parentheses.
std::vector<std::string> SplitKeys(std::string_view keys);

}  // namespace platform
