#include "foundation/undo.h"

#include <gtest/gtest.h>

#include <fstream>

#include "foundation/book_settings.h"
#include "foundation/test_host.h"
#include "foundation/undo_rollback.h"
#include "platform/sheets/snapshot.h"

namespace velmora {
namespace {

using platform::Area;
using platform::Variant;
using platform::WorkbookSnapshot;

class UndoTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    gaCommands.assign(3, TCommandInfo{});
    gaCommands[1].sCaption = "&Delete Transactions\u2026";
    gaCommands[2].sCaption = "Sort...";
    data_ = Sheet(1);
    data_->SetName("Cash");
    for (int r = 1; r <= 12; ++r) {
      data_->Cells(r, 1).SetValue(Variant(r));
      data_->Cells(r, 2).SetConstant(Variant("row " + std::to_string(r)));
      data_->Cells(r, 3).SetFormula(Variant("=A" + std::to_string(r) + "*2"));
    }
    TTableRowServices services;
    services.bReadSheetParams = [](const std::shared_ptr<platform::Worksheet>&, TTableExtent& layout) {
      layout.lFirstCol = 1;
      layout.lLastCol = 3;
      return true;
    };
    services.lInsertRows = [this](const std::shared_ptr<platform::Worksheet>& ws, TTableExtent&, long row, long count) {
      inserts_.push_back(std::to_string(row) + "+" + std::to_string(count));
      ws->InsertRows(static_cast<int>(row), static_cast<int>(count));
      return row;
    };
    services.UpdateNames = [this](const std::shared_ptr<platform::Worksheet>&) { ++name_updates_; };
    RegisterTableRowServices(false, services);
  }
  void TearDown() override {
    RegisterTableRowServices(false, {});
    HostTest::TearDown();
  }

  std::vector<std::string> ChangesSince(const WorkbookSnapshot& before) {
    return platform::Differences(before, WorkbookSnapshot::Take(*book_));
  }

  std::shared_ptr<platform::Worksheet> data_;
  std::vector<std::string> inserts_;
  int name_updates_ = 0;
};

// ---- Recording

TEST_F(UndoTest, CaptionDropsAccessKeysAndAFinalEllipsisOnly) {
  struct Case {
    const char* caption;
    const char* expected;
  };
  const Case kCases[] = {{"&Delete Transactions\u2026", "&Undo Delete Transactions"},
                         {"Sort...", "&Undo Sort..."},
                         {"&&x\u2026", "&Undo x"},
                         {"Plain", "&Undo Plain"}};
  for (const auto& c : kCases) {
    gaCommands[1].sCaption = c.caption;
    EXPECT_EQ(sUndoCaption(1), c.expected) << c.caption;
  }
}

TEST_F(UndoTest, OnlyTheCommandThatStartedARecordingWithActionsRegistersTheUndoEntry) {
  struct Case {
    const char* label;
    bool record;
    const char* finisher;
    size_t entries;
  };
  const Case kCases[] = {{"same name, one action", true, "EP_Cmd", 1},
                         {"nested procedure", true, "EP_Other", 0},
                         {"nothing recorded", false, "EP_Cmd", 0}};
  for (const auto& c : kCases) {
    app_.undo_entries.clear();
    UNStartRecording("EP_Cmd", "");
    if (c.record) UNRecordRangeFormulas(data_->GetRange("A1"), false);
    UndoState().mbUndoing = true;
    UNFinishRecording(c.finisher, "&Undo Cmd");
    EXPECT_EQ(app_.undo_entries.size(), c.entries) << c.label;
    EXPECT_FALSE(UndoState().mbUndoing) << c.label;
  }
  UNStartRecording("EP_Cmd", "");
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  // The book changed is the one bound when the recording started, whatever the command
  // binds before it finishes.
  auto other = platform::Workbook::Create("Other.xlsx");
  app_.Open(other);
  gwkbAccountsBook = other;
  UNFinishRecording("EP_Cmd", "&Undo Cmd");
  EXPECT_EQ(app_.undo_entries.back(), "&Undo Cmd|AccountsUndo");
  EXPECT_EQ(UndoState().mwkbUndoBook, book_);
}

