// Files crafted to harm the reader (entity bombs, zip tricks, references off the sheet,
// absurd nesting) are refused with a message naming the file, never a crash or a hang.
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pugixml.hpp>

#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"
#include "platform/xlsx/xlsx_internal.h"

namespace platform {
namespace {

using xlsx_test::Parts;
using xlsx_test::ReadParts;
using xlsx_test::Replaced;
using xlsx_test::TempFolder;
using xlsx_test::WriteParts;

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every occurrence of `from` (in the local headers and the central directory alike)
// replaced by `to` of the same length: zip checksums cover the data, not the names.
std::string Patched(std::string bytes, const std::string& from, const std::string& to) {
  size_t found = 0;
  for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()), ++found)
    bytes.replace(at, from.size(), to);
  if (found == 0) ADD_FAILURE() << "not in the package: " << from;
  return bytes;
}

// `piece` over and over, to more than `bytes` bytes.
std::string Repeated(const std::string& piece, size_t bytes) {
  std::string out;
  out.reserve(bytes + piece.size());
  while (out.size() <= bytes) out += piece;
  return out;
}

class HostileFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), 2);
    book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("text"));
    book->GetWorksheet(1)->Cells(2, 2).SetConstant(2.0);
    SaveWorkbook(*book, good_);
    parts_ = ReadParts(good_);
  }

  // The file the case makes must be refused with a message holding its path and `reason`.
  void ExpectRefused(const std::string& label, const std::string& path, const std::string& reason) {
    try {
      LoadWorkbook(path);
      ADD_FAILURE() << label << ": opened";
    } catch (const HostError& error) {
      EXPECT_EQ(error.Number(), kErrObjectModel) << label;
      EXPECT_THAT(error.what(), ::testing::HasSubstr("'" + path + "'")) << label;
      EXPECT_THAT(error.what(), ::testing::HasSubstr(reason)) << label;
    }
  }

  TempFolder folder_;
  const std::string good_ = folder_ / "good.xlsx";
  Parts parts_;
};

