// The Add Transaction and Add Adjustments commands on a book from the real template: each
// runs through its dialog as the user would, the book is checked, and the host's Undo
// must bring back the book as it was (the technical ID counter stays advanced).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "book/account_test_support.h"
#include "foundation/book_settings.h"
#include "foundation/globals.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "foundation/undo_rollback.h"
#include "foundation/window_support.h"
#include "platform/forms/form.h"
#include "platform/forms/ui_driver.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "platform/system/test_folder.h"
#include "platform/xlsx/workbook_file.h"
#include "transactions/collect.h"
#include "transactions/delete_collected.h"
#include "transactions/entry_points.h"
#include "transactions/new_rows.h"
#include "transactions/services.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

using platform::Variant;

constexpr long kDay = 46037;  // the fixture's today, 2026-01-15

class AddCommandsTest : public AccountsTest {
 protected:
  void SetUp() override {
    AccountsTest::SetUp();
    auto list = NewCollection<CAccount>();
    AddWithSheet(list, Account("Bank", "Cash"));
    AddWithSheet(list, Account("Wallet", "Wallet", atManual));
    ws_ = book_->GetWorksheet("Cash");
    ASWriteAccountHeader(ws_, "Bank", "Banking");
    ASWriteAccountHeader(book_->GetWorksheet("Wallet"), "Wallet", "Manual");
    ASSERT_TRUE(bASReadSheetParams(ws_, p_));
    h_ = p_.lFirstRow;
  }

  // Rows "T1".."Tn" written through the writer.
  void Rows(const std::shared_ptr<platform::Worksheet>& ws, long n) {
    TASSheetParams p;
    ASSERT_TRUE(bASReadSheetParams(ws, p));
    auto col = NewCollection<CTransaction>();
    for (long k = 1; k <= n; ++k) {
      auto t = std::make_shared<CTransaction>();
      t->lRow = p.lFirstRow + k;
      t->sID = "T" + std::to_string(k);
      t->lDate = 46000;
      t->dAmount = static_cast<double>(k);
      col->Add(t);
    }
    ASSERT_TRUE(bASAddTransactions(ws, col, false));
  }

  void Select(const std::shared_ptr<platform::Worksheet>& ws, long lRow, long lCol) {
    ws->Activate();
    ws->Cells(static_cast<int>(lRow), static_cast<int>(lCol)).Select();
  }

  std::string Cell(long lRow, long lCol) { return ws_->Cells(static_cast<int>(lRow), static_cast<int>(lCol)).Text(); }

  // The table's rows as "ID|date|type".
  std::vector<std::string> Table(const std::shared_ptr<platform::Worksheet>& ws) {
    TASSheetParams p;
    EXPECT_TRUE(bASReadSheetParams(ws, p));
    std::vector<std::string> out;
    for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) {
      out.push_back(ws->Cells(r, p.lColID).Text() + "|" + ws->Cells(r, p.lColDate).Text() + "|" +
                    ws->Cells(r, p.lColType).Text());
    }
    return out;
  }

  platform::WorkbookSnapshot Snapshot() { return platform::WorkbookSnapshot::Take(*book_); }

  // What the Undo leaves different on the Cash sheet's book; the validations it leaves
  // out are compared cell by cell instead (Validations).
  std::vector<std::string> UndoDifferences(const platform::WorkbookSnapshot& before) {
    return RowUndoDifferences(before, *book_, "Cash");
  }

  // The list of each cell of the data sheet's first rows, row by row.
  std::vector<std::string> Validations() {
    std::vector<std::string> out;
    for (long r = h_ + 1; r <= h_ + 30; ++r) {
      std::string row;
      for (long c = p_.lFirstCol; c <= p_.lLastCol; ++c) {
        auto rule = ws_->Cells(static_cast<int>(r), static_cast<int>(c)).Validation();
        row += (rule ? rule->formula1 : "-") + " ";
      }
      out.push_back(row);
    }
    return out;
  }

  std::shared_ptr<platform::Worksheet> ws_;
  TASSheetParams p_;
  long h_ = 0;
};

