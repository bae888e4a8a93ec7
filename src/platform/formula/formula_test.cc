#include "platform/formula/formula.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <optional>
#include <random>
#include <vector>

#include <fmt/format.h>

#include "platform/formula/evaluate.h"
#include "platform/formula/formula_ast.h"

namespace platform {
namespace {

FormulaContext At(int row, int column, const std::string& sheet = "Cash") {
  FormulaContext where;
  where.sheet = sheet;
  where.row = row;
  where.column = column;
  return where;
}

struct RoundTrip {
  const char* a1_input;
  int row, column;  // the formula's cell
  const char* a1;
  const char* r1c1;
};

// Formula text as typed, and as the host shows it back in both notations.
const RoundTrip kRoundTrips[] = {
    {"=SUM(A1:B2)", 5, 5, "=SUM(A1:B2)", "=SUM(R[-4]C[-4]:R[-3]C[-3])"},
    {"=sum( a1 : b2 )", 5, 5, "=SUM(A1:B2)", "=SUM(R[-4]C[-4]:R[-3]C[-3])"},
    {"=Cash!$A$1", 1, 1, "=Cash!$A$1", "=Cash!R1C1"},
    // The range of a name and a reference on another sheet stays apart from a reference
    // across sheets (rate:Cash!A1 would read as the sheets rate to Cash).
    {"=rate: Cash!$A$1", 1, 1, "=rate:'Cash'!$A$1", "=rate:'Cash'!R1C1"},
    {"=rate:'Cash'!total", 1, 1, "=rate:'Cash'!total", "=rate:'Cash'!total"},
    {"=rate:total: Cash!$A$1", 1, 1, "=rate:total:'Cash'!$A$1", "=rate:total:'Cash'!R1C1"},
    {"='My Bank'!$F$10:$F$25", 3, 3, "='My Bank'!$F$10:$F$25", "='My Bank'!R10C6:R25C6"},
    {"=SUM(A2:A4)", 5, 1, "=SUM(A2:A4)", "=SUM(R[-3]C:R[-1]C)"},
    {"=[Book1.xlsx]Sheet1!$A$1", 1, 1, "=[Book1.xlsx]Sheet1!$A$1", "=[Book1.xlsx]Sheet1!R1C1"},
    {"='[My Book.xlsx]My Sheet'!$B$2", 1, 1, "='[My Book.xlsx]My Sheet'!$B$2", "='[My Book.xlsx]My Sheet'!R2C2"},
    {"=Cash!$10:$25", 1, 1, "=Cash!$10:$25", "=Cash!R10:R25"},
    {"=$10:$10", 1, 1, "=$10:$10", "=R10"},
    {"=$A:$A", 1, 1, "=$A:$A", "=C1"},
    {"=A:A", 1, 1, "=A:A", "=C"},
    {"=SUM(B:C)", 1, 1, "=SUM(B:C)", "=SUM(C[1]:C[2])"},
    {"=A$1+$B2", 3, 3, "=A$1+$B2", "=R1C[-2]+R[-1]C2"},
    {"='Bob''s'!A1", 1, 1, "='Bob''s'!A1", "='Bob''s'!RC"},
    {"='2024'!A1", 1, 1, "='2024'!A1", "='2024'!RC"},
    {"=\"say \"\"hi\"\"\"&A1", 1, 2, "=\"say \"\"hi\"\"\"&A1", "=\"say \"\"hi\"\"\"&RC[-1]"},
    {"=1.5E+20*0.25", 1, 1, "=1.5E+20*0.25", "=1.5E+20*0.25"},
    {"=-2^2", 1, 1, "=-2^2", "=-2^2"},
    {"=10%", 1, 1, "=10%", "=10%"},
    {"=true", 1, 1, "=TRUE", "=TRUE"},
    {"=#n/a", 1, 1, "=#N/A", "=#N/A"},
    {"=IF(A1<>\"\",1,0)>=0", 2, 1, "=IF(A1<>\"\",1,0)>=0", "=IF(R[-1]C<>\"\",1,0)>=0"},
    {"=ROUND(A1,)", 1, 2, "=ROUND(A1,)", "=ROUND(RC[-1],)"},
    {"=NOW()", 1, 1, "=NOW()", "=NOW()"},
    {"=ptrLastAmount*2", 1, 1, "=ptrLastAmount*2", "=ptrLastAmount*2"},
    {"='My Bank'!ptrLastAmount", 1, 1, "='My Bank'!ptrLastAmount", "='My Bank'!ptrLastAmount"},
    {"=SUM((A1,B2))", 1, 1, "=SUM((A1,B2))", "=SUM((RC,R[1]C[1]))"},
    {"=SUM(A1:C3 B2:B5)", 1, 1, "=SUM(A1:C3 B2:B5)", "=SUM(RC:R[2]C[2] R[1]C[1]:R[4]C[1])"},
    {"={1,2;3,-4}", 1, 1, "={1,2;3,-4}", "={1,2;3,-4}"},
    {"=B2:A1", 1, 1, "=A1:B2", "=RC:R[1]C[1]"},
    {"=A1:A1", 1, 1, "=A1:A1", "=RC:RC"},
    {"=lnkA1", 1, 1, "=lnkA1", "=lnkA1"},
    {"=XFD1048576", 1, 1, "=XFD1048576", "=R[1048575]C[16383]"},
    {"=Sheet1!#REF!", 1, 1, "=Sheet1!#REF!", "=Sheet1!#REF!"},
    {"=SUM(Bank!B:B,Bank!2:3)", 1, 1, "=SUM(Bank!B:B,Bank!2:3)", "=SUM(Bank!C[1],Bank!R[1]:R[2])"},
    {"=+A2", 1, 1, "=+A2", "=+R[1]C"},
};

TEST(FormulaTest, RoundTripsBetweenNotations) {
  for (const auto& c : kRoundTrips) {
    const FormulaContext where = At(c.row, c.column);
    try {
      const Formula from_a1 = Formula::ParseA1(c.a1_input, where);
      EXPECT_EQ(from_a1.ToA1(where), c.a1) << c.a1_input;
      EXPECT_EQ(from_a1.ToR1C1(where), c.r1c1) << c.a1_input;
      const Formula from_r1c1 = Formula::ParseR1C1(c.r1c1, where);
      EXPECT_EQ(from_r1c1.ToA1(where), c.a1) << c.r1c1;
      EXPECT_EQ(from_r1c1.ToR1C1(where), c.r1c1) << c.r1c1;
    } catch (const FormulaSyntaxError& e) {
      ADD_FAILURE() << e.Detail();
    }
  }
}

TEST(FormulaTest, R1C1FormulasTheBooksWrite) {
  const char* kTexts[] = {
      "=SUBTOTAL(9,R12C:R13C)",
      "=R21C+R22C",
      "=SUM(RC[-3]:RC[-1])",
      "=RC[-1]-RC[-2]",
      "=R[1]C[-1]",
      "=IF(AND(NOT(ISERROR(MAX(R[-4]C:R[-1]C))),MAX(R[-4]C:R[-1]C)>0),MAX(R[-4]C:R[-1]C),\"NA\")",
      "='Balance Sheet'!R5:R7",
      "=FALSE",
  };
  for (const char* text : kTexts) {
    EXPECT_EQ(Formula::ParseR1C1(text, At(20, 5)).ToR1C1(At(20, 5)), text);
  }
  EXPECT_EQ(Formula::ParseR1C1("=SUBTOTAL(9,R12C:R13C)", At(14, 3)).ToA1(At(14, 3)), "=SUBTOTAL(9,C$12:C$13)");
}

// The tree shows the host's precedence: negation, %, ^, * /, + -, &, comparisons.
TEST(FormulaTest, Precedence) {
  struct Case {
    const char* text;
    const char* shape;
  } const kCases[] = {
      {"=-2^2", "(^ (- 2) 2)"},
      {"=1+2*3", "(+ 1 (* 2 3))"},
      {"=1-2-3", "(- (- 1 2) 3)"},
      {"=2^3^2", "(^ (^ 2 3) 2)"},
      {"=\"a\"&1+2", "(& a (+ 1 2))"},
      {"=1+2=3", "(= (+ 1 2) 3)"},
      {"=A1<=B1&\"x\"", "(<= A1 (& B1 x))"},
      {"=-A1%", "(% (- A1))"},
      {"=(1+2)*3", "(* (paren (+ 1 2)) 3)"},
      {"=2*-3", "(* 2 (- 3))"},
  };
  std::function<std::string(const FormulaNode&)> show = [&](const FormulaNode& n) -> std::string {
    switch (n.kind) {
      case FormulaNodeKind::Number: return Formula(std::make_shared<FormulaNode>(n)).ToA1({}).substr(1);
      case FormulaNodeKind::String: return n.text;
      case FormulaNodeKind::Reference: return Formula(std::make_shared<FormulaNode>(n)).ToA1({}).substr(1);
      case FormulaNodeKind::Unary: return std::string("(") + n.unary_operator + " " + show(*n.children[0]) + ")";
      case FormulaNodeKind::Percent: return "(% " + show(*n.children[0]) + ")";
      case FormulaNodeKind::Paren: return "(paren " + show(*n.children[0]) + ")";
      case FormulaNodeKind::Binary:
        return std::string("(") + BinaryOperatorText(n.binary_operator) + " " + show(*n.children[0]) + " " +
               show(*n.children[1]) + ")";
      default: return "?";
    }
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(show(Formula::ParseA1(c.text, At(5, 5)).Root()), c.shape) << c.text;
  }
}

TEST(FormulaTest, SyntaxErrorsThrow) {
  const char* kBad[] = {"SUM(A1)", "=",      "=SUM(A1", "=1+",      "=\"open", "='Cash!A1",         "=A1 2",
                        "=#BAD!",  "=(1,2)", "=1 2",    "={1,2;3}", "=Cash!",  "=Sheet1:Sheet2!A1", "=1)"};
  for (const char* text : kBad) {
    EXPECT_THROW(Formula::ParseA1(text, At(1, 1)), FormulaSyntaxError) << text;
  }
  EXPECT_THROW(Formula::ParseR1C1("=R[x]C", At(1, 1)), FormulaSyntaxError);
  try {
    Formula::ParseA1("=1+", At(1, 1));
  } catch (const FormulaSyntaxError& e) {
    EXPECT_EQ(e.Number(), kErrObjectModel);
    EXPECT_NE(e.Detail().find("=1+"), std::string::npos);
  }
}

// A1-looking texts that are names, and R1C1-looking texts that are functions.

}  // namespace
}  // namespace platform
namespace platform {
namespace {

TEST(FormulaTest, NamesAndReferencesAreToldApart) {
  struct Case {
    const char* text;
    bool r1c1;
    FormulaNodeKind kind;
  } const kCases[] = {
      {"=XFE1", false, FormulaNodeKind::Name},
      {"=A1B", false, FormulaNodeKind::Name},
      {"=Rate", true, FormulaNodeKind::Name},
      {"=RC", true, FormulaNodeKind::Reference},
      {"=r2c3", true, FormulaNodeKind::Reference},
      {"=ROUND(1,0)", true, FormulaNodeKind::Function},
      {"=CELL(\"address\")", true, FormulaNodeKind::Function},
      {"=LOG10(1)", false, FormulaNodeKind::Function},
      // A name of another book by its path from a drive, which no range of sheets can be.
      {"='D:\\x\\Source.xlsx'!Total", false, FormulaNodeKind::Name},
      {"='c:/x/Source.xlsx'!Total", true, FormulaNodeKind::Name},
  };
  for (const auto& c : kCases) {
    const Formula f = c.r1c1 ? Formula::ParseR1C1(c.text, At(3, 3)) : Formula::ParseA1(c.text, At(3, 3));
    EXPECT_EQ(f.Root().kind, c.kind) << c.text;
  }
  // What reads as a reference in the other notation is no name: the host cannot define
  // it, and the formula would change meaning when shown the other way.
  struct Refused {
    const char* text;
    bool r1c1;
  } const kRefused[] = {
      {"=R1C1", false}, {"=r", false},  {"=SUM(FAL:R12C)", false}, {"=Cash!rc", false}, {"=A1", true},
      {"=j22*2", true}, {"=IW1", true}, {"='My Bank'!xfd1", true},
      // A cell needs its sheet, which a path from a drive without brackets does not give.
      {"='D:\\x\\Source.xlsx'!A1", false}, {"='D:\\x\\Source.xlsx'!#REF!", false}, {"='C:/x.xlsx'!R1C1", true},
      {"='Sheet1:Sheet2'!rate", false},
  };
  for (const auto& c : kRefused) {
    EXPECT_THROW(c.r1c1 ? Formula::ParseR1C1(c.text, At(3, 3)) : Formula::ParseA1(c.text, At(3, 3)), FormulaSyntaxError)
        << c.text;
  }
}

// A reference qualified with the holding workbook's own name is one of this workbook.
TEST(FormulaTest, TheHoldingBooksOwnNameIsDropped) {
  struct Case {
    const char* book;
    const char* text;
    const char* a1;
  } const kCases[] = {
      {"Book1", "=[Book1]Lists!$B$5", "=Lists!$B$5"},
      {"Book1", "='[book1]My Lists'!$B$5:$B$9", "='My Lists'!$B$5:$B$9"},
      {"Book1", "=[Book1]Lists!lstPeriods", "=Lists!lstPeriods"},
      {"Book1", "='Book1'!lstPeriods", "=lstPeriods"},
      {"Book1", "=Book1!lstPeriods", "=lstPeriods"},
      {"Book1", "=[Book1]!lstPeriods", "=lstPeriods"},
      {"Accounts.xlsx", "=[Accounts.xlsx]Lists!A1+[Accounts]Lists!A2", "=Lists!A1+Lists!A2"},
      {"Accounts.xlsx", "='Accounts.xlsx'!total", "=total"},
      {"Accounts.xlsx", "=Accounts!total", "=Accounts!total"},  // a sheet of that name
      {"Book1", "=[Book2]Lists!$B$5+Book2!x", "=[Book2]Lists!$B$5+Book2!x"},
      {"", "=[Book1]Lists!$B$5", "=[Book1]Lists!$B$5"},
  };
  for (const auto& c : kCases) {
    FormulaContext where = At(1, 1);
    where.workbook = c.book;
    const Formula f = Formula::ParseA1(c.text, where);
    EXPECT_EQ(f.ToA1(where), c.a1) << c.book << " " << c.text;
    EXPECT_EQ(Formula::ParseR1C1(f.ToR1C1(where), where).ToA1(where), c.a1) << c.book << " " << c.text;
  }
}

// Everything the tree holds, for comparing trees.
std::string Dump(const FormulaNode& n) {
  const ReferenceData& r = n.reference;
  std::string out = fmt::format("({} {} {} {} [{}] {}|{} ", static_cast<int>(n.kind), n.number, n.boolean,
                                static_cast<int>(n.error), n.text, n.name_workbook, n.name_sheet);
  if (n.kind == FormulaNodeKind::Reference)
    out += fmt::format("{}|{}|{} {},{}:{},{} {}{}{}{}{} ", r.workbook, r.sheet, static_cast<int>(r.shape), r.area.top,
                       r.area.left, r.area.bottom, r.area.right, r.top_absolute, r.left_absolute, r.bottom_absolute,
                       r.right_absolute, r.is_ref_error);
  out += fmt::format("{} {} {}", n.unary_operator, static_cast<int>(n.binary_operator), n.array_columns);
  for (const auto& child : n.children) out += " " + Dump(*child);
  return out + ")";
}

// Formulas built at random from operands that trip a reader up (names close to
// references, references of both notations, whole rows and columns) render in either
// notation to text that parses back to the same tree.
TEST(FormulaTest, GeneratedFormulasRenderSoTheyParseBack) {
  const std::vector<std::string> kOperands = {"FAL",      "x",          "rate",      "A1B",       "XFE1",
                                              "TRUE",     "A1048577",   "R0",        "RCX",       "j22",
                                              "r",        "R12C",       "RC",        "R[1]C[-1]", "R1C1",
                                              "C",        "R2",         "C[1]:C[2]", "R3:R4",     "A1",
                                              "$B$2",     "A:C",        "3:4",       "Cash!A1",   "'My Bank'!B2:C3",
                                              "Cash!x",   "1",          "2.5",       "\"a\"",     "#N/A",
                                              "FAL:E$12", "Cash!A:C",   "R1:R3",     "$A:$B",     "{1,2}",
                                              "Abc!x",    "R[-1]:R[2]", "SUM",       "xfd",       "Z",
                                              "(A1,x)"};
  const std::vector<std::string> kOperators = {"+", "-", "*", "&", "=", ":", " ", "^"};
  std::mt19937 random(11);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  std::function<std::string(int)> expression = [&](int depth) -> std::string {
    switch (depth > 3 ? 0 : random() % 6) {
      case 1: return expression(depth + 1) + pick(kOperators) + expression(depth + 1);
      case 2: return "SUM(" + expression(depth + 1) + "," + expression(depth + 1) + ")";
      case 3: return "(" + expression(depth + 1) + ")";
      case 4: return "-" + expression(depth + 1);
      default: return pick(kOperands);
    }
  };
  const FormulaContext where = At(5, 5);
  int parsed = 0;
  for (int i = 0; i < 20000; ++i) {
    const std::string text = "=" + expression(0);
    const bool r1c1 = i % 2 == 1;
    std::optional<Formula> f;
    try {
      f = r1c1 ? Formula::ParseR1C1(text, where) : Formula::ParseA1(text, where);
    } catch (const FormulaSyntaxError&) {
      continue;
    }
    ++parsed;
    const std::string tree = Dump(f->Root());
    for (bool shown_r1c1 : {false, true}) {
      const std::string shown = shown_r1c1 ? f->ToR1C1(where) : f->ToA1(where);
      try {
        const Formula back = shown_r1c1 ? Formula::ParseR1C1(shown, where) : Formula::ParseA1(shown, where);
        EXPECT_EQ(Dump(back.Root()), tree) << text << " shown as " << shown;
      } catch (const FormulaSyntaxError& e) {
        ADD_FAILURE() << text << " shown as " << shown << ": " << e.Detail();
      }
    }
  }
  EXPECT_GT(parsed, 2000);  // the generator must reach the parser, not only its errors
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Texts the fuzzer found reading back as another formula, or not at all. A text is
// either refused, or renders in both notations to text that parses back to its tree.
TEST(FormulaTest, FuzzFindingsRenderSoTheyParseBack) {
  struct Case {
    const char* label;
    std::string text;
    bool r1c1;
    bool refused;
  };
  const Case kCases[] = {
      // An empty quoted sheet name dropped the qualifier of a deleted reference: it
      // rendered as the error value #REF!, which no name can intersect.
      {"''!#REF! intersected with a name",
       "=''!#REF!" + std::string(16, '\r') + std::string(50, '\x9f') + std::string(103, '\r') + "%", false, true},
      {"empty quoted sheet name", "=''!A1", false, true},
      {"empty quoted sheet name before a name", "=''!rate", false, true},
      {"the holding book without a sheet", "=[Book1]!A1+1", false, true},
      {"the holding book without a sheet, deleted", "=SUM([Book1]!#REF!)", false, true},
      {"another book without a sheet", "=[Other.xlsx]!RC", true, true},
      {"a workbook name stays a name", "=[Book1]!rate+[Other]!rate", false, false},
      // The holding book's name dropped, a sheet named "[" read back as a workbook's name.
      {"a sheet named [ in the holding book", "='[Book1]['!atA", true, true},
      {"a sheet named [ in another book", "='[Other][x'!A1", false, true},
      // A single whole column or row before ":" and another of its kind: R1C1 wrote
      // C:C[1], which reads back as one block of columns.
      {"columns after a range", "=rate:E:E:F:F", false, false},
      {"rows after a range", "=rate:5:5:$6:$6", false, false},
      {"qualified column after a range", "=rate:'Other'!$E:$E:F:G", false, false},
      {"columns after a range, R1C1", "=rate:C:C:C[1]", true, false},
      {"columns in parentheses", "=(E:E):(F:F)", false, false},
      {"a column before a cell", "=rate:R:R[1]C", true, false},
      // The length limit counts the A1 text: R1C1 text of the same formula may be longer,
      // and A1 text may render longer than written.
      {"2,400 characters in A1, 8,800 in R1C1", "=SUM(" + Repeat("A1,", 800) + "A1)", false, false},
      {"8,192 characters in R1C1, more in A1", "=" + Repeat("R1+", 2730) + "R1", true, true},
      {"numbers that render longer than written", "=" + Repeat(".5+", 2730) + ".5", false, true},
      // A book known by its path shows the path before its bracketed file name; a path
      // holding a bracket of its own read back as a sheet's name.
      {"a book's path", "='../2024/[Source.xlsx]Data'!A1", false, false},
      {"a book's name holding a bracket and a slash", "=[x+[y/0.5]Data!A:A", false, false},
      {"a book's name holding a bracket after a slash", "=[x/y[z]Data!A1", false, false},
  };
  FormulaContext where = At(5, 5);
  where.workbook = "Book1";
  for (const Case& c : kCases) {
    std::optional<Formula> f;
    try {
      f = c.r1c1 ? Formula::ParseR1C1(c.text, where) : Formula::ParseA1(c.text, where);
    } catch (const FormulaSyntaxError&) {
      EXPECT_TRUE(c.refused) << c.label;
      continue;
    }
    EXPECT_FALSE(c.refused) << c.label << ": read as " << f->ToA1(where);
    const std::string tree = Dump(f->Root());
    for (bool shown_r1c1 : {false, true}) {
      const std::string shown = shown_r1c1 ? f->ToR1C1(where) : f->ToA1(where);
      try {
        const Formula back = shown_r1c1 ? Formula::ParseR1C1(shown, where) : Formula::ParseA1(shown, where);
        EXPECT_EQ(Dump(back.Root()), tree) << c.label << ": shown as " << shown;
      } catch (const FormulaSyntaxError& e) {
        ADD_FAILURE() << c.label << ": shown as " << shown << ": " << e.Detail();
      }
    }
  }
}

// "=1+1+...+1" of `terms` terms.
std::string Sum(int terms) { return "=1" + Repeat("+1", terms - 1); }

std::string NestedFunctions(int levels) { return "=" + Repeat("SUM(", levels) + "1" + Repeat(")", levels); }
std::string NestedParentheses(int levels) { return "=" + Repeat("(", levels) + "1" + Repeat(")", levels); }

// The host refuses formulas longer than 8,192 characters (after the "=") and deeper than
// 64 levels of function calls; grouping parentheses are held to 64 levels as well.
TEST(FormulaTest, FormulasBeyondTheHostsLimitsAreRefused) {
  struct Case {
    std::string label;
    std::string text;
    bool accepted;
  } const kCases[] = {
      {"8,192 characters", "=" + Repeat("1+", 4095) + "12", true},
      {"8,193 characters", "=" + Repeat("1+", 4096) + "1", false},
      {"8,192 characters of text", "=\"" + Repeat("é", 8190) + "\"", true},
      {"64 nested functions", NestedFunctions(64), true},
      {"65 nested functions", NestedFunctions(65), false},
      {"64 nested parentheses", NestedParentheses(64), true},
      {"65 nested parentheses", NestedParentheses(65), false},
      {"10,000 nested parentheses", NestedParentheses(10000), false},
      {"100,000 minus signs", "=" + Repeat("-", 100000) + "1", false},
      {"20,000 terms", Sum(20000), false},
      {"300,000 terms", Sum(300000), false},
  };
  for (const auto& c : kCases) {
    for (bool r1c1 : {false, true}) {
      try {
        r1c1 ? Formula::ParseR1C1(c.text, At(1, 1)) : Formula::ParseA1(c.text, At(1, 1));
        EXPECT_TRUE(c.accepted) << c.label;
      } catch (const FormulaSyntaxError& e) {
        EXPECT_FALSE(c.accepted) << c.label << ": " << e.Detail().substr(0, 80);
        EXPECT_EQ(e.Number(), kErrObjectModel);
      }
    }
  }
}

class EmptyBook : public EvaluationContext {
 public:
  Variant CellValue(const std::string&, const std::string&, int, int) override { return Variant(); }
  std::optional<Area> UsedArea(const std::string&, const std::string&) override { return std::nullopt; }
  std::optional<NameDefinition> FindName(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::string WorkbookName(const std::string&) override { return "Book1"; }
};

// Runs `work` on a thread whose stack is `bytes` long: whatever walks a formula's tree
// must not need a stack as deep as the tree.
void OnSmallStack(size_t bytes, const std::function<void()>& work) {
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    try {
      (*static_cast<const std::function<void()>*>(arg))();
    } catch (const FormulaSyntaxError& e) {
      ADD_FAILURE() << e.Detail().substr(0, 100);
    }
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

// Every level of nesting the host allows, each level climbing through every operator
// precedence ("0=0&0+1*1^-(...)" is FALSE whatever it holds).
std::string DeepestNesting() {
  return "=" + Repeat("0=0&0+1*1^-(", 63) + Repeat("SUM(0=0&0+1*1^-", 64) + "1" + Repeat(")", 127);
}

// The deepest trees the limits allow go through every operation on the formula, on a
// stack far smaller than their depth would take to recurse over.
TEST(FormulaTest, DeepestFormulasWithinTheLimitsWork) {
  struct Case {
    std::string text;
    Variant value;
  } const kCases[] = {
      {"=" + Repeat("-", 8191) + "1", -1.0},
      {"=" + Repeat("+", 8191) + "1", 1.0},  // once a stack overflow found by fuzzing
      {"=1" + Repeat("%", 8191), 0.0},
      {"=" + Repeat("1-", 4095) + "1", 1.0 - 4095},
      {"=" + Repeat("1^", 4095) + "1", 1.0},
      {"=" + Repeat("1=", 4095) + "1", false},
      {"=1" + Repeat("&1", 4095), std::string(4096, '1')},
      {"=SUM($A$1" + Repeat(":$A$1", 1600) + ")", 0.0},
      {"=$A$1" + Repeat(" $A$1", 1600), 0.0},
      {"=" + Repeat("-(", 63) + "A1" + Repeat(")", 63), 0.0},
      {"=" + Repeat("(1+", 63) + Repeat("1+", 3900) + "1" + Repeat(")", 63), 3964.0},
      {NestedFunctions(64), 1.0},
      {DeepestNesting(), false},
  };
  EmptyBook book;
  for (const auto& c : kCases) {
    // Parsing recurses once per level of nesting, which the limits bound; it runs on the
    // test's own stack.
    const FormulaContext where = At(5, 5);
    std::optional<Formula> f = Formula::ParseA1(c.text, where);
    std::string a1, r1c1;
    OnSmallStack(256 * 1024, [&] {
      EXPECT_EQ(Evaluate(*f, where, book).DebugString(), c.value.DebugString()) << c.text.substr(0, 20);
      a1 = f->ToA1(where);
      r1c1 = f->ToR1C1(where);
      EXPECT_EQ(f->Moved(1, 1, SheetLimits()).ToA1(At(6, 6)).size(), a1.size());
      ReferenceAdjustment change;
      change.sheet = "Cash";
      change.first = 1;
      change.count = 1;
      f->Adjust(change, where);
      int references = 0;
      f->ForEachReference([&](const FormulaReference&) { ++references; });
      f.reset();
    });
    EXPECT_EQ(a1, c.text);
    EXPECT_EQ(Formula::ParseR1C1(r1c1, where).ToA1(where), a1);
  }
}

// Every sheet name of up to three fragments over an alphabet of what trips a reader up
// (digits, dots, blanks, apostrophes, "!", and letters that make references or
// Booleans) renders so that it reads back as the same sheet, in both notations, for a
// reference and for a sheet-level name, with and without a workbook.
TEST(FormulaTest, EverySheetNameRendersSoItReadsBack) {
  const std::vector<std::string> kFragments = {"A", "R", "C", "1", "2", ".", " ", "'", "!", "TRUE", "x", "_", "é"};
  std::vector<std::string> names;
  for (const auto& a : kFragments) {
    names.push_back(a);
    for (const auto& b : kFragments) {
      names.push_back(a + b);
      for (const auto& c : kFragments) names.push_back(a + b + c);
    }
  }
  auto quoted = [](const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
  };
  const FormulaContext where = At(3, 3);
  for (const std::string& name : names) {
    for (const std::string workbook : {"", "Book1.xlsx", "My Book.xlsx"}) {
      const std::string qualifier = quoted(workbook.empty() ? name : "[" + workbook + "]" + name) + "!";
      const Formula f = Formula::ParseA1("=" + qualifier + "B2+" + qualifier + "total", where);
      for (bool r1c1 : {false, true}) {
        const std::string text = r1c1 ? f.ToR1C1(where) : f.ToA1(where);
        try {
          const Formula back = r1c1 ? Formula::ParseR1C1(text, where) : Formula::ParseA1(text, where);
          std::string sheets;
          back.ForEachReference([&](const FormulaReference& r) { sheets += r.workbook + "|" + r.sheet + "|"; });
          back.ForEachNameUse([&](const FormulaNameUse& u) { sheets += u.workbook + "|" + u.sheet + "|" + u.name; });
          EXPECT_EQ(sheets, workbook + "|" + name + "|" + workbook + "|" + name + "|total") << text;
        } catch (const FormulaSyntaxError& e) {
          ADD_FAILURE() << "[" << name << "] renders as " << text << ": " << e.Detail();
        }
      }
    }
  }
}

ReferenceAdjustment Change(ReferenceAdjustment::Kind kind, const std::string& sheet, int first = 0, int count = 0) {
  ReferenceAdjustment change;
  change.kind = kind;
  change.sheet = sheet;
  change.first = first;
  change.count = count;
  return change;
}

// A formula on Cash!E30 with references above, inside and below rows 10..12.
TEST(FormulaTest, AdjustFollowsRowsAndSheets) {
  using Kind = ReferenceAdjustment::Kind;
  const std::string kText = "=SUM(A5:A9)+SUM(B10:B12)+C20+Bank!D11+SUM(E8:E15)+'My Bank'!ptrX";
  ReferenceAdjustment renamed = Change(Kind::RenameSheet, "my bank");
  renamed.new_name = "Savings";
  struct Case {
    const char* label;
    ReferenceAdjustment change;
    const char* expected;
  } const kCases[] = {
      {"insert rows 10..12", Change(Kind::InsertRows, "Cash", 10, 3),
       "=SUM(A5:A9)+SUM(B13:B15)+C23+Bank!D11+SUM(E8:E18)+'My Bank'!ptrX"},
      {"delete rows 10..12", Change(Kind::DeleteRows, "Cash", 10, 3),
       "=SUM(A5:A9)+SUM(#REF!)+C17+Bank!D11+SUM(E8:E12)+'My Bank'!ptrX"},
      {"insert rows on another sheet", Change(Kind::InsertRows, "Bank", 10, 3),
       "=SUM(A5:A9)+SUM(B10:B12)+C20+Bank!D14+SUM(E8:E15)+'My Bank'!ptrX"},
      {"delete a row of another sheet", Change(Kind::DeleteRows, "BANK", 11, 1),
       "=SUM(A5:A9)+SUM(B10:B12)+C20+Bank!#REF!+SUM(E8:E15)+'My Bank'!ptrX"},
      {"insert a column", Change(Kind::InsertColumns, "Cash", 2, 1),
       "=SUM(A5:A9)+SUM(C10:C12)+D20+Bank!D11+SUM(F8:F15)+'My Bank'!ptrX"},
      {"rename a sheet", Change(Kind::RenameSheet, "bank"),
       "=SUM(A5:A9)+SUM(B10:B12)+C20+Bank!D11+SUM(E8:E15)+'My Bank'!ptrX"},
      {"rename the named sheet", renamed, "=SUM(A5:A9)+SUM(B10:B12)+C20+Bank!D11+SUM(E8:E15)+Savings!ptrX"},
      {"delete a sheet", Change(Kind::DeleteSheet, "Bank"),
       "=SUM(A5:A9)+SUM(B10:B12)+C20+#REF!+SUM(E8:E15)+'My Bank'!ptrX"},
      {"delete the named sheet", Change(Kind::DeleteSheet, "My Bank"),
       "=SUM(A5:A9)+SUM(B10:B12)+C20+Bank!D11+SUM(E8:E15)+#REF!"},
  };
  for (const auto& c : kCases) {
    Formula f = Formula::ParseA1(kText, At(30, 5));
    ReferenceAdjustment change = c.change;
    if (change.kind == Kind::RenameSheet && change.new_name.empty()) change.new_name = "Bank";
    f.Adjust(change, At(30, 5));
    EXPECT_EQ(f.ToA1(At(30, 5)), c.expected) << c.label;
  }
}

TEST(FormulaTest, AdjustReportsChangeAndKeepsCopiesApart) {
  using Kind = ReferenceAdjustment::Kind;
  Formula f = Formula::ParseA1("=A5", At(1, 1));
  const Formula copy = f;
  EXPECT_FALSE(f.Adjust(Change(Kind::InsertRows, "Cash", 6, 1), At(1, 1)));
  EXPECT_TRUE(f.Adjust(Change(Kind::InsertRows, "Cash", 5, 1), At(1, 1)));
  EXPECT_EQ(f.ToA1(At(1, 1)), "=A6");
  EXPECT_EQ(copy.ToA1(At(1, 1)), "=A5");
  // A relative reference still points at the same cell after the formula's own cell
  // moved: it renders relative to the new position.
  EXPECT_EQ(f.ToR1C1(At(2, 1)), "=R[4]C");
}

TEST(FormulaTest, RenamedSheetIsQuotedWhenNeeded) {
  ReferenceAdjustment change = Change(ReferenceAdjustment::Kind::RenameSheet, "Bank");
  change.new_name = "Bank 2";
  Formula f = Formula::ParseA1("=CELL(\"address\",Bank!$A$1)", At(1, 1));
  EXPECT_TRUE(f.Adjust(change, At(1, 1, "Accounts")));
  EXPECT_EQ(f.ToA1(At(1, 1)), "=CELL(\"address\",'Bank 2'!$A$1)");
}

// Cash!E30:F31 of Source.xlsx cut and pasted at Sheet1!G40 of Dest.xlsx: a formula that
// goes along reads what it read, from the book it now stands in.
TEST(FormulaTest, AFormulaMovedIntoAnotherBookReadsWhatItRead) {
  ReferenceAdjustment change = Change(ReferenceAdjustment::Kind::MoveCells, "Cash");
  change.from = Area{30, 5, 31, 6};
  change.row_offset = 10;
  change.column_offset = 2;
  change.to_sheet = "Sheet1";
  change.to_workbook = "Dest.xlsx";
  change.from_book_sheets = {"Cash", "Bank"};
  change.from_sheet_names = {"Local"};
  change.formula_moves = true;
  FormulaContext where = At(30, 5);
  where.workbook = "Source.xlsx";
  FormulaContext there = At(40, 7, "Sheet1");
  there.workbook = "Dest.xlsx";
  struct Case {
    const char* label;
    const char* text;
    const char* expected;
  } const kCases[] = {
      {"a cell left behind", "=A1+$B$2", "=[Source.xlsx]Cash!A1+[Source.xlsx]Cash!$B$2"},
      {"a cell of another sheet", "=Bank!D11", "=[Source.xlsx]Bank!D11"},
      {"cells that go along", "=F31+Cash!$E$30", "=H41+Sheet1!$G$40"},
      {"a block going along in part", "=SUM(E30:E35)", "=SUM([Source.xlsx]Cash!E30:E35)"},
      {"a deleted reference", "=Bank!#REF!", "=[Source.xlsx]Bank!#REF!"},
      {"a cell of the destination book", "=[Dest.xlsx]Sheet2!B2", "=Sheet2!B2"},
      {"a cell of a third book", "=[Other.xlsx]Sheet1!B2", "=[Other.xlsx]Sheet1!B2"},
      {"a name of the book", "=Rate*2", "=Source.xlsx!Rate*2"},
      {"a name of the formula's sheet", "=Local", "=[Source.xlsx]Cash!Local"},
      {"a name of another sheet", "=Bank!ptrX", "=[Source.xlsx]Bank!ptrX"},
      {"a name of the destination book", "='Dest.xlsx'!Total", "=Total"},
  };
  for (const auto& c : kCases) {
    Formula f = Formula::ParseA1(c.text, where);
    f.Adjust(change, where);
    EXPECT_EQ(f.ToA1(there), c.expected) << c.label;
    // As a saved book writes it and reads it back.
    EXPECT_EQ(Formula::ParseA1(f.ToA1(there), there).ToR1C1(there), f.ToR1C1(there)) << c.label;
  }
}

TEST(FormulaTest, MovedShiftsRelativeParts) {
  struct Case {
    const char* text;
    int rows, columns;
    const char* expected;
  } const kCases[] = {
      {"=A1+$B$2+C$3+$D4", 2, 1, "=B3+$B$2+D$3+$D6"},
      {"=SUM(A1:B2)", 3, 0, "=SUM(A4:B5)"},
      {"=SUM(A:A)", 5, 2, "=SUM(C:C)"},
      {"=SUM(3:4)", 5, 2, "=SUM(8:9)"},
      {"=A1", -1, 0, "=#REF!"},
      {"=Bank!A1", 0, -1, "=Bank!#REF!"},
      {"=$A$1", -10, -10, "=$A$1"},
      {"=A1:A$5", 10, 0, "=A$5:A11"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(Formula::ParseA1(c.text, At(20, 20)).Moved(c.rows, c.columns, SheetLimits()).ToA1(At(1, 1)), c.expected)
        << c.text;
  }
}

TEST(FormulaTest, ReferencesNamesAndKinds) {
  const Formula f = Formula::ParseA1("=SUM(Bank!A1:B2,C3)+total+Other!total+[B.xlsx]S!Z9+#REF!", At(1, 1));
  std::vector<std::string> seen;
  f.ForEachReference([&](const FormulaReference& r) {
    seen.push_back(r.workbook + "|" + r.sheet + "|" + std::to_string(r.area.top) + "," + std::to_string(r.area.left) +
                   ":" + std::to_string(r.area.bottom) + "," + std::to_string(r.area.right));
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"|Bank|1,1:2,2",
                                            "|"
                                            "|3,3:3,3",
                                            "B.xlsx|S|9,26:9,26"}));
  std::vector<std::string> names;
  f.ForEachName([&](const std::string& name) { names.push_back(name); });
  EXPECT_EQ(names, (std::vector<std::string>{"total", "total"}));
  std::vector<std::string> uses;
  f.ForEachNameUse([&](const FormulaNameUse& use) { uses.push_back(use.sheet + "!" + use.name); });
  EXPECT_EQ(uses, (std::vector<std::string>{"!total", "Other!total"}));

  struct Case {
    const char* text;
    bool subtotal, constant;
  } const kCases[] = {
      {"=SUBTOTAL(9,A1:A3)", true, false},
      {"=subtotal(109,A1:A3)", true, false},
      {"=SUBTOTAL(9,A1)+1", true, false},
      {"=FALSE", false, true},
      {"=\"text\"", false, true},
      {"=-1.5", false, true},
      {"=1+1", false, false},
      {"=A1", false, false},
  };
  for (const auto& c : kCases) {
    const Formula g = Formula::ParseA1(c.text, At(5, 5));
    EXPECT_EQ(g.IsSubtotal(), c.subtotal) << c.text;
    EXPECT_EQ(g.IsConstant(), c.constant) << c.text;
  }
}

// ---------------------------------------------------------------- shared trees

// What a formula tells its users: both notations, and every reference and name it reads.
std::string Meaning(const Formula& f, const FormulaContext& where) {
  std::string out = f.ToA1(where) + " | " + f.ToR1C1(where);
  // A #REF! shows in the text; read back without a sheet it is the error value, no
  // reference, so only live references are listed.
  f.ForEachReference([&](const FormulaReference& r) {
    if (!r.is_ref_error)
      out += fmt::format(" [{}|{}|{},{}:{},{}]", r.workbook, r.sheet, r.area.top, r.area.left, r.area.bottom,
                         r.area.right);
  });
  f.ForEachNameUse([&](const FormulaNameUse& use) { out += " " + use.workbook + "|" + use.sheet + "!" + use.name; });
  return out;
}

// A formula moved and adjusted again and again keeps sharing trees under a shift; the
// same steps taken by a formula read afresh from its own text after each step must give
// the same formula every time.
TEST(FormulaSharingTest, ShiftedTreesMeanWhatFreshlyParsedOnesMean) {
  using Kind = ReferenceAdjustment::Kind;
  const std::vector<std::string> kOperands = {"A1",
                                              "$B$2",
                                              "C$3",
                                              "$D4",
                                              "B2:C5",
                                              "$A1:B$9",
                                              "A$2:$C4",
                                              "A:C",
                                              "$B:D",
                                              "3:4",
                                              "$2:5",
                                              "Bank!A3",
                                              "'My Bank'!$B2:C9",
                                              "Bank!#REF!",
                                              "rate",
                                              "Bank!rate",
                                              "1.5",
                                              "\"t\"",
                                              "{1,-0}",
                                              "R1C1x",
                                              "[Other.xlsx]S!B7"};
  const std::vector<std::string> kOperators = {"+", "-", "*", "&", ":", " "};
  std::mt19937 random(23);
  auto pick = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  std::function<std::string(int)> expression = [&](int depth) -> std::string {
    switch (depth > 2 ? 0 : random() % 4) {
      case 1: return expression(depth + 1) + pick(kOperators) + expression(depth + 1);
      case 2: return "SUM(" + expression(depth + 1) + "," + expression(depth + 1) + ")";
      default: return pick(kOperands);
    }
  };
  int shared = 0, steps = 0;
  for (int i = 0; i < 3000; ++i) {
    int row = 8 + static_cast<int>(random() % 8), column = 8 + static_cast<int>(random() % 8);
    std::optional<Formula> first;
    try {
      first = Formula::ParseA1("=" + expression(0), At(row, column));
    } catch (const FormulaSyntaxError&) {
      continue;
    }
    Formula kept = *first;   // shares and shifts
    Formula fresh = *first;  // read afresh after every step
    for (int step = 0; step < 6; ++step) {
      const Formula before = kept;
      std::string what;
      switch (random() % 4) {
        case 0:
        case 1: {  // copied elsewhere, at times far enough to push references off the sheet
          const int rows = static_cast<int>(random() % 13) - 6 - (step == 5 ? 10 : 0);
          const int columns = static_cast<int>(random() % 13) - 6;
          if (row + rows < 1 || column + columns < 1) continue;
          what = fmt::format("moved {},{}", rows, columns);
          kept = kept.Moved(rows, columns, SheetLimits());
          fresh = fresh.Moved(rows, columns, SheetLimits());
          row += rows;
          column += columns;
          break;
        }
        case 2: {  // rows or columns inserted or deleted, above, below or around the cell
          const bool rows = random() % 2 == 0, insert = random() % 2 == 0;
          const int at = 1 + static_cast<int>(random() % 20), count = 1 + static_cast<int>(random() % 3);
          int& own = rows ? row : column;
          if (!insert && own >= at && own < at + count) continue;  // the cell itself would go
          const Kind kind = rows ? (insert ? Kind::InsertRows : Kind::DeleteRows)
                                 : (insert ? Kind::InsertColumns : Kind::DeleteColumns);
          what = fmt::format("{} {} {} at {}", insert ? "insert" : "delete", count, rows ? "rows" : "columns", at);
          const ReferenceAdjustment c = Change(kind, random() % 4 == 0 ? "Bank" : "Cash", at, count);
          if (c.sheet == "Cash" && own >= at) own += insert ? count : -count;
          kept.Adjust(c, At(row, column));
          fresh.Adjust(c, At(row, column));
          break;
        }
        default: {
          ReferenceAdjustment c = Change(random() % 2 ? Kind::RenameSheet : Kind::DeleteSheet, "Bank", 0, 0);
          c.new_name = "Bank";
          what = c.kind == Kind::RenameSheet ? "rename" : "delete sheet";
          kept.Adjust(c, At(row, column));
          fresh.Adjust(c, At(row, column));
          break;
        }
      }
      ++steps;
      if (kept.SharesTreeWith(before) && (kept.RowShift() != 0 || kept.ColumnShift() != 0)) ++shared;
      ASSERT_EQ(Meaning(kept, At(row, column)), Meaning(fresh, At(row, column)))
          << first->ToA1(At(8, 8)) << " after " << what;
      // Unqualified #REF! reads back as the error value, which no range operator takes:
      // such a formula ends its walk here.
      try {
        fresh = Formula::ParseR1C1(fresh.ToR1C1(At(row, column)), At(row, column));
      } catch (const FormulaSyntaxError&) {
        break;
      }
    }
  }
  EXPECT_GT(steps, 10000);
  EXPECT_GT(shared, steps / 4);  // the steps must exercise shared trees, not copies only
}

// A column of one formula filled down: each cell's formula is the first one moved, all
// on one tree, and each reads back as its own row's formula in both notations.
TEST(FormulaSharingTest, AColumnSharesOneTree) {
  const Formula top = Formula::ParseA1("=C1+D$1+SUM($A$1:A1)", At(1, 5));
  for (int row = 2; row <= 5; ++row) {
    const Formula cell = top.Moved(row - 1, 0, SheetLimits());
    EXPECT_TRUE(cell.SharesTreeWith(top)) << row;
    EXPECT_EQ(cell.ToA1(At(row, 5)), fmt::format("=C{0}+D$1+SUM($A$1:A{0})", row));
    EXPECT_EQ(cell.ToR1C1(At(row, 5)), "=RC[-2]+R1C[-1]+SUM(R1C1:RC[-4])");
    // The same text typed in the cell finds the tree of the cell above.
    Formula typed = Formula::ParseA1(fmt::format("=C{0}+D$1+SUM($A$1:A{0})", row), At(row, 5));
    EXPECT_TRUE(typed.ShareTreeOf(top.Moved(row - 2, 0, SheetLimits()), 1, 0)) << row;
    EXPECT_TRUE(typed.SharesTreeWith(top)) << row;
  }
}

TEST(FormulaSharingTest, OnlyTheSameFormulaOneRowOnTakesTheTree) {
  const Formula above = Formula::ParseA1("=C1+D1", At(1, 5));
  struct Case {
    const char* label;
    const char* text;
    int row, column;
    bool shares;
  } const kCases[] = {
      {"filled down", "=C2+D2", 2, 5, true},       {"filled right", "=D1+E1", 1, 6, true},
      {"another row", "=C1+D2", 2, 5, false},      {"absolute where the other is relative", "=C2+$D$2", 2, 5, false},
      {"another operator", "=C2-D2", 2, 5, false}, {"another sheet", "=Bank!C2+D2", 2, 5, false},
  };
  for (const auto& c : kCases) {
    Formula f = Formula::ParseA1(c.text, At(c.row, c.column));
    const std::string shown = f.ToA1(At(c.row, c.column));
    EXPECT_EQ(f.ShareTreeOf(above, c.row - 1, c.column - 5), c.shares) << c.label;
    EXPECT_EQ(f.SharesTreeWith(above), c.shares) << c.label;
    EXPECT_EQ(f.ToA1(At(c.row, c.column)), shown) << c.label;
  }
}

// Rows inserted between two cells that share a tree: the cell below moves with the rows
// and its references with it, so it keeps the tree; a formula reading across the
// insertion changes meaning and gets its own.
TEST(FormulaSharingTest, InsertingBetweenSharingCellsKeepsEachCellsMeaning) {
  using Kind = ReferenceAdjustment::Kind;
  const Formula first = Formula::ParseA1("=C2+D2", At(2, 5));                        // E2
  Formula same_row = first.Moved(2, 0, SheetLimits());                               // E4: =C4+D4
  Formula row_above = Formula::ParseA1("=C1", At(2, 5)).Moved(2, 0, SheetLimits());  // E4: =C3
  const ReferenceAdjustment insert = Change(Kind::InsertRows, "Cash", 3, 2);
  Formula unchanged = first;
  EXPECT_FALSE(unchanged.Adjust(insert, At(2, 5)));
  EXPECT_TRUE(same_row.Adjust(insert, At(6, 5)));
  EXPECT_TRUE(row_above.Adjust(insert, At(6, 5)));
  EXPECT_EQ(unchanged.ToA1(At(2, 5)), "=C2+D2");
  EXPECT_EQ(same_row.ToA1(At(6, 5)), "=C6+D6");
  EXPECT_TRUE(same_row.SharesTreeWith(first));
  EXPECT_EQ(row_above.ToA1(At(6, 5)), "=C5");
  EXPECT_EQ(row_above.ToR1C1(At(6, 5)), "=R[-1]C[-2]");
  // Deleting the row a shared formula reads turns that cell's reference into #REF! only.
  Formula deleted = same_row;
  EXPECT_TRUE(deleted.Adjust(Change(Kind::DeleteRows, "Cash", 6, 1), At(7, 5)));
  EXPECT_EQ(deleted.ToA1(At(7, 5)), "=#REF!+#REF!");
  EXPECT_EQ(same_row.ToA1(At(6, 5)), "=C6+D6");
  EXPECT_EQ(first.ToA1(At(2, 5)), "=C2+D2");
}

// A shared tree moved so that a reference leaves the sheet: that copy alone says #REF!.
TEST(FormulaSharingTest, MovedOffTheSheetOnlyTheCopyBecomesRefError) {
  const Formula top = Formula::ParseA1("=A1+$B$1+C2", At(2, 4));
  const Formula below = top.Moved(3, 0, SheetLimits());
  const Formula off = below.Moved(-4, 0, SheetLimits());  // A1 of row 2 moved to row 1: A0
  EXPECT_EQ(off.ToA1(At(1, 4)), "=#REF!+$B$1+C1");
  EXPECT_FALSE(off.SharesTreeWith(top));
  EXPECT_EQ(below.ToA1(At(5, 4)), "=A4+$B$1+C5");
  EXPECT_EQ(top.ToA1(At(2, 4)), "=A1+$B$1+C2");
  // Corners that change places are written in order, each keeping its flag.
  const Formula crossed = Formula::ParseA1("=A1:A$5", At(20, 20)).Moved(10, 0, SheetLimits());
  EXPECT_EQ(crossed.ToA1(At(30, 20)), "=A$5:A11");
  EXPECT_EQ(crossed.Moved(-8, 0, SheetLimits()).ToA1(At(22, 20)), "=A3:A$5");
}

}  // namespace
}  // namespace platform