TEST_F(HostileFileTest, DamagingPartsAreRefused) {
  const std::string kSheet = "xl/worksheets/sheet1.xml";
  const std::string kLaughs =
      "<?xml version=\"1.0\"?><!DOCTYPE worksheet [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;\">]>";
  std::string nested;
  for (int i = 0; i < 101; ++i) nested += "<x>";
  for (int i = 0; i < 101; ++i) nested += "</x>";
  struct Case {
    const char* label;
    std::string part;
    std::function<std::string(const std::string&)> change;
    const char* reason;
  };
  const Case kCases[] = {
      {"entity bomb", kSheet,
       [&](const std::string& x) { return kLaughs + Replaced(x.substr(x.find("?>") + 2), "<v>2</v>", "<v>&c;</v>"); },
       "the part xl/worksheets/sheet1.xml holds a document type declaration"},
      {"document type without entities", "xl/workbook.xml",
       [](const std::string& x) { return "<!DOCTYPE workbook>" + x.substr(x.find("?>") + 2); },
       "the part xl/workbook.xml holds a document type declaration"},
      {"external entity", "xl/sharedStrings.xml",
       [](const std::string& x) {
         return "<!DOCTYPE sst [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>" + x.substr(x.find("?>") + 2);
       },
       "holds a document type declaration"},
      {"nesting too deep", kSheet,
       [&](const std::string& x) { return Replaced(x, "</sheetData>", "</sheetData>" + nested); },
       "the part xl/worksheets/sheet1.xml nests elements more than 100 deep"},
      {"cell beyond the last column", kSheet,
       [](const std::string& x) { return Replaced(x, "r=\"B2\"", "r=\"XFE2\""); }, "XFE2"},
      {"row beyond the last row", kSheet,
       [](const std::string& x) {
         return Replaced(Replaced(x, "r=\"B2\"", "r=\"B1048577\""), "<row r=\"2\"", "<row r=\"1048577\"");
       },
       "1048577"},
      {"merged area off the sheet", kSheet,
       [](const std::string& x) {
         return Replaced(x, "</sheetData>", "</sheetData><mergeCells><mergeCell ref=\"A1:XFE3\"/></mergeCells>");
       },
       "sheet 'Sheet1' has a <mergeCell> at 'A1:XFE3', which is not on the sheet"},
      {"hyperlink off the sheet", kSheet,
       [](const std::string& x) {
         return Replaced(x, "</sheetData>",
                         "</sheetData><hyperlinks><hyperlink ref=\"A1048577\" location=\"A1\"/></hyperlinks>");
       },
       "sheet 'Sheet1' has a <hyperlink> at 'A1048577', which is not on the sheet"},
      {"filter off the sheet", kSheet,
       [](const std::string& x) { return Replaced(x, "</sheetData>", "</sheetData><autoFilter ref=\"A1:A\"/>"); },
       "sheet 'Sheet1' has a <autoFilter> at 'A1:A', which is not on the sheet"},
      // The parser would keep these as text, or end the text at the zero, where the file
      // meant something else.
      {"undeclared entity", "xl/sharedStrings.xml",
       [](const std::string& x) { return Replaced(x, "<t>text</t>", "<t>&lol;&amp;</t>"); },
       "the part xl/sharedStrings.xml is not well-formed XML (an '&' at offset"},
      {"bare '&'", "xl/workbook.xml",
       [](const std::string& x) { return Replaced(x, "name=\"Sheet2\"", "name=\"Sheet2 & more\""); },
       "the part xl/workbook.xml is not well-formed XML (an '&' at offset"},
      {"reference to character 0", "xl/sharedStrings.xml",
       [](const std::string& x) { return Replaced(x, "<t>text</t>", "<t>te&#0;xt</t>"); },
       "the part xl/sharedStrings.xml is not well-formed XML (a character reference at offset"},
      {"reference to a control character", "xl/sharedStrings.xml",
       [](const std::string& x) { return Replaced(x, "<t>text</t>", "<t>te&#1;xt</t>"); },
       "the part xl/sharedStrings.xml is not well-formed XML (a character reference at offset"},
      {"reference to a surrogate", "xl/workbook.xml",
       [](const std::string& x) { return Replaced(x, "name=\"Sheet2\"", "name=\"Sheet&#xD800;2\""); },
       "the part xl/workbook.xml is not well-formed XML (a character reference at offset"},
      {"reference to U+FFFE", "xl/sharedStrings.xml",
       [](const std::string& x) { return Replaced(x, "<t>text</t>", "<t>te&#xFFFE;xt</t>"); },
       "the part xl/sharedStrings.xml is not well-formed XML (a character reference at offset"},
      {"row lower than none", kSheet,
       [](const std::string& x) { return Replaced(x, "<row r=\"2\"", "<row r=\"2\" customHeight=\"1\" ht=\"-1\""); },
       "the part xl/worksheets/sheet1.xml: row 2 of sheet 'Sheet1' is -1 points high, which no row can be"},
      {"style that does not exist", kSheet,
       [](const std::string& x) { return Replaced(x, "r=\"B2\"", "r=\"B2\" s=\"7\""); },
       "cell format 7 that does not exist"},
      {"shared string that does not exist", "xl/sharedStrings.xml",
       [](const std::string& x) { return Replaced(x, "<si><t>text</t></si>", ""); },
       "shared string 0 that does not exist"},
      {"text longer than a cell can hold", "xl/sharedStrings.xml",
       [](const std::string& x) { return Replaced(x, "<t>text</t>", "<t>" + std::string(32768, 'x') + "</t>"); },
       "the part xl/sharedStrings.xml holds a text of more than 32767 characters, more than a cell can hold"},
      {"string item far past any text", "xl/sharedStrings.xml",
       [](const std::string& x) {
         return Replaced(x, "<t>text</t>", "<t>" + Repeated("x ", size_t{17} << 20) + "</t>");
       },
       "the part xl/sharedStrings.xml holds a string item of more than 16777216 bytes"},
      // Elements the reader would parse and never keep, packed a thousand times over.
      {"layout far past any sheet's, after the rows", kSheet,
       [](const std::string& x) {
         return Replaced(x, "</worksheet>", Repeated("<x/>", size_t{64} << 20) + "</worksheet>");
       },
       "the part xl/worksheets/sheet1.xml brings what the sheets hold beside their rows past 67108864 bytes"},
      {"layout far past any sheet's, before the rows", kSheet,
       [](const std::string& x) {
         return Replaced(x, "<sheetData", Repeated("<x/>", size_t{64} << 20) + "<sheetData");
       },
       "the part xl/worksheets/sheet1.xml brings what the sheets hold beside their rows past 67108864 bytes"},
      // The same, on parts the reader takes whole: a sheet without rows, and rows among
      // which stand comments, whose tree would leave them out.
      {"layout far past any sheet's, beside no rows", kSheet,
       [](const std::string& x) {
         const size_t rows = x.find("<sheetData>"), end = x.find("</sheetData>") + 12;
         return x.substr(0, rows) + "<sheetData/>" + Repeated("<x/>", size_t{64} << 20) + x.substr(end);
       },
       "the part xl/worksheets/sheet1.xml brings what the sheets hold beside their rows past 67108864 bytes"},
      {"comments among the rows", kSheet,
       [](const std::string& x) {
         return Replaced(x, "<row r=\"2\"", Repeated("<!--c-->", size_t{64} << 20) + "<row r=\"2\"");
       },
       "the part xl/worksheets/sheet1.xml brings what the sheets hold beside their rows past 67108864 bytes"},
      {"styles far past any book's", "xl/styles.xml",
       [](const std::string& x) { return Replaced(x, "<cellXfs", Repeated("<x/>", size_t{64} << 20) + "<cellXfs"); },
       "the part xl/styles.xml inflates to more than 67108864 bytes, far more than such a part takes"},
      {"more shared strings than the sheets could show", "xl/sharedStrings.xml",
       [](const std::string& x) {
         std::string items;
         for (int i = 0; i < 70000; ++i) items += "<si><t/></si>";
         return Replaced(x, "<si><t>text</t></si>", "<si><t>text</t></si>" + items);
       },
       "strings, more than the book's sheets could show"},
      {"active sheet that does not exist", "xl/workbook.xml",
       [](const std::string& x) { return Replaced(x, "activeTab=\"0\"", "activeTab=\"2\""); },
       "the active sheet is sheet 2 of 2 (counted from 0), which does not exist"},
      {"name of a sheet that does not exist", "xl/workbook.xml",
       [](const std::string& x) {
         return Replaced(x, "</sheets>",
                         "</sheets><definedNames><definedName name=\"rate\" localSheetId=\"2\">0.25</definedName>"
                         "</definedNames>");
       },
       "the name 'rate' belongs to sheet 2 of 2 (counted from 0), which does not exist"},
      {"name of a sheet below the first", "xl/workbook.xml",
       [](const std::string& x) {
         return Replaced(x, "</sheets>",
                         "</sheets><definedNames><definedName name=\"rate\" localSheetId=\"-2\">0.25</definedName>"
                         "</definedNames>");
       },
       "the name 'rate' belongs to sheet -2 of 2"},
  };
  for (const Case& c : kCases) {
    Parts parts = parts_;
    parts[c.part] = c.change(parts[c.part]);
    std::string path = folder_ / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    ExpectRefused(c.label, path, c.reason);
  }
}

