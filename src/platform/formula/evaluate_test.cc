/*
 * Tests the formula evaluator against an in-memory workbook. FakeBook implements EvaluationContext
 * over ordered maps keyed by lower-cased sheet name, and evaluates a formula cell each time it is
 * read by calling Evaluate with itself as the context, so chains of formulas (SUBTOTAL over
 * SUBTOTAL, a name over a name) resolve recursively. ExpectAll parses each case at one cell
 * (Cash!J20 unless told otherwise), evaluates it and compares DebugString forms, so a result of
 * another Variant type with the same figure still fails. The fixture seeds Cash and Bank with
 * numbers, a text, a Boolean and an error; some tests build their own FakeBook to start from only
 * the sheets it presets.
 */
#include "platform/formula/evaluate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include "platform/values/conversions.h"

namespace platform {
namespace {

// A tiny workbook: cells hold values or A1 formulas, evaluated on demand.
class FakeBook : public EvaluationContext {
 public:
  // A cell holds either a plain value or a formula. When `formula` is set, `value` is ignored and
  // CellValue evaluates the formula on every read, so nothing is cached and a change to a cell it
  // reads shows at once.
  struct Entry {
    Variant value;
    std::optional<Formula> formula;
  };

  // Replaces whatever the cell held, a formula included. Setting Variant() leaves an entry whose
  // value is Empty: CellValue reads it as an empty cell, but UsedArea still counts it.
  void Set(const std::string& sheet, int row, int column, Variant value) {
    cells_[Key(sheet, row, column)] = Entry{std::move(value), std::nullopt};
  }
  // The text is parsed at the cell it stands in, so relative references are relative to that cell;
  // `r1c1` selects R1C1 notation for texts such as "R[-3]C:R[-1]C".
  void SetFormula(const std::string& sheet, int row, int column, const std::string& text, bool r1c1 = false) {
    const FormulaContext where = At(sheet, row, column);
    cells_[Key(sheet, row, column)] =
        Entry{Variant(), r1c1 ? Formula::ParseR1C1(text, where) : Formula::ParseA1(text, where)};
  }
  // Cells of other books are keyed by the book name exactly as written and by lower-cased sheet;
  // CellValue gives Empty for any cell not set here and never #REF! for another book.
  void SetOther(const std::string& book, const std::string& sheet, int row, int column, Variant value) {
    others_[{book, Lower(sheet), row, column}] = std::move(value);
  }
  // An empty `scope_sheet` makes a workbook-level name. Scope and name are lower-cased, so lookups
  // ignore case, and a later definition with the same scope and name replaces the earlier one. The
  // empty workbook field means the name belongs to the book being asked.
  void DefineName(const std::string& scope_sheet, const std::string& name, const std::string& text,
                  const FormulaContext& defined_at) {
    names_.insert_or_assign({Lower(scope_sheet), Lower(name)},
                            NameDefinition{Formula::ParseA1(text, defined_at), defined_at, {}});
  }
  // Takes a tree already built, so a test can define a name whose tree was parsed at one cell (and
  // moved) while `defined_at` gives another.
  void DefineName(const std::string& scope_sheet, const std::string& name, const Formula& formula,
                  const FormulaContext& defined_at) {
    names_.insert_or_assign({Lower(scope_sheet), Lower(name)}, NameDefinition{formula, defined_at, {}});
  }
  // Hidden and filtered rows are recorded per lower-cased sheet only; the workbook argument of
  // RowHidden and RowFilteredOut is ignored.
  void HideRow(const std::string& sheet, int row) { hidden_.insert({Lower(sheet), row}); }
  void FilterRow(const std::string& sheet, int row) { filtered_.insert({Lower(sheet), row}); }
  // The sheet name is part of each cell's key, so the map is rebuilt with the renamed keys.
  // sheets_ is updated too, else CellValue would give #REF! for the new name; names, hidden rows
  // and filtered rows keep the old sheet name.
  void RenameSheet(const std::string& from, const std::string& to) {
    std::map<std::tuple<std::string, int, int>, Entry> renamed;
    for (auto& [key, entry] : cells_) {
      auto [sheet, row, column] = key;
      renamed[{sheet == Lower(from) ? Lower(to) : sheet, row, column}] = entry;
    }
    cells_ = renamed;
    sheets_.erase(Lower(from));
    sheets_.insert(Lower(to));
  }
  // Needed for any sheet outside the preset list in sheets_ (the Budgets test calls it).
  void AddSheet(const std::string& sheet) { sheets_.insert(Lower(sheet)); }
  // Leaves the sheet's cells in cells_; CellValue still gives #REF! for them because its sheet
  // check comes before the cell lookup.
  void DeleteSheet(const std::string& sheet) { sheets_.erase(Lower(sheet)); }
  // Returned by WorkbookName for the formula's own book, so it is what CELL("address") shows in
  // brackets; LiveSheetNameFormula changes it and restores it.
  std::string book_name = "Book1.xlsx";

  // Fills only sheet, row and column; every other field of FormulaContext keeps its default.
  static FormulaContext At(const std::string& sheet, int row, int column) {
    FormulaContext where;
    where.sheet = sheet;
    where.row = row;
    where.column = column;
    return where;
  }

