#pragma once
// The termination and fatal-report steps that differ between builds, implemented by each build's
// platform layer beside its start-up sequence.

namespace rt::platform {

// ZANDRY opens a pop-up for a detached process before it reports.
void before_fatal_report();
// Whether the "Hit any key" step is shown, by the build's condition on the redirections.
bool exit_prompt_applies();
// The pause, the typed-ahead keys discarded, one key waited for without echo.
void exit_prompt_wait();
// ZANDRY ends its pop-up.
void after_exit_prompt();
// Puts back the break checking state (KOLVEX); nothing in ZANDRY.
void keyboard_restore();
// Puts back the handlers start-up replaced, only those it did replace.
void restore_handlers();
// Last before the exit: KOLVEX puts the divide-error vector back as it was at entry.
void restore_entry_vectors();

}  // namespace rt::platform
