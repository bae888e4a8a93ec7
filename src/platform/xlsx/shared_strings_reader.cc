#include "platform/xlsx/shared_strings_reader.h"

#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "platform/xlsx/sheet_data_scanner.h"
#include "platform/xlsx/sheet_part_reader.h"
#include "platform/xlsx/unkept_content.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform::xlsx::internal {

namespace {

// The most bytes one shared string item may take in its part: its text escaped at its
// longest, with its runs' formatting, takes far less.
constexpr size_t kMostStringItemBytes = size_t{16} << 20;
// A table of shared strings may always hold this many; more only as its sheets' text
// could show them, a cell at least kLeastSharedStringCellBytes each.
constexpr uint64_t kFewSharedStrings = 65536;
constexpr uint64_t kLeastSharedStringCellBytes = 16;

class SharedStringsReader {
 public:
  SharedStringsReader(const Package& package, const std::string& main_part, const std::string& part)
      : package_(package), part_(part), most_strings_(MostSharedStrings(main_part)) {}

  SharedStrings Read() {
    ReadRuns();
    return std::move(out_);
  }

 private:
  // The most shared strings a book's sheets could show: each shown string takes a cell
  // of some twenty bytes of a sheet's text (<c t="s"><v>0</v></c>), so a table far longer
  // than its sheets could use is damage or an attack on the reader's memory.
  uint64_t MostSharedStrings(const std::string& main_part) const {
    uint64_t sheet_bytes = 0;
    for (const auto& [id, rel] : package_.Relationships(main_part))
      if (TypeEndsWith(rel.type, "/worksheet") && package_.Has(rel.target))
        sheet_bytes += package_.DeclaredSize(rel.target);
    return kFewSharedStrings + sheet_bytes / kLeastSharedStringCellBytes;
  }

  void ReadRuns() {
    SheetDataScanner scanner(kSheetRunBytes, SheetDataScanner::Container::kRoot);
    std::string text;
    bool whole = false;
    Package::Stream stream(package_, part_);
    for (;;) {
      const SheetDataScanner::Result result = scanner.Scan(text, whole);
      if (result == SheetDataScanner::Result::kRefused) return ReadWhole();
      if (scanner.Inside() && scanner.Begin() > 0) {
        text.erase(0, scanner.Begin());
        scanner.Drop(scanner.Begin());
      }
      size_t from = 0;
      for (size_t cut : scanner.Cuts()) {
        if (!ReadRun(text.data() + from, cut - from)) return ReadWhole();
        from = cut;
      }
      if (result == SheetDataScanner::Result::kFound) {
        if (!ReadRun(text.data() + from, scanner.End() - from)) return ReadWhole();
        return;
      }
      text.erase(0, from);
      scanner.Drop(from);
      if (whole) return ReadWhole();
      if ((scanner.Inside() ? scanner.SinceLastChild(text) : text.size()) > kMostStringItemBytes)
        throw CorruptFile(fmt::format(
            "the part {} holds a string item of more than {} bytes, far more than a cell's {} characters take", part_,
            kMostStringItemBytes, kMostCellTextLength));
      whole = !stream.ReadMore(text, kSheetBlockBytes);
    }
  }

  // A run of string items, parsed in place; false when it does not parse on its own.
  bool ReadRun(char* data, size_t size) {
    // A run the parser would take other than as written is refused with the whole part.
    if (!BadReference(std::string_view(data, size)).empty()) return false;
    pugi::xml_document run;
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment;
    if (!run.load_buffer_inplace(data, size, options, pugi::encoding_utf8)) return false;
    if (Depth(run) + 1 > kMaxXmlDepth) return false;
    ForChildren(run, "si", [&](pugi::xml_node si) { Add(si); });
    return true;
  }

  void ReadWhole() {
    out_.strings.clear();
    out_.rich.clear();
    out_.not_utf8.clear();
    // The strings are what the book's cells show, as many as its sheets could: as large
    // a table as those sheets allow.
    Package::XmlPart doc = package_.Xml(part_, UINT64_MAX);
    ForChildren(doc.document_element(), "si", [&](pugi::xml_node si) { Add(si); });
  }

  void Add(pugi::xml_node si) {
    std::vector<Variant>& strings = out_.strings;
    if (strings.size() >= most_strings_)
      throw CorruptFile(fmt::format("the part {} holds more than {} strings, more than the book's sheets could show",
                                    part_, most_strings_));
    std::string text = StringItemText(si);
    if (HasRichRuns(si)) Mark(out_.rich);
    if (MendCellText(text)) Mark(out_.not_utf8);
    if (LongerThanACellHolds(text))
      throw CorruptFile(fmt::format("the part {} holds a text of more than {} characters, more than a cell can hold",
                                    part_, kMostCellTextLength));
    if (text.empty()) {
      if (!empty_string_.IsString()) empty_string_ = Variant(std::string());
      strings.push_back(empty_string_);
    } else {
      strings.emplace_back(std::move(text));
    }
  }

  // Marks the string about to be added in `marks`, which holds none past the last marked.
  void Mark(std::vector<char>& marks) const {
    marks.resize(out_.strings.size() + 1);
    marks.back() = 1;
  }

  const Package& package_;
  const std::string& part_;
  const uint64_t most_strings_;
  SharedStrings out_;
  Variant empty_string_;
};

}  // namespace

SharedStrings ReadSharedStrings(const Package& package, const std::string& main_part, const std::string& part) {
  return SharedStringsReader(package, main_part, part).Read();
}

std::vector<std::vector<Variant>> CopiesOfSharedStrings(const std::vector<Variant>& strings) {
  constexpr size_t kCopies = 8;
  constexpr size_t kMostCopiedTextBytes = 64;
  std::vector<std::vector<Variant>> copies;
  if (strings.empty()) return copies;
  copies.resize(kCopies);
  for (std::vector<Variant>& copy : copies) {
    copy.reserve(strings.size());
    for (const Variant& text : strings) {
      const size_t size = text.String().size();
      if (size == 0 || size > kMostCopiedTextBytes)
        copy.push_back(text);
      else
        copy.emplace_back(std::string(text.String()));
    }
  }
  return copies;
}

}  // namespace platform::xlsx::internal
