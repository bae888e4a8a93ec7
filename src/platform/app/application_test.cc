/*
 * Drives the Application through the AppTest fixture, which provides the file store_, the app_
 * under test, the events_ log of raised event lines and the simulated user_. Each test acts on
 * app_ by code or by user gestures, then checks the resulting state and the exact order of the
 * event lines, so event order is part of what is tested. Tables of labelled cases run refused
 * actions or setting values in one loop, and each label is streamed into failures. The version
 * test builds its own Application for each case instead of using the fixture.
 */
#include "platform/app/application.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/app/test_fixture.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ActivationTest : public AppTest {};

TEST_F(ActivationTest, OpeningBooksRaisesOpenThenTheActivationChain) {
  store_.AddFile("/books/A.xlsx", [](const SheetLimits& l) { return Workbook::Create("x", l, 2); });
  store_.AddFile("/books/B.xlsx", [](const SheetLimits& l) { return Workbook::Create("x", l, 1); });
  app_.OpenWorkbook("/books/A.xlsx");
  app_.OpenWorkbook("/books/B.xlsx");
  // Each open raises WorkbookOpen before that book's activation. Switching from A to B deactivates
  // A's window before A's workbook, the reverse of the order of activation.
  EXPECT_THAT(events_.lines, ElementsAre("WorkbookOpen A.xlsx", "WorkbookActivate A.xlsx", "WindowActivate A.xlsx",
                                         "WorkbookOpen B.xlsx", "WindowDeactivate A.xlsx", "WorkbookDeactivate A.xlsx",
                                         "WorkbookActivate B.xlsx", "WindowActivate B.xlsx"));
  EXPECT_EQ(app_.ActiveWorkbook()->Name(), "B.xlsx");
  // Path is the folder only, without the file name.
  EXPECT_EQ(app_.ActiveWorkbook()->Path(), "/books");
  EXPECT_TRUE(app_.ActiveWorkbook()->Saved());

  // Opening an open file only brings it to front.
  events_.Clear();
  // No WorkbookOpen is raised here, and the count below stays at 2.
  app_.OpenWorkbook("/books/A.xlsx");
  EXPECT_THAT(events_.lines, ElementsAre("WindowDeactivate B.xlsx", "WorkbookDeactivate B.xlsx",
                                         "WorkbookActivate A.xlsx", "WindowActivate A.xlsx"));
  EXPECT_EQ(app_.WorkbookCount(), 2);
}

TEST_F(ActivationTest, ActivatingASheetOfAnotherBookSwitchesTheBookFirst) {
  auto a = Book("A.xlsx");
  auto b = Book("B.xlsx");
  app_.Activate(Sheet(a, 2));
  // The book switch is reported before the sheet events, and the sheet deactivation names Sheet1,
  // the sheet that was active in A.
  EXPECT_THAT(events_.lines,
              ElementsAre("WindowDeactivate B.xlsx", "WorkbookDeactivate B.xlsx", "WorkbookActivate A.xlsx",
                          "WindowActivate A.xlsx", "SheetDeactivate A.xlsx!Sheet1", "SheetActivate A.xlsx!Sheet2"));
  EXPECT_EQ(app_.ActiveSheet().get(), &Sheet(a, 2));

  events_.Clear();
  app_.Activate(Sheet(a, 2));  // already active: nothing happens
  EXPECT_THAT(events_.lines, IsEmpty());
  EXPECT_EQ(app_.Windows().front().Caption(), "A.xlsx");
  // The window just activated moves to the front, so the other window now has index 2.
  EXPECT_EQ(app_.Windows().back().Index(), 2);
}