TEST_F(AddCommandsTest, RowsBeforeTheSelectedRowAndTheirUndo) {
  Rows(ws_, 11);
  Select(ws_, h_ + 3, p_.lColDescription);
  const auto before = Snapshot();
  const auto lists = Validations();
  Ui().ExpectDialog("Add Transactions")
      .Inspect([](platform::Form& f) {
        auto& type = f.ControlAs<platform::ComboBox>("cboTrnType");
        EXPECT_EQ(type.ListCount(), 3);
        EXPECT_EQ(type.Text(), "Uncleared");
        EXPECT_TRUE(type.Enabled());
        EXPECT_TRUE(f.ControlAs<platform::OptionButton>("optBottom").Value());
        EXPECT_EQ(f.ControlAs<platform::TextBox>("txtQuantity").Text(), "1");
      })
      .SetText("txtQuantity", "3")
      .Click("optBeforeSelected")
      .Inspect([&](platform::Form&) {
        // The user sees where the rows will go.
        EXPECT_EQ(gxlApp->Selection()->Address(), "$" + std::to_string(h_ + 3) + ":$" + std::to_string(h_ + 3));
      })
      .Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  auto table = Table(ws_);
  ASSERT_EQ(table.size(), 14u);
  EXPECT_EQ(table[2], "M20260115000000|15/01/2026|Uncleared");
  EXPECT_EQ(table[3], "M20260115000001|15/01/2026|Uncleared");
  EXPECT_EQ(table[4], "M20260115000002|15/01/2026|Uncleared");
  EXPECT_EQ(table[5].substr(0, 3), "T3|");
  EXPECT_TRUE(Cell(h_ + 3, p_.lColAmount).empty());
  // The user's own selection, moved down with its row by the insertion.
  EXPECT_EQ(gxlApp->Selection()->Address(), ws_->Cells(h_ + 6, p_.lColDescription).Address());
  EXPECT_TRUE(ws_->ProtectContents());
  EXPECT_EQ(gsCalculatedBook, "");
  EXPECT_EQ(lGetTechIDCounter(kDay), 3);

  EXPECT_EQ(App().UndoCaption(), "&Undo Add Transactions");
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  EXPECT_EQ(Validations(), lists);
}

TEST_F(AddCommandsTest, TheTypeDecidesTheDate) {
  struct Case {
    const char* sheet;
    const char* type;  // nullptr: the box is disabled and shows "Accrual"
    const char* row;
  } const kCases[] = {
      {"Cash", "Bank statement", "M20260115000000||Bank statement"},
      {"Cash", "Accrual", "M20260115000001|15/01/2026|Accrual"},
      {"Wallet", nullptr, "M20260115000002|15/01/2026|Accrual"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sheet + std::string(" ") + (c.type ? c.type : "manual"));
    auto ws = book_->GetWorksheet(c.sheet);
    Select(ws, 1, 1);
    auto& script = Ui().ExpectDialog("Add Transactions");
    if (c.type != nullptr) {
      script.Select("cboTrnType", c.type);
    } else {
      script.Inspect([](platform::Form& f) {
        auto& type = f.ControlAs<platform::ComboBox>("cboTrnType");
        EXPECT_FALSE(type.Enabled());
        EXPECT_EQ(type.Text(), "Accrual");
        EXPECT_EQ(type.ListCount(), 1);
      });
    }
    script.Click("cmdOK");
    EP_ASAddTransaction(ws);
    Ui().Finish();
    const auto table = Table(ws);
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.back(), c.row);
  }
}

TEST_F(AddCommandsTest, TheSelectedRowIsOfferedOnlyInsideTheTable) {
  Rows(book_->GetWorksheet("Wallet"), 3);
  struct Case {
    const char* what;
    const char* sheet;  // where the selection is
    long row;           // relative to the header
    bool enabled;
  } const kCases[] = {
      {"an empty table", "Cash", 1, false},     {"a data row", "Wallet", 2, true},
      {"the last data row", "Wallet", 3, true}, {"below the table", "Wallet", 4, false},
      {"the header", "Wallet", 0, false},       {"another sheet", "Cash", 2, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Select(book_->GetWorksheet(c.sheet), h_ + c.row, 2);
    Ui().ExpectDialog("Add Transactions")
        .Inspect([&](platform::Form& f) {
          EXPECT_EQ(f.ControlAs<platform::OptionButton>("optBeforeSelected").Enabled(), c.enabled);
        })
        .Click("cmdCancel");
    EP_ASAddTransaction(book_->GetWorksheet("Wallet"));
    Ui().Finish();
  }
}

// Cancel and the close box write nothing, record nothing and give the selection back.
TEST_F(AddCommandsTest, CancellingWritesNothing) {
  Rows(ws_, 2);
  // An earlier command's Undo entry must survive.
  Select(ws_, h_ + 2, p_.lColDate);
  Ui().ExpectDialog("Add Transactions").Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  const std::string caption = App().UndoCaption();
  ASSERT_EQ(caption, "&Undo Add Transactions");
  for (bool bCloseBox : {false, true}) {
    SCOPED_TRACE(bCloseBox);
    Select(ws_, h_ + 2, p_.lColDate);
    const auto before = Snapshot();
    auto& script = Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "5").Click("optBeforeSelected");
    if (bCloseBox) {
      script.Close();
    } else {
      script.Click("cmdCancel");
    }
    EP_ASAddTransaction(ws_);
    Ui().Finish();
    EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
    EXPECT_EQ(gxlApp->Selection()->Address(), ws_->Cells(h_ + 2, p_.lColDate).Address());
    EXPECT_EQ(App().UndoCaption(), caption);
  }
}

