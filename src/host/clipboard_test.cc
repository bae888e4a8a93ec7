#include "host/clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/hooks_test_fixture.h"

namespace velmora {
namespace {

class ClipboardTest : public HooksTest {
 protected:
  void SetUp() override {
    HooksTest::SetUp();
    events_->HookCopyPaste();
    bank_ = Sheet(kAccount);
    for (int r = 1; r <= 10; ++r) {
      for (int c = 1; c <= 8; ++c) bank_->Cells(r, c).SetValue(platform::Variant(static_cast<double>(r * 100 + c)));
    }
    bank_->Protect();
    app_.Activate(*bank_);
    glSheetType = shtAccountData;
  }

  // The selection, then the key as the user presses it.
  void Press(const std::string& address, const std::string& key) {
    app_.Select(bank_->GetRange(address));
    platform::GestureResult result = user_.PressKey(key);
    EXPECT_EQ(result.error, "") << result.Text();
  }
  void UnlockAll() {
    const bool was_protected = bank_->ProtectContents();
    bank_->Unprotect();
    bank_->GetRange("A1:H10").SetLocked(false);
    if (was_protected) bank_->Protect();
  }
  double At(const std::string& address) { return bank_->GetRange(address).Value().Number(); }
  platform::Variant Raw(const std::string& address) { return bank_->GetRange(address).Value(); }
  void UndoRestores(const platform::WorkbookSnapshot& before) {
    platform::GestureResult result = user_.Undo();
    EXPECT_EQ(result.error, "") << result.Text();
    EXPECT_EQ(platform::Differences(before, platform::WorkbookSnapshot::Take(*book_)), std::vector<std::string>{});
  }

