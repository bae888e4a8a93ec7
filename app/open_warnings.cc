/*
 * Prints a book's open warnings under a heading that counts them, one indented line each, and
 * prints nothing when there are none.
 */
#include "open_warnings.h"

namespace velmora_app {

void PrintOpenWarnings(const std::string& book_name, const std::vector<std::string>& warnings, std::ostream& out) {
  if (warnings.empty()) return;
  // The noun follows the count: one gives "warning", any other count "warnings".
  out << "Opened " << book_name << " with " << warnings.size() << (warnings.size() == 1 ? " warning" : " warnings")
      << ":\n";
  for (const std::string& warning : warnings) out << "  " << warning << "\n";
}

}  // namespace velmora_app