TEST_F(AddCommandsTest, TheQuantityBoxTakesOnlyWholeNumbersFromOneTo9999) {
  Select(ws_, 1, 1);
  struct Case {
    const char* text;
    bool valid;
  } const kCases[] = {{"0", false},   {"", false}, {"10000", false}, {"99999999999999999999", false},
                      {"9999", true}, {"1", true}, {"42", true}};
  auto& script = Ui().ExpectDialog("Add Transactions");
  for (const Case& c : kCases) {
    script.SetText("txtQuantity", c.text).Inspect([c](platform::Form& f) {
      auto& box = f.ControlAs<platform::TextBox>("txtQuantity");
      EXPECT_EQ(f.ControlAs<platform::CommandButton>("cmdOK").Enabled(), c.valid) << c.text;
      EXPECT_EQ(box.BackColor(), c.valid ? glCOLOUR_INPUT_ENABLED : glCOLOUR_INPUT_INVALID) << c.text;
    });
  }
  auto quantity = [](const char* expected) {
    return [expected](platform::Form& f) { EXPECT_EQ(f.ControlAs<platform::TextBox>("txtQuantity").Text(), expected); };
  };
  // Letters cannot be typed; the arrow keys step within 1 to 9999.
  script.SetText("txtQuantity", "")
      .TypeText("txtQuantity", "1a2-")
      .Inspect(quantity("12"))
      .PressKey("txtQuantity", platform::kKeyUp)
      .Inspect(quantity("13"))
      .PressKey("txtQuantity", platform::kKeyDown)
      .Inspect(quantity("12"))
      .SetText("txtQuantity", "9999")
      .PressKey("txtQuantity", platform::kKeyUp)
      .Inspect(quantity("9999"))
      .SetText("txtQuantity", "1")
      .PressKey("txtQuantity", platform::kKeyDown)
      .Inspect(quantity("1"))
      .SetText("txtQuantity", "0")
      .PressKey("txtQuantity", platform::kKeyUp)
      .Inspect(quantity("1"))
      .ScrollLines("scrlUpDown", -1)
      .Inspect(quantity("2"))
      .Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  EXPECT_EQ(Table(ws_).size(), 2u);
}

// A stored counter of an earlier day starts again at 0; today's goes on and is stored
// advanced by the rows added. A later stored day (a book saved on the 16th, edited on the
// 15th) keeps its counter and its day, so no ID of that day or of today comes twice.
TEST_F(AddCommandsTest, TechnicalIDsCountPerDay) {
  struct Case {
    long stored_counter, stored_day;
    const char* first_id;
    long counter_after;
  } const kCases[] = {
      {41, kDay - 1, "M20260115000000", 2},
      {41, kDay, "M20260115000041", 43},
      {41, kDay + 1, "M20260116000041", 43},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.first_id);
    SetTechIDCounter(c.stored_counter, c.stored_day);
    Select(ws_, 1, 1);
    Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "2").Click("cmdOK");
    EP_ASAddTransaction(ws_);
    Ui().Finish();
    const auto table = Table(ws_);
    ASSERT_GE(table.size(), 2u);
    EXPECT_EQ(table[table.size() - 2].substr(0, 15), c.first_id);
    EXPECT_EQ(lGetTechIDCounter(kDay), c.counter_after);
  }
}

