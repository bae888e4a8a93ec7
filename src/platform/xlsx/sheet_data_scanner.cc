// The streaming row scanner (see sheet_data_scanner.h).
#include "platform/xlsx/sheet_data_scanner.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "platform/values/text.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform::xlsx {
namespace internal {

namespace {
// What isspace takes for space, without a call per byte.
bool IsSpaceByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
}  // namespace

SheetDataScanner::Result SheetDataScanner::Scan(std::string_view text, bool whole) {
  if (found_) return Result::kFound;
  if (!started_) {
    // The parser takes a part for UTF-16 or UTF-32 by its first bytes, and for Latin-1
    // by its declaration; a run cut from such a part would not read as it does.
    if (text.size() < 8 && !whole) return Result::kMore;
    size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (text.size() < at + 2 || text[at] != '<' || text[at + 1] == '\0') return Result::kRefused;
    if (text.compare(at, 5, "<?xml") == 0) {
      const size_t close = text.find("?>", at);
      if (close == std::string_view::npos) return whole ? Result::kRefused : Result::kMore;
      const std::string_view declaration = text.substr(at, close - at);
      if (size_t encoding = declaration.find("encoding"); encoding != std::string_view::npos) {
        const size_t open = declaration.find_first_of("\"'", encoding);
        if (open == std::string_view::npos) return Result::kRefused;
        const size_t shut = declaration.find(declaration[open], open + 1);
        if (shut == std::string_view::npos ||
            !EqualsIgnoringCase(declaration.substr(open + 1, shut - open - 1), "utf-8"))
          return Result::kRefused;
      }
    }
    started_ = true;
    at_ = at;
  }
  // The parser ends the text at a zero byte, where a run would end instead.
  if (text.find('\0', checked_) != std::string_view::npos) return Result::kRefused;
  checked_ = text.size();
  const Result more = whole ? Result::kRefused : Result::kMore;  // a token goes on past the text
  // Text and tokens of any length are scanned once: what an unfinished token or a
  // search came to is kept (resume_, no_open_before_), and the next call goes on from
  // there, not from the token's start, when its next block has come.
  for (;;) {
    // Tokens mostly lie a few bytes apart, where a loop finds the next one sooner than a
    // call to find; a long text is left to find.
    size_t open = std::max(at_, no_open_before_);
    const size_t near = std::min(text.size(), open + 16);
    while (open < near && text[open] != '<') ++open;
    if (open == near) open = text.find('<', open);
    if (open == std::string_view::npos || open + 1 >= text.size()) {
      no_open_before_ = open == std::string_view::npos ? text.size() : open;
      return more;
    }
    no_open_before_ = open;
    const bool resuming = resume_.open == open;
    if (!resuming) resume_ = Resume{open, open + 1, 0, 0};
    const char next = text[open + 1];
    if (next == '!' || next == '?') {
      if (inside_ && !tolerant_) return Result::kRefused;
      std::string_view mark;
      if (text.size() - open < 9 && !whole) return more;  // "<!--" or "<![CDATA[" may be cut short
      if (text.compare(open, 4, "<!--") == 0)
        mark = "-->";
      else if (text.compare(open, 9, "<![CDATA[") == 0)
        mark = "]]>";
      else if (next == '?')
        mark = "?>";
      else
        return Result::kRefused;  // a document type declaration, refused by the whole parse
      const size_t close = text.find(mark, std::max(open + 2, resume_.scanned));
      if (close == std::string_view::npos) {
        // The mark may begin in the text so far and end in the next block.
        resume_.scanned = std::max(open + 2, text.size() - std::min(text.size(), mark.size() - 1));
        return more;
      }
      at_ = close + mark.size();
      if (inside_ && mark != "]]>") skipped_inside_ += at_ - open;
      continue;
    }
    if (next == '/') {
      const size_t close = text.find('>', resume_.scanned);
      if (close == std::string_view::npos) {
        resume_.scanned = text.size();
        return more;
      }
      at_ = close + 1;
      --depth_;
      if (!inside_) {
        if (depth_ <= 0) return Result::kRefused;  // the root ends without a sheetData
      } else if (depth_ == container_depth_) {
        end_ = open;
        found_ = true;
        return Result::kFound;
      } else if (depth_ == container_depth_ + 1) {
        BetweenChildren(at_);
      }
      continue;
    }
    // A start tag: the name, then the attributes up to '>', whose values may hold '>'.
    size_t name_end = resume_.name_end != 0 ? resume_.name_end : resume_.scanned;
    while (name_end < text.size() && !IsSpaceByte(text[name_end]) && text[name_end] != '/' && text[name_end] != '>')
      ++name_end;
    if (name_end >= text.size()) {
      resume_.scanned = name_end;
      return more;
    }
    if (name_end == open + 1) return Result::kRefused;
    if (resume_.name_end == 0) {
      resume_.name_end = name_end;
      resume_.scanned = name_end;
    }
    size_t close = resume_.scanned;
    char quote = resume_.quote;
    for (; close < text.size(); ++close) {
      const char c = text[close];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '>') {
        break;
      }
    }
    if (close >= text.size()) {
      resume_.scanned = close;
      resume_.quote = quote;
      return more;
    }
    const bool empty = text[close - 1] == '/';
    at_ = close + 1;
    if (inside_) {
      if (!empty)
        ++depth_;
      else if (depth_ == container_depth_ + 1)
        BetweenChildren(at_);
      continue;
    }
    const std::string_view tag = text.substr(open + 1, name_end - open - 1);
    if (depth_ == 0) root_tag_ = tag;
    if (depth_ == 0 && container_depth_ == 0) {
      if (empty) return Result::kRefused;  // no items: nothing to cut
      inside_ = true;
      begin_ = last_cut_ = last_cut_any_ = at_;
      sheet_data_tag_ = tag;
    } else if (depth_ == 1 && container_depth_ == 1) {
      std::string_view name = tag;
      if (size_t colon = name.find(':'); colon != std::string_view::npos) name.remove_prefix(colon + 1);
      if (name == "sheetData") {
        if (empty && !tolerant_) return Result::kRefused;  // no rows: nothing to cut
        inside_ = true;
        begin_ = last_cut_ = last_cut_any_ = at_;
        sheet_data_tag_ = tag;
        if (empty) {
          end_ = at_;
          found_ = true;
          return Result::kFound;
        }
      }
    }
    if (!empty) ++depth_;
  }
}

