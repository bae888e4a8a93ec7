#include "platform/xlsx/sheet_part_reader.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "platform/xlsx/sheet_data_scanner.h"

namespace platform::xlsx::internal {

void SheetPartReader::Prepare(const std::string& sheet, const std::string& part, const FormulaContext& where,
                              const std::atomic<bool>& stop, PreparedSheet& out) {
  BesideRows beside{part};
  if (!reading_.through_ranges && DecodeInRuns(sheet, part, where, stop, beside, out)) return;
  if (stop.load(std::memory_order_relaxed)) return;  // the book is no longer being read
  // The part whole, as one tree: what the runs do not cover, and the reference for it.
  out.doc.reset();
  out.cells = CellStore();
  out.rows.clear();
  out.unkept = UnkeptHolding();
  out.warnings.clear();
  out.cells_error = nullptr;
  try {
    out.text = ReadWholeSheet(part, beside);
    Package::Parse(part, out.text, out.doc);
  } catch (...) {
    out.read_error = std::current_exception();
    return;
  }
  if (reading_.through_ranges) return;
  pugi::xml_node root = out.doc.document_element();
  SheetCellDecoder decoder(cell_context_, sheet, where, stop, out);
  out.cells_decoded = decoder.Start(root) && decoder.Rows(Child(root, "sheetData"));
  if (!out.cells_decoded) {
    out.cells = CellStore();
    out.rows.clear();
    out.unkept = UnkeptHolding();
    out.warnings.clear();
    out.cells_error = nullptr;
  } else {
    root.remove_child(Child(root, "sheetData"));  // its tree is by far the largest part
  }
}

// Reads the part a block at a time and decodes its cells in `out`, its rows parsed a
// run at a time, so that neither the part's text nor its rows' tree is ever held whole;
// leaves in `out` the tree of the rest of the part. True when done, or when the part
// cannot be read (out.read_error, as when read whole). False where the runs would not
// read exactly as the whole part does (see FindSheetData), or when the part is damaged
// or its cells are not of the kind decoded directly: the whole part is then read as
// one tree, which gives the same cells or the same error.
bool SheetPartReader::DecodeInRuns(const std::string& sheet, const std::string& part, const FormulaContext& where,
                                   const std::atomic<bool>& stop, BesideRows& beside, PreparedSheet& out) {
  const size_t run = reading_.run_bytes > 0 ? reading_.run_bytes : kSheetRunBytes;
  SheetDataScanner scanner(run);
  const size_t block = reading_.block_bytes > 0 ? reading_.block_bytes : kSheetBlockBytes;
  SheetCellDecoder decoder(cell_context_, sheet, where, stop, out);
  std::string text;  // the part from the run being read on
  std::string rest;  // the part without sheetData's content
  size_t head = 0;   // where sheetData's content was, in `rest`
  try {
    Package::Stream stream(package_, part);
    bool whole = false;
    for (;;) {
      if (stop.load(std::memory_order_relaxed)) return false;
      const SheetDataScanner::Result result = scanner.Scan(text, whole);
      if (result == SheetDataScanner::Result::kRefused) return false;
      if (!scanner.Inside()) CheckBesideRows(beside, text.size());
      if (scanner.Inside() && rest.empty()) {
        CheckBesideRows(beside, scanner.Begin());
        // What comes before the rows tells whether they are decoded directly (the columns'
        // formats); where it is not a part of its own, the rest of the part tells.
        if (!StartsDecoding(part, scanner.Head(text), decoder)) return false;
        head = scanner.Begin();
        rest.assign(text, 0, head);
        text.erase(0, head);
        scanner.Drop(head);
      }
      size_t from = 0;
      for (size_t cut : scanner.Cuts()) {
        if (!DecodeRun(text.data() + from, cut - from, decoder)) return false;
        from = cut;
      }
      if (result == SheetDataScanner::Result::kFound) {
        if (!DecodeRun(text.data() + from, scanner.End() - from, decoder)) return false;
        rest.append(text, scanner.End());
        std::string().swap(text);
        do CheckBesideRows(beside, rest.size());
        while (stream.ReadMore(rest, block));
        break;
      }
      text.erase(0, from);
      scanner.Drop(from);
      if (whole) return false;
      // A row or a token longer than a run (one very long text) keeps the text growing.
      // Growing it four times over, up to the rest of the part by the size the package
      // declares, spares copying it at each doubling, each time into memory never touched
      // before; the bound keeps a declared size that lies from reserving far more.
      if (text.size() >= run && text.size() + block > text.capacity()) {
        const auto rest = static_cast<size_t>(std::min<uint64_t>(stream.DeclaredRest(), 3 * uint64_t{text.size()}));
        text.reserve(text.size() + rest + block);
      }
      whole = !stream.ReadMore(text, block);
    }
  } catch (...) {
    out.read_error = std::current_exception();  // the part cannot be read: as when read whole
    return true;
  }
  // The parser ends the text at a zero byte, which the scan did not see past the rows.
  if (rest.find('\0', head) != std::string::npos) return false;
  // The rest of the part, its sheetData left empty: its own errors, and, with columns
  // after the rows, whether they are decoded directly.
  out.text = std::move(rest);
  try {
    Package::Parse(part, out.text, out.doc);
  } catch (...) {
    return false;
  }
  pugi::xml_node root = out.doc.document_element();
  pugi::xml_node sheet_data = Child(root, "sheetData");
  if (!sheet_data || sheet_data.first_child() || !decoder.Start(root)) return false;
  root.remove_child(sheet_data);
  out.cells_decoded = true;
  return true;
}

void SheetPartReader::CheckBesideRows(BesideRows& beside, size_t bytes) {
  if (bytes <= beside.counted) return;
  const size_t added = bytes - beside.counted;
  beside.counted = bytes;
  const uint64_t book = book_beside_rows_.fetch_add(added, std::memory_order_relaxed) + added;
  if (book > Bound()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (first_past_bound_.empty()) first_past_bound_ = beside.part;
    }
    past_bound_ = true;
    throw CorruptFile(Refusal(beside.part, Bound()));
  }
}