TEST_F(AddCommandsTest, AdjustmentsAreAccrualsOfTodayAndUndone) {
  auto adj = Sheet("wksAdjustments");
  TADJSheetParams p;
  ASSERT_TRUE(bADJReadSheetParams(p));
  // In an empty table the place under the header is offered.
  Select(adj, p.lFirstRow + 1, p.lColAmount);
  const auto before = Snapshot();
  Ui().ExpectDialog("Add Adjustments")
      .Inspect([](platform::Form& f) {
        auto& type = f.ControlAs<platform::ComboBox>("cboTrnType");
        EXPECT_FALSE(type.Enabled());
        EXPECT_EQ(type.Text(), "Accrual");
        EXPECT_TRUE(f.ControlAs<platform::OptionButton>("optBeforeSelected").Enabled());
      })
      .SetText("txtQuantity", "2")
      .Click("optBeforeSelected")
      .Click("cmdOK");
  EP_ADJAddAdjustments();
  Ui().Finish();
  ASSERT_TRUE(bADJReadSheetParams(p));
  ASSERT_EQ(p.lNumRows, 2);
  for (long r = p.lFirstRow + 1; r <= p.lLastRow; ++r) {
    EXPECT_EQ(adj->Cells(r, p.lColDate).Text(), "15/01/2026");
    EXPECT_TRUE(adj->Cells(r, p.lColAmount).Value().IsEmpty());
  }
  EXPECT_EQ(adj->Cells(p.lLastRow, p.lColID).Text(), "M20260115000001");
  EXPECT_TRUE(adj->ProtectContents());
  EXPECT_EQ(App().UndoCaption(), "&Undo Add Adjustments");
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// The input row of an empty table takes no typing until an Add makes it a row with an ID,
// on a new data sheet and Adjustments sheet as after an Undo of the first Add. In a book
// that kept it open, a row typed there is the user's: the Add puts its rows above it,
// never over it, and the Undo brings the book back as it was.
TEST_F(AddCommandsTest, AnEmptyTablesInputRowIsNeverWrittenOver) {
  auto adj = Sheet("wksAdjustments");
  TADJSheetParams a;
  ASSERT_TRUE(bADJReadSheetParams(a));
  EXPECT_TRUE(ws_->Cells(h_ + 1, p_.lColAmount).Locked());
  EXPECT_TRUE(adj->Cells(a.lFirstRow + 1, a.lColAmount).Locked());
  Select(ws_, h_ + 1, p_.lColAmount);
  const auto locked = Snapshot();
  Ui().ExpectDialog("Add Transactions").Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  EXPECT_FALSE(ws_->Cells(h_ + 1, p_.lColAmount).Locked());
  User().Undo();
  EXPECT_EQ(UndoDifferences(locked), std::vector<std::string>{});
  EXPECT_TRUE(ws_->Cells(h_ + 1, p_.lColAmount).Locked());

  ws_->Unprotect("");
  ws_->Cells(h_ + 1, p_.lColDescription).Resize(1, 2).SetLocked(false);
  ws_->Cells(h_ + 1, p_.lColDescription).SetValue(Variant("typed by hand"));
  ws_->Cells(h_ + 1, p_.lColAmount).SetValue(Variant(12.5));
  ProtectSheetByType(ws_, shtAccountData);
  Select(ws_, h_ + 1, p_.lColAmount);
  const auto before = Snapshot();
  Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "2").Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  ASSERT_EQ(Table(ws_).size(), 2u);
  EXPECT_EQ(Cell(h_ + 3, p_.lColDescription), "typed by hand");
  EXPECT_EQ(ws_->Cells(h_ + 3, p_.lColAmount).Value(), Variant(12.5));
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// A cut that empties the table (Set Time Range moving every row into the opening balance)
// and its Undo leave the sheet as it was, down to its used range: the row that stood in
// for the input row goes back below the table as a row that never held anything, not as
// a blank table row that even a saved file would keep.
TEST_F(AddCommandsTest, UndoingACutThatEmptiedTheTableLeavesNoExtraRow) {
  Select(ws_, h_ + 1, p_.lColAmount);
  Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "2").Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  const auto before = Snapshot();
  const std::string used = ws_->UsedRange().Address();
  auto account = Account("Bank", "Cash");
  CollectionPtr<CTransaction> col;
  ASSERT_TRUE(bASCollectTransactions(account, col, 1, TCollectFilter{}, nullptr));
  UNStartRecording("EP_Test", "Nothing");
  ASSERT_TRUE(bASDeleteCollected(account, col, true, true));
  ASSERT_TRUE(Table(ws_).empty());
  EP_UNUndo(true);
  EXPECT_EQ(platform::Differences(before, Snapshot()), std::vector<std::string>{});
  EXPECT_EQ(ws_->UsedRange().Address(), used);
}

