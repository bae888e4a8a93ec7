/*
 * Exercises the spreadsheet model's workbooks, worksheets, ranges and defined names through their
 * public calls, each test checking results read back from the same objects it changed. Most tests
 * use a fixture that builds a fresh two-sheet workbook with modern limits, so no state carries
 * from one test to the next. ErrorNumber turns a thrown HostError into its number, so that
 * refusals are compared as numbers and 0 means the action went through. The groups cover reference
 * shifting on row, column and sheet changes, sheet and defined names, End and table ends, cell
 * contents and shared formulas, protection, validation, hyperlinks, AutoFilter, snapshots,
 * observers and lifetime.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/sheets/entry_rows.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

// Gives each test a new workbook with two sheets. Members initialise in declaration order, so
// `book` must stay declared above `sheet` and `other`, which are read from it.
class SheetsTest : public ::testing::Test {
 protected:
  // The last argument is the sheet count; sheets are then reached by 1-based index, so 1 is Sheet1
  // and 2 is Sheet2.
  std::shared_ptr<Workbook> book = Workbook::Create("Book1.xlsx", SheetLimits::Modern(), 2);
  std::shared_ptr<Worksheet> sheet = book->GetWorksheet(1);
  std::shared_ptr<Worksheet> other = book->GetWorksheet(2);
};

// Runs `action` and returns the HostError number it throws, or 0 when it returns normally.
// Exceptions of any other type are not caught and so fail the calling test.
int ErrorNumber(const std::function<void()>& action) {
  try {
    action();
  } catch (const HostError& e) {
    return e.Number();
  }
  return 0;
}

// ---------------------------------------------------------------- reference shifting

// Clear leaves cells as if they had never held anything: a formatted cell with a value,
// cleared, drops out of the used range, as it would from a saved file.
TEST_F(SheetsTest, ClearedCellsLeaveTheUsedRange) {
  sheet->GetRange("A1").SetValue(Variant(1.0));
  const Range row = sheet->GetRange("A3:C3");
  row.SetValue(Variant(2.0));
  row.SetStyle("Normal");
  row.SetNumberFormat("0.00");
  row.SetLocked(false);
  // The used range is the bounding rectangle of everything stored, so the empty row 2 still falls
  // inside $A$1:$C$3.
  EXPECT_EQ(sheet->UsedRange().Address(), "$A$1:$C$3");
  // Clear drops the value and every format set above (style, number format, lock), so row 3 holds
  // nothing and the used range shrinks back to A1.
  row.Clear();
  EXPECT_EQ(sheet->UsedRange().Address(), "$A$1");
}

TEST_F(SheetsTest, ReferencesFollowRowInsertAndDelete) {
  struct Case {
    const char* label;
    bool insert;
    int first, count;
    const char* expected;  // what =Sheet1!$B$10:$B$20 reads afterwards
  };
  // Traced on rows 10..20: inserting 2 rows at 5 moves both ends to 12..22; 3 rows at 15 grow only
  // the bottom, 20+3=23; a row inserted at 10 itself counts as above; deleting rows 2..4 gives
  // 7..17; deleting rows 12..13 gives 10..18; deleting rows 8..27 removes the whole block, so
  // #REF!.
  const Case kCases[] = {
      {"insert above", true, 5, 2, "=Sheet1!$B$12:$B$22"},
      {"insert inside", true, 15, 3, "=Sheet1!$B$10:$B$23"},
      {"insert below", true, 21, 4, "=Sheet1!$B$10:$B$20"},
      {"insert at first row", true, 10, 1, "=Sheet1!$B$11:$B$21"},
      {"delete above", false, 2, 3, "=Sheet1!$B$7:$B$17"},
      {"delete inside", false, 12, 2, "=Sheet1!$B$10:$B$18"},
      {"delete below", false, 25, 5, "=Sheet1!$B$10:$B$20"},
      {"delete all of it", false, 8, 20, "=Sheet1!#REF!"},
  };
  for (const Case& c : kCases) {
    // Each case builds its own workbook, so the shift made by one case never shows up in the next.
    auto b = Workbook::Create("B.xlsx", SheetLimits::Modern(), 2);
    auto s1 = b->GetWorksheet(1);
    auto s2 = b->GetWorksheet(2);
    // The block is referenced six ways before the shift: a workbook name, a sheet-level name, a
    // formula on Sheet2, a formula on Sheet1, a validation and a hyperlink on the block, and an
    // AutoFilter reaching its last row.
    b->WorkbookNames().Add("rngBlock", "=Sheet1!$B$10:$B$20");
    s1->SheetNames().Add("rngLocal", "=Sheet1!$B$10:$B$20");
    s2->GetRange("A1").SetFormula(Variant("=SUM(Sheet1!$B$10:$B$20)"));
    s1->GetRange("D1").SetFormula(Variant("=SUM(B10:B20)"));
    ValidationRule rule;
    rule.formula1 = "=$Z$1:$Z$3";
    s1->GetRange("B10:B20").SetValidation(rule);
    s1->GetRange("B10:B20").AddHyperlink("", "rngBlock", "", "go");
    // The filter starts one row above the block, at its header, so only its bottom row is compared
    // with the block's bottom after the shift.
    s1->GetRange("B9:C20").AutoFilter();
    if (c.insert)
      s1->InsertRows(c.first, c.count);
    else
      s1->DeleteRows(c.first, c.count);
    EXPECT_EQ(b->WorkbookNames().Item("rngBlock")->RefersTo(), c.expected) << c.label;
    EXPECT_EQ(s1->SheetNames().Item("rngLocal")->RefersTo(), c.expected) << c.label;
    // Drops the leading "=" of the expected definition, so for example "Sheet1!$B$12:$B$22" can be
    // wrapped in SUM( ) for the Sheet2 formula.
    std::string body = std::string(c.expected).substr(1);
    EXPECT_EQ(s2->GetRange("A1").Formula().String(), "=SUM(" + body + ")") << c.label;
    auto validations = s1->Validations();
    auto links = s1->Hyperlinks();
    // A deletion that swallows the whole block takes the validation and the hyperlink with it; the
    // test expects no record to survive rather than one with a broken area.
    if (std::string(c.expected) == "=Sheet1!#REF!") {
      EXPECT_TRUE(validations.empty()) << c.label;
      EXPECT_TRUE(links.empty()) << c.label;
      continue;
    }
    ParsedAddress parsed;
    // The expected reference text is parsed back into an Area so that it can be compared with the
    // areas the validation and the hyperlink store.
    ASSERT_TRUE(ParseAddress(body, b->Limits(), ReferenceStyle::A1, &parsed));
    const Area expected = parsed.areas[0];
    ASSERT_EQ(validations.size(), 1u) << c.label;
    EXPECT_EQ(validations[0].areas, std::vector<Area>{expected}) << c.label;
    ASSERT_EQ(links.size(), 1u) << c.label;
    EXPECT_EQ(links[0].anchor, expected) << c.label;
    ASSERT_NE(s1->AutoFilter(), nullptr) << c.label;
    EXPECT_EQ(s1->AutoFilter()->range.bottom, expected.bottom) << c.label;
  }
}

TEST_F(SheetsTest, FormulaCellsMoveAndTheirReferencesFollow) {
  sheet->GetRange("A1:A3").SetValue(Variant(1));
  sheet->GetRange("A5").SetFormula(Variant("=SUM(A1:A3)"));
  // Inserting row 2 moves the formula from A5 to A6 and, since row 2 falls inside A1:A3, stretches
  // the range to A1:A4.
  sheet->GetRange("2:2").Insert();
  EXPECT_EQ(sheet->GetRange("A6").Formula().String(), "=SUM(A1:A4)");
  // Relative to row 6, A1 is five rows up and A4 two rows up, hence R[-5]C:R[-2]C.
  EXPECT_EQ(sheet->GetRange("A6").FormulaR1C1().String(), "=SUM(R[-5]C:R[-2]C)");
  // Removing rows 1..4 removes every row the SUM read; the formula moves from row 6 up to row 2
  // and its argument becomes #REF!.
  sheet->GetRange("A1:A4").EntireRow().Delete();
  EXPECT_EQ(sheet->GetRange("A2").Formula().String(), "=SUM(#REF!)");
}

TEST_F(SheetsTest, PartialShiftMovesOnlyItsBand) {
  sheet->GetRange("A1:C3").SetValue(Variant(7));
  // Shift::Down moves only column B from row 2 on: B2 and B3 go to B3 and B4, B2 is left empty,
  // and column A stays as it was, so A4 is still empty.
  sheet->GetRange("B2").Insert(Shift::Down);
  EXPECT_TRUE(sheet->GetRange("B2").Value().IsEmpty());
  EXPECT_EQ(sheet->GetRange("B4").Value(), Variant(7));
  EXPECT_EQ(sheet->GetRange("A3").Value(), Variant(7));
  EXPECT_TRUE(sheet->GetRange("A4").Value().IsEmpty());
  // Shift::ToLeft pulls row 1 left by one: the old B1 lands in A1 and the old C1 in B1, which
  // leaves C1 empty.
  sheet->GetRange("A1").Delete(Shift::ToLeft);
  EXPECT_EQ(sheet->GetRange("B1").Value(), Variant(7));
  EXPECT_TRUE(sheet->GetRange("C1").Value().IsEmpty());
}

TEST_F(SheetsTest, SheetRenameAndDeleteRewriteReferences) {
  other->GetRange("A1").SetFormula(Variant("=Sheet1!B2*2"));
  book->WorkbookNames().Add("x", "=Sheet1!$B$2");
  // The new name holds a space, so every reference to it is written back quoted, in formulas and
  // in name definitions alike.
  sheet->SetName("My Bank");
  EXPECT_EQ(other->GetRange("A1").Formula().String(), "='My Bank'!B2*2");
  EXPECT_EQ(book->WorkbookNames().Item("x")->RefersTo(), "='My Bank'!$B$2");
  // Deleting the sheet turns references to it into #REF! with the sheet part dropped. The handle
  // then throws kErrObjectRequired and a lookup by its last name throws kErrSubscriptOutOfRange.
  sheet->Delete();
  EXPECT_EQ(other->GetRange("A1").Formula().String(), "=#REF!*2");
  EXPECT_EQ(ErrorNumber([&] { sheet->Name(); }), kErrObjectRequired);
  EXPECT_EQ(ErrorNumber([&] { book->GetWorksheet("My Bank"); }), kErrSubscriptOutOfRange);
}

// Each case ends with a rename or deletion of Sheet1 (or a change of its rows) after
// formulas naming it were written, moved or copied on Sheet2, and after Sheet2 changed
// since the last such change: every formula that names the sheet follows.
TEST(SheetChangesTest, ReachEveryFormulaNamingTheSheet) {
  struct Case {
    const char* label;
    std::function<void(Worksheet& one, Worksheet& two)> act;
    const char* address;  // on Sheet2
    const char* formula;
  };
  // Writes an A1 formula into one cell of the given sheet; the cases use it to keep each step to
  // one line.
  auto formula = [](Worksheet& sheet, const char* address, const char* text) {
    sheet.GetRange(address).SetFormula(Variant(text));
  };
  // Each case reads one Sheet2 cell after the final change to Sheet1. In "copied", copying A1 to
  // C5 moves the relative B1 two columns right and four rows down, to D5. In "rows inserted on the
  // named sheet", rows 2..3 inserted on Sheet1 push A5 to A7.
  const Case cases[] = {
      {"written after an earlier rename",
       [&](Worksheet& one, Worksheet& two) {
         formula(two, "A1", "=Sheet1!A1");
         one.SetName("Bank");
         formula(two, "B7", "=Bank!C3+1");
         one.SetName("Cash");
       },
       "B7", "=Cash!C3+1"},
      {"written one by one, thousands, after an earlier rename",
       [&](Worksheet& one, Worksheet& two) {
         formula(two, "A1", "=Sheet1!A1");
         one.SetName("Bank");
         // Writes 3000 formulas one cell at a time, and only row 2500 names the sheet, so the
         // final rename has to find that one cell among many that name no sheet.
         for (int row = 1; row <= 3000; ++row)
           two.Cells(row, 3).SetFormula(row == 2500 ? "=Bank!D4" : "=" + std::to_string(row));
         one.SetName("Cash");
       },
       "C2500", "=Cash!D4"},
      {"named in another case",
       [&](Worksheet& one, Worksheet& two) {
         // The reference spells the sheet in another letter case; it still names Sheet1, and the
         // rename writes the sheet's new name as spelled.
         formula(two, "A1", "=SHEET1!A1");
         one.SetName("Bank");
       },
       "A1", "=Bank!A1"},
      {"moved by rows inserted on its own sheet",
       [&](Worksheet& one, Worksheet& two) {
         formula(two, "A1", "=SUM(Sheet1!A:A)");
         one.SetName("Bank");
         // Inserting rows 1..3 on Sheet2 moves the formula from A1 to A4, while its whole-column
         // reference on the other sheet stays A:A.
         two.GetRange("1:3").Insert();
         one.SetName("Cash");
       },
       "A4", "=SUM(Cash!A:A)"},
      {"copied",
       [&](Worksheet& one, Worksheet& two) {
         formula(two, "A1", "=Sheet1!B1");
         one.SetName("Bank");
         two.GetRange("A1").Copy(two.GetRange("C5"));
         one.SetName("Cash");
       },
       "C5", "=Cash!D5"},
      {"a name that is not ASCII",
       [&](Worksheet& one, Worksheet& two) {
         one.SetName("Caf\xC3\xA9");
         formula(two, "A1", "='Caf\xC3\xA9'!A1*2");
         one.SetName("Bank");
       },
       "A1", "=Bank!A1*2"},
      {"rows inserted on the named sheet",
       [&](Worksheet& one, Worksheet& two) {
         formula(two, "A1", "=Sheet1!A5");
         one.SetName("Bank");
         one.GetRange("2:3").Insert();
       },
       "A1", "=Bank!A7"},
      {"deleted",
       [&](Worksheet& one, Worksheet& two) {
         formula(two, "A1", "=Sheet1!A5");
         one.SetName("Bank");
         formula(two, "A2", "=Bank!A5+1");
         one.Delete();
       },
       "A2", "=#REF!+1"},
  };
  // Every case starts from a new two-sheet book, and the act receives Sheet1 and Sheet2 as
  // references.
  for (const Case& c : cases) {
    auto book = Workbook::Create("Book1.xlsx", SheetLimits::Modern(), 2);
    auto two = book->GetWorksheet(2);
    c.act(*book->GetWorksheet(1), *two);
    EXPECT_EQ(two->GetRange(c.address).Formula(), Variant(c.formula)) << c.label;
  }
}

// ---------------------------------------------------------------- sheet names, copies

TEST_F(SheetsTest, SheetNameRules) {
  struct Case {
    const char* name;
    bool accepted;
  };
  const Case kCases[] = {
      {"Cash", true},
      {"My Bank's", true},
      {"", false},
      {"a:b", false},
      {"a\\b", false},
      {"a/b", false},
      {"a?b", false},
      {"a*b", false},
      {"[a]", false},
      {"'quoted", false},
      {"quoted'", false},
      {"SHEET2", false},
      {"1234567890123456789012345678901", true},
      {"12345678901234567890123456789012", false},
      {"History", false},
      {"hISTORY", false},
      {"History 2", true},
  };
  // All cases rename the same sheet in turn, so an accepted name stays until the next accepted
  // one; a refusal leaves the earlier name in place.
  for (const Case& c : kCases) {
    int error = ErrorNumber([&] { sheet->SetName(c.name); });
    EXPECT_EQ(error, c.accepted ? 0 : kErrObjectModel) << c.name;
  }
}

TEST_F(SheetsTest, TheReservedNameGetsTheHostsMessage) {
  try {
    book->AddWorksheet()->SetName("HISTORY");
    // FAIL records the failure and leaves the test, so the message check below only runs when
    // SetName threw.
    FAIL() << "the reserved name was taken";
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(), "This name is reserved by the host. Enter a different name.");
  }
}

TEST_F(SheetsTest, CopyNamesTheCopyAndCarriesSheetNames) {
  sheet->SetName("Template");
  sheet->SetCodeName("wksTemplate");
  sheet->SheetNames().Add("setIsAccSheet", "=TRUE", false);
  sheet->SheetNames().Add("ptrAmount", "=Template!$C$5");
  sheet->GetRange("A1").SetFormula(Variant("=Template!C5+C5"));
  // Marks the book saved so that the check below shows Copy itself clears Saved.
  book->SetSaved(true);
  struct Case {
    const char* expected_name;
    const char* expected_code_name;
  };
  // Each further copy takes the next free "(n)" after the sheet's name and a code name with the
  // next numeric suffix, so the second pass expects "(3)" and suffix 2.
  const Case kCases[] = {{"Template (2)", "wksTemplate1"}, {"Template (3)", "wksTemplate2"}};
  for (const Case& c : kCases) {
    // With one argument the copy goes before that sheet, so its index is one less than the
    // sheet's, and it becomes the active sheet. Its sheet-level names and formulas are retargeted
    // to the copy's name, which is quoted because it holds a space and parentheses.
    auto copy = sheet->Copy(sheet);
    EXPECT_EQ(copy->Name(), c.expected_name);
    EXPECT_EQ(copy->CodeName(), c.expected_code_name);
    EXPECT_EQ(copy->Index(), sheet->Index() - 1);
    EXPECT_FALSE(book->Saved());
    EXPECT_EQ(book->ActiveSheet(), copy);
    EXPECT_EQ(copy->SheetNames().Item("ptrAmount")->RefersTo(), "='" + std::string(c.expected_name) + "'!$C$5");
    EXPECT_FALSE(copy->SheetNames().Item("setIsAccSheet")->Visible());
    EXPECT_EQ(copy->GetRange("ptrAmount").Address(), "$C$5");
    EXPECT_EQ(copy->GetRange("A1").Formula().String(), "='" + std::string(c.expected_name) + "'!C5+C5");
  }
  // With the sheet as the second argument the copy goes after it. Three copies already exist, so
  // this one is "(4)".
  EXPECT_EQ(sheet->Copy(nullptr, sheet)->Name(), "Template (4)");

  // A hidden sheet's copy is hidden too and leaves the active sheet as it was.
  sheet->SetVisible(SheetVisibility::Hidden);
  auto active = book->ActiveSheet();
  auto hidden_copy = sheet->Copy(nullptr, sheet);
  EXPECT_EQ(hidden_copy->Visible(), SheetVisibility::Hidden);
  EXPECT_EQ(book->ActiveSheet(), active);
}

// Rows without a height of their own are as high as the sheet's standard height, which a
// file may give; a copy of the sheet keeps it.
TEST_F(SheetsTest, RowsWithoutAHeightOfTheirOwnTakeTheStandardHeight) {
  EXPECT_EQ(sheet->RowHeight(3), kDefaultRowHeight);
  // Sets a standard height of 20.25; the test then expects StandardHeightIsOwn to read true on the
  // sheet and on its copy.
  sheet->SetStandardHeight(20.25, true);
  sheet->SetRowHeight(2, 2, 30);
  // Runs the same checks on the sheet and on a copy made from it after the height was set: row 3
  // takes the standard height, while row 2 keeps its own 30.
  for (const auto& [label, s] : {std::pair{"the sheet", sheet}, std::pair{"its copy", sheet->Copy(sheet)}}) {
    SCOPED_TRACE(label);
    EXPECT_EQ(s->RowHeight(3), 20.25);
    EXPECT_EQ(s->RowHeight(2), 30);
    EXPECT_TRUE(s->StandardHeightIsOwn());
  }
}

// ---------------------------------------------------------------- names

TEST_F(SheetsTest, NameDefinitionsReadBackInBothNotations) {
  sheet->SetName("My Bank");
  struct Case {
    const char* a1;
    const char* r1c1;
  };
  // Covers a boolean constant, a quoted string, an absolute column block, whole rows (R10:R25),
  // another sheet in the book and a sheet of another book, whose reference keeps its book prefix.
  const Case kCases[] = {
      {"=FALSE", "=FALSE"},
      {"=\"2011 Mar\"", "=\"2011 Mar\""},
      {"='My Bank'!$F$10:$F$25", "='My Bank'!R10C6:R25C6"},
      {"='My Bank'!$10:$25", "='My Bank'!R10:R25"},
      {"=Sheet2!$A$1", "=Sheet2!R1C1"},
      {"=[Other.xlsx]Data!$A$1", "=[Other.xlsx]Data!R1C1"},
  };
  for (const Case& c : kCases) {
    // Each case round-trips: write the A1 text, read both notations, write the R1C1 text back and
    // read A1 again, which must match the first text.
    auto name = book->WorkbookNames().Add("n", c.a1);
    EXPECT_EQ(name->RefersTo(), c.a1);
    EXPECT_EQ(name->RefersToR1C1(), c.r1c1);
    name->SetRefersToR1C1(c.r1c1);
    EXPECT_EQ(name->RefersTo(), c.a1);
  }
}

TEST_F(SheetsTest, RangeOfANameResolvesReferencesOnly) {
  sheet->SetName("Cash");
  book->WorkbookNames().Add("rngData", "=Cash!$B$2:$C$4");
  // A name defined as another name resolves through it, so GetRange("rngAlias") gives rngData's
  // cells.
  book->WorkbookNames().Add("rngAlias", "=rngData");
  book->WorkbookNames().Add("setFlag", "=FALSE");
  book->WorkbookNames().Add("rngOther", "=Sheet2!$A$1");
  sheet->SheetNames().Add("rngData", "=Cash!$Z$1");  // the sheet's own name wins
  EXPECT_EQ(sheet->GetRange("rngData").Address(), "$Z$1");
  EXPECT_EQ(other->GetRange("rngOther").Address(), "$A$1");
  EXPECT_EQ(sheet->GetRange("rngAlias").Address(), "$B$2:$C$4");
  // GetRange accepts only names that resolve to cells of the sheet asked: the constant, the name
  // on Sheet2 and an unknown name are each refused with kErrObjectModel.
  EXPECT_EQ(ErrorNumber([&] { sheet->GetRange("setFlag"); }), kErrObjectModel);
  EXPECT_EQ(ErrorNumber([&] { sheet->GetRange("rngOther"); }), kErrObjectModel);
  EXPECT_EQ(ErrorNumber([&] { sheet->GetRange("missing"); }), kErrObjectModel);
  // FullName prefixes a sheet-level name with its sheet, and quotes that prefix once the sheet's
  // name holds a space.
  EXPECT_EQ(sheet->SheetNames().Item("rngData")->FullName(), "Cash!rngData");
  sheet->SetName("My Cash");
  EXPECT_EQ(sheet->SheetNames().Item("rngData")->FullName(), "'My Cash'!rngData");
}

// The book's names, in the order Names enumerates them.
std::vector<std::string> NameOrder(Workbook& book) {
  std::vector<std::string> out;
  // Item takes a 1-based index here, running up to Count inclusive.
  for (int i = 1; i <= book.WorkbookNames().Count(); ++i) out.push_back(book.WorkbookNames().Item(i)->FullName());
  return out;
}

TEST_F(SheetsTest, NamesEnumerateInLetterOrderOfTheirFullNamesAndKeepItAfterASheetRenameUntilTheNextAdd) {
  sheet->SetName("Cash");
  book->WorkbookNames().Add("rngB", "=Cash!$A$1");
  sheet->SheetNames().Add("ptrA", "=Cash!$A$1");
  book->WorkbookNames().Add("RNGa", "=Cash!$A$1");
  other->SheetNames().Add("ptrA", "=Cash!$A$1");
  book->WorkbookNames().Add("zLast", "=Cash!$A$1");
  book->WorkbookNames().Add("Cash", "=Cash!$A$1");
  // Full names are ordered without regard to case, "Cash" before "Cash!ptrA" before "RNGa" before
  // "rngB". A workbook name may equal a sheet's name.
  EXPECT_EQ(NameOrder(*book), (std::vector<std::string>{"Cash", "Cash!ptrA", "RNGa", "rngB", "Sheet2!ptrA", "zLast"}));
  // A renamed sheet's names stay where they stood until a name is added.
  sheet->SetName("Wallet");
  EXPECT_EQ(NameOrder(*book),
            (std::vector<std::string>{"Cash", "Wallet!ptrA", "RNGa", "rngB", "Sheet2!ptrA", "zLast"}));
  // The next Add sorts again, which moves "Wallet!ptrA" after "Sheet2!ptrA".
  book->WorkbookNames().Add("rngC", "=Wallet!$A$1");
  EXPECT_EQ(NameOrder(*book),
            (std::vector<std::string>{"Cash", "RNGa", "rngB", "rngC", "Sheet2!ptrA", "Wallet!ptrA", "zLast"}));
  // A sheet-qualified name added through the workbook's Names becomes a name of that sheet. Its
  // prefix is matched without regard to case, and its full name reads with the sheet's own
  // spelling.
  book->WorkbookNames().Add("sheet2!ptrB", "=Wallet!$A$1");
  EXPECT_EQ(NameOrder(*book), (std::vector<std::string>{"Cash", "RNGa", "rngB", "rngC", "Sheet2!ptrA", "Sheet2!ptrB",
                                                        "Wallet!ptrA", "zLast"}));
}

// ---------------------------------------------------------------- End

TEST_F(SheetsTest, EndFollowsTheHostRules) {
  // Column B: 2..4 filled, 8 filled, 10..11 filled.
  for (int row : {2, 3, 4, 8, 10, 11}) sheet->Cells(row, 2).SetValue(Variant(row));
  struct Case {
    const char* label;
    int row;
    Direction direction;
    int expected;
  };
  // The last row of a modern sheet, which is where End stops when nothing lies beyond.
  const int last = book->Limits().max_rows;
  // Column B is filled at 2..4, 8 and 10..11. From a filled cell whose neighbour is filled, End
  // runs to the end of that run (2 gives 4); from the last of a run, or from an empty cell, it
  // jumps to the next filled cell (4 gives 8, 5 gives 8); with nothing further it stops at the
  // edge.
  const Case kCases[] = {
      {"filled with filled neighbour goes to end of run", 2, Direction::Down, 4},
      {"last of a run jumps to next filled", 4, Direction::Down, 8},
      {"lone filled jumps to next filled", 8, Direction::Down, 10},
      {"from empty to next filled", 5, Direction::Down, 8},
      {"nothing below reaches the edge", 11, Direction::Down, last},
      {"from empty below everything reaches the edge", 20, Direction::Down, last},
      {"up from the sheet's last row", last, Direction::Up, 11},
      {"up through a run", 11, Direction::Up, 10},
      {"up from empty", 7, Direction::Up, 4},
      {"up with nothing above reaches row 1", 2, Direction::Up, 1},
      {"at the edge stays", 1, Direction::Up, 1},
  };
  // Every case starts in column B, so only the row of the result is compared.
  for (const Case& c : kCases) EXPECT_EQ(sheet->Cells(c.row, 2).End(c.direction).Row(), c.expected) << c.label;
  sheet->GetRange("C5:E5").SetValue(Variant("x"));
  // C5:E5 is a run, so ToRight from C5 stops at E5; ToLeft from the last column XFD crosses
  // empties to the first filled cell, E5; from the empty A5 ToRight reaches C5, since B5 is empty.
  EXPECT_EQ(sheet->GetRange("C5").End(Direction::ToRight).Column(), 5);
  EXPECT_EQ(sheet->GetRange("XFD5").End(Direction::ToLeft).Column(), 5);
  EXPECT_EQ(sheet->GetRange("A5").End(Direction::ToRight).Column(), 3);
  // A formula showing "" still counts as filled.
  sheet->GetRange("B6").SetFormula(Variant("=\"\""));
  // B6 shows "" but holds a formula, so End from the empty B5 stops there instead of going on to
  // B8.
  EXPECT_EQ(sheet->GetRange("B5").End(Direction::Down).Row(), 6);
}

// The end of a table read from its key column: what has formula text, and how far a gap
// reaches. Each case fills rows of column B from row 1 on; rows given as formats or
// other-column cells are stored rows without an entry in B.
TEST_F(SheetsTest, LastEntryRowDownBridgesGapsOfEntriesOnly) {
  enum Kind { kNumber, kText, kEmptyText, kEmptyFormula, kFormatOnly, kOtherColumn };
  struct Case {
    const char* label;
    std::vector<std::pair<int, Kind>> cells;
    int max_gap;
    int expected;
  };
  const int last = book->Limits().max_rows;
  // With max_gap 5, the empty rows 3..7 between rows 2 and 8 are bridged, while rows 3..8, six
  // rows, end the table at 2. Format-only rows and rows filled only in column C count as gap:
  // three such rows against max_gap 1 give 2, two against max_gap 2 reach 5. With nothing below,
  // the start row is returned.
  const Case kCases[] = {
      {"nothing below", {}, 5, 1},
      {"a gap of exactly max_gap is bridged", {{2, kNumber}, {8, kText}}, 5, 8},
      {"one more empty row ends the table", {{2, kNumber}, {9, kText}}, 5, 2},
      {"gap 0 stops at the first empty row", {{2, kNumber}, {3, kNumber}, {5, kNumber}}, 0, 3},
      {"a formula showing empty text counts", {{2, kNumber}, {3, kEmptyFormula}}, 0, 3},
      {"an empty text constant does not", {{2, kNumber}, {3, kEmptyText}, {4, kNumber}}, 0, 2},
      {"stored rows without an entry in the column are still a gap",
       {{2, kNumber}, {3, kFormatOnly}, {4, kOtherColumn}, {5, kOtherColumn}, {6, kNumber}},
       1,
       2},
      {"the same rows within the gap", {{2, kNumber}, {3, kFormatOnly}, {4, kOtherColumn}, {5, kNumber}}, 2, 5},
      {"the sheet's last row", {{last - 1, kNumber}, {last, kNumber}}, last, last},
  };
  for (const Case& c : kCases) {
    // Each case gets a new worksheet, so the cells of one case never fill the gap of another.
    auto ws = book->AddWorksheet();
    for (const auto& [row, kind] : c.cells) {
      const Range cell = ws->Cells(row, 2);
      switch (kind) {
        case kNumber: cell.SetValue(Variant(row)); break;
        case kText: cell.SetValue(Variant("x")); break;
        case kEmptyText: cell.SetConstant(Variant(std::string())); break;
        case kEmptyFormula: cell.SetFormula(Variant("=\"\"")); break;
        case kFormatOnly: cell.SetNumberFormat("0.00"); break;
        case kOtherColumn: ws->Cells(row, 3).SetValue(Variant(1)); break;
      }
    }
    // The search always starts at B1, so row 1 itself is empty in every case.
    EXPECT_EQ(LastEntryRowDown(ws->Cells(1, 2), c.max_gap), c.expected) << c.label;
  }
}

// ---------------------------------------------------------------- contents

TEST_F(SheetsTest, TypedEntryVersusTextConstant) {
  struct Case {
    const char* text;
    Variant typed;  // what Value gives after SetValue(text)
  };
  // SetValue interprets the text as typed: a number, a leading apostrophe that marks text and is
  // dropped, a boolean or an error value. SetConstant stores the text as it is, apostrophe
  // included.
  const Case kCases[] = {
      {"12.5", Variant(12.5)},
      {"'12.5", Variant("12.5")},
      {"TRUE", Variant(true)},
      {"#N/A", Variant(CellError::NA)},
      {"plain text", Variant("plain text")},
  };
  for (const Case& c : kCases) {
    Range a1 = sheet->GetRange("A1");
    a1.SetValue(Variant(c.text));
    EXPECT_EQ(a1.Value(), c.typed) << c.text;
    a1.SetConstant(Variant(c.text));
    EXPECT_EQ(a1.Value(), Variant(c.text)) << c.text;
    // A text constant survives a Formula read and write.
    Variant formula = a1.Formula();
    a1.SetFormula(formula);
    EXPECT_EQ(a1.Value(), Variant(c.text)) << c.text;
  }
  Range b1 = sheet->GetRange("B1");
  // Text beginning with "=" given to SetValue becomes a formula.
  b1.SetValue(Variant("=1+2"));
  EXPECT_TRUE(b1.HasFormula());
  EXPECT_EQ(b1.Formula(), Variant("=1+2"));
  // In a cell formatted as text ("@") the same input stays the literal text and no formula is
  // made.
  b1.SetNumberFormat("@");
  b1.SetValue(Variant("=1+2"));
  EXPECT_FALSE(b1.HasFormula());
  EXPECT_EQ(b1.Value(), Variant("=1+2"));
}

// A date in a date-formatted cell survives a Formula read and write, as the Undo of a
// deletion writes its rows back: the same serial, shown the same. A serial no date shows
// ("########") reads as its number.
TEST_F(SheetsTest, DatesSurviveAFormulaReadAndWrite) {
  struct Case {
    const char* label;
    double serial;
    const char* formula;
  };
  // The first two serials fall in the range a date format can show, a whole day and a half day.
  // The last two lie outside it, so Formula gives their plain number.
  const Case kCases[] = {
      {"a day", 46037, "1/15/2026"},
      {"a day and a time", 46037.5, "1/15/2026 12:00:00"},
      {"before the first date", -3.5, "-3.5"},
      {"past the last date", 2958466, "2958466"},
  };
  for (const Case& c : kCases) {
    Range a1 = sheet->GetRange("A1");
    a1.SetNumberFormat("m/d/yyyy");
    a1.SetValue(Variant::Date(c.serial));
    EXPECT_EQ(a1.Formula(), Variant(c.formula)) << c.label;
    const std::string shown = a1.Text();
    a1.SetFormula(a1.Formula());
    // Value2 returns the stored serial without date typing, which is what has to survive the round
    // trip; Text checks that the cell shows the same after it.
    EXPECT_EQ(a1.Value2(), Variant(c.serial)) << c.label;
    EXPECT_EQ(a1.Text(), shown) << c.label;
  }
}

// Bytes that are not UTF-8 (a statement file in another code page) never reach a cell
// as they are, whichever road the text takes.
TEST_F(SheetsTest, TextEntersCellsAsValidUtf8) {
  const std::string bad = "Caf\xE9 \xFF";
  // The form the test expects after each byte that is not valid UTF-8 has been replaced; valid
  // multibyte text is expected to pass unchanged.
  const std::string repaired = "Caf\xEF\xBF\xBD \xEF\xBF\xBD";
  Range a1 = sheet->GetRange("A1");
  a1.SetValue(Variant(bad));
  EXPECT_EQ(a1.Value(), Variant(repaired));
  a1.SetConstant(Variant(bad));
  EXPECT_EQ(a1.Value(), Variant(repaired));
  VariantArray block(1, 2);
  block(1, 1) = Variant(bad);
  block(1, 2) = Variant("Caf\xC3\xA9");
  // A block written with SetValue is checked element by element: the bad element is repaired and
  // the valid one in B2 is left as it was.
  sheet->GetRange("A2:B2").SetValue(Variant(block));
  EXPECT_EQ(sheet->GetRange("A2").Value(), Variant(repaired));
  EXPECT_EQ(sheet->GetRange("B2").Value(), Variant("Caf\xC3\xA9"));
}

TEST_F(SheetsTest, BlocksReadAndWriteAsArrays) {
  // VariantArray takes rows and columns and is indexed from 1, so (2, 3) is the bottom-right
  // element of a 2 by 3 block.
  VariantArray block(2, 3);
  block(1, 1) = 1.0;
  block(1, 2) = std::string("a");
  block(2, 3) = std::string("=A1*2");
  Range range = sheet->GetRange("B2:D3");
  // Written into B2:D3, element (2, 3) lands in D3, so "=A1*2" refers two rows up and three
  // columns left: R[-2]C[-3] in R1C1. Elements never set read back as empty values and as ""
  // formulas.
  range.SetFormula(Variant(block));
  Variant values = range.Value();
  ASSERT_TRUE(values.IsArray());
  EXPECT_EQ(values.Array()(1, 1), Variant(1.0));
  EXPECT_EQ(values.Array()(1, 2), Variant("a"));
  EXPECT_TRUE(values.Array()(2, 1).IsEmpty());
  Variant formulas = range.FormulaR1C1();
  EXPECT_EQ(formulas.Array()(2, 3), Variant("=R[-2]C[-3]*2"));
  EXPECT_EQ(formulas.Array()(2, 1), Variant(""));
  // A bad formula anywhere writes nothing.
  VariantArray bad(1, 2);
  bad(1, 1) = 5.0;
  bad(1, 2) = std::string("=SUM(");
  // The malformed second element refuses the whole write, and F1, whose element was a valid 5.0,
  // stays empty.
  EXPECT_EQ(ErrorNumber([&] { sheet->GetRange("F1:G1").SetFormula(Variant(bad)); }), kErrObjectModel);
  EXPECT_TRUE(sheet->GetRange("F1").Value().IsEmpty());
  // A one-row block fills every row; cells beyond a block get #N/A.
  VariantArray row(1, 2);
  row(1, 1) = 1.0;
  row(1, 2) = 2.0;
  // The block has one row and two columns against a target of two rows and three: its row repeats
  // into H2, and column J, beyond the block's width, reads #N/A.
  sheet->GetRange("H1:J2").SetValue(Variant(row));
  EXPECT_EQ(sheet->GetRange("H2").Value(), Variant(1.0));
  EXPECT_EQ(sheet->GetRange("J1").Value(), Variant(CellError::NA));
}

// One formula written into several cells is read at the range's first cell and moves
// with each cell, as a formula filled down does; R1C1 text means the same relative
// references in every cell.
// The book's own name in a reference is dropped, so the formula and the name keep
// working when the book is saved under another name.
TEST_F(SheetsTest, TheBooksOwnNameIsNotKeptInReferences) {
  // Both the file name with its extension and the bare book name in brackets are recognised as
  // this book, and both prefixes are dropped.
  sheet->GetRange("A1").SetFormula(Variant("=[Book1.xlsx]Sheet2!$B$5+[Book1]Sheet2!B6"));
  EXPECT_EQ(sheet->GetRange("A1").Formula().String(), "=Sheet2!$B$5+Sheet2!B6");
  auto name = book->WorkbookNames().Add("lstPeriods", "=[Book1.xlsx]Sheet2!$B$5:$B$9");
  EXPECT_EQ(name->RefersTo(), "=Sheet2!$B$5:$B$9");
  // A name qualified with this book's own file name reads back as the bare name.
  sheet->GetRange("A2").SetFormula(Variant("=ROWS('Book1.xlsx'!lstPeriods)"));
  EXPECT_EQ(sheet->GetRange("A2").Formula().String(), "=ROWS(lstPeriods)");
}

TEST_F(SheetsTest, OneFormulaIntoSeveralCellsMovesPerCell) {
  struct Case {
    const char* range;
    bool r1c1;
    const char* text;
    const char* cell;
    // In "E1:F2", F2 is one row and one column past E1: $A1 becomes $A2, B$1 becomes C$1, and $C$1
    // stays. In "B2:C2,B5" the first cell is B2, so C2 shifts A1 to B1 and B5, three rows down, to
    // A4. The R1C1 SUM in E3 reads $A$1:E2.
    const char* a1;  // what `cell` reads back
  } const kCases[] = {
      {"E1:E3", false, "=C1+D1", "E1", "=C1+D1"},
      {"E1:E3", false, "=C1+D1", "E3", "=C3+D3"},
      {"E1:F2", false, "=$A1+B$1+$C$1", "F2", "=$A2+C$1+$C$1"},
      {"E2:E4", false, "=SUM(A$1:A1)", "E4", "=SUM(A$1:A3)"},
      {"E1:E3", true, "=RC[-2]+RC[-1]", "E3", "=C3+D3"},
      {"E1:E3", true, "=SUM(R1C1:R[-1]C)", "E3", "=SUM($A$1:E2)"},
      {"B2:C2,B5", false, "=A1", "C2", "=B1"},
      {"B2:C2,B5", false, "=A1", "B5", "=A4"},
  };
  for (const auto& c : kCases) {
    // Clears every cell the cases write before the next case, so no formula from one case shows in
    // another.
    sheet->GetRange("A1:H10").ClearContents();
    Range range = sheet->GetRange(c.range);
    if (c.r1c1)
      range.SetFormulaR1C1(Variant(c.text));
    else
      range.SetFormula(Variant(c.text));
    EXPECT_EQ(sheet->GetRange(c.cell).Formula().String(), c.a1) << c.range << " " << c.text << " " << c.cell;
  }
}

// A column of one formula holds one tree however it was written, each cell reading back
// its own row's formula; rows inserted or deleted between the cells keep every cell's
// meaning.
TEST_F(SheetsTest, AColumnOfFormulasSharesOneTree) {
  auto write_range = [&] { sheet->GetRange("E1:E6").SetFormula(Variant("=C1+D$1+F1/2")); };
  auto write_down = [&] {
    for (int r = 1; r <= 6; ++r) sheet->Cells(r, 5).SetFormula(Variant(fmt::format("=C{0}+D$1+F{0}/2", r)));
  };
  auto write_up = [&] {
    for (int r = 6; r >= 1; --r) sheet->Cells(r, 5).SetFormulaR1C1(Variant("=RC[-2]+R1C[-1]+RC[1]/2"));
  };
  auto write_r1c1_range = [&] { sheet->GetRange("E1:E6").SetFormulaR1C1(Variant("=RC[-2]+R1C[-1]+RC[1]/2")); };
  auto shown = [&](int row) { return fmt::format("=C{0}+D$1+F{0}/2", row); };
  // Four ways of writing the same column, in A1 or R1C1 notation, as one range or cell by cell,
  // top down or bottom up; each must end with the same formulas sharing one tree.
  const std::pair<const char*, std::function<void()>> kWays[] = {{"one range", write_range},
                                                                 {"cell by cell, top down", write_down},
                                                                 {"R1C1, bottom up", write_up},
                                                                 {"R1C1, one range", write_r1c1_range}};
  for (const auto& [label, write] : kWays) {
    // Deleting the entire rows 1..20 empties every row the previous pass used, so each pass writes
    // E1:E6 on an empty sheet.
    sheet->GetRange("A1:H20").EntireRow().Delete();
    write();
    for (int r = 1; r <= 6; ++r) {
      EXPECT_EQ(sheet->Cells(r, 5).Formula().String(), shown(r)) << label << " row " << r;
      EXPECT_EQ(sheet->Cells(r, 5).FormulaR1C1().String(), "=RC[-2]+R1C[-1]+RC[1]/2") << label << " row " << r;
      // SharesTreeWith checks that the cell's formula uses the same parsed tree as E1's, whatever
      // order the cells were written in.
      EXPECT_TRUE(sheet->CellAt(r, 5)->formula->SharesTreeWith(*sheet->CellAt(1, 5)->formula)) << label << " row " << r;
    }
    // The two new rows push E3..E6 down to E5..E8; each moved cell's own-row references follow its
    // new row and D$1 still reads row 1.
    sheet->GetRange("3:4").Insert();  // between E2 and E3
    for (int r : {1, 2, 5, 6, 7, 8})
      EXPECT_EQ(sheet->Cells(r, 5).Formula().String(), shown(r)) << label << " after the insert, row " << r;
    // Every cell moves up one row, so the old rows 2, 5..8 become 1, 4..7; C and F follow each
    // cell's row and the deleted D$1 becomes #REF! in all of them.
    sheet->GetRange("1:1").EntireRow().Delete();  // the row every cell's D$1 reads
    for (int r : {1, 4, 5, 6, 7})
      EXPECT_EQ(sheet->Cells(r, 5).Formula().String(), fmt::format("=C{0}+#REF!+F{0}/2", r))
          << label << " after the delete, row " << r;
  }
}

// Copying a cell of a shared column where a reference would leave the sheet: that copy
// alone says #REF!.
TEST_F(SheetsTest, ACopyOfASharedFormulaOffTheSheetAloneIsRefError) {
  sheet->GetRange("B2:B4").SetFormula(Variant("=A1+$A$1"));
  // B2's relative A1 points one row up and one column left; pasted at C1 that would be row 0, so
  // only this copy's relative part is #REF! and the absolute $A$1 is kept.
  sheet->GetRange("B2").Copy(sheet->GetRange("C1"));
  EXPECT_EQ(sheet->GetRange("C1").Formula().String(), "=#REF!+$A$1");
  EXPECT_EQ(sheet->GetRange("B2").Formula().String(), "=A1+$A$1");
  EXPECT_EQ(sheet->GetRange("B4").Formula().String(), "=A3+$A$1");
  // A copy that stays on the sheet moves as a fill would, A2 becoming A4, and is expected to share
  // the column's tree.
  sheet->GetRange("B3").Copy(sheet->GetRange("B5"));
  EXPECT_EQ(sheet->GetRange("B5").Formula().String(), "=A4+$A$1");
  EXPECT_TRUE(sheet->CellAt(5, 2)->formula->SharesTreeWith(*sheet->CellAt(2, 2)->formula));
}

// Infinity and NaN never reach a cell, whichever setter or block carries them.
TEST_F(SheetsTest, NonFiniteNumbersAreRefusedAtTheWrite) {
  const double kInfinity = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  VariantArray block(1, 2);
  block(1, 1) = 1.0;
  block(1, 2) = -kInfinity;
  struct Case {
    const char* label;
    std::function<void(const Range&)> write;
  } const kCases[] = {
      {"Value infinity", [&](const Range& r) { r.SetValue(Variant(kInfinity)); }},
      {"Value NaN", [&](const Range& r) { r.SetValue(Variant(kNaN)); }},
      {"constant", [&](const Range& r) { r.SetConstant(Variant(kNaN)); }},
      {"formula", [&](const Range& r) { r.SetFormula(Variant(kInfinity)); }},
      {"date", [&](const Range& r) { r.SetValue(Variant::Date(kInfinity)); }},
      {"block", [&](const Range& r) { r.SetValue(Variant(block)); }},
  };
  // A1:B1 is filled with 7 first, so every refused write can be checked to have left B1 unchanged,
  // the block case included, whose -infinity is meant for B1.
  sheet->GetRange("A1:B1").SetValue(Variant(7.0));
  for (const Case& c : kCases) {
    EXPECT_EQ(ErrorNumber([&] { c.write(sheet->GetRange("A1:B1")); }), kErrOverflow) << c.label;
    EXPECT_EQ(sheet->GetRange("B1").Value(), Variant(7.0)) << c.label;
  }
}

TEST_F(SheetsTest, WholeColumnFormatsCreateNoCells) {
  sheet->GetRange("B:C").SetLocked(false);
  sheet->GetRange("B:C").SetNumberFormat("@");
  // Formats given to whole columns are kept on the columns, so no cell is stored, yet every cell
  // in them reads those formats, down to row 500000.
  EXPECT_EQ(sheet->Store().CellCount(), 0);
  EXPECT_FALSE(sheet->GetRange("C500000").Locked());
  EXPECT_EQ(sheet->GetRange("B7").NumberFormat(), "@");
  // B7 reads the column's text format, so "0012" stays text and keeps its leading zeros.
  sheet->GetRange("B7").SetValue(Variant("0012"));
  EXPECT_EQ(sheet->GetRange("B7").Value(), Variant("0012"));
  EXPECT_TRUE(sheet->GetRange("D1").Locked());
}

TEST_F(SheetsTest, ClearingTheWholeSheetKeepsFormatsAndDropsContents) {
  sheet->GetRange("A1").SetValue(1.0);
  sheet->GetRange("B2").SetFormula("=A1+1");
  sheet->GetRange("C3").SetValue(2.0);
  sheet->GetRange("C3").SetNumberFormat("0.00");
  // ClearContents over the whole sheet drops values and formulas but keeps formats, so C3, holding
  // a number format, is the one stored cell left.
  sheet->AllCells().ClearContents();
  EXPECT_TRUE(sheet->GetRange("A1").Value().IsEmpty());
  EXPECT_FALSE(sheet->GetRange("B2").HasFormula());
  EXPECT_TRUE(sheet->GetRange("C3").Value().IsEmpty());
  EXPECT_EQ(sheet->GetRange("C3").NumberFormat(), "0.00");
  EXPECT_EQ(sheet->Store().CellCount(), 1);
}

TEST_F(SheetsTest, InsertedRowsTakeTheFormatsOfTheRowAbove) {
  sheet->GetRange("A3:C3").SetFontBold(true);
  sheet->GetRange("A3:C3").SetValue(Variant(1));
  // The rows inserted below the bold row 3 take its formats column by column: B5 becomes bold, D5
  // is not, since D3 had no formatting.
  sheet->GetRange("4:5").Insert();
  EXPECT_TRUE(sheet->GetRange("B5").FontBold());
  EXPECT_TRUE(sheet->GetRange("B5").Value().IsEmpty());
  EXPECT_FALSE(sheet->GetRange("D5").FontBold());
}

TEST_F(SheetsTest, CopyMovesFormulasAndFormats) {
  sheet->GetRange("A1:A2").SetValue(Variant(3));
  sheet->GetRange("B1").SetFormula(Variant("=A1*$A$1"));
  sheet->GetRange("B1").SetInteriorColor(0xFF);
  // Copying one row down moves the relative A1 to A2, keeps the absolute $A$1 and carries B1's
  // interior colour.
  sheet->GetRange("B1").Copy(sheet->GetRange("B2"));
  EXPECT_EQ(sheet->GetRange("B2").Formula(), Variant("=A2*$A$1"));
  EXPECT_EQ(sheet->GetRange("B2").InteriorColor(), 0xFF);
  // PasteType::Formats carries the colour to the other sheet but neither the formula nor its
  // value.
  sheet->GetRange("B1").CopyTo(other->GetRange("C3"), PasteType::Formats);
  EXPECT_TRUE(other->GetRange("C3").Value().IsEmpty());
  EXPECT_EQ(other->GetRange("C3").InteriorColor(), 0xFF);
}

// A copy of entire rows or columns, or of the whole sheet, gives every position the format
// it showed, the lines' formats as lines' own: it visits only the cells and formatted
// lines there are, not the billions of positions it spans.
TEST_F(SheetsTest, CopiesOfWholeLinesShowTheFormatsAndCostWhatTheSheetHolds) {
  sheet->GetRange("B:B").SetNumberFormat("0.00");
  sheet->GetRange("3:3").SetFontBold(true);
  sheet->GetRange("A1").SetValue(1.0);
  // The far corner of a modern sheet, so every copy that reaches it spans the sheet's full size.
  sheet->GetRange("XFD1048576").SetValue(Variant("last"));
  struct Case {
    const char* label;
    const char* from;
  };
  const Case kCases[] = {{"the whole sheet", "1:1048576"}, {"entire columns", "A:D"}, {"entire rows", "1:5"}};
  for (const Case& c : kCases) {
    auto target_book = Workbook::Create("Target.xlsx", SheetLimits::Modern(), 1);
    Worksheet& target = *target_book->GetWorksheet(1);
    // The target holds formats and values of its own, so the probes show where the copy replaced
    // them.
    target.GetRange("D:D").SetNumberFormat("@");
    target.GetRange("A1000:A1001").SetValue(Variant("old"));
    sheet->GetRange(c.from).CopyTo(target.GetRange("A1"), PasteType::All);
    const Area copied = sheet->GetRange(c.from).FirstArea();
    for (const char* probe : {"A1", "B7", "B3", "C3", "D7", "D3", "A1000", "E1048576", "XFD1048576"}) {
      const Range at = target.GetRange(probe);
      // Inside the copied area each target position is compared with the same position on the
      // source sheet; outside it, the target position is its own reference.
      const Range was = copied.Contains(at.Row(), at.Column()) ? sheet->GetRange(probe) : at;
      EXPECT_EQ(at.NumberFormat(), was.NumberFormat()) << c.label << " " << probe;
      EXPECT_EQ(at.FontBold(), was.FontBold()) << c.label << " " << probe;
      EXPECT_EQ(at.Value(), was.Value()) << c.label << " " << probe;
    }
    // 16384 is the column count of a modern sheet; staying under two full rows of cells means a
    // formatted line such as the bold row 3 was carried as a line format, not as a stored cell per
    // position.
    EXPECT_LT(target.Store().CellCount(), 16384 * 2) << c.label;
  }
}

TEST_F(SheetsTest, UnionAndIntersect) {
  Range rows = Union(sheet->GetRange("5:5"), sheet->GetRange("6:7"));
  // Adjacent whole rows merge into one area, while the two separate cells below stay two areas,
  // and Count gives 2.
  EXPECT_EQ(rows.Address(), "$5:$7");
  Range two = Union(sheet->GetRange("A1"), sheet->GetRange("C3"));
  EXPECT_EQ(two.Address(), "$A$1,$C$3");
  EXPECT_EQ(two.Count(), 2);
  auto common = Intersect(sheet->GetRange("A1:C3"), sheet->GetRange("B2:D4"));
  ASSERT_TRUE(common);
  // The overlap of A1:C3 and B2:D4 is B2:C3; the (false, false) arguments ask for relative
  // notation without $ signs.
  EXPECT_EQ(common->Address(false, false), "B2:C3");
  EXPECT_FALSE(Intersect(sheet->GetRange("A1"), sheet->GetRange("B2")));
  // Union and Intersect both refuse ranges from different sheets with kErrObjectModel.
  EXPECT_EQ(ErrorNumber([&] { Union(sheet->GetRange("A1"), other->GetRange("A1")); }), kErrObjectModel);
  EXPECT_EQ(ErrorNumber([&] { Intersect(sheet->GetRange("A1"), other->GetRange("A1")); }), kErrObjectModel);
}

TEST_F(SheetsTest, AddressesInBothNotations) {
  sheet->SetName("My Bank");
  struct Case {
    const char* address;
    bool row_abs, column_abs;
    ReferenceStyle style;
    bool external;
    const char* expected;
  };
  const Case kCases[] = {
      {"B3:C4", true, true, ReferenceStyle::A1, false, "$B$3:$C$4"},
      {"B3", false, false, ReferenceStyle::A1, false, "B3"},
      {"10:25", true, true, ReferenceStyle::R1C1, false, "R10:R25"},
      {"F10:F25", true, true, ReferenceStyle::R1C1, false, "R10C6:R25C6"},
      {"A:A", true, true, ReferenceStyle::A1, false, "$A:$A"},
      {"B3", true, true, ReferenceStyle::A1, true, "'[Book1.xlsx]My Bank'!$B$3"},
  };
  // Address takes row absoluteness, column absoluteness, notation and an external flag; with the
  // flag set, book and sheet share one quoted prefix because the sheet's name holds a space.
  for (const Case& c : kCases)
    EXPECT_EQ(sheet->GetRange(c.address).Address(c.row_abs, c.column_abs, c.style, c.external), c.expected)
        << c.address;
}

// ---------------------------------------------------------------- protection

TEST_F(SheetsTest, ProtectionRefusesWhatItShould) {
  // Column B is unlocked before protecting, so it stays writable, as the cases below rely on.
  sheet->GetRange("B:B").SetLocked(false);
  ProtectionOptions protection;
  protection.allow_formatting_columns = true;
  protection.allow_filtering = true;
  sheet->Protect("", protection);
  struct Case {
    const char* label;
    std::function<void()> action;
    bool refused;
  };
  // A block is refused when any of its cells is locked, even though B1 is unlocked. Column width
  // passes under allow_formatting_columns, while switching an AutoFilter on is refused even though
  // allow_filtering is set.
  const Case kCases[] = {
      {"write to a locked cell", [&] { sheet->GetRange("A1").SetValue(Variant(1)); }, true},
      {"write to an unlocked cell", [&] { sheet->GetRange("B1").SetValue(Variant(1)); }, false},
      {"block touching a locked cell", [&] { sheet->GetRange("B1:C1").SetValue(Variant(1)); }, true},
      {"insert rows", [&] { sheet->InsertRows(3, 1); }, true},
      {"delete columns", [&] { sheet->GetRange("B:B").Delete(); }, true},
      {"format a locked cell", [&] { sheet->GetRange("A1").SetFontBold(true); }, true},
      {"column width allowed", [&] { sheet->GetRange("A:A").SetColumnWidth(20); }, false},
      {"switch AutoFilter on", [&] { sheet->GetRange("B1").AutoFilter(); }, true},
  };
  for (const Case& c : kCases) {
    int error = ErrorNumber(c.action);
    EXPECT_EQ(error, c.refused ? kErrObjectModel : 0) << c.label;
  }
  try {
    sheet->GetRange("A1").SetValue(Variant(1));
  } catch (const HostError& e) {
    EXPECT_STREQ(e.what(), kProtectedCellMessage);
  }
  // User-interface-only protection lets code write; the user still cannot.
  ProtectionOptions options = sheet->Protection();
  sheet->Unprotect("");
  options.user_interface_only = true;
  sheet->Protect("", options);
  // Under user-interface-only protection code writes to the locked A1 go through, while
  // CheckUserCanEdit still refuses A1 and accepts B9 in the unlocked column B.
  EXPECT_EQ(ErrorNumber([&] { sheet->GetRange("A1").SetValue(Variant(1)); }), 0);
  EXPECT_EQ(ErrorNumber([&] { sheet->CheckUserCanEdit(sheet->GetRange("A1")); }), kErrObjectModel);
  EXPECT_EQ(ErrorNumber([&] { sheet->CheckUserCanEdit(sheet->GetRange("B9")); }), 0);
  // The sheet was protected with an empty password, so "wrong" is refused and the sheet stays
  // protected.
  EXPECT_EQ(ErrorNumber([&] { sheet->Unprotect("wrong"); }), kErrObjectModel);
  EXPECT_TRUE(sheet->ProtectContents());
}

// ---------------------------------------------------------------- validation, hyperlinks

TEST_F(SheetsTest, ListValidationChecksUserEntriesOnly) {
  other->GetRange("A1:A3").SetValue(Variant("x"));
  // A2 is overwritten, so the list reads "x", "Jan", "x".
  other->GetRange("A2").SetValue(Variant("Jan"));
  book->WorkbookNames().Add("lstPeriods", "=Sheet2!$A$1:$A$3");
  ValidationRule rule;
  rule.formula1 = "=lstPeriods";
  rule.error_title = "Velmora Accounts";
  rule.error_message = "Please select a valid period from the drop-down list.";
  sheet->GetRange("C2:C9").SetValidation(rule);
  EXPECT_EQ(sheet->GetRange("C5").Validation()->formula1, "=lstPeriods");
  // ValidateEntry takes row, column and the typed value; "jan" matches "Jan" without regard to
  // case, while the refusal carries the rule's error title.
  EXPECT_TRUE(sheet->ValidateEntry(5, 3, Variant("jan")).accepted);
  ValidationOutcome refused = sheet->ValidateEntry(5, 3, Variant("Feb"));
  EXPECT_FALSE(refused.accepted);
  EXPECT_EQ(refused.error_title, "Velmora Accounts");
  EXPECT_TRUE(sheet->ValidateEntry(5, 3, Variant()).accepted);  // IgnoreBlank
  sheet->GetRange("C5").SetValue(Variant("Feb"));               // code is never checked
  // Removing the rule from part of its cells leaves it on the rest: C3 loses it, C6 keeps it.
  sheet->GetRange("C2:C4").DeleteValidation();
  EXPECT_FALSE(sheet->GetRange("C3").Validation());
  EXPECT_TRUE(sheet->GetRange("C6").Validation());
}

TEST_F(SheetsTest, ListValidationIgnoresTheCaseOfEveryLetter) {
  other->GetRange("A1").SetValue(Variant("Café"));
  other->GetRange("A2").SetValue(Variant("Ölkosten"));
  book->WorkbookNames().Add("lstCategories", "=Sheet2!$A$1:$A$2");
  ValidationRule rule;
  rule.formula1 = "=lstCategories";
  sheet->GetRange("D2").SetValidation(rule);
  struct Case {
    const char* typed;
    bool accepted;
  };
  const Case kCases[] = {{"café", true},     {"CAFÉ", true},  {"ÖLKOSTEN", true},
                         {"ölkosten", true}, {"Cafe", false}, {"Olkosten", false}};
  // Case is folded for letters outside ASCII too, but an accent is never dropped, so forms without
  // it are refused.
  for (const auto& c : kCases) EXPECT_EQ(sheet->ValidateEntry(2, 4, Variant(c.typed)).accepted, c.accepted) << c.typed;
}

// A date typed into a cell is a calendar day; a list of dates of a book of the 1904 date
// system holds that system's serials, and the day typed is found among them.
TEST_F(SheetsTest, ListValidationFindsATypedDateInA1904Book) {
  // Switched before the list is written, so the typed texts are stored as 1904-system serials.
  book->SetDate1904(true);
  other->GetRange("A1").SetValue(Variant("3/16/2027"));
  other->GetRange("A2").SetValue(Variant("3/17/2027"));
  book->WorkbookNames().Add("lstDays", "=Sheet2!$A$1:$A$2");
  ValidationRule rule;
  rule.formula1 = "=lstDays";
  sheet->GetRange("E2").SetValidation(rule);
  struct Case {
    const char* label;
    Variant typed;
    bool accepted;
  };
  // The second day is chosen so that its 1900-system serial equals a serial the list holds;
  // refusing it shows the match is made by calendar day, not by the raw number.
  const Case kCases[] = {
      {"a day of the list", Variant::Date(DateSerial(2027, 3, 16)), true},
      {"the day whose 1900 serial the list holds", Variant::Date(DateSerial(2023, 3, 15)), false},
      {"a day of the list as text", Variant("3/17/2027"), true},
  };
  for (const Case& c : kCases) EXPECT_EQ(sheet->ValidateEntry(2, 5, c.typed).accepted, c.accepted) << c.label;
}

TEST_F(SheetsTest, HyperlinksAddReadDelete) {
  // The last argument is the text the cell shows, which becomes the cell's value.
  Hyperlink link = sheet->GetRange("B2").AddHyperlink("", "lnkA1", "Go to this account's data sheet", "Cash");
  EXPECT_EQ(sheet->GetRange("B2").Value(), Variant("Cash"));
  auto links = sheet->GetRange("A1:C3").Hyperlinks();
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0], link);
  sheet->GetRange("B2").DeleteHyperlinks();
  EXPECT_TRUE(sheet->Hyperlinks().empty());
}

// ---------------------------------------------------------------- AutoFilter

TEST_F(SheetsTest, AutoFilterCriteriaHideRowsAndReadBack) {
  // A header row, then five names with amounts 10, 20, 30, 40 and 50 in rows 2..6.
  VariantArray data(6, 2);
  const char* names[] = {"Name", "Alpha", "beta", "Gamma", "alphabet", "Delta"};
  for (int i = 0; i < 6; ++i) {
    data(i + 1, 1) = std::string(names[i]);
    data(i + 1, 2) = i == 0 ? Variant("Amount") : Variant(i * 10.0);
  }
  sheet->GetRange("A1:B6").SetValue(Variant(data));
  const auto list = [](std::vector<std::string> items) {
    VariantArray values(1, static_cast<long>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) values(1, static_cast<long>(i) + 1) = items[i];
    return Variant(std::move(values));
  };
  struct Case {
    const char* label;
    int field;
    Variant c1;
    FilterOperator op;
    Variant c2;
    std::vector<int> visible_rows;
  };
  // Traced on the amounts: ">=30" leaves rows 4..6 (30, 40, 50); ">10" and "<50" leave 20, 30 and
  // 40 in rows 3..5; the amount list "10", "=40", "41" leaves rows 2 and 5, as no row holds 41.
  const Case kCases[] = {
      {"equality ignores case", 1, Variant("alpha"), FilterOperator::None, Variant(), {2}},
      {"wildcard", 1, Variant("alpha*"), FilterOperator::None, Variant(), {2, 5}},
      {"question mark", 1, Variant("?eta"), FilterOperator::None, Variant(), {3}},
      {"comparison", 2, Variant(">=30"), FilterOperator::None, Variant(), {4, 5, 6}},
      {"and", 2, Variant(">10"), FilterOperator::And, Variant("<50"), {3, 4, 5}},
      {"or", 1, Variant("=Alpha"), FilterOperator::Or, Variant("=Delta"), {2, 6}},
      {"not equal", 1, Variant("<>beta"), FilterOperator::None, Variant(), {2, 4, 5, 6}},
      // Each item is a whole value, with or without its "=", compared without regard to case.
      {"a list of values", 1, list({"alpha", "=Delta", "GAMMA"}), FilterOperator::FilterValues, Variant(),
       {2, 4, 6}},
      {"a list of amounts", 2, list({"10", "=40", "41"}), FilterOperator::FilterValues, Variant(), {2, 5}},
  };
  for (const Case& c : kCases) {
    // AutoFilter without criteria on the header row switches the filter on for the data below; the
    // range reaches row 6, as checked further down.
    sheet->GetRange("A1:B1").AutoFilter();  // the header row alone
    ASSERT_TRUE(sheet->AutoFilterMode()) << c.label;
    sheet->GetRange("A1:B1").AutoFilter(c.field, c.c1, c.op, c.c2);
    for (int row = 2; row <= 6; ++row) {
      bool visible = std::find(c.visible_rows.begin(), c.visible_rows.end(), row) != c.visible_rows.end();
      EXPECT_EQ(sheet->RowHidden(row), !visible) << c.label << " row " << row;
    }
    const ColumnFilter& f = sheet->AutoFilter()->filters[c.field - 1];
    EXPECT_TRUE(f.on);
    // Criteria are stored normalised; a bare value such as "abc" gains a leading "=", as the last
    // line shows.
    EXPECT_EQ(f.criteria1, NormalizeFilterCriterion(c.c1)) << c.label;
    EXPECT_EQ(f.criteria2.IsEmpty(), c.c2.IsEmpty()) << c.label;
    EXPECT_EQ(f.op, c.op) << c.label;
    EXPECT_EQ(sheet->AutoFilter()->range.bottom, 6);
    // Switching the filter off shows every row again, so each case starts with all rows visible.
    sheet->SetAutoFilterMode(false);
    EXPECT_FALSE(sheet->RowHidden(2)) << c.label;
  }
  EXPECT_EQ(NormalizeFilterCriterion(Variant("abc")), Variant("=abc"));
}

// A column's drop-down offers each value its rows show once, in the sort's order with blanks
// last: the rows a choice takes in below the range count, those another column's filter
// hides do not. Whether a criterion would show a row is answered as the filter matches.
TEST_F(SheetsTest, TheDropDownOffersWhatAChoiceWouldShow) {
  // Column A below the header holds text, a number, an empty cell, a boolean and "Alpha" twice in
  // different case; column B is 1 in rows 2..6 and -1 in rows 7..8.
  const Variant names[] = {Variant("Name"),  Variant("beta"), Variant(20.0), Variant(),
                           Variant("Alpha"), Variant(true),   Variant(3.0),  Variant("ALPHA")};
  for (int i = 0; i < 8; ++i) {
    sheet->Cells(i + 1, 1).SetValue(names[i]);
    sheet->Cells(i + 1, 2).SetValue(i == 0 ? Variant("Amount") : Variant(i < 6 ? 1.0 : -1.0));
  }
  sheet->GetRange("A1:B1").AutoFilter();  // the header row alone: the choice takes in the rest
  // Numbers come first by size, then texts without regard to case, then booleans, with the blank
  // last; the two spellings of Alpha are offered once, as the first one met.
  EXPECT_EQ(sheet->AutoFilterValues(1), (std::vector<std::string>{"3", "20", "Alpha", "beta", "TRUE", ""}));
  struct Case {
    const char* criterion;
    bool shows;
  };
  const Case kCases[] = {{"alpha", true}, {"Gamma", false}, {">10", true}, {">100", false},
                         {"b*", true},    {"=", true},      {"<>", true},  {"", true}};
  for (const Case& c : kCases) EXPECT_EQ(sheet->AutoFilterShowsAny(1, c.criterion), c.shows) << c.criterion;
  // The filter on column 2 leaves rows 7 and 8, so column 1 offers only their values and "beta" no
  // longer shows anything.
  sheet->GetRange("A1:B8").AutoFilter(2, Variant("<0"));  // rows 7 and 8 left
  EXPECT_EQ(sheet->AutoFilterValues(1), (std::vector<std::string>{"3", "ALPHA"}));
  EXPECT_FALSE(sheet->AutoFilterShowsAny(1, "beta"));
  // Column 2's own filter is set aside when its drop-down is built, so both its amounts are
  // offered.
  EXPECT_EQ(sheet->AutoFilterValues(2), (std::vector<std::string>{"-1", "1"}));  // its own filter aside
}

// The drop-down offers a text once whatever the case of any of its letters, and the filter
// matches with the same folding: choosing what it offers, in either case, by a pattern or
// from a list, shows every row that spelling stands for.
TEST_F(SheetsTest, TheDropDownAndTheFilterFoldEveryLetterAlike) {
  const char* names[] = {"Name", "Ärger", "ärger", "été", "ÉTÉ", "Σοφία", "ΣΟΦΊΑ", "Zed", "zed", "Other"};
  for (int i = 0; i < 10; ++i) sheet->Cells(i + 1, 1).SetValue(Variant(names[i]));
  sheet->GetRange("A1:A10").AutoFilter();
  const std::vector<std::string> offered = sheet->AutoFilterValues(1);
  // Each pair of spellings is offered once, as the first one met, and the list is in the sort's
  // order.
  EXPECT_EQ(offered, (std::vector<std::string>{"Ärger", "été", "Other", "Zed", "Σοφία"}));
  struct Case {
    const char* label;
    Variant criterion;
    std::vector<int> shown;
  };
  // Each criterion shows both spellings of its text; "?rger" shows that one "?" matches one letter
  // however many bytes it takes, and "<>ÄRGER" hides both spellings and shows the rest.
  const Case kCases[] = {
      {"A-umlaut, either case", Variant("ärger"), {2, 3}},
      {"E-acute in capitals", Variant("=ÉTÉ"), {4, 5}},
      {"Greek, final sigma and tonos", Variant("σοφία"), {6, 7}},
      {"ASCII", Variant("ZED"), {8, 9}},
      {"a pattern of a folded letter", Variant("ä*"), {2, 3}},
      {"a pattern's one character is one letter", Variant("?rger"), {2, 3}},
      {"all but one", Variant("<>ÄRGER"), {4, 5, 6, 7, 8, 9, 10}},
  };
  for (const Case& c : kCases) {
    sheet->GetRange("A1:A10").AutoFilter(1, c.criterion);
    std::vector<int> shown;
    for (int row = 2; row <= 10; ++row)
      if (!sheet->RowHidden(row)) shown.push_back(row);
    EXPECT_EQ(shown, c.shown) << c.label;
    EXPECT_TRUE(sheet->AutoFilterShowsAny(1, c.criterion.String())) << c.label;
  }
  // Each text the drop-down offers, chosen from the list of values, shows both its spellings.
  VariantArray chosen(1, 2);
  chosen(1, 1) = Variant("ÄRGER");
  chosen(1, 2) = Variant("σοφία");
  sheet->GetRange("A1:A10").AutoFilter(1, Variant(std::move(chosen)), FilterOperator::FilterValues);
  std::vector<int> shown;
  for (int row = 2; row <= 10; ++row)
    if (!sheet->RowHidden(row)) shown.push_back(row);
  // Choosing one spelling of each text from the list shows both its rows: 2..3 and 6..7.
  EXPECT_EQ(shown, (std::vector<int>{2, 3, 6, 7}));
}

// A comparison with a text orders texts as the sort does: case aside, an accented letter
// beside its base letter (a < ä < Apple < Ärger < b < É = é < Zed). A text operand reads
// texts alone, a number operand numbers alone.
TEST_F(SheetsTest, TheFilterComparesTextsInTheSortsOrder) {
  const Variant values[] = {Variant("Name"), Variant("a"), Variant("ä"),     Variant("Ärger"), Variant("b"),
                            Variant("É"),    Variant("é"), Variant("Apple"), Variant(5.0),     Variant("Zed")};
  for (int i = 0; i < 10; ++i) sheet->Cells(i + 1, 1).SetValue(values[i]);
  struct Case {
    const char* label;
    const char* criterion;
    std::vector<int> shown;
  };
  // The number 5 in row 9 is passed over by every text operand and is the only row ">3" shows,
  // since a number operand reads no text.
  const Case kCases[] = {
      {"before b: a with or without its umlaut", "<b", {2, 3, 4, 8}},
      {"after a-umlaut", ">ä", {4, 5, 6, 7, 8, 10}},
      {"before a-umlaut: a alone", "<ä", {2}},
      {"from e-acute on: both its cases", ">=é", {6, 7, 10}},
      {"up to capital E-acute: its small letter too", "<=É", {2, 3, 4, 5, 6, 7, 8}},
      {"ASCII letters in any case", ">=APPLE", {4, 5, 6, 7, 8, 10}},
      {"a number operand reads numbers alone", ">3", {9}},
  };
  for (const Case& c : kCases) {
    sheet->GetRange("A1:A10").AutoFilter(1, Variant(c.criterion));
    std::vector<int> shown;
    for (int row = 2; row <= 10; ++row)
      if (!sheet->RowHidden(row)) shown.push_back(row);
    EXPECT_EQ(shown, c.shown) << c.label;
    EXPECT_TRUE(sheet->AutoFilterShowsAny(1, c.criterion)) << c.label;
  }
}

// ---------------------------------------------------------------- snapshots, observers, lifetime

TEST_F(SheetsTest, SnapshotsShowDifferencesReadably) {
  sheet->GetRange("A1").SetValue(Variant(1));
  WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  // Two snapshots of an unchanged book give no difference.
  EXPECT_TRUE(Differences(before, WorkbookSnapshot::Take(*book)).empty());
  sheet->GetRange("A1").SetValue(Variant(2));
  sheet->GetRange("3:3").SetHidden(true);
  book->WorkbookNames().Add("setX", "=FALSE", false);
  std::vector<std::string> diff = Differences(before, WorkbookSnapshot::Take(*book));
  // The test expects one line per change, the name first, then the cell, then the hidden row.
  ASSERT_EQ(diff.size(), 3u);
  EXPECT_NE(diff[0].find("setX"), std::string::npos);
  EXPECT_NE(diff[1].find("A1: 1 "), std::string::npos);
  EXPECT_NE(diff[2].find("row 3"), std::string::npos);
}

// A rule set again on part of its own cells splits the host's records; the cells carry
// the same rule as before, and the snapshots say so. Another rule on one cell differs.
TEST_F(SheetsTest, SnapshotsCompareValidationsByTheCellsEachRuleCovers) {
  ValidationRule rule;
  rule.formula1 = "=lstPeriods";
  sheet->GetRange("C11:D16").SetValidation(rule);
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
  // Setting the same rule again on cells it already covers changes which cells each rule covers in
  // no way, so there is no difference.
  sheet->GetRange("D12:D13").SetValidation(rule);
  sheet->GetRange("C12").SetValidation(rule);
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
  rule.formula1 = "=lstOther";
  sheet->GetRange("C12").SetValidation(rule);
  const std::vector<std::string> diff = Differences(before, WorkbookSnapshot::Take(*book));
  ASSERT_EQ(diff.size(), 1u);
  // The one line lists the cells each rule covers, the first rule now everywhere but C12.
  EXPECT_NE(diff[0].find("{C11,C13:C16,D11:D16 type="), std::string::npos) << diff[0];
  EXPECT_NE(diff[0].find("{C12 type="), std::string::npos) << diff[0];
}

TEST_F(SheetsTest, ObserversHearChangesAndSavedClears) {
  struct Recorder : WorkbookObserver {
    int cells = 0, structure = 0, changed = 0;
    void OnCellsChanged(Worksheet&, const std::vector<Area>&) override { ++cells; }
    void OnStructureChanged(Workbook&, const ReferenceAdjustment&) override { ++structure; }
    void OnWorkbookChanged(Workbook&) override { ++changed; }
  } recorder;
  // The observer is a local of this test while the book belongs to the fixture, so it is removed
  // before the test ends.
  book->AddObserver(&recorder);
  book->SetSaved(true);
  sheet->GetRange("A1").SetValue(Variant(1));
  sheet->InsertRows(1, 1);
  sheet->GetRange("B2").SetFormula(Variant("=A2"));
  sheet->SetCachedValue(2, 2, Variant(1));  // the engine's own update is silent
  // Two cell changes, the value and the formula; the row insert counts once as a structure change
  // and SetCachedValue is not reported.
  EXPECT_EQ(recorder.cells, 2);
  EXPECT_EQ(recorder.structure, 1);
  EXPECT_FALSE(book->Saved());
  EXPECT_EQ(sheet->GetRange("B2").Value(), Variant(1));
  book->RemoveObserver(&recorder);
}

TEST_F(SheetsTest, ClosedBooksAndDeletedSheetsFailCleanly) {
  Range kept = other->GetRange("A1");
  auto name = book->WorkbookNames().Add("x", "=1");
  // After Close, the range, the name and the book handles each throw kErrObjectRequired.
  book->Close();
  EXPECT_EQ(ErrorNumber([&] { kept.Value(); }), kErrObjectRequired);
  EXPECT_EQ(ErrorNumber([&] { name->RefersTo(); }), kErrObjectRequired);
  EXPECT_EQ(ErrorNumber([&] { book->Name(); }), kErrObjectRequired);
}

TEST(SheetLimitsTest, ClassicSheetsAreSmaller) {
  // No sheet count is passed, so the book is made with the default one; at least one sheet exists,
  // as GetWorksheet(1) shows.
  auto book = Workbook::Create("Old.xls", SheetLimits::Classic());
  auto sheet = book->GetWorksheet(1);
  EXPECT_EQ(sheet->GetRange("A:A").Address(), "$A:$A");
  // A classic sheet has 65536 rows, so End down from the empty column stops there; IW, past its
  // last column, is refused.
  EXPECT_EQ(sheet->GetRange("A1").End(Direction::Down).Row(), 65536);
  EXPECT_EQ(ErrorNumber([&] { sheet->GetRange("IW1"); }), kErrObjectModel);
  EXPECT_EQ(sheet->Store().CellCount(), 0);
}

}  // namespace
}  // namespace platform
