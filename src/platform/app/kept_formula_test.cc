// A formula with a function the model does not compute, as a book another program saved
// holds it, keeps its figure only where it was read, and only while what it reads is as
// it was: one the user types or pastes is computed and shows #NAME?, as the desktop
// spreadsheet shows it for a function it does not know, and Undo puts the kept formula
// back with its figure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/app/test_fixture.h"
#include "platform/sheets/snapshot.h"

namespace platform {
namespace {

// A1 and A2 are the first days of 2026 and 2027; B1 holds YEAR(A1) as read from a file,
// with its figure 2026, and C1 adds 1 to it.
class KeptFormulaTest : public AppTest {
 protected:
  void SetUp() override {
    book_ = Workbook::Create("Kept.xlsx", app_.Limits(), 1);
    book_->SetFileName("/books", "Kept.xlsx");
    sheet_ = book_->GetWorksheet(1).get();
    At("A1").SetValue(Variant(46023.0));
    At("A2").SetValue(Variant(46388.0));
    sheet_->RestoreOpaqueFormula(1, 2, Formula::ParseA1("=YEAR(A1)", sheet_->ContextAt(1, 2)).WithValueKept(),
                                 2026.0);
    At("C1").SetFormula(Variant("=B1+1"));
    app_.AdoptWorkbook(book_);
    events_.Clear();
  }

  Range At(const std::string& address) { return sheet_->GetRange(address); }

  void PasteCopy(const std::string& source, const std::string& at) {
    user_.SelectRange(source);
    user_.PressKey("^c");
    user_.SelectRange(at);
    user_.PressKey("^v");
    app_.SetCutCopyMode(false);
  }