// Rows added to a filtered table come under its filter and show, whether or not it matches
// them, wherever they go: the person sees them and types into them. The Undo takes them
// back with the filter as it was (also of rows added inside it), and the saved file holds
// the same filter and hidden rows.
TEST_F(AddCommandsTest, RowsAddedToAFilteredTableComeUnderItsFilterAndShow) {
  struct Case {
    const char* sheet;  // an account's, or none for the Adjustments sheet
    int field;          // of the filter: Date is its first column
    const char* criterion;
    const char* place = "optBottom";
  };
  const Case kCases[] = {
      {"Cash", 2, "Uncleared"},    // Type: the new rows are Uncleared, and match
      {"Wallet", 2, "Uncleared"},  // a manual account's are Accruals, and do not
      {nullptr, 2, ">0"},          // Amount: the new adjustments have none
      {"Cash", 2, "Uncleared", "optBeforeSelected"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.criterion) + " " + c.place);
    const bool adjustments = c.sheet == nullptr;
    auto ws = adjustments ? Sheet("wksAdjustments") : book_->GetWorksheet(c.sheet);
    long lFirst = 0, lLast = 0, lColDate = 0, lColType = 0;
    const auto read = [&] {
      if (adjustments) {
        TADJSheetParams p;
        ASSERT_TRUE(bADJReadSheetParams(p));
        lFirst = p.lFirstRow, lLast = p.lLastRow, lColDate = p.lColDate;
      } else {
        TASSheetParams p;
        ASSERT_TRUE(bASReadSheetParams(ws, p));
        lFirst = p.lFirstRow, lLast = p.lLastRow, lColDate = p.lColDate, lColType = p.lColType;
      }
    };
    // Three rows, the second one the filter hides; a sheet already filtered (by an earlier
    // case, whose Undo left it so) is taken as it is.
    const bool bFiltered = ws->AutoFilter() != nullptr;
    if (!bFiltered && adjustments) {
      auto col = NewCollection<CTransaction>();
      for (long k = 1; k <= 3; ++k) {
        auto t = std::make_shared<CTransaction>();
        read();
        t->lRow = lFirst + k;
        t->sID = "A" + std::to_string(k);
        t->lDate = 46000;
        t->dAmount = k == 2 ? -5.0 : 10.0;
        col->Add(t);
      }
      ASSERT_TRUE(bAdjInsertAdjustments(col));
    } else if (!bFiltered) {
      Rows(ws, 3);
    }
    read();
    if (!bFiltered && !adjustments) {
      ws->Unprotect("");
      ws->Cells(static_cast<int>(lFirst + 2), static_cast<int>(lColType)).SetConstant(Variant("Accrual"));
      ProtectSheetByType(ws, shtAccountData);
    }
    Select(ws, lFirst + 1, lColDate);
    if (!bFiltered) {
      adjustments ? EP_AdjToggleAutoFilter() : EP_ASToggleAutoFilter(ws);
      ASSERT_TRUE(User().SetAutoFilterCriterion(c.field, c.criterion).done);
    }
    const long lOldLast = lLast;
    const auto hidden = [&] {
      std::vector<long> rows;
      for (long r = lFirst; r <= lLast + 1; ++r)
        if (ws->RowHidden(static_cast<int>(r))) rows.push_back(r);
      return rows;
    };
    const std::vector<long> vHiddenBefore = hidden();
    ASSERT_FALSE(vHiddenBefore.empty());
    const auto before = Snapshot();
    const auto add = [&] {
      Select(ws, lFirst + 1, lColDate);
      Ui().ExpectDialog(adjustments ? "Add Adjustments" : "Add Transactions")
          .SetText("txtQuantity", "2")
          .Click(c.place)
          .Click("cmdOK");
      adjustments ? EP_ADJAddAdjustments() : EP_ASAddTransaction(ws);
      Ui().Finish();
      read();
    };
    add();
    ASSERT_EQ(lLast, lOldLast + 2);
    ASSERT_NE(ws->AutoFilter(), nullptr);
    EXPECT_EQ(ws->AutoFilter()->range.bottom, lLast);
    const long lNew = std::string(c.place) == "optBottom" ? lOldLast + 1 : lFirst + 1;
    // The new rows show; the rows the filter hid stay hidden, moved down by rows inserted
    // above them.
    std::vector<long> vHiddenAfter = vHiddenBefore;
    for (long& r : vHiddenAfter)
      if (r >= lNew) r += 2;
    EXPECT_EQ(hidden(), vHiddenAfter);

    // Saved and opened again, the sheet shows the same filter over the same rows.
    platform::TestFolder folder;
    const std::string path = folder.path() + "/Filtered.xlsm";
    platform::WriteWorkbookFile(*book_, path);
    platform::LoadedWorkbook reopened = platform::LoadWorkbook(path);
    auto again = reopened.book->GetWorksheet(ws->Name());
    ASSERT_NE(again->AutoFilter(), nullptr);
    EXPECT_EQ(*again->AutoFilter(), *ws->AutoFilter());
    for (long r = lFirst; r <= lLast + 1; ++r) EXPECT_EQ(again->RowHidden(r), ws->RowHidden(r)) << r;

    EXPECT_EQ(App().UndoCaption(), adjustments ? "&Undo Add Adjustments" : "&Undo Add Transactions");
    User().Undo();
    EXPECT_EQ(RowUndoDifferences(before, *book_, ws->Name()), std::vector<std::string>{});

    // Added again, the rows take what the person types, and still show.
    add();
    const std::string sCell = ws->Cells(static_cast<int>(lNew + 1), static_cast<int>(lColDate)).Address();
    ASSERT_TRUE(User().TypeInto(sCell, "2026-01-20").done);
    EXPECT_EQ(ws->GetRange(sCell).Value().DateValue(), 46042.0);
    EXPECT_FALSE(ws->RowHidden(static_cast<int>(lNew)));
    EXPECT_FALSE(ws->RowHidden(static_cast<int>(lNew + 1)));
  }
}

