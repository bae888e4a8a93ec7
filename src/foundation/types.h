// The enumerations, constants and small plain records that every part of Velmora Accounts
// shares: the codes stored in book cells, the kinds of sheet, undo action and load result,
// the sort and collect options, the result codes of en-prefixed operations, and the null
// markers that stand for an empty cell in a typed field.
//
// Enumerations are plain (unscoped) so that their members read as the design names them
// (`atBanking`, `shtAccounts`), and record fields that hold them are `long`, as a stored
// code may be any number (an unknown transaction type reads back as "Error").
//
// Nothing here is thread-safe or needs to be: the add-in runs on the host's UI thread.
#pragma once

#include <string>

namespace velmora {

// An empty cell in a Long or Double field of a typed record; texts use "".
inline constexpr long NULL_LONG = -999999997;
inline constexpr double NULL_DOUBLE = -999999997.99;  // compared for exact equality

// The duration of a period or budget that covers all months up to its end.
inline constexpr long DURATION_ALL = 1000;

// Field `enType` of CAccount and CBankStatement.
enum AccountType : long { atBanking = 0, atCreditCard = 1, atManual = 2, atNone = 3 };

// Field `enType` of CTransaction.
enum TransactionType : long { ttBankStatement = 1, ttUncleared = 2, ttAccrual = 3 };

// Field `enType` of CISCategory: the kind of an Income Statement row.
enum ISRowType : long {
  rtNone = 0,
  rtItem = 1,
  rtHeader = 2,
  rtTotal1 = 3,
  rtTotal2 = 4,
  rtTotal3 = 5,
  rtUnallocated = 6,
};

// The kind of the active sheet (`glSheetType`) and the index into the sheet-type table.
enum SheetType : long {
  shtNone = 0,
  shtAccounts = 1,
  shtBalanceSheet = 2,
  shtIncomeStatement = 3,
  shtAccountData = 4,
  shtAdjustments = 5,
  shtLists = 6,
  shtTechnical = 7,
  shtDataTemplate = 8,
  shtBudgets = 9,
  shtBreakdown = 10,
  shtOther = 11,
};

// Field `enType` of a recorded undo action. 16 to 18 are not used.
enum UndoActionType : long {
  uaRangeFormulas = 0,
  uaHiddenSheet = 1,
  uaNewSheet = 2,
  uaSheetRename = 3,
  uaAccountHeader = 4,
  uaAccounts = 5,
  uaISCategories = 6,
  uaPeriods = 7,
  uaBudgetPeriods = 8,
  uaReallocated = 9,
  uaInsertedRows = 10,
  uaDeletedRows = 11,
  uaStatementRange = 12,
  uaDefinedName = 13,
  uaValue = 14,
  uaClipboard = 15,
  uaCategoryRename = 19,
  uaHiddenRows = 20,
};

// Flags of CBankStatement.enLoadResult, set by the load analysis of the statement import.
enum LoadResultFlags : long {
  lrNoNewTransactions = 1,
  lrLaterTransactions = 2,
  lrRedundant = 4,
  lrBalanceMismatch = 8,
  lrEmptyDataSheet = 16,
};

// The category test of TCollectFilter; any value other than 1 and 2 means no test.
enum CollectFilterMode : long { cfmNone = 0, cfmCategoryEquals = 1, cfmOtherCategories = 2 };

// Flags held in `glSortOptions`, read by the sort keys of CPeriod and CTransaction.
enum SortOptions : long {
  soLeftToRight = 1,
  soGroupDurations = 2,
  soByRow = 4,
  soByDate = 8,
};

// Result of the en-prefixed operations.
enum ResultCode : long { rcDone = -1, rcError = 0, rcMessageShown = 1, rcCancelled = 2 };

// How far a sheet table reaches; filled by the sheet modules from their layouts.
struct TTableExtent {
  long lFirstRow = 0;  // the header row; data rows follow it
  long lLastRow = 0;
  long lFirstCol = 0;
  long lLastCol = 0;
  long lKeyCol = 0;   // set by the Budgets and Income Statement writers only
  long lNumRows = 0;  // lLastRow - lFirstRow
  long lNumCols = 0;  // lLastCol - lFirstCol + 1
};

// Which transaction rows the collect procedures turn into records. Date bounds below 1
// and negative period bounds leave that end open. Every bound starts open, so a filter that
// sets only what it tests (a category, say) collects everything else.
struct TCollectFilter {
  long lDateFrom = -1;    // 0 or less: open
  long lDateTo = -1;      // 0 or less: open
  long lPeriodFrom = -1;  // -1: open
  long lPeriodTo = -1;    // -1: open
  std::string sCategory;  // read in mode cfmCategoryEquals only
  long enMode = cfmNone;  // CollectFilterMode
};

}  // namespace velmora
