// Filling an Accounts Book made from the real template for the calculation's tests and
// benchmark: a time range, accounts with their data sheets (made by the add-in's own
// procedure), transaction and adjustment rows written straight into the tables as a
// user or an import leaves them, opening balances, and a generator of large books whose
// rows are kept so that a test can sum them independently.
//
// The book must be the bound one (gwkbAccountsBook). Failures throw; not thread-safe.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "book/account_changes.h"
#include "book/accounts_sheet.h"
#include "budgets/budget_columns.h"
#include "budgets/budgets_layout.h"
#include "budgets/category_table.h"
#include "budgets/services.h"
#include "foundation/error_handler.h"
#include "foundation/globals.h"
#include "foundation/periods.h"
#include "foundation/records.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "income/income_layout.h"
#include "income/period_columns.h"
#include "income/services.h"
#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"
#include "platform/values/variant.h"

namespace velmora::calc_support {

// One row of an account data sheet: an empty period or category is left empty.
struct TRow {
  long lPeriod = 0;  // 0: no period
  std::string sCategory;
  double dAmount = 0;
  std::string sPeriodText{};  // written instead of the period's name when not empty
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

// The household the benchmarks generate: its accounts, its categories and its months,
// January 2024 to December 2025.
inline constexpr long kHouseholdAccounts = 50;
inline constexpr long kHouseholdCategories = 25;
inline constexpr long kHouseholdFirstMonth = 24000 + 24 * 12;
inline constexpr long kHouseholdLastMonth = kHouseholdFirstMonth + 23;

// The captions "Category 1" to "Category n" of the generated books.
inline std::vector<std::string> NumberedCategories(long n) {
  std::vector<std::string> v;
  for (long c = 1; c <= n; ++c) v.push_back("Category " + std::to_string(c));
  return v;
}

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

// Writes the generated transactions as a plain-text journal for ledger and hledger: each
// row one entry dated the 15th of its month, moving its amount between the account and
// its category ("Unallocated" for none or a caption not in vCategories, matched without
// regard to letter case), each adjustment one entry between its two categories (an empty
// side against "Equity"). False when the file cannot be written.
inline bool WriteJournal(const TGeneratedBook& g, const std::vector<std::string>& vCategories,
                         const std::string& sPath) {
  std::map<std::string, std::string> known;
  auto folded = [](std::string s) {
    for (char& ch : s) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    return s;
  };
  for (const std::string& s : vCategories) known[folded(s)] = s;
  auto category = [&](const std::string& s) {
    auto it = known.find(folded(s));
    return "Category:" + (it == known.end() ? std::string("Unallocated") : it->second);
  };
  auto date = [](long lPeriod) {
    char s[40];
    std::snprintf(s, sizeof s, "%04ld/%02ld/15", lPeriod / 12, lPeriod % 12 + 1);
    return std::string(s);
  };
  std::ofstream out(sPath);
  char amount[32];
  for (size_t a = 0; a < g.vAccounts.size(); ++a) {
    for (const TRow& r : g.vAccountRows[a]) {
      std::snprintf(amount, sizeof amount, "%.2f", r.dAmount);
      out << date(r.lPeriod) << " Payee\n    Assets:" << g.vAccounts[a] << "  " << amount << "\n    "
          << category(r.sCategory) << "\n\n";
    }
  }
  for (const TAdjRow& r : g.vAdjustments) {
    std::snprintf(amount, sizeof amount, "%.2f", r.dAmount);
    const std::string minus = r.sMinus.empty() ? "Equity" : category(r.sMinus);
    const std::string plus = r.sPlus.empty() ? "Equity" : category(r.sPlus);
    out << date(r.lPeriod) << " Adjustment\n    " << minus << "  " << amount << "\n    " << plus << "\n\n";
  }
  return static_cast<bool>(out);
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

// The report the calculation fills, put on the sheets by hand: the category rows on the
// Income Statement and the Budgets sheet, and the category list, the period columns and
// the budgets handed to the calculation through the services' stand-ins, so that the
// calculation can be checked and timed on its own. Keep the object alive while the
// stand-ins are in use.
struct TReport {
  std::vector<std::pair<std::string, long>> vCategoryRows;  // the last one Unallocated
  std::vector<std::shared_ptr<CPeriod>> vPeriods;           // one per column, in order
  std::vector<std::pair<long, long>> vBudgets;              // end and duration, in order

  // Inserts the category rows above each sheet's Unallocated row (the template has one
  // blank row and Unallocated below the header row), writes their captions and installs
  // the stand-ins.
  void Install() {
    for (const auto& ws : {gwksIncStat, gwksBudgets}) {
      ws->Unprotect("");
      const long nCat = static_cast<long>(vCategoryRows.size());
      if (nCat > 2) ws->InsertRows(ws->GetRange("ptrRowUnallocated").Row(), static_cast<int>(nCat - 2));
      const long lHeader = ws->GetRange("ptrColumnCategories").Row();
      for (long i = 1; i < nCat; ++i)
        ws->Cells(static_cast<int>(lHeader + i), 1).SetConstant(platform::Variant(vCategoryRows[i - 1].first));
    }
    gBudgetServices.bBUReadISCategories = [this](CollectionPtr<CISCategory>& col, const CollectionPtr<CPeriod>&, bool) {
      col = NewCollection<CISCategory>();
      for (const auto& [sCaption, enType] : vCategoryRows) col->Add(NewCategory(sCaption, enType));
      return true;
    };
    gIncomeServices.bISReadSheetParams = [](TISSheetParams& p) {
      auto& ws = *gwksIncStat;
      p.lRowHeader = ws.GetRange("ptrColumnCategories").Row();
      p.lColCategories = p.lColBeforePeriods = ws.GetRange("ptrColumnCategories").Column();
      p.lRowUnallocated = ws.GetRange("ptrRowUnallocated").Row();
      p.lRowNetSurplus = ws.GetRange("ptrRowNetSurplus").Row();
      p.lRowBalanceBF = ws.GetRange("ptrRowBalanceBF").Row();
      p.lRowBalanceCF = ws.GetRange("ptrRowBalanceCF").Row();
      return true;
    };
    gIncomeServices.bISReadPeriods = [this](CollectionPtr<CPeriod>& col, const CollectionPtr<CAccount>&, long, long) {
      col = NewCollection<CPeriod>();
      for (const auto& p : vPeriods) col->Add(NewPeriod(p->lPeriod, p->lDuration(), p->lAccNumber));
      return true;
    };
    gBudgetServices.bBUReadBudgets = [this](CollectionPtr<CPeriod>& col, bool) {
      col = NewCollection<CPeriod>();
      TBUSheetParams p;
      if (!bBUReadSheetParams(p)) return false;
      for (size_t k = 0; k < vBudgets.size(); ++k) {
        auto b = NewPeriod(vBudgets[k].first, vBudgets[k].second);
        b->lColumn = p.lKeyColumn + 3 * static_cast<long>(k) + 1;
        col->Add(b);
      }
      return true;
    };
  }

  // The figures of the Income Statement's period column j: the category rows, then
  // Balance b/f.
  std::vector<platform::Variant> IncomeColumn(long j) const {
    auto& ws = *gwksIncStat;
    const long lHeader = ws.GetRange("ptrColumnCategories").Row();
    std::vector<platform::Variant> v;
    for (size_t i = 1; i <= vCategoryRows.size(); ++i)
      v.push_back(ws.Cells(static_cast<int>(lHeader + static_cast<long>(i)), static_cast<int>(1 + j)).Value());
    v.push_back(ws.Cells(ws.GetRange("ptrRowBalanceBF").Row(), static_cast<int>(1 + j)).Value());
    return v;
  }

  // The Actual column of budget k: the category rows, then Balance b/f.
  std::vector<platform::Variant> ActualColumn(long k) const {
    TBUSheetParams p;
    if (!bBUReadSheetParams(p)) throw std::runtime_error("Budgets layout not read");
    std::vector<platform::Variant> v;
    const int lCol = static_cast<int>(p.lKeyColumn + 3 * (k - 1) + 2);
    for (size_t i = 1; i <= vCategoryRows.size(); ++i)
      v.push_back(gwksBudgets->Cells(static_cast<int>(p.lLowerHeaderRow + static_cast<long>(i)), lCol).Value());
    v.push_back(gwksBudgets->Cells(static_cast<int>(p.lBalanceBFRow), lCol).Value());
    return v;
  }

  // Empties every figure the calculation writes, so that the next one writes them all.
  void ClearFigures() const {
    gwksIncStat->Unprotect("");
    gwksBudgets->Unprotect("");
    const auto is = gwksIncStat->GetRange("ptrColumnCategories");
    const auto bu = gwksBudgets->GetRange("ptrColumnCategories");
    for (int i = 1; i <= static_cast<int>(vCategoryRows.size()); ++i) {
      const long t = vCategoryRows[static_cast<size_t>(i) - 1].second;
      if (t != rtItem && t != rtUnallocated) continue;
      if (!vPeriods.empty())
        gwksIncStat->Cells(is.Row() + i, is.Column() + 1).Resize(1, static_cast<int>(vPeriods.size())).ClearContents();
      for (int k = 1; k <= static_cast<int>(vBudgets.size()); ++k)
        gwksBudgets->Cells(bu.Row() + i, bu.Column() + 3 * (k - 1) + 2).ClearContents();
    }
  }
};

// The report of the household benchmarks: the category rows and Unallocated, a monthly
// column for each month, a yearly column with its budget at each December, and one column
// with its budget over all months.
inline TReport HouseholdReport(const std::vector<std::string>& vCaptions, long lFirst, long lLast) {
  TReport report;
  for (const std::string& c : vCaptions) report.vCategoryRows.emplace_back(c, rtItem);
  report.vCategoryRows.emplace_back("Unallocated", rtUnallocated);
  for (long p = lFirst; p <= lLast; ++p) report.vPeriods.push_back(NewPeriod(p, 1));
  for (long p = lFirst + 11; p <= lLast; p += 12) {
    report.vPeriods.push_back(NewPeriod(p, 12));
    report.vBudgets.emplace_back(p, 12);
  }
  report.vPeriods.push_back(NewPeriod(lLast, DURATION_ALL));
  report.vBudgets.emplace_back(lLast, DURATION_ALL);
  return report;
}

}  // namespace velmora::calc_support
