#include "platform/calc/calculation_engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/calc/workbook_context.h"
#include "platform/calc/workbook_registry.h"
#include "platform/formula/evaluate.h"
#include "platform/formula/formula.h"
#include "platform/sheets/workbook.h"
#include "platform/values/conversions.h"

namespace platform {
namespace {

std::string Show(const Variant& v) {
  if (v.IsEmpty()) return "<Empty>";
  if (v.IsError()) return std::string(ErrorText(v.Error()));
  if (v.IsString()) return "\"" + v.String() + "\"";
  if (v.IsBoolean()) return v.Boolean() ? "TRUE" : "FALSE";
  if (v.IsNumeric()) return FormatInvariant(v.Number());
  return "<array>";
}

// A cell to write or read: sheet, address and (for writes) a value or "=formula".
struct Step {
  std::string sheet;
  std::string address;
  Variant value;
};

class CalculationTest : public ::testing::Test {
 protected:
  void SetUp() override { book_ = Open("Book1.xlsx", 3); }
  void TearDown() override {
    for (auto& book : registry_.Books()) engine_.Detach(*book);
  }

  // A fresh Book1.xlsx in place of the current one, for the next case of a table.
  void Reopen() {
    engine_.Detach(*book_);
    registry_.Remove(*book_);
    book_ = Open("Book1.xlsx", 3);
  }

  std::shared_ptr<Workbook> Open(const std::string& name, int sheets) {
    auto book = Workbook::Create(name, SheetLimits::Modern(), sheets);
    registry_.Add(book);
    engine_.Attach(*book);
    return book;
  }

  static Range At(Workbook& book, const std::string& sheet, const std::string& address) {
    return book.GetWorksheet(sheet)->GetRange(address);
  }
  Range At(const std::string& sheet, const std::string& address) { return At(*book_, sheet, address); }
  void Set(Workbook& book, const Step& step) {
    Range r = At(book, step.sheet, step.address);
    if (step.value.IsString() && !step.value.String().empty() && step.value.String()[0] == '=')
      r.SetFormula(step.value);
    else
      r.SetConstant(step.value);
  }
  void Set(const std::string& sheet, const std::string& address, const Variant& value) {
    Set(*book_, {sheet, address, value});
  }
  std::string Get(const std::string& sheet, const std::string& address) { return Show(At(sheet, address).Value()); }

