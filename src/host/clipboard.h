// The add-in's own cut, copy, paste and Enter while an Accounts Book is in use. DoCut and
// DoCopy remember the copied range and its shape before the host copies it; DoPaste
// pastes formulas only (or plain text from another program) into the selection of a
// protected book sheet, writes only into the rows a filtered table shows (the rows the
// copy took, each into the next row shown; a single copied cell into each row shown of the
// selection), moves the source when it was cut (the rows it showed when it was made, with
// what they hold when it is pasted), records everything for undo under "&Undo Paste", and
// otherwise hands the paste back to the host; DoEnter pastes when a cut or copy is
// pending, else passes the Enter key on.
//
// Not thread-safe: one module state for the process.
#pragma once

#include <optional>

#include "platform/sheets/range.h"

namespace velmora {

// The module state: the range last cut or copied (none when the selection was not a
// range), whether it was cut, the copied block's shape (0 when nothing), and the number of
// the host's mark made for it (Application::CopyMark), by which the range is still known as
// the marked one after rows or columns inserted or deleted have moved the mark.
struct TCopiedState {
  std::optional<platform::Range> mrngCopied;
  bool mbCut = false;
  long mlCopiedRows = 0;
  long mlCopiedColumns = 0;
  long mlCopyMark = 0;
};
// The current module state (tests read and reset it).
TCopiedState& CopiedState();

void GetRangeShape(const platform::Range& rng);
// Each of the four first protects again a sheet left unprotected for a sort
// (ReprotectPendingSheet), as a selection change does.
void DoCut();
void DoCopy();
void DoPaste();
void DoEnter();
// Pastes the pending cut or copy into `rngTarget`, in a filtered table into its rows
// shown only; True on success.
bool bPasteIntoFilteredRange(const platform::Range& rngTarget);

}  // namespace velmora