// A row the user changed after filtering, so that the filter no longer matches it, stays
// shown until the filter is applied again: rows added at the bottom, which stretch the
// filter over them, leave it shown. Their Undo applies the filter again on an account's
// sheet (whose rows go with it off) and so shows the row again afterwards, as on the
// Adjustments sheet (whose rows go without the filter being switched off).
TEST_F(AddCommandsTest, AddedRowsAndTheirUndoLeaveShownARowTheFilterNoLongerMatches) {
  for (const bool adjustments : {true, false}) {
    SCOPED_TRACE(adjustments ? "Adjustments" : "Cash");
    auto ws = adjustments ? Sheet("wksAdjustments") : ws_;
    long lFirst = 0, lLast = 0, lColDate = 0, lColCategory = 0;
    const auto read = [&] {
      if (adjustments) {
        TADJSheetParams p;
        ASSERT_TRUE(bADJReadSheetParams(p));
        lFirst = p.lFirstRow, lLast = p.lLastRow, lColDate = p.lColDate, lColCategory = p.lColCategoryMinus;
      } else {
        TASSheetParams p;
        ASSERT_TRUE(bASReadSheetParams(ws, p));
        lFirst = p.lFirstRow, lLast = p.lLastRow, lColDate = p.lColDate, lColCategory = p.lColISCategory;
      }
    };
    read();
    auto col = NewCollection<CTransaction>();
    for (long k = 1; k <= 3; ++k) {
      auto t = std::make_shared<CTransaction>();
      t->lRow = lFirst + k;
      t->sID = "F" + std::to_string(k);
      t->lDate = 46000;
      t->dAmount = -5.0 * static_cast<double>(k);
      t->sCategory = "Food";
      col->Add(t);
    }
    ASSERT_TRUE(adjustments ? bAdjInsertAdjustments(col) : bASAddTransactions(ws, col, false));
    read();
    Select(ws, lFirst + 1, lColDate);
    adjustments ? EP_AdjToggleAutoFilter() : EP_ASToggleAutoFilter(ws);
    ASSERT_NE(ws->AutoFilter(), nullptr);
    const int field = static_cast<int>(lColCategory) - ws->AutoFilter()->range.left + 1;
    ASSERT_TRUE(User().SetAutoFilterCriterion(field, "Food").done);
    const long lEdited = lFirst + 2;
    ASSERT_TRUE(
        User().TypeInto(ws->Cells(static_cast<int>(lEdited), static_cast<int>(lColCategory)).Address(), "").done);
    ASSERT_FALSE(ws->RowHidden(static_cast<int>(lEdited)));

    const auto before = Snapshot();
    Select(ws, lFirst + 1, lColDate);
    Ui().ExpectDialog(adjustments ? "Add Adjustments" : "Add Transactions")
        .SetText("txtQuantity", "2")
        .Click("optBottom")
        .Click("cmdOK");
    adjustments ? EP_ADJAddAdjustments() : EP_ASAddTransaction(ws);
    Ui().Finish();
    EXPECT_FALSE(ws->RowHidden(static_cast<int>(lEdited)));
    EXPECT_FALSE(ws->RowHidden(static_cast<int>(lFirst + 1)));

    User().Undo();
    EXPECT_FALSE(ws->RowHidden(static_cast<int>(lEdited)));
    EXPECT_EQ(RowUndoDifferences(before, *book_, ws->Name()), std::vector<std::string>{});
  }
}

