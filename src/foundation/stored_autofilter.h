// CStoredAutoFilter remembers a worksheet's AutoFilter — its range and the criteria of
// each filtered column — so that a caller can switch the filter off while it deletes or
// re-inserts many rows, and put it back afterwards. One object holds at most one sheet's
// filter; a second Store replaces the first, and Restore forgets what it put back.
//
// No error frame: a failing host call (a stored address gone from the sheet) reaches the
// caller. Not thread-safe.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/sheets/autofilter.h"
#include "platform/sheets/worksheet.h"
#include "platform/values/variant.h"

namespace velmora {

class CStoredAutoFilter {
 public:
  CStoredAutoFilter() = default;
  ~CStoredAutoFilter() { Clear(); }
  CStoredAutoFilter(const CStoredAutoFilter&) = delete;
  CStoredAutoFilter& operator=(const CStoredAutoFilter&) = delete;

  // Remembers the sheet and its AutoFilter; a sheet without one leaves nothing held.
  void Store(const std::shared_ptr<platform::Worksheet>& wksSheet);
  // Puts the stored filter back (switching the AutoFilter on over the stored range only
  // when the sheet has none) and forgets it; nothing happens when nothing is held.
  void Restore();
  // Lengthens the stored range by rows re-inserted into the table while the filter was
  // off, so that the restored filter covers them; a negative count shortens it by rows
  // deleted from it meanwhile (never below its header row), so that the restored filter
  // does not reach over rows that moved up from below it.
  void ExtendRows(long lRows);

  bool bStored() const { return stored_; }

 private:
  struct Criteria {
    platform::Variant vCriteria1;  // Empty where the column is not filtered
    long lOperator = 0;
    platform::Variant vCriteria2;  // Empty when there is no second criterion
  };
  void Clear();

  std::shared_ptr<platform::Worksheet> sheet_;
  std::string address_;             // absolute, without the sheet name
  std::vector<Criteria> criteria_;  // one per filter column
  bool stored_ = false;
};

}  // namespace velmora
