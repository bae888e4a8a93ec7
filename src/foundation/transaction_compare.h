// The rule by which two transactions are taken for one: a statement's transaction and the
// data-sheet row that may already stand for it, or two transactions of statements of one
// account.
//
// Two transactions that both carry a bank statement ID ("B" and the bank's FITID) are one
// exactly when the IDs are equal. When either has none (a transaction of a QIF file, one
// whose FITID was empty, a row with a technical ID), they are one when their types are
// equal, their amounts rounded to cents are equal, their dates are equal where both are
// dated, and, where one has a description and the other a name or memo, the description
// contains that memo or name, ignoring letter case.
//
// Written for any record with the fields of CTransaction (sID, enType, dAmount, lDate,
// sDescription, sName, sMemo) and kept in this header, so that the statement readers,
// which link without the foundation library, compare as CTransaction::bCompare does.
// Pure functions; safe to call from any thread.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "foundation/types.h"
#include "foundation/utilities.h"
#include "platform/values/case_fold.h"

namespace velmora {

// Whether the ID is a bank statement ID: technical IDs begin with "A" or "M".
inline bool bHasStatementID(std::string_view sID) { return !sID.empty() && sID.front() == 'B'; }

namespace transaction_compare_detail {
inline bool bIsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Transactions are compared by the thousand in a load: ASCII texts, the common case, are
// searched in place; any other is folded whole.
inline bool bContainsIgnoringCase(std::string_view text, std::string_view part) {
  if (bIsAscii(text) && bIsAscii(part)) {
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [](char a, char b) { return AsciiLower(a) == AsciiLower(b); }) != text.end();
  }
  return platform::FoldCase(text).find(platform::FoldCase(part)) != std::string::npos;
}
}  // namespace transaction_compare_detail

// a.bCompare(b): whether `a` and `b` are one transaction.
template <class A, class B>
bool bCompareTransactions(const A& a, const B& b) {
  using transaction_compare_detail::bContainsIgnoringCase;
  if (bHasStatementID(a.sID) && bHasStatementID(b.sID)) return a.sID == b.sID;

  bool result = a.enType == b.enType;
  if (result) result = RoundHalfEven(a.dAmount, 2) == RoundHalfEven(b.dAmount, 2);
  if (result && a.lDate != NULL_LONG && b.lDate != NULL_LONG) result = a.lDate == b.lDate;

  // The text test applies only between a description on one side and a name or memo on
  // the other: a book row against a statement transaction, in either direction.
  if (result && !a.sDescription.empty() && (!b.sName.empty() || !b.sMemo.empty())) {
    result = (!b.sMemo.empty() && bContainsIgnoringCase(a.sDescription, b.sMemo)) ||
             (!b.sName.empty() && bContainsIgnoringCase(a.sDescription, b.sName));
  } else if (result && !b.sDescription.empty() && (!a.sName.empty() || !a.sMemo.empty())) {
    result = (!a.sMemo.empty() && bContainsIgnoringCase(b.sDescription, a.sMemo)) ||
             (!a.sName.empty() && bContainsIgnoringCase(b.sDescription, a.sName));
  }
  return result;
}

}  // namespace velmora
