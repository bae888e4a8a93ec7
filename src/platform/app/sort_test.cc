// The user's sorts: Sort Ascending and Sort Descending from the Ribbon and the toolbar, the
// Sort Warning a part of a table asks, the Sort dialog, protection and Undo.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/test_fixture.h"
#include "platform/forms/controls.h"
#include "platform/forms/form.h"
#include "platform/office/command_bars.h"
#include "platform/office/ribbon.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/snapshot.h"

namespace platform {
namespace {

class SortTest : public AppTest {
 protected:
  // A table A1:B5 with a header row, Name over Amount, and a note in D1 apart from it:
  //   b 2 / A 3 / c 1 / (blank) 4
  void SetUp() override {
    book_ = Book("A.xlsx", 1);
    Worksheet& sheet = Sheet(book_);
    sheet.GetRange("A1").SetValue(Variant("Name"));
    sheet.GetRange("B1").SetValue(Variant("Amount"));
    const char* names[] = {"b", "A", "c", ""};
    const double amounts[] = {2, 3, 1, 4};
    for (int i = 0; i < 4; ++i) {
      if (*names[i] != '\0') sheet.Cells(i + 2, 1).SetValue(Variant(names[i]));
      sheet.Cells(i + 2, 2).SetValue(Variant(amounts[i]));
    }
    sheet.GetRange("D1").SetValue(Variant("note"));
    ASSERT_NE(app_.LoadRibbon(R"(<customUI xmlns="http://schemas.microsoft.com/office/2006/01/customui"/>)",
                              callbacks_),
              nullptr);
  }

  // Column A then B of rows 2 to 5, as shown: "b2 A3 c1 4".
  std::string Rows() {
    std::string rows;
    for (int row = 2; row <= 5; ++row) {
      if (row > 2) rows += ' ';
      rows += Sheet(book_).Cells(row, 1).Text() + Sheet(book_).Cells(row, 2).Text();
    }
    return rows;
  }

  GestureResult SortFrom(const std::string& selection, bool descending) {
    user_.SelectRange(selection);
    return user_.ExecuteRibbonCommand(descending ? "SortDescendingExcel" : "SortAscendingExcel");
  }