TEST_F(ActivationTest, RefusedActivationsAndSelectionsChangeNothing) {
  auto a = Book("A.xlsx", 3);
  Sheet(a, 3).SetVisible(SheetVisibility::Hidden);
  auto addin = Addin();
  struct Case {
    const char* label;
    std::function<void()> act;
  };
  // Each case must throw HostError with kErrObjectModel. ADD_FAILURE catches a case that returns
  // normally instead.
  const Case kCases[] = {
      {"hidden sheet", [&] { app_.Activate(Sheet(a, 3)); }},
      {"add-in sheet", [&] { app_.Activate(Sheet(addin)); }},
      {"select on an inactive sheet", [&] { app_.Select(Sheet(a, 2).GetRange("B2")); }},
      {"object on an inactive sheet", [&] { app_.SelectObject(Sheet(a, 2), "Chart 1"); }},
  };
  for (const Case& c : kCases) {
    try {
      c.act();
      ADD_FAILURE() << c.label << ": no error";
    } catch (const HostError& e) {
      EXPECT_EQ(e.Number(), kErrObjectModel) << c.label;
    }
    // events_ is never cleared between cases, so an event raised by one case also fails every case
    // after it.
    EXPECT_EQ(app_.ActiveSheet().get(), &Sheet(a, 1)) << c.label;
    EXPECT_THAT(events_.lines, IsEmpty()) << c.label;
  }
}

TEST_F(ActivationTest, SelectionIsKeptPerSheetAndMayBeAnObject) {
  auto a = Book("A.xlsx");
  app_.Select(Sheet(a, 1).GetRange("B2:C3,E5"));
  app_.Activate(Sheet(a, 2));
  app_.Select(Sheet(a, 2).GetRange("D4"));
  app_.Activate(Sheet(a, 1));
  // Sheet1's multi-area selection survives the visit to Sheet2, and its active cell is the top
  // left cell of the first area.
  EXPECT_EQ(app_.GetSelection().AsRange().Address(), "$B$2:$C$3,$E$5");
  EXPECT_EQ(app_.ActiveCell()->Address(), "$B$2");

  // Range.Activate inside the selection moves only the active cell.
  events_.Clear();
  app_.Activate(Sheet(a, 1).GetRange("C3"));
  EXPECT_EQ(app_.GetSelection().AsRange().Address(), "$B$2:$C$3,$E$5");
  EXPECT_EQ(app_.ActiveCell()->Address(), "$C$3");
  EXPECT_THAT(events_.lines, IsEmpty());

  app_.SelectObject(Sheet(a, 1), "Chart 1");
  Selection selection = app_.GetSelection();
  EXPECT_FALSE(selection.IsRange());
  EXPECT_EQ(selection.ObjectName(), "Chart 1");
  // A selection that holds an object refuses AsRange.
  EXPECT_THROW(selection.AsRange(), HostError);
  app_.Select(Sheet(a, 1).GetRange("A1"));
  EXPECT_TRUE(app_.GetSelection().IsRange());
  // Only the final Select is reported: the Range.Activate and SelectObject calls after the clear
  // raised nothing.
  EXPECT_THAT(events_.lines, ElementsAre("SheetSelectionChange Sheet1!$A$1"));
}

TEST_F(ActivationTest, NoEventsWhileEventsAreOffButTheStateChanges) {
  auto a = Book("A.xlsx");
  auto b = Book("B.xlsx");
  // With events off, no event line is written, yet the activation, selection, value, close and
  // calculation below all take effect.
  app_.SetEnableEvents(false);
  app_.Activate(Sheet(a, 2));
  app_.Select(Sheet(a, 2).GetRange("C3"));
  Sheet(a, 2).GetRange("C3").SetValue(Variant(5));
  app_.CloseWorkbook(*b, false);
  app_.Calculate();
  EXPECT_THAT(events_.lines, IsEmpty());
  EXPECT_EQ(app_.ActiveSheet().get(), &Sheet(a, 2));
  EXPECT_EQ(app_.WorkbookCount(), 1);

  app_.SetEnableEvents(true);
  Sheet(a, 2).GetRange("C3:D4").SetValue(Variant(6));
  // A multi-cell SetValue is reported as one SheetChange for the whole range.
  EXPECT_THAT(events_.lines, ElementsAre("SheetChange Sheet2!$C$3:$D$4"));
}

