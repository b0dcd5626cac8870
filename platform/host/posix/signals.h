#pragma once
// The POSIX host's signal table: every signal that would end, stop or continue the process, or that
// tells of a new terminal size, is handled so that the terminal is restored before the process goes
// and taken back when it continues.

#include <signal.h>

namespace host::posix {

// Installs the handlers of the signal table. Every catchable signal whose default action ends the
// process (SIGPIPE only while standard output is the console; else it is ignored, and a closed pipe
// only loses text) restores the terminal and ends the process by that signal; SIGTSTP, SIGTTIN and
// SIGTTOU restore and stop, and on continuing take raw mode and the screen back, as SIGCONT does
// after a SIGSTOP; std::terminate restores and aborts. A signal that the program's parent left
// ignored stays ignored.
void install_signal_handlers(bool output_is_console);

// The keyboard source is gone for good: ends the process as a hang-up does, even where SIGHUP was
// left ignored. Called on the keyboard reader's thread.
void end_as_hang_up();

// Holds signals off the calling thread: those of the whole table (around the exit's restore); all
// of them but SIGSEGV and SIGBUS (for good on a thread started meanwhile, which inherits the mask,
// so that the handlers run on the main thread, while a memory fault on the new thread still
// restores the terminal; one of those two sent from outside that reaches the new thread is passed
// on to the main one); or only the stop and continue signals (around a flush, so that a stop or
// resume lands only while its write waits for room; an ending signal still ends a flush that
// blocks).
class SignalBlock {
 public:
  enum class Which { all, all_but_memory_faults, stop_and_continue };
  explicit SignalBlock(Which which);
  ~SignalBlock();
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;
  // The mask as it was before.
  const sigset_t& before() const { return saved_; }

 private:
  sigset_t saved_{};  // the previous mask
};

}  // namespace host::posix
