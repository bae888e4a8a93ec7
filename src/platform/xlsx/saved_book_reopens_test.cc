// Whatever the writer writes, the reader opens: books of extreme but legal content (the
// longest cell texts, of one repeated letter, which pack hundreds of times; many sheets;
// many names; the longest formula) are saved and reopened, and come back equal. A reader
// whose limits refused its own writer's file would lose the user's book on the next open.
#include <filesystem>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/sheets/snapshot.h"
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

constexpr int kLongestCellText = 32767;

TEST(SavedBookReopensTest, ExtremeButLegalBooksOpenAgainAsTheyWereSaved) {
  struct Case {
    const char* label;
    std::function<void(Workbook&)> fill;
  };
  const Case kCases[] = {
      // 640 distinct texts of 32,767 letters: a 20 MiB shared-strings part that deflate
      // packs some 200 times.
      {"longest texts of one letter",
       [](Workbook& book) {
         auto sheet = book.GetWorksheet(1);
         VariantArray texts(640, 1);
         for (long r = 1; r <= 640; ++r) texts(r, 1) = std::string(kLongestCellText - r, 'x') + "y";
         sheet->RangeOf(Area{1, 1, 640, 1}).SetConstant(Variant(std::move(texts)));
       }},
      {"one longest text in many cells",
       [](Workbook& book) {
         VariantArray texts(2000, 1);
         for (long r = 1; r <= 2000; ++r) texts(r, 1) = std::string(kLongestCellText, 'z');
         book.GetWorksheet(1)->RangeOf(Area{1, 1, 2000, 1}).SetConstant(Variant(std::move(texts)));
       }},
      {"many sheets",
       [](Workbook& book) {
         for (int i = 2; i <= 2000; ++i)
           book.AddWorksheet(nullptr, book.GetWorksheet(i - 1))->Cells(1, 1).SetConstant(1.0 * i);
       }},
      {"many names",
       [](Workbook& book) {
         for (int i = 1; i <= 20000; ++i)
           book.WorkbookNames().AddR1C1("name_" + std::to_string(i), "=Sheet1!R" + std::to_string(i) + "C1",
                                        i % 2 == 0);
       }},
      {"longest formula",
       [](Workbook& book) {
         std::string formula = "=1";
         while (formula.size() + 2 <= 8193) formula += "+1";
         book.GetWorksheet(1)->Cells(1, 1).SetFormula(Variant(formula));
       }},
  };
  for (const Case& c : kCases) {
    TempFolder folder;
    auto book = Workbook::Create("extreme.xlsx");
    c.fill(*book);
    const std::string path = folder / "extreme.xlsx";
    SaveWorkbook(*book, path);
    try {
      LoadedWorkbook reopened = LoadWorkbook(path);
      EXPECT_EQ(Differences(WorkbookSnapshot::Take(*book), WorkbookSnapshot::Take(*reopened.book)),
                std::vector<std::string>{})
          << c.label;
      EXPECT_EQ(reopened.warnings, std::vector<std::string>{}) << c.label;
    } catch (const HostError& error) {
      ADD_FAILURE() << c.label << ": the saved book does not open: " << error.what();
    }
  }
}