TEST_F(ActivationTest, NoBookMeansNoActiveObjects) {
  EXPECT_EQ(app_.ActiveWorkbook(), nullptr);
  EXPECT_EQ(app_.ActiveSheet(), nullptr);
  EXPECT_FALSE(app_.ActiveWindow().has_value());
  EXPECT_FALSE(app_.ActiveCell().has_value());
  // With no book open, GetSelection returns a kNothing selection instead of throwing, while the
  // lookups below throw.
  EXPECT_EQ(app_.GetSelection().GetKind(), Selection::Kind::kNothing);
  EXPECT_THROW(app_.GetWorkbook(1), HostError);
  EXPECT_THROW(app_.GetWorkbook("Book1"), HostError);
}

TEST_F(ActivationTest, WindowScrollsAndShowsItsVisibleRange) {
  auto a = Book("A.xlsx");
  Window window = *app_.ActiveWindow();
  // The default view is 12 columns (A to L) by 30 rows.
  EXPECT_EQ(window.VisibleRange().Address(), "$A$1:$L$30");
  window.SetScrollRow(100);
  window.SetScrollColumn(3);
  // Scrolling to row 100 and column 3 keeps the same 12 by 30 size: C to N and rows 100 to 129.
  EXPECT_EQ(window.VisibleRange().Address(), "$C$100:$N$129");
  // Each sheet keeps its own scroll position.
  app_.Activate(Sheet(a, 2));
  // The copied Window follows the active sheet, and Sheet2 was never scrolled.
  EXPECT_EQ(window.ScrollRow(), 1);
  app_.Activate(Sheet(a, 1));
  EXPECT_EQ(window.ScrollRow(), 100);
  // Rows count from 1, so 0 is refused.
  EXPECT_THROW(window.SetScrollRow(0), HostError);
  app_.CloseWorkbook(*a);
  // Once its book is closed, the Window throws on any use.
  EXPECT_THROW(window.Caption(), HostError);
}

TEST_F(ActivationTest, TemplatesGiveNumberedNeverSavedBooks) {
  store_.AddFile("/addin/Breakdown.xltm", [](const SheetLimits& l) { return Workbook::Create("T", l, 2); });
  std::vector<std::string> loaded;
  app_.SetOnWorkbookLoaded([&](Workbook& wb) { loaded.push_back(wb.Name()); });
  // A template gives its file stem plus a counter, and a later book from the same template takes
  // the next number.
  auto first = app_.AddWorkbook("/addin/Breakdown.xltm");
  auto second = app_.AddWorkbook("/addin/Breakdown.xltm");
  auto blank = app_.AddWorkbook();
  EXPECT_EQ(first->Name(), "Breakdown1");
  EXPECT_EQ(second->Name(), "Breakdown2");
  EXPECT_EQ(blank->Name(), "Book1");
  // A book made from a template has no path and starts as saved.
  EXPECT_EQ(first->Path(), "");
  EXPECT_TRUE(first->Saved());
  EXPECT_EQ(blank->WorksheetCount(), 1);
  // The loaded callback ran for the two template books only, not for the blank one.
  EXPECT_THAT(loaded, ElementsAre("Breakdown1", "Breakdown2"));
  EXPECT_EQ(events_.lines[0], "NewWorkbook Breakdown1");
  try {
    app_.AddWorkbook("/addin/Missing.xltm");
    ADD_FAILURE() << "no error";
  } catch (const HostError& e) {
    // The missing template throws and adds no book, so the count stays at the three books made
    // above.
    EXPECT_EQ(e.what(), FileNotFoundMessage("/addin/Missing.xltm"));
  }
  EXPECT_EQ(app_.WorkbookCount(), 3);
}

