// The numbers of the add-in's commands, as the command table numbers them: the index of a
// command in gaCommands, the key of its Undo caption (sUndoCaption) and of its menu and
// Ribbon entries. A command is named here once, so that no call site carries a bare number
// that silently means another command when the table changes.
#pragma once

namespace velmora {

enum CommandNumber : long {
  kCmdNewAccountsBook = 1,
  kCmdHideToolbar = 2,
  kCmdHelp = 3,
  kCmdAbout = 5,
  kCmdShutDown = 6,
  kCmdLoadBankStatement = 7,
  kCmdTimeRange = 8,
  kCmdCalculate = 9,
  kCmdBreakdown = 10,
  kCmdSaveBack = 11,
  kCmdInsertCategory = 12,
  kCmdEditCategories = 13,
  kCmdDeleteCategories = 14,
  kCmdAddPeriod = 15,
  kCmdEditPeriod = 16,
  kCmdRemovePeriods = 17,
  kCmdNewBudget = 18,
  kCmdEditBudget = 19,
  kCmdCombineBudgets = 20,
  kCmdRemoveBudgets = 21,
  kCmdClearManualInput = 22,
  kCmdPeriodSortOptions = 23,
  kCmdAddAccount = 24,
  kCmdAddTransactions = 25,
  kCmdAddAdjustments = 26,
  kCmdEditAccounts = 27,
  kCmdDeleteAccounts = 28,
  kCmdDeleteAdjustments = 29,
  kCmdDeleteTransactions = 30,
  kCmdRemoveHighlightFromAdjustments = 31,
  kCmdRemoveHighlightFromTransactions = 32,
  kCmdHighlight = 33,
  kCmdAddCategory = 34,
  kCmdAutoFilter = 35,
  kCmdHelpSheet = 36,
  kCmdEdit = 37,
  kCmdDelete = 38,
  kCmdRemoveHighlight = 39,
};

}  // namespace velmora
