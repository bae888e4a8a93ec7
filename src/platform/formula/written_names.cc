#include "platform/formula/written_names.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/formula/reference.h"
#include "platform/values/case_fold.h"
#include "platform/values/text.h"

namespace platform {

namespace {

// A character of an unquoted sheet's, book's or range's name: a range of sheets
// (Jan:Mar) is read whole.
bool IsNameCharacter(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) || c == '_' || c == '.' || c == ':';
}

// Where the bracket opened at `open` closes, brackets within counted (a structured
// reference nests them: Table1[[#This Row],[Amount]]) and a character after "'" taken as
// it stands, as a structured reference escapes one; the text's end when it never closes.
size_t BracketEnd(std::string_view text, size_t open) {
  int depth = 0;
  for (size_t at = open; at < text.size(); ++at) {
    if (text[at] == '\'') {
      ++at;
    } else if (text[at] == '[') {
      ++depth;
    } else if (text[at] == ']' && --depth == 0) {
      return at;
    }
  }
  return text.size();
}

// Every qualifier the text writes before a "!", unquoted ('Bob''s' gives Bob's).
std::vector<std::string> QualifiersWritten(std::string_view text) {
  std::vector<std::string> out;
  const size_t n = text.size();
  auto run_end = [&](size_t at) {
    while (at < n && IsNameCharacter(text[at])) ++at;
    return at;
  };
  for (size_t at = 0; at < n;) {
    const char c = text[at];
    if (c == '"') {  // a text names nothing; "" stands for one quote inside it
      for (++at; at < n; ++at) {
        if (text[at] != '"') continue;
        if (at + 1 < n && text[at + 1] == '"') {
          ++at;
          continue;
        }
        break;
      }
      ++at;
    } else if (c == '\'') {
      std::string written;
      for (++at; at < n; ++at) {
        if (text[at] != '\'') {
          written += text[at];
        } else if (at + 1 < n && text[at + 1] == '\'') {
          written += '\'';
          ++at;
        } else {
          break;
        }
      }
      if (at + 1 < n && text[at + 1] == '!') out.push_back(std::move(written));
      ++at;
    } else if (c == '[') {  // a book before its sheet, or a structured reference
      const size_t close = BracketEnd(text, at);
      const size_t end = run_end(std::min(close + 1, n));
      if (end < n && text[end] == '!') out.emplace_back(text.substr(at, end - at));
      // The sheet after a book's bracket is that book's ([1]Data!A1), never this one's.
      at = end;
    } else if (c == '#') {  // an error value (#REF!, #DIV/0!) is no qualifier
      for (++at; at < n && (IsNameCharacter(text[at]) || text[at] == '/');) ++at;
      if (at < n && (text[at] == '!' || text[at] == '?')) ++at;
    } else if (IsNameCharacter(c)) {
      const size_t end = run_end(at);
      if (end < n && text[end] == '!') out.emplace_back(text.substr(at, end - at));
      at = end;
    } else {
      ++at;
    }
  }
  return out;
}

bool IsNumber(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `sheets` (one sheet, or a range of them) may take in `sheet`: a range takes in
// the sheets that stand between its ends, whichever they are.
bool SheetsTakeIn(const std::string& sheets, const std::string& sheet) {
  return sheets.find(':') != std::string::npos || SameSheetName(sheets, sheet);
}

}  // namespace

WrittenNames::WrittenNames(std::string_view text, std::string own_book, std::vector<std::string> linked_books)
    : own_book_(std::move(own_book)), linked_books_(std::move(linked_books)) {
  for (const std::string& written : QualifiersWritten(text)) {
    Qualifier q;
    const size_t open = written.find('[');
    const size_t close = open == std::string::npos ? open : written.find(']', open);
    if (close != std::string::npos) {
      q.bracketed = true;
      q.book = written.substr(open + 1, close - open - 1);
      q.sheets = written.substr(close + 1);
    } else if (const size_t slash = written.find_last_of("/\\"); slash != std::string::npos) {
      q.book = written.substr(slash + 1);  // a book's path, before a name of the book
    } else {
      q.book = q.sheets = written;  // a sheet of its own book, or a book by its file name
    }
    qualifiers_.push_back(std::move(q));
  }
}

bool WrittenNames::BookIs(const Qualifier& q, const std::string& book) const {
  if (!IsNumber(q.book)) return EqualsFoldingCase(q.book, book);
  const size_t number = q.book.size() > 6 ? linked_books_.size() + 1 : std::stoul(q.book);
  if (number == 0) return EqualsFoldingCase(own_book_, book);
  return number > linked_books_.size() || EqualsFoldingCase(linked_books_[number - 1], book);
}

bool WrittenNames::NamesSheet(const std::string& sheet) const {
  return std::any_of(qualifiers_.begin(), qualifiers_.end(), [&](const Qualifier& q) {
    if (q.sheets.empty()) return false;
    return (!q.bracketed || BookIs(q, own_book_)) && SheetsTakeIn(q.sheets, sheet);
  });
}

bool WrittenNames::NamesBook(const std::string& book) const {
  return std::any_of(qualifiers_.begin(), qualifiers_.end(), [&](const Qualifier& q) {
    return q.bracketed ? BookIs(q, book) : EqualsFoldingCase(q.book, book);
  });
}

}  // namespace platform