TEST_F(UndoTest, RecordersAppendOnlyWhileRecordingAndNotDuringARollback) {
  UNRecordValue(Variant(1L));  // before any recording
  EXPECT_EQ(UndoState().mcolActions, nullptr);
  UNStartRecording("EP_Cmd", "Nothing");
  UNRecordValue(Variant(1L));
  UndoState().mbUndoing = true;
  UNRecordValue(Variant(2L));
  UNRemoveLastAction();
  EXPECT_EQ(UndoState().mcolActions->Count(), 1);
  UndoState().mbUndoing = false;
  UNRemoveLastAction();
  UNRemoveLastAction();  // on an empty recording
  EXPECT_EQ(UndoState().mcolActions->Count(), 0);
}

TEST_F(UndoTest, SeveralAreasGiveOneActionEach) {
  UNStartRecording("EP_Cmd", "");
  UNRecordRangeFormulas(data_->GetRange("A1:B2,C5"), true);
  const auto& actions = *UndoState().mcolActions;
  ASSERT_EQ(actions.Count(), 2);
  EXPECT_EQ(actions.Item(1)->sString, "$A$1:$B$2");
  EXPECT_EQ(actions.Item(2)->sString, "$C$5");
  EXPECT_EQ(actions.Item(2)->vVariant, Variant("=A5*2"));
  EXPECT_TRUE(actions.Item(2)->bAffectsCalc);
}

TEST_F(UndoTest, DeletedRowsAreGroupedIntoBlocksBottomFirst) {
  UNStartRecording("EP_Cmd", "");
  UNRecordDeletedRowBlocks({1, 2, 6, 8, 9}, 4, 1, 3, data_);
  std::vector<std::string> blocks;
  for (const auto& action : *UndoState().mcolActions) blocks.push_back(action->sString);
  EXPECT_EQ(blocks, (std::vector<std::string>{"$A$12:$C$13", "$A$10:$C$10", "$A$5:$C$6"}));
  EXPECT_EQ(UndoState().mcolActions->Item(3)->lNum, 0);
}

TEST_F(UndoTest, PeriodChangesInARowKeepTheFirstState) {
  UNStartRecording("EP_Cmd", "");
  Collection<CPeriod> periods;
  periods.Add(std::make_shared<CPeriod>());
  auto accounts = NewCollection<CAccount>();
  UNRecordPeriods(periods, accounts, data_->GetRange("A1:B2"));
  UNRecordPeriods(periods, accounts, data_->GetRange("A1:B2"));
  EXPECT_EQ(UndoState().mcolActions->Count(), 1);
  UNRecordValue(Variant(0L));
  UNRecordPeriods(periods, accounts, data_->GetRange("A1:B2"));
  EXPECT_EQ(UndoState().mcolActions->Count(), 3);
}

TEST_F(UndoTest, DiscardDeletesHiddenSheetsAndDropsTheRecording) {
  auto other = platform::Workbook::Create("Other.xlsx");
  UNStartRecording("EP_DeleteAccount", "");
  auto ws = Sheet(2);
  UNRecordHiddenSheet(ws);
  ws->SetVisible(platform::SheetVisibility::Hidden);
  UNFinishRecording("EP_DeleteAccount", "&Undo Delete Account");
  app_.Open(other);  // another workbook is active when the next command starts
  UNStartRecording("EP_Next", "");
  EXPECT_TRUE(ws->IsDeleted());
  EXPECT_EQ(app_.active, other) << "the active workbook comes back";
  EXPECT_EQ(book_->WorksheetCount(), 2);
  ASSERT_NE(UndoState().mcolActions, nullptr) << "the new recording exists";
  EXPECT_EQ(UndoState().mcolActions->Count(), 0);
  EXPECT_TRUE(app_.display_alerts && app_.enable_events);

  // Saving the owning book discards too, and nothing is left to undo.
  auto ws3 = Sheet(2);
  UNRecordHiddenSheet(ws3);
  UNFinishRecording("EP_Next", "&Undo Next");
  UNDiscardUndo();
  EXPECT_TRUE(ws3->IsDeleted());
  EXPECT_EQ(UndoState().mcolActions, nullptr);
  EXPECT_EQ(app_.undo_entries.back(), "|");
  EP_UNUndo(true);  // nothing to do, and no failure
  EXPECT_TRUE(app_.messages.empty());
}

TEST_F(UndoTest, AClosedUndoBookMeansNothingToDiscard) {
  UNStartRecording("EP_DeleteAccount", "");
  UNRecordHiddenSheet(Sheet(2));
  UNFinishRecording("EP_DeleteAccount", "&Undo");
  book_->Close();
  app_.Open(platform::Workbook::Create("Other.xlsx"));
  UNStartRecording("EP_Next", "");
  EXPECT_EQ(UndoState().mcolActions->Count(), 0);
  EXPECT_EQ(UndoState().mcolHiddenSheets, nullptr);
}

