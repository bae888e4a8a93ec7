#include "platform/sheets/cell_move.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/sheets/snapshot.h"
#include "platform/sheets/validation.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

const std::string kPartOfArray = "You can't change part of an array.";
const std::string kPartOfMergedCell = "Cannot change part of a merged cell.";

// A book of two sheets whose Sheet1 D1:D2 hold =A1+1 and =D1*2, read from both sheets and
// from a name; D1 takes a list.
std::shared_ptr<Workbook> BookReadingD1D2() {
  auto book = Workbook::Create("move.xlsx", SheetLimits::Modern(), 2);
  Worksheet& one = *book->GetWorksheet(1);
  one.GetRange("A1").SetValue(Variant(5.0));
  one.GetRange("D1").SetFormula(Variant("=A1+1"));
  one.GetRange("D2").SetFormula(Variant("=D1*2"));
  one.GetRange("G1").SetFormula(Variant("=D1*2"));
  one.GetRange("H1").SetFormula(Variant("=SUM(D1:D2)"));
  one.GetRange("H2").SetFormula(Variant("=SUM(D1:D3)"));
  one.GetRange("H3").SetFormula(Variant("=$D$1"));
  book->GetWorksheet(2)->GetRange("A1").SetFormula(Variant("=Sheet1!D1"));
  book->WorkbookNames().Add("Moved", "=Sheet1!$D$1:$D$2");
  ValidationRule list;
  list.formula1 = "a,b";
  one.GetRange("D1").SetValidation(list);
  return book;
}

Range At(Workbook& book, const std::string& sheet_and_address) {
  const size_t bang = sheet_and_address.find('!');
  return book.GetWorksheet(sheet_and_address.substr(0, bang))->GetRange(sheet_and_address.substr(bang + 1));
}

