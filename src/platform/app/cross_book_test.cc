// Names of one open book reached from another ('Accounts Book1'!lstPeriods): in formulas,
// in RefersToRange and in list validation, while that book is open and after it closed.
#include <functional>

#include <gtest/gtest.h>

#include "platform/app/test_fixture.h"
#include "platform/sheets/names.h"
#include "platform/sheets/workbook.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

class CrossBookTest : public AppTest {
 protected:
  void SetUp() override {
    Sheet(lists).GetRange("A1:A3").SetValue(Variant("Jan"));
    Sheet(lists).GetRange("A2").SetValue(Variant("Feb"));
    Sheet(lists).GetRange("A3").SetValue(Variant("Mar"));
    lists->WorkbookNames().Add("lstPeriods", "=Sheet1!$A$1:$A$3");
    // The report has a name of the same spelling: the qualified one must not find it.
    Sheet(report).GetRange("B1").SetValue(Variant("own"));
    report->WorkbookNames().Add("lstPeriods", "=Sheet1!$B$1");
    report->WorkbookNames().Add("lstRemote", "='Accounts Book1'!lstPeriods");
    // Each row reads its own row of the list.
    Sheet(report).GetRange("A1:A2").SetFormula(Variant("='Accounts Book1'!lstPeriods"));
    Sheet(report).GetRange("A3").SetFormula(Variant("=lstRemote"));
    ValidationRule rule;
    rule.formula1 = "='Accounts Book1'!lstPeriods";
    Sheet(report).GetRange("C1").SetValidation(rule);
  }

  std::shared_ptr<Workbook> lists = Book("Accounts Book1", 1);
  std::shared_ptr<Workbook> report = Book("Report.xlsx", 1);
};

TEST_F(CrossBookTest, AnotherOpenBooksNameResolvesEverywhere) {
  Worksheet& sheet = Sheet(report);
  EXPECT_EQ(sheet.GetRange("A1").Value(), Variant("Jan"));
  EXPECT_EQ(sheet.GetRange("A2").Value(), Variant("Feb"));
  EXPECT_EQ(sheet.GetRange("A3").Value(), Variant("Mar"));

  Range target = report->WorkbookNames().Item("lstRemote")->RefersToRange();
  EXPECT_EQ(target.Parent(), lists->GetWorksheet(1));
  EXPECT_EQ(target.Address(), "$A$1:$A$3");

  EXPECT_EQ(sheet.ValidationList(1, 3), (std::vector<Variant>{Variant("Jan"), Variant("Feb"), Variant("Mar")}));
  struct Case {
    const char* typed;
    bool accepted;
  };
  for (const Case& c : {Case{"feb", true}, Case{"Mar", true}, Case{"Apr", false}, Case{"own", false}})
    EXPECT_EQ(sheet.ValidateEntry(1, 3, Variant(c.typed)).accepted, c.accepted) << c.typed;

  // A change in the other book reaches the formulas that read it, directly or through a
  // name of their own book, without a full recalculation.
  Sheet(lists).GetRange("A2").SetValue(Variant("February"));
  Sheet(lists).GetRange("A3").SetValue(Variant("March"));
  EXPECT_EQ(sheet.GetRange("A2").Value(), Variant("February"));
  EXPECT_EQ(sheet.GetRange("A3").Value(), Variant("March"));
  // So does a new definition of the name there.
  lists->WorkbookNames().Item("lstPeriods")->SetRefersTo("=Sheet1!$A$2");
  EXPECT_EQ(sheet.GetRange("A1").Value(), Variant("February"));
}

