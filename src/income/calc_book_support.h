// Filling an Accounts Book made from the real template for the calculation's tests and
// benchmark: a time range, accounts with their data sheets (made by the add-in's own
// procedure), transaction and adjustment rows written straight into the tables as a
// user or an import leaves them, opening balances, and a generator of large books whose
// rows are kept so that a test can sum them independently.
//
// The book must be the bound one (gwkbAccountsBook). Failures throw; not thread-safe.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "book/account_changes.h"
#include "book/accounts_sheet.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "income/services.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/records.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "platform/values/variant.h"

namespace velmora::calc_support {

// One row of an account data sheet: an empty period or category is left empty.
struct TRow {
  long lPeriod = 0;  // 0: no period
  std::string sCategory;
  double dAmount = 0;
  std::string sPeriodText;  // written instead of the period's name when not empty
};

// One row of the Adjustments sheet.
struct TAdjRow {
  long lPeriod = 0;
  std::string sMinus, sPlus;
  double dAmount = 0;
};

// Sets the time range to the months lFirst..lLast as the book keeps it: their names,
// latest first, below ptrPeriods, with lstPeriods over them.
inline void SetTimeRange(platform::Workbook& book, long lFirst, long lLast) {
  auto lists = gwksLists;
  lists->Unprotect("");
  const long n = lLast - lFirst + 1;
  platform::VariantArray names(n, 1);
  for (long i = 1; i <= n; ++i) names(i, 1) = platform::Variant(sPeriodName(lLast - i + 1));
  lists->Cells(2, 1).Resize(static_cast<int>(n), 1).SetValue(platform::Variant(std::move(names)));
  book.WorkbookNames().Item("lstPeriods")->SetRefersTo("='" + lists->Name() + "'!$A$2:$A$" + std::to_string(n + 1));
  ProtectSheetByType(lists, shtLists);
}

// Adds the accounts, each with a data sheet "_<name>", to the end of the account list.
inline void AddAccounts(const std::vector<std::string>& vNames) {
  CollectionPtr<CAccount> list;
  if (!bACReadAccounts(list)) throw std::runtime_error("accounts not read: " + PendingError().sDescription);
  for (const std::string& sName : vNames) {
    auto account = std::make_shared<CAccount>();
    account->sName = sName;
    account->enType = atBanking;
    auto changes = std::make_shared<CAccount>();
    changes->Copy(*account);
    changes->sRelSheet = "_" + sName;
    list->Add(account);
    std::string sMessage;
    bool bRetry = false;
    if (enACCreateRenameAccountSheet(true, list, list->Count(), changes, sMessage, bRetry) != rcDone || bRetry)
      throw std::runtime_error("no data sheet for " + sName + ": " + PendingError().sDescription);
    account->sRelSheet = changes->sRelSheet;
    auto ws = gwkbAccountsBook->GetWorksheet(account->sRelSheet);
    ws->Unprotect("");
    ws->GetRange("ptrAccName").SetConstant(platform::Variant(sName));
    ProtectSheetByType(ws, shtAccountData);
  }
  if (!bACWriteAccounts(list)) throw std::runtime_error("accounts not written: " + PendingError().sDescription);
}

inline std::shared_ptr<platform::Worksheet> DataSheet(const std::string& sAccount) {
  return gwkbAccountsBook->GetWorksheet("_" + sAccount);
}

inline platform::Variant vPeriod(long lPeriod, const std::string& sText) {
  if (!sText.empty()) return platform::Variant(sText);
  return lPeriod > 0 ? platform::Variant(sPeriodName(lPeriod)) : platform::Variant();
}

inline platform::Variant vText(const std::string& s) { return s.empty() ? platform::Variant() : platform::Variant(s); }

// Appends the rows below the table's last row, every row with an ID, a date and a type.
inline void AppendRows(const std::shared_ptr<platform::Worksheet>& ws, const std::vector<TRow>& vRows,
                       long lFirstRow = 0) {
  if (vRows.empty()) return;
  ws->Unprotect("");
  const long lHeader = ws->GetRange("ptrTableStart").Row();
  long lTop = lFirstRow;
  if (lTop == 0) {
    lTop = lHeader + 1;
    while (!ws->Cells(static_cast<int>(lTop), 1).Value().IsEmpty()) ++lTop;
  }
  const long n = static_cast<long>(vRows.size());
  platform::VariantArray block(n, 7);
  for (long i = 1; i <= n; ++i) {
    const TRow& r = vRows[i - 1];
    block(i, 1) = platform::Variant("M20260101" + std::to_string(100000 + lTop + i));
    block(i, 2) = platform::Variant::Date(46000);
    block(i, 3) = platform::Variant("Bank statement");
    block(i, 4) = platform::Variant("Payee " + std::to_string(i % 97));
    block(i, 5) = platform::Variant(r.dAmount);
    block(i, 6) = vPeriod(r.lPeriod, r.sPeriodText);
    block(i, 7) = vText(r.sCategory);
  }
  ws->Cells(static_cast<int>(lTop), 1).Resize(static_cast<int>(n), 7).SetValue(platform::Variant(std::move(block)));
  ProtectSheetByType(ws, shtAccountData);
}

inline void AppendAdjustments(const std::vector<TAdjRow>& vRows) {
  auto ws = gwksAdjustments;
  ws->Unprotect("");
  const long lHeader = ws->GetRange("ptrTableStart").Row();
  long lTop = lHeader + 1;
  while (!ws->Cells(static_cast<int>(lTop), 1).Value().IsEmpty()) ++lTop;
  const long n = static_cast<long>(vRows.size());
  platform::VariantArray block(n, 6);
  for (long i = 1; i <= n; ++i) {
    const TAdjRow& r = vRows[i - 1];
    block(i, 1) = platform::Variant("M20260102" + std::to_string(100000 + lTop + i));
    block(i, 2) = platform::Variant::Date(46000);
    block(i, 3) = platform::Variant(r.dAmount);
    block(i, 4) = vPeriod(r.lPeriod, "");
    block(i, 5) = vText(r.sMinus);
    block(i, 6) = vText(r.sPlus);
  }
  ws->Cells(static_cast<int>(lTop), 1).Resize(static_cast<int>(n), 6).SetValue(platform::Variant(std::move(block)));
  ProtectSheetByType(ws, shtAdjustments);
}

inline void SetOpeningBalance(const std::shared_ptr<platform::Worksheet>& ws, const char* sMarker, double dAmount) {
  ws->Unprotect("");
  ws->GetRange(sMarker).SetValue(platform::Variant(dAmount));
}

// A reproducible stream of numbers (xorshift), so a generated book is the same each run.
class TRandom {
 public:
  explicit TRandom(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  long Below(long n) { return static_cast<long>(Next() % static_cast<uint64_t>(n)); }

 private:
  uint64_t state_;
};

// What a generator wrote: the rows of each account (in account order) and of the
// Adjustments sheet.
struct TGeneratedBook {
  std::vector<std::string> vAccounts;
  std::vector<std::vector<TRow>> vAccountRows;
  std::vector<TAdjRow> vAdjustments;
};

// Rows spread over nAccounts accounts, the months lFirst..lLast and the captions in
// vCategories; about one row in 20 has no category, one in 50 a caption in other letter
// case, one in 100 an unknown caption; amounts in cents between -500 and +500. Each
// account gets nTransactions / nAccounts rows; nAdjustments adjustment rows move amounts
// between categories (some with only one side). The rows are returned, not written.
inline TGeneratedBook GenerateRows(uint64_t seed, long nTransactions, long nAccounts, long nAdjustments,
                                   const std::vector<std::string>& vCategories, long lFirst, long lLast) {
  TRandom rnd(seed);
  TGeneratedBook g;
  const long nMonths = lLast - lFirst + 1;
  auto caption = [&]() -> std::string {
    const long k = rnd.Below(100);
    if (k < 5) return "";
    if (k < 6) return "No such category";
    std::string s = vCategories[rnd.Below(static_cast<long>(vCategories.size()))];
    if (k < 8)
      for (char& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return s;
  };
  auto amount = [&] { return static_cast<double>(rnd.Below(100001) - 50000) / 100.0; };
  for (long a = 1; a <= nAccounts; ++a) {
    g.vAccounts.push_back("Account " + std::to_string(a));
    std::vector<TRow> rows(static_cast<size_t>(nTransactions / nAccounts));
    for (TRow& r : rows) {
      r.lPeriod = lFirst + rnd.Below(nMonths);
      r.sCategory = caption();
      r.dAmount = amount();
    }
    g.vAccountRows.push_back(std::move(rows));
  }
  for (long i = 0; i < nAdjustments; ++i) {
    TAdjRow r;
    r.lPeriod = lFirst + rnd.Below(nMonths);
    r.sMinus = i % 7 == 3 ? "" : vCategories[rnd.Below(static_cast<long>(vCategories.size()))];
    r.sPlus = i % 11 == 5 ? "" : caption();
    r.dAmount = amount();
    g.vAdjustments.push_back(std::move(r));
  }
  return g;
}

// Adds the generated accounts and writes their rows and adjustments into the bound book.
inline void WriteGenerated(const TGeneratedBook& g) {
  AddAccounts(g.vAccounts);
  for (size_t a = 0; a < g.vAccounts.size(); ++a) AppendRows(DataSheet(g.vAccounts[a]), g.vAccountRows[a]);
  if (!g.vAdjustments.empty()) AppendAdjustments(g.vAdjustments);
}

inline std::shared_ptr<CISCategory> NewCategory(const std::string& sCaption, long enType) {
  auto category = std::make_shared<CISCategory>();
  category->sCaption = sCaption;
  category->enType = enType;
  return category;
}

inline std::shared_ptr<CPeriod> NewPeriod(long lPeriod, long lDuration, long lAccNumber = 0) {
  auto period = std::make_shared<CPeriod>();
  period->lPeriod = lPeriod;
  period->lDuration(lDuration);
  period->lAccNumber = lAccNumber;
  return period;
}

// Writes the category list to both sheets: the given rows, then Unallocated.
inline void WriteCategoryList(const std::vector<std::shared_ptr<CISCategory>>& vRows) {
  auto list = NewCollection<CISCategory>();
  for (const auto& row : vRows) list->Add(row);
  list->Add(NewCategory("Unallocated", rtUnallocated));
  if (!bBUWriteISCategories(list, 0)) throw std::runtime_error("categories not written: " + PendingError().sDescription);
}

// Writes the Income Statement's period columns in the order given.
inline void WritePeriods(const std::vector<std::shared_ptr<CPeriod>>& vPeriods) {
  auto periods = NewCollection<CPeriod>();
  for (const auto& p : vPeriods) periods->Add(p);
  CollectionPtr<CAccount> accounts;
  if (!bACReadAccounts(accounts)) throw std::runtime_error("accounts not read");
  ACAddAdjAccount(accounts);
  if (bISWritePeriods(periods, accounts, platform::Variant()) != rcDone)
    throw std::runtime_error("periods not written: " + PendingError().sDescription);
}

// Writes the budgets, each one (end, duration), in the order given.
inline void WriteBudgets(const std::vector<std::pair<long, long>>& vBudgets) {
  auto budgets = NewCollection<CPeriod>();
  for (const auto& [lPeriod, lDuration] : vBudgets) budgets->Add(NewPeriod(lPeriod, lDuration));
  if (enBUWriteBudgets(budgets) != rcDone) throw std::runtime_error("budgets not written: " + PendingError().sDescription);
}

// The report of the generated books: the captions as Category rows, one monthly column
// per month of lFirst..lLast, a yearly column per year and one over all months; a yearly
// budget per year.
inline void SetUpReport(const std::vector<std::string>& vCaptions, long lFirst, long lLast) {
  std::vector<std::shared_ptr<CISCategory>> rows;
  for (const std::string& s : vCaptions) rows.push_back(NewCategory(s, rtItem));
  WriteCategoryList(rows);
  std::vector<std::shared_ptr<CPeriod>> periods;
  for (long p = lFirst; p <= lLast; ++p) periods.push_back(NewPeriod(p, 1));
  std::vector<std::pair<long, long>> budgets;
  for (long p = lFirst + 11; p <= lLast; p += 12) {
    periods.push_back(NewPeriod(p, 12));
    budgets.emplace_back(p, 12);
  }
  periods.push_back(NewPeriod(lLast, DURATION_ALL));
  WritePeriods(periods);
  WriteBudgets(budgets);
}

// Empties every figure the calculation writes (the Category and Unallocated rows of the
// period columns and of the Actual columns), so that the next calculation writes them all.
inline void ClearFigures() {
  CollectionPtr<CISCategory> categories;
  if (!bBUReadISCategories(categories, nullptr, false)) throw std::runtime_error("categories not read");
  auto counted = [&](long i) {
    const long t = categories->Item(i)->enType;
    return t == rtItem || t == rtUnallocated;
  };
  TISSheetParams is;
  if (!bISReadSheetParams(is)) throw std::runtime_error("Income Statement layout not read");
  gwksIncStat->Unprotect("");
  const int nPeriods = static_cast<int>(is.lColLastPeriod - is.lColBeforePeriods);
  for (long i = 1; i <= categories->Count() && !is.bNoPeriods; ++i)
    if (counted(i))
      gwksIncStat->Cells(static_cast<int>(is.lRowHeader + i), static_cast<int>(is.lColBeforePeriods + 1))
          .Resize(1, nPeriods)
          .ClearContents();
  ProtectSheetByType(gwksIncStat, shtIncomeStatement);
  CollectionPtr<CPeriod> budgets;
  TBUSheetParams bu;
  if (!bBUReadBudgets(budgets, false) || !bBUReadSheetParams(bu)) throw std::runtime_error("budgets not read");
  gwksBudgets->Unprotect("");
  for (const auto& b : *budgets)
    for (long i = 1; i <= categories->Count(); ++i)
      if (counted(i))
        gwksBudgets->Cells(static_cast<int>(bu.lLowerHeaderRow + i), static_cast<int>(b->lColumn + 1)).ClearContents();
  ProtectSheetByType(gwksBudgets, shtBudgets);
}

}  // namespace velmora::calc_support