// The moved cells keep their formulas' texts; every reference lying wholly within the block
// follows it, one that only meets it stays; moving them back is exact.
TEST(CellMoveTest, ReferencesToTheMovedCellsFollowThem) {
  struct Case {
    const char* label;
    const char* from;
    const char* to;
    std::vector<std::pair<std::string, std::string>> formulas;  // cell -> formula after the move
    std::string name;                                           // what Moved refers to after it
  };
  const Case kCases[] = {
      {"within the sheet",
       "Sheet1!D1:D2",
       "Sheet1!F3",
       {{"Sheet1!F3", "=A1+1"},
        {"Sheet1!F4", "=F3*2"},
        {"Sheet1!G1", "=F3*2"},
        {"Sheet1!H1", "=SUM(F3:F4)"},
        {"Sheet1!H2", "=SUM(D1:D3)"},
        {"Sheet1!H3", "=$F$3"},
        {"Sheet2!A1", "=Sheet1!F3"}},
       "=Sheet1!$F$3:$F$4"},
      {"one cell of the pair",
       "Sheet1!D1",
       "Sheet1!F3",
       {{"Sheet1!F3", "=A1+1"}, {"Sheet1!D2", "=F3*2"}, {"Sheet1!H1", "=SUM(D1:D2)"}, {"Sheet2!A1", "=Sheet1!F3"}},
       "=Sheet1!$D$1:$D$2"},
      {"one row down, onto itself",
       "Sheet1!D1:D2",
       "Sheet1!D2",
       {{"Sheet1!D2", "=A1+1"}, {"Sheet1!D3", "=D2*2"}, {"Sheet1!G1", "=D2*2"}, {"Sheet1!H1", "=SUM(D2:D3)"}},
       "=Sheet1!$D$2:$D$3"},
      {"onto another sheet",
       "Sheet1!D1:D2",
       "Sheet2!F3",
       {{"Sheet2!F3", "=Sheet1!A1+1"},
        {"Sheet2!F4", "=F3*2"},
        {"Sheet1!G1", "=Sheet2!F3*2"},
        {"Sheet1!H1", "=SUM(Sheet2!F3:F4)"},
        {"Sheet1!H2", "=SUM(D1:D3)"},
        {"Sheet2!A1", "=Sheet2!F3"}},
       "=Sheet2!$F$3:$F$4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = BookReadingD1D2();
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    CellMove move(At(*book, c.from), At(*book, c.to), WriteOrigin::Code);
    move.Make();
    for (const auto& [cell, formula] : c.formulas) EXPECT_EQ(At(*book, cell).Formula(), Variant(formula)) << cell;
    EXPECT_EQ(book->WorkbookNames().Item("Moved")->RefersTo(), c.name);
    EXPECT_FALSE(At(*book, "Sheet1!D1").HasFormula());
    move.PutBack();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
  }
}

// What read the cells a block lands on reads cells that are gone: a reference lying wholly
// within them turns into #REF! in formulas (the moved ones too), names and validation
// rules, on any sheet; one that only meets them reads what landed; one lying within the
// block follows it even where the block overlaps where it lands. Moving back is exact.
TEST(CellMoveTest, ReferencesToWhereTheCellsLandBecomeRefErrors) {
  auto book = Workbook::Create("move.xlsx", SheetLimits::Modern(), 2);
  Worksheet& one = *book->GetWorksheet(1);
  Worksheet& two = *book->GetWorksheet(2);
  // Sheet1!A1:A2 is the block; D5:D6 of both sheets are where it may land.
  one.GetRange("A1").SetValue(Variant(1.0));
  one.GetRange("A2").SetFormula(Variant("=A1+D6+Sheet2!D6"));
  for (Worksheet* sheet : {&one, &two}) {
    sheet->GetRange("D5").SetValue(Variant(100.0));
    sheet->GetRange("D6").SetValue(Variant(200.0));
    sheet->GetRange("F1").SetFormula(Variant("=D5"));
    sheet->GetRange("F2").SetFormula(Variant("=SUM(D4:D6)"));
    sheet->GetRange("F3").SetFormula(Variant("=SUM($D$5:$D$6)*2"));
  }
  one.GetRange("G1").SetFormula(Variant("=Sheet2!D5"));
  two.GetRange("G1").SetFormula(Variant("=Sheet1!D5"));
  one.GetRange("G2").SetFormula(Variant("=A2+A3"));
  book->WorkbookNames().Add("land", "=Sheet1!$D$5");
  ValidationRule below;
  below.type = ValidationType::Custom;
  below.formula1 = "=H1<D5";
  one.GetRange("H1").SetValidation(below);

  struct Case {
    const char* label;
    const char* to;
    std::vector<std::pair<std::string, std::string>> formulas;  // cell -> formula after the move
    std::string land;                                           // what land refers to after it
    std::string rule;                                           // Sheet1!H1's rule after it
  };
  const Case kCases[] = {
      {"within the sheet",
       "Sheet1!D5",
       {{"Sheet1!D6", "=D5+#REF!+Sheet2!D6"},
        {"Sheet1!F1", "=#REF!"},
        {"Sheet1!F2", "=SUM(D4:D6)"},
        {"Sheet1!F3", "=SUM(#REF!)*2"},
        {"Sheet2!F1", "=D5"},
        {"Sheet2!G1", "=Sheet1!#REF!"},
        {"Sheet1!G1", "=Sheet2!D5"}},
       "=Sheet1!#REF!",
       "=H1<#REF!"},
      {"onto another sheet",
       "Sheet2!D5",
       {{"Sheet2!D6", "=D5+Sheet1!D6+Sheet2!#REF!"},
        {"Sheet2!F1", "=#REF!"},
        {"Sheet2!F2", "=SUM(D4:D6)"},
        {"Sheet2!F3", "=SUM(#REF!)*2"},
        {"Sheet1!G1", "=Sheet2!#REF!"},
        {"Sheet1!F1", "=D5"},
        {"Sheet2!G1", "=Sheet1!D5"}},
       "=Sheet1!$D$5",
       "=H1<D5"},
      // A2 is in the block and where it lands: a reference to it follows the block.
      {"one row down, onto itself",
       "Sheet1!A2",
       {{"Sheet1!A3", "=A2+D6+Sheet2!D6"}, {"Sheet1!G2", "=A3+#REF!"}, {"Sheet1!F1", "=D5"}},
       "=Sheet1!$D$5",
       "=H1<D5"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    CellMove move(At(*book, "Sheet1!A1:A2"), At(*book, c.to), WriteOrigin::Code);
    move.Make();
    for (const auto& [cell, formula] : c.formulas) EXPECT_EQ(At(*book, cell).Formula(), Variant(formula)) << cell;
    EXPECT_EQ(book->WorkbookNames().Item("land")->RefersTo(), c.land);
    EXPECT_EQ(one.ValidationAt(1, 8)->formula1, c.rule);
    move.PutBack();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
  }
}

// Formats, merged areas, hyperlinks and validation go with the cells; their old place is
// left empty and what stood at the destination is gone.
TEST(CellMoveTest, TheCellsTakeTheirFormatsMergedAreasHyperlinksAndValidationAlong) {
  auto book = Workbook::Create("move.xlsx", SheetLimits::Modern(), 1);
  Worksheet& sheet = *book->GetWorksheet(1);
  sheet.GetRange("B1").SetValue(Variant("merged"));
  sheet.GetRange("B1:C1").Merge();
  sheet.GetRange("B1").SetFontBold(true);
  sheet.GetRange("C2").AddHyperlink("https://example.com/");
  sheet.GetRange("F6").SetFontItalic(true);
  sheet.GetRange("F5:G5").Merge();
  // Each cell of C1:C4 takes only what exceeds the cell to its left; F6 had a list.
  ValidationRule above;
  above.type = ValidationType::Custom;
  above.formula1 = "=C1>B1";
  sheet.GetRange("C1:C4").SetValidation(above);
  ValidationRule list;
  list.formula1 = "a,b";
  sheet.GetRange("F6").SetValidation(list);
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);

  CellMove move(sheet.GetRange("B1:C2"), sheet.GetRange("F5"), WriteOrigin::Code);
  move.Make();
  EXPECT_EQ(sheet.GetRange("F5").Value(), Variant("merged"));
  EXPECT_TRUE(sheet.GetRange("F5").FontBold());
  EXPECT_EQ(sheet.GetRange("G5").MergeArea().Address(), "$F$5:$G$5");
  EXPECT_FALSE(sheet.GetRange("F6").FontItalic());
  ASSERT_EQ(sheet.Hyperlinks().size(), 1u);
  EXPECT_EQ(sheet.Hyperlinks()[0].anchor, Area::Cell(6, 7));
  EXPECT_TRUE(sheet.GetRange("B1").Value().IsEmpty());
  EXPECT_FALSE(sheet.GetRange("B1").FontBold());
  EXPECT_FALSE(sheet.GetRange("B1").MergeCells());
  // The moved cells G5:G6 read the moved cells to their left; C3 reads B3, as it did.
  EXPECT_EQ(sheet.ValidationAt(5, 7)->formula1, "=G5>F5");
  EXPECT_EQ(sheet.ValidationAt(6, 7)->type, ValidationType::Custom);
  EXPECT_EQ(sheet.ValidationAt(3, 3)->formula1, "=C3>B3");
  EXPECT_FALSE(sheet.ValidationAt(1, 3).has_value());
  EXPECT_FALSE(sheet.ValidationAt(6, 6).has_value());
  int left = 0;
  sheet.ForEachCell(sheet.GetRange("B1:C2").FirstArea(), [&](int, int, const Cell&) { ++left; });
  EXPECT_EQ(left, 0);

  move.PutBack();
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
}

// A block of an array formula moves whole, as the block it is; part of one, or of a merged
// area, is neither moved nor overwritten, and a refused move changes nothing.
TEST(CellMoveTest, BlocksAndMergedAreasMoveWholeOrNotAtAll) {
  auto book = Workbook::Create("move.xlsx", SheetLimits::Modern(), 1);
  Worksheet& sheet = *book->GetWorksheet(1);
  auto block = std::make_shared<FormulaBlock>();
  block->rows = 2;
  const Formula array = Formula::ParseA1("=A1:A2*B1:B2", sheet.ContextAt(1, 3));
  sheet.RestoreOpaqueFormula(1, 3, array.InBlock({block, 0, 0}), Variant(3.0));
  sheet.RestoreOpaqueFormula(2, 3, array.InBlock({block, 1, 0}), Variant(8.0));
  sheet.GetRange("H1:I1").Merge();
  sheet.GetRange("D5").SetLocked(false);

  struct Refusal {
    const char* label;
    const char* from;
    const char* to;
    std::string message;
  };
  const Refusal kRefusals[] = {
      {"part of the array cut", "C2:C3", "E5", kPartOfArray},
      {"onto part of the array", "A1:A2", "C2", kPartOfArray},
      {"part of a merged area cut", "H1", "E5", kPartOfMergedCell},
      {"onto part of a merged area", "A1", "I1", kPartOfMergedCell},
  };
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  for (const Refusal& r : kRefusals) {
    try {
      CellMove(sheet.GetRange(r.from), sheet.GetRange(r.to), WriteOrigin::Code).Make();
      ADD_FAILURE() << r.label;
    } catch (const HostError& e) {
      EXPECT_EQ(e.what(), r.message) << r.label;
    }
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{}) << r.label;
  }

  // The array moved one row down overwrites part of where it stood.
  sheet.GetRange("C1:C2").Cut(sheet.GetRange("C2"));
  EXPECT_TRUE(sheet.GetRange("C1").Value().IsEmpty());
  EXPECT_EQ(sheet.GetRange("C2").Formula(), Variant("=A1:A2*B1:B2"));
  EXPECT_EQ(sheet.GetRange("C3").Value(), Variant(8.0));
  EXPECT_THROW(sheet.GetRange("C3").ClearContents(), HostError);
  sheet.GetRange("C2:C3").Cut(sheet.GetRange("E5"));
  EXPECT_EQ(sheet.GetRange("E5").Formula(), Variant("=A1:A2*B1:B2"));
  EXPECT_EQ(sheet.GetRange("E6").Value(), Variant(8.0));
  ASSERT_NE(sheet.CellAt(6, 5)->formula->Block(), nullptr);
  EXPECT_EQ(sheet.CellAt(6, 5)->formula->Block()->Cells(6, 5), (Area{5, 5, 6, 5}));

  // On a protected sheet the user moves unlocked cells onto unlocked cells only.
  sheet.GetRange("A1").SetValue(Variant(1.0));
  sheet.GetRange("A1").SetLocked(false);
  sheet.Protect();
  EXPECT_THROW(CellMove(sheet.GetRange("A1"), sheet.GetRange("D6"), WriteOrigin::User), HostError);
  EXPECT_THROW(CellMove(sheet.GetRange("B1"), sheet.GetRange("D5"), WriteOrigin::User), HostError);
  CellMove(sheet.GetRange("A1"), sheet.GetRange("D5"), WriteOrigin::User).Make();
  EXPECT_EQ(sheet.GetRange("D5").Value(), Variant(1.0));
}

}  // namespace
}  // namespace platform
