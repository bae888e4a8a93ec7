#include "foundation/stored_autofilter.h"

#include <algorithm>

namespace velmora {

void CStoredAutoFilter::Store(const std::shared_ptr<platform::Worksheet>& wksSheet) {
  sheet_ = wksSheet;
  if (!sheet_->AutoFilterMode()) {
    Clear();
    return;
  }
  const platform::AutoFilterState& filter = *sheet_->AutoFilter();
  address_ = sheet_->RangeOf(filter.range).Address();
  criteria_.assign(filter.filters.size(), Criteria{});
  for (size_t i = 0; i < filter.filters.size(); ++i) {
    const platform::ColumnFilter& column = filter.filters[i];
    if (!column.on) continue;
    criteria_[i].vCriteria1 = column.criteria1;
    if (column.op != platform::FilterOperator::None) {
      criteria_[i].lOperator = static_cast<long>(column.op);
      criteria_[i].vCriteria2 = column.criteria2;  // Empty when the host has none
    }
  }
  stored_ = true;
}

void CStoredAutoFilter::Restore() {
  if (!stored_) return;
  platform::Range range = sheet_->GetRange(address_);
  // Calling AutoFilter without arguments on a filtered sheet would switch it off.
  if (!sheet_->AutoFilterMode()) range.AutoFilter();
  for (size_t i = 0; i < criteria_.size(); ++i) {
    const Criteria& c = criteria_[i];
    if (c.vCriteria1.IsEmpty()) continue;
    const int field = static_cast<int>(i + 1);
    if (c.lOperator != 0) {
      range.AutoFilter(field, c.vCriteria1, static_cast<platform::FilterOperator>(c.lOperator), c.vCriteria2);
    } else {
      range.AutoFilter(field, c.vCriteria1);
    }
  }
  Clear();
}

void CStoredAutoFilter::ExtendRows(long lRows) {
  if (!stored_ || lRows == 0) return;
  platform::Range range = sheet_->GetRange(address_);
  const int rows = std::max(1, range.RowsCount() + static_cast<int>(lRows));
  address_ = range.Resize(rows, range.ColumnsCount()).Address();
}

void CStoredAutoFilter::Clear() {
  stored_ = false;
  criteria_.clear();
  address_.clear();
  sheet_ = nullptr;
}

}  // namespace velmora