  std::shared_ptr<Workbook> book_;
  Worksheet* sheet_ = nullptr;
};

TEST_F(KeptFormulaTest, AFormulaTypedOrPastedIsComputedAndUndoPutsTheKeptOneBack) {
  EXPECT_EQ(At("C1").Value(), Variant(2027.0));
  struct Case {
    const char* label;
    std::function<void()> change;
    std::map<std::string, Variant> after;
  };
  const Case kCases[] = {
      {"its function typed elsewhere", [&] { user_.TypeInto("D1", "=YEAR(A2)"); },
       {{"D1", CellError::Name}, {"B1", 2026.0}}},
      // Written one row down, the formula says what B1 says, but is no file's.
      {"the formula moved one row down, typed below it", [&] { user_.TypeInto("B2", "=YEAR(A2)"); },
       {{"B2", CellError::Name}, {"B1", 2026.0}}},
      {"a formula the model computes, typed over it", [&] { user_.TypeInto("B1", "=A1"); },
       {{"B1", 46023.0}, {"C1", 46024.0}}},
      {"a formula with the function still in it, typed over it", [&] { user_.TypeInto("B1", "=YEAR(A1)+0"); },
       {{"B1", CellError::Name}, {"C1", CellError::Name}}},
      {"a copy pasted below it", [&] { PasteCopy("B1", "B2"); }, {{"B2", CellError::Name}, {"B1", 2026.0}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    c.change();
    for (const auto& [cell, value] : c.after) EXPECT_EQ(At(cell).Value(), value) << cell;
    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    // Put back, it still keeps its figure while what it reads is as it was.
    At("A1").SetValue(Variant(1.0));
    EXPECT_EQ(At("B1").Value(), Variant(CellError::Name));
    At("A1").SetValue(Variant(46023.0));
    EXPECT_EQ(At("B1").Value(), Variant(2026.0));
    EXPECT_EQ(At("C1").Value(), Variant(2027.0));
  }
}

// Once what a kept formula reads changes, its figure is stale: it shows #NAME?, as typed,
// and so does what is computed from it, and a save names the sheet that holds them. Undo
// of the change brings the figure back, and so does what it reads put back otherwise,
// also after the stale cell itself was changed and put back by Undo in between.
TEST_F(KeptFormulaTest, AChangeOfWhatItReadsShowsErrorsUntilItIsTakenBack) {
  struct Case {
    const char* label;
    std::function<void()> change;
    std::function<void()> take_back;
  };
  const auto undo = [&] { user_.Undo(); };
  const Case kCases[] = {
      {"a date typed into the cell it reads", [&] { user_.TypeInto("A1", "3/1/2030"); }, undo},
      {"the cell it reads cleared",
       [&] {
         user_.SelectRange("A1");
         user_.PressKey("{DEL}");
       },
       undo},
      {"a copy pasted over the cell it reads", [&] { PasteCopy("A2", "A1"); }, undo},
      {"a copy pasted over the cell it reads, then the stale cell typed over and that undone",
       [&] {
         PasteCopy("A2", "A1");
         user_.TypeInto("B1", "5");
         user_.Undo();
       },
       [&] { At("A1").SetValue(Variant(46023.0)); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    c.change();
    EXPECT_EQ(At("B1").Value(), Variant(CellError::Name));
    EXPECT_EQ(At("C1").Value(), Variant(CellError::Name));
    EXPECT_THAT(user_.Save().shown, ::testing::Contains(::testing::StartsWith("Formulas on the sheet Sheet1 were saved "
                                                                              "without their figures")));
    c.take_back();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_EQ(At("B1").Value(), Variant(2026.0));
    EXPECT_EQ(At("C1").Value(), Variant(2027.0));
    EXPECT_THAT(user_.Save().shown, ::testing::Not(::testing::Contains(::testing::StartsWith("Formulas on"))));
  }
}

// A kept formula cut and pasted onto a sheet that never held one keeps its figure there,
// and a change made to it there is put back by Undo as the kept formula it was.
TEST_F(KeptFormulaTest, AKeptFormulaMovedToAnotherSheetIsPutBackThereByUndo) {
  Worksheet& other = *book_->AddWorksheet();
  app_.Activate(*sheet_);
  user_.SelectRange("B1");
  user_.PressKey("^x");
  app_.Activate(other);
  user_.SelectRange("B5");
  user_.PressKey("^v");
  Range moved = other.GetRange("B5");
  EXPECT_EQ(moved.Formula(), Variant("=YEAR(Sheet1!A1)"));
  EXPECT_EQ(moved.Value(), Variant(2026.0));
  EXPECT_EQ(At("C1").Formula(), Variant("=Sheet2!B5+1"));

  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
  user_.TypeInto("B5", "7");
  user_.Undo();
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  At("A1").SetValue(Variant(1.0));
  EXPECT_EQ(moved.Value(), Variant(CellError::Name));
  At("A1").SetValue(Variant(46023.0));
  EXPECT_EQ(moved.Value(), Variant(2026.0));
  EXPECT_EQ(At("C1").Value(), Variant(2027.0));
}

// Blocks of array formulas and data tables, as another program wrote them, keep their
// figures through every rewrite of their text, and show errors once what they read is no
// longer what they read; Undo brings their figures back.
class KeptBlockTest : public AppTest {
 protected:
  // Puts a block at `address` of `sheet` whose formula is `text`, with `figures` cell by
  // cell, row by row.
  static void PutBlock(Worksheet& sheet, const std::string& address, FormulaBlock::Kind kind, const std::string& text,
                       const std::vector<double>& figures) {
    const Area area = sheet.GetRange(address).FirstArea();
    auto block = std::make_shared<FormulaBlock>();
    block->kind = kind;
    block->rows = area.Rows();
    block->columns = area.Columns();
    const Formula formula = Formula::ParseA1("=" + text, sheet.ContextAt(area.top, area.left));
    size_t next = 0;
    for (int row = area.top; row <= area.bottom; ++row)
      for (int column = area.left; column <= area.right; ++column)
        sheet.RestoreOpaqueFormula(row, column, formula.InBlock({block, row - area.top, column - area.left}),
                                   figures.at(next++));
  }

  // A fresh book for each case, under a name of its own: the cases' books stay open.
  std::shared_ptr<Workbook> NewBook(int sheets) {
    book_ = Workbook::Create("Blocks" + std::to_string(++books_) + ".xlsx", SheetLimits::Modern(), sheets);
    return book_;
  }

  void Adopt() {
    book_->SetFileName("/books", book_->Name());
    app_.AdoptWorkbook(book_);
    events_.Clear();
  }

  void CutAndPaste(const std::string& source, const std::string& at) {
    user_.SelectRange(source);
    user_.PressKey("^x");
    user_.SelectRange(at);
    user_.PressKey("^v");
  }

  // What the cells show, any error as kError: a stale figure shows the error its formula
  // gives computed here, #VALUE! or #N/A.
  static inline const Variant kError = CellError::NA;
  std::vector<Variant> Values(Worksheet& sheet, const std::vector<std::string>& cells) {
    std::vector<Variant> values;
    for (const std::string& cell : cells) {
      const Variant value = sheet.GetRange(cell).Value();
      values.push_back(value.IsError() ? kError : value);
    }
    return values;
  }

  bool SavedWithoutFigures() {
    const std::vector<std::string> shown = user_.Save().shown;
    return std::any_of(shown.begin(), shown.end(),
                       [](const std::string& line) { return line.starts_with("Formulas on the sheet"); });
  }

  int books_ = 0;
  std::shared_ptr<Workbook> book_;
};

// {=SUM(Data!E11:E13*1)} on Notes, 6 for 1, 2, 3, beside a plain SUM: a change elsewhere
// that rewrites its text leaves its figure showing only while what it reads is what it
// read. Rows inserted into the range and filled, as a statement loaded into an account
// sheet does, show the error; rows inserted above it, a rename and a cut that carry what
// it reads leave 6.
TEST_F(KeptBlockTest, ARewriteOfItsTextKeepsTheFigureOnlyWhileWhatItReadsIsAsItWas) {
  struct Case {
    const char* label;
    std::function<void(Worksheet& data)> change;
    std::string formula;
    Variant shown;
    double sum;
  };
  const Case kCases[] = {
      {"rows inserted into the range and filled",
       [](Worksheet& data) {
         data.InsertRows(12, 2);
         data.GetRange("E12:E13").SetValue(Variant(10.0));
       },
       "=SUM(Data!E11:E15*1)", kError, 26.0},
      {"rows inserted above the range", [](Worksheet& data) { data.InsertRows(2, 3); }, "=SUM(Data!E14:E16*1)", 6.0,
       6.0},
      {"the sheet it reads renamed", [](Worksheet& data) { data.SetName("Current"); }, "=SUM(Current!E11:E13*1)", 6.0,
       6.0},
      {"what it reads cut elsewhere", [](Worksheet& data) { data.GetRange("E11:E13").Cut(data.GetRange("G1")); },
       "=SUM(Data!G1:G3*1)", 6.0, 6.0},
      {"part of what it reads cut elsewhere", [](Worksheet& data) { data.GetRange("E13").Cut(data.GetRange("G1")); },
       "=SUM(Data!E11:E13*1)", kError, 3.0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    NewBook(2);
    Worksheet& notes = Sheet(book_, 1);
    Worksheet& data = Sheet(book_, 2);
    data.SetName("Data");
    for (int row = 11; row <= 13; ++row) data.Cells(row, 5).SetValue(double(row - 10));
    PutBlock(notes, "B2", FormulaBlock::Kind::Array, "SUM(Data!E11:E13*1)", {6.0});
    Adopt();
    notes.GetRange("C2").SetFormula(Variant("=SUM(Data!E11:E13)"));
    EXPECT_EQ(notes.GetRange("B2").Value(), Variant(6.0));
    c.change(data);
    EXPECT_EQ(notes.GetRange("B2").Formula(), Variant(c.formula));
    EXPECT_EQ(Values(notes, {"B2"}), std::vector<Variant>{c.shown});
    EXPECT_EQ(notes.GetRange("C2").Value(), Variant(c.sum));
    EXPECT_EQ(SavedWithoutFigures(), c.shown.IsError());
  }
}

// {=A1:A2*2} in C2:C3 (2, 4), cut with A2 and so reading A1 and an empty A2 where A2
// stood: the block shows errors and is saved without its figures; Undo brings 2 and 4 back.
TEST_F(KeptBlockTest, ABlockCarriedWithPartOfWhatItReadsShowsErrors) {
  Worksheet& sheet = Sheet(NewBook(1), 1);
  sheet.GetRange("A1").SetValue(1.0);
  sheet.GetRange("A2").SetValue(2.0);
  PutBlock(sheet, "C2:C3", FormulaBlock::Kind::Array, "A1:A2*2", {2.0, 4.0});
  Adopt();
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
  CutAndPaste("A2:C3", "E5");
  EXPECT_EQ(sheet.GetRange("G5").Formula(), Variant("=A1:A2*2"));
  EXPECT_EQ(Values(sheet, {"G5", "G6"}), (std::vector<Variant>{kError, kError}));
  EXPECT_TRUE(SavedWithoutFigures());
  user_.Undo();
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  EXPECT_EQ(Values(sheet, {"C2", "C3"}), (std::vector<Variant>{2.0, 4.0}));
  EXPECT_FALSE(SavedWithoutFigures());
}

// Undo of any change brings back the figures shown before it, the block staying one
// block: D5 =ROUND(E6/3,2), E6 =B6*2, B6 1.5 and {=D5:D6*2} in F5:F6 (2, 0).
TEST_F(KeptBlockTest, UndoBringsBackTheFiguresShownBeforeTheChange) {
  struct Case {
    const char* label;
    std::function<void()> change;
    std::vector<Variant> after;  // F5:F6, or where the block went
    std::vector<std::string> block;
  };
  const Case kCases[] = {
      // What the block reads follows to C4:C5, but B6, which E6 read, is overwritten where
      // the cells land: E6, now D5, gives #REF!, and so does C4.
      {"a cut that moves a cell it reads onto part of what it reads",
       [&] { CutAndPaste("C5:E7", "B4"); },
       {kError, kError},
       {"F5", "F6"}},
      {"a cut that carries the block and what it reads",
       [&] { CutAndPaste("B5:F7", "B9"); },
       {2.0, 0.0},
       {"F9", "F10"}},
      {"the block cut away alone", [&] { CutAndPaste("F5:F6", "H1"); }, {2.0, 0.0}, {"H1", "H2"}},
      {"a value it reads through D5 typed", [&] { user_.TypeInto("B6", "3"); }, {kError, kError}, {"F5", "F6"}},
      {"a cell it reads cut onto another it reads", [&] { CutAndPaste("D5", "D6"); }, {kError, kError}, {"F5", "F6"}},
      {"the block cleared",
       [&] {
         user_.SelectRange("F5:F6");
         user_.PressKey("{DEL}");
       },
       {Variant(), Variant()},
       {"F5", "F6"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    NewBook(1);
    Worksheet& sheet = Sheet(book_, 1);
    sheet.GetRange("B6").SetValue(1.5);
    sheet.GetRange("E6").SetFormula(Variant("=B6*2"));
    sheet.GetRange("D5").SetFormula(Variant("=ROUND(E6/3,2)"));
    PutBlock(sheet, "F5:F6", FormulaBlock::Kind::Array, "D5:D6*2", {2.0, 0.0});
    Adopt();
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    c.change();
    EXPECT_EQ(Values(sheet, c.block), c.after);
    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_EQ(Values(sheet, {"F5", "F6"}), (std::vector<Variant>{2.0, 0.0}));
    EXPECT_FALSE(SavedWithoutFigures());
    // Still one block, still reading D5:D6.
    sheet.GetRange("B6").SetValue(3.0);
    EXPECT_EQ(Values(sheet, {"F5", "F6"}), (std::vector<Variant>{kError, kError}));
    EXPECT_THROW(sheet.GetRange("F6").ClearContents(), HostError);
  }
}

// A data table reads its input cell, the values down its side and the formula it
// tabulates with what that reads: A1 2 is the input, D1 =IF(A1>2,E1,A1*10) the formula,
// C2:C4 1, 2, 3 the side values and D2:D4 {=TABLE(,A1)} (10, 20, 30), E1 being 30. E1
// changes no figure D1 shows, yet what the table shows for 3.
TEST_F(KeptBlockTest, ADataTableGoesStaleWhenWhatItTabulatesChanges) {
  struct Case {
    const char* label;
    const char* cell;
    const char* typed;
  };
  const Case kCases[] = {
      {"its input cell", "A1", "3"},
      {"a value down its side", "C3", "5"},
      {"the formula it tabulates", "D1", "=A1*100"},
      {"what that formula reads", "E1", "7"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    NewBook(1);
    Worksheet& sheet = Sheet(book_, 1);
    sheet.GetRange("A1").SetValue(2.0);
    sheet.GetRange("E1").SetValue(30.0);
    sheet.GetRange("D1").SetFormula(Variant("=IF(A1>2,E1,A1*10)"));
    for (int row = 2; row <= 4; ++row) sheet.Cells(row, 3).SetValue(double(row - 1));
    PutBlock(sheet, "D2:D4", FormulaBlock::Kind::DataTable, "TABLE(,A1)", {10.0, 20.0, 30.0});
    Adopt();
    const std::vector<std::string> table = {"D2", "D3", "D4"};
    EXPECT_EQ(Values(sheet, table), (std::vector<Variant>{10.0, 20.0, 30.0}));
    user_.TypeInto(c.cell, c.typed);
    EXPECT_EQ(Values(sheet, table), (std::vector<Variant>(3, kError)));
    EXPECT_TRUE(SavedWithoutFigures());
    user_.Undo();
    EXPECT_EQ(Values(sheet, table), (std::vector<Variant>{10.0, 20.0, 30.0}));
    EXPECT_FALSE(SavedWithoutFigures());
  }
}
}  // namespace
}  // namespace platform
