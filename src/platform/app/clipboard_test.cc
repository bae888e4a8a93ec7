#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/app/test_fixture.h"
#include "platform/office/command_bars.h"
#include "platform/sheets/protection.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/validation.h"
#include "platform/values/host_error.h"

namespace platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ClipboardTest : public AppTest {
 protected:
  void SetUp() override {
    book_ = Book("A.xlsx");
    sheet_ = &Sheet(book_);
  }

  Range At(const std::string& address) { return sheet_->GetRange(address); }

  // A block of one column over `address`, as the reader puts one another program wrote,
  // its formula read at its first cell, its cells valued 1, 2, ...
  void PutBlock(const std::string& address, FormulaBlock::Kind kind, const std::string& text) {
    const Area area = At(address).FirstArea();
    auto block = std::make_shared<FormulaBlock>();
    block->kind = kind;
    block->rows = area.Rows();
    const Formula formula = Formula::ParseA1("=" + text, sheet_->ContextAt(area.top, area.left));
    for (int row = area.top; row <= area.bottom; ++row)
      sheet_->RestoreOpaqueFormula(row, area.left, formula.InBlock({block, row - area.top, 0}), row - area.top + 1.0);
  }

  void CutAndPaste(const std::string& source, Worksheet& target, const std::string& at) {
    user_.SelectRange(source);
    user_.PressKey("^x");
    app_.Activate(target);
    user_.SelectRange(at);
    user_.PressKey("^v");
  }

  // The host's own Paste button.
  GestureResult ClickPaste() {
    return user_.ClickControl(*app_.GetCommandBars().FindControl(ControlCriteria().WithId(kIdPaste)));
  }

  std::shared_ptr<Workbook> book_;
  Worksheet* sheet_ = nullptr;
};

TEST_F(ClipboardTest, CopyMarksTheSourceAndPutsTabSeparatedText) {
  At("A1").SetValue(Variant("a"));
  At("B1").SetValue(Variant(1.5));
  At("A2").SetValue(Variant("c"));
  app_.Copy(At("A1:B2"));
  EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode);
  EXPECT_EQ(app_.CopySource()->Address(), "$A$1:$B$2");
  EXPECT_EQ(app_.Clipboard().Text(), "a\t1.5\r\nc\t\r\n");

  // Areas side by side copy as one block, in sheet order; the selection order does not count.
  app_.Copy(At("B1:B2,A1:A2"));
  EXPECT_EQ(app_.Clipboard().Text(), "a\t1.5\r\nc\t\r\n");

  app_.Cut(At("A1"));
  EXPECT_EQ(app_.CutCopyMode(), kXlCutMode);
}

// A copy of a filtered list takes the rows the list shows, as the desktop's does, by the
// user and by code, and so does its text: the pasted rows close up. Rows hidden by hand
// are copied. A cut takes the rows shown as well, and moves them when they are one block;
// with a hidden row between them they are several areas, which a cut refuses.
TEST_F(ClipboardTest, ACopyOfAFilteredListTakesTheRowsItShows) {
  struct Case {
    const char* label;
    const char* hide;  // "filter": the list filtered to Food and Bus; "hand": row 2 hidden
    const char* source;
    std::function<void(const std::string&)> copy_and_paste;
    std::vector<std::string> e10_down;  // E10:E13 after the paste
    std::vector<std::string> f10_down;  // F10:F13
    bool by_user = true;                // Undo puts the sheet back
  };
  const auto by_user = [this](const std::string& source) {
    user_.SelectRange(source);
    user_.PressKey("^c");
    user_.SelectRange("E10");
    user_.PressKey("^v");
  };
  const auto by_code = [this](const std::string& source) {
    app_.Copy(At(source));
    app_.PasteSpecial(At("E10"));
  };
  const auto cut_by_user = [this](const std::string& source) { CutAndPaste(source, *sheet_, "E10"); };
  const auto cut_refused = [this](const std::string& source) {
    ui_.ExpectMsgBox(kMultipleSelectionsMessage, kVbOK);
    CutAndPaste(source, *sheet_, "E10");
    EXPECT_EQ(app_.CutCopyMode(), 0);
  };
  const Case kCases[] = {
      {"the user's copy of a filtered list", "filter", "A1:A4", by_user, {"Cat", "Food", "Bus", ""}, {"", "", "", ""}},
      {"a copy by code", "filter", "A1:A4", by_code, {"Cat", "Food", "Bus", ""}, {"", "", "", ""}, false},
      {"areas side by side", "filter", "A1:A4,B1:B4", by_user, {"Cat", "Food", "Bus", ""}, {"Sum", "20", "30", ""}},
      {"rows hidden by hand", "hand", "A1:A4", by_user, {"Cat", "Rent", "Food", "Bus"}, {"", "", "", ""}},
      {"a cut of rows hidden by hand", "hand", "A1:A4", cut_by_user, {"Cat", "Rent", "Food", "Bus"}, {"", "", "", ""}},
      // Rent, hidden, stays in A2.
      {"a cut of a filtered list", "filter", "A2:B4", cut_by_user, {"Food", "Bus", "", ""}, {"20", "30", "", ""}},
      {"a cut of rows shown apart", "filter", "A1:A4", cut_refused, {"", "", "", ""}, {"", "", "", ""}},
  };
  int books = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto book = Book("List" + std::to_string(++books) + ".xlsx");
    sheet_ = &Sheet(book);
    app_.Activate(*sheet_);
    At("A1").SetValue(Variant("Cat"));
    At("A2").SetValue(Variant("Rent"));
    At("A3").SetValue(Variant("Food"));
    At("A4").SetValue(Variant("Bus"));
    At("B1").SetValue(Variant("Sum"));
    At("B2").SetValue(Variant(10.0));
    At("B3").SetValue(Variant(20.0));
    At("B4").SetValue(Variant(30.0));
    if (std::string(c.hide) == "filter") {
      VariantArray shown(1, 2);
      shown(1, 1) = Variant("Food");
      shown(1, 2) = Variant("Bus");
      At("A1:B4").AutoFilter(1, Variant(std::move(shown)), FilterOperator::FilterValues);
      ASSERT_TRUE(sheet_->RowHidden(2));
    } else {
      sheet_->SetRowsHidden(2, 2, true);
    }
    const auto before = WorkbookSnapshot::Take(*book);
    c.copy_and_paste(c.source);
    std::vector<std::string> e, f;
    for (int row = 10; row <= 13; ++row) {
      e.push_back(sheet_->Cells(row, 5).Text());
      f.push_back(sheet_->Cells(row, 6).Text());
    }
    EXPECT_EQ(e, c.e10_down);
    EXPECT_EQ(f, c.f10_down);
    if (!c.by_user) continue;
    // Undo puts the sheet back as it was before the paste.
    user_.Undo();
    EXPECT_THAT(Differences(before, WorkbookSnapshot::Take(*book)), IsEmpty());
  }
  // The text on the clipboard is that of the rows shown.
  app_.Copy(At("A1:B4"));
  EXPECT_EQ(app_.Clipboard().Text(), "Cat\tSum\r\nFood\t20\r\nBus\t30\r\n");
}

