// The Add Transaction and Add Adjustments commands behind EP_ASAddTransaction and
// EP_ADJAddAdjustments: the dialog FTransactionAdd asks for the quantity, the place and
// the type, then that many empty rows with fresh manual technical IDs of today are written
// through the writers of new rows, inside one undo recording named after the command. A
// cancelled dialog writes and records nothing. Each reports its own failures, as an
// entry point does.
//
// Not thread-safe: runs on the host's UI thread.
#pragma once

#include <memory>

#include "platform/sheets/worksheet.h"

namespace velmora {

// Adds rows to the account data sheet wsAccount.
void RunAddTransactionCommand(const std::shared_ptr<platform::Worksheet>& wsAccount);
// Adds rows to the Adjustments sheet.
void RunAddAdjustmentsCommand();

}  // namespace velmora
