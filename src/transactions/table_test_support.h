// A fixture for the tests of the transaction tables: a book from the real template with one
// account ("Bank" on the data sheet "Cash"), and writers that put rows straight into the
// account table or the Adjustments table, formatted as the template's input row, so that a
// test can fill a table without going through the commands that add transactions.
#pragma once

#include <string>
#include <vector>

#include "book/account_test_support.h"
#include "foundation/sheet_protection.h"
#include "foundation/undo.h"
#include "platform/sheets/range.h"
#include "platform/sheets/snapshot.h"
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
    long r = p.lFirstRow + 1;
    for (const TRow& t : rows) {
      platform::VariantArray v(1, p.lNumCols);
      auto at = [&](long lCol) -> platform::Variant& { return v(1, lCol - p.lFirstCol + 1); };
      at(p.lColID) = Text(t.sID);
      at(p.lColDate) = t.vDate;
      at(p.lColType) = Text(t.sType);
      at(p.lColDescription) = Text(t.sDescription);
      at(p.lColAmount) = t.vAmount;
      at(p.lColPeriod) = Text(t.sPeriod);
      at(p.lColISCategory) = Text(t.sCategory);
      at(p.lColComments) = Text(t.sComments);
      at(p.lColHighlighter) = Text(t.bHighlight ? "\xE2\x80\xA2" : "");
      WriteRow(*ws_, p.lFirstRow, r++, p.lFirstCol, v);
    }
    ASUpdateNames(ws_);
    ProtectSheetByType(ws_, shtAccountData);
  }

  void WriteAdjRows(const std::vector<TAdjRow>& rows) {
    const TADJSheetParams p = AdjLayout();
    adj_->Unprotect("");
    long r = p.lFirstRow + 1;
    for (const TAdjRow& t : rows) {
      platform::VariantArray v(1, p.lNumCols);
      auto at = [&](long lCol) -> platform::Variant& { return v(1, lCol - p.lFirstCol + 1); };
      at(p.lColID) = Text(t.sID);
      at(p.lColDate) = t.vDate;
      at(p.lColAmount) = t.vAmount;
      at(p.lColPeriod) = Text(t.sPeriod);
      at(p.lColCategoryMinus) = Text(t.sMinus);
      at(p.lColCategoryPlus) = Text(t.sPlus);
      at(p.lColComments) = Text(t.sComments);
      at(p.lColHighlighter) = Text(t.bHighlight ? "\xE2\x80\xA2" : "");
      WriteRow(*adj_, p.lFirstRow, r++, p.lFirstCol, v);
    }
    ADJUpdateNames();
    ProtectSheetByType(adj_, shtAdjustments);
  }

  // The IDs of the account table's rows, top down.
  std::vector<std::string> IDs(const std::shared_ptr<platform::Worksheet>& ws, long lFirstRow, long lColID) {
    std::vector<std::string> ids;
    for (long r = lFirstRow + 1; !ws->Cells(r, lColID).Value().IsEmpty(); ++r) ids.push_back(ws->Cells(r, lColID).Text());
    return ids;
  }

  static std::vector<long> Rows(const CollectionPtr<CTransaction>& col) {
    std::vector<long> rows;
    for (const auto& trn : *col) rows.push_back(trn->lRow);
    return rows;
  }

  long Actions() { return UndoState().mcolActions ? UndoState().mcolActions->Count() : 0; }
  long ActionType(long i) { return UndoState().mcolActions->Item(i)->enType; }

  std::vector<std::string> ChangesSince(const platform::WorkbookSnapshot& before) {
    return platform::Differences(before, platform::WorkbookSnapshot::Take(*book_));
  }

  std::shared_ptr<CAccount> account_;
  std::shared_ptr<platform::Worksheet> ws_;
  std::shared_ptr<platform::Worksheet> adj_;

 private:
  static platform::Variant Text(const std::string& s) { return s.empty() ? platform::Variant() : platform::Variant(s); }

  // Rows below the first take the input row's format and validations, as new rows do.
  static void WriteRow(platform::Worksheet& ws, long lHeader, long lRow, long lFirstCol,
                       const platform::VariantArray& v) {
    if (lRow > lHeader + 1) {
      const platform::Range input = ws.Cells(lHeader + 1, 1).EntireRow();
      input.CopyTo(ws.Cells(lRow, 1).EntireRow(), platform::PasteType::Formats);
      input.CopyTo(ws.Cells(lRow, 1).EntireRow(), platform::PasteType::Validation);
    }
    ws.Cells(lRow, lFirstCol).Resize(1, v.Columns()).SetConstant(platform::Variant(v));
  }
};

}  // namespace velmora