// A text whose bytes are not all UTF-8 opens as the cell holds it, each such byte the
// replacement character, is named in the notice, and is measured against what a cell
// holds as it is held: the book opens again after a save as it showed, and one that could
// not is refused at once. Every way of reading the sheet's cells reads it alike.
TEST(SavedBookReopensTest, TextsWithBytesThatAreNotUtf8AreMeasuredAsHeldAndReopenAsShown) {
  const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD
  const std::string kNotice =
      "the book holds texts with bytes that are not UTF-8 (sheet 'Sheet1'), shown and saved with the "
      "replacement character";
  const std::string kSheet = "xl/worksheets/sheet1.xml";
  enum class Place { kSharedString, kInlineString, kFormulasFigure, kFormulaText, kValueKeptAsText };
  struct Case {
    const char* label;
    Place place;
    std::string bytes;
    std::string held;        // what A1 holds; empty when the book is refused
    const char* refused_as;  // what the refusal says
  };
  std::string accented_and_bad;  // 12,767 characters of two bytes, 20,000 lone bytes
  for (int i = 0; i < 12767; ++i) accented_and_bad += "\xC3\xA9";
  std::string accented_and_marks = accented_and_bad;
  for (int i = 0; i < 20000; ++i) {
    accented_and_bad += "\xF8";
    accented_and_marks += kMark;
  }
  const std::string x = std::string(kLongestCellText - 1, 'x');
  const char* kSharedTooLong = "the part xl/sharedStrings.xml holds a text of more than 32767 characters";
  const char* kCellTooLong = "sheet 'Sheet1' A1 holds a text of more than 32767 characters";
  const Case kCases[] = {
      {"a short shared string", Place::kSharedString, "Caf\x94", "Caf" + kMark, ""},
      {"a short inline string", Place::kInlineString, "\xC3(x", kMark + "(x", ""},
      {"a formula's figure", Place::kFormulasFigure, "fig\xFF", "fig" + kMark, ""},
      {"a formula's text", Place::kFormulaText, "Caf\x94", "Caf" + kMark, ""},
      {"a value kept as text", Place::kValueKeptAsText, "1\x94", "1" + kMark, ""},
      {"a shared string at the limit once mended", Place::kSharedString, x + "\x94", x + kMark, ""},
      {"an inline string at the limit once mended", Place::kInlineString, x + "\x94", x + kMark, ""},
      // Bytes that look like more characters than they become (0xF8, like the lead of a
      // pair), or fewer (a cut sequence, like one character).
      {"a shared string past the limit by its bytes, within it once mended", Place::kSharedString, accented_and_bad,
       accented_and_marks, ""},
      {"a shared string past the limit once mended", Place::kSharedString, x + "x\x94", "", kSharedTooLong},
      {"a shared string whose cut sequence becomes three characters", Place::kSharedString,
       x.substr(1) + "\xF0\x9F\x98", "", kSharedTooLong},
      {"an inline string past the limit once mended", Place::kInlineString, x + "x\x94", "", kCellTooLong},
      {"an inline string past the limit", Place::kInlineString, x + "xx", "", kCellTooLong},
      {"a value kept as text past the limit", Place::kValueKeptAsText, x + "x\x94", "", kCellTooLong},
  };
  TempFolder folder;
  auto book = Workbook::Create("texts.xlsx");
  book->GetWorksheet(1)->Cells(1, 1).SetConstant(Variant("text"));
  const std::string good = folder / "good.xlsx";
  SaveWorkbook(*book, good);
  const Parts parts = ReadParts(good);
  const xlsx::SheetReading kWays[] = {{}, {.threads = 1, .through_ranges = true}};
  for (const Case& c : kCases) {
    Parts changed = parts;
    const std::string cell = "<c r=\"A1\" t=\"s\"><v>0</v></c>";
    switch (c.place) {
      case Place::kSharedString:
        changed["xl/sharedStrings.xml"] =
            Replaced(changed["xl/sharedStrings.xml"], "<t>text</t>", "<t>" + c.bytes + "</t>");
        break;
      case Place::kInlineString:
        changed[kSheet] =
            Replaced(changed[kSheet], cell, "<c r=\"A1\" t=\"inlineStr\"><is><t>" + c.bytes + "</t></is></c>");
        break;
      case Place::kFormulasFigure:
        changed[kSheet] = Replaced(changed[kSheet], cell, "<c r=\"A1\" t=\"str\"><f>B9</f><v>" + c.bytes + "</v></c>");
        break;
      case Place::kFormulaText:
        changed[kSheet] = Replaced(changed[kSheet], cell,
                                   "<c r=\"A1\" t=\"str\"><f>\"" + c.bytes + "\"</f><v>" + c.bytes + "</v></c>");
        break;
      case Place::kValueKeptAsText:
        changed[kSheet] = Replaced(changed[kSheet], cell, "<c r=\"A1\"><v>" + c.bytes + "</v></c>");
        break;
    }
    const std::string path = folder / "texts.xlsx";
    WriteParts(changed, path);
    for (const xlsx::SheetReading& way : kWays) {
      SCOPED_TRACE(std::string(c.label) + (way.through_ranges ? ", through ranges" : ", decoded"));
      if (c.held.empty()) {
        try {
          xlsx::LoadWorkbookWith(path, LoadOptions(), way);
          ADD_FAILURE() << "opened";
        } catch (const HostError& error) {
          EXPECT_THAT(error.what(), ::testing::HasSubstr(c.refused_as));
        }
        continue;
      }
      LoadedWorkbook loaded;
      try {
        loaded = xlsx::LoadWorkbookWith(path, LoadOptions(), way);
      } catch (const HostError& error) {
        ADD_FAILURE() << "refused: " << error.what();
        continue;
      }
      EXPECT_TRUE(loaded.book->GetWorksheet(1)->Cells(1, 1).Value() == Variant(c.held));
      EXPECT_THAT(loaded.warnings, ::testing::Contains(kNotice));
      const std::string saved = folder / "saved.xlsx";
      SaveWorkbook(*loaded.book, saved);
      try {
        LoadedWorkbook reopened = LoadWorkbook(saved);
        EXPECT_EQ(Differences(WorkbookSnapshot::Take(*loaded.book), WorkbookSnapshot::Take(*reopened.book)),
                  std::vector<std::string>{});
        EXPECT_EQ(reopened.warnings, std::vector<std::string>{});
      } catch (const HostError& error) {
        ADD_FAILURE() << "the saved book does not open: " << error.what();
      }
    }
  }
}

// The writer refuses a part the reader would refuse for its size, before touching the file.
TEST(SavedBookReopensTest, APartBeyondTheReadersSizeLimitIsNotCommitted) {
  TempFolder folder;
  xlsx::PartLimits limits;
  limits.max_size = 1000;
  xlsx::PackageWriter writer(1, limits);
  writer.Add("small.xml", std::string(1000, 'a'));
  writer.Add("large.xml", std::string(1001, 'a'));
  try {
    writer.Commit(folder / "book.xlsx");
    ADD_FAILURE() << "committed";
  } catch (const xlsx::PackageError& error) {
    EXPECT_STREQ(error.what(),
                 "the part large.xml would hold 1001 bytes, more than the 1000 a file may hold in one part");
  }
  EXPECT_FALSE(std::filesystem::exists(folder / "book.xlsx"));
}

}  // namespace
}  // namespace platform
