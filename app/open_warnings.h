// What velmora tells the user when a book opens with content the host model could not
// take as it is (a formula it cannot calculate, a sheet that is no worksheet): the
// reader's warnings, one line each, under the book's name. Nothing is printed for a book
// that opened cleanly.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace velmora_app {

void PrintOpenWarnings(const std::string& book_name, const std::vector<std::string>& warnings, std::ostream& out);

}  // namespace velmora_app