  // Order matters: another book is answered first, without a sheet check, so an unknown sheet
  // there reads Empty. In the own book a sheet missing from sheets_ gives #REF! before any cell is
  // looked at, a missing cell gives Empty, and a formula is evaluated afresh at its own cell.
  Variant CellValue(const std::string& workbook, const std::string& sheet, int row, int column) override {
    if (!workbook.empty()) {
      auto it = others_.find({workbook, Lower(sheet), row, column});
      return it == others_.end() ? Variant() : it->second;
    }
    if (!sheets_.count(Lower(sheet))) return CellError::Ref;
    auto it = cells_.find(Key(sheet, row, column));
    if (it == cells_.end()) return Variant();
    if (it->second.formula) return Evaluate(*it->second.formula, At(sheet, row, column), *this);
    return it->second.value;
  }
  // Other books report a fixed block of 100 rows by 100 columns. For the own book this is the
  // bounding box of every entry of the sheet, Empty entries included, or nullopt when there is
  // none; sheets_ is not checked. With the fixture, Cash spans rows 1-20 and columns 1-3, so
  // SUM(C:C) reads C1:C20 and gives 10+20+30+7 = 67.
  std::optional<Area> UsedArea(const std::string& workbook, const std::string& sheet) override {
    if (!workbook.empty()) return Area{1, 1, 100, 100};
    std::optional<Area> used;
    for (const auto& [key, entry] : cells_) {
      const auto& [s, row, column] = key;
      if (s != Lower(sheet)) continue;
      if (!used) used = Area::Cell(row, column);
      used->top = std::min(used->top, row);
      used->bottom = std::max(used->bottom, row);
      used->left = std::min(used->left, column);
      used->right = std::max(used->right, column);
    }
    return used;
  }
  // The sheet's own name wins over a workbook-level one of the same name; the workbook argument is
  // ignored. From Cash, "Budgets!LeftCell" is asked with sheet Budgets and finds the
  // Budgets-scoped name.
  std::optional<NameDefinition> FindName(const std::string&, const std::string& sheet,
                                         const std::string& name) override {
    for (const std::string& scope : {Lower(sheet), std::string()}) {
      auto it = names_.find({scope, Lower(name)});
      if (it != names_.end()) return it->second;
    }
    return std::nullopt;
  }
  // The own book gives book_name; another book gives its name as the reference wrote it.
  std::string WorkbookName(const std::string& workbook) override { return workbook.empty() ? book_name : workbook; }
  bool RowHidden(const std::string&, const std::string& sheet, int row) override {
    return hidden_.count({Lower(sheet), row}) > 0;
  }
  bool RowFilteredOut(const std::string&, const std::string& sheet, int row) override {
    return filtered_.count({Lower(sheet), row}) > 0;
  }
  // Only formula cells whose tree reports IsSubtotal count, which covers a formula that merely
  // contains SUBTOTAL, such as "=SUBTOTAL(9,R18C)*1+0"; plain values never do.
  bool CellIsSubtotalFormula(const std::string&, const std::string& sheet, int row, int column) override {
    auto it = cells_.find(Key(sheet, row, column));
    return it != cells_.end() && it->second.formula && it->second.formula->IsSubtotal();
  }

 private:
  // Lowers byte by byte through std::tolower. The cast to unsigned char is required, since passing
  // a negative char to tolower is undefined behavior.
  static std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  }
  static std::tuple<std::string, int, int> Key(const std::string& sheet, int row, int column) {
    return {Lower(sheet), row, column};
  }

  // Ordered by sheet, then row, then column; UsedArea is the only place that walks it.
  std::map<std::tuple<std::string, int, int>, Entry> cells_;
  std::map<std::tuple<std::string, std::string, int, int>, Variant> others_;
  std::map<std::pair<std::string, std::string>, NameDefinition> names_;
  std::set<std::pair<std::string, int>> hidden_, filtered_;
  // Stored lower-cased. Any other sheet of the own book reads as #REF!, so tests on "Budgets" call
  // AddSheet, while "Income Statement", "Balance Sheet" and "My Bank" work without it.
  std::set<std::string> sheets_ = {"cash", "bank", "my bank", "accounts", "balance sheet", "income statement"};
};

// `expected` is compared through DebugString, so type and figure both have to agree.
struct Case {
  const char* formula;
  Variant expected;
};

// Evaluates each case in Cash!J20 and compares with the expected value.
void ExpectAll(FakeBook& book, const std::vector<Case>& cases, const std::string& sheet = "Cash", int row = 20,
               int column = 10) {
  // Each case is parsed afresh at `where`; a failure message names the formula that failed.
  for (const auto& c : cases) {
    const FormulaContext where = FakeBook::At(sheet, row, column);
    EXPECT_EQ(Evaluate(Formula::ParseA1(c.formula, where), where, book).DebugString(), c.expected.DebugString())
        << c.formula;
  }
}

// A fresh FakeBook for each test, seeded by SetUp; tests that change regional settings must
// restore them, since SetUp does not.
class EvaluateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cash!A1:A4 = 1, 2, "3", TRUE; B1 = "Text"; B2 = #N/A; C1:C3 = 10, 20, 30
    book.Set("Cash", 1, 1, 1);
    book.Set("Cash", 2, 1, 2);
    // A3 holds the text "3": arithmetic takes it as 3 (A3+1 gives 4), but SUM over a block skips
    // it, so SUM(A1:A4) is 1+2 = 3.
    book.Set("Cash", 3, 1, "3");
    // A4 is TRUE: A4*5 gives 5, while SUM over A1:A4 leaves it out.
    book.Set("Cash", 4, 1, true);
    book.Set("Cash", 1, 2, "Text");
    // B2 holds #N/A, which any sum or operator over it returns, as SUM(A1:B2) does.
    book.Set("Cash", 2, 2, CellError::NA);
    book.Set("Cash", 1, 3, 10);
    book.Set("Cash", 2, 3, 20);
    book.Set("Cash", 3, 3, 30);
    book.Set("Cash", 20, 3, 7);  // C20, in the formula's row
    book.Set("Bank", 1, 1, 100);
  }
  FakeBook book;
};

// Worked cases: "-2^2" is 4 because negation is applied before "^"; "2^3^2" is (2^3)^2 = 64,
// evaluated left to right; "1/0+B2" gives #DIV/0!, the left error, though B2 is #N/A; "Z99"
// (empty) is 0 alone and "" when joined with "&".
TEST_F(EvaluateTest, Operators) {
  ExpectAll(book, {
                      {"=1+2*3", 7},
                      {"=(1+2)*3", 9},
                      {"=-2^2", 4},
                      {"=2^3^2", 64},
                      {"=0-2^2", -4},
                      {"=10%", 0.1},
                      {"=7/2", 3.5},
                      {"=1/0", CellError::Div0},
                      {"=0^0", CellError::Num},
                      {"=(-8)^0.5", CellError::Num},
                      {"=TRUE+1", 2},
                      {"=A4*5", 5},
                      {"=Z99+1", 1},
                      {"=Z99&\"x\"", "x"},
                      {"=Z99", 0},
                      {"=A3+1", 4},
                      {"=B1+1", CellError::Value},
                      {"=B2+1", CellError::NA},
                      {"=1/0+B2", CellError::Div0},
                      {"=\"a\"&1.5&TRUE", "a1.5TRUE"},
                      {"=1/3&\"\"", "0.333333333333333"},
                      {"=0.000001&\"\"", "0.000001"},
                      {"=1E-20&\"\"", "1E-20"},
                      {"=123456789012345678&\"\"", "1.23456789012346E+17"},
                      {"=LEN(0.000001)", 8},
                      {"=\"abc\"=\"ABC\"", true},
                      {"=\"Café\"=\"CAFÉ\"", true},
                      {"=\"ärger\"<\"Ärgerlich\"", true},
                      {"=\"Straße\"=\"STRASSE\"", false},
                      {"=\"a\"<\"B\"", true},
                      {"=1<\"0\"", true},
                      {"=\"z\"<TRUE", true},
                      {"=Z99=0", true},
                      {"=Z99=\"\"", true},
                      {"=Z99=FALSE", true},
                      {"=2>=2", true},
                      {"=2<>2", false},
                      {"=Bank!A1*2", 200},
                      {"=SUM(A1:C3 C1:C2)", 30},
                      {"=SUM((A1,C1))", 11},
                      {"=A1 C1", CellError::Null},
                      {"=#REF!", CellError::Ref},
                  });
}

