#include "transactions/add_commands.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/application_host.h"
#include "foundation/book_settings.h"
#include "foundation/code_tables.h"
#include "foundation/command_numbers.h"
#include "foundation/error_handler.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/long_operation.h"
#include "foundation/periods.h"
#include "foundation/sheet_protection.h"
#include "foundation/types.h"
#include "foundation/undo.h"
#include "foundation/window_support.h"
#include "platform/sheets/range.h"
#include "transactions/FTransactionAdd.h"
#include "transactions/new_rows.h"
#include "transactions/sheet_layouts.h"

namespace velmora {
namespace {

// What the command needs of either table's layout.
struct TAddTable {
  long lFirstDataRow = 0;
  long lLastRow = 0;
  long lNumRows = 0;
};

// The command of either sheet; wsAccount is unused for the Adjustments sheet.
void RunAddCommand(bool bAdjustments, const std::shared_ptr<platform::Worksheet>& wsAccount) {
  const char* sModule = bAdjustments ? "AD_AdjSheet" : "AS_AccSheets";
  const char* sProcedure = bAdjustments ? "EP_ADJAddAdjustments" : "EP_ASAddTransaction";
  std::unique_ptr<FTransactionAdd> frm;
  bool bStarted = false;
  RunInErrorFrame(sModule, sProcedure, true, [&] {
    BeginLongOperation(false);
    TAddTable t;
    std::shared_ptr<platform::Worksheet> ws;
    std::string sAccountType;
    if (bAdjustments) {
      TADJSheetParams p;
      Check(bADJReadSheetParams(p));
      ws = gwksAdjustments;
      t = {p.lTableStartRow + 1, p.lLastRow, p.lNumRows};
    } else {
      TASSheetParams p;
      Check(bASReadSheetParams(wsAccount, p));
      ws = wsAccount;
      t = {p.lTableStartRow + 1, p.lLastRow, p.lNumRows};
      sAccountType =
          sFromVariant(ws->Cells(static_cast<int>(p.lAccTypeRow), static_cast<int>(p.lAccTypeCol)).Value(), false);
    }
    frm = std::make_unique<FTransactionAdd>();
    LoadFormOverExcel(*frm);
    const std::vector<std::string> vAllTypes = {sTransactionTypeName(ttUncleared), sTransactionTypeName(ttAccrual),
                                                sTransactionTypeName(ttBankStatement)};
    if (bAdjustments) {
      frm->SetCaption("Add Adjustments");
      // Adjustments carry no type on the sheet; the box only shows what they are.
      frm->SetTrnTypeList(vAllTypes, 1);
      frm->DisableTrnTypeBox();
    } else if (enAccountTypeFromName(sAccountType) == atManual) {
      frm->DisableTrnTypeBox();
      frm->SetTrnTypeList({sTransactionTypeName(ttAccrual)}, 0);
    } else {
      frm->SetTrnTypeList(vAllTypes, 0);
    }

    std::optional<platform::Range> rngSelection;
    if (gxlApp != nullptr) rngSelection = gxlApp->Selection();
    const bool bOnSheet = rngSelection && rngSelection->Parent() == ws;
    const long lActiveRow = bOnSheet ? ws->ActiveCell().Row() : 0;
    // An empty Adjustments table still offers the place under its header; an empty
    // account table offers only the bottom.
    const bool bInTable = (lActiveRow >= t.lFirstDataRow && lActiveRow <= t.lLastRow) || lActiveRow == t.lFirstDataRow;
    frm->optBeforeSelected->SetEnabled(bOnSheet && bInTable && (bAdjustments || t.lNumRows > 0));

    frm->Show();
    if (!frm->bOK()) return;

    UNStartRecording(sProcedure, "");
    bStarted = true;
    const long lQuantity = frm->lQuantity();
    long lFirstRow = frm->lBeforeRow();
    if (lFirstRow == 0) lFirstRow = t.lLastRow + 1;
    const long enType = bAdjustments ? ttAccrual : enTransactionTypeFromName(frm->sTrnType());

    // One day for every ID of the command, even when midnight passes while it runs.
    const long lDay = lToday();
    const long lIDDay = lTechIDDay(lDay);
    long lCounter = lGetTechIDCounter(lIDDay);
    auto colNew = NewCollection<CTransaction>();
    for (long k = 1; k <= lQuantity; ++k) {
      auto clsTrn = std::make_shared<CTransaction>();
      clsTrn->lRow = lFirstRow + k - 1;
      clsTrn->sID = sNewTechID(lIDDay, lCounter, false);
      clsTrn->enType = enType;
      clsTrn->lDate = !bAdjustments && enType == ttBankStatement ? NULL_LONG : lDay;
      clsTrn->dAmount = NULL_DOUBLE;
      colNew->Add(clsTrn);
    }
    SetTechIDCounter(lCounter, lIDDay);

    const bool bWritten = bAdjustments ? bAdjInsertAdjustments(colNew) : bASAddTransactions(ws, colNew, false);
    Check(bWritten);
  });
  if (!bAdjustments) IgnoreErrors([&] { ProtectSheetByType(wsAccount, shtAccountData); });
  IgnoreErrors([&] { UnloadForm(frm); });
  IgnoreErrors([] { EndLongOperation(false, false); });
  // Only this run's recording gets an Undo entry: a run that ended before starting one
  // must not register again the entry of an earlier command.
  if (bStarted)
    IgnoreErrors(
        [&] { UNFinishRecording(sProcedure, sUndoCaption(bAdjustments ? kCmdAddAdjustments : kCmdAddTransactions)); });
}

}  // namespace

void RunAddTransactionCommand(const std::shared_ptr<platform::Worksheet>& wsAccount) {
  RunAddCommand(false, wsAccount);
}

void RunAddAdjustmentsCommand() { RunAddCommand(true, nullptr); }

}  // namespace velmora
