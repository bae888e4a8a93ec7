// A fixture for the tests of the transaction tables: a book from the real template with one
// account ("Bank" on the data sheet "Cash"), and writers that put rows straight into the
// account table or the Adjustments table, formatted as the template's input row, so that a
// test can fill a table without going through the commands that add transactions.
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "book/account_test_support.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
#include "platform/sheets/validation.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

class TransactionTablesTest : public AccountsTest {
 protected:
  // One account table row; an Empty date or amount leaves the cell empty.
  struct TRow {
    std::string sID;
    platform::Variant vDate;
    std::string sType;
    std::string sDescription;
    platform::Variant vAmount;
    std::string sPeriod;
    std::string sCategory;
    std::string sComments = "";
    bool bHighlight = false;
  };
  // One Adjustments table row.
  struct TAdjRow {
    std::string sID;
    platform::Variant vDate;
    platform::Variant vAmount;
    std::string sPeriod;
    std::string sMinus;
    std::string sPlus;
    std::string sComments = "";
    bool bHighlight = false;
  };

  void SetUp() override {
    AccountsTest::SetUp();
    auto list = NewCollection<CAccount>();
    account_ = Account("Bank", "Cash");
    AddWithSheet(list, account_);
    ws_ = book_->GetWorksheet(account_->sRelSheet);
    adj_ = Sheet("wksAdjustments");
  }

  TASSheetParams Layout() {
    TASSheetParams p;
    EXPECT_TRUE(bASReadSheetParams(ws_, p));
    return p;
  }
  TADJSheetParams AdjLayout() {
    TADJSheetParams p;
    EXPECT_TRUE(bADJReadSheetParams(p));
    return p;
  }

  // The table rows from the first below the header, empty text cells left empty.
  void WriteRows(const std::vector<TRow>& rows) {
    const TASSheetParams p = Layout();
    ws_->Unprotect("");
    platform::VariantArray v(static_cast<long>(rows.size()), p.lNumCols);
    for (long i = 1; i <= v.Rows(); ++i) {
      const TRow& t = rows[i - 1];
      auto at = [&](long lCol) -> platform::Variant& { return v(i, lCol - p.lFirstCol + 1); };
      at(p.lColID) = Text(t.sID);
      at(p.lColDate) = t.vDate;
      at(p.lColType) = Text(t.sType);
      at(p.lColDescription) = Text(t.sDescription);
      at(p.lColAmount) = t.vAmount;
      at(p.lColPeriod) = Text(t.sPeriod);
      at(p.lColISCategory) = Text(t.sCategory);
      at(p.lColComments) = Text(t.sComments);
      at(p.lColHighlighter) = Text(t.bHighlight ? "\xE2\x80\xA2" : "");
    }
    WriteBlock(*ws_, p.lFirstRow, p.lFirstCol, v);
    UnlockInputCells(*ws_, p.lFirstRow, p.lColDate, p.lColComments, v.Rows());
    ASUpdateNames(ws_);
    ProtectSheetByType(ws_, shtAccountData);
  }

  void WriteAdjRows(const std::vector<TAdjRow>& rows) {
    const TADJSheetParams p = AdjLayout();
    adj_->Unprotect("");
    platform::VariantArray v(static_cast<long>(rows.size()), p.lNumCols);
    for (long i = 1; i <= v.Rows(); ++i) {
      const TAdjRow& t = rows[i - 1];
      auto at = [&](long lCol) -> platform::Variant& { return v(i, lCol - p.lFirstCol + 1); };
      at(p.lColID) = Text(t.sID);
      at(p.lColDate) = t.vDate;
      at(p.lColAmount) = t.vAmount;
      at(p.lColPeriod) = Text(t.sPeriod);
      at(p.lColCategoryMinus) = Text(t.sMinus);
      at(p.lColCategoryPlus) = Text(t.sPlus);
      at(p.lColComments) = Text(t.sComments);
      at(p.lColHighlighter) = Text(t.bHighlight ? "\xE2\x80\xA2" : "");
    }
    WriteBlock(*adj_, p.lFirstRow, p.lFirstCol, v);
    UnlockInputCells(*adj_, p.lFirstRow, p.lColDate, p.lColComments, v.Rows());
    ADJUpdateNames();
    ProtectSheetByType(adj_, shtAdjustments);
  }

