// The calculation of an Accounts Book's figures: every amount of every account data sheet
// and of the Adjustments sheet is counted once into one in-memory array by category,
// month and account, and from it come the Income Statement's category values and
// Balance b/f row, the Actual column of every budget and the closing balance in the
// technical sheet's ptrISBalance. Only blocks whose figures changed are written back;
// totals, Net surplus and Balance c/f are formulas the host recalculates.
//
// Counting costs one pass over the rows, read in blocks of rows; a category caption is
// found through a case-folded hash map, so the cost does not grow with the number of
// categories. Amounts and opening balances are rounded to cents (half to even) as they
// are read, and every figure written back is rounded the same way, except ptrISBalance.
//
// EP_CACalculate (entry_points.h) is the entry point. Not thread-safe.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "foundation/report_records.h"

namespace velmora {

// Doubles by category c (0 all categories, 1..nCat the entries of the category list, nCat
// its Unallocated row, nCat + 1 the balance brought forward at the start of a month),
// month m (0 the whole time range, 1..nMonths the months from its first) and account a
// (0 all accounts, 1..nAcc the positions in the account list, nAcc being "<Adj>"). All
// zero when made.
class TCalcArray {
 public:
  TCalcArray() = default;
  TCalcArray(long nCat, long nMonths, long nAcc);

  long nCat() const { return nCat_; }
  long nMonths() const { return nMonths_; }
  long nAcc() const { return nAcc_; }

  double& operator()(long c, long m, long a) { return cells_[Index(c, m, a)]; }
  double operator()(long c, long m, long a) const { return cells_[Index(c, m, a)]; }

  // Counts x with category c in month m under account a (and so under all categories,
  // all months and all accounts).
  void Add(long c, long m, long a, double x);
  // Ends an account's sheet: its opening balance, then the balances brought forward of
  // the account and of all accounts rolled through the months, then its net into the
  // grand total.
  void CloseAccount(long a, double dOpeningBalance);

 private:
  size_t Index(long c, long m, long a) const {
    return (static_cast<size_t>(a) * static_cast<size_t>(nMonths_ + 1) + static_cast<size_t>(m)) *
               static_cast<size_t>(nCat_ + 2) +
           static_cast<size_t>(c);
  }
  long nCat_ = 0;
  long nMonths_ = 0;
  long nAcc_ = 0;
  std::vector<double> cells_;
};

// A map from texts to numbers looked up by string_view, without making a string of every
// cell's text.
struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using TTextMap = std::unordered_map<std::string, long, TTextHash, std::equal_to<>>;

// Finds a caption among the Category rows (rtItem) of a category list, ignoring letter
// case as the host does: the first such row wins, as in lISFindCategory.
class TCategoryLookup {
 public:
  explicit TCategoryLookup(const CollectionPtr<CISCategory>& colCategories);
  // The 1-based position of the Category row; 0 for an empty text or no match.
  long Find(std::string_view sCaption) const;

 private:
  TTextMap exact_;
  TTextMap folded_;
};

// Counts the data sheet of the account at lAccNumber of colAccounts into account index
// lAccNumber. An account whose data sheet is missing counts nothing. False after a logged
// failure (or a silent one after Esc answered Yes).
bool bCACalculateAccount(long lAccNumber, const CollectionPtr<CAccount>& colAccounts,
                         const CollectionPtr<CISCategory>& colCategories, long lFirst, long lLast, TCalcArray& aCalc);
// Counts the Adjustments sheet into account index lAccNumber (the position of "<Adj>").
bool bCACalculateAdjustments(long lAccNumber, const CollectionPtr<CISCategory>& colCategories, long lFirst, long lLast,
                             TCalcArray& aCalc);

// The calculation behind EP_CACalculate; see entry_points.h.
bool bCARunCalculation(bool bAsCommand);

}  // namespace velmora
