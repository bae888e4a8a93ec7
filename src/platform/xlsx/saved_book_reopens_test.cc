// Whatever the writer writes, the reader opens: books of extreme but legal content (the
// longest cell texts, of one repeated letter, which pack hundreds of times; many sheets;
// many names; the longest formula) are saved and reopened, and come back equal. A reader
// whose limits refused its own writer's file would lose the user's book on the next open.
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/sheets/snapshot.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/test_support.h"
#include "platform/xlsx/workbook_file.h"

namespace platform {
namespace {

using xlsx_test::TempFolder;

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
