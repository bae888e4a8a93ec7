// Which names lead a formula to a call the model cannot compute, looked up as the
// evaluator looks them up: through other names, from the sheet that uses them or that
// qualifies them, a sheet's own name before the book's.
#include "platform/xlsx/uncomputed_names.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/sheets/names.h"
#include "platform/sheets/workbook.h"
#include "platform/sheets/worksheet.h"

namespace platform::xlsx::internal {
namespace {

TEST(UncomputedNamesTest, FollowsNamesAsTheEvaluatorLooksThemUp) {
  auto book = Workbook::Create("Book1.xlsx", SheetLimits::Modern(), 2);
  book->GetWorksheet(1)->SetName("S");
  book->GetWorksheet(2)->SetName("T");
  Names names = book->WorkbookNames();
  names.Add("Yr", "=YEAR(S!$A$1)");
  names.Add("Next", "=Yr+1");
  names.Add("Plain", "=S!$A$1");
  names.Add("T!Yr", "=2026");   // hides the book's Yr on T
  names.Add("Twice", "=Yr*2");  // the book's Yr from S, T's own from T
  names.Add("Fmt", "=CELL(\"format\",S!$A$1)");
  names.Add("CircleA", "=CircleB");
  names.Add("CircleB", "=CircleA+Next");
  names.Add("LoopA", "=LoopB");
  names.Add("LoopB", "=LoopA");
  const UncomputedNames uncomputed(*book);

  const struct {
    const char* sheet;
    const char* formula;
    bool used;
  } kCases[] = {
      {"S", "=Yr+1", true},
      {"S", "=yr+1", true},
      {"S", "=Next", true},
      {"S", "=Plain*2", false},
      {"T", "=Yr", false},
      {"T", "=S!Yr", true},
      {"S", "=Twice", true},
      {"T", "=Twice", false},
      {"T", "=Fmt", true},
      {"S", "=CircleA", true},
      {"S", "=LoopA", false},
      {"S", "=nosuch+1", false},
      {"S", "=SUM(S!$A$1:$A$3)", false},
  };
  for (const auto& c : kCases) {
    const Formula formula = Formula::ParseA1(c.formula, book->GetWorksheet(c.sheet)->ContextAt(1, 2));
    EXPECT_EQ(uncomputed.UsedBy(formula, c.sheet), c.used) << c.sheet << " " << c.formula;
  }
}

}  // namespace
}  // namespace platform::xlsx::internal