// ---- Rollback: record, change, undo, compare

TEST_F(UndoTest, EveryFoundationActionTypeRestoresTheBookCellForCell) {
  struct Case {
    const char* label;
    std::function<void()> prepare;  // the book as the command finds it
    std::function<void()> record_and_change;
  };
  const Case kCases[] = {
      {"cell formulas over two areas", [] {},
       [&] {
         UNRecordRangeFormulas(data_->GetRange("A2:C3,B7"), true);
         data_->GetRange("A2:C3").SetValue(Variant("x"));
         data_->GetRange("B7").ClearContents();
       }},
      {"on a protected sheet", [&] { data_->Protect(""); },
       [&] {
         TSheetProtection rec;
         UnprotectSheetTemporarily(data_, rec);
         UNRecordRangeFormulas(data_->GetRange("A1"), false);
         data_->GetRange("A1").SetValue(Variant(99L));
         ReprotectSheet(rec);
       }},
      {"hidden sheet", [] {},
       [&] {
         UNRecordHiddenSheet(Sheet(2));
         Sheet(2)->SetVisible(platform::SheetVisibility::Hidden);
       }},
      {"new sheet", [] {},
       [&] {
         auto ws = book_->AddWorksheet(nullptr, Sheet(3));
         UNRecordNewSheet(ws);
         ws->Cells(1, 1).SetValue(Variant(1L));
       }},
      {"sheet rename", [] {},
       [&] {
         Sheet(2)->SetName("Savings");
         UNRecordSheetRename(Sheet(2), "Sheet2");
       }},
      {"defined name", [&] { book_->WorkbookNames().Add("lstPeriods", "=Cash!$A$1:$A$3", false); },
       [&] {
         UNRecordDefinedName(book_, "lstPeriods");
         UNRecordDefinedName(book_, "lstNew");  // a name the book lacks is not recorded
         SetNamedValue(NamesOf(*book_), "lstPeriods", "=Cash!$A$1:$A$9", false);
       }},
      {"deleted rows 5, 6 and 10", [] {},
       [&] {
         UNRecordDeletedRowBlocks({5, 6, 10}, 0, 1, 3, data_);
         data_->DeleteRows(10, 1);
         data_->DeleteRows(5, 2);
       }},
      {"deleted range", [] {},
       [&] {
         UNRecordDeletedRange(data_->GetRange("A3:C4"));
         data_->DeleteRows(3, 2);
       }},
      {"deleted rows of a filtered table", [&] { data_->GetRange("A1:C12").AutoFilter(2, Variant("<>row 8")); },
       [&] {
         UNRecordDeletedRowBlocks({2, 3, 11}, 0, 1, 3, data_);
         data_->DeleteRows(11, 1);
         data_->DeleteRows(2, 2);
       }},
  };
  for (const auto& c : kCases) {
    SetUp();
    c.prepare();
    auto before = WorkbookSnapshot::Take(*book_);
    UNStartRecording("EP_Cmd", "");
    c.record_and_change();
    UNFinishRecording("EP_Cmd", "&Undo Cmd");
    EXPECT_NE(ChangesSince(before), std::vector<std::string>{}) << c.label << ": the change changed nothing";
    EP_UNUndo(true);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{}) << c.label;
    EXPECT_TRUE(app_.messages.empty()) << c.label << ": " << (app_.messages.empty() ? "" : app_.messages[0].prompt);
    EXPECT_EQ(UndoState().mcolActions, nullptr) << c.label;
    EXPECT_FALSE(UndoState().mbUndoing) << c.label;
    TearDown();
  }
  SetUp();
}