// A copy takes its cells when it is made: the filter changed between the copy and its
// paste does not change what the paste writes, by the user or by code, nor what code that
// copies the cells taken again takes; copied again, they are pasted with what they hold
// by then.
TEST_F(ClipboardTest, ACopyTakesItsCellsWhenItIsMade) {
  struct Case {
    const char* label;
    bool filtered_at_copy;  // else filtered between the copy and the paste
    bool by_user;
    std::vector<std::string> e10_down;  // E10:E13 after the paste
    bool again = false;                 // copied again by code (CopyAgain) before the paste, Bus become Van
  };
  const Case kCases[] = {
      {"filter shown again, pasted by the user", true, true, {"Cat", "Food", "Bus", ""}},
      {"filter shown again, pasted by code", true, false, {"Cat", "Food", "Bus", ""}},
      {"filter set after the copy, pasted by the user", false, true, {"Cat", "Rent", "Food", "Bus"}},
      {"filter set after the copy, pasted by code", false, false, {"Cat", "Rent", "Food", "Bus"}},
      {"filter shown again, copied again", true, false, {"Cat", "Food", "Van", ""}, true},
      {"filter set after the copy, copied again", false, false, {"Cat", "Rent", "Food", "Van"}, true},
  };
  int books = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto book = Book("Taken" + std::to_string(++books) + ".xlsx");
    sheet_ = &Sheet(book);
    app_.Activate(*sheet_);
    const char* cats[] = {"Cat", "Rent", "Food", "Bus"};
    for (int row = 1; row <= 4; ++row) sheet_->Cells(row, 1).SetValue(Variant(cats[row - 1]));
    const auto filter = [this] {
      VariantArray shown(1, 2);
      shown(1, 1) = Variant("Food");
      shown(1, 2) = Variant("Bus");
      At("A1:A4").AutoFilter(1, Variant(std::move(shown)), FilterOperator::FilterValues);
      ASSERT_TRUE(sheet_->RowHidden(2));
    };
    if (c.filtered_at_copy) filter();
    user_.SelectRange("A1:A4");
    user_.PressKey("^c");
    if (c.filtered_at_copy) {
      sheet_->ShowAllData();
      ASSERT_FALSE(sheet_->RowHidden(2));
    } else {
      filter();
    }
    ASSERT_EQ(app_.CutCopyMode(), kXlCopyMode);
    if (c.again) {
      At("A4").SetValue(Variant("Van"));
      const long mark = app_.CopyMark();
      app_.CopyAgain(*app_.CopyTaken());
      EXPECT_NE(app_.CopyMark(), mark);
      EXPECT_EQ(app_.Clipboard().Text(),
                c.filtered_at_copy ? "Cat\r\nFood\r\nVan\r\n" : "Cat\r\nRent\r\nFood\r\nVan\r\n");
    }
    const auto before = WorkbookSnapshot::Take(*book);
    if (c.by_user) {
      user_.SelectRange("E10");
      user_.PressKey("^v");
    } else {
      app_.PasteSpecial(At("E10"));
    }
    std::vector<std::string> e;
    for (int row = 10; row <= 13; ++row) e.push_back(sheet_->Cells(row, 5).Text());
    EXPECT_EQ(e, c.e10_down);
    if (!c.by_user) continue;
    user_.Undo();
    EXPECT_THAT(Differences(before, WorkbookSnapshot::Take(*book)), IsEmpty());
  }
}

// A marked copy follows its cells as references do when rows or columns are inserted or
// deleted, so that its paste writes what was copied and a cut still moves its own cells.
// A change that deletes any of them, inserts cells among them, moves only part of them or
// takes them elsewhere ends the copy mode: nothing is pasted from cells that are gone.
TEST_F(ClipboardTest, AMarkedCopyFollowsItsCellsOrEndsWhenTheyAreGone) {
  struct Case {
    const char* label;
    std::function<void()> change;
    const char* marked;  // where the copy of B3:C4 lies after the change; "" when it ended
    bool cut = false;
  };
  const Case kCases[] = {
      {"rows inserted above", [&] { At("1:2").Insert(); }, "$B$5:$C$6"},
      {"rows inserted at its first row", [&] { At("3:3").Insert(); }, "$B$4:$C$5"},
      {"a row inserted below", [&] { At("5:5").Insert(); }, "$B$3:$C$4"},
      {"a row inserted among its rows", [&] { At("4:4").Insert(); }, ""},
      {"rows deleted above", [&] { At("1:2").Delete(); }, "$B$1:$C$2"},
      {"a row deleted below", [&] { At("5:5").Delete(); }, "$B$3:$C$4"},
      {"one of its rows deleted", [&] { At("2:3").Delete(); }, ""},
      {"a column inserted before", [&] { At("A:A").Insert(); }, "$C$3:$D$4"},
      {"a column inserted among its columns", [&] { At("C:C").Insert(); }, ""},
      {"a column deleted before", [&] { At("A:A").Delete(); }, "$A$3:$B$4"},
      {"a column deleted after", [&] { At("D:D").Delete(); }, "$B$3:$C$4"},
      {"one of its columns deleted", [&] { At("C:D").Delete(); }, ""},
      {"cells shifted down over all its columns", [&] { At("A1:D1").Insert(Shift::Down); }, "$B$4:$C$5"},
      {"cells shifted down beside it", [&] { At("E1:F1").Insert(Shift::Down); }, "$B$3:$C$4"},
      {"cells shifted down under part of it", [&] { At("B1").Insert(Shift::Down); }, ""},
      {"cells shifted up into part of it", [&] { At("C1").Delete(Shift::Up); }, ""},
      {"its sheet renamed", [&] { sheet_->SetName("Renamed"); }, "$B$3:$C$4"},
      {"its cells moved by code", [&] { At("B3:C4").Cut(At("H1")); }, ""},
      {"cells moved onto it by code", [&] { At("H1").Cut(At("C4")); }, ""},
      {"its sheet deleted", [&] { sheet_->Delete(); }, ""},
      {"a cut, rows inserted above", [&] { At("1:2").Insert(); }, "$B$5:$C$6", true},
  };
  int books = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const auto book = Book("Follow" + std::to_string(++books) + ".xlsx");
    sheet_ = &Sheet(book, 2);
    app_.Activate(*sheet_);
    for (int row = 1; row <= 6; ++row) {
      sheet_->Cells(row, 2).SetValue(Variant("b" + std::to_string(row)));
      sheet_->Cells(row, 3).SetValue(Variant("c" + std::to_string(row)));
    }
    At("H1").SetValue(Variant("h1"));
    user_.SelectRange("B3:C4");
    user_.PressKey(c.cut ? "^x" : "^c");
    const long mark = app_.CopyMark();
    c.change();
    const bool followed = *c.marked != '\0';
    if (!followed) {
      EXPECT_EQ(app_.CutCopyMode(), 0);
      EXPECT_FALSE(app_.CopySource().has_value());
      EXPECT_FALSE(app_.Clipboard().HasText()) << "nothing left to paste";
      continue;
    }
    ASSERT_TRUE(app_.CopySource().has_value());
    EXPECT_EQ(app_.CopySource()->Address(), c.marked);
    EXPECT_EQ(app_.CopyTaken()->cells.Address(), c.marked);
    EXPECT_EQ(app_.CopyMark(), mark) << "the same copy";
    user_.SelectRange("E10");
    user_.PressKey("^v");
    EXPECT_EQ(sheet_->GetRange("E10").Text() + sheet_->GetRange("F11").Text(), "b3c4");
    EXPECT_EQ(At(c.marked).Cells(1, 1).Text(), c.cut ? "" : "b3");
  }
}

