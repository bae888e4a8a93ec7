// The sheets and books a formula kept as written (one the model could not read) names,
// found from its text alone: every qualifier that stands before a "!" ('My Bank'!A1,
// [Book.xlsx]Data!B2, '[Book 1.xlsx]Rates'!C3, 'C:\Books\[Book.xlsx]Data'!D4, Book.xlsx!Total,
// [1]Data!A1 as a file numbers the other books). Texts in double quotes and structured
// references (Table1[Amount], [@Amount]) name neither: a table is found by its own name
// wherever it stands. The answer errs on the side of naming: a range of sheets
// (Jan:Mar!A1) may take in any sheet of its book, and a book numbered past the books
// listed may be any book.
//
// Not thread-safe: the host model runs on one thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

class WrittenNames {
 public:
  // `text` is the formula as written, without "="; `own_book` the name of the book that
  // holds it ("Accounts.xlsx"), `linked_books` the names of the other books as its file
  // numbers them ([1] the first).
  WrittenNames(std::string_view text, std::string own_book, std::vector<std::string> linked_books);

  // Whether the formula names `sheet` of its own book: unqualified by a book, or qualified
  // by its own book's name. Sheet names compare without regard to case.
  bool NamesSheet(const std::string& sheet) const;
  // Whether the formula names the book `book` (another than its own): in brackets before a
  // sheet, or by its file name (a path's last part) before a name of the book.
  bool NamesBook(const std::string& book) const;

 private:
  struct Qualifier {
    bool bracketed = false;  // [book]sheets
    std::string book;        // in brackets; for one without, what a path names
    std::string sheets;      // a sheet, or a range of them "Jan:Mar"; empty for a book alone
  };
  bool BookIs(const Qualifier& q, const std::string& book) const;

  std::string own_book_;
  std::vector<std::string> linked_books_;
  std::vector<Qualifier> qualifiers_;
};

}  // namespace platform
