#include "book/services.h"

#include <variant>

#include "book/account_sheets.h"
#include "book/accounts_sheet.h"
#include "book/balance_sheet.h"
#include "book/general.h"
#include "foundation/application_host.h"
#include "foundation/errors.h"
#include "foundation/globals.h"
#include "foundation/undo_rollback.h"

namespace velmora {

TBookServices gBookServices;

void RegisterBookServices() {
  ResetAutomaticUpdateCheck();  // a new start-up checks once again
  // A recorded account list goes back onto both sheets, its data sheets back into list
  // order, and the user lands on the sheet the command worked on.
  RegisterRollback(uaAccounts, [](CAction& action, TRollbackState&) {
    const auto* list = std::get_if<CollectionPtr<CAccount>>(&action.colCollection);
    if (!list || !*list) Raise(kErrObjectNotSet);
    Check(bACWriteAccounts(*list));
    Check(bBSWriteAccounts(*list));
    Check(bACSortAccountSheets(*list));
    if (action.wksSheet) ActivateSheet(*gxlApp, action.wksSheet);
  });
}

}  // namespace velmora