// A paste may land on the cells it copies: a filtered list whose rows close up over a row
// of its own, a block tiled over itself. Every cell is read before the paste writes over
// it, by the user and by code.
TEST_F(ClipboardTest, APasteOverItsOwnSourceReadsEachCellBeforeWritingIt) {
  struct Case {
    const char* label;
    bool filtered;  // the list filtered to Cat, Food and Bus (Rent, row 2, hidden)
    const char* source;
    const char* target;
    std::vector<std::string> a1_down;  // A1:A6 after the paste
  };
  const Case kCases[] = {
      {"rows shown closing up over a row shown", true, "A1:A4", "A3", {"Cat", "Rent", "Cat", "Food", "Bus", ""}},
      {"a block tiled over itself", false, "A2:A3", "A1:A4", {"Rent", "Food", "Rent", "Food", "", ""}},
      {"a block tiled below over itself", false, "A1:A2", "A2:A5", {"Cat", "Cat", "Rent", "Cat", "Rent", ""}},
  };
  for (bool by_user : {true, false}) {
    for (const Case& c : kCases) {
      SCOPED_TRACE(std::string(c.label) + (by_user ? ", by the user" : ", by code"));
      At("A1:A10").ClearContents();
      sheet_->SetAutoFilterMode(false);
      sheet_->SetRowsHidden(1, 10, false);
      const char* kNames[] = {"Cat", "Rent", "Food", "Bus"};
      for (int row = 1; row <= 4; ++row) sheet_->Cells(row, 1).SetValue(Variant(kNames[row - 1]));
      if (c.filtered) {
        VariantArray shown(1, 3);
        shown(1, 1) = Variant("Cat");
        shown(1, 2) = Variant("Food");
        shown(1, 3) = Variant("Bus");
        At("A1:A4").AutoFilter(1, Variant(std::move(shown)), FilterOperator::FilterValues);
        ASSERT_TRUE(sheet_->RowHidden(2));
      }
      if (by_user) {
        user_.SelectRange(c.source);
        user_.PressKey("^c");
        user_.SelectRange(c.target);
        user_.PressKey("^v");
      } else {
        app_.Copy(At(c.source));
        app_.PasteSpecial(At(c.target), PasteType::All);
      }
      std::vector<std::string> a;
      for (int row = 1; row <= 6; ++row) a.push_back(sheet_->Cells(row, 1).Text());
      EXPECT_EQ(a, c.a1_down);
      app_.SetCutCopyMode(false);
    }
  }
}

// A date is a number its format shows as a date. Pasted without its format into a cell
// that shows no date, it is that number, as the saved file reads it back; pasted with its
// format, or into a cell that shows dates, it stays a date.
TEST_F(ClipboardTest, ADatePastedWithoutItsFormatIntoACellShowingNoDateIsItsNumber) {
  struct Case {
    const char* label;
    int column;  // of row 2, the target
    const char* format;
    PasteType type;
    Variant stored;
  };
  const Case kCases[] = {
      {"formulas into a General cell", 1, "General", PasteType::Formulas, Variant(46037.0)},
      {"values into a General cell", 2, "General", PasteType::Values, Variant(46037.0)},
      {"formulas into a date cell", 3, "dd/mm/yyyy", PasteType::Formulas, Variant::Date(46037)},
      {"with its format", 4, "General", PasteType::All, Variant::Date(46037)},
  };
  At("A1").SetNumberFormat("dd/mm/yyyy");
  At("A1").SetValue(Variant::Date(46037));
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    sheet_->Cells(2, c.column).SetNumberFormat(c.format);
    app_.Copy(At("A1"));
    app_.PasteSpecial(sheet_->Cells(2, c.column), c.type);
    ASSERT_NE(sheet_->CellAt(2, c.column), nullptr);
    EXPECT_EQ(sheet_->CellAt(2, c.column)->value, c.stored);
  }
}

TEST_F(ClipboardTest, SeveralAreasMustLineUpAndCannotBeCut) {
  struct Case {
    const char* label;
    const char* address;
    bool cut;
  };
  const Case kCases[] = {
      {"copy of areas on different rows and columns", "A1,B2", false},
      {"cut of areas side by side", "A1,B1", true},
  };
  for (const Case& c : kCases) {
    try {
      c.cut ? app_.Cut(At(c.address)) : app_.Copy(At(c.address));
      ADD_FAILURE() << c.label;
    } catch (const HostError& e) {
      EXPECT_STREQ(e.what(), kMultipleSelectionsMessage) << c.label;
    }
    EXPECT_EQ(app_.CutCopyMode(), 0) << c.label;
  }
}

TEST_F(ClipboardTest, PasteSpecialShiftsFormulasAndTilesTheTarget) {
  struct Case {
    const char* label;
    const char* target;
    const char* pasted;     // the area that receives the block
    const char* last_cell;  // a cell of the last tile
    const char* last_formula;
  };
  const Case kCases[] = {
      {"single cell takes the source's size", "D5", "$D$5:$E$5", "E5", "=$C$1+F5"},
      {"multiple of the source is tiled", "D5:G6", "$D$5:$G$6", "G6", "=$C$1+H6"},
      {"a single column takes the source's width", "D5:D6", "$D$5:$E$6", "E6", "=$C$1+F6"},
  };
  for (const Case& c : kCases) {
    At("A1").SetFormula(Variant("=$C$1+B1"));
    At("B1").SetFormula(Variant("=$C$1+C1"));
    app_.Copy(At("A1:B1"));
    events_.Clear();
    app_.PasteSpecial(At(c.target));
    EXPECT_THAT(events_.lines, ElementsAre("SheetCalculate Sheet1", std::string("SheetChange Sheet1!") + c.pasted))
        << c.label;
    EXPECT_EQ(At(c.last_cell).Formula(), Variant(c.last_formula)) << c.label;
    EXPECT_EQ(At("D5").Formula(), Variant("=$C$1+E5")) << c.label;
    EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode) << c.label;
    At("D5:H6").ClearContents();
  }
}

TEST_F(ClipboardTest, PasteSpecialRefusesBeforeWritingAnything) {
  At("A1:B1").SetFormula(Variant("=1"));
  At("D5:G9").SetValue(Variant("old"));
  At("D5:G9").SetLocked(false);
  At("G9").SetLocked(true);
  sheet_->Protect();
  struct Case {
    const char* label;
    const char* target;
    std::string message;
  };
  const Case kCases[] = {
      {"size that does not fit", "D5:F5", "PasteSpecial method of Range class failed"},
      {"several areas", "D5,D7", kMultipleSelectionsMessage},
      {"a locked cell in the tiled target", "D9:G9", kProtectedCellMessage},
  };
  app_.Copy(At("A1:B1"));
  events_.Clear();
  for (const Case& c : kCases) {
    try {
      app_.PasteSpecial(At(c.target));
      ADD_FAILURE() << c.label;
    } catch (const HostError& e) {
      EXPECT_EQ(e.what(), c.message) << c.label;
    }
    EXPECT_EQ(At("D5").Value(), Variant("old")) << c.label;
    EXPECT_EQ(At("D9").Value(), Variant("old")) << c.label;
  }
  EXPECT_THAT(events_.lines, IsEmpty());

  // Without a copy, or after a cut, there is nothing to paste special.
  app_.SetCutCopyMode(false);
  EXPECT_THROW(app_.PasteSpecial(At("D5")), HostError);
  app_.Cut(At("A1"));
  EXPECT_THROW(app_.PasteSpecial(At("D5")), HostError);
}

