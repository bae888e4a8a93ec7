// Services for the host's cells and books that the dialogs and the book tracking share:
// a drop-down list validation on sheet cells, and the check that an Accounts Book answers
// its own macro "IsConnected".
//
// They act on the application bound to gxlApp. Not thread-safe.
#pragma once

#include <string>

#include "platform/sheets/range.h"
#include "platform/sheets/workbook.h"

namespace velmora {

// Replaces the range's validation with a stop-style list whose source is "=" sSource,
// titled "Velmora Accounts" with sErrorMessage, blanks allowed, no input message.
void SetListValidation(const platform::Range& rng, const std::string& sSource, const std::string& sErrorMessage);

// True when the book's macro "IsConnected" answers True. Esc is disabled while the macro
// runs and raises an error afterwards, whatever it did before. Unless bSilent, a False
// answer (or no macro at all) is reported to the user with the critical icon.
bool bBookIsConnected(platform::Workbook& wkb, bool bSilent);

}  // namespace velmora
