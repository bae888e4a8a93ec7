// Sorting by key. Records that take part in a sort implement ISortableObject, whose one
// member dSortKey gives a number; QuickSortCollection puts a collection of them in order of
// that key, and QuickSortArray sorts a one-dimensional array of plain values. The keys of
// transactions and periods read glSortOptions and glSortAccountCount, which the caller sets
// just before it sorts, so one key per record class serves several orders.
//
// StableSortCollection is the same order kept stable, for records whose equal keys must
// keep their order.
//
// Both quick sorts are the same partition sort: the pivot is the key of the middle item, read
// once; keys are read again at every comparison and compared exactly. The sort is not
// stable: items with equal keys keep no particular order (a collection never exchanges two
// items of equal key; an array exchanges them). Sorting never swallows an error and never
// leaves a collection or array partly sorted: an error while reading a key reaches the
// caller with the collection or array exactly as it was.
//
// Not thread-safe.
#pragma once

#include <algorithm>
#include <concepts>
#include <string>
#include <vector>

#include "foundation/collection.h"
#include "foundation/errors.h"
#include "platform/values/variant.h"

namespace velmora {

class ISortableObject {
 public:
  virtual ~ISortableObject() = default;
  virtual double dSortKey() const = 0;
};

// A general sortable holder: any value with a key of the caller's choice.
class CSortableVariant : public ISortableObject {
 public:
  platform::Variant vData;
  double dSortNumber = 0;

  double dSortKey() const override { return dSortNumber; }
};

namespace sort_internal {

// The partition sort on positions lFirst..lLast of some sequence. `key(i)` reads the key
// at position i, `compare(a, b)` gives <0, 0 or >0, `exchange(i, j)` swaps two positions.
// With bExchangeEqual False, two positions whose keys compare equal are never exchanged.
template <class KeyAt, class Compare, class Exchange>
void PartitionSort(long lFirst, long lLast, bool bAscending, bool bExchangeEqual, const KeyAt& key,
                   const Compare& compare, const Exchange& exchange) {
  while (lFirst < lLast) {
    long i = lFirst;
    long j = lLast;
    const auto pivot = key((lFirst + lLast) / 2);
    const int direction = bAscending ? 1 : -1;
    while (i < j) {
      while (direction * compare(key(i), pivot) < 0 && i < lLast) ++i;
      while (direction * compare(key(j), pivot) > 0 && j > lFirst) --j;
      if (i < j && (bExchangeEqual || compare(key(i), key(j)) != 0)) exchange(i, j);
      if (i > j) break;
      ++i;
      --j;
    }
    if (lFirst < j) PartitionSort(lFirst, j, bAscending, bExchangeEqual, key, compare, exchange);
    // The upper part is sorted by the loop instead of a second recursive call.
    lFirst = i;
  }
}

inline int CompareNumbers(double a, double b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace sort_internal

// Sorts the items lFirst..lLast (1-based) of the collection by dSortKey, ascending when
// bAscending is True, descending when False. Nothing happens when lFirst >= lLast; bounds
// outside the collection raise 5, an unset item raises 91.
template <class T>
requires std::derived_from<T, ISortableObject>
void QuickSortCollection(Collection<T>& col, bool bAscending, long lFirst, long lLast) {
  if (lFirst >= lLast) return;
  if (lFirst < 1 || lLast > col.Count()) Raise(kErrInvalidProcedureCall);
  // order[k] is the position (1-based) of the item that now stands at k + lFirst.
  std::vector<long> order;
  for (long k = 1; k <= col.Count(); ++k) order.push_back(k);
  auto key = [&](long position) {
    const auto& item = col.Item(order[position - 1]);
    if (!item) Raise(91, "Object variable or With block variable not set");
    return item->dSortKey();
  };
  auto exchange = [&](long a, long b) { std::swap(order[a - 1], order[b - 1]); };
  sort_internal::PartitionSort(lFirst, lLast, bAscending, false, key, sort_internal::CompareNumbers, exchange);
  col.Reorder(order);
}

template <class T>
requires std::derived_from<T, ISortableObject>
void QuickSortCollection(Collection<T>& col, bool bAscending) { QuickSortCollection(col, bAscending, 1, col.Count()); }

// Sorts the whole collection by dSortKey like QuickSortCollection, but stably: items of
// equal key keep their order, so periods or budgets sorted by one key in turn keep the
// order of the keys before. Each key is read once; an unset item raises 91, and an error
// leaves the collection as it was.
template <class T>
requires std::derived_from<T, ISortableObject>
void StableSortCollection(Collection<T>& col, bool bAscending) {
  std::vector<std::pair<double, long>> keyed;  // key and 1-based position
  for (long k = 1; k <= col.Count(); ++k) {
    const auto& item = col.Item(k);
    if (!item) Raise(kErrObjectNotSet);
    keyed.emplace_back(item->dSortKey(), k);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [bAscending](const auto& a, const auto& b) {
    return bAscending ? a.first < b.first : b.first < a.first;
  });
  std::vector<long> order;
  for (const auto& [key, position] : keyed) order.push_back(position);
  col.Reorder(order);
}

// Compares two values as the run time compares Variants: numbers (dates and Booleans
// included) numerically, texts exactly, a number before any text, Empty as 0 or "".
// An error value or a block raises 13 "Type mismatch".
int CompareValues(const platform::Variant& a, const platform::Variant& b);

namespace sort_internal {
inline int CompareElements(const platform::Variant& a, const platform::Variant& b) { return CompareValues(a, b); }
template <class T>
int CompareElements(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}
}  // namespace sort_internal

// Sorts the elements lLow..lHigh (0-based) of a one-dimensional array of values in place,
// ascending when bAscending is True. Nothing happens when lLow >= lHigh; bounds outside the
// array raise 9 "Subscript out of range".
template <class T>
void QuickSortArray(std::vector<T>& vArray, bool bAscending, long lLow, long lHigh) {
  if (lLow >= lHigh) return;
  if (lLow < 0 || lHigh >= static_cast<long>(vArray.size())) Raise(kErrSubscriptOutOfRange);
  std::vector<T> sorted = vArray;
  auto key = [&](long i) -> const T& { return sorted[i]; };
  auto compare = [](const T& a, const T& b) { return sort_internal::CompareElements(a, b); };
  auto exchange = [&](long a, long b) { std::swap(sorted[a], sorted[b]); };
  // The pivot is a copy: PartitionSort holds `const auto pivot`, so exchanges cannot move it.
  sort_internal::PartitionSort(lLow, lHigh, bAscending, true, key, compare, exchange);
  vArray = std::move(sorted);
}

template <class T>
void QuickSortArray(std::vector<T>& vArray, bool bAscending) {
  QuickSortArray(vArray, bAscending, 0, static_cast<long>(vArray.size()) - 1);
}

}  // namespace velmora