  // The IDs of the account table's rows, top down.
  std::vector<std::string> IDs(const std::shared_ptr<platform::Worksheet>& ws, long lFirstRow, long lColID) {
    std::vector<std::string> ids;
    for (long r = lFirstRow + 1; !ws->Cells(r, lColID).Value().IsEmpty(); ++r)
      ids.push_back(ws->Cells(r, lColID).Text());
    return ids;
  }

  static std::vector<long> Rows(const CollectionPtr<CTransaction>& col) {
    std::vector<long> rows;
    for (const auto& trn : *col) rows.push_back(trn->lRow);
    return rows;
  }

  long Actions() { return UndoState().mcolActions ? UndoState().mcolActions->Count() : 0; }
  long ActionType(long i) { return UndoState().mcolActions->Item(i)->enType; }

  // The book as a user sees it. Validations are kept cell by cell: rows put back by an
  // undo carry the same rules as before, though the host may group the cells differently.
  struct TBookState {
    platform::WorkbookSnapshot snapshot;
    std::map<std::tuple<std::string, int, int>, platform::ValidationRule> validations;
  };
  TBookState Take() {
    TBookState state{platform::WorkbookSnapshot::Take(*book_), {}};
    for (const auto& ws : {ws_, adj_})
      for (const platform::ValidationEntry& v : ws->Validations())
        for (const platform::Area& a : v.areas)
          for (int r = a.top; r <= a.bottom; ++r)
            for (int c = a.left; c <= a.right; ++c) state.validations[{ws->Name(), r, c}] = *ws->ValidationAt(r, c);
    return state;
  }
  std::vector<std::string> ChangesSince(const TBookState& before) {
    const TBookState now = Take();
    std::vector<std::string> changes;
    for (const std::string& change : platform::Differences(before.snapshot, now.snapshot))
      if (change.find("' validation: ") == std::string::npos) changes.push_back(change);
    if (now.validations != before.validations) changes.push_back("validations differ cell by cell");
    return changes;
  }

  std::shared_ptr<CAccount> account_;
  std::shared_ptr<platform::Worksheet> ws_;
  std::shared_ptr<platform::Worksheet> adj_;

 private:
  static platform::Variant Text(const std::string& s) { return s.empty() ? platform::Variant() : platform::Variant(s); }

  // A table row's cells from Date to Comments are open to typing, as an Add leaves them
  // (the input row of an empty table, whose format the rows copy, is locked).
  static void UnlockInputCells(platform::Worksheet& ws, long lHeader, long lColDate, long lColComments, long lRows) {
    if (lRows > 0) ws.Cells(lHeader + 1, lColDate).Resize(lRows, lColComments - lColDate + 1).SetLocked(false);
  }

  // The rows take the input row's format and validations, as new rows do, copied in
  // doubling steps so that a large table costs few copies.
  static void WriteBlock(platform::Worksheet& ws, long lHeader, long lFirstCol, const platform::VariantArray& v) {
    if (v.Rows() == 0) return;
    const long lFirst = lHeader + 1, lCols = v.Columns();
    for (long lDone = 1; lDone < v.Rows();) {
      const long lCopy = std::min(lDone, v.Rows() - lDone);
      const platform::Range from = ws.Cells(lFirst, lFirstCol).Resize(lCopy, lCols);
      from.CopyTo(ws.Cells(lFirst + lDone, lFirstCol), platform::PasteType::Formats);
      from.CopyTo(ws.Cells(lFirst + lDone, lFirstCol), platform::PasteType::Validation);
      lDone += lCopy;
    }
    ws.Cells(lFirst, lFirstCol).Resize(v.Rows(), lCols).SetConstant(platform::Variant(v));
  }
};

}  // namespace velmora