// A formula another program saved with a function the model does not compute keeps the
// figure the file gave it; entered again as its text, it would show #NAME?. Each recorder
// of cell formulas keeps such a cell beside the texts, and its rollback puts it back.
TEST_F(UndoTest, ACellWhoseFigureTheModelKeepsComesBackWithItsFigure) {
  struct Case {
    const char* label;
    std::function<void()> change;  // rows 4 to 6 of the table hold the kept cell C5
  };
  const Case kCases[] = {
      {"cell formulas",
       [&] {
         UNRecordRangeFormulas(data_->GetRange("A4:C6"), true);
         data_->GetRange("A4:C6").SetValue(Variant("x"));
       }},
      {"deleted row blocks",
       [&] {
         UNRecordDeletedRowBlocks({5}, 0, 1, 3, data_);
         data_->DeleteRows(5, 1);
       }},
      {"deleted range",
       [&] {
         UNRecordDeletedRange(data_->GetRange("A4:C5"));
         data_->DeleteRows(4, 2);
       }},
  };
  for (const auto& c : kCases) {
    SetUp();
    data_->RestoreOpaqueFormula(
        5, 3, platform::Formula::ParseA1("=ABS(-12.5)*-1", data_->ContextAt(5, 3)).WithValueKept(), Variant(-12.5));
    const auto before = WorkbookSnapshot::Take(*book_);
    UNStartRecording("EP_Cmd", "");
    c.change();
    UNFinishRecording("EP_Cmd", "&Undo Cmd");
    EP_UNUndo(true);
    EXPECT_EQ(ChangesSince(before), std::vector<std::string>{}) << c.label;
    const platform::Cell* cell = data_->CellAt(5, 3);
    ASSERT_TRUE(cell && cell->formula) << c.label;
    EXPECT_TRUE(cell->formula->KeepsValue()) << c.label;
    EXPECT_EQ(cell->value, Variant(-12.5)) << c.label;
    TearDown();
  }
  SetUp();
}

TEST_F(UndoTest, DeletedRowsComeBackTopBlockFirstAndNamesAreRedefined) {
  UNStartRecording("EP_Cmd", "");
  UNRecordDeletedRowBlocks({5, 6, 10}, 0, 1, 3, data_);
  data_->DeleteRows(10, 1);
  data_->DeleteRows(5, 2);
  EP_UNUndo(true);
  EXPECT_EQ(inserts_, (std::vector<std::string>{"5+2", "10+1"}));
  EXPECT_EQ(name_updates_, 1) << "one run, one redefinition";
}