// The formula stands at J20. C:C gives C20 = 7; A7:Z7 is one row that spans column J, giving J7 =
// 9; A20:E20 is one row that misses column J, so #VALUE! though E20 holds 3; C1:C3 misses row 20,
// so #VALUE! as well.
TEST_F(EvaluateTest, BlockUsedAsOneValueIntersectsTheFormulasRowOrColumn) {
  book.Set("Cash", 20, 5, 3);
  book.Set("Cash", 7, 10, 9);  // J7
  ExpectAll(book, {
                      {"=C:C", 7},         // row 20 of column C
                      {"=C15:C25*2", 14},  // the block covers row 20
                      {"=C1:C3", CellError::Value},
                      {"=A20:E20", CellError::Value},  // one row without column J
                      {"=A7:Z7", 9},                   // one row: column J
                      {"=A1:B2", CellError::Value},
                  });
}

// Typed arguments convert but block cells do not: SUM(A1:A3,"3",TRUE) is 1+2 from the block (A3's
// text skipped) plus 3 and 1 typed, 7. ROUND(2.675,2) gives 2.68, though the double lies slightly
// below 2.675, because the figure is taken on 15 significant digits.
TEST_F(EvaluateTest, Functions) {
  ExpectAll(book, {
                      {"=SUM(A1:A4)", 3},  // text and Booleans in blocks do not count
                      {"=SUM(A1:A3,\"3\",TRUE)", 7},
                      {"=SUM(1,\"x\")", CellError::Value},
                      {"=SUM(A1:B2)", CellError::NA},
                      {"=SUM(C:C)", 67},
                      {"=SUM({1,2;3,4})", 10},
                      {"=MAX(C1:C3,5)", 30},
                      {"=MIN(C1:C3,5)", 5},
                      {"=MAX(B1)", 0},
                      {"=ROUND(2.675,2)", 2.68},
                      {"=ROUND(-2.5,)", -3},
                      {"=ROUND(2.5,0)", 3},
                      {"=ROUND(1234.5,-2)", 1200},
                      {"=ROUND(100.4,)-ROUND(100,)", 0},
                      {"=ROUND(B1,0)", CellError::Value},
                      // Places beyond the value's 15 significant digits leave it as it is.
                      {"=ROUND(1.5,400)", 1.5},
                      {"=ROUND(1E+300,5)", 1e300},
                      {"=ROUND(-123.456,20)", -123.456},
                      {"=ROUND(2.5E+15,2)", 2.5e15},
                      {"=ROUND(1,1E+10)", 1},
                      {"=ROUND(1.23456E-300,302)", 1.23e-300},
                      {"=ROUND(5,-400)", 0},
                      {"=ROUND(5,-1E+10)", 0},
                      {"=IF(1,\"y\",\"n\")", "y"},
                      {"=IF(0,\"y\")", false},
                      {"=IF(TRUE,,1)", 0},
                      {"=IF(\"x\",1,2)", CellError::Value},
                      {"=IF(B2,1,2)", CellError::NA},
                      {"=SUM(IF(TRUE,C1:C3,0))", 60},
                      {"=AND(TRUE,1,A1:A4)", true},
                      {"=AND(TRUE,0)", false},
                      {"=OR(FALSE,0,A4)", true},
                      {"=AND(B1)", CellError::Value},
                      {"=OR(B1:B2)", CellError::NA},
                      {"=NOT(0)", true},
                      {"=TRUE()", true},
                      {"=NOT(FALSE())", true},
                      {"=ISNUMBER(A1)", true},
                      {"=ISNUMBER(A3)", false},
                      {"=ISNUMBER(Z99)", false},
                      {"=ISERROR(B2)", true},
                      {"=ISERROR(1/0)", true},
                      {"=ISERROR(A1)", false},
                      {"=MID(\"abcdef\",2,3)", "bcd"},
                      {"=MID(\"abc\",5,1)", ""},
                      {"=MID(\"abc\",0,1)", CellError::Value},
                      {"=MID(\"Übersicht\",2,3)", "ber"},
                      {"=FIND(\"c\",\"abcabc\")", 3},
                      {"=FIND(\"c\",\"abcabc\",4)", 6},
                      {"=FIND(\"C\",\"abc\")", CellError::Value},
                      {"=FIND(\"\",\"abc\")", 1},
                      {"=SUBSTITUTE(\"Bob''s\",\"''\",\"'\")", "Bob's"},
                      {"=SUBSTITUTE(\"aaa\",\"aa\",\"b\")", "ba"},
                      {"=SUBSTITUTE(\"a-b-c\",\"-\",\"+\",2)", "a-b+c"},
                      {"=SUBSTITUTE(\"a-b\",\"-\",\"+\",3)", "a-b"},
                      {"=SUBSTITUTE(\"abc\",\"\",\"x\")", "abc"},
                      {"=SUBSTITUTE(\"abc\",\"b\",\"x\",0)", CellError::Value},
                      {"=LEFT(\"abc\")", "a"},
                      {"=LEFT(\"abc\",5)", "abc"},
                      {"=RIGHT(\"abc\",2)", "bc"},
                      {"=RIGHT(\"abc\",-1)", CellError::Value},
                      {"=LEN(\"Übersicht\")", 9},
                      {"=LEN(12.5)", 4},
                      {"=CELL(\"address\",A1)", "$A$1"},
                      {"=CELL(\"Address\",C2:C3)", "$C$2"},
                      {"=CELL(\"address\",Bank!$B$7)", "[Book1.xlsx]Bank!$B$7"},
                      {"=CELL(\"address\",'My Bank'!$A$1)", "'[Book1.xlsx]My Bank'!$A$1"},
                      {"=CELL(\"address\",[Other.xlsx]Data!C3)", "[Other.xlsx]Data!$C$3"},
                      {"=VLOOKUP(1,A1:B2,2)", CellError::Name},
                      {"=nosuchname+1", CellError::Name},
                  });
}

