// A formula with a function the model does not compute, as a book another program saved
// holds it, keeps its figure only where it was read, and only while what it reads is as
// it was: one the user types or pastes is computed and shows #NAME?, as the desktop
// spreadsheet shows it for a function it does not know, and Undo puts the kept formula
// back with its figure.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace platform
