// The add-in's own cut, copy, paste and Enter while an Accounts Book is in use. DoCut and
// DoCopy remember the copied range and its shape before the host copies it; DoPaste
// pastes formulas only (or plain text from another program) into the selection of a
// protected book sheet, writes a single copied cell only into the visible rows of a
// filtered table, moves the source when it was cut, records everything for undo under
// "&Undo Paste", and otherwise hands the paste back to the host; DoEnter pastes when a cut
// or copy is pending, else passes the Enter key on.
//
// Not thread-safe: one module state for the process.
#pragma once

#include <optional>

#include "platform/sheets/range.h"

namespace velmora {

// The module state: the range last cut or copied (none when the selection was not a
// range), whether it was cut, and the copied block's shape (0 when nothing).
struct TCopiedState {
  std::optional<platform::Range> mrngCopied;
  bool mbCut = false;
  long mlCopiedRows = 0;
  long mlCopiedColumns = 0;
};
// The current module state (tests read and reset it).
TCopiedState& CopiedState();

void GetRangeShape(const platform::Range& rng);
void DoCut();
void DoCopy();
void DoPaste();
void DoEnter();
// Pastes the pending cut or copy into `rngTarget`; True on success.
bool bPasteIntoFilteredRange(const platform::Range& rngTarget);

}  // namespace velmora
