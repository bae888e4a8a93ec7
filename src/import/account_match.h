// Matching the statements of a bank statement file to the accounts of the book.
//
// An OFX statement names its account (type, number, bank ID) and is matched to the first
// account of the book with the same identity; one left unmatched, every QIF statement (a
// QIF file names no account) and a statement that names no account at all are put to the
// user in the dialog FAccountMatch, which can create a new account, take an existing one
// or ignore the statement. Accounts created or changed here are recorded for undo in the
// command's recording; a cancel rolls that recording back.
//
// Two statements of one file matched to the same account are merged into one before the
// analysis, so that the account is analysed and loaded once with every transaction of the
// file.
//
// Not thread-safe: runs on the host's UI thread inside the import command.
#pragma once

#include <string>
#include <string_view>

#include "foundation/collection.h"
#include "foundation/records.h"

namespace velmora {

// Sets every statement's lAccIndex (1-based position in colAccounts, -1 when the user chose
// to ignore it) and bChangeSign; may append accounts to colAccounts. Statements matched to
// the same account are merged into the first of them, the others removed from
// colStatements. True on success; False after a failure its frame (module GE_General)
// handled. When the user cancels, the command's recording is rolled back and False is
// returned with glUSER_INTERRUPT as the pending error, so the command ends silently.
bool bGEMatchAccounts(CollectionPtr<CBankStatement>& colStatements, CollectionPtr<CAccount>& colAccounts, bool bQIF,
                      const std::string& sFileName);

// Whether the statement belongs to the account: the same type, and number and bank ID
// equal in their letters and digits, also when one side has the bank ID written into
// the number, in front of it or behind it.
bool bGEIsSameAccount(const CBankStatement& clsStatement, const CAccount& clsAccount);

// The file name of a path: the text after the last "\" or "/"; the whole text when there
// is neither, "" when the path ends with one.
std::string sFileNameFromPath(std::string_view sPath);

}  // namespace velmora
