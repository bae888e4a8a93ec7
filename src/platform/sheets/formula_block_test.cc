// The blocks of array formulas and data tables another program wrote are kept whole, as
// the host keeps them: a change that would empty, overwrite, move or remove part of a
// block is refused with the host's message and changes nothing; one that takes a whole
// block dissolves it (or moves it whole).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sheets/snapshot.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace platform {
namespace {

const std::string kPartOfArray = "You can't change part of an array.";
const std::string kPartOfDataTable = "Cannot change part of a data table.";

// Puts a block of `kind` over `area`, its cells valued 1, 2, 3... row by row, as the
// reader puts a block it reads.
void PutBlock(Worksheet& sheet, const Area& area, FormulaBlock::Kind kind, const std::string& text) {
  auto block = std::make_shared<FormulaBlock>();
  block->kind = kind;
  block->rows = area.Rows();
  block->columns = area.Columns();
  const Formula formula = Formula::Opaque(text);
  double value = 0;
  for (int row = area.top; row <= area.bottom; ++row)
    for (int column = area.left; column <= area.right; ++column)
      sheet.RestoreOpaqueFormula(row, column, formula.InBlock({block, row - area.top, column - area.left}), ++value);
}

// An array over B1:C3, a data table over E1:E2 and an array of one cell in G1.
std::shared_ptr<Workbook> BookWithBlocks() {
  auto book = Workbook::Create("blocks.xlsx", SheetLimits::Modern(), 1);
  Worksheet& sheet = *book->GetWorksheet(1);
  PutBlock(sheet, {1, 2, 3, 3}, FormulaBlock::Kind::Array, "A1:A3*{1,2}");
  PutBlock(sheet, {1, 5, 2, 5}, FormulaBlock::Kind::DataTable, "TABLE(,A1)");
  PutBlock(sheet, {1, 7, 1, 7}, FormulaBlock::Kind::Array, "SUM(A1:A2)");
  return book;
}

TEST(FormulaBlockTest, PartOfABlockIsNeverChanged) {
  struct Case {
    const char* label;
    std::function<void(Worksheet&)> change;
    std::string refusal;
  };
  const Case kCases[] = {
      {"a value in one cell of the array", [](Worksheet& s) { s.GetRange("C2").SetValue(5.0); }, kPartOfArray},
      {"a column of the array cleared", [](Worksheet& s) { s.GetRange("B1:B3").ClearContents(); }, kPartOfArray},
      {"values over the array's edge", [](Worksheet& s) { s.GetRange("A3:B4").SetValue(0.0); }, kPartOfArray},
      {"a cell of the data table cleared", [](Worksheet& s) { s.GetRange("E2").ClearContents(); }, kPartOfDataTable},
      {"a row inserted through the array", [](Worksheet& s) { s.InsertRows(2, 1); }, kPartOfArray},
      {"a column of the array deleted", [](Worksheet& s) { s.DeleteColumns(3, 1); }, kPartOfArray},
      {"cells shifted down across the array's edge", [](Worksheet& s) { s.GetRange("C1:D1").Insert(Shift::Down); },
       kPartOfArray},
      {"rows deleted through the data table", [](Worksheet& s) { s.GetRange("E2:E3").Delete(Shift::Up); },
       kPartOfDataTable},
      {"a merge that empties part of the array", [](Worksheet& s) { s.GetRange("A1:B2").Merge(); }, kPartOfArray},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = BookWithBlocks();
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    try {
      c.change(*book->GetWorksheet(1));
      ADD_FAILURE() << "not refused";
    } catch (const HostError& refused) {
      EXPECT_EQ(refused.Number(), kErrObjectModel);
      EXPECT_EQ(std::string(refused.what()), c.refusal);
    }
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
  }
}

TEST(FormulaBlockTest, AChangeThatTakesWholeBlocksIsMade) {
  struct Case {
    const char* label;
    std::function<void(Worksheet&)> change;
    std::function<void(Worksheet&)> check;
  };
  const Case kCases[] = {
      {"the array cleared", [](Worksheet& s) { s.GetRange("B1:C3").ClearContents(); },
       [](Worksheet& s) {
         EXPECT_FALSE(s.Store().AnyFilled({1, 2, 3, 3}));
       }},
      {"the array cleared in two areas", [](Worksheet& s) { s.GetRange("B1:B3,C1:C3").ClearContents(); },
       [](Worksheet& s) {
         EXPECT_FALSE(s.Store().AnyFilled({1, 2, 3, 3}));
       }},
      {"a value over all the blocks", [](Worksheet& s) { s.GetRange("A1:G3").SetValue(0.0); },
       [](Worksheet& s) {
         EXPECT_FALSE(s.GetRange("C2").HasFormula());
         EXPECT_EQ(s.GetRange("E2").Value(), Variant(0.0));
       }},
      {"the array of one cell typed over", [](Worksheet& s) { s.GetRange("G1").SetValue(7.0); },
       [](Worksheet& s) { EXPECT_FALSE(s.GetRange("G1").HasFormula()); }},
      // The array moves whole, and is still kept whole where it went.
      {"rows inserted above", [](Worksheet& s) { s.InsertRows(1, 2); },
       [](Worksheet& s) {
         EXPECT_EQ(s.GetRange("C5").Value(), Variant(6.0));
         EXPECT_THROW(s.GetRange("C5").ClearContents(), HostError);
       }},
      {"the rows of every block deleted", [](Worksheet& s) { s.DeleteRows(1, 3); },
       [](Worksheet& s) { EXPECT_TRUE(s.Store().Empty()); }},
      // A copy cannot be calculated where it lands: it is the block's values.
      {"the array copied", [](Worksheet& s) { s.GetRange("B1:C3").Copy(s.GetRange("J1")); },
       [](Worksheet& s) {
         EXPECT_EQ(s.GetRange("K3").Value(), Variant(6.0));
         EXPECT_FALSE(s.GetRange("K3").HasFormula());
         EXPECT_TRUE(s.GetRange("C3").HasFormula());
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = BookWithBlocks();
    Worksheet& sheet = *book->GetWorksheet(1);
    EXPECT_NO_THROW(c.change(sheet));
    c.check(sheet);
  }
}

// A file may give only a block's first cell: the rest of the block, though empty, goes
// with it, and may not be pushed past the sheet's end.
TEST(FormulaBlockTest, ABlockIsNotPushedPastTheSheetsEnd) {
  auto book = Workbook::Create("end.xlsx", SheetLimits::Modern(), 1);
  Worksheet& sheet = *book->GetWorksheet(1);
  auto block = std::make_shared<FormulaBlock>();
  block->rows = 2;
  sheet.RestoreOpaqueFormula(1048575, 1, Formula::Opaque("B1:B2").InBlock({block}), 1.0);
  try {
    sheet.InsertRows(1, 1);
    ADD_FAILURE() << "not refused";
  } catch (const HostError& refused) {
    EXPECT_EQ(std::string(refused.what()), kPartOfArray);
  }
  EXPECT_EQ(sheet.GetRange("A1048575").Value(), Variant(1.0));
}

}  // namespace
}  // namespace platform