uint64_t SheetPartReader::Bound() const {
  return reading_.most_bytes_beside_rows > 0 ? reading_.most_bytes_beside_rows : kMostBytesBesideRows;
}

std::string SheetPartReader::Refusal(const std::string& part, uint64_t bound) {
  return fmt::format(
      "the part {} brings what the sheets hold beside their rows past {} bytes, far more than any book's layout takes",
      part, bound);
}

std::string SheetPartReader::PastBoundReason(const std::vector<std::string>& parts) const {
  const uint64_t bound = Bound();
  uint64_t book = 0;
  for (const std::string& part : parts) {
    book += MeasureBesideRows(part, bound - book);
    if (book > bound) return Refusal(part, bound);
  }
  // Not reached: a part measured here counts at least what the threads counted of it.
  std::lock_guard<std::mutex> lock(mutex_);
  return Refusal(first_past_bound_, bound);
}

namespace {

// What a part holds beside its rows, measured as it comes a block at a time: the text
// before and after sheetData's content, and the comments and processing instructions
// among the rows, which the tree leaves out; a part whose rows cannot be told apart
// (another encoding) counts whole.
class BesideRowsMeter {
 public:
  BesideRowsMeter() : scanner_(kSheetRunBytes) { scanner_.Tolerate(); }

  // What the part holds beside its rows as far as `text` (the part from where the last
  // call left it) goes; `whole`: no more is to come. With `drop`, what is measured is
  // dropped from `text`, so that the part is never held.
  uint64_t Measure(std::string& text, bool whole, bool drop) {
    if (measured_ && !found_) {
      const SheetDataScanner::Result result = scanner_.Scan(text, whole);
      measured_ = result != SheetDataScanner::Result::kRefused;
      if (measured_ && scanner_.Inside() && !inside_) {
        inside_ = true;
        begin_ = dropped_ + scanner_.Begin();
      }
      if (result == SheetDataScanner::Result::kFound) {
        found_ = true;
        end_ = dropped_ + scanner_.End();
      }
    }
    const uint64_t seen = dropped_ + text.size();
    const uint64_t beside =
        measured_ && inside_ ? begin_ + scanner_.SkippedInside() + (found_ ? seen - end_ : 0) : seen;
    if (drop) {
      size_t done = text.size();  // all of it, once the scan is over
      if (measured_ && !found_) {
        done = !inside_ ? scanner_.Scanned() : scanner_.Cuts().empty() ? 0 : scanner_.Cuts().back();
        scanner_.Drop(done);
      }
      text.erase(0, done);
      dropped_ += done;
    }
    return beside;
  }

