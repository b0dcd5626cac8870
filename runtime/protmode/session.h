#pragma once
// ZANDRY's session: whether the process runs without a screen, as VioGetMode answered at start-up.
// The port's own steps read it (the keyboard set-up, the pop-up before a report); the run time is
// told by the composition root.

namespace rt::port {

// Forgets the answer: a process starts with a screen until VioGetMode says otherwise.
void reset_session();
// Asks VioGetMode once and records the answer: true when the process is detached.
bool query_detached();
// The answer query_detached recorded.
bool session_detached();

}  // namespace rt::port