  std::shared_ptr<platform::Worksheet> bank_;
};

TEST_F(ClipboardTest, RangeShapeAddsStackedAndSideBySideAreas) {
  struct Case {
    const char* label;
    const char* address;
    long rows;
    long columns;
  };
  const Case cases[] = {
      {"one cell", "B2", 1, 1},
      {"block", "B2:D3", 2, 3},
      {"side by side", "A1:B2,D1:D2", 2, 3},
      {"stacked", "A1:C1,A3:C4", 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GetRangeShape(bank_->GetRange(c.address));
    EXPECT_EQ(CopiedState().mlCopiedRows, c.rows);
    EXPECT_EQ(CopiedState().mlCopiedColumns, c.columns);
  }
}

// A target that is a whole multiple of the copied block keeps its size; any other is cut
// down to one block at its top-left cell, and undo covers exactly what was pasted.
TEST_F(ClipboardTest, TargetIsTiledOrCutDownToOneBlock) {
  struct Case {
    const char* label;
    const char* target;
    const char* filled;  // receives the source's C2 (203)
    const char* kept;    // selected, outside the pasted block
  };
  const Case cases[] = {
      {"4 x 6 keeps its size", "B5:G8", "G8", ""},
      {"3 x 3 takes one block", "B5:D7", "D6", "B7"},
  };
  UnlockAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
    Press("A1:C2", "^c");
    Press(c.target, "^v");
    EXPECT_EQ(At(c.filled), 203);
    if (*c.kept) {
      EXPECT_EQ(At(c.kept), 702);
    }
    EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
    EXPECT_FALSE(events_->EnterHooked());
    UndoRestores(before);
  }
}

// One copied cell pasted into a filtered column fills only the rows the filter shows.
TEST_F(ClipboardTest, SingleCellIntoFilteredRowsFillsVisibleRowsOnly) {
  UnlockAll();
  bank_->Unprotect();
  bank_->GetRange("A4:H10").AutoFilter(1, platform::Variant(std::string("<>601")));
  bank_->Protect();
  ASSERT_TRUE(bank_->RowHidden(6));
  platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
  Press("A1", "^c");
  Press("B5:B8", "^v");
  EXPECT_EQ(At("B5"), 101);
  EXPECT_EQ(At("B6"), 602);  // hidden by the filter
  EXPECT_EQ(At("B8"), 101);
  EXPECT_TRUE(app_.EnableEvents());
  EXPECT_EQ(gsCalculatedBook, "");
  UndoRestores(before);
}

// The one copied cell goes into the rows shown as its formula only: a date pasted into a
// column of numbers leaves the column's format, so that the Undo, which puts back formulas,
// leaves the sheet as it was.
TEST_F(ClipboardTest, SingleCellIntoFilteredRowsKeepsTheTargetsFormat) {
  UnlockAll();
  bank_->Unprotect();
  bank_->GetRange("A1").SetNumberFormat("m/d/yyyy");
  bank_->GetRange("A1").SetValue(platform::Variant::Date(46037));
  bank_->GetRange("A4:H10").AutoFilter(1, platform::Variant(std::string("<>601")));
  bank_->Protect();
  platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
  Press("A1", "^c");
  Press("C5:C8", "^v");
  EXPECT_EQ(Raw("C5"), platform::Variant(46037.0));
  EXPECT_EQ(bank_->GetRange("C5").NumberFormat(), "General");
  EXPECT_EQ(At("C6"), 603);  // hidden by the filter
  UndoRestores(before);
}

TEST_F(ClipboardTest, CutMovesAtPasteTimeAndUndoesBoth) {
  struct Case {
    const char* label;
    const char* source;
    const char* target;
    std::vector<const char*> empty;  // cleared source cells
    std::vector<std::pair<const char*, double>> values;
  };
  const std::vector<Case> cases = {
      {"elsewhere", "A1:B2", "D5", {"A1", "B1", "A2", "B2"}, {{"D5", 101}, {"E6", 202}}},
      // The cells the paste wrote stay; only the rest of the source is cleared.
      {"overlapping the source", "A1:B2", "B2", {"A1", "B1", "A2"}, {{"B2", 101}, {"C2", 102}, {"C3", 202}}},
  };
  UnlockAll();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
    Press(c.source, "^x");
    EXPECT_EQ(app_.CutCopyMode(), platform::kXlCopyMode);  // the move happens at paste time
    EXPECT_EQ(bank_->GetRange(c.source).Cells(1, 1).Value().Number(), 101);
    Press(c.target, "^v");
    for (const char* cell : c.empty) EXPECT_TRUE(Raw(cell).IsEmpty()) << cell;
    for (const auto& [cell, value] : c.values) EXPECT_EQ(At(cell), value) << cell;
    UndoRestores(before);
    app_.SetCutCopyMode(false);
  }
}

// A formula another program saved with a function the model does not compute keeps the
// figure the file stores (B2). Whatever the own paste writes over it or a cut takes from
// it, the Undo gives it back with that figure.
TEST_F(ClipboardTest, UndoPutsBackAFormulaWhoseFigureTheModelKeeps) {
  struct Case {
    const char* label;
    const char* source;
    const char* key;
    const char* target;
    platform::Variant pasted;  // what the target shows: a pasted formula is computed anew
  };
  const Case kCases[] = {{"a copy pasted over it", "A1", "^c", "B2", platform::Variant(101.0)},
                         {"cut and pasted elsewhere", "B2", "^x", "D5", platform::Variant(platform::CellError::Name)}};
  UnlockAll();
  bank_->Unprotect();
  bank_->RestoreOpaqueFormula(2, 2,
                              platform::Formula::ParseA1("=ABS(-12.5)*-1", bank_->ContextAt(2, 2)).WithValueKept(),
                              platform::Variant(-12.5));
  bank_->Protect();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
    Press(c.source, c.key);
    Press(c.target, "^v");
    EXPECT_EQ(Raw(c.target), c.pasted);
    UndoRestores(before);
    EXPECT_TRUE(bank_->CellAt(2, 2)->formula->KeepsValue());
    app_.SetCutCopyMode(false);
  }
}

// A range the host marked itself (not through the add-in's keys) is pasted as a plain
// copy: the stale remembered cut is neither pasted nor cleared.
TEST_F(ClipboardTest, PastesTheHostsMarkedSourceWhenItIsNotTheRememberedOne) {
  UnlockAll();
  Press("A1", "^x");
  app_.Copy(bank_->GetRange("C3"));
  Press("E5", "^v");
  EXPECT_EQ(At("E5"), 303);
  EXPECT_EQ(At("A1"), 101);
  EXPECT_EQ(At("C3"), 303);
}