// The writer fails after opening the rows: the failure is shown, and the Undo entry
// takes back what was added.
TEST_F(AddCommandsTest, AFailurePartWayIsCoveredByTheUndoEntry) {
  Rows(ws_, 3);
  Select(ws_, h_ + 2, p_.lColDate);
  const auto before = Snapshot();
  // The sheet is protected again under the writer's hands, so writing the values fails.
  gTransactionServices.bASInsertTransactionRows = [](const WorksheetPtr& ws, long& lRow, long lCount,
                                                     TASSheetParams& p) {
    ws->Cells(static_cast<int>(lRow), 1).Resize(static_cast<int>(lCount), 1).EntireRow().Insert();
    p.lLastRow += lCount;
    p.lNumRows += lCount;
    ws->Protect("");
    return true;
  };
  Ui().ExpectDialog("Add Transactions")
      .SetText("txtQuantity", "2")
      .Click("optBeforeSelected")
      .Click("cmdOK")
      .ExpectMsgBoxContaining("protected");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  EXPECT_EQ(Table(ws_).size(), 5u);
  EXPECT_EQ(App().UndoCaption(), "&Undo Add Transactions");
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// An array formula another program wrote, which the model cannot read, stops a command
// only where it could read what the command moves. One in another open book that reads a
// table there lets the rows go in, keeping its text as written.
TEST_F(AddCommandsTest, AnUnreadArrayInAnotherBookLetsTheRowsGoIn) {
  const std::string sSum = "SUM(Table1[Amount])";
  auto parse = OpenBookWithUnreadArray("Parse.xlsx", sSum);
  Rows(ws_, 2);
  Select(ws_, h_ + 2, p_.lColDescription);
  const auto before = Snapshot();
  Ui().ExpectDialog("Add Transactions").SetText("txtQuantity", "2").Click("optBeforeSelected").Click("cmdOK");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  EXPECT_EQ(Table(ws_).size(), 4u);
  EXPECT_EQ(parse->GetWorksheet(1)->GetRange("C3").Formula(), Variant("=" + sSum));
  User().Undo();
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
}

// One that reads the data sheet by its name stops the command with the host's message,
// before anything changes (the technical ID counter stays advanced, as after any Add).
TEST_F(AddCommandsTest, AnUnreadArrayReadingTheDataSheetStopsTheCommandBeforeAnyChange) {
  Rows(ws_, 3);
  PutUnreadArray(*book_->GetWorksheet("Wallet"), 1, 30, 2, "SUM(Cash!E11:E13*Table1[x])");
  Select(ws_, h_ + 2, p_.lColDescription);
  const auto before = Snapshot();
  const std::string sUndo = App().UndoCaption();
  Ui().ExpectDialog("Add Transactions")
      .SetText("txtQuantity", "2")
      .Click("optBeforeSelected")
      .Click("cmdOK")
      .ExpectMsgBoxContaining(
          "Cannot make this change: the array formula in Wallet!AD1:AD2 could not be read, so its references would not "
          "follow it.");
  EP_ASAddTransaction(ws_);
  Ui().Finish();
  EXPECT_EQ(Table(ws_).size(), 3u);
  EXPECT_EQ(UndoDifferences(before), std::vector<std::string>{});
  EXPECT_EQ(App().UndoCaption(), sUndo);
}

}  // namespace
}  // namespace velmora
