#include "breakdown/entry_points.h"

#include "foundation/errors.h"

namespace velmora {

BreakdownEntryPointOverrides gBreakdownEntryPoints;

namespace {

constexpr const char* kNotAvailable = "This command is not available yet.";

}  // namespace

void EP_Breakdown(long& lAction) {
  if (gBreakdownEntryPoints.EP_Breakdown) {
    gBreakdownEntryPoints.EP_Breakdown(lAction);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_BDSaveBreakdown(const std::shared_ptr<platform::Workbook>& wkbBreakdown, long lMode, bool& bCancel) {
  if (gBreakdownEntryPoints.EP_BDSaveBreakdown) {
    gBreakdownEntryPoints.EP_BDSaveBreakdown(wkbBreakdown, lMode, bCancel);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_BDHighlighTransactions(bool bOn) {
  if (gBreakdownEntryPoints.EP_BDHighlighTransactions) {
    gBreakdownEntryPoints.EP_BDHighlighTransactions(bOn);
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

void EP_BDToggleAutoFilter() {
  if (gBreakdownEntryPoints.EP_BDToggleAutoFilter) {
    gBreakdownEntryPoints.EP_BDToggleAutoFilter();
    return;
  }
  Raise(glUSER_ERROR, kNotAvailable);
}

}  // namespace velmora
