// The streaming row scanner: where a sheet part's <sheetData> content lies and where it
// can be cut between rows (FindSheetData in xlsx_internal.h), found over a part that
// arrives a block at a time, so that neither the part's text nor its rows' tree need be
// held whole. The scan goes through each byte once, however a token is cut between
// blocks, and refuses any part whose runs might not parse as the whole part would.
//
// Internal to the reader. One scanner scans one part; it may be used on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::xlsx::internal {

// FindSheetData over a part that arrives a block at a time: Scan goes through the text as
// far as it holds whole tokens and resumes there once more has come; the text before a
// cut, once taken, can be dropped (Drop).
class SheetDataScanner {
 public:
  enum class Result { kMore, kFound, kRefused };

  // Whose children the runs hold: a sheet's <sheetData>, or the part's root element (the
  // items of the shared strings).
  enum class Container { kSheetData, kRoot };

  explicit SheetDataScanner(size_t run_bytes, Container container = Container::kSheetData)
      : run_bytes_(run_bytes), container_depth_(container == Container::kRoot ? 0 : 1) {}

  // For a part read whole or only measured, whose runs are never parsed: comments and
  // processing instructions among the rows are passed over (and counted, SkippedInside)
  // instead of refusing the part, and an empty <sheetData/> is found with no content.
  void Tolerate() { tolerant_ = true; }
  // The bytes of the comments and processing instructions passed over among the rows.
  size_t SkippedInside() const { return skipped_inside_; }

  // Scans `text` (the part from where the last Drop left it) on from where the last Scan
  // stopped. `whole`: the text is all that is left of the part. kFound once the end of
  // sheetData's content is found, kMore for more text.
  Result Scan(std::string_view text, bool whole);

  bool Inside() const { return inside_; }
  // The bytes from the end of the last child (or the content's start) to the end of the
  // text scanned so far: what a run must hold of the child being read.
  size_t SinceLastChild(std::string_view text) const { return inside_ ? text.size() - last_cut_any_ : 0; }
  // The text up to sheetData's content with the two elements closed: a part of its own
  // that holds what comes before the rows.
  std::string Head(std::string_view text) const;
  size_t Begin() const { return begin_; }
  // Before sheetData's content: where the scan has come to, up to which the text may be
  // dropped (Drop).
  size_t Scanned() const { return at_; }
  size_t End() const { return end_; }
  const std::vector<size_t>& Cuts() const { return cuts_; }

  // The caller dropped the first `count` bytes of the text, up to sheetData's content or
  // a cut: the offsets move with the text, and the cuts up to there are gone.
  void Drop(size_t count);

 private:
  void BetweenChildren(size_t offset) {
    last_cut_any_ = offset;
    if (offset - last_cut_ < run_bytes_) return;
    cuts_.push_back(offset);
    last_cut_ = offset;
  }

  // How far the scan of the token that starts at `open` came before its text ran out.
  struct Resume {
    size_t open = std::string_view::npos;
    size_t scanned = 0;   // the next byte to look at
    size_t name_end = 0;  // a start tag's name ends here; 0 while it is still being read
    char quote = 0;       // within an attribute value quoted so
  };

  size_t run_bytes_;
  int container_depth_;        // the depth of the element whose children the runs hold
  size_t last_cut_any_ = 0;    // where the last child ended, a cut or not
  bool started_ = false;       // the part's first bytes and declaration are checked
  size_t at_ = 0;              // where the next token starts
  size_t no_open_before_ = 0;  // no '<' lies between at_ and here
  Resume resume_;
  size_t checked_ = 0;   // the text up to here holds no zero byte
  bool inside_ = false;  // within sheetData's content
  bool found_ = false;   // its end is found
  int depth_ = 0;        // elements open at at_: 1 within the root, 2 within sheetData
  size_t begin_ = 0, end_ = 0, last_cut_ = 0;
  std::vector<size_t> cuts_;
  std::string root_tag_, sheet_data_tag_;  // their names as the part spells them
  bool tolerant_ = false;
  size_t skipped_inside_ = 0;
};

}  // namespace platform::xlsx::internal