// Criteria ignore case: "Bank statement" matches D1 and D3, 10+30 = 40, and "bank*" also matches
// D6 "Bank", giving 100. "" matches only the empty D5, 50. With E1 as the sum block it stretches
// to E1:E6, so "?ccrual" adds E4 = 40.
TEST_F(EvaluateTest, SumIfCriteria) {
  // D1:D6 types, E1:E6 amounts
  const char* kTypes[] = {"Bank statement", "Uncleared", "bank statement", "Accrual", "", "Bank"};
  const double kAmounts[] = {10, 20, 30, 40, 50, 60};
  for (int i = 0; i < 6; ++i) {
    // The empty entry is skipped rather than set, so D5 stays truly empty instead of holding a
    // text of no characters.
    if (*kTypes[i]) book.Set("Cash", i + 1, 4, kTypes[i]);
    book.Set("Cash", i + 1, 5, kAmounts[i]);
  }
  // E7 holds #DIV/0! beside the empty D7, outside D1:D6; only the D1:D7 case reaches it, and since
  // an empty cell is not "Bank*" the error becomes the result.
  book.Set("Cash", 7, 5, CellError::Div0);
  ExpectAll(book, {
                      {"=SUMIF(D1:D6,\"Bank statement\",E1:E6)", 40},
                      {"=SUMIF(D1:D6,\"bank*\",E1:E6)", 100},
                      {"=SUMIF(D1:D6,\"?ccrual\",E1)", 40},  // the sum block takes the criteria's shape
                      {"=SUMIF(D1:D6,\"<>Uncleared\",E1:E6)", 190},
                      {"=SUMIF(D1:D6,\"\",E1:E6)", 50},
                      {"=SUMIF(D1:D6,\"<>\",E1:E6)", 160},
                      {"=SUMIF(E1:E6,\">30\")", 150},
                      {"=SUMIF(E1:E6,\"<=20\")", 30},
                      {"=SUMIF(E1:E6,40)", 40},
                      {"=SUMIF(E1:E6,\"=40\")", 40},
                      {"=SUMIF(D:D,\"Uncleared\",E:E)", 20},
                      {"=SUMIF(D1:D7,\"<>Bank*\",E1:E7)", CellError::Div0},
                      {"=SUMIF(D1:D6,\"~*\",E1:E6)", 0},
                      {"=SUMIF(1,1)", CellError::Value},
                  });
}

// Text is taken as a number where the host would take it typed into a cell, in the
// current regional settings.
TEST_F(EvaluateTest, TextTakenAsNumberAsTypedEntryTakesIt) {
  // "1,000" in F1 matches the number criterion 1000, so SUMIF(F1:F2,1000,G1:G2) adds G1 = 7, while
  // ">25" against the text "$25.50" adds nothing.
  book.Set("Cash", 1, 6, "1,000");  // F1:F2 texts, G1:G2 amounts
  book.Set("Cash", 2, 6, "$25.50");
  book.Set("Cash", 1, 7, 7);
  book.Set("Cash", 2, 7, 9);
  ExpectAll(book, {
                      {"=\"1,000\"+0", 1000},
                      {"=\"$1,234.50\"*2", 2469},
                      {"=\"(5)\"+0", -5},
                      {"=\"10%\"*1", 0.1},
                      {"=\" 12 \"+0", 12},
                      {"=\"1E3\"+0", 1000},
                      {"=\"1/15/2024\"+0", 45306},
                      {"=\"13:30\"*48", 27},
                      {"=\"TRUE\"+0", CellError::Value},
                      {"=\"#N/A\"+0", CellError::Value},
                      {"=\"'5\"+0", CellError::Value},
                      {"=\"\"+0", CellError::Value},
                      {"=\"12 apples\"+0", CellError::Value},
                      {"=SUMIF(F1:F2,1000,G1:G2)", 7},
                      {"=SUMIF(F1:F2,\">25\",G1:G2)", 0},  // texts do not order against numbers
                      {"=SUMIF(F1:F2,\"=25.5\",G1:G2)", 9},
                  });
  // Starts from a copy of the English settings and changes only separators, date order and
  // currency. Under them "1.000,5" is 1000.5 and "1,000" is 1, its comma now the decimal
  // separator.
  RegionalSettings german = RegionalSettings::English();
  german.decimal_separator = ',';
  german.thousands_separator = '.';
  german.date_separator = '.';
  german.date_order = DateOrder::DayMonthYear;
  german.currency_symbol = "€";
  SetRegionalSettings(german);
  ExpectAll(book, {{"=\"1.000,5\"+0", 1000.5}, {"=\"15.1.2024\"+0", 45306}, {"=\"1,000\"+0", 1}});
  // EXPECT failures do not leave the test, so this line always runs and tests that follow read
  // "1,000" as a thousand again.
  SetRegionalSettings(RegionalSettings::English());
}

// Criteria on one sheet, amounts on another: blank criteria cells match beyond the
// criteria sheet's used area, "=" takes only truly blank cells, "<>" also a formula
// showing "", and an empty criteria cell asks for 0.
TEST_F(EvaluateTest, SumIfBlankCriteria) {
  // Bank!D1:D7: "Food", blank, ="", "Rent", blank, blank, 0; Cash!E1:E9: 1, 2, 4 ... 256,
  // the last two rows below Bank's used area.
  book.Set("Bank", 1, 4, "Food");
  // D3 is a formula giving "": it is not a truly blank cell for "=", but "" and "<>" treat it as
  // blank.
  book.SetFormula("Bank", 3, 4, "=\"\"");
  book.Set("Bank", 4, 4, "Rent");
  book.Set("Bank", 7, 4, 0);
  // Each row holds its own power of two (row 1 is 1, row 9 is 256), so every expected sum tells
  // exactly which rows matched. Bank's used area ends at row 7, so rows 8 and 9 test blank
  // criteria beyond it.
  for (int row = 1; row <= 9; ++row) book.Set("Cash", row, 5, 1 << (row - 1));
  // A text addend in a matching blank row beyond Bank's used area; the expected sums show it is
  // passed over.
  book.Set("Cash", 10, 5, "not an amount");
  ExpectAll(book, {
                      {"=SUMIF(Bank!D:D,\"=\",Cash!E:E)", 2 + 16 + 32 + 128 + 256},
                      {"=SUMIF(Bank!D:D,\"\",Cash!E:E)", 2 + 4 + 16 + 32 + 128 + 256},
                      {"=SUMIF(Bank!D:D,\"<>\",Cash!E:E)", 1 + 4 + 8 + 64},
                      {"=SUMIF(Bank!D:D,\"<>Food\",Cash!E:E)", 2 + 4 + 8 + 16 + 32 + 64 + 128 + 256},
                      {"=SUMIF(Bank!D1:D6,\"<>Food\",Cash!E3)", 8 + 16 + 32 + 64 + 128},  // the sum block from E3
                      {"=SUMIF(Bank!D:D,Bank!Z1,Cash!E:E)", 64},
                      {"=SUMIF(Bank!D:D,\"<>Rent\",Bank!D:D)", 0},
                  });
  // E6 now holds an error beside a blank Bank!D6: "=" takes row 6 and gives #DIV/0!, while "Rent"
  // matches only row 4 and still gives 8.
  book.Set("Cash", 6, 5, CellError::Div0);
  ExpectAll(book, {{"=SUMIF(Bank!D:D,\"=\",Cash!E:E)", CellError::Div0}, {"=SUMIF(Bank!D:D,\"Rent\",Cash!E:E)", 8}});
}