TEST_F(ClipboardTest, TextFromAnotherProgramIsPastedAsPlainText) {
  UnlockAll();
  platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
  user_.CopyFromOtherProgram("a\tb\tc\td\r\ne\tf\tg\th\r\ni\tj\tk\tl\r\n");
  Press("B5", "^v");
  EXPECT_EQ(Raw("B5").String(), "a");
  EXPECT_EQ(Raw("E7").String(), "l");
  EXPECT_EQ(CopiedState().mlCopiedRows, 3);
  EXPECT_EQ(CopiedState().mlCopiedColumns, 4);
  EXPECT_EQ(UndoState().msOperation, "DoPaste");
  UndoRestores(before);
}

// Text copied on Linux ends its lines with LF, on the desktop with CR LF; either way every
// row is pasted and one Undo takes every pasted row back.
TEST_F(ClipboardTest, TextWithAnyLineEndPastesEveryRowAndUndoesThemAll) {
  struct Case {
    const char* label;
    int rows;
    const char* line_end;
  };
  const Case kCases[] = {
      {"3 rows, LF", 3, "\n"},
      {"3 rows, CR LF", 3, "\r\n"},
      {"3 rows, CR", 3, "\r"},
      {"5,000 rows, LF", 5000, "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    UnlockAll();
    bank_->Unprotect();
    bank_->GetRange("A11:F5010").SetLocked(false);
    bank_->Protect();
    platform::WorkbookSnapshot before = platform::WorkbookSnapshot::Take(*book_);
    std::string text;
    for (int r = 1; r <= c.rows; ++r) text += "a" + std::to_string(r) + "\tb\tc\td\te\tf" + c.line_end;
    user_.CopyFromOtherProgram(text);
    Press("A5", "^v");
    EXPECT_EQ(CopiedState().mlCopiedRows, c.rows);
    EXPECT_EQ(CopiedState().mlCopiedColumns, 6);
    EXPECT_EQ(Raw("A5").String(), "a1");
    EXPECT_EQ(bank_->Cells(4 + c.rows, 1).Value().String(), "a" + std::to_string(c.rows));
    EXPECT_EQ(bank_->Cells(4 + c.rows, 6).Value().String(), "f");
    EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
    UndoRestores(before);
  }
}

TEST_F(ClipboardTest, LockedTargetShowsTheMessageAndKeepsTheUndoEntry) {
  ui_.ExpectMsgBox(platform::MsgBoxExpectation{
      "Cannot perform the Paste operation.\r\nMake sure that you are applying it to editable cells.", false, 0,
      platform::kVbExclamation, std::string("Velmora Accounts")});
  Press("A1", "^c");
  Press("B5", "^v");
  EXPECT_EQ(At("B5"), 502);
  EXPECT_EQ(app_.UndoCaption(), "&Undo Paste");
}

// Where the own paste does not apply, the host pastes in its own way and the clipboard
// keys are bound again before the next command.
TEST_F(ClipboardTest, HandsThePasteToTheHostOutsideProtectedBookSheets) {
  struct Case {
    const char* label;
    long sheet_type;
    bool protect;
  };
  const Case cases[] = {
      {"unprotected sheet", shtAccountData, false},
      {"no book context", shtNone, true},
      {"other sheet", shtOther, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    if (c.protect) {
      bank_->Protect();
    } else {
      bank_->Unprotect();
    }
    UnlockAll();
    glSheetType = c.sheet_type;
    UndoState() = TUndoState{};
    Press("A1", "^c");
    app_.Select(bank_->GetRange("B5"));
    platform::GestureResult result = user_.PressKey("^v");
    // The host model refuses its own paste on a protected sheet; only the unprotected
    // case shows what the host pasted.
    if (!c.protect) {
      EXPECT_EQ(At("B5"), 101) << result.Text();
    }
    EXPECT_FALSE(UndoState().mcolActions) << "no recording";
    EXPECT_TRUE(gbRehookClipboardKeys);
    EXPECT_EQ(app_.KeyBinding("+{INSERT}"), std::nullopt);
    events_->HookCopyPasteKeys();
    bank_->GetRange("B5").SetValue(platform::Variant(502.0));
  }
}

// Outside a book's sheets the cut is the host's own: rows a filter shows in two blocks are
// no block it can move, and it says so in its message box, not as a run-time error; a
// block it can move is cut as the host cuts it.
TEST_F(ClipboardTest, ACutOutsideBookSheetsIsTheHostsOwn) {
  UnlockAll();
  bank_->Unprotect();
  bank_->GetRange("A4:H10").AutoFilter(1, platform::Variant(std::string("<>601")));
  ASSERT_TRUE(bank_->RowHidden(6));
  glSheetType = shtNone;
  struct Case {
    const char* label;
    const char* cells;
    bool cut;
  };
  const Case kCases[] = {
      {"rows shown in two blocks", "B5:B8", false},
      {"rows shown in one block", "B7:B8", true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    if (!c.cut) ui_.ExpectMsgBox(platform::kMultipleSelectionsMessage);
    Press(c.cells, "^x");
    ui_.Finish();
    EXPECT_EQ(app_.CutCopyMode(), c.cut ? platform::kXlCutMode : 0);
    app_.SetCutCopyMode(false);
    events_->HookCopyPasteKeys();
  }
}

// A cut the host refuses outside the book's sheets leaves the add-in's copy made before it
// a copy: pasted on the book's sheet, its cell is copied and stays where it was.
TEST_F(ClipboardTest, ACutTheHostRefusedLeavesTheCopyBeforeItACopy) {
  UnlockAll();
  Press("A1", "^c");
  bank_->Unprotect();
  bank_->GetRange("A4:H10").AutoFilter(1, platform::Variant(std::string("<>601")));
  glSheetType = shtNone;
  ui_.ExpectMsgBox(platform::kMultipleSelectionsMessage);
  Press("B5:B8", "^x");
  ui_.Finish();
  ASSERT_EQ(app_.CutCopyMode(), platform::kXlCopyMode);
  events_->HookCopyPasteKeys();
  bank_->Protect();
  glSheetType = shtAccountData;
  Press("C1", "^v");
  EXPECT_EQ(At("C1"), 101);
  EXPECT_EQ(At("A1"), 101);
}

TEST_F(ClipboardTest, EnterPastesAPendingCopyOnceOrActsAsEnter) {
  UnlockAll();
  Press("A1", "^c");
  EXPECT_TRUE(events_->EnterHooked());
  Press("B5", "~");
  EXPECT_EQ(At("B5"), 101);
  EXPECT_EQ(app_.CutCopyMode(), 0);
  EXPECT_FALSE(events_->EnterHooked());
  EXPECT_EQ(app_.KeyBinding("~"), std::nullopt);

  // With Enter still bound but nothing pending, the key goes on to the host.
  events_->HookEnter();
  Press("C5", "~");
  EXPECT_FALSE(events_->EnterHooked());
  EXPECT_EQ(app_.ActiveCell()->Address(), "$C$6");
}

// Where the own paste hands over (an unprotected sheet, a plain workbook), Enter is the
// host's: it pastes the marked source with its formulas, not the text shown.
TEST_F(ClipboardTest, EnterWhereTheHostPastesKeepsTheFormulas) {
  struct Case {
    const char* label;
    long sheet_type;
  };
  const Case kCases[] = {{"unprotected book sheet", shtAccountData}, {"plain workbook", shtNone}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    bank_->Unprotect();
    glSheetType = c.sheet_type;
    bank_->GetRange("A1").SetFormula(platform::Variant("=B1+1"));
    Press("A1", "^c");
    Press("B5", "~");
    EXPECT_EQ(bank_->GetRange("B5").Formula(), platform::Variant("=C5+1"));
    EXPECT_EQ(app_.CutCopyMode(), 0);
    events_->HookCopyPasteKeys();
  }
}

TEST_F(ClipboardTest, CutOrCopyOfAShapeIsTheHostsOwn) {
  struct Case {
    const char* key;
    const char* host_action;
  };
  const Case kCases[] = {{"^c", "copy: no cells selected"}, {"^x", "cut: no cells selected"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.key);
    app_.SelectObject(*bank_, "Picture 1");
    platform::GestureResult result = user_.PressKey(c.key);
    EXPECT_EQ(result.error, "");
    EXPECT_NE(result.Text().find(c.host_action), std::string::npos) << result.Text();
    EXPECT_FALSE(CopiedState().mrngCopied);
    EXPECT_TRUE(gbRehookClipboardKeys);
    events_->HookCopyPasteKeys();
  }
}

}  // namespace
}  // namespace velmora
