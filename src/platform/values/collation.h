// The order in which the host's sort puts texts, as the desktop sorts them: letter case
// is ignored, a letter with an accent sorts beside its base letter (Apple, Ärger, Zed),
// and spaces and punctuation sort before digits, digits before letters. Texts that differ
// only in case are equal, so a stable sort keeps them in the order they stood.
//
// The order is Unicode's default collation (ICU's root collator), the same on every
// machine whatever its language settings. Text is UTF-8; a byte that is not valid UTF-8
// sorts as U+FFFD. Safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The key that orders `utf8` among texts: two keys compared byte by byte (as unsigned
// bytes, which std::string's comparison does) give the texts' order, equal keys equal
// texts. Made once per text, it spares a sort of many rows the collator at every
// comparison.
std::string TextSortKey(std::string_view utf8);

}  // namespace platform