// The last three cases run many stars over a long text, in which a star must try many places
// before a mismatch is settled.
TEST(WildcardMatchTest, MatchesAsCriteriaDo) {
  struct Case {
    const char* label;
    const char* pattern;
    const char* text;
    bool match;
  } kCases[] = {
      {"escaped question mark", "a~?c", "a?c", true},
      {"escaped question mark is literal", "a~?c", "abc", false},
      {"escaped star", "~*", "*", true},
      {"escaped tilde", "a~~", "a~", true},
      {"star matches nothing", "*", "", true},
      {"case ignored", "BANK*", "bank statement", true},
      {"case ignored beyond ASCII", "ÉPICERIE*", "épicerie du coin", true},
      {"question mark is one whole character", "caf?", "café", true},
      {"star backtracks", "*bc", "abcbc", true},
      {"many stars, no match", "*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
      {"many stars, match", "*a*a*a*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", true},
      {"many question marks and stars", "*?*?*?*?*?*?*?*?*?*?*x", "abcdefghijklmnopqrstuvwxyzabcdefghijklmnop", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.match) << c.label;
}

// Binary noise below the 15 significant digits the host keeps decides no comparison, in
// operators and in SUMIF criteria alike; a difference within them does.
TEST_F(EvaluateTest, NumbersCompareOnFifteenSignificantDigits) {
  // With G1:G3 = 1, 10, 100, SUMIF(F1:F3,0.3) gives 11: F1 and F2 agree on 15 significant digits,
  // while F3 differs at its thirteenth and is left out.
  book.Set("Cash", 1, 6, 0.1 + 0.2);  // F1: 0.30000000000000004
  book.Set("Cash", 2, 6, 0.3);
  book.Set("Cash", 3, 6, 0.3000000000001);
  book.Set("Cash", 1, 7, 1);  // G1:G3 amounts
  book.Set("Cash", 2, 7, 10);
  book.Set("Cash", 3, 7, 100);
  ExpectAll(book, {
                      {"=0.1+0.2=0.3", true},
                      {"=0.1+0.2<>0.3", false},
                      {"=0.1+0.2>0.3", false},
                      {"=0.1+0.2<=0.3", true},
                      {"=-0.1-0.2=-0.3", true},
                      {"=1+1E-13=1", false},
                      {"=1+1E-13>1", true},
                      {"=1E-20=0", false},
                      {"=1E+300*10=1E+301", true},
                      {"=SUMIF(F1:F3,0.3,G1:G3)", 11},
                      {"=SUMIF(F1:F3,\"=0.3\",G1:G3)", 11},
                      {"=SUMIF(F1:F3,\"<>0.3\",G1:G3)", 100},
                      {"=SUMIF(F1:F3,\">0.3\",G1:G3)", 100},
                      {"=SUMIF(F1:F3,\"<=0.3\",G1:G3)", 11},
                  });
}

// A total spanning other totals counts only the rows below them; 109 also skips hidden
// rows, and no SUBTOTAL counts rows an AutoFilter hides.
TEST_F(EvaluateTest, SubtotalSkipsNestedTotalsAndHiddenRows) {
  // A book of its own, so only the cells below exist; "Income Statement" is among the preset
  // sheets.
  FakeBook is;
  const std::string s = "Income Statement";
  // Row 11 group header, 12 and 13 categories, 14 Subtotal, 15 category, 16 group
  // subtotal, 17 running subtotal, 18 Unallocated; net surplus 20, B/F 21, C/F 22.
  is.Set(s, 11, 3, "Group");
  is.Set(s, 12, 3, 100);
  is.Set(s, 13, 3, 20);
  // R12C:R13C is rows 12-13 of the formula's own column C, so C14 is 100+20 = 120.
  is.SetFormula(s, 14, 3, "=SUBTOTAL(9,R12C:R13C)", true);
  is.Set(s, 15, 3, 3);
  // C16 spans C12:C15 and skips the SUBTOTAL in C14: 100+20+3 = 123. C17 over C11:C16 skips C14
  // and C16 and the text in C11, also 123; C20 over C11:C18 also skips C17 and takes C18: 122.
  is.SetFormula(s, 16, 3, "=SUBTOTAL(9,R12C:R15C)", true);
  is.SetFormula(s, 17, 3, "=SUBTOTAL(9,R11C:R16C)", true);
  is.Set(s, 18, 3, -1);
  is.SetFormula(s, 19, 3, "=SUBTOTAL(9,R18C)*1+0", true);  // holds SUBTOTAL, so skipped too
  is.SetFormula(s, 20, 3, "=SUBTOTAL(9,R11C:R18C)", true);
  is.Set(s, 21, 3, 1000);
  is.SetFormula(s, 22, 3, "=R20C+R21C", true);
  const std::vector<Case> kTotals = {
      {"=C14", 120}, {"=C16", 123}, {"=C17", 123}, {"=C20", 122}, {"=C22", 1122}, {"=SUBTOTAL(9,C11:C19)", 122},
  };
  ExpectAll(is, kTotals, s, 30, 3);

  // Row 13 is hidden by hand and row 15 filtered out. SUBTOTAL(9,C12:C15) keeps C13 but loses C15:
  // 120; 109 also loses C13: 100. SUBTOTAL(3,C11:C20) counts C11, C12, C13 and C18, since C15 is
  // filtered and the rest hold SUBTOTAL: 4; 103 drops C13: 3.
  is.HideRow(s, 13);
  is.FilterRow(s, 15);
  ExpectAll(is,
            {{"=SUBTOTAL(9,C12:C15)", 120},
             {"=SUBTOTAL(109,C12:C15)", 100},
             {"=SUBTOTAL(1,C12:C15)", 60},
             {"=SUBTOTAL(101,C12:C15)", 100},
             {"=SUBTOTAL(3,C11:C20)", 4},
             {"=SUBTOTAL(103,C11:C20)", 3},
             {"=SUBTOTAL(9,1)", CellError::Value},
             {"=SUBTOTAL(1E+41,C12)", CellError::Value},
             {"=SUBTOTAL(-1E+41,C12)", CellError::Value}},
            s, 30, 3);
}

// Every SUBTOTAL function counts the cells its function counts in a reference: only
// numbers, but COUNTA every cell that is not empty; an error among them is the result,
// but COUNT and COUNTA pass over it; none to count is #DIV/0! where the function divides
// by their number. Hidden rows go for 101-111 alone.
TEST_F(EvaluateTest, SubtotalComputesEachFunction) {
  // D1:D6 give the numbers 2, 4 and 9 (the text "7" and TRUE do not count in references): mean 5,
  // squared deviations 9+1+16 = 26, so sample variance 13 and population variance 26/3. COUNTA
  // counts five filled cells. Hiding row 5 leaves 2 and 4 for 101-111, so 101 gives 3. A function
  // number such as 9.9 is truncated to 9.
  FakeBook b;
  // D1:D6 = 2, 4, "7", TRUE, 9, (empty); E1:E3 = 3, #DIV/0!, "x"; F1 = 5; G1:G2 = 1E+200.
  b.Set("Cash", 1, 4, 2);
  b.Set("Cash", 2, 4, 4);
  b.Set("Cash", 3, 4, "7");
  b.Set("Cash", 4, 4, true);
  b.Set("Cash", 5, 4, 9);
  b.Set("Cash", 1, 5, 3);
  b.Set("Cash", 2, 5, CellError::Div0);
  b.Set("Cash", 3, 5, "x");
  b.Set("Cash", 1, 6, 5);
  b.Set("Cash", 1, 7, 1e200);
  b.Set("Cash", 2, 7, 1e200);
  b.HideRow("Cash", 5);
  // Where nothing is counted, SUBTOTAL 4 (MAX) gives 0, but 7 with one value gives #DIV/0! while 8
  // gives 0. A product of 1E+200 times 1E+200 exceeds a double and gives #NUM!.
  ExpectAll(b, {
                   {"=SUBTOTAL(1,D1:D6)", 5},
                   {"=SUBTOTAL(2,D1:D6)", 3},
                   {"=SUBTOTAL(3,D1:D6)", 5},
                   {"=SUBTOTAL(4,D1:D6)", 9},
                   {"=SUBTOTAL(5,D1:D6)", 2},
                   {"=SUBTOTAL(6,D1:D6)", 72},
                   {"=SUBTOTAL(7,D1:D6)", std::sqrt(13.0)},
                   {"=SUBTOTAL(8,D1:D6)", std::sqrt(26.0 / 3)},
                   {"=SUBTOTAL(9,D1:D6)", 15},
                   {"=SUBTOTAL(10,D1:D6)", 13},
                   {"=SUBTOTAL(11,D1:D6)", 26.0 / 3},
                   {"=SUBTOTAL(9.9,D1:D6)", 15},
                   // Row 5 hidden.
                   {"=SUBTOTAL(101,D1:D6)", 3},
                   {"=SUBTOTAL(102,D1:D6)", 2},
                   {"=SUBTOTAL(103,D1:D6)", 4},
                   {"=SUBTOTAL(104,D1:D6)", 4},
                   {"=SUBTOTAL(106,D1:D6)", 8},
                   {"=SUBTOTAL(110,D1:D6)", 2},
                   {"=SUBTOTAL(111,D1:D6)", 1},
                   // Several references count as one list.
                   {"=SUBTOTAL(1,D1:D2,F1)", 11.0 / 3},
                   {"=SUBTOTAL(4,D5,F1)", 9},
                   // Errors.
                   {"=SUBTOTAL(1,E1:E3)", CellError::Div0},
                   {"=SUBTOTAL(4,E1:E3)", CellError::Div0},
                   {"=SUBTOTAL(2,E1:E3)", 1},
                   {"=SUBTOTAL(3,E1:E3)", 3},
                   // Nothing to count.
                   {"=SUBTOTAL(1,Z1:Z9)", CellError::Div0},
                   {"=SUBTOTAL(2,Z1:Z9)", 0},
                   {"=SUBTOTAL(4,E3)", 0},
                   {"=SUBTOTAL(6,Z1:Z9)", 0},
                   {"=SUBTOTAL(7,F1)", CellError::Div0},
                   {"=SUBTOTAL(8,F1)", 0},
                   {"=SUBTOTAL(10,F1)", CellError::Div0},
                   {"=SUBTOTAL(11,Z1)", CellError::Div0},
                   // Beyond a double.
                   {"=SUBTOTAL(6,G1:G2)", CellError::Num},
                   {"=SUBTOTAL(11,G1:G2,F1)", CellError::Num},
                   // No function of that number.
                   {"=SUBTOTAL(0,D1:D6)", CellError::Value},
                   {"=SUBTOTAL(12,D1:D6)", CellError::Value},
                   {"=SUBTOTAL(100,D1:D6)", CellError::Value},
                   {"=SUBTOTAL(112,D1:D6)", CellError::Value},
                   {"=SUBTOTAL(-9,D1:D6)", CellError::Value},
                   {"=SUBTOTAL(\"x\",D1:D6)", CellError::Value},
               });
}

// CELL tells of the first cell of its reference what follows from the reference and the
// cell's value; what tells of the cell's format, its column or the file, and CELL without a
// reference, is not computed and shows #NAME?, as a function the model does not know.
TEST_F(EvaluateTest, CellInfoTypes) {
  // D1 holds "row", so CELL(D1,A2) takes its info type from a cell and still gives 2. For "type":
  // an empty cell is "b", text is "l", and numbers, Booleans and errors are all "v".
  book.Set("Cash", 1, 4, "row");  // D1: an info type in a cell
  ExpectAll(book, {
                      {"=CELL(\"row\",A2)", 2},
                      {"=CELL(\"ROW\",C2:D3)", 2},
                      {"=CELL(\"col\",C2)", 3},
                      {"=CELL(\"col\",Bank!$B$7)", 2},
                      {"=CELL(\"contents\",A1)", 1},
                      {"=CELL(\"contents\",B1:C3)", "Text"},
                      {"=CELL(\"contents\",B2)", CellError::NA},
                      {"=CELL(\"contents\",Z99)&\"x\"", "x"},
                      {"=CELL(\"type\",Z99)", "b"},
                      {"=CELL(\"type\",B1)", "l"},
                      {"=CELL(\"type\",A3)", "l"},
                      {"=CELL(\"type\",A1)", "v"},
                      {"=CELL(\"type\",A4)", "v"},
                      {"=CELL(\"type\",B2)", "v"},
                      {"=CELL(D1,A2)", 2},
                      {"=CELL(\"format\",A1)", CellError::Name},
                      {"=CELL(\"filename\",A1)", CellError::Name},
                      {"=CELL(\"width\",A1)", CellError::Name},
                      {"=CELL(\"protect\",A1)", CellError::Name},
                      {"=CELL(\"row\")", CellError::Name},
                      {"=CELL(\"row\",)", CellError::Name},
                      {"=CELL(\"nosuch\",A1)", CellError::Value},
                      {"=CELL(\"nosuch\")", CellError::Value},
                      {"=CELL(1,A1)", CellError::Value},
                      {"=CELL(B2,A1)", CellError::NA},
                      {"=CELL(\"row\",5)", CellError::Value},
                  });
}

// A formula read from a file keeps its figure where it calls what the evaluator cannot
// compute: a function it does not know, or CELL in a form it does not compute.
TEST(UncomputedCallTest, FindsFunctionsAndFormsTheEvaluatorDoesNotCompute) {
  using enum UncomputedCall;
  // CELL("nosuch",A1) and CELL(1,A1) are None: the evaluator itself gives #VALUE! for them. In the
  // last case both kinds appear and Function wins.
  const struct {
    const char* formula;
    UncomputedCall expected;
  } kCases[] = {
      {"=SUM(A1:A3)+SUBTOTAL(1,A1:A3)", None},
      {"=IF(A1,1,YEAR(A1))", Function},
      {"=CELL(\"address\",A1)", None},
      {"=CELL(\"Row\",A2)+1", None},
      {"=CELL(\"nosuch\",A1)", None},  // #VALUE!, as the host gives it
      {"=CELL(1,A1)", None},
      {"=LEN(CELL(\"format\",A1))", CellForm},
      {"=CELL(\"FILENAME\",A1)", CellForm},
      {"=CELL(\"row\")", CellForm},
      {"=CELL(\"row\",)", CellForm},
      {"=CELL(B1,A1)", CellForm},  // the info type is known only when calculated
      {"=CELL(\"r\"&\"ow\",A1)", CellForm},
      {"=CELL(\"width\",A1)+YEAR(A1)", Function},
  };
  const FormulaContext where = FakeBook::At("Cash", 1, 10);
  for (const auto& c : kCases) {
    const Formula formula = Formula::ParseA1(c.formula, where);
    EXPECT_EQ(FindUncomputedCall(formula), c.expected) << c.formula;
    // For every case CallsUncomputedFunction agrees with FindUncomputedCall being other than None.
    EXPECT_EQ(CallsUncomputedFunction(formula), c.expected != None) << c.formula;
  }
}

// The live sheet-name formula the Accounts sheet writes: the sheet name comes out of
// CELL("address") with or without quotes, follows a rename and fails once the sheet is gone.
TEST_F(EvaluateTest, LiveSheetNameFormula) {
  // CELL("address") gives "'[Book1.xlsx]My Bank'!$A$1" for a quoted sheet. The name starts after
  // "]" (position 13, so 14) and ends before "!" (position 22), less one when the character before
  // "!" is a quote, since TRUE is 1 in arithmetic: 22-1-1-13 = 7 characters, "My Bank".
  auto live_formula = [](const std::string& sheet) {
    const std::string c = "CELL(\"address\",'" + sheet + "'!$A$1)";
    return "=MID(" + c + ",FIND(\"]\"," + c + ",1)+1,FIND(\"!\"," + c + ",1)-1-(MID(" + c + ",FIND(\"!\"," + c +
           ",1)-1,1)=\"'\")-FIND(\"]\"," + c + ",1))";
  };
  const FormulaContext where = FakeBook::At("Accounts", 5, 2);
  struct NameCase {
    const char* book_name;
    const char* sheet;
  } const kCases[] = {
      {"Book1.xlsx", "Bank"}, {"Book1.xlsx", "My Bank"}, {"My Book.xlsx", "Bank"}, {"My Book.xlsx", "My Bank"}};
  for (const auto& c : kCases) {
    // A book name with a space quotes the address but puts no "]" or "!" inside the book part, so
    // the FIND positions still bracket the sheet name.
    book.book_name = c.book_name;
    EXPECT_EQ(Evaluate(Formula::ParseA1(live_formula(c.sheet), where), where, book), Variant(c.sheet))
        << c.book_name << " " << c.sheet;
  }
  book.book_name = "Book1.xlsx";

  // Both steps are needed: Adjust rewrites the sheet name held in the formula's tree, and
  // RenameSheet moves the cells and the sheet in the fake book; after both the address shows
  // 'Savings 2' quoted and the MID gives "Savings 2".
  Formula f = Formula::ParseA1(live_formula("Bank"), where);
  ReferenceAdjustment rename;
  rename.kind = ReferenceAdjustment::Kind::RenameSheet;
  rename.sheet = "Bank";
  rename.new_name = "Savings 2";
  f.Adjust(rename, where);
  book.RenameSheet("Bank", "Savings 2");
  EXPECT_EQ(Evaluate(f, where, book), Variant("Savings 2"));

  // Once the sheet is removed from the formula and from the book, the address reference yields
  // #REF!, which passes through FIND and MID to the result.
  ReferenceAdjustment removal;
  removal.kind = ReferenceAdjustment::Kind::DeleteSheet;
  removal.sheet = "Savings 2";
  f.Adjust(removal, where);
  book.DeleteSheet("Savings 2");
  EXPECT_EQ(Evaluate(f, where, book), Variant(CellError::Ref));
}

// The account row and Total row formulas of the Balance Sheet, with the data sheet's
// named cells behind them.
TEST_F(EvaluateTest, BalanceSheetFormulas) {
  // A book of its own. The ptr names are scoped to "My Bank" and reached from Balance Sheet by
  // qualifying them with that sheet; lnkA1 is workbook-level and leads through a qualified name to
  // F9.
  FakeBook bs;
  const FormulaContext data_sheet = FakeBook::At("My Bank", 1, 1);
  bs.Set("My Bank", 2, 2, 1000);   // opening balance
  bs.Set("My Bank", 3, 2, 250.4);  // bank statement total
  bs.Set("My Bank", 4, 2, -50);    // uncleared total
  bs.Set("My Bank", 9, 6, 45000);  // last amount
  bs.DefineName("My Bank", "ptrOpeningBalance", "='My Bank'!$B$2", data_sheet);
  bs.DefineName("My Bank", "ptrTotalBankStat", "='My Bank'!$B$3", data_sheet);
  bs.DefineName("My Bank", "ptrTotalUncleared", "='My Bank'!$B$4", data_sheet);
  bs.DefineName("My Bank", "ptrLastAmount", "='My Bank'!$F$9", data_sheet);
  bs.DefineName("", "lnkA1", "='My Bank'!ptrLastAmount", data_sheet);
  const std::string b = "Balance Sheet";
  bs.SetFormula(b, 5, 3, "='My Bank'!ptrOpeningBalance");
  bs.SetFormula(b, 5, 4, "='My Bank'!ptrTotalBankStat");
  bs.SetFormula(b, 5, 5, "='My Bank'!ptrTotalUncleared");
  bs.SetFormula(b, 5, 6, "=SUM(C5,D5,E5)");
  bs.Set(b, 5, 7, 1200);  // hand-entered
  // H5: F5 is 1000+250.4-50 = 1200.4 and G5 is 1200, so ROUND(1200.4,)-ROUND(1200,) is 0. H6: F6
  // and G6 are empty, ISNUMBER is FALSE and the IF gives "".
  bs.SetFormula(b, 5, 8, "=IF(AND(ISNUMBER(F5),ISNUMBER(G5)),ROUND(F5,)-ROUND(G5,),\"\")");
  bs.SetFormula(b, 6, 8, "=IF(AND(ISNUMBER(F6),ISNUMBER(G6)),ROUND(F6,)-ROUND(G6,),\"\")");
  bs.Set(b, 5, 12, 45100);  // last transaction dates
  bs.Set(b, 6, 12, 45050);
  // MAX over L5:L7 is 45100. Set to #N/A below, L6 makes MAX an error; ISERROR catches it inside
  // AND, but the third argument of IF is the same MAX and returns #N/A. With both cleared, MAX is
  // 0, which fails ">0", so "NA".
  bs.SetFormula(b, 8, 12, "=IF(AND(NOT(ISERROR(MAX(R[-3]C:R[-1]C))),MAX(R[-3]C:R[-1]C)>0),MAX(R[-3]C:R[-1]C),\"NA\")",
                true);
  bs.SetFormula(b, 8, 3, "=SUM(R[-3]C:R[-1]C)", true);
  // Evaluated at Balance Sheet!A10, outside every cell the checked formulas read.
  ExpectAll(bs, {{"=F5", 1200.4}, {"=H5", 0}, {"=H6", ""}, {"=L8", 45100}, {"=C8", 1000}, {"=lnkA1", 45000}}, b, 10, 1);
  // AND evaluates every argument, so an error maximum reaches IF as the error itself.
  bs.Set(b, 6, 12, CellError::NA);
  ExpectAll(bs, {{"=L8", CellError::NA}}, b, 10, 1);
  bs.Set(b, 5, 12, Variant());
  bs.Set(b, 6, 12, Variant());
  ExpectAll(bs, {{"=L8", "NA"}}, b, 10, 1);
}

// Budget formulas: month sums, month links, the Diff columns; a relative name.
TEST_F(EvaluateTest, RelativeFormulasAndNames) {
  // Budgets is not among the preset sheets, hence AddSheet. H10 sums E10:G10, 1+2+4 = 7; J10 is
  // I10-H10, 10-7 = 3; F12 reads E13, one row down and one column left: 500.
  FakeBook bu;
  const std::string s = "Budgets";
  bu.AddSheet(s);
  bu.Set(s, 10, 5, 1);
  bu.Set(s, 10, 6, 2);
  bu.Set(s, 10, 7, 4);
  bu.SetFormula(s, 10, 8, "=SUM(RC[-3]:RC[-1])", true);
  bu.Set(s, 10, 9, 10);
  bu.SetFormula(s, 10, 10, "=RC[-1]-RC[-2]", true);
  bu.Set(s, 13, 5, 500);
  bu.SetFormula(s, 12, 6, "=R[1]C[-1]", true);
  // A name defined from A1 as "the cell to the left": relative to where it is used.
  bu.DefineName(s, "LeftCell", "=XFD1", FakeBook::At(s, 1, 1));
  bu.DefineName("", "Twice", "=2*Budgets!$E$10", FakeBook::At(s, 1, 1));
  // A name defined through itself; evaluating it gives #VALUE!.
  bu.DefineName("", "Loop", "=Loop+1", FakeBook::At(s, 1, 1));
  ExpectAll(bu, {{"=H10", 7}, {"=J10", 3}, {"=F12", 500}, {"=Twice", 2}, {"=Loop", CellError::Value}}, s, 1, 1);
  ExpectAll(bu, {{"=LeftCell", 4}}, s, 10, 8);
  ExpectAll(bu, {{"=Budgets!LeftCell", 10}}, "Cash", 10, 10);
}

// Formulas sharing one tree read the cells of their own position, and so does a name
// whose formula shares another's tree.
TEST_F(EvaluateTest, SharedTreesReadTheirOwnCells) {
  // Parsed at D1 as "the cells three and one columns left". Each moved copy shares the tree yet
  // reads its own row: 1*10, 2*20, and "3"*30 = 90, A3's text taken as a number.
  const Formula top = Formula::ParseA1("=A1*C1", FakeBook::At("Cash", 1, 4));
  const double kExpected[] = {10, 40, 90};
  for (int row = 1; row <= 3; ++row) {
    const Formula moved = top.Moved(row - 1, 0, SheetLimits());
    ASSERT_TRUE(moved.SharesTreeWith(top));
    EXPECT_EQ(Evaluate(moved, FakeBook::At("Cash", row, 4), book), Variant(kExpected[row - 1])) << row;
  }
  // "The cell to the left", defined at A2 with a tree parsed at A1.
  const Formula left = Formula::ParseA1("=XFD1", FakeBook::At("Cash", 1, 1)).Moved(1, 0, SheetLimits());
  book.DefineName("", "LeftCell", left, FakeBook::At("Cash", 2, 1));
  EXPECT_EQ(Evaluate(Formula::ParseA1("=LeftCell", FakeBook::At("Cash", 3, 4)), FakeBook::At("Cash", 3, 4), book),
            Variant(30));
}

// Only C3 of the other book is set; every other cell of A1:D4 there reads Empty, so the SUM is 42.
TEST_F(EvaluateTest, OtherWorkbooks) {
  book.SetOther("Other.xlsx", "Data", 3, 3, 42);
  ExpectAll(book, {{"=[Other.xlsx]Data!C3+1", 43}, {"=SUM([Other.xlsx]Data!A1:D4)", 42}});
}

}  // namespace
}  // namespace platform