// Once the book closes, the formulas that read its name keep what they read, as its link
// records it; the range it named is no longer there.
TEST_F(CrossBookTest, AClosedBooksNameKeepsWhatItReadButNamesNoRange) {
  ASSERT_TRUE(app_.CloseWorkbook(*lists, false));
  Worksheet& sheet = Sheet(report);
  app_.Engine().CalculateFull();
  EXPECT_EQ(sheet.GetRange("A1").Value(), Variant("Jan"));
  EXPECT_EQ(sheet.GetRange("A2").Value(), Variant("Feb"));
  EXPECT_EQ(sheet.GetRange("A3").Value(), Variant("Mar"));
  try {
    report->WorkbookNames().Item("lstRemote")->RefersToRange();
    FAIL() << "a closed book's range was found";
  } catch (const HostError& e) {
    EXPECT_EQ(e.Number(), kErrObjectModel);
  }
  // The drop-down is empty and every typed entry is refused; a blank still passes.
  EXPECT_EQ(sheet.ValidationList(1, 3), std::vector<Variant>{});
  EXPECT_FALSE(sheet.ValidateEntry(1, 3, Variant("Jan")).accepted);
  EXPECT_TRUE(sheet.ValidateEntry(1, 3, Variant("")).accepted);
}

TEST_F(CrossBookTest, ChangesInOneBookRewriteTheOthersReferences) {
  struct Case {
    const char* label;
    std::function<void()> change;
    const char* formula;  // what the report's formula reads afterwards
    Variant value;
  };
  const Case kCases[] = {
      {"rows inserted above", [&] { Sheet(lists).InsertRows(1, 2); }, "='[Accounts Book1]Sheet1'!$A$4", Variant("Feb")},
      {"sheet renamed", [&] { Sheet(lists).SetName("Periods"); }, "='[Accounts Book1]Periods'!$A$4", Variant("Feb")},
      {"rows deleted above", [&] { Sheet(lists).DeleteRows(1, 1); }, "='[Accounts Book1]Periods'!$A$3", Variant("Feb")},
      {"the row itself deleted", [&] { Sheet(lists).DeleteRows(3, 1); }, "='[Accounts Book1]Periods'!#REF!",
       Variant(CellError::Ref)},
  };
  Range cell = Sheet(report).GetRange("D1");
  cell.SetFormula(Variant("='[Accounts Book1]Sheet1'!$A$2"));
  ASSERT_EQ(cell.Value(), Variant("Feb"));
  for (const Case& c : kCases) {
    c.change();
    EXPECT_EQ(cell.Formula(), Variant(c.formula)) << c.label << ": " << cell.Formula().DebugString();
    EXPECT_EQ(cell.Value(), c.value) << c.label << ": " << cell.Value().DebugString();
  }
  // The other book's name followed its own rows: A2:A3 now, Jan and Mar.
  EXPECT_EQ(Sheet(report).GetRange("A2").Value(), Variant("Jan"));
  EXPECT_EQ(Sheet(report).GetRange("A3").Value(), Variant("Mar"));
}

// A formula copied into another open book goes on reading what it read, as the desktop
// spreadsheet pastes it: its own book's sheets and names by that book's name, the book it
// lands in as its own; a reference without a sheet means the sheet it lands on.
TEST_F(CrossBookTest, AFormulaCopiedIntoAnotherBookReadsWhatItRead) {
  struct Case {
    const char* label;
    const char* formula;  // in the report's E1
    const char* copied;   // in the lists' E1
    Variant value;
  };
  const Case kCases[] = {
      {"its own sheet", "=Sheet1!B1", "=[Report.xlsx]Sheet1!B1", Variant("own")},
      {"its own name", "=lstPeriods", "=[Report.xlsx]!lstPeriods", Variant("own")},
      {"the book it lands in", "='[Accounts Book1]Sheet1'!$A$2", "=Sheet1!$A$2", Variant("Feb")},
      {"the sheet it stands on", "=A3", "=A3", Variant("Mar")},
  };
  for (const Case& c : kCases) {
    Sheet(report).GetRange("E1").SetFormula(Variant(c.formula));
    Sheet(report).GetRange("E1").Copy(Sheet(lists).GetRange("E1"));
    EXPECT_EQ(Sheet(lists).GetRange("E1").Formula(), Variant(c.copied)) << c.label;
    EXPECT_EQ(Sheet(lists).GetRange("E1").Value(), c.value) << c.label;
  }
}

}  // namespace
}  // namespace platform