 private:
  SheetDataScanner scanner_;
  bool measured_ = true;  // the scan has not refused the part
  bool inside_ = false, found_ = false;
  uint64_t dropped_ = 0;          // the bytes of the part before `text`
  uint64_t begin_ = 0, end_ = 0;  // where sheetData's content begins and ends in the part
};

}  // namespace

uint64_t SheetPartReader::MeasureBesideRows(const std::string& part, uint64_t enough) const {
  Package::Stream stream(package_, part);
  BesideRowsMeter meter;
  std::string text;
  uint64_t beside = 0;
  for (bool more = true; more && beside <= enough;) {
    more = stream.ReadMore(text, kSheetBlockBytes);
    beside = meter.Measure(text, !more, /*drop=*/true);
  }
  return beside;
}

// A sheet's part read whole, for what the runs do not read. What lies beside its rows is
// measured as the part comes (BesideRowsMeter), so that a part the runs would refuse is
// refused before it is held whole, and before its tree is built.
std::string SheetPartReader::ReadWholeSheet(const std::string& part, BesideRows& beside) {
  Package::Stream stream(package_, part);
  BesideRowsMeter meter;
  std::string text;
  // Room for the whole part as the package declares it, within the part limit: a string
  // that outgrew its room would take twice its size in fresh memory.
  text.reserve(static_cast<size_t>(stream.DeclaredRest()) + kSheetBlockBytes);
  for (bool more = true; more;) {
    more = stream.ReadMore(text, kSheetBlockBytes);
    CheckBesideRows(beside, meter.Measure(text, !more, /*drop=*/false));
  }
  return text;
}

// False when what comes before a sheet's rows, parsed as a part of its own, shows that
// its cells are not decoded directly.
bool SheetPartReader::StartsDecoding(const std::string& part, std::string head, SheetCellDecoder& decoder) {
  pugi::xml_document doc;
  try {
    Package::Parse(part, head, doc);
  } catch (...) {
    return true;  // not a part of its own: the whole part's rest will tell
  }
  return decoder.Start(doc.document_element());
}

// Decodes a run of a sheet's rows: sheetData's children from `data` on, read straight
// from the text as far as they are of the plain shape, the rest parsed as it would be
// within sheetData; their nesting counts from two below the top, as it does there.
// The rest is parsed in place, so its text is spent: a run is parsed once, and a row as
// long as the run is not copied again for its tree.
bool SheetPartReader::DecodeRun(char* data, size_t size, SheetCellDecoder& decoder) {
  size_t read = 0;
  if (!decoder.Rows(std::string_view(data, size), read)) return false;
  data += read;
  size -= read;
  if (size == 0) return true;
  // A run the parser would take other than as written is refused with the whole part.
  if (!BadReference(std::string_view(data, size)).empty()) return false;
  pugi::xml_document run;
  const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
  if (!run.load_buffer_inplace(data, size, options, pugi::encoding_utf8)) return false;
  if (Depth(run) + 2 > kMaxXmlDepth) return false;
  return decoder.Rows(run);
}

}  // namespace platform::xlsx::internal