  WorkbookRegistry registry_;
  CalculationEngine engine_{registry_};
  std::shared_ptr<Workbook> book_;
};

// Each case writes its cells in order, then changes some, and checks what the formulas
// read in automatic mode after every step.
TEST_F(CalculationTest, DependentsFollowWritesInAutomaticMode) {
  struct Case {
    const char* label;
    std::vector<Step> setup;
    std::vector<Step> change;
    Step read;
    const char* expected;
  };
  const std::vector<Case> kCases = {
      {"chain",
       {{"Sheet1", "A1", 1.0}, {"Sheet1", "B1", "=A1*2"}, {"Sheet1", "C1", "=B1+1"}},
       {{"Sheet1", "A1", 5.0}},
       {"Sheet1", "C1", {}},
       "11"},
      {"other sheet",
       {{"Sheet1", "A1", 1.0}, {"Sheet2", "A1", "=Sheet1!A1+1"}},
       {{"Sheet1", "A1", 41.0}},
       {"Sheet2", "A1", {}},
       "42"},
      {"whole column",
       {{"Sheet2", "B1", "=SUM(Sheet1!A:A)"}},
       {{"Sheet1", "A70000", 7.0}, {"Sheet1", "A3", 3.0}},
       {"Sheet2", "B1", {}},
       "10"},
      {"whole row",
       {{"Sheet2", "B1", "=SUM(Sheet1!5:5)"}},
       {{"Sheet1", "XFD5", 2.0}, {"Sheet1", "C5", 3.0}},
       {"Sheet2", "B1", {}},
       "5"},
      {"sumif totals",
       {{"Sheet1", "A1", "x"},
        {"Sheet1", "B1", 10.0},
        {"Sheet1", "A2", "y"},
        {"Sheet1", "B2", 20.0},
        {"Sheet3", "A1", "=SUMIF(Sheet1!A:A,\"X\",Sheet1!B:B)"}},
       {{"Sheet1", "A2", "x"}},
       {"Sheet3", "A1", {}},
       "30"},
      {"block replaced by constant",
       {{"Sheet1", "A1", 2.0}, {"Sheet1", "B1", "=A1*3"}, {"Sheet1", "C1", "=B1+1"}},
       {{"Sheet1", "B1", 100.0}},
       {"Sheet1", "C1", {}},
       "101"},
      {"formula replaced",
       {{"Sheet1", "A1", 2.0}, {"Sheet1", "A2", 5.0}, {"Sheet1", "B1", "=A1"}},
       {{"Sheet1", "B1", "=A2"}, {"Sheet1", "A1", 9.0}},
       {"Sheet1", "B1", {}},
       "5"},
      {"empty text shows empty text", {{"Sheet1", "B1", "=IF(A1=0,\"\",1)"}}, {}, {"Sheet1", "B1", {}}, "\"\""},
      {"empty cell reads as zero", {{"Sheet1", "B1", "=A1"}}, {}, {"Sheet1", "B1", {}}, "0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Reopen();
    for (const auto& s : c.setup) Set(*book_, s);
    for (const auto& s : c.change) Set(*book_, s);
    EXPECT_EQ(Get(c.read.sheet, c.read.address), c.expected);
  }
}

// A chain far longer than any recursion could follow is ordered without overflowing.
TEST_F(CalculationTest, LongChainsAreComputedInOrder) {
  Worksheet& sheet = *book_->GetWorksheet(1);
  const int rows = 20000;
  engine_.SetMode(CalculationMode::Manual);
  sheet.Cells(1, 2).SetFormula("=A1");
  for (int row = 2; row <= rows; ++row) {
    sheet.Cells(row, 1).SetValue(1.0);
    sheet.Cells(row, 2).SetFormula("=B" + std::to_string(row - 1) + "+A" + std::to_string(row));
  }
  sheet.Cells(1, 1).SetValue(1.0);
  engine_.CalculateAll();
  EXPECT_EQ(Show(sheet.Cells(rows, 2).Value()), std::to_string(rows));
  // Change at the top, computed from the bottom first.
  engine_.SetMode(CalculationMode::Automatic);
  sheet.Cells(1, 1).SetValue(101.0);
  EXPECT_EQ(Show(sheet.Cells(rows, 2).Value()), std::to_string(rows + 100));
  EXPECT_EQ(engine_.DirtyCount(), 0u);
}

// Changing one cell re-evaluates only what reads it.
TEST_F(CalculationTest, CostFollowsWhatChanged) {
  for (int s = 1; s <= 3; ++s) {
    Worksheet& sheet = *book_->GetWorksheet(s);
    for (int row = 1; row <= 200; ++row) {
      sheet.Cells(row, 1).SetValue(static_cast<double>(row));
      sheet.Cells(row, 2).SetFormula("=A" + std::to_string(row) + "*2");
    }
    sheet.Cells(1, 3).SetFormula("=SUM(A:A)");
  }
  const uint64_t before = engine_.EvaluationCount();
  Set("Sheet2", "A7", 1000.0);
  EXPECT_EQ(engine_.EvaluationCount() - before, 2u);  // B7 and the SUM of column A
  EXPECT_EQ(Get("Sheet2", "C1"), std::to_string(200 * 201 / 2 - 7 + 1000));
  EXPECT_EQ(Get("Sheet2", "B7"), "2000");
}

// Formulas entered again and again leave stale entries in the index of what formulas
// read; once those pile up they are swept out, and every live reader, of a single cell
// or of a column, must still follow what it reads.
TEST_F(CalculationTest, ReadersStayAfterStaleOnesAreSwept) {
  Worksheet& sheet = *book_->GetWorksheet(1);
  constexpr int kRows = 1000;
  VariantArray amounts(kRows, 1);
  for (int row = 1; row <= kRows; ++row) amounts(row, 1) = static_cast<double>(row);
  sheet.RangeOf(Area{1, 1, kRows, 1}).SetValue(Variant(std::move(amounts)));
  sheet.RangeOf(Area{1, 3, kRows, 3}).SetFormula("=A1+1");  // entered once
  sheet.Cells(1, 4).SetFormula("=SUM(A:A)");
  engine_.SetMode(CalculationMode::Manual);
  for (int pass = 1; pass <= 80; ++pass)
    sheet.RangeOf(Area{1, 2, kRows, 2}).SetFormula(pass % 2 == 0 ? "=A1*2" : "=A1*3");
  engine_.SetMode(CalculationMode::Automatic);
  for (int row : {1, 500, 1000}) sheet.Cells(row, 1).SetValue(10000.0 + row);
  for (int row : {1, 2, 500, 999, 1000}) {
    SCOPED_TRACE(row);
    const double amount = row == 1 || row == 500 || row == 1000 ? 10000.0 + row : row;
    EXPECT_EQ(sheet.Cells(row, 2).Value(), Variant(amount * 2));
    EXPECT_EQ(sheet.Cells(row, 3).Value(), Variant(amount + 1));
  }
  EXPECT_EQ(sheet.Cells(1, 4).Value(), Variant(kRows * (kRows + 1) / 2 + 3 * 10000.0));
  EXPECT_EQ(engine_.DirtyCount(), 0u);
}

TEST_F(CalculationTest, DefinedNames) {
  auto names = book_->WorkbookNames();
  names.Add("Rate", "=Sheet1!$A$1");
  Set("Sheet1", "A1", 3.0);
  Set("Sheet1", "A2", 4.0);
  Set("Sheet2", "A1", "=Rate*2");
  Set("Sheet2", "A2", "=Later+1");
  Set("Sheet2", "A3", "=SUM(Both)");
  names.Add("Both", "=Sheet1!$A$1:$A$2");
  EXPECT_EQ(Get("Sheet2", "A1"), "6");
  EXPECT_EQ(Get("Sheet2", "A2"), "#NAME?");
  EXPECT_EQ(Get("Sheet2", "A3"), "7");

  Set("Sheet1", "A1", 10.0);
  EXPECT_EQ(Get("Sheet2", "A1"), "20") << "a write reaches formulas through the name";
  names.Add("Rate", "=Sheet1!$A$2");
  EXPECT_EQ(Get("Sheet2", "A1"), "8") << "redefining the name";
  names.Add("Later", "=5");
  EXPECT_EQ(Get("Sheet2", "A2"), "6") << "a name defined after its use";
  book_->GetWorksheet("Sheet2")->SheetNames().Add("Rate", "=Sheet1!$A$1");
  EXPECT_EQ(Get("Sheet2", "A1"), "20") << "the sheet's own name comes first";
  names.Item("Later")->Delete();
  EXPECT_EQ(Get("Sheet2", "A2"), "#NAME?");
  Set("Sheet1", "A2", 1.0);
  EXPECT_EQ(Get("Sheet2", "A3"), "11");
}

// A formula another program saved with a function the model does not compute shows the
// file's figure only while what it reads stands as it stood: a change, directly, through
// another formula or through a name, turns it and what is computed from it into errors,
// left for the next program to compute; taking the change back brings the figure back.
TEST_F(CalculationTest, AKeptFigureHoldsOnlyWhileWhatItReadsIsAsItWas) {
  // A1 = 5, A2 = A1, and A3 = 7 read through the name Input. Column B holds the kept
  // formulas with the figures the file gave them: B4 none, B5 an error; C1 computes from B1.
  const auto open = [&] {
    engine_.Detach(*book_);
    registry_.Remove(*book_);
    book_ = Workbook::Create("Kept.xlsx", SheetLimits::Modern(), 1);
    Worksheet& sheet = *book_->GetWorksheet(1);
    book_->WorkbookNames().Add("Input", "=Sheet1!$A$3");
    sheet.GetRange("A1").SetValue(5.0);
    sheet.GetRange("A2").SetFormula(Variant("=A1"));
    sheet.GetRange("A3").SetValue(7.0);
    const std::pair<const char*, Variant> kept[] = {{"=COMBIN(A1,2)", 10.0},
                                                    {"=COMBIN(A2,2)", 10.0},
                                                    {"=COMBIN(Input,2)", 21.0},
                                                    {"=COMBIN(A1,3)", Variant()},
                                                    {"=COMBIN(A1,9)", CellError::Num}};
    int row = 1;
    for (const auto& [text, figure] : kept) {
      sheet.RestoreOpaqueFormula(row, 2, Formula::ParseA1(text, sheet.ContextAt(row, 2)).WithValueKept(), figure);
      ++row;
    }
    sheet.GetRange("C1").SetFormula(Variant("=B1+1"));
    registry_.Add(book_);
    engine_.Attach(*book_);
    return book_->GetWorksheet(1);
  };
  const std::map<std::string, std::string> kFigures = {
      {"B1", "10"}, {"B2", "10"}, {"B3", "21"}, {"B4", "#NAME?"}, {"B5", "#NUM!"}, {"C1", "11"}};
  const auto expect_shown = [&](Worksheet& sheet, std::set<std::string> stale) {
    stale.insert("B4");
    std::vector<std::pair<int, int>> left;
    for (const auto& [cell, figure] : kFigures) {
      EXPECT_EQ(Get("Sheet1", cell), stale.count(cell) != 0 ? "#NAME?" : figure) << cell;
      if (stale.count(cell) != 0) left.emplace_back(sheet.GetRange(cell).Row(), sheet.GetRange(cell).Column());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(engine_.CellsLeftToCompute(sheet), left);
  };

  struct Case {
    const char* label;
    std::function<void(Worksheet&)> change;
    std::function<void(Worksheet&)> take_back;
    std::set<std::string> stale;
  };
  const auto set = [](const char* cell, Variant value) {
    return [cell, value](Worksheet& sheet) { sheet.GetRange(cell).SetValue(value); };
  };
  const Case kCases[] = {
      {"a cell they read", set("A1", 9.0), set("A1", 5.0), {"B1", "B2", "B5", "C1"}},
      {"a cell they read, cleared", set("A1", Variant()), set("A1", 5.0), {"B1", "B2", "B5", "C1"}},
      {"a cell one reads through a name", set("A3", 8.0), set("A3", 7.0), {"B3"}},
      {"the name pointed elsewhere",
       [&](Worksheet&) { book_->WorkbookNames().Add("Input", "=Sheet1!$A$4"); },
       [&](Worksheet&) { book_->WorkbookNames().Add("Input", "=Sheet1!$A$3"); },
       {"B3"}},
      {"a cell they read, with rows inserted and deleted since",
       [](Worksheet& sheet) {
         sheet.GetRange("A1").SetValue(9.0);
         sheet.GetRange("1:1").Insert();
         sheet.GetRange("1:1").Delete();
       },
       set("A1", 5.0),
       {"B1", "B2", "B5", "C1"}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Worksheet& sheet = *open();
    expect_shown(sheet, {});
    engine_.CalculateFull();
    expect_shown(sheet, {});
    c.change(sheet);
    expect_shown(sheet, c.stale);
    c.take_back(sheet);
    expect_shown(sheet, {});
  }
}

// Every account sheet has table names of its own under the same local names: redefining
// one sheet's name recalculates the formulas that look it up from that sheet (or name
// the sheet), not every user of the local name in the book.
TEST_F(CalculationTest, SheetLevelNameReachesOnlyItsOwnSheet) {
  for (const char* sheet : {"Sheet1", "Sheet2", "Sheet3"}) {
    Worksheet& ws = *book_->GetWorksheet(sheet);
    for (int row = 1; row <= 4; ++row) ws.Cells(row, 1).SetValue(static_cast<double>(row));
    ws.SheetNames().Add("rngAmount", std::string("=") + sheet + "!$A$1:$A$2");
    Set(sheet, "B1", "=SUM(rngAmount)");
  }
  Set("Sheet3", "B2", "=SUM(Sheet2!rngAmount)");
  book_->WorkbookNames().Add("rngOther", "=Sheet1!$A$4");
  Set("Sheet1", "B3", "=rngOther");

  uint64_t before = engine_.EvaluationCount();
  book_->GetWorksheet("Sheet2")->SheetNames().Add("rngAmount", "=Sheet2!$A$1:$A$4");
  EXPECT_EQ(engine_.EvaluationCount() - before, 2u) << "Sheet2!B1 and Sheet3!B2";
  EXPECT_EQ(Get("Sheet1", "B1"), "3");
  EXPECT_EQ(Get("Sheet2", "B1"), "10");
  EXPECT_EQ(Get("Sheet3", "B1"), "3");
  EXPECT_EQ(Get("Sheet3", "B2"), "10");

  // A workbook-level name reaches its users on every sheet; a sheet's own name taken
  // away lets the sheet's formulas find the workbook's.
  book_->WorkbookNames().Add("rngAmount", "=Sheet1!$A$3");
  Set("Sheet1", "A3", 30.0);
  book_->GetWorksheet("Sheet1")->SheetNames().Item("rngAmount")->Delete();
  EXPECT_EQ(Get("Sheet1", "B1"), "30");
  EXPECT_EQ(Get("Sheet2", "B1"), "10");
  before = engine_.EvaluationCount();
  book_->WorkbookNames().Add("rngOther", "=Sheet1!$A$3");
  EXPECT_EQ(engine_.EvaluationCount() - before, 1u);
  EXPECT_EQ(Get("Sheet1", "B3"), "30");
}

TEST_F(CalculationTest, OtherOpenWorkbooks) {
  Set("Sheet1", "A1", "='[Book2.xlsx]Data Sheet'!A1*2");
  EXPECT_EQ(Get("Sheet1", "A1"), "#REF!") << "not open yet";
  auto other = Workbook::Create("Book2.xlsx", SheetLimits::Modern(), 1);
  other->GetWorksheet(1)->SetName("Data Sheet");
  other->GetWorksheet(1)->Cells(1, 1).SetValue(21.0);
  registry_.Add(other);
  engine_.Attach(*other);
  EXPECT_EQ(Get("Sheet1", "A1"), "42") << "opening the book resolves the link";
  other->GetWorksheet(1)->Cells(1, 1).SetValue(5.0);
  EXPECT_EQ(Get("Sheet1", "A1"), "10");
  other->Close();
  registry_.Remove(*other);
  EXPECT_EQ(Get("Sheet1", "A1"), "10") << "a closed book's values stay";
}

TEST_F(CalculationTest, StructuralChangesKeepValuesRight) {
  struct Case {
    const char* label;
    std::function<void(Workbook&)> change;
    std::vector<std::pair<std::string, std::string>> expected;  // Sheet2 cell, value
  };
  const std::vector<Case> kCases = {
      {"insert rows above the block",
       [](Workbook& b) { b.GetWorksheet("Sheet1")->InsertRows(1, 2); },
       {{"A1", "6"}, {"A2", "3"}, {"A3", "6"}}},
      {"insert a row inside the block and fill it",
       [](Workbook& b) {
         b.GetWorksheet("Sheet1")->InsertRows(2, 1);
         b.GetWorksheet("Sheet1")->Cells(2, 1).SetValue(10.0);
       },
       {{"A1", "16"}, {"A2", "3"}, {"A3", "16"}}},
      {"delete a row of the block",
       [](Workbook& b) { b.GetWorksheet("Sheet1")->DeleteRows(2, 1); },
       {{"A1", "4"}, {"A2", "3"}, {"A3", "4"}}},
      {"delete the referenced cell's row",
       [](Workbook& b) { b.GetWorksheet("Sheet1")->DeleteRows(3, 1); },
       {{"A1", "3"}, {"A2", "#REF!"}, {"A3", "3"}}},
      {"delete a column",
       [](Workbook& b) { b.GetWorksheet("Sheet1")->DeleteColumns(1, 1); },
       {{"A1", "#REF!"}, {"A2", "#REF!"}, {"A3", "#REF!"}}},
      {"rows moved on the formulas' own sheet",
       [](Workbook& b) {
         b.GetWorksheet("Sheet2")->InsertRows(1, 5);
         b.GetWorksheet("Sheet1")->Cells(1, 1).SetValue(100.0);
       },
       {{"A6", "105"}, {"A7", "3"}, {"A8", "105"}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    Reopen();
    Set("Sheet1", "A1", 1.0);
    Set("Sheet1", "A2", 2.0);
    Set("Sheet1", "A3", 3.0);
    Set("Sheet2", "A1", "=SUM(Sheet1!A1:A3)");
    Set("Sheet2", "A2", "=Sheet1!A3");
    Set("Sheet2", "A3", "=SUM(Sheet1!A:A)");
    c.change(*book_);
    for (const auto& [address, value] : c.expected) EXPECT_EQ(Get("Sheet2", address), value) << address;
  }
}

// The Accounts sheet's live sheet-name formula, exactly as the Accounts sheet holds it.
std::string LiveSheetNameFormula(const std::string& sheet) {
  std::string quoted;
  for (char ch : sheet) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
  const std::string c = "CELL(\"address\",'" + quoted + "'!$A$1)";
  return "=MID(" + c + ",FIND(\"]\"," + c + ",1)+1,FIND(\"!\"," + c + ",1)-1-(MID(" + c + ",FIND(\"!\"," + c +
         ",1)-1,1)=\"'\")-FIND(\"]\"," + c + ",1))";
}

TEST_F(CalculationTest, LiveSheetNameFormula) {
  struct Case {
    const char* label;
    std::string book;
    std::string sheet;
    std::string expected;  // the formula's value
    std::string renamed;   // then the sheet is renamed to this
    std::string after_rename;
  };
  const std::vector<Case> kCases = {
      {"plain", "Accounts.xlsx", "Cash", "\"Cash\"", "Petty Cash", "\"Petty Cash\""},
      {"spaces quote the name", "Accounts.xlsx", "My Bank", "\"My Bank\"", "Bank", "\"Bank\""},
      {"apostrophe stays doubled as CELL gives it", "Accounts.xlsx", "Bob's", "\"Bob''s\"", "Bob", "\"Bob\""},
      {"! in the sheet name cuts it at the first !", "Accounts.xlsx", "A!B", "\"A\"", "AB", "\"AB\""},
      {"! in the book name is found before ]", "Bob's Book!.xlsx", "Cash", "#VALUE!", "Cash 2", "#VALUE!"},
      {"apostrophe in the book name", "Bob's Book.xlsx", "Visa", "\"Visa\"", "Visa Gold", "\"Visa Gold\""},
      {"not yet saved", "Book7", "Savings", "\"Savings\"", "Savings (2)", "\"Savings (2)\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = Open(c.book, 2);
    book->GetWorksheet(1)->SetName("Accounts");
    book->GetWorksheet(2)->SetName(c.sheet);
    Range cell = book->GetWorksheet("Accounts")->Cells(5, 2);
    cell.SetFormula(LiveSheetNameFormula(c.sheet));
    EXPECT_EQ(Show(cell.Value()), c.expected);
    book->GetWorksheet(2)->SetName(c.renamed);
    EXPECT_EQ(Show(cell.Value()), c.after_rename) << "after rename";
    book->GetWorksheet(2)->Delete();
    EXPECT_EQ(Show(cell.Value()), "#REF!") << "after delete";
    engine_.Detach(*book);
    registry_.Remove(*book);
  }
}

// In manual mode the Accounts sheet's Calculate brings the sheet names up to date.
TEST_F(CalculationTest, LiveSheetNameInManualMode) {
  book_->GetWorksheet(2)->SetName("Cash");
  Range cell = At("Sheet1", "B2");
  engine_.SetMode(CalculationMode::Manual);
  cell.SetFormula(LiveSheetNameFormula("Cash"));
  EXPECT_EQ(Show(cell.Value()), "\"Cash\"") << "computed when entered";
  book_->GetWorksheet(2)->SetName("Bank");
  EXPECT_EQ(Show(cell.Value()), "\"Cash\"") << "manual: last computed value";
  book_->GetWorksheet("Sheet1")->Calculate();
  EXPECT_EQ(Show(cell.Value()), "\"Bank\"");
}

TEST_F(CalculationTest, ManualAndAutomaticModes) {
  Set("Sheet1", "A1", 1.0);
  Set("Sheet1", "B1", "=A1+1");
  Set("Sheet2", "B1", "=Sheet1!B1*10");
  engine_.SetMode(-4135);  // xlCalculationManual
  EXPECT_EQ(engine_.Mode(), CalculationMode::Manual);

  Set("Sheet1", "A1", 5.0);
  EXPECT_EQ(Get("Sheet1", "B1"), "2") << "manual: unchanged until Calculate";
  Set("Sheet1", "C1", "=A1*3");
  EXPECT_EQ(Get("Sheet1", "C1"), "15") << "a formula entered is computed at once";
  Set("Sheet1", "D1", "=B1");
  EXPECT_EQ(Get("Sheet1", "D1"), "2") << "from the value its precedent shows";

  engine_.CalculateRange(At("Sheet1", "B1"));
  EXPECT_EQ(Get("Sheet1", "B1"), "6") << "Range.Calculate";
  EXPECT_EQ(Get("Sheet1", "D1"), "2") << "cells outside the range wait";
  EXPECT_EQ(Get("Sheet2", "B1"), "20") << "other sheets wait";
  engine_.CalculateAll();
  EXPECT_EQ(Get("Sheet2", "B1"), "60");
  EXPECT_EQ(Get("Sheet1", "D1"), "6");
  EXPECT_EQ(engine_.DirtyCount(), 0u);

  Set("Sheet1", "A1", 7.0);
  engine_.SetMode(static_cast<int>(CalculationMode::SemiAutomatic));
  EXPECT_EQ(Get("Sheet2", "B1"), "80") << "leaving manual mode calculates";
  EXPECT_THROW(engine_.SetMode(12345), HostError);
}

// Formulas entered one by one in manual mode, each reading the row below, in either
// order: each is computed at once from what its precedent shows, what it reads later
// is left due, and a Calculate brings the chain up to date.
TEST_F(CalculationTest, ManualEntryInEitherOrder) {
  const int rows = 300;
  for (const bool bottom_up : {false, true}) {
    Reopen();
    engine_.SetMode(CalculationMode::Manual);
    Worksheet& sheet = *book_->GetWorksheet(1);
    sheet.Cells(rows + 1, 1).SetValue(5.0);
    for (int i = 0; i < rows; ++i) {
      const int row = bottom_up ? rows - i : i + 1;
      sheet.Cells(row, 1).SetFormula("=A" + std::to_string(row + 1) + "+1");
    }
    EXPECT_EQ(Get("Sheet1", "A1"), bottom_up ? "305" : "1") << bottom_up;
    EXPECT_EQ(engine_.DirtyCount(), bottom_up ? 0u : static_cast<size_t>(rows - 1)) << bottom_up;
    engine_.CalculateAll();
    EXPECT_EQ(Get("Sheet1", "A1"), "305") << bottom_up;
    EXPECT_EQ(engine_.DirtyCount(), 0u) << bottom_up;
    engine_.SetMode(CalculationMode::Automatic);
  }
}

// A calculation orders what it evaluates by sheet and place, whatever order the formulas
// were entered (and so listed) in: entered top first, bottom first or shuffled, every
// formula is evaluated once, the values agree and the sheets are reported in one order.
TEST_F(CalculationTest, CalculationOrderDoesNotDependOnEntryOrder) {
  struct Entry {
    std::string sheet;
    int row;
    std::string formula;
  };
  std::vector<Entry> forward;
  constexpr int kChain = 40;  // long enough that a shuffle is far from any order
  for (int row = 1; row <= kChain; ++row) forward.push_back({"Sheet1", row, "=A" + std::to_string(row + 1) + "+1"});
  // Formulas that read nothing of one another's: only the order of places puts them in
  // order (and so orders the sheets' events).
  for (int row = 1; row <= 10; ++row) {
    forward.push_back({"Sheet2", row, "=B" + std::to_string(row) + "*2"});
    forward.push_back({"Sheet3", row, "=B" + std::to_string(row) + "+3"});
  }
  std::vector<Entry> backward(forward.rbegin(), forward.rend());
  std::vector<Entry> shuffled = forward;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));

  struct Outcome {
    std::vector<std::string> full_events, sheet_events, values;
    uint64_t full_evaluations = 0, sheet_evaluations = 0;
  };
  std::vector<std::string> events;
  engine_.SetSheetCalculatedHandler([&](Worksheet& sheet) { events.push_back(sheet.Name()); });
  engine_.SetMode(CalculationMode::Manual);
  Set("Sheet1", "A" + std::to_string(kChain + 1), 5.0);
  auto run = [&](const std::vector<Entry>& order) {
    for (const char* sheet : {"Sheet1", "Sheet2", "Sheet3"}) At(sheet, "A1:A" + std::to_string(kChain)).ClearContents();
    for (const Entry& e : order) Set(e.sheet, "A" + std::to_string(e.row), e.formula);
    Outcome out;
    events.clear();
    uint64_t before = engine_.EvaluationCount();
    engine_.CalculateFull();
    out.full_evaluations = engine_.EvaluationCount() - before;
    out.full_events = events;
    events.clear();
    before = engine_.EvaluationCount();
    book_->GetWorksheet("Sheet1")->Calculate();
    out.sheet_evaluations = engine_.EvaluationCount() - before;
    out.sheet_events = events;
    for (const Entry& e : forward) out.values.push_back(Get(e.sheet, "A" + std::to_string(e.row)));
    return out;
  };
  const Outcome first = run(forward);
  EXPECT_EQ(first.full_evaluations, forward.size()) << "each formula once";
  EXPECT_EQ(first.sheet_evaluations, static_cast<uint64_t>(kChain));
  EXPECT_EQ(first.values.front(), std::to_string(5 + kChain));
  for (const auto* order : {&backward, &shuffled, &forward}) {
    const Outcome again = run(*order);
    EXPECT_EQ(again.full_evaluations, first.full_evaluations);
    EXPECT_EQ(again.full_events, first.full_events);
    EXPECT_EQ(again.sheet_evaluations, first.sheet_evaluations);
    EXPECT_EQ(again.sheet_events, first.sheet_events);
    EXPECT_EQ(again.values, first.values);
  }
}

// Whole columns and blocks read in order over a sparse sheet, and single cells read up
// it: gaps, text, and formula cells that must be brought up to date before they are read.
TEST_F(CalculationTest, RangesReadSparseCellsInOrder) {
  const std::vector<Step> cells = {
      {"Sheet1", "A1", "Food"}, {"Sheet1", "B1", 10.0},    {"Sheet1", "A3", "Rent"},         {"Sheet1", "B3", 500.0},
      {"Sheet1", "A4", "food"}, {"Sheet1", "B4", "=B1*2"}, {"Sheet1", "A9", "Food"},         {"Sheet1", "B9", 5.0},
      {"Sheet1", "C6", "=B9"},  {"Sheet2", "A2", "Food"},  {"Sheet2", "B2", "=Sheet1!B1+1"},
  };
  const struct {
    const char* formula;
    const char* before;  // after the writes above
    const char* after;   // after B1 becomes 100
  } cases[] = {
      {"=SUM(Sheet1!B:B)", "535", "805"},
      {"=SUM(Sheet1!A1:C9)", "540", "810"},
      {"=MAX(Sheet1!B2:B9)", "500", "500"},
      {"=MIN(Sheet1!A:C)", "5", "5"},
      {"=SUMIF(Sheet1!A:A,\"Food\",Sheet1!B:B)", "35", "305"},
      {"=SUMIF(Sheet1!A2:A9,\"Food\",Sheet1!B1:B8)", "500", "500"},
      {"=SUMIF(Sheet2!A:A,\"Food\",Sheet2!B:B)", "11", "101"},
      {"=SUMIF(Sheet1!B:B,\">=10\")", "530", "800"},
      // Single cells read upward: rows stored, rows between, cells missing in a row.
      {"=Sheet1!B9&\"|\"&Sheet1!C6&\"|\"&Sheet1!B5&\"|\"&Sheet1!B4&\"|\"&Sheet1!C4&\"|\"&Sheet1!A3&\"|\"&Sheet1!B2&\"|"
       "\"&Sheet1!B1",
       R"("5|5||20||Rent||10")", R"("5|5||200||Rent||100")"},
      {"=Sheet1!B9&\"|\"&Sheet1!B3&\"|\"&Sheet1!B1&\"|\"&Sheet1!A9", R"("5|500|10|Food")", R"("5|500|100|Food")"},
      // Two stored rows away either way, and between stored rows.
      {"=Sheet1!B9&\"|\"&Sheet1!B4&\"|\"&Sheet1!B1&\"|\"&Sheet1!B4&\"|\"&Sheet1!B5&\"|\"&Sheet1!A9",
       R"("5|20|10|20||Food")", R"("5|200|100|200||Food")"},
  };
  for (const Step& step : cells) Set(*book_, step);
  int row = 1;
  for (const auto& c : cases) Set("Sheet3", "A" + std::to_string(row++), c.formula);
  row = 1;
  for (const auto& c : cases) EXPECT_EQ(Get("Sheet3", "A" + std::to_string(row++)), c.before) << c.formula;
  Set("Sheet1", "B1", 100.0);
  row = 1;
  for (const auto& c : cases) EXPECT_EQ(Get("Sheet3", "A" + std::to_string(row++)), c.after) << c.formula;
}

TEST_F(CalculationTest, CircularReferencesGiveNum) {
  Set("Sheet1", "A1", "=B1+1");
  Set("Sheet1", "B1", "=A1+1");
  Set("Sheet1", "C1", "=C1");
  Set("Sheet1", "D1", "=A1*2");
  Set("Sheet1", "E1", 4.0);
  Set("Sheet1", "F1", "=E1");
  for (const char* cell : {"A1", "B1", "C1", "D1"}) EXPECT_EQ(Get("Sheet1", cell), "#NUM!") << cell;
  EXPECT_TRUE(engine_.IsCircular(*book_->GetWorksheet(1), 1, 1));
  EXPECT_FALSE(engine_.IsCircular(*book_->GetWorksheet(1), 1, 4)) << "D1 only reads the cycle";
  EXPECT_EQ(Get("Sheet1", "F1"), "4");
  Set("Sheet1", "B1", 10.0);  // breaks the cycle
  EXPECT_EQ(Get("Sheet1", "A1"), "11");
  EXPECT_EQ(Get("Sheet1", "D1"), "22");
  EXPECT_FALSE(engine_.IsCircular(*book_->GetWorksheet(1), 1, 1));

  // Whether a formula is on a cycle hangs on what it reads, not on what its evaluation
  // meets first: the cells show the same whichever order they were written and
  // calculated in, as Undo puts them back.
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, Variant>> cells;  // on Sheet1, written in this order
    std::vector<std::pair<std::string, std::string>> shown;
  };
  const Case kCases[] = {
      {"reads itself past an error it meets first",
       {{"A2", "=B2&\"x\""}, {"B2", "=YEAR(E2)"}, {"A3", "=SUM(A1:A3)"}},
       {{"A3", "#NUM!"}, {"A2", "#NAME?"}, {"B2", "#NAME?"}}},
      {"a cycle through a function the model does not compute",
       {{"D2", "=YEAR(E2)"}, {"E2", "=SUM(D1:D3)"}},
       {{"D2", "#NUM!"}, {"E2", "#NUM!"}}},
      {"a cycle through a formula that reads itself",
       {{"D2", "=YEAR(D3)"}, {"D3", "=SUM(D1:D3)"}},
       {{"D2", "#NUM!"}, {"D3", "#NUM!"}}},
      {"a cycle behind an error",
       {{"C1", "=1/0"}, {"A1", "=SUM(C1,B1)"}, {"B1", "=A1"}},
       {{"A1", "#NUM!"}, {"B1", "#NUM!"}, {"C1", "#DIV/0!"}}},
      {"a cycle through the branch IF does not take",
       {{"A1", "=IF(TRUE,1,B1)"}, {"B1", "=A1+1"}, {"C1", "=ISERROR(B1)"}},
       {{"A1", "#NUM!"}, {"B1", "#NUM!"}, {"C1", "TRUE"}}},
      {"CELL's contents are its value",
       {{"A1", "=CELL(\"contents\",A1)"}},
       {{"A1", "#NUM!"}}},
      {"CELL's address, row and column are no value",
       {{"A1", "=CELL(\"row\",A1)+CELL(\"col\",B1)"}, {"B1", "=CELL(\"address\",A1)"}},
       {{"A1", "3"}, {"B1", "\"$A$1\""}}},
      {"a name's relative reference reads the cell beside its user",
       {{"A1", 5.0}, {"B1", "=Left*2"}, {"C1", "=Left+B1"}},
       {{"B1", "10"}, {"C1", "20"}}},
  };
  const auto check = [&](const Case& c, const char* when) {
    for (const auto& [address, shown] : c.shown) EXPECT_EQ(Get("Sheet1", address), shown) << c.label << ", " << when;
  };
  for (const Case& c : kCases) {
    for (const bool reversed : {false, true}) {
      Reopen();
      book_->WorkbookNames().AddR1C1("Left", "=Sheet1!RC[-1]");
      std::vector<std::pair<std::string, Variant>> cells = c.cells;
      if (reversed) std::reverse(cells.begin(), cells.end());
      for (const auto& [address, value] : cells) Set("Sheet1", address, value);
      check(c, reversed ? "written last to first" : "written first to last");
      // Cleared and put back in one calculation, cell by cell and in one write, as Undo
      // puts back a block.
      const Area block{1, 1, 3, 5};
      VariantArray formulas(block.Rows(), block.Columns());
      for (const auto& [address, value] : cells) {
        const Area cell = At("Sheet1", address).FirstArea();
        formulas(cell.top, cell.left) = value;
      }
      engine_.SetMode(CalculationMode::Manual);
      book_->GetWorksheet(1)->RangeOf(block).ClearContents();
      engine_.CalculateAll();
      for (const auto& [address, value] : cells) Set("Sheet1", address, value);
      engine_.SetMode(CalculationMode::Automatic);
      check(c, "put back cell by cell");
      engine_.SetMode(CalculationMode::Manual);
      book_->GetWorksheet(1)->RangeOf(block).ClearContents();
      engine_.CalculateAll();
      book_->GetWorksheet(1)->RangeOf(block).SetFormula(Variant(formulas));
      engine_.SetMode(CalculationMode::Automatic);
      check(c, "put back in one write");
      engine_.CalculateFull();
      check(c, "calculated in full");
    }
  }
}

TEST_F(CalculationTest, SubtotalFollowsHiddenRows) {
  for (int row = 1; row <= 4; ++row) book_->GetWorksheet(1)->Cells(row, 1).SetValue(static_cast<double>(row));
  Set("Sheet1", "A5", "=SUBTOTAL(9,A1:A4)");
  Set("Sheet1", "A6", "=SUBTOTAL(109,A1:A5)");
  Set("Sheet1", "A7", "=SUM(A1:A4)");
  Set("Sheet1", "A8", "=SUBTOTAL(103,A1:A6)");
  book_->GetWorksheet(1)->SetRowsHidden(2, 3, true);
  EXPECT_EQ(Get("Sheet1", "A5"), "10");
  EXPECT_EQ(Get("Sheet1", "A6"), "5") << "109 skips hidden rows and the nested SUBTOTAL";
  EXPECT_EQ(Get("Sheet1", "A8"), "2") << "so does 103, counting";
  book_->GetWorksheet(1)->SetRowsHidden(2, 3, false);
  EXPECT_EQ(Get("Sheet1", "A6"), "10");
  EXPECT_EQ(Get("Sheet1", "A8"), "4");
}

// CELL's row, column, contents and type follow the cell they read as it changes and
// moves; a form the model does not compute, typed, shows #NAME?.
TEST_F(CalculationTest, CellInfoFollowsTheCellItReads) {
  Set("Sheet1", "A1", 5.0);
  Set("Sheet1", "B1", "=CELL(\"contents\",A1)");
  Set("Sheet1", "B2", "=CELL(\"type\",A3)");
  Set("Sheet1", "B3", "=CELL(\"row\",A2)+CELL(\"col\",A2)");
  Set("Sheet1", "B4", "=CELL(\"format\",A1)");
  EXPECT_EQ(Get("Sheet1", "B1"), "5");
  EXPECT_EQ(Get("Sheet1", "B2"), "\"b\"");
  EXPECT_EQ(Get("Sheet1", "B3"), "3");
  EXPECT_EQ(Get("Sheet1", "B4"), "#NAME?");
  Set("Sheet1", "A1", 7.0);
  Set("Sheet1", "A3", "x");
  EXPECT_EQ(Get("Sheet1", "B1"), "7");
  EXPECT_EQ(Get("Sheet1", "B2"), "\"l\"");
  book_->GetWorksheet(1)->GetRange("1:1").Insert();
  EXPECT_EQ(Get("Sheet1", "B4"), "4") << "=CELL(\"row\",A3)+CELL(\"col\",A3)";
}

// The same entries in a book of the 1900 date system and in one of the 1904 system: a day
// typed, handed over as a Date or written as text in a formula becomes the book's own
// serial of it, date formats show a serial as the day it counts there, and code reads
// the calendar day back. Times of day and elapsed times do not depend on the system.
TEST_F(CalculationTest, DatesCountInTheBooksDateSystem) {
  struct Case {
    const char* label;
    Variant written;     // by code to A1 (typed text as Value takes it)
    const char* format;  // A1's number format; "" keeps the one the entry implies
    double value2_1900, value2_1904;
    const char* text_1900;
    const char* text_1904;
    const char* formula;  // what A1's Formula reads, in either book
    bool holds_date;      // Value gives the Date of the day A1 shows, in either book
  };
  const Case kCases[] = {
      {"typed ISO date", "2027-03-16", "yyyy-mm-dd", 46462, 45000, "2027-03-16", "2027-03-16", "3/16/2027", true},
      {"typed regional date", "3/16/2027", "", 46462, 45000, "3/16/2027", "3/16/2027", "3/16/2027", true},
      {"typed date and time", "3/16/2027 18:00", "yyyy-mm-dd hh:mm", 46462.75, 45000.75, "2027-03-16 18:00",
       "2027-03-16 18:00", "3/16/2027 18:00:00", true},
      {"a Date from code", Variant::Date(46462), "d mmm yyyy", 46462, 45000, "16 Mar 2027", "16 Mar 2027", "3/16/2027",
       true},
      {"date text in arithmetic", "=\"3/16/2027\"+1", "yyyy-mm-dd", 46463, 45001, "2027-03-17", "2027-03-17",
       "=\"3/16/2027\"+1", true},
      {"date text as a criterion", "=SUMIF(B1:B2,\">=3/16/2027\",C1:C2)", "General", 10, 10, "10", "10",
       "=SUMIF(B1:B2,\">=3/16/2027\",C1:C2)", false},
      {"a serial under a weekday format", 45000.0, "dddd yyyy-mm-dd", 45000, 45000, "Wednesday 2023-03-15",
       "Tuesday 2027-03-16", "45000", true},
      {"serial 0", 0.0, "yyyy-mm-dd", 0, 0, "1900-01-00", "1904-01-01", "0", true},
      {"a negative serial", -1.0, "yyyy-mm-dd", -1, -1, "########", "########", "-1", false},
      {"time of day", 0.75, "h:mm", 0.75, 0.75, "18:00", "18:00", "0.75", true},
      {"elapsed hours", 1.5, "[h]:mm", 1.5, 1.5, "36:00", "36:00", "1.5", true},
      {"a serial under a number format", 45000.0, "0.00", 45000, 45000, "45000.00", "45000.00", "45000", false},
  };
  for (const Case& c : kCases) {
    for (bool date1904 : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (date1904 ? " (1904 system)" : " (1900 system)"));
      Reopen();
      book_->SetDate1904(date1904);
      Worksheet& sheet = *book_->GetWorksheet(1);
      sheet.Cells(1, 2).SetValue("3/16/2027");
      sheet.Cells(2, 2).SetValue("3/15/2027");
      sheet.Cells(1, 3).SetValue(10.0);
      sheet.Cells(2, 3).SetValue(1.0);
      Range a1 = sheet.Cells(1, 1);
      if (*c.format != '\0') a1.SetNumberFormat(c.format);
      a1.SetValue(c.written);
      const double value2 = date1904 ? c.value2_1904 : c.value2_1900;
      EXPECT_EQ(a1.Value2(), Variant(value2));
      // However the number got there, Value gives a number shown as a date as the day shown.
      const DateSystem dates = date1904 ? DateSystem::From1904 : DateSystem::From1900;
      EXPECT_EQ(a1.Value(), c.holds_date ? Variant::Date(DateSerialOf(value2, dates)) : Variant(value2));
      EXPECT_EQ(a1.Text(), date1904 ? c.text_1904 : c.text_1900);
      EXPECT_EQ(a1.Formula(), Variant(c.formula));
    }
  }
}

// A calculation that reads a sheet's columns again and again walks its rows from an array
// made for the pass; the first reads walk the row map. Every formula computed alone as it
// is entered (the first read of its pass) must show what the same formula shows when a
// full calculation computes them all in one pass, over a column of blanks and gaps,
// errors, text numbers, Booleans and texts that differ in case.
TEST_F(CalculationTest, RepeatedColumnReadsAgreeWithFirstReads) {
  Worksheet& data = *book_->GetWorksheet("Sheet1");
  const std::vector<std::pair<Variant, Variant>> kRows = {
      {"Food", 10.0},  {"food", 20.0},      {Variant(), 40.0}, {"FOOD", 80.0},   {"Café", 160.0},
      {"CAFÉ", 320.0}, {"10", 640.0},       {10.0, 1280.0},    {true, 2560.0},   {"Rent", "5"},
      {"", 5120.0},    {"Food", Variant()}, {"F?od", 10240.0}, {"Fo*", 20480.0}, {"Foods", 40960.0},
  };
  int row = 2;
  for (const auto& [criteria, amount] : kRows) {
    data.Cells(row, 1).SetValue(criteria);
    data.Cells(row, 2).SetValue(amount);
    row += row % 4 == 0 ? 3 : 1;  // rows left out here and there
  }
  data.Cells(row, 1).SetValue("Error");
  data.Cells(row, 3).SetValue(CellError::Div0);  // an error beside, in a column of its own
  const std::vector<std::string> kFormulas = {
      "=SUMIF(Sheet1!A:A,\"food\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"café\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"F*\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"F?od\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"~F~?od\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,10,Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\">=F\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"<>food\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"=\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,TRUE,Sheet1!B:B)",
      "=SUMIF(Sheet1!B:B,\">100\")",
      "=SUMIF(Sheet1!A:A,\"Error\",Sheet1!C:C)",
      "=SUM(Sheet1!B:B)",
      "=SUM(Sheet1!A:C)",
      "=MAX(Sheet1!B:B)+MIN(Sheet1!B:B)",
      "=SUM(Sheet1!B3:B9)",
      "=SUBTOTAL(9,Sheet1!B:B)",
  };
  engine_.SetMode(CalculationMode::Manual);
  std::vector<std::string> alone;
  for (size_t i = 0; i < kFormulas.size(); ++i) {
    Set("Sheet2", "A" + std::to_string(i + 1), kFormulas[i]);
    alone.push_back(Get("Sheet2", "A" + std::to_string(i + 1)));
  }
  engine_.CalculateFull();
  for (size_t i = 0; i < kFormulas.size(); ++i)
    EXPECT_EQ(Get("Sheet2", "A" + std::to_string(i + 1)), alone[i]) << kFormulas[i];
  EXPECT_EQ(alone[0], "110") << "Food, food and FOOD; not the blank amount";
  EXPECT_EQ(alone[1], "480");
}

// SUMIFs over the same cells in one calculation total them once, grouped by criteria
// text, and a sheet's array of rows is kept from one calculation to the next while its
// rows stay where they are. After every kind of change each formula must show what it
// gives evaluated alone from the cells as they are (a fresh context, which walks them).
TEST_F(CalculationTest, GroupedTotalsAndKeptRowsAgreeWithFormulasEvaluatedAlone) {
  Worksheet& data = *book_->GetWorksheet("Sheet1");
  const std::vector<std::pair<Variant, Variant>> kRows = {
      {"Food", 10.0}, {"Rent", 500.0}, {"food", 20.0}, {"Café", 0.25},      {Variant(), 40.0},
      {"FOOD", 80.0}, {10.0, 7.0},     {"10", 9.0},    {"\u212Aey", 3.0},   {"Broken", CellError::Div0},
      {"Food", "12"}, {"Broken", 1.0}, {"CAFÉ", 0.5},  {"Food", Variant()}, {"Rent", 0.1},
  };
  for (size_t i = 0; i < kRows.size(); ++i) {
    const int row = 2 + static_cast<int>(i) * 3;  // gaps between the rows
    data.Cells(row, 1).SetConstant(kRows[i].first);
    data.Cells(row, 2).SetConstant(kRows[i].second);  // "12" stays a text
    data.Cells(row, 3).SetValue(static_cast<double>(i));
    data.Cells(row, 4).SetValue(0.1 * static_cast<double>(i));
  }
  Set("Sheet3", "A1", "rent");
  Set("Sheet3", "B20", 1000.0);
  const std::vector<std::string> kFormulas = {
      "=SUMIF(Sheet1!A:A,\"food\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"FOOD\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"=café\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"Rent\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"broken\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"key\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"Nothing\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,Sheet3!A1,Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"10\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"f*\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"food\",Sheet1!C:C)",
      "=SUMIF(Sheet1!A:A,\"rent\",Sheet1!C:C)",
      "=SUMIF(Sheet1!A3:A40,\"food\",Sheet1!B2:B39)",
      "=SUMIF(Sheet1!A3:A40,\"rent\",Sheet1!B2:B39)",
      "=SUMIF(Sheet1!A:B,\"food\",Sheet1!C:C)",
      "=SUMIF(Sheet1!A:B,\"rent\",Sheet1!C:C)",
      "=SUMIF(Sheet1!A:A,\"food\",Sheet3!B:B)",
      "=SUMIF(Sheet1!A:A,\"rent\",Sheet3!B:B)",
      "=SUMIF(Sheet1!A:A,\"rent\",Sheet1!D:D)",
      "=SUMIF(Sheet1!A:A,\"food\",Sheet1!D:D)",
      "=SUM(Sheet1!B:B)",
  };
  for (size_t i = 0; i < kFormulas.size(); ++i) Set("Sheet2", "A" + std::to_string(i + 1), kFormulas[i]);

  Worksheet& formulas = *book_->GetWorksheet("Sheet2");
  const auto check = [&](const std::string& after) {
    for (size_t i = 0; i < kFormulas.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      WorkbookEvaluationContext alone(registry_, *book_);
      const Variant expected = Evaluate(*formulas.CellAt(row, 1)->formula, formulas.ContextAt(row, 1), alone);
      EXPECT_EQ(Get("Sheet2", "A" + std::to_string(row)), Show(expected)) << kFormulas[i] << " after " << after;
    }
  };
  check("the first calculation");
  EXPECT_EQ(Get("Sheet2", "A1"), "110") << "Food, food and FOOD; not the text or the blank amount";
  EXPECT_EQ(Get("Sheet2", "A5"), "#DIV/0!") << "the first error beside a matching text";
  EXPECT_EQ(Get("Sheet2", "A6"), "3") << "the Kelvin sign folds to k";

  const struct {
    const char* change;
    std::function<void()> make;
  } kChanges[] = {
      {"an amount changed", [&] { data.Cells(8, 2).SetValue(25.0); }},
      {"a criteria text changed", [&] { data.Cells(5, 1).SetValue("RENT"); }},
      {"an amount becoming an error", [&] { data.Cells(17, 2).SetValue(CellError::NA); }},
      {"a row added below",
       [&] {
         data.Cells(60, 1).SetValue("food");
         data.Cells(60, 2).SetValue(1000.0);
       }},
      {"an amount cleared", [&] { data.Cells(2, 2).ClearContents(); }},
      {"a cell put in an empty row",
       [&] {
         data.Cells(3, 2).SetValue(2000.0);
         data.Cells(3, 1).SetValue("Food");
       }},
      {"rows inserted", [&] { data.GetRange("A6:A7").EntireRow().Insert(); }},
      {"rows deleted", [&] { data.GetRange("A2:A4").EntireRow().Delete(); }},  // RENT now in row 2, food in 7
      {"an amount computed by a formula", [&] { data.Cells(2, 2).SetFormula("=Sheet3!B20/4"); }},
      {"the amount's precedent changed", [&] { Set("Sheet3", "B20", 4.0); }},
      {"the totals' sheet calculated alone in manual mode, the amount waiting",
       [&] {
         engine_.SetMode(CalculationMode::Manual);
         Set("Sheet3", "B20", 8.0);
         formulas.Calculate();  // the amount is brought up to date before it is summed
         engine_.SetMode(CalculationMode::Automatic);
       }},
      {"the formula replaced by a number", [&] { data.Cells(2, 2).SetValue(6.0); }},
      {"a criteria computed by a formula", [&] { data.Cells(7, 1).SetFormula("=Sheet3!A1"); }},
      {"the criteria's precedent changed", [&] { Set("Sheet3", "A1", "food"); }},
  };
  for (const auto& c : kChanges) {
    c.make();
    check(c.change);
  }
  engine_.CalculateFull();
  check("a full calculation");
}

// Category totals over a long table are kept between calculations: a changed amount or
// category, or the table's names stretched over rows added below it, update them by the
// rows concerned (the old value out, the new one in), where a row inserted across the
// table makes them total the table again. Sums are exact, whatever the order of the
// updates: cents add up to the cent.
TEST_F(CalculationTest, GroupedTotalsFollowChangedRowsWithoutTotallingAgain) {
  Worksheet& data = *book_->GetWorksheet("Sheet1");
  constexpr int kRows = 3000;
  VariantArray block(kRows, 2);
  for (int i = 1; i <= kRows; ++i) {
    block(i, 1) = std::string(i % 3 == 0 ? "Food" : i % 3 == 1 ? "Rent" : "Fuel");
    block(i, 2) = 0.1;
  }
  data.RangeOf(Area{2, 1, kRows + 1, 2}).SetValue(Variant(std::move(block)));
  const auto name_table = [&](int last) {
    data.SheetNames().Add("rngType", "=Sheet1!$A$2:$A$" + std::to_string(last));
    data.SheetNames().Add("rngAmount", "=Sheet1!$B$2:$B$" + std::to_string(last));
  };
  name_table(kRows + 1);
  Set("Sheet1", "D1", "=SUMIF(rngType,\"food\",rngAmount)");
  Set("Sheet1", "D2", "=SUMIF(rngType,\"rent\",rngAmount)");
  Set("Sheet1", "D3", "=SUMIF(A:A,\"fuel\",B:B)");
  Set("Sheet1", "D4", "=SUMIF(A:A,\"rent\",B:B)");
  EXPECT_EQ(data.Cells(1, 4).Value(), Variant(100.0)) << "a thousand times 0.1, exactly";

  const struct {
    const char* change;
    std::function<void()> make;
    bool totals_again;
    double food, rent, fuel;
  } kChanges[] = {
      {"an amount changed", [&] { data.Cells(4, 2).SetValue(0.3); }, false, 100.2, 100, 100},
      {"a category changed", [&] { data.Cells(5, 1).SetValue("food"); }, false, 100.3, 99.9, 100},
      {"a block of rows written",
       [&] {
         data.RangeOf(Area{6, 1, 8, 2}).SetValue("x");
       },
       false, 100.2, 99.8, 99.9},
      {"a row written below the table and the names stretched over it",
       [&] {
         data.Cells(kRows + 2, 1).SetValue("Food");
         data.Cells(kRows + 2, 2).SetValue(5.0);
         name_table(kRows + 2);
       },
       false, 105.2, 99.8, 99.9},
      {"the names shortened again", [&] { name_table(kRows + 1); }, false, 100.2, 99.8, 99.9},
      {"a row inserted across the table", [&] { data.GetRange("A10").EntireRow().Insert(); }, true, 100.2, 99.8, 99.9},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.change);
    const uint64_t before = engine_.GroupedTotalCellsRead();
    c.make();
    const uint64_t read = engine_.GroupedTotalCellsRead() - before;
    if (c.totals_again) {
      EXPECT_GE(read, static_cast<uint64_t>(kRows));
    } else {
      EXPECT_LT(read, 20u);
    }
    EXPECT_EQ(Get("Sheet1", "D1"), FormatInvariant(c.food));
    EXPECT_EQ(Get("Sheet1", "D2"), FormatInvariant(c.rent));
    EXPECT_EQ(Get("Sheet1", "D3"), FormatInvariant(c.fuel));
    EXPECT_EQ(Get("Sheet1", "D4"), Get("Sheet1", "D2"));
  }
}

TEST_F(CalculationTest, SheetCalculateEventPerRecalculatedSheet) {
  std::vector<std::string> events;
  engine_.SetSheetCalculatedHandler([&](Worksheet& sheet) { events.push_back(sheet.Name()); });
  Set("Sheet1", "A1", 1.0);
  EXPECT_TRUE(events.empty()) << "no formula, no calculation";
  Set("Sheet2", "A1", "=Sheet1!A1");
  Set("Sheet3", "A1", "=Sheet2!A1");
  events.clear();
  Set("Sheet1", "A1", 2.0);
  EXPECT_EQ(events, (std::vector<std::string>{"Sheet2", "Sheet3"}));
  events.clear();
  engine_.SetMode(CalculationMode::Manual);
  Set("Sheet1", "A1", 3.0);
  EXPECT_TRUE(events.empty());
  book_->GetWorksheet("Sheet3")->Calculate();
  EXPECT_EQ(events, (std::vector<std::string>{"Sheet2", "Sheet3"})) << "Sheet3's formula needed Sheet2's";
  EXPECT_EQ(Get("Sheet3", "A1"), "3");
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

// Random edits, block writes, clears, inserted and deleted rows, redefined table names
// and formulas among the amounts, some in automatic mode and some gathered in manual mode
// as a long operation gathers them: after each automatic step every formula must show
// what it gives evaluated alone from the cells as they stand (a fresh context that walks
// them), which for formulas without cycles is what a calculation from scratch gives.
TEST_F(CalculationTest, RandomChangesLeaveTheValuesOfAFullRecalculation) {
  constexpr int kRows = 120;
  const std::vector<Variant> kCriteria = {"food", "Food",    "FOOD", "rent", "Café", "CAFÉ",
                                          "",     Variant(), 10.0,   "10",   "f?od", "Rent"};
  const std::vector<std::string> kFormulas = {
      "=SUMIF(Sheet1!A:A,\"food\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"rent\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"café\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"f*\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"<>food\",Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"food\",Sheet1!C:C)",
      "=SUMIF(Sheet1!A:A,\"rent\",Sheet1!C:C)",
      "=SUMIF(Sheet1!A2:A90,\"rent\",Sheet1!B2:B90)",
      "=SUMIF(Sheet1!A2:A90,\"food\",Sheet1!B2:B90)",
      "=SUMIF(Sheet1!A3:A90,\"food\",Sheet1!B2:B89)",
      "=SUMIF(Sheet1!A3:A90,\"rent\",Sheet1!B2:B89)",
      "=SUMIF(Sheet1!rngType,\"food\",Sheet1!rngAmount)",
      "=SUMIF(Sheet1!rngType,\"rent\",Sheet1!rngAmount)",
      "=SUMIF(Sheet1!A:A,Sheet3!A2,Sheet1!B:B)",
      "=SUMIF(Sheet1!A:A,\"10\",Sheet1!B:B)",
      "=SUM(Sheet1!B:B)",
      "=SUM(Sheet1!rngAmount)",
  };
  for (const unsigned seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Reopen();
    std::mt19937 random(seed);
    const auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    Worksheet& data = *book_->GetWorksheet("Sheet1");
    Worksheet& totals = *book_->GetWorksheet("Sheet2");
    const auto criteria = [&] { return kCriteria[below(static_cast<int>(kCriteria.size()))]; };
    const auto amount = [&]() -> Variant {
      const int k = below(40);
      if (k == 0) return Variant();
      if (k == 1) return "12";
      if (k == 2) return CellError::NA;
      return static_cast<double>(below(200001) - 100000) / 100.0;  // cents, as amounts are
    };
    const auto write_row = [&](int row) {
      data.Cells(row, 1).SetConstant(criteria());
      data.Cells(row, 2).SetConstant(amount());
      data.Cells(row, 3).SetConstant(amount());
    };
    const auto name_table = [&] {
      const std::string last = std::to_string(10 + below(kRows));
      data.SheetNames().Add("rngType", "=Sheet1!$A$2:$A$" + last);
      data.SheetNames().Add("rngAmount", "=Sheet1!$B$2:$B$" + last);
    };
    Set("Sheet3", "A1", 3.0);
    Set("Sheet3", "A2", "rent");
    for (int row = 2; row <= kRows; ++row) write_row(row);
    name_table();
    for (size_t i = 0; i < kFormulas.size(); ++i) Set("Sheet2", "A" + std::to_string(i + 1), kFormulas[i]);
    // The sheet's own totals over its table names, and a running balance down column D.
    Set("Sheet1", "E1", "=SUMIF(rngType,\"food\",rngAmount)");
    data.Cells(2, 4).SetFormula("=N(B2)");
    data.RangeOf(Area{3, 4, kRows, 4}).SetFormula("=D2+N(B3)");

    const auto check = [&](int step) {
      std::vector<std::pair<Worksheet*, Area>> where = {{&totals, Area{1, 1, 1000, 1}}, {&data, Area{1, 4, 1000, 5}}};
      for (const auto& place : where) {
        Worksheet* sheet = place.first;
        sheet->ForEachCell(place.second, [&](int row, int column, const Cell& cell) {
          if (!cell.HasFormula()) return;
          WorkbookEvaluationContext alone(registry_, *book_);
          const Variant expected = Evaluate(*cell.formula, sheet->ContextAt(row, column), alone);
          EXPECT_EQ(Show(cell.value), Show(expected))
              << sheet->Name() << " R" << row << "C" << column << " after step " << step;
        });
      }
    };
    const std::function<void()> kOperations[] = {
        [&] { data.Cells(2 + below(kRows), 1).SetConstant(criteria()); },
        [&] { data.Cells(2 + below(kRows), 2 + below(2)).SetConstant(amount()); },
        [&] { data.Cells(2 + below(kRows), 2).SetConstant(amount()); },
        [&] {
          const int top = 2 + below(kRows), count = 1 + below(8);
          VariantArray block(count, 3);
          for (int i = 1; i <= count; ++i) block(i, 1) = criteria(), block(i, 2) = amount(), block(i, 3) = amount();
          data.RangeOf(Area{top, 1, top + count - 1, 3}).SetValue(Variant(std::move(block)));
        },
        [&] {
          const int top = 2 + below(kRows);
          data.RangeOf(Area{top, 1 + below(3), top + below(5), 3}).ClearContents();
        },
        [&] { data.Cells(2 + below(kRows), 1).Resize(1 + below(3), 1).EntireRow().Insert(); },
        [&] { data.Cells(2 + below(kRows), 1).Resize(1 + below(3), 1).EntireRow().Delete(); },
        name_table,
        [&] { data.Cells(2 + below(kRows), 2).SetFormula("=Sheet3!A1*2"); },
        [&] { data.Cells(2 + below(kRows), 1).SetFormula("=Sheet3!A2"); },
        [&] { Set("Sheet3", "A1", static_cast<double>(below(100))); },
        [&] { Set("Sheet3", "A2", below(2) == 0 ? Variant("food") : Variant("rent")); },
    };
    constexpr int kOperationCount = sizeof(kOperations) / sizeof(kOperations[0]);
    check(0);
    for (int step = 1; step <= 150; ++step) {
      if (below(4) == 0) {
        // A long operation: several changes, calculated when automatic calculation returns.
        engine_.SetMode(CalculationMode::Manual);
        for (int k = below(4); k >= 0; --k) kOperations[below(kOperationCount)]();
        engine_.SetMode(CalculationMode::Automatic);
      } else {
        kOperations[below(kOperationCount)]();
      }
      check(step);
      if (HasFailure()) return;
    }
    engine_.CalculateFull();
    check(-1);
  }
}

}  // namespace
}  // namespace platform