TEST_F(ClipboardTest, TextFromAnotherProgramIsPastedAsTypedEntries) {
  At("A1").SetValue(Variant("x"));
  app_.Copy(At("A1"));
  user_.CopyFromOtherProgram("Date\tAmount\r\n1/31/2024\t1,234.50\rtext\t\n");
  EXPECT_EQ(app_.CutCopyMode(), 0);  // the host lost the clipboard
  // The clipboard holds the text as the desktop host hands it out: every line ended by CR LF.
  EXPECT_EQ(app_.Clipboard().Text(), "Date\tAmount\r\n1/31/2024\t1,234.50\r\ntext\t\r\n");

  app_.Select(At("C3:D4"));
  events_.Clear();
  app_.PasteText(*sheet_);
  EXPECT_THAT(events_.lines, ElementsAre("SheetChange Sheet1!$C$3:$D$5"));
  EXPECT_EQ(At("C3").Value(), Variant("Date"));
  EXPECT_EQ(At("D4").Value(), Variant(1234.5));
  EXPECT_TRUE(At("C4").Value().IsDate());
  EXPECT_TRUE(At("D5").Value().IsEmpty());

  // Only on the active sheet, and only with text on the clipboard.
  EXPECT_THROW(app_.PasteText(Sheet(book_, 2)), HostError);
  app_.Clipboard().Clear();
  EXPECT_THROW(app_.PasteText(*sheet_), HostError);
}

TEST_F(ClipboardTest, LockedCellsRefuseTheTextPasteWhole) {
  user_.CopyFromOtherProgram("1\t2\r\n3\t4");
  At("A1:B1").SetLocked(false);
  sheet_->Protect();
  app_.Select(At("A1"));
  EXPECT_THROW(app_.PasteText(*sheet_), HostError);
  EXPECT_TRUE(At("A1").Value().IsEmpty());
}

TEST_F(ClipboardTest, TextHoldingAFormulaTheHostCannotReadIsRefusedWhole) {
  user_.CopyFromOtherProgram("7\t=1+\r\n8\t9");
  app_.Select(At("A1"));
  EXPECT_THROW(app_.PasteText(*sheet_), HostError);
  for (const char* cell : {"A1", "B1", "A2", "B2"}) EXPECT_TRUE(At(cell).Value().IsEmpty()) << cell;
}

TEST_F(ClipboardTest, TheHostEndsCopyModeWhereTheUserExpectsIt) {
  // The host's text leaves the clipboard with its copy mode, so that a later paste does
  // not bring back a copy the user dropped (a cut would land twice); another program's
  // text stays to be pasted.
  struct Case {
    const char* label;
    std::function<void()> act;
    bool text_left = false;
  };
  const Case kCases[] = {
      {"Esc", [&] { user_.PressKey("{ESC}"); }},
      {"typing", [&] { user_.TypeInto("C3", "1"); }},
      {"edit mode", [&] { user_.DoubleClick("C3"); }},
      {"CutCopyMode = False", [&] { app_.SetCutCopyMode(false); }},
      {"another program's copy", [&] { user_.CopyFromOtherProgram("t"); }, true},
  };
  for (const Case& c : kCases) {
    app_.Copy(At("A1"));
    c.act();
    EXPECT_EQ(app_.CutCopyMode(), 0) << c.label;
    EXPECT_FALSE(app_.CopySource().has_value()) << c.label;
    EXPECT_EQ(app_.Clipboard().HasText(), c.text_left) << c.label;
  }
  app_.Copy(At("A1"));
  app_.SetCutCopyMode(true);
  EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode);
}

TEST_F(ClipboardTest, TheUsersPasteCopiesOrMoves) {
  At("A1").SetValue(Variant("a"));
  At("A2").SetValue(Variant("b"));
  app_.Select(At("A1:A2"));
  user_.PressKey("^c");
  app_.Select(At("C1"));
  events_.Clear();
  user_.PressKey("^v");
  EXPECT_EQ(At("C2").Value(), Variant("b"));
  EXPECT_EQ(app_.CutCopyMode(), kXlCopyMode);  // a copy can be pasted again
  EXPECT_THAT(events_.lines, ElementsAre("SheetChange Sheet1!$C$1:$C$2"));

  app_.Select(At("A1:A2"));
  user_.PressKey("^x");
  app_.Select(At("E1"));
  events_.Clear();
  user_.PressKey("^v");
  EXPECT_EQ(At("E1").Value(), Variant("a"));
  EXPECT_TRUE(At("A1").Value().IsEmpty());
  EXPECT_EQ(app_.CutCopyMode(), 0);
  EXPECT_THAT(events_.lines, ElementsAre("SheetChange Sheet1!$E$1:$E$2", "SheetChange Sheet1!$A$1:$A$2"));
}

TEST_F(ClipboardTest, EnterPastesAPendingCopyOnceAndEndsIt) {
  At("A1").SetValue(Variant("a"));
  app_.Copy(At("A1"));
  app_.Select(At("B5"));
  user_.PressKey("~");
  EXPECT_EQ(At("B5").Value(), Variant("a"));
  EXPECT_EQ(app_.CutCopyMode(), 0);
  EXPECT_EQ(app_.ActiveCell()->Address(), "$B$5");
  user_.PressKey("~");  // no copy pending: Enter moves down
  EXPECT_EQ(app_.ActiveCell()->Address(), "$B$6");
}

TEST_F(ClipboardTest, TheUsersPasteOnALockedCellShowsTheHostsMessage) {
  At("A1").SetValue(Variant("a"));
  app_.Copy(At("A1"));
  sheet_->Protect();
  app_.Select(At("B1"));
  ui_.ExpectMsgBox(kProtectedCellMessage, kVbOK);
  GestureResult result = user_.PressKey("^v");
  EXPECT_TRUE(At("B1").Value().IsEmpty());
  EXPECT_EQ(app_.UndoCaption(), "Can't Undo");
}