// Blanks pack a thousand times over: a small file padded with them would otherwise fill
// memory with what no cell holds. Up to a megabyte in a row is read as written.
TEST_F(HostileFileTest, BlankPaddingIsRefusedWhereverItLies) {
  const std::string kSheet = "xl/worksheets/sheet1.xml";
  const size_t kMost = size_t{1} << 20;
  struct Case {
    const char* label;
    std::string part;
    std::string from;  // the padding goes in before this
    std::string blanks;
    bool refused;
  };
  const Case kCases[] = {
      {"between rows", kSheet, "<row r=\"2\"", std::string(kMost + 1, ' '), true},
      {"between rows, as much as may be", kSheet, "<row r=\"2\"", std::string(kMost, '\n'), false},
      {"inside a cell", kSheet, "<v>2</v>", std::string(kMost + 1, '\t'), true},
      {"before the rows", kSheet, "<sheetData", std::string(kMost + 1, ' '), true},
      {"after the rows", kSheet, "</worksheet>", std::string(kMost + 1, '\r'), true},
      {"between shared strings", "xl/sharedStrings.xml", "<si>", std::string(kMost + 1, ' '), true},
      {"in the workbook", "xl/workbook.xml", "<sheets>", std::string(kMost + 1, ' '), true},
  };
  for (const Case& c : kCases) {
    Parts parts = parts_;
    parts[c.part] = Replaced(parts[c.part], c.from, c.blanks + c.from);
    const std::string path = folder_ / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    if (c.refused) {
      ExpectRefused(c.label, path,
                    "the part " + c.part + " holds more than 1048576 blank bytes in a row, far more than any cell");
    } else {
      EXPECT_EQ(LoadWorkbook(path).book->GetWorksheet(1)->Cells(2, 2).Value(), Variant(2.0)) << c.label;
    }
  }
}

