// The long-operation frame puts the host into a quiet state for the duration of a command
// that changes a book, and gives every setting back afterwards: no alerts, no events, Esc
// raising error 18 into the error frames, manual calculation (unless kept), the default
// cursor, and gbReady False so that the event forwarders stay out. Frames may nest: the
// calculation mode saved by the outermost Begin is the one restored.
//
// Screen updating is not part of the frame; DisableScreenUpdating and
// RestoreScreenUpdating bracket bulk writes inside it.
//
// They act on the application bound to gxlApp. Not thread-safe.
#pragma once

namespace velmora {

// Starts the frame. No error frame of its own: a failure reaches the caller.
void BeginLongOperation(bool bKeepCalculation);
// Ends the frame; every failure inside it is ignored, each step attempted.
void EndLongOperation(bool bKeepCalculation, bool bKeepScreenOff);

void DisableScreenUpdating(bool& bSaved);
void RestoreScreenUpdating(bool bSaved);

// Forgets the saved calculation mode and reference style, as at a fresh start.
void ResetLongOperationFrame();

}  // namespace velmora
