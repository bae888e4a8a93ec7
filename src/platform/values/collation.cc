#include "platform/values/collation.h"

#include <unicode/coll.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

namespace platform {
namespace {

// Made once: opening a collator loads its rules. ICU allows one collator to be used from
// several threads as long as nothing changes its attributes after it is made.
const icu::Collator& SortCollator() {
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale, not the machine's: a book sorts the same wherever it is opened.
    // Secondary strength tells accents apart but not case, so "Äpfel" follows "apfel"
    // directly and "Apple" equals "apple". Punctuation stays non-ignorable (the root's
    // default), so "_under" sorts before "0", as the desktop puts it, rather than as
    // "under" among the letters.
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (made != nullptr && U_SUCCESS(status)) {
      made->setStrength(icu::Collator::SECONDARY);
      made->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE, status);
    }
    if (made == nullptr || U_FAILURE(status))
      throw std::runtime_error(std::string("The text collator could not be opened: ") + u_errorName(status));
    return made;
  }();
  return *collator;
}

}  // namespace

std::string TextSortKey(std::string_view utf8) {
  const icu::Collator& collator = SortCollator();
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
  std::string key(utf8.size() + 16, '\0');
  int32_t length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
  if (length > static_cast<int32_t>(key.size())) {
    key.resize(static_cast<size_t>(length));
    length = collator.getSortKey(text, reinterpret_cast<uint8_t*>(key.data()), length);
  }
  // The key's last byte is a terminating zero, which orders nothing.
  key.resize(length > 0 ? static_cast<size_t>(length) - 1 : 0);
  return key;
}

}  // namespace platform