// What lies beside the rows is bounded by the book, not by each part: sheets each under
// the bound may not together take the reader past it, however many there are. A part
// measured in runs and then again whole counts once.
TEST_F(HostileFileTest, LayoutBesideTheRowsIsBoundedByTheBook) {
  auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), 4);
  for (int sheet = 1; sheet <= 4; ++sheet) book->GetWorksheet(sheet)->Cells(2, 2).SetConstant(2.0);
  const std::string saved = folder_ / "four.xlsx";
  SaveWorkbook(*book, saved);
  const Parts four = ReadParts(saved);
  struct Case {
    const char* label;
    int sheets;            // the first sheets padded
    size_t bytes;          // of padding before each one's rows
    bool comment_in_rows;  // which sends the part, once measured in runs, to be read whole
    const char* reason;    // "" when the book opens
  };
  const Case kCases[] = {
      {"four sheets of 17 MB, 68 MB in all", 4, size_t{17} << 20, false,
       "brings what the sheets hold beside their rows past 67108864 bytes, far more than any book's layout takes"},
      {"three sheets of 21 MB, 63 MB in all", 3, size_t{21} << 20, false, ""},
      {"one sheet of 40 MB, read in runs and then whole", 1, size_t{40} << 20, true, ""},
  };
  for (const Case& c : kCases) {
    Parts parts = four;
    for (int sheet = 1; sheet <= c.sheets; ++sheet) {
      std::string& part = parts[fmt::format("xl/worksheets/sheet{}.xml", sheet)];
      // One long attribute, quick to parse: what is measured is the text, not its tree.
      part = Replaced(part, "<sheetData", "<x a=\"" + std::string(c.bytes - 8, 'a') + "\"/><sheetData");
      if (c.comment_in_rows) part = Replaced(part, "<row r=\"2\"", "<!-- c --><row r=\"2\"");
    }
    const std::string path = folder_ / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    if (*c.reason != '\0')
      ExpectRefused(c.label, path, c.reason);
    else
      EXPECT_EQ(LoadWorkbook(path).book->GetWorksheet(c.sheets)->Cells(2, 2).Value(), Variant(2.0)) << c.label;
  }
}

// The part the refusal names is the first, in the book's order, at which what the sheets
// hold beside their rows passes the bound, however the threads reading them ran: the same
// on every open, and the same as when one thread reads them all.
TEST_F(HostileFileTest, TheBoundNamesTheSamePartOnEveryOpen) {
  constexpr int kSheets = 12;
  constexpr size_t kPadding = size_t{1} << 20;
  auto book = Workbook::Create("book.xlsx", SheetLimits::Modern(), kSheets);
  for (int sheet = 1; sheet <= kSheets; ++sheet) book->GetWorksheet(sheet)->Cells(2, 2).SetConstant(2.0);
  const std::string saved = folder_ / "twelve.xlsx";
  SaveWorkbook(*book, saved);
  Parts parts = ReadParts(saved);
  for (int sheet = 1; sheet <= kSheets; ++sheet) {
    std::string& part = parts[fmt::format("xl/worksheets/sheet{}.xml", sheet)];
    part = Replaced(part, "<sheetData", "<x a=\"" + std::string(kPadding, 'a') + "\"/><sheetData");
  }
  const std::string path = folder_ / "padded.xlsx";
  WriteParts(parts, path);
  // Two sheets and a half: the first two stay within it, the third passes it. Small
  // blocks let the threads take turns.
  const size_t bound = kPadding * 5 / 2;
  for (int threads : {1, 4}) {
    for (int run = 0; run < 20; ++run) {
      try {
        xlsx::LoadWorkbookWith(path, LoadOptions(),
                               {.threads = threads, .block_bytes = 4096, .most_bytes_beside_rows = bound});
        ADD_FAILURE() << "opened";
      } catch (const HostError& error) {
        EXPECT_THAT(error.what(),
                    ::testing::HasSubstr("the part xl/worksheets/sheet3.xml brings what the sheets hold beside their "
                                         "rows past 2621440 bytes"))
            << threads << " threads, run " << run;
      }
    }
  }
}

// Lets the XML parser have `budget` bytes in all while it lives, and no more, as if the
// process had run out of memory there.
class XmlMemoryBudget {
 public:
  explicit XmlMemoryBudget(size_t budget)
      : allocate_(pugi::get_memory_allocation_function()), deallocate_(pugi::get_memory_deallocation_function()) {
    left_ = budget;
    pugi::set_memory_management_functions(Allocate, deallocate_);
  }
  ~XmlMemoryBudget() { pugi::set_memory_management_functions(allocate_, deallocate_); }
  XmlMemoryBudget(const XmlMemoryBudget&) = delete;
  XmlMemoryBudget& operator=(const XmlMemoryBudget&) = delete;

 private:
  static void* Allocate(size_t size) {
    // As the parser's own allocation, which its deallocation frees.
    for (size_t left = left_.load(); left >= size;)
      if (left_.compare_exchange_weak(left, left - size)) return std::malloc(size);
    return nullptr;
  }

  static inline std::atomic<size_t> left_{0};
  pugi::allocation_function allocate_;
  pugi::deallocation_function deallocate_;
};

