// Saving a Breakdown back: the rows the user edited on the sheets of a Breakdown
// workbook are written into the transactions of its linked Accounts Book, after asking
// sheet by sheet, each sheet written as one undoable step. One run serves the Save Back
// command and the host's save and close of the Breakdown workbook.
//
// Only a never-saved workbook carrying setIsVelmoraBreakdown is a Breakdown; any other
// workbook is left alone. Only the Breakdown workbook's saved state is ever set, never
// the book's. A transaction listed on several sheets is offered on each: a field edited
// on both is written from each sheet answered Yes, the later over the earlier. Rows whose
// date or amount is not a value are named to the user and never written.
//
// Not thread-safe.
#pragma once

#include <memory>

#include "foundation/collection.h"
#include "foundation/records.h"
#include "platform/sheets/workbook.h"

namespace velmora {

// What a run of BDSaveBreakdown serves, and what its bCancel means then.
enum SaveBackMode : long {
  kSaveBackBeforeSave = 0,   // the host is about to save the workbook: the save does not happen
  kSaveBackBeforeClose = 1,  // the host is about to close an unsaved one: it stays open
  kSaveBackCommand = 2,      // the Save Back command: bCancel is ignored by the caller
};

// The command behind EP_BDSaveBreakdown; lMode is a SaveBackMode.
void BDSaveBreakdown(const std::shared_ptr<platform::Workbook>& wkbBreakdown, long lMode, bool& bCancel);

// Writes the modified rows into their account data sheets (by lAccNumber, rows lRow) and
// the Adjustments sheet (the last account), grouped per account. False after a logged
// failure; accounts written before it stay written.
bool bBDSaveBackTransactions(const CollectionPtr<CTransaction>& colTransactions,
                             const CollectionPtr<CAccount>& colAccounts);

}  // namespace velmora
