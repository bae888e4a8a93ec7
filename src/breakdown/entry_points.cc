/*
 * Routes each Breakdown command entry point to the function a test placed in gBreakdownEntryPoints
 * or, when that member is empty, to the Breakdown implementation. Exactly one of the two runs, and
 * its arguments are passed on unchanged.
 */
#include "breakdown/entry_points.h"

#include "breakdown/breakdown_build.h"
#include "breakdown/category_replacement.h"
#include "breakdown/save_back.h"

#include "foundation/error_handler.h"
#include "foundation/errors.h"

namespace velmora {

// Every member starts empty, so each entry point keeps its own behaviour until a test assigns one.
BreakdownEntryPointOverrides gBreakdownEntryPoints;

// lAction is passed on by reference, so a change made by either callee reaches the caller.
void EP_Breakdown(long& lAction) {
  if (gBreakdownEntryPoints.EP_Breakdown) {
    gBreakdownEntryPoints.EP_Breakdown(lAction);
    return;
  }
  BDBreakdown(lAction);
}

void EP_BDSaveBreakdown(const std::shared_ptr<platform::Workbook>& wkbBreakdown, long lMode, bool& bCancel) {
  if (gBreakdownEntryPoints.EP_BDSaveBreakdown) {
    gBreakdownEntryPoints.EP_BDSaveBreakdown(wkbBreakdown, lMode, bCancel);
    return;
  }
  BDSaveBreakdown(wkbBreakdown, lMode, bCancel);
}

void EP_BDHighlighTransactions(bool bOn) {
  if (gBreakdownEntryPoints.EP_BDHighlighTransactions) {
    gBreakdownEntryPoints.EP_BDHighlighTransactions(bOn);
    return;
  }
  BDHighlightTransactions(bOn);
}

void EP_BDToggleAutoFilter() {
  if (gBreakdownEntryPoints.EP_BDToggleAutoFilter) {
    gBreakdownEntryPoints.EP_BDToggleAutoFilter();
    return;
  }
  BDToggleAutoFilter();
}

}  // namespace velmora