// Memory running out while a part's tree is built is no damage of the file: the open
// fails as it does wherever memory runs out, whichever part was being read.
TEST_F(HostileFileTest, RunningOutOfMemoryWhileAPartIsParsedSaysSo) {
  // A sheet of 20,000 cells read whole (a comment stands among its rows) takes some
  // megabytes of tree, the book's other parts a few pages of 32 KB each.
  Parts parts = parts_;
  std::string rows = "<!-- whole -->";
  for (int row = 3; row < 20003; ++row) rows += fmt::format("<row r=\"{0}\"><c r=\"A{0}\"><v>{0}</v></c></row>", row);
  parts["xl/worksheets/sheet1.xml"] =
      Replaced(parts["xl/worksheets/sheet1.xml"], "</sheetData>", rows + "</sheetData>");
  const std::string path = folder_ / "large.xlsx";
  WriteParts(parts, path);
  struct Case {
    const char* label;
    size_t budget;
  };
  const Case kCases[] = {
      {"at the first part", 0},
      {"in a sheet", size_t{1} << 20},
  };
  for (const Case& c : kCases) {
    XmlMemoryBudget budget(c.budget);
    try {
      LoadWorkbook(path);
      ADD_FAILURE() << c.label << ": opened";
    } catch (const HostError& error) {
      EXPECT_EQ(error.what(), "There is not enough memory to open '" + path + "'.") << c.label;
    }
  }
  EXPECT_EQ(LoadWorkbook(path).book->GetWorksheet(1)->Cells(20002, 1).Value(), Variant(20002.0));
}

// Some programs write activeTab="-1" for no sheet in particular; the desktop spreadsheet
// opens such a file on its first sheet, and so does the reader.
TEST_F(HostileFileTest, AnActiveSheetOfMinusOneIsTheFirst) {
  Parts parts = parts_;
  parts["xl/workbook.xml"] = Replaced(parts["xl/workbook.xml"], "activeTab=\"0\"", "activeTab=\"-1\"");
  std::string path = folder_ / "no_active.xlsx";
  WriteParts(parts, path);
  LoadedWorkbook loaded = LoadWorkbook(path);
  ASSERT_NE(loaded.book->ActiveSheet(), nullptr);
  EXPECT_EQ(loaded.book->ActiveSheet()->Index(), 1);
}

TEST_F(HostileFileTest, PackagesHoldingAPartTwiceAreRefused) {
  struct Case {
    const char* label;
    const char* second_name;  // added under a name of the same length, then renamed in the bytes
    const char* patched_to;
  };
  const Case kCases[] = {
      {"same name", "xl/workbooX.xml", "xl/workbook.xml"},
      {"same name in other case", "XL/WORKBOOK.XML", nullptr},
  };
  for (const Case& c : kCases) {
    Parts parts = parts_;
    parts[c.second_name] = Replaced(parts["xl/workbook.xml"], "name=\"Sheet1\"", "name=\"Other\"");
    std::string path = folder_ / (std::string(c.label) + ".xlsx");
    WriteParts(parts, path);
    if (c.patched_to) WriteBytes(path, Patched(ReadBytes(path), c.second_name, c.patched_to));
    ExpectRefused(c.label, path, "twice");
  }
}

// The size a zip entry declares is checked before inflating, and the bytes inflated are
// counted while reading: an entry that declares a small size and inflates to more than
// the limit is refused all the same.
TEST_F(HostileFileTest, AnEntryThatUnderstatesItsSizeIsRefused) {
  Parts parts = parts_;
  parts["xl/workbook.xml"] += std::string(5000, ' ');
  const std::string path = folder_ / "lying.xlsx";
  WriteParts(parts, path);
  std::string bytes = ReadBytes(path);
  const std::string name = "xl/workbook.xml";
  auto set_size = [&](size_t at) {  // a little-endian 32-bit size field
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(i == 0 ? 10 : 0);
  };
  int patched = 0;
  for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
    if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) set_size(at - 30 + 22), ++patched;
    if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) set_size(at - 46 + 24), ++patched;
  }
  ASSERT_EQ(patched, 2) << "the entry's local header and its central directory record";
  WriteBytes(path, bytes);

  xlsx::PartLimits limits;
  limits.max_size = 1000;
  xlsx::PackageReader reader(path, limits);
  try {
    reader.Read("xl/workbook.xml");
    ADD_FAILURE() << "read";
  } catch (const xlsx::PackageError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr("xl/workbook.xml inflates to more than 1000 bytes"));
  }
}

}  // namespace
}  // namespace platform