// On a protected sheet the user's paste, by every way in, pastes onto unlocked cells as on
// an unprotected sheet: the contents, the formats (the locked flag among them) and the
// validation rules of the source, as the desktop's paste does even where the user could
// not format a cell. A paste whose area takes in a locked cell shows the protected-sheet
// message and changes nothing. Undo takes a paste back exactly.
TEST_F(ClipboardTest, APasteOnAProtectedSheetWritesItsUnlockedCellsWithTheirRules) {
  ValidationRule list;
  list.formula1 = "Bank statement,Uncleared,Accrual";
  struct Case {
    const char* label;
    bool rule;                                // A1 has a list rule
    const char* target;                       // selected for the paste
    std::function<GestureResult()> paste;
    bool refused = false;
    bool from_other_book = false;             // the copy is A1 of A.xlsx
  };
  const Case kCases[] = {
      {"Ctrl+V", false, "B2", [&] { return user_.PressKey("^v"); }},
      {"Ctrl+V, with a rule", true, "B2", [&] { return user_.PressKey("^v"); }},
      {"the Paste button, with a rule", true, "C3", [&] { return ClickPaste(); }},
      {"Enter, with a rule", true, "B3", [&] { return user_.PressKey("~"); }},
      {"tiled down a column, with a rule", true, "C1:C3", [&] { return user_.PressKey("^v"); }},
      {"reaching a locked cell", true, "C3:D3", [&] { return user_.PressKey("^v"); }, true},
      {"from another book, with a rule", true, "B2", [&] { return user_.PressKey("^v"); }, false, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto book = Book("Protected.xlsx");
    Worksheet& sheet = Sheet(book);
    app_.Activate(sheet);
    sheet.GetRange("A1:C3").SetLocked(false);
    sheet.GetRange("A1").SetValue(Variant(5.0));
    sheet.GetRange("A1").SetNumberFormat("0.00");
    if (c.rule) sheet.GetRange("A1").SetValidation(list);
    sheet.Protect();
    if (c.from_other_book) {
      At("A1").SetValue(Variant(5.0));
      At("A1").SetNumberFormat("0.00");
      At("A1").SetLocked(false);
      At("A1").SetValidation(list);
      app_.Activate(*sheet_);
    }
    user_.SelectRange("A1");
    user_.PressKey("^c");
    app_.Activate(sheet);
    user_.SelectRange(c.target);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book);
    if (c.refused) ui_.ExpectMsgBox(kProtectedCellMessage, kVbOK);
    const GestureResult pasted = c.paste();
    EXPECT_EQ(pasted.error, "") << pasted.Text();
    if (c.refused) {
      EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
      app_.CloseWorkbook(*book, false);
      continue;
    }
    const Range target = sheet.GetRange(c.target);
    for (const Area& area : target.AreaList()) {
      for (int row = area.top; row <= area.bottom; ++row) {
        const Range cell = sheet.Cells(row, area.left);
        EXPECT_EQ(cell.Value(), Variant(5.0)) << cell.Address();
        EXPECT_EQ(cell.Text(), "5.00") << cell.Address();
        EXPECT_FALSE(cell.Locked()) << cell.Address();
        EXPECT_EQ(cell.Validation().has_value(), c.rule) << cell.Address();
      }
    }
    EXPECT_EQ(user_.Undo().error, "");
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book)), std::vector<std::string>{});
    app_.CloseWorkbook(*book, false);
  }
}

// A paste tiled over many rows brings each rule over once, over every cell it lands on; a
// rule's formula reads from each cell what it read from the cell copied there, and where
// it is pushed off the sheet it reads #REF! in a rule of its own. The rules the paste
// covers give way, and one left with other cells keeps reading what it read.
TEST_F(ClipboardTest, ATiledPasteBringsEachRuleOverOnceForAllItsCells) {
  ValidationRule list;
  list.formula1 = "a,b";
  ValidationRule above;
  above.type = ValidationType::Custom;
  above.formula1 = "=B2>A1";
  At("B2").SetValidation(list);
  At("C2").SetValidation(above);
  ValidationRule under;
  under.type = ValidationType::Custom;
  under.formula1 = "=F1>0";
  At("F1:F6").SetValidation(under);
  const auto rules = [&] {
    std::vector<std::string> lines;
    for (const ValidationEntry& entry : sheet_->Validations()) {
      std::string areas;
      for (const Area& a : entry.areas) areas += (areas.empty() ? "" : ",") + sheet_->RangeOf(a).Address(false, false);
      lines.push_back(areas + " " + entry.rule.formula1);
    }
    return lines;
  };
  user_.SelectRange("B2:C2");
  user_.PressKey("^c");
  user_.SelectRange("E1:F1000");
  user_.PressKey("^v");
  EXPECT_THAT(rules(), ElementsAre("B2 a,b", "C2 =B2>A1", "E1:E1000 a,b", "F1 =E1>#REF!", "F2:F1000 =E2>D1"));

  // Pasted over part of a rule, the rule keeps its other cells and what they read.
  At("H1:H4").SetValidation(under);
  user_.SelectRange("H1");
  user_.PressKey("^v");
  EXPECT_THAT(rules(), ElementsAre("B2 a,b", "C2 =B2>A1", "E1:E1000 a,b", "F1 =E1>#REF!", "F2:F1000 =E2>D1",
                                   "H2:H4 =F2>0", "H1 a,b", "I1 =H1>#REF!"));
}