TEST_F(UndoTest, CarriedRowLimitSkipsBlocksNeverDeletedAndOnlyInItsOwnRun) {
  auto before = WorkbookSnapshot::Take(*book_);
  UNStartRecording("EP_Cmd", "");
  // An earlier, complete deletion on the same sheet...
  UNRecordDeletedRange(data_->GetRange("A12:C12"));
  data_->DeleteRows(12, 1);
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  data_->GetRange("A1").SetValue(Variant("changed"));
  // ...then a mass deletion that failed after deleting the block from row 10 down.
  UNRecordDeletedRowBlocks({3, 4, 10}, 0, 1, 3, data_);
  data_->DeleteRows(10, 1);
  UNRecordValue(Variant(10L));
  EP_UNUndo(true);
  EXPECT_EQ(inserts_, (std::vector<std::string>{"10+1", "12+1"}));
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(UndoTest, ALargeBatchShowsTheComplexRollbackStatus) {
  struct Case {
    long rows;
    bool marked;
  };
  const Case kCases[] = {{2000, false}, {2001, true}};
  for (const auto& c : kCases) {
    app_.status_history.clear();
    std::vector<long> rows;
    for (long i = 1; i <= c.rows; ++i) rows.push_back(2 * i);
    UNStartRecording("EP_Cmd", "");
    UNRecordDeletedRowBlocks(rows, 0, 1, 3, data_);
    const auto& actions = *UndoState().mcolActions;
    EXPECT_EQ(actions.Count(), c.rows);
    EXPECT_EQ(actions.Item(actions.Count())->lNum, c.marked ? 1 : 0) << c.rows;
    EP_UNUndo(false);
    bool shown = false;
    for (const auto& text : app_.status_history) shown |= text == Variant("Rolling back a complex operation...");
    EXPECT_EQ(shown, c.marked) << c.rows;
  }
}

TEST_F(UndoTest, EscAnsweredYesEndsTheRollbackSilentlyAndDropsTheRecording) {
  UNStartRecording("EP_Cmd", "");
  for (long i = 1; i <= 3000; ++i) UNRecordStatementRange(data_, "A1");
  system_.keyboard.PressAtPoll(1);
  system_.keyboard.PressAtPoll(2);
  system_.keyboard.PressAtPoll(3);
  app_.answers = {7, 7, 7};  // No, No, No: asked at 3000, 2000 and 1000
  EP_UNUndo(true);
  EXPECT_EQ(app_.messages.size(), 3u);
  EXPECT_EQ(app_.messages[0].prompt, "Interrupt the operation?");

  app_.messages.clear();
  UNStartRecording("EP_Cmd", "");
  for (long i = 1; i <= 3000; ++i) UNRecordStatementRange(data_, "A1");
  system_.keyboard.PressAtPoll(4);
  app_.answers = {6};  // Yes
  EP_UNUndo(true);
  EXPECT_EQ(app_.messages.size(), 1u) << "the interrupt itself shows nothing";
  EXPECT_EQ(UndoState().mcolActions, nullptr);
  EXPECT_TRUE(gbReady) << "the frame is closed";
}

std::vector<std::string> LogLines(const std::string& folder) {
  std::ifstream file(folder + "Error.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

TEST_F(UndoTest, ABranchNotYetAvailableFailsWithAClearMessage) {
  data_->Protect("");
  UNStartRecording("EP_Cmd", "");
  Collection<CAccount> accounts;
  // Rolled back last to first: the cell comes back (its sheet unprotected for it), then
  // the account list, whose branch is missing, fails.
  UNRecordAccounts(accounts, data_);
  UNRecordRangeFormulas(data_->GetRange("B1"), false);
  data_->Unprotect("");
  data_->GetRange("B1").SetValue(Variant("changed"));
  data_->Protect("");
  EP_UNUndo(true);
  ASSERT_EQ(app_.messages.size(), 1u);
  EXPECT_EQ(app_.messages[0].prompt, "This change cannot be undone: the undo of actions of type 5 is not available.");
  EXPECT_EQ(app_.messages[0].style, 16);
  EXPECT_EQ(data_->GetRange("B1").Value(), Variant("row 1"));
  EXPECT_EQ(UndoState().mcolActions, nullptr);
  EXPECT_TRUE(data_->ProtectContents()) << "the sheet unprotected for the cell is protected again";
  const auto lines = LogLines(gsAddinPath);
  ASSERT_EQ(lines.size(), 1u) << "one failure, one log line";
  EXPECT_NE(lines[0].find("MUndoer.EP_UNUndo, Error 51: This change cannot be undone"), std::string::npos) << lines[0];
}

TEST_F(UndoTest, DeletedRowsWithoutTableServicesLeaveTheSheetAsItWas) {
  RegisterTableRowServices(false, {});
  data_->GetRange("A1:C12").AutoFilter();
  UNStartRecording("EP_Cmd", "");
  UNRecordDeletedRowBlocks({2}, 0, 1, 3, data_);
  auto before = WorkbookSnapshot::Take(*book_);
  EP_UNUndo(true);
  ASSERT_EQ(app_.messages.size(), 1u);
  EXPECT_NE(app_.messages[0].prompt.find("cannot be restored"), std::string::npos) << app_.messages[0].prompt;
  EXPECT_TRUE(data_->AutoFilterMode());
  EXPECT_EQ(ChangesSince(before), std::vector<std::string>{});
}

TEST_F(UndoTest, RollbackInsideAFailedCommandKeepsTheCommandsFailureForItsUser) {
  UNStartRecording("EP_Cmd", "");
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  data_->GetRange("A1").SetValue(Variant(5L));
  // The command's body failed below its frame; its exit section rolls back.
  bHandleError("MTest", "WriteRow", "", false, ErrorInfo{kErrTypeMismatch, "Type mismatch (WriteRow)"});
  EP_UNUndo(false);
  EXPECT_EQ(data_->GetRange("A1").Value(), Variant(1L));
  EXPECT_EQ(PendingError().sDescription, "Type mismatch (WriteRow)");
  EXPECT_TRUE(app_.messages.empty());
}

TEST_F(UndoTest, UndoAfterItsBookWasClosedFindsNothingToUndo) {
  UNStartRecording("EP_Cmd", "");
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  UNFinishRecording("EP_Cmd", "&Undo");
  book_->Close();
  auto other = platform::Workbook::Create("Other.xlsx");
  app_.Open(other);
  gwkbAccountsBook = other;
  EP_UNUndo(true);
  EXPECT_TRUE(app_.messages.empty());
  EXPECT_EQ(UndoState().mcolActions, nullptr);
  EXPECT_EQ(gwkbAccountsBook, other);
}

TEST_F(UndoTest, FinishingOnTheAccountsSheetWithoutItRaisesObjectNotSet) {
  UNStartRecording("EP_Cmd", "");
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  gwksAccounts = nullptr;
  try {
    UNFinishRecordingOnAccountsSheet("EP_Cmd", "&Undo");
    FAIL() << "no error";
  } catch (const AccountsError& e) {
    EXPECT_EQ(e.Number(), kErrObjectNotSet);
  }
  EXPECT_TRUE(app_.enable_events);
  EXPECT_TRUE(app_.undo_entries.empty());
}

TEST_F(UndoTest, RegisteredBranchesRunAndTheirNotesKeepTheBookCalculated) {
  int runs = 0;
  RegisterRollback(uaPeriods, [&](CAction&, TRollbackState& state) {
    ++runs;
    state.bISRestored = true;
  });
  RegisterRollback(uaBudgetPeriods, [&](CAction&, TRollbackState& state) {
    ++runs;
    state.bBURestored = true;
  });
  gsCalculatedBook = "Accounts.xlsm";
  UNStartRecording("EP_Cmd", "");
  Collection<CPeriod> none;
  UNRecordBudgetPeriods(none, nullptr);
  UNRecordPeriods(none, NewCollection<CAccount>(), data_->GetRange("A1"));
  UNRecordInsertedRows(NewCollection<CTransaction>(), data_, {});  // stale...
  UndoState().mcolActions->Remove(3);                              // ...but taken back, so the test stays in foundation
  UndoState().mcolActions->Item(1)->bAffectsCalc = true;
  EP_UNUndo(true);
  RegisterRollback(uaPeriods, {});
  RegisterRollback(uaBudgetPeriods, {});
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(gsCalculatedBook, "Accounts.xlsm");
  gsCalculatedBook.clear();
}

TEST_F(UndoTest, MissingRollbackTypesNameTheRecordableTypesWithoutABranch) {
  // The foundation's own branches are always there; the subsystems' come with them.
  const std::vector<long> kSubsystemTypes = {uaAccountHeader, uaAccounts,    uaISCategories, uaPeriods,
                                             uaBudgetPeriods, uaReallocated, uaInsertedRows, uaCategoryRename};
  for (long type : kSubsystemTypes) RegisterRollback(type, {});
  EXPECT_EQ(MissingRollbackTypes(), kSubsystemTypes);
  for (long type : kSubsystemTypes) RegisterRollback(type, [](CAction&, TRollbackState&) {});
  EXPECT_TRUE(MissingRollbackTypes().empty());
  for (long type : kSubsystemTypes) RegisterRollback(type, {});
}

TEST_F(UndoTest, UndoTwiceAndInsideACommandFrame) {
  UNStartRecording("EP_Cmd", "");
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  data_->GetRange("A1").SetValue(Variant(5L));
  BeginLongOperation(false);
  app_.screen_updating = true;
  EP_UNUndo(false);
  EXPECT_EQ(data_->GetRange("A1").Value(), Variant(1L));
  EXPECT_FALSE(gbReady) << "the caller's frame stays in place";
  EXPECT_TRUE(app_.screen_updating);
  EXPECT_TRUE(app_.repeat_entries.empty());
  EndLongOperation(false, false);
  data_->GetRange("A1").SetValue(Variant(6L));
  EP_UNUndo(true);  // nothing left
  EXPECT_EQ(data_->GetRange("A1").Value(), Variant(6L));
}

TEST_F(UndoTest, UndoAsACommandBindsTheOwningBookAndRestoresTheSelection) {
  UNStartRecording("EP_Cmd", "$B$4");
  UNRecordRangeFormulas(data_->GetRange("A1"), false);
  UNFinishRecording("EP_Cmd", "&Undo");
  auto other = platform::Workbook::Create("Other.xlsx");
  app_.Open(other);
  gwkbAccountsBook = other;
  EP_UNUndo(true);
  EXPECT_EQ(gwkbAccountsBook, book_);
  EXPECT_EQ(app_.active, book_);
  EXPECT_EQ(data_->SelectionAreas(), (std::vector<Area>{Area::Cell(4, 2)}));
  EXPECT_EQ(app_.repeat_entries, (std::vector<std::string>{"|"}));
  EXPECT_TRUE(app_.enable_events);
}

TEST_F(UndoTest, ClipboardAndStatementRange) {
  UNStartRecording("EP_Cmd", "Nothing");
  UNRecordClipboard(data_->GetRange("A1:A3"), xlCut);
  UNRecordStatementRange(data_, "C9");
  EP_UNUndo(false);
  EXPECT_EQ(app_.marks, (std::vector<std::string>{"[Accounts.xlsm]Cash!$A$1:$A$3 cut"}));
  EXPECT_EQ(data_->SelectionAreas(), (std::vector<Area>{Area::Cell(9, 3)}));
}

}  // namespace
}  // namespace velmora