TEST_F(ActivationTest, AddinsRaiseOpenButAreNotWorkbooks) {
  auto a = Book("A.xlsx");
  auto addin = Workbook::Create("Addin.xlam", app_.Limits(), 1);
  std::vector<std::string> opened;
  // The macro records ThisWorkbook at the moment Workbook_Open runs, which shows that the add-in
  // is current during its own open.
  app_.RegisterMacro(*addin, "Workbook_Open", [&](const std::vector<Variant>&) {
    opened.push_back(app_.ThisWorkbook()->Name());
    return Variant();
  });
  app_.InstallAddin(addin);
  // WorkbookOpen comes before AddinInstall.
  EXPECT_THAT(events_.lines, ElementsAre("WorkbookOpen Addin.xlam", "AddinInstall Addin.xlam"));
  EXPECT_THAT(opened, ElementsAre("Addin.xlam"));
  // The add-in is not counted, does not become active, and is still found by FindWorkbook
  // regardless of case.
  EXPECT_EQ(app_.WorkbookCount(), 1);
  EXPECT_EQ(app_.ActiveWorkbook(), a);
  EXPECT_EQ(app_.ThisWorkbook(), addin);
  EXPECT_EQ(app_.FindWorkbook("ADDIN.XLAM"), addin);

  events_.Clear();
  app_.UninstallAddin(*addin);
  EXPECT_THAT(events_.lines, ElementsAre("AddinUninstall Addin.xlam"));
  // Uninstalling closes the add-in and clears ThisWorkbook.
  EXPECT_TRUE(addin->IsClosed());
  EXPECT_EQ(app_.ThisWorkbook(), nullptr);
}

TEST_F(ActivationTest, CalculationRaisesSheetCalculateBeforeTheChange) {
  auto a = Book("A.xlsx", 3);
  Sheet(a, 1).GetRange("A1").SetFormula(Variant("=B1*2"));
  Sheet(a, 3).GetRange("A1").SetFormula(Variant("=Sheet1!B1+1"));
  events_.Clear();
  // Automatic: the entry is calculated at once, then the change is reported.
  user_.TypeInto("B1", "4", UserGestures::Commit::kStay);
  // Sheet2 holds no formula, so no SheetCalculate is raised for it. The change is reported only
  // after both calculations, and A1 becomes 8 = 4 * 2.
  EXPECT_THAT(events_.lines, ElementsAre("SheetSelectionChange Sheet1!$B$1", "SheetCalculate Sheet1",
                                         "SheetCalculate Sheet3", "SheetChange Sheet1!$B$1"));
  EXPECT_EQ(Sheet(a, 1).GetRange("A1").Value(), Variant(8));

  // Manual: values wait for F9, which calculates what changed.
  app_.SetCalculation(kXlCalculationManual);
  // The value 5 is typed into B1 again, since the commit stays on that cell.
  user_.Type("5", UserGestures::Commit::kStay);
  // Sheet3's A1 still holds 4 + 1 from the previous automatic calculation.
  EXPECT_EQ(Sheet(a, 3).GetRange("A1").Value(), Variant(5));
  events_.Clear();
  user_.Recalculate();
  EXPECT_THAT(events_.lines, ElementsAre("SheetCalculate Sheet1", "SheetCalculate Sheet3"));
  // After F9, A1 holds 5 + 1.
  EXPECT_EQ(Sheet(a, 3).GetRange("A1").Value(), Variant(6));
  events_.Clear();
  user_.Recalculate();
  // Nothing changed since the last calculation, so a second F9 raises no events.
  EXPECT_THAT(events_.lines, IsEmpty());
}

class SettingsTest : public AppTest {};