  std::shared_ptr<Workbook> book_;
  RibbonCallbackMap callbacks_;
};

// Sort Ascending and Descending from one cell sort the table around it by that cell's
// column, its header row left in place; several cells that are a whole table are sorted
// as they stand; part of a table asks first. One Undo gives the old order back.
TEST_F(SortTest, TheButtonsSortTheTableAroundTheSelection) {
  using Answer = std::function<void(ScriptedDriver&)>;
  struct Case {
    const char* label;
    const char* selection;
    bool descending;
    Answer answer;  // to the Sort Warning; none when it must not ask
    std::string rows;
  };
  const Answer expand = [](ScriptedDriver& ui) { ui.ExpectDialog("Sort Warning").PressEnter(); };
  const Case kCases[] = {
      {"amount ascending", "B3", false, nullptr, "c1 b2 A3 4"},
      {"amount descending", "B2", true, nullptr, "4 A3 b2 c1"},
      {"name ascending, blank last", "A2", false, nullptr, "A3 b2 c1 4"},
      {"name descending, blank last", "A4", true, nullptr, "c1 b2 A3 4"},
      {"the whole table selected, keyed by its active cell A1", "A1:B5", true, nullptr, "c1 b2 A3 4"},
      {"a column expanded", "B2:B5", false, expand, "c1 b2 A3 4"},
      {"a column alone", "B2:B5", true,
       [](ScriptedDriver& ui) { ui.ExpectDialog("Sort Warning").Click("optContinue").Click("cmdSort"); },
       "b4 A3 c2 1"},
      {"cancelled", "A2:A5", false, [](ScriptedDriver& ui) { ui.ExpectDialog("Sort Warning").Click("cmdCancel"); },
       "b2 A3 c1 4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    if (c.answer) c.answer(ui_);
    const GestureResult result = SortFrom(c.selection, c.descending);
    EXPECT_EQ(result.error, "");
    EXPECT_EQ(Rows(), c.rows) << result.Text();
    EXPECT_EQ(Sheet(book_).GetRange("A1").Value(), Variant("Name"));
    if (c.rows == "b2 A3 c1 4") {
      EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
      continue;
    }
    EXPECT_EQ(app_.UndoCaption(), "&Undo Sort");
    EXPECT_EQ(user_.Undo().error, "");
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// A selection wider than what it holds sorts by its active cell's column even where that
// column is empty in every row: the blank key leaves the rows as they were, without a
// message, as one Undo entry.
TEST_F(SortTest, AnEmptyKeyColumnLeavesTheOrderAsItWas) {
  struct Case {
    const char* label;
    const char* selection;
    bool descending;
  };
  const Case kCases[] = {
      {"empty column left of the values, descending", "A2:C12", true},
      {"empty column left of the values, ascending", "A2:C12", false},
      {"whole columns from the empty one", "A:C", true},
  };
  std::shared_ptr<Workbook> book = Book("Blank.xlsx", 1);
  Sheet(book).GetRange("B10").SetValue(Variant("x"));
  Sheet(book).GetRange("B11").SetValue(Variant("y"));
  Sheet(book).GetRange("C11").SetValue(Variant(1.0));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    user_.SelectRange(c.selection);
    const GestureResult result =
        user_.ExecuteRibbonCommand(c.descending ? "SortDescendingExcel" : "SortAscendingExcel");
    EXPECT_EQ(result.error, "") << result.Text();
    EXPECT_TRUE(result.done) << result.Text();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    EXPECT_EQ(app_.UndoCaption(), "&Undo Sort");
    EXPECT_EQ(user_.Undo().error, "");
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
  }
}

// The toolbar's buttons and the Ribbon's commands are the same sort, and raise one
// SheetChange for the rows sorted.
TEST_F(SortTest, TheToolbarButtonsSortToo) {
  user_.SelectRange("B2");
  events_.Clear();
  EXPECT_EQ(user_.ClickControl(*app_.GetCommandBars().FindControl(ControlCriteria().WithId(kIdSortDescending))).error,
            "");
  EXPECT_EQ(Rows(), "4 A3 b2 c1");
  EXPECT_THAT(events_.lines, ::testing::ElementsAre("SheetChange Sheet1!$A$2:$B$5"));
  EXPECT_EQ(user_.ClickControl(*app_.GetCommandBars().FindControl(ControlCriteria().WithId(kIdSortAscending))).error,
            "");
  EXPECT_EQ(Rows(), "c1 b2 A3 4");
}

// A protected sheet refuses the sort unless its protection allows sorting and the rows'
// cells are not locked; nothing changes and no Undo entry is made.
TEST_F(SortTest, AProtectedSheetSortsOnlyWhereItAllows) {
  struct Case {
    const char* label;
    bool allow_sorting;
    bool unlocked;
    bool sorted;
  };
  const Case kCases[] = {
      {"no sorting allowed", false, true, false},
      {"sorting allowed, cells locked", true, false, false},
      {"sorting allowed, cells open", true, true, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Worksheet& sheet = Sheet(book_);
    sheet.Unprotect();
    sheet.GetRange("A2:B5").SetLocked(!c.unlocked);
    ProtectionOptions options;
    options.allow_sorting = c.allow_sorting;
    sheet.Protect("", options);
    if (!c.sorted) ui_.ExpectMsgBox(kProtectedCellMessage, kVbOK);
    EXPECT_EQ(SortFrom("B2", true).error, "");
    EXPECT_EQ(Rows(), c.sorted ? "4 A3 b2 c1" : "b2 A3 c1 4");
    EXPECT_EQ(app_.UndoCaption(), c.sorted ? "&Undo Sort" : "Can't Undo");
    if (c.sorted) user_.Undo();
  }
}

// In a list with an AutoFilter the list is sorted less its header row, whatever its first
// row holds (here a number, which no guess takes for a header), from the buttons and from
// the Sort dialog, which offers no choice of it; rows the filter hides keep their places
// and the rows shown fill theirs. A column beside the filter's goes along with its rows,
// and sorts them as the list's own columns do.
TEST_F(SortTest, AFilteredListSortsTheRowsShownAmongTheirPlaces) {
  Worksheet& sheet = Sheet(book_);
  sheet.GetRange("B1:B5").AutoFilter(1, Variant("<>3"));
  ASSERT_TRUE(sheet.RowHidden(3));
  sheet.GetRange("A1").SetValue(Variant(2026.0));
  struct Case {
    const char* label;
    std::function<GestureResult()> sort;
    std::string rows;
  };
  const Case kCases[] = {
      {"Sort Descending", [&] { return SortFrom("B4", true); }, "4 A3 b2 c1"},
      {"Sort Descending from the column beside the filter's", [&] { return SortFrom("A4", true); }, "c1 A3 b2 4"},
      {"the whole list selected", [&] { return SortFrom("A1:B5", true); }, "c1 A3 b2 4"},
      {"the Sort dialog",
       [&] {
         ui_.ExpectDialog("Sort")
             .Inspect([](Form& dialog) {
               EXPECT_TRUE(dialog.ControlAs<OptionButton>("optHeaderRow").Value());
               EXPECT_FALSE(dialog.ControlAs<OptionButton>("optNoHeaderRow").EffectivelyEnabled());
             })
             .Click("optDescending1")
             .PressEnter();
         user_.SelectRange("B4");
         return user_.ExecuteRibbonCommand("SortDialog");
       },
       "4 A3 b2 c1"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    EXPECT_EQ(c.sort().error, "");
    EXPECT_EQ(Rows(), c.rows);
    EXPECT_EQ(sheet.GetRange("A1").Value(), Variant(2026.0));
    EXPECT_EQ(sheet.GetRange("B1").Value(), Variant("Amount"));
    EXPECT_TRUE(sheet.RowHidden(3));
    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// The Sort dialog names the columns by their headers while the data has a header row,
// and by their letters when it has none; it sorts by up to three keys each way.
TEST_F(SortTest, TheSortDialogSortsByTheKeysChosen) {
  Worksheet& sheet = Sheet(book_);
  sheet.GetRange("B4").SetValue(Variant(2.0));  // b and c tie on their amounts
  struct Case {
    const char* label;
    std::function<void(ScriptedDriver&)> answer;
    std::string rows;
  };
  const Case kCases[] = {
      {"as offered: the active cell's column, ascending",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Sort").PressEnter(); }, "b2 c2 A3 4"},
      {"two keys",
       [](ScriptedDriver& ui) {
         ui.ExpectDialog("Sort")
             .Select("cboKey1", "Amount")
             .Select("cboKey2", "Name")
             .Click("optDescending2")
             .PressEnter();
       },
       "c2 b2 A3 4"},
      {"no header row: the header sorts too",
       [](ScriptedDriver& ui) {
         ui.ExpectDialog("Sort").Click("optNoHeaderRow").Select("cboKey1", "Column A").PressEnter();
       },
       "b2 c2 NameAmount 4"},
      {"cancelled", [](ScriptedDriver& ui) { ui.ExpectDialog("Sort").Click("cmdCancel"); }, "b2 A3 c2 4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    c.answer(ui_);
    user_.SelectRange("B3");
    EXPECT_EQ(user_.ExecuteRibbonCommand("SortDialog").error, "");
    EXPECT_EQ(Rows(), c.rows);
    if (app_.UndoCaption() == "&Undo Sort") user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// Code that takes the sort buttons over runs the same sorts with a check of the block they
// would move, asked once the user's answers have fixed it: the header row left out, or
// taken in when the Sort dialog says the data has none. A check that says no refuses the
// sort with the host's protected-cell message, and nothing moves; a sort cancelled never
// asks it.
TEST_F(SortTest, ACheckOfTheRowsRefusesASortBeforeAnythingMoves) {
  struct Case {
    const char* label;
    std::function<void(ScriptedDriver&)> answer;
    bool dialog;   // else Sort Descending
    bool allowed;  // the check's answer
    std::optional<Area> asked;
    std::string rows;
  };
  const auto none = [](ScriptedDriver&) {};
  const Case kCases[] = {
      {"a button, let through", none, false, true, Area{2, 1, 5, 2}, "4 A3 b2 c1"},
      {"a button, refused", none, false, false, Area{2, 1, 5, 2}, "b2 A3 c1 4"},
      {"the dialog without a header row, refused",
       [](ScriptedDriver& ui) { ui.ExpectDialog("Sort").Click("optNoHeaderRow").PressEnter(); }, true, false,
       Area{1, 1, 5, 2}, "b2 A3 c1 4"},
      {"the dialog cancelled", [](ScriptedDriver& ui) { ui.ExpectDialog("Sort").Click("cmdCancel"); }, true, true,
       std::nullopt, "b2 A3 c1 4"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    std::optional<Area> asked;
    const Application::SortCheck check = [&](const Worksheet& sheet, const Area& rows) {
      EXPECT_EQ(&sheet, &Sheet(book_));
      asked = rows;
      return c.allowed;
    };
    c.answer(ui_);
    if (!c.allowed) ui_.ExpectMsgBox(kProtectedCellMessage, kVbOK);
    user_.SelectRange("B3");
    if (c.dialog) {
      app_.SortSelectionByDialog(check);
    } else {
      app_.SortSelection(true, check);
    }
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(Rows(), c.rows);
    if (app_.UndoCaption() == "&Undo Sort") user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace platform
