// Keeping the account sub-columns of periods broken down by accounts in step with the
// account list: a new account gets a sub-column in every broken-down period, a renamed
// account's sub-columns take its new name, a deleted account's go, and after the list was
// reordered the sub-columns follow the new order. Each reads the period block afresh,
// records it for undo in the running command's recording before its first change, and
// writes it back once. None opens a command frame. Not thread-safe.
#pragma once

#include <string>

#include "foundation/collection.h"
#include "foundation/records.h"

namespace velmora {

// Gives the account at the 1-based lPosition of colAccounts its sub-column in every
// broken-down period that has none for it, then recalculates when the Income Statement
// or the Budgets sheet is active and marks the book stale otherwise. "<Adj>" is appended
// for the work and taken off again, so the caller's list comes back as it came. True also
// when nothing is broken down and when the writer refused for the column limit.
bool bISAddNewAccount(const CollectionPtr<CAccount>& colAccounts, long lPosition);
// Renames the sub-columns of sOldName (letter case ignored) to sNewName, or removes them
// when sNewName is empty; nothing when sOldName is empty or no sub-column shows it.
bool bISUpdateAccount(const std::string& sOldName, const std::string& sNewName);
// Takes a trailing "<Adj>" (letter case ignored) off the list.
void ISRemoveAdjAccount(const CollectionPtr<CAccount>& colAccounts);

}  // namespace velmora
