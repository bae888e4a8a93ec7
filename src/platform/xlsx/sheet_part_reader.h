// Reading a sheet's part ahead of the book: SheetPartReader inflates the part a block at
// a time and, where the sheet's cells are decoded directly, decodes its rows a run at a
// time, so that neither the part's text nor its rows' tree is ever held whole; what is
// left (the part without its rows, or the whole part where the runs do not read exactly
// as it does) is parsed as one tree for the book's thread to read. A book whose sheets
// hold more beside their rows than any book's layout takes is refused as its parts are
// read, once they cross the bound, before the tree of the part that crosses it is built;
// the refusal names the first part in the book's order at which they cross it, however
// the threads happened to read them.
//
// Internal to the reader. One reader reads the sheets of one book. Prepare may run on
// several threads at once; it touches nothing of the book, only the package and the
// settled CellReadContext.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/formula/formula.h"
#include "platform/xlsx/package_xml.h"
#include "platform/xlsx/sheet_cell_decoder.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform::xlsx::internal {

// The text of a sheet's rows parsed at a time: its tree takes a few megabytes, so that
// the threads reading sheets hold little beyond the cells they decode.
inline constexpr size_t kSheetRunBytes = 256 * 1024;
// The text of a sheet inflated at a time.
inline constexpr size_t kSheetBlockBytes = 64 * 1024;

// The most text a book's sheet parts may hold beside their rows, all together: their
// columns, merged areas, hyperlinks, validations and page setup. A million merged areas
// take about 30 megabytes. Beyond this a book holds what the reader would parse into
// trees many times its size and never keep, which deflate makes of a file a thousand
// times smaller; bounded part by part, a book of many sheets would still take minutes.
inline constexpr size_t kMostBytesBesideRows = size_t{64} << 20;

class SheetPartReader {
 public:
  // `cells` must stay as it is while sheets are prepared.
  SheetPartReader(const Package& package, const CellReadContext& cells, const SheetReading& reading)
      : package_(package), cell_context_(cells), reading_(reading) {}

  // Reads the part `part` of the sheet named `sheet` into `out` and, where the sheet
  // allows, decodes its cells; an error reading the part is kept in out.read_error.
  void Prepare(const std::string& sheet, const std::string& part, const FormulaContext& where,
               const std::atomic<bool>& stop, PreparedSheet& out);

  // Whether the parts prepared so far hold more beside their rows than the bound; a part
  // being prepared then gives up, with an error in out.read_error.
  bool PastBound() const { return past_bound_.load(); }
  // Once PastBound, the refusal of the book: what each of `parts` (every sheet's, in the
  // book's order) holds beside its rows is measured again in turn, alike for every part
  // and without holding it, and the first at which the total passes the bound is named.
  // Raises what reading a part raises, where one before it cannot be read.
  std::string PastBoundReason(const std::vector<std::string>& parts) const;

 private:
  // What one part has been measured to hold beside its rows so far: a part read in runs
  // and then whole counts once, at the most either reading found.
  struct BesideRows {
    const std::string& part;
    size_t counted = 0;
  };

  bool DecodeInRuns(const std::string& sheet, const std::string& part, const FormulaContext& where,
                    const std::atomic<bool>& stop, BesideRows& beside, PreparedSheet& out);
  // Adds `bytes`, what the part holds beside its rows as far as it is read, to the book's
  // measure; CorruptFile naming the part once the book is past the bound (PastBound).
  void CheckBesideRows(BesideRows& beside, size_t bytes);
  std::string ReadWholeSheet(const std::string& part, BesideRows& beside);
  // What `part` holds beside its rows, measured as ReadWholeSheet does, a block at a time
  // without holding it, no further than past `enough`.
  uint64_t MeasureBesideRows(const std::string& part, uint64_t enough) const;
  uint64_t Bound() const;
  static std::string Refusal(const std::string& part, uint64_t bound);
  static bool StartsDecoding(const std::string& part, std::string head, SheetCellDecoder& decoder);
  static bool DecodeRun(char* data, size_t size, SheetCellDecoder& decoder);

  const Package& package_;
  const CellReadContext& cell_context_;
  const SheetReading& reading_;
  std::atomic<uint64_t> book_beside_rows_{0};  // of every part read so far, each counted once
  std::atomic<bool> past_bound_{false};
  mutable std::mutex mutex_;
  std::string first_past_bound_;  // the part a thread found past the bound first (mutex_)
};

}  // namespace platform::xlsx::internal