std::string SheetDataScanner::Head(std::string_view text) const {
  return fmt::format("{}</{}></{}>", text.substr(0, begin_), sheet_data_tag_, root_tag_);
}

void SheetDataScanner::Drop(size_t count) {
  at_ -= count;
  checked_ -= count;
  no_open_before_ = no_open_before_ > count ? no_open_before_ - count : 0;
  if (resume_.open != std::string_view::npos && resume_.open < count) {
    resume_ = Resume{};  // a token scanned to its end before the cut
  } else if (resume_.open != std::string_view::npos) {
    resume_.open -= count;
    resume_.scanned -= count;
    if (resume_.name_end != 0) resume_.name_end -= count;
  }
  if (inside_) {
    begin_ = begin_ > count ? begin_ - count : 0;
    last_cut_ -= count;
    last_cut_any_ = last_cut_any_ > count ? last_cut_any_ - count : 0;
  }
  if (found_) end_ -= count;
  std::vector<size_t> left;
  for (size_t cut : cuts_)
    if (cut > count) left.push_back(cut - count);
  cuts_ = std::move(left);
}

}  // namespace internal

std::optional<SheetDataSpan> FindSheetData(std::string_view text, size_t run_bytes) {
  internal::SheetDataScanner scanner(run_bytes);
  if (scanner.Scan(text, /*whole=*/true) != internal::SheetDataScanner::Result::kFound) return std::nullopt;
  return SheetDataSpan{scanner.Begin(), scanner.End(), scanner.Cuts()};
}

}  // namespace platform::xlsx
