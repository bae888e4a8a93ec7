// An account's totals and opening balance as its data sheet shows them.
//
// Not thread-safe.
#pragma once

#include <memory>
#include <optional>

#include "foundation/records.h"
#include "platform/values/variant.h"
#include "transactions/sheet_layouts.h"

namespace velmora {

struct TAccountTotals {
  double dOpeningBalance = 0;
  double dBankStatement = 0;  // total of the "Bank statement" transactions
  double dUncleared = 0;
  double dAccruals = 0;
  double dTotal = 0;  // their sum
  long lNumRows = 0;  // table rows
};

// Recalculates the data sheet and reads its totals; all zero when the sheet does not exist.
// pLayout, when given, receives the sheet's layout when it was read here, for a caller
// that goes on to read the table with nothing written in between (recalculating changes
// no table's extent).
void ASReadTotals(const std::shared_ptr<CAccount>& clsAccount, TAccountTotals& udtTotals,
                  std::optional<TASSheetParams>* pLayout = nullptr);
// Writes the opening balance, recording the former contents for undo; nothing when the
// data sheet does not exist.
void ASSetOpeningBalance(const std::shared_ptr<CAccount>& clsAccount, const platform::Variant& vValue);

}  // namespace velmora
