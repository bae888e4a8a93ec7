// The blocks of array formulas and data tables another program wrote are kept whole, as
// the host keeps them: a change that would empty, overwrite, move or remove part of a
// block is refused with the host's message and changes nothing; one that takes a whole
// block dissolves it (or moves it whole).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/formula/reference.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace platform {
namespace {

const std::string kPartOfArray = "You can't change part of an array.";
const std::string kPartOfDataTable = "Cannot change part of a data table.";

// Puts a block of `kind` over `area`, its cells valued 1, 2, 3... row by row, as the
// reader puts a block it reads: its formula `text` read at its first cell, or kept as
// written where the model cannot read it.
void PutBlock(Worksheet& sheet, const Area& area, FormulaBlock::Kind kind, const std::string& text) {
  auto block = std::make_shared<FormulaBlock>();
  block->kind = kind;
  block->rows = area.Rows();
  block->columns = area.Columns();
  Formula formula = Formula::Opaque(text);
  try {
    formula = Formula::ParseA1("=" + text, sheet.ContextAt(area.top, area.left));
  } catch (const FormulaSyntaxError&) {
  }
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

// A block's formula follows the cells it reads wherever a change takes them, in every cell
// of the block, as any formula does; the block stays whole with the figures it holds.
TEST(FormulaBlockTest, ABlocksFormulaFollowsTheCellsItReads) {
  struct Expected {
    const char* cell;
    std::string formula;
    double value;
  };
  struct Case {
    const char* label;
    std::function<void(Workbook&)> change;
    std::vector<Expected> cells;
  };
  auto sheet = [](Workbook& book) -> Worksheet& { return *book.GetWorksheet("Sheet1"); };
  auto other = [](Workbook& book) -> Worksheet& { return *book.GetWorksheet("Other"); };
  const std::string sum = "=SUM(A1:A6*Other!A1:A6)+Other!Rate";
  const Case kCases[] = {
      {"the cells it reads cut to J1",
       [&](Workbook& b) { sheet(b).GetRange("A1:A3").Cut(sheet(b).GetRange("J1")); },
       {{"B1", "=J1:J3*2", 1}, {"B3", "=J1:J3*2", 3}, {"F3", "=TABLE(,J1)", 2}, {"D1", sum, 1}}},
      {"rows inserted above it",
       [&](Workbook& b) { sheet(b).InsertRows(1, 2); },
       {{"B5", "=A3:A5*2", 3}, {"D3", "=SUM(A3:A8*Other!A1:A6)+Other!Rate", 1}, {"F5", "=TABLE(,A3)", 2}}},
      {"a row inserted under the arrays, among the cells one reads",
       [&](Workbook& b) { sheet(b).InsertRows(5, 1); },
       {{"B3", "=A1:A3*2", 3}, {"D1", "=SUM(A1:A7*Other!A1:A6)+Other!Rate", 1}}},
      {"a row inserted on the other sheet it reads",
       [&](Workbook& b) { other(b).InsertRows(1, 1); },
       {{"D1", "=SUM(A1:A6*Other!A2:A7)+Other!Rate", 1}}},
      {"the column it reads deleted",
       [&](Workbook& b) { sheet(b).DeleteColumns(1, 1); },
       {{"A3", "=#REF!*2", 3}, {"C1", "=SUM(#REF!*Other!A1:A6)+Other!Rate", 1}, {"E3", "=TABLE(,#REF!)", 2}}},
      {"the other sheet renamed",
       [&](Workbook& b) { other(b).SetName("Rates"); },
       {{"D1", "=SUM(A1:A6*Rates!A1:A6)+Rates!Rate", 1}}},
      {"the other sheet deleted", [&](Workbook& b) { other(b).Delete(); }, {{"D1", "=SUM(A1:A6*#REF!)+#REF!", 1}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = Workbook::Create("follow.xlsx", SheetLimits::Modern(), 2);
    Worksheet& s = *book->GetWorksheet(1);
    book->GetWorksheet(2)->SetName("Other");
    book->GetWorksheet(2)->SheetNames().Add("Rate", "=Other!$B$1");
    for (int row = 1; row <= 6; ++row) s.Cells(row, 1).SetValue(double(row));
    PutBlock(s, {1, 2, 3, 2}, FormulaBlock::Kind::Array, "A1:A3*2");
    PutBlock(s, {1, 4, 1, 4}, FormulaBlock::Kind::Array, "SUM(A1:A6*Other!A1:A6)+Other!Rate");
    PutBlock(s, {2, 6, 3, 6}, FormulaBlock::Kind::DataTable, "TABLE(,A1)");
    c.change(*book);
    for (const Expected& e : c.cells) {
      SCOPED_TRACE(e.cell);
      EXPECT_EQ(s.GetRange(e.cell).Formula(), Variant(e.formula));
      EXPECT_EQ(s.GetRange(e.cell).Value(), Variant(e.value));
      const Cell* cell = s.CellAt(s.GetRange(e.cell).Row(), s.GetRange(e.cell).Column());
      ASSERT_TRUE(cell != nullptr && cell->HasFormula());
      EXPECT_NE(cell->formula->Block(), nullptr);
      EXPECT_TRUE(cell->formula->KeepsValue());
    }
  }
}

// A block whose formula the model could not read cannot follow a change: one that could
// reach its references is refused, changing nothing; one that cannot is made.
TEST(FormulaBlockTest, AChangeAnUnreadBlockCannotFollowIsRefused) {
  const std::string kRefused =
      "Cannot make this change: the array formula in Sheet1!B1:B2 could not be read, so its references would "
      "not follow it.";
  struct Case {
    const char* label;
    std::string text;  // the block's formula over Sheet1!B1:B2
    std::function<void(Workbook&)> change;
    bool refused;
  };
  auto sheet = [](Workbook& book, int index) -> Worksheet& { return *book.GetWorksheet(index); };
  const std::string across = "SUM(Sheet2:Sheet3!A1:A2)*{1;2}";  // across sheets: not read
  const std::string own = "A1:A2*" + std::string(8200, '1');    // too long to read
  const auto cut_on_sheet2 = [&](Workbook& b) { sheet(b, 2).GetRange("A1").Cut(sheet(b, 2).GetRange("J1")); };
  const Case kCases[] = {
      {"rows inserted on its sheet", own, [&](Workbook& b) { sheet(b, 1).InsertRows(9, 1); }, true},
      {"columns deleted on its sheet", own, [&](Workbook& b) { sheet(b, 1).DeleteColumns(9, 1); }, true},
      {"cells shifted on its sheet", own, [&](Workbook& b) { sheet(b, 1).GetRange("A1").Insert(Shift::Down); }, true},
      {"cells of its sheet cut", own, [&](Workbook& b) { sheet(b, 1).GetRange("A1").Cut(sheet(b, 1).GetRange("J1")); },
       true},
      {"itself cut to another sheet", own,
       [&](Workbook& b) { sheet(b, 1).GetRange("B1:B2").Cut(sheet(b, 2).GetRange("B1")); }, true},
      {"rows inserted on a sheet it names", across, [&](Workbook& b) { sheet(b, 2).InsertRows(1, 1); }, true},
      {"a sheet it names renamed", across, [&](Workbook& b) { sheet(b, 3).SetName("Mar"); }, true},
      {"a sheet it names deleted", across, [&](Workbook& b) { sheet(b, 2).Delete(); }, true},
      {"its sheet copied", across, [&](Workbook& b) { sheet(b, 1).Copy(nullptr, b.GetWorksheet(3)); }, true},
      {"rows inserted on a sheet it cannot name", own, [&](Workbook& b) { sheet(b, 2).InsertRows(1, 1); }, false},
      {"a sheet renamed that it cannot name", own, [&](Workbook& b) { sheet(b, 2).SetName("Feb"); }, false},
      {"cells cut onto its sheet", own,
       [&](Workbook& b) { sheet(b, 2).GetRange("A1").Cut(sheet(b, 1).GetRange("J1")); }, true},
      {"itself overwritten by a cut", own,
       [&](Workbook& b) { sheet(b, 1).GetRange("J1:J2").Cut(sheet(b, 1).GetRange("B1")); }, false},
      {"its own sheet deleted", across, [&](Workbook& b) { sheet(b, 1).Delete(); }, false},
      // Sheet2 of the book linked as [1] (Book.xlsx) is not this book's Sheet2.
      {"a sheet of its name in a book by number cut", "SUM([1]Sheet2!A1)*SUM(Table1[x])", cut_on_sheet2, false},
      {"a sheet of its name in a book by name cut", "SUM([Book.xlsx]Sheet2!A1:A2)*SUM(Table1[x])", cut_on_sheet2,
       false},
      {"a sheet of its name in a book by path cut", "SUM('dir/[Book.xlsx]Sheet2'!A1)*SUM(Table1[x])", cut_on_sheet2,
       false},
      {"its own sheet after another book's cut", "SUM([1]Sheet3!A1,Sheet2!A1)*SUM(Table1[x])", cut_on_sheet2, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = Workbook::Create("unread.xlsx", SheetLimits::Modern(), 3);
    std::vector<LinkedBook> links(1);  // [1] of its formulas
    links[0].target = links[0].name = "Book.xlsx";
    book->SetLinks(links);
    PutBlock(sheet(*book, 1), {1, 2, 2, 2}, FormulaBlock::Kind::Array, c.text);
    ASSERT_TRUE(sheet(*book, 1).CellAt(1, 2)->formula->IsOpaque());
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    try {
      c.change(*book);
      EXPECT_FALSE(c.refused) << "not refused";
    } catch (const HostError& refused) {
      EXPECT_TRUE(c.refused) << refused.what();
      EXPECT_EQ(refused.Number(), kErrObjectModel);
      EXPECT_EQ(std::string(refused.what()), kRefused);
      EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    }
  }
}

// Only a change that could reach what an unread block reads waits for it: one made where
// the block stands, to a sheet its text names (quoted or not, in any case, by its own
// book's name or through a range of sheets), or, from another open book, to a book its
// text names (in brackets, by a path's file name, by the number its file gives the book).
// A structured reference names no sheet and no book. Elsewhere the change is made and the
// block keeps its text as written.
TEST(FormulaBlockTest, AnUnreadBlockRefusesOnlyAChangeThatCouldReachWhatItReads) {
  struct OpenBooks : OpenWorkbooks {
    std::vector<std::shared_ptr<Workbook>> books;
    std::shared_ptr<Workbook> FindOpen(const std::string& name) const override {
      for (const auto& book : books)
        if (book->Name() == name) return book;
      return nullptr;
    }
    std::vector<std::shared_ptr<Workbook>> AllOpen() const override { return books; }
  };
  struct Case {
    const char* label;
    bool other_book;      // the block stands in Parse.xlsx!S, else in Accounts.xlsx!`sheet`
    const char* sheet;    // of Accounts.xlsx
    std::string text;     // the block's formula over B1:B2
    bool rows_refused;    // rows inserted on Accounts.xlsx!'My Bank'
    bool rename_refused;  // that sheet renamed, which changes only its name
  };
  const Case kCases[] = {
      {"a table's column, on the changed sheet", false, "My Bank", "SUM(Table1[Amount])*{1;2}", true, false},
      {"a table's column, on another sheet", false, "Other", "SUM(Table1[Amount])*{1;2}", false, false},
      {"a table's column, in another book", true, "", "SUM(Table1[Amount])*{1;2}", false, false},
      {"a column of this row of a table", true, "", "SUM(Table1[[#This Row],[Amount]])+[@x]", false, false},
      {"the changed sheet quoted", false, "Other", "SUM('My Bank'!E11:E13*Table1[x])", true, true},
      {"the changed sheet in another case", false, "Other", "SUM('MY BANK'!E1*Table1[x])", true, true},
      {"the changed sheet by its own book's name", false, "Other", "SUM('[accounts.xlsx]My Bank'!E1*Table1[x])", true,
       true},
      {"a range of sheets", false, "Other", "SUM(Current:Other!E1)*Table1[x]", true, true},
      {"another sheet", false, "Other", "SUM(Current!E1*Other!E2*Table1[x])", false, false},
      {"a sheet of the same name in another book", false, "Other", "SUM('[Else.xlsx]My Bank'!E1*Table1[x])", false,
       false},
      {"the sheet's name in a text", false, "Other", "LEN(\"'My Bank'!E1\")*Table1[x]", false, false},
      {"the changed book before another of its sheets", true, "", "SUM([Accounts.xlsx]Current!E1*Table1[x])", true,
       true},
      {"the changed book by its path", true, "", "SUM('C:\\Books\\[ACCOUNTS.XLSX]My Bank'!E1*Table1[x])", true, true},
      {"the changed book by its file name", true, "", "Accounts.xlsx!Total*Table1[x]", true, true},
      {"the changed book by its number", true, "", "SUM('[2]My Bank'!E1*Table1[x])", true, true},
      {"another book by its number", true, "", "SUM([1]Current!E1*Table1[x])", false, false},
      {"another book", true, "", "SUM([Else.xlsx]Current!E1*Table1[x])", false, false},
  };
  for (const Case& c : kCases) {
    for (const bool rename : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (rename ? ", sheet renamed" : ", rows inserted"));
      const bool refusal = rename ? c.rename_refused : c.rows_refused;
      OpenBooks open;
      auto accounts = Workbook::Create("Accounts.xlsx", SheetLimits::Modern(), 3);
      auto parse = Workbook::Create("Parse.xlsx", SheetLimits::Modern(), 1);
      for (const auto& book : {accounts, parse}) {
        open.books.push_back(book);
        book->SetOpenWorkbooks(&open);
      }
      accounts->GetWorksheet(1)->SetName("Current");
      accounts->GetWorksheet(2)->SetName("My Bank");
      accounts->GetWorksheet(3)->SetName("Other");
      parse->GetWorksheet(1)->SetName("S");
      std::vector<LinkedBook> links(2);  // [1] and [2] of its formulas
      links[0].target = links[0].name = "Else.xlsx";
      links[1].target = links[1].name = "Accounts.xlsx";
      parse->SetLinks(links);
      Worksheet& holder = c.other_book ? *parse->GetWorksheet(1) : *accounts->GetWorksheet(c.sheet);
      PutBlock(holder, {1, 2, 2, 2}, FormulaBlock::Kind::Array, c.text);
      ASSERT_TRUE(holder.CellAt(1, 2)->formula->IsOpaque());
      const WorkbookSnapshot before = WorkbookSnapshot::Take(*accounts), before_parse = WorkbookSnapshot::Take(*parse);
      try {
        Worksheet& changed = *accounts->GetWorksheet("My Bank");
        if (rename)
          changed.SetName("Main");
        else
          changed.InsertRows(1, 1);
        EXPECT_FALSE(refusal) << "not refused";
        EXPECT_EQ(holder.GetRange("B2").Formula(), Variant("=" + c.text));
      } catch (const HostError& refused) {
        EXPECT_TRUE(refusal) << refused.what();
        EXPECT_EQ(std::string(refused.what()), "Cannot make this change: the array formula in " +
                                                   QuoteSheetName(holder.Name(), c.other_book ? "Parse.xlsx" : "") +
                                                   "!B1:B2 could not be read, so its references would not follow it.");
        EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*accounts)), std::vector<std::string>{});
        EXPECT_EQ(Differences(before_parse, WorkbookSnapshot::Take(*parse)), std::vector<std::string>{});
      }
    }
  }
}

}  // namespace
}  // namespace platform