TEST_F(SettingsTest, SettingsAcceptTheHostValuesOnly) {
  struct Case {
    const char* label;
    std::function<void()> set;
    bool ok;
  };
  Book("A.xlsx");
  // A rejected value must throw and leave the setting unchanged, as the checks after the loop
  // show.
  const Case kCases[] = {
      {"manual calculation", [&] { app_.SetCalculation(kXlCalculationManual); }, true},
      {"semi-automatic calculation", [&] { app_.SetCalculation(kXlCalculationSemiautomatic); }, true},
      {"calculation 7", [&] { app_.SetCalculation(7); }, false},
      {"wait cursor", [&] { app_.SetCursor(kXlCursorWait); }, true},
      {"cursor 3", [&] { app_.SetCursor(3); }, false},
      {"R1C1", [&] { app_.SetReferenceStyle(-4150); }, true},
      {"reference style 2", [&] { app_.SetReferenceStyle(2); }, false},
      {"Esc raises an error", [&] { app_.SetEnableCancelKey(kXlCancelErrorHandler); }, true},
      {"Esc mode 3", [&] { app_.SetEnableCancelKey(3); }, false},
      {"International(99)", [&] { app_.International(99); }, false},
  };
  for (const Case& c : kCases) {
    if (c.ok) {
      EXPECT_NO_THROW(c.set()) << c.label;
    } else {
      EXPECT_THROW(c.set(), HostError) << c.label;
    }
  }
  // The last accepted calculation value remains, because the value 7 that came after it was
  // refused.
  EXPECT_EQ(app_.Calculation(), kXlCalculationSemiautomatic);
  EXPECT_EQ(app_.GetReferenceStyle(), ReferenceStyle::R1C1);
  // The decimal separator is left at its default here.
  EXPECT_EQ(app_.International(kXlDecimalSeparator), Variant("."));
}

TEST_F(SettingsTest, CalculationCannotBeSetWithoutAnOpenBook) {
  // An add-in alone does not count as an open book.
  Addin();
  EXPECT_THROW(app_.SetCalculation(kXlCalculationManual), HostError);
  EXPECT_EQ(app_.Calculation(), kXlCalculationAutomatic);
}

TEST_F(SettingsTest, StatusBarIsATextOrFalse) {
  // The status bar starts as false, and setting false again returns it to that default.
  EXPECT_EQ(app_.StatusBar(), Variant(false));
  app_.SetStatusBar(Variant("Loading Velmora Accounts, please wait..."));
  EXPECT_EQ(app_.StatusBar(), Variant("Loading Velmora Accounts, please wait..."));
  app_.SetStatusBar(Variant(false));
  EXPECT_EQ(app_.StatusBar(), Variant(false));
}

TEST_F(SettingsTest, MainWindowIsFoundByItsCaption) {
  // FindWindow returns the main window's handle for its current caption and 0 for any other
  // caption.
  EXPECT_NE(app_.Hwnd(), 0);
  EXPECT_EQ(app_.FindWindow("Microsoft Excel"), app_.Hwnd());
  EXPECT_EQ(app_.FindWindow("Something else"), 0);
  app_.SetCaption("Velmora - Excel");
  EXPECT_EQ(app_.FindWindow("Velmora - Excel"), app_.Hwnd());
}

TEST(ApplicationVersionTest, VersionChoosesSheetSizeNewBooksAndRibbon) {
  struct Case {
    const char* version;
    int major;
    int max_rows;
    int new_book_sheets;
    bool ribbon;
  };
  // The 11.0 case expects the smaller sheet and no ribbon, while 12.0 and 16.0 differ only in the
  // sheet count of a new book.
  const Case kCases[] = {{"11.0", 11, 65536, 3, false}, {"12.0", 12, 1048576, 3, true}, {"16.0", 16, 1048576, 1, true}};
  const char* kXml = R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)";
  for (const Case& c : kCases) {
    ApplicationOptions options;
    options.version = c.version;
    Application app(options);
    EXPECT_EQ(app.MajorVersion(), c.major) << c.version;
    EXPECT_EQ(app.Limits().max_rows, c.max_rows) << c.version;
    EXPECT_EQ(app.AddWorkbook()->WorksheetCount(), c.new_book_sheets) << c.version;
    RibbonCallbackMap callbacks;
    // LoadRibbon returns null when the version has no ribbon.
    EXPECT_EQ(app.LoadRibbon(kXml, callbacks) != nullptr, c.ribbon) << c.version;
  }
}

}  // namespace
}  // namespace platform