// A book that closes ends a cut or copy of its cells, as Esc does: a later paste in
// another book does what it does with nothing pending, also once the book is open again.
TEST_F(ClipboardTest, ACutOrCopyEndsWhenItsBookCloses) {
  struct Case {
    const char* label;
    const char* key;
    std::function<GestureResult()> paste;
  };
  const Case kCases[] = {
      {"a copy, pasted with Ctrl+V", "^c", [&] { return user_.PressKey("^v"); }},
      {"a copy, pasted with the Paste button", "^c", [&] { return ClickPaste(); }},
      {"a copy, pasted with Enter", "^c", [&] { return user_.PressKey("~"); }},
      {"a cut", "^x", [&] { return user_.PressKey("^v"); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    auto copied = Book("Copied.xlsx");
    app_.Activate(Sheet(copied));
    Sheet(copied).GetRange("A1:B1").SetValue(Variant(1.0));
    user_.SelectRange("A1:B1");
    user_.PressKey(c.key);
    ASSERT_NE(app_.CutCopyMode(), 0);
    app_.CloseWorkbook(*copied, false);
    EXPECT_EQ(app_.CutCopyMode(), 0);
    EXPECT_FALSE(app_.Clipboard().HasText());
    app_.Activate(*sheet_);
    user_.SelectRange("A5");
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    const GestureResult pasted = c.paste();
    EXPECT_EQ(pasted.error, "") << pasted.Text();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// Select All, then Copy, Paste, Cut, Clear and Undo work on the cells that exist, as on
// the desktop: each ends at once on a whole sheet, whose seventeen billion positions
// would take far more memory than any machine has.
TEST_F(ClipboardTest, WholeSheetGesturesCostWhatTheSheetHolds) {
  At("A1").SetValue(Variant("a"));
  At("C2").SetValue(Variant(2.5));
  Worksheet& second = Sheet(book_, 2);
  const std::string kAll = "A1:XFD1048576";
  struct Case {
    const char* label;
    const char* key;
    Worksheet* target;  // where the paste goes, none for a gesture without one
    long long target_cells;
    long long source_cells;
  };
  const Case kCases[] = {
      {"copy and paste onto another sheet", "^c", &second, 2, 2},
      {"cut and paste onto itself", "^x", sheet_, 2, 2},
      {"clear", "{DEL}", nullptr, 0, 0},
  };
  for (const Case& c : kCases) {
    app_.Activate(*sheet_);
    user_.SelectRange(kAll);
    user_.PressKey(c.key);
    if (c.target != nullptr) {
      EXPECT_EQ(app_.Clipboard().Text(), "a\t\t\r\n\t\t2.5\r\n") << c.label;
      app_.Activate(*c.target);
      user_.SelectRange(kAll);
      user_.PressKey("^v");
      EXPECT_EQ(c.target->GetRange("C2").Value(), Variant(2.5)) << c.label;
      EXPECT_EQ(c.target->Store().CellCount(), c.target_cells) << c.label;
    }
    EXPECT_EQ(sheet_->Store().CellCount(), c.source_cells) << c.label;
    user_.PressKey("^z");
    EXPECT_EQ(At("A1").Value(), Variant("a")) << c.label;
    EXPECT_EQ(At("C2").Value(), Variant(2.5)) << c.label;
    EXPECT_EQ(sheet_->Store().CellCount(), 2) << c.label;
    EXPECT_EQ(second.Store().CellCount(), 0) << c.label;
    app_.SetCutCopyMode(false);
  }
}

// A sheet whose used range is the whole sheet (cells in two far corners) is cleared and
// put back by Undo as readily as any other.
TEST_F(ClipboardTest, UndoOfAClearKeepsCellsFarApartOneByOne) {
  At("A1").SetValue(Variant("first"));
  At("XFD1048576").SetFormula(Variant("=A1"));
  user_.SelectRange("A1:XFD1048576");
  user_.PressKey("{DEL}");
  EXPECT_EQ(sheet_->Store().CellCount(), 0);
  events_.Clear();
  user_.PressKey("^z");
  EXPECT_EQ(At("A1").Value(), Variant("first"));
  EXPECT_EQ(At("XFD1048576").Formula(), Variant("=A1"));
  EXPECT_THAT(events_.lines, ElementsAre("SheetCalculate Sheet1", "SheetChange Sheet1!$1:$1048576"));
}

TEST_F(ClipboardTest, ACopyStopsAtTheUsedRange) {
  At("B2").SetValue(Variant("b"));
  At("C3").SetValue(Variant("c"));
  struct Case {
    const char* label;
    const char* copied;
    const char* text;
  };
  const Case kCases[] = {
      {"a block within the used range", "B2:C3", "b\t\r\n\tc\r\n"},
      {"a block reaching past it", "B3:E9", "\tc\r\n"},
      {"entire columns", "C:D", "\r\n\r\nc\r\n"},
      {"a block past it", "E5:F6", "\r\n"},
      {"areas one above the other", "B3:C3,B2:C2", "b\t\r\n\tc\r\n"},
  };
  for (const Case& c : kCases) {
    app_.Copy(At(c.copied));
    EXPECT_EQ(app_.Clipboard().Text(), c.text) << c.label;
  }
}

// A sheet with an array formula's block over C1:C2 (its cells 1 and 2) and a data table's
// over G1:G2, as the reader puts blocks another program wrote, beside constants a paste
// may take; the user typed "x" into A5 last.
class BlockPasteTest : public ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    PutBlock("C1:C2", FormulaBlock::Kind::Array, "A1:A2*10");
    PutBlock("G1:G2", FormulaBlock::Kind::DataTable, "TABLE(,A1)");
    At("A1").SetValue(Variant(9.0));
    At("D1").SetValue(Variant("d1"));
    At("D2").SetValue(Variant("d2"));
    user_.TypeInto("A5", "x");
    events_.Clear();
  }

  void PasteText(const std::string& at, const std::string& text) {
    user_.CopyFromOtherProgram(text);
    user_.SelectRange(at);
    user_.PressKey("^v");
  }
  void PasteCopy(const std::string& source, const std::string& at, const char* key = "^c") {
    user_.SelectRange(source);
    user_.PressKey(key);
    user_.SelectRange(at);
    user_.PressKey("^v");
    app_.SetCutCopyMode(false);
  }
};

// A paste that takes whole blocks of array formulas or data tables dissolves them, as
// typing over them does, whatever paste it is and however it is cut into tiles or pieces;
// Undo puts them back as they were, kept whole again.
TEST_F(BlockPasteTest, APasteOverWholeBlocksDissolvesThemAndUndoPutsThemBack) {
  struct Case {
    const char* label;
    std::function<void()> paste;
    std::map<std::string, Variant> after;  // cells as the paste leaves them, none with a formula
  };
  const Case kCases[] = {
      {"text from another program over exactly the array",
       [&] { PasteText("C1", "5\n6"); },
       {{"C1", 5.0}, {"C2", 6.0}}},
      {"text over the data table and beside it",
       [&] { PasteText("F1", "7\t8\n9\t"); },
       {{"F1", 7.0}, {"G1", 8.0}, {"F2", 9.0}, {"G2", Variant()}}},
      // The paste spans B1:C2; the cell its short row leaves keeps what it showed.
      {"text whose short row leaves a cell of the array",
       [&] { PasteText("B1", "y\t7\nz"); },
       {{"B1", "y"}, {"C1", 7.0}, {"B2", "z"}, {"C2", 2.0}}},
      {"a copied cell tiled over the array", [&] { PasteCopy("A1", "C1:C2"); }, {{"C1", 9.0}, {"C2", 9.0}}},
      {"a cut moved over the whole array", [&] { PasteCopy("D1:D2", "C1", "^x"); }, {{"C1", "d1"}, {"C2", "d2"}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    c.paste();
    for (const auto& [cell, value] : c.after) {
      EXPECT_EQ(At(cell).Value(), value) << cell;
      EXPECT_FALSE(At(cell).HasFormula()) << cell;
    }
    EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_THROW(At("C2").ClearContents(), HostError);
    EXPECT_THROW(At("G1").ClearContents(), HostError);
  }
}

// A change the host refuses leaves the book as it was, and the Undo of the change before it.
TEST_F(BlockPasteTest, ARefusedChangeLeavesTheBookAndTheUndoBeforeIt) {
  const std::string kPartOfArray = "You can't change part of an array.";
  struct Case {
    const char* label;
    std::function<void()> change;
    std::string message;  // the host's message box
  };
  const Case kCases[] = {
      {"text from another program over one cell of the array", [&] { PasteText("C2", "5"); }, kPartOfArray},
      {"text reaching into the array", [&] { PasteText("B2", "1\t2\n3\t4"); }, kPartOfArray},
      {"a copied cell over part of the array", [&] { PasteCopy("A1", "C2:C3"); }, kPartOfArray},
      {"a cut moved onto part of the array", [&] { PasteCopy("D1:D2", "C2", "^x"); }, kPartOfArray},
      {"part of the array cut and moved", [&] { PasteCopy("C2:D2", "E5", "^x"); }, kPartOfArray},
      {"a cell of the array cleared",
       [&] {
         user_.SelectRange("C2");
         user_.PressKey("{DEL}");
       },
       kPartOfArray},
      {"typing into a cell of the array", [&] { user_.TypeInto("C2", "1"); }, kPartOfArray},
      {"a formula the host cannot read typed", [&] { user_.TypeInto("B3", "=1+*2"); }, kFormulaProblemMessage},
      {"another program's text holding a formula the host cannot read",
       [&] { PasteText("E3", "7\t=1+"); },
       kFormulaProblemMessage},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    ui_.ExpectMsgBox(c.message, kVbOK);
    c.change();
    app_.SetCutCopyMode(false);
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_EQ(app_.UndoCaption(), "&Undo Typing 'x' in A5");
  }
  user_.Undo();
  EXPECT_TRUE(At("A5").Value().IsEmpty());
}

// The host's cut and paste moves the cells, as the desktop does: the moved formulas keep
// their text, and every formula that read the moved cells (on any sheet, in any open book,
// in a defined name) reads them at their new place, calculated afresh; one Undo puts all
// of it back.
TEST_F(ClipboardTest, ACutAndPasteMovesTheCellsAndWhatReadsThem) {
  auto other = Book("B.xlsx");
  app_.Activate(*sheet_);
  At("A1").SetValue(Variant(5.0));
  At("D1").SetFormula(Variant("=A1+1"));
  At("G1").SetFormula(Variant("=D1*2"));
  Sheet(book_, 2).GetRange("A1").SetFormula(Variant("=Sheet1!D1+1"));
  Range reader = Sheet(other).GetRange("A1");
  reader.SetFormula(Variant("=[A.xlsx]Sheet1!D1*3"));
  book_->WorkbookNames().Add("Moved", "=Sheet1!$D$1");
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
  const WorkbookSnapshot other_before = WorkbookSnapshot::Take(*other);

  CutAndPaste("D1", *sheet_, "F3");
  EXPECT_EQ(At("F3").Formula(), Variant("=A1+1"));
  EXPECT_TRUE(At("D1").Value().IsEmpty());
  EXPECT_EQ(At("G1").Formula(), Variant("=F3*2"));
  EXPECT_EQ(Sheet(book_, 2).GetRange("A1").Formula(), Variant("=Sheet1!F3+1"));
  EXPECT_EQ(reader.Formula(), Variant("=[A.xlsx]Sheet1!F3*3"));
  EXPECT_EQ(book_->WorkbookNames().Item("Moved")->RefersTo(), "=Sheet1!$F$3");
  EXPECT_EQ(app_.CutCopyMode(), 0);
  EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
  At("A1").SetValue(Variant(7.0));
  EXPECT_EQ(At("G1").Value(), Variant(16.0));
  EXPECT_EQ(Sheet(book_, 2).GetRange("A1").Value(), Variant(9.0));
  EXPECT_EQ(reader.Value(), Variant(24.0));
  At("A1").SetValue(Variant(5.0));

  user_.Undo();
  EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  EXPECT_EQ(Differences(other_before, WorkbookSnapshot::Take(*other)), std::vector<std::string>{});
  At("A1").SetValue(Variant(2.0));
  EXPECT_EQ(At("G1").Value(), Variant(6.0));
  EXPECT_EQ(reader.Value(), Variant(9.0));
}

// A whole array block moves as the block it is, to another sheet as well, its formula
// reading what it read; Undo puts it back whole.
TEST_F(ClipboardTest, AnArrayBlockMovesAsABlock) {
  PutBlock("C1:C2", FormulaBlock::Kind::Array, "A1:A2*B1:B2");
  struct Case {
    const char* label;
    Worksheet* target;
    const char* formula;
  };
  // Going to another sheet, it reads the cells it left behind by their sheet's name.
  const Case kCases[] = {{"on its sheet", sheet_, "=A1:A2*B1:B2"},
                         {"onto another sheet", &Sheet(book_, 2), "=Sheet1!A1:A2*Sheet1!B1:B2"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    CutAndPaste("C1:C2", *c.target, "E5");
    Worksheet& target = *c.target;
    EXPECT_EQ(target.GetRange("E5").Formula(), Variant(c.formula));
    EXPECT_EQ(target.GetRange("E6").Formula(), Variant(c.formula));
    EXPECT_EQ(target.GetRange("E6").Value(), Variant(2.0));
    EXPECT_TRUE(At("C1").Value().IsEmpty());
    EXPECT_THROW(target.GetRange("E6").ClearContents(), HostError);
    app_.Activate(*sheet_);
    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }
}

// A cut pasted into another book moves the cells there, as the desktop does: a moved
// formula reads what it read, the cells left behind and the names it used now by the
// source book's name, the cells that went along as its own; every formula, name or rule
// that read the moved cells, in any open book, reads them in the destination book,
// calculated afresh; one Undo puts every book back.
TEST_F(ClipboardTest, ACutPastedIntoAnotherBookMovesTheCellsAndWhatReadsThem) {
  auto destination = Book("B.xlsx");
  auto third = Book("C.xlsx");
  Worksheet& target = Sheet(destination);
  app_.Activate(*sheet_);
  At("A1").SetValue(Variant(5.0));
  At("B1").SetValue(Variant(2.0));
  book_->WorkbookNames().Add("Rate", "=Sheet1!$B$1");
  book_->WorkbookNames().Add("Moved", "=Sheet1!$D$1");
  PutBlock("C1:C2", FormulaBlock::Kind::Array, "A1:A2*10");
  At("D1").SetFormula(Variant("=A1+1"));
  At("D2").SetFormula(Variant("=D1*Rate"));
  At("G1").SetFormula(Variant("=D1*2"));
  ValidationRule above;
  above.type = ValidationType::Custom;
  above.formula1 = "=D1>A1";
  At("D1").SetValidation(above);
  Range from_sheet2 = Sheet(book_, 2).GetRange("A1");
  from_sheet2.SetFormula(Variant("=Sheet1!D1+1"));
  Range from_destination = target.GetRange("A1");
  from_destination.SetFormula(Variant("=[A.xlsx]Sheet1!D1*3"));
  Range from_third = Sheet(third).GetRange("A1");
  from_third.SetFormula(Variant("=[A.xlsx]Sheet1!D1"));

  struct Case {
    const char* label;
    const char* cut;  // on Sheet1 of A.xlsx, pasted at F3 of B.xlsx
    std::vector<std::pair<Range, std::string>> formulas;
    std::vector<std::pair<Range, Variant>> values;  // once A1 holds 7
    std::function<void()> also;
  };
  const Case kCases[] = {
      {"a formula reading a cell left behind, read from every book",
       "D1",
       {{target.GetRange("F3"), "=[A.xlsx]Sheet1!A1+1"},
        {At("D2"), "=[B.xlsx]Sheet1!F3*Rate"},
        {At("G1"), "=[B.xlsx]Sheet1!F3*2"},
        {from_sheet2, "=[B.xlsx]Sheet1!F3+1"},
        {from_destination, "=Sheet1!F3*3"},
        {from_third, "=[B.xlsx]Sheet1!F3"}},
       {{target.GetRange("F3"), 8.0},
        {At("D2"), 16.0},
        {At("G1"), 16.0},
        {from_sheet2, 9.0},
        {from_destination, 24.0},
        {from_third, 8.0}},
       [&] {
         EXPECT_EQ(book_->WorkbookNames().Item("Moved")->RefersTo(), "=[B.xlsx]Sheet1!$F$3");
         EXPECT_EQ(target.ValidationAt(3, 6)->formula1, "=F3>[A.xlsx]Sheet1!A1");
       }},
      {"two formulas, the second reading the first and a name",
       "D1:D2",
       {{target.GetRange("F4"), "=F3*A.xlsx!Rate"}, {At("G1"), "=[B.xlsx]Sheet1!F3*2"}},
       {{target.GetRange("F4"), 16.0}, {At("G1"), 16.0}},
       [] {}},
      {"an array block",
       "C1:C2",
       {{target.GetRange("F3"), "=[A.xlsx]Sheet1!A1:A2*10"}, {target.GetRange("F4"), "=[A.xlsx]Sheet1!A1:A2*10"}},
       // A1 changed under the block, which the model does not compute: its figures are
       // stale and it shows an error.
       {{target.GetRange("F3"), CellError::Value}, {target.GetRange("F4"), CellError::Value}},
       [&] { EXPECT_THROW(target.GetRange("F4").ClearContents(), HostError); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    const WorkbookSnapshot destination_before = WorkbookSnapshot::Take(*destination);
    const WorkbookSnapshot third_before = WorkbookSnapshot::Take(*third);
    CutAndPaste(c.cut, target, "F3");
    for (const auto& [cell, formula] : c.formulas) EXPECT_EQ(cell.Formula(), Variant(formula)) << cell.Address();
    c.also();
    EXPECT_TRUE(At(c.cut).Cells(1, 1).Value().IsEmpty());
    EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
    At("A1").SetValue(Variant(7.0));
    for (const auto& [cell, value] : c.values) EXPECT_EQ(cell.Value(), value) << cell.Address();
    At("A1").SetValue(Variant(5.0));

    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_EQ(Differences(destination_before, WorkbookSnapshot::Take(*destination)), std::vector<std::string>{});
    EXPECT_EQ(Differences(third_before, WorkbookSnapshot::Take(*third)), std::vector<std::string>{});
    At("A1").SetValue(Variant(4.0));
    EXPECT_EQ(At("G1").Value(), Variant(10.0));
    EXPECT_EQ(from_destination.Value(), Variant(15.0));
    At("A1").SetValue(Variant(5.0));
    app_.Activate(*sheet_);
  }
}

// A cut pasted onto cells that something reads leaves it reading nothing, as the desktop
// does: a reference lying wholly within the cells overwritten (in a formula of any open
// book, the moved ones too, a name, a validation rule) shows #REF! rather than the moved-in
// figure, one that only meets them reads it; one Undo puts every book back, figures
// included.
TEST_F(ClipboardTest, ACutPastedOntoCellsThatAreReadLeavesTheirReadersAtRefErrors) {
  auto other = Book("B.xlsx");
  auto third = Book("C.xlsx");
  app_.Activate(*sheet_);
  At("A1").SetValue(Variant(1.0));
  struct Case {
    const char* label;
    std::shared_ptr<Workbook> landing;  // A1:A2 of A.xlsx land on D5:D6 of its Sheet1
    std::shared_ptr<Workbook> reader;   // reads that D5 by book name, as C.xlsx does
  };
  const Case kCases[] = {{"within its book", book_, other}, {"into another book", other, book_}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    Worksheet& landing = Sheet(c.landing);
    const std::string by_name = "[" + c.landing->Name() + "]Sheet1!";
    landing.GetRange("D5").SetValue(Variant(100.0));
    landing.GetRange("F1").SetFormula(Variant("=D5"));
    landing.GetRange("F2").SetFormula(Variant("=SUM(D4:D5)"));
    At("A2").SetFormula(Variant("=A1+" + by_name + "D6"));
    c.landing->WorkbookNames().Add("land", "=Sheet1!$D$5");
    landing.GetRange("F3").SetFormula(Variant("=land*2"));
    ValidationRule below;
    below.type = ValidationType::Custom;
    below.formula1 = "=H1<D5";
    landing.GetRange("H1").SetValidation(below);
    Range from_reader = Sheet(c.reader).GetRange("F9");
    from_reader.SetFormula(Variant("=" + by_name + "D5"));
    Range from_third = Sheet(third).GetRange("F9");
    from_third.SetFormula(Variant("=" + by_name + "D5+1"));
    const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
    const WorkbookSnapshot other_before = WorkbookSnapshot::Take(*other);
    const WorkbookSnapshot third_before = WorkbookSnapshot::Take(*third);

    CutAndPaste("A1:A2", landing, "D5");
    EXPECT_EQ(landing.GetRange("D5").Value(), Variant(1.0));
    EXPECT_EQ(landing.GetRange("D6").Formula(), Variant("=D5+Sheet1!#REF!"));
    EXPECT_EQ(landing.GetRange("F1").Formula(), Variant("=#REF!"));
    EXPECT_EQ(landing.GetRange("F1").Value(), Variant(CellError::Ref));
    EXPECT_EQ(landing.GetRange("F2").Formula(), Variant("=SUM(D4:D5)"));
    EXPECT_EQ(landing.GetRange("F2").Value(), Variant(1.0));
    EXPECT_EQ(c.landing->WorkbookNames().Item("land")->RefersTo(), "=Sheet1!#REF!");
    EXPECT_EQ(landing.GetRange("F3").Value(), Variant(CellError::Ref));
    EXPECT_EQ(landing.ValidationAt(1, 8)->formula1, "=H1<#REF!");
    EXPECT_EQ(from_reader.Formula(), Variant("=" + by_name + "#REF!"));
    EXPECT_EQ(from_third.Formula(), Variant("=" + by_name + "#REF!+1"));
    EXPECT_EQ(from_third.Value(), Variant(CellError::Ref));

    user_.Undo();
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_EQ(Differences(other_before, WorkbookSnapshot::Take(*other)), std::vector<std::string>{});
    EXPECT_EQ(Differences(third_before, WorkbookSnapshot::Take(*third)), std::vector<std::string>{});
    landing.GetRange("D5").SetValue(Variant(50.0));
    EXPECT_EQ(landing.GetRange("F1").Value(), Variant(50.0));
    EXPECT_EQ(landing.GetRange("F3").Value(), Variant(100.0));
    EXPECT_EQ(from_third.Value(), Variant(51.0));
    app_.Activate(*sheet_);
  }
}

// A cut into another book is refused as within its book, before either book changes.
TEST_F(ClipboardTest, ARefusedPasteIntoAnotherBookLeavesBothBooksAlone) {
  const std::string kPartOfArray = "You can't change part of an array.";
  auto other = Book("B.xlsx");
  Worksheet& target = Sheet(other);
  app_.Activate(*sheet_);
  PutBlock("C1:C2", FormulaBlock::Kind::Array, "A1:A2*10");
  At("D1").SetFormula(Variant("=A1+1"));
  // The destination's cells E5:F6 and its merged area are unlocked on a protected sheet.
  target.GetRange("E5:F6").SetLocked(false);
  target.GetRange("H1:I1").Merge();
  target.GetRange("H1:I1").SetLocked(false);
  target.Protect();
  const WorkbookSnapshot before = WorkbookSnapshot::Take(*book_);
  const WorkbookSnapshot other_before = WorkbookSnapshot::Take(*other);
  const std::string undo_before = app_.UndoCaption();

  struct Case {
    const char* label;
    const char* source;
    const char* at;
    const char* key;
    std::string message;  // the host's message box
  };
  const Case kCases[] = {
      {"part of an array block cut", "C2:D2", "E5", "^x", kPartOfArray},
      {"a cut onto locked cells", "D1", "A1", "^x", kProtectedCellMessage},
      {"a cut onto part of a merged area", "D1", "I1", "^x", "Cannot change part of a merged cell."},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (!c.message.empty()) ui_.ExpectMsgBox(c.message, kVbOK);
    app_.Activate(*sheet_);
    user_.SelectRange(c.source);
    user_.PressKey(c.key);
    app_.Activate(target);
    user_.SelectRange(c.at);
    EXPECT_EQ(user_.PressKey("^v").error, "");
    app_.SetCutCopyMode(false);
    EXPECT_EQ(Differences(before, WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
    EXPECT_EQ(Differences(other_before, WorkbookSnapshot::Take(*other)), std::vector<std::string>{});
    EXPECT_EQ(app_.UndoCaption(), undo_before);
  }
}

}  // namespace
}  // namespace platform
