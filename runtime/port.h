#pragma once
// The port: everything the shared run time asks of its build, in one place. KOLVEX's port
// (runtime/realmode) speaks DOS and the PC BIOS, ZANDRY's port (runtime/protmode) the OS/2 calls; a
// program links exactly one. Rows and columns are 1-based here, as the console state keeps them.
// Calls run one way: the run time asks, the port answers with what the platform returned, and the
// run time decides what it means (a keystroke's kind, a run-time error). Of a port only its
// composition root (runtime/*/startup.cpp) calls the run time; the adapters reach it only through
// the coprocessor's error handler it hands them.
//
// entry                   KOLVEX                                 ZANDRY
// ----------------------  -------------------------------------  ----------------------------------
// identity
//   code_segment          the segment DOS loaded the code at     the code selector
// handles
//   handle_redirected     44h/00h: not the console device        DosQHandType: a file, a pipe, or
//                                                                no standard input/output bit
//   handle_null_device    44h/00h: the null device bit           DosQHandType: a device with the
//                                                                null device bit
//   stdin_read_byte       3Fh                                    DosRead
//   stdout_write_byte     40h                                    DosWrite
// keyboard
//   keyboard_setup        the enhanced flag (model byte,         with a screen, Ctrl-C ignored and
//                         0040:0096), Ctrl-Break checking off    binary mode; answers the keyboard
//                                                                type asked before console_init
//                                                                (protmode/keyboard_steps.h)
//   key_request_nowait    INT 16h 01h/11h, then 00h/10h          KbdCharIn without wait
//   key_request_wait      no-wait requests, idle in between      KbdCharIn with wait
//   keyboard_restore      Ctrl-Break checking back               nothing: the mode and signal
//                                                                actions stay as they are
// screen
//   display_query         INT 10h 0Fh and 03h, the adapter by    VioGetMode, VioGetCurPos,
//                         its services, its rows                 VioGetCurType
//   screen_take_over      its own mode if asked, the cursor      the cursor hidden (VioSetCurType),
//                         hidden (INT 10h 01h), teletype rows    teletype rows
//   screen_write          video memory, waiting for the CGA's    VioWrtCharStrAtt, VioSetCurPos
//                         retrace
//   screen_set_cursor     INT 10h 02h                            VioSetCurPos
//   screen_scroll_up      INT 10h 06h                            VioScrollUp
//   screen_bell           06h with character 7                   DosBeep(800, 250)
//   screen_restore        mode, teletype rows, cursor, its       teletype rows, cursor, its shape
//                         shape
// messages
//   message_write_byte    06h (direct console output)            DosWrite to handle 1
// clock
//   time_of_day           2Ch                                    DosGetDateTime
// process
//   exit_process          the divide-error vector back as at     the code alias freed (DosFreeSeg),
//                         entry, then 4Ch                        then DosExit
// floating point
//   coprocessor_present   equipment word bit 1                   DosDevConfig item 3
//   fpu_errors_wait_for_standalone_wait
//                         yes: the NMI records an error, the     no: delivered at once
//                         next standalone wait delivers it
//   install_fpu_error_handler
//                         the NMI vector (2)                     DosSetVec 16
//   remove_fpu_error_handler
//                         the NMI vector back                    DosSetVec 16, null
// start-up and termination steps
//   program_start         KOLVEX's start-up sequence             ZANDRY's start-up sequence, with
//                                                                the code alias (DosCreateCSAlias)
//                                                                just before fp_init
//   before_fatal_report   nothing: it always has a screen        VioPopUp when detached
//   exit_prompt_wait      a counted pause, then 0Ch/07h          DosSleep(500), KbdFlushBuffer,
//                                                                KbdCharIn
//   after_exit_prompt     nothing: no pop-up to end              VioEndPopUp
//   restore_handlers      vectors 0, 4, 24h; 1Ch, 9, EFh, F0h    DosError(1), DosSetVec 0 and 4

#include <cstdint>
#include <optional>
#include <span>

namespace rt {

struct ModuleDescriptor;

struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

struct TimeOfDay {
  std::uint8_t hour = 0;
  std::uint8_t minute = 0;
  std::uint8_t second = 0;
  std::uint8_t hundredths = 0;
};

// The display as console_init finds it.
struct DisplayInfo {
  int columns = 80;
  int rows = 25;
  int cursor_row = 1;
  int cursor_column = 1;
  bool mode_usable = true;  // a text mode the run time keeps unchanged
};

namespace fp {

// A coprocessor error as the port's trap reports it.
struct FpuFault {
  std::uint16_t status = 0;
  std::uint16_t control = 0;
  std::uint16_t opcode = 0;
  std::uintptr_t address = 0;
};
enum class FaultAction { resume, divert };
using CoprocessorErrorHandler = FaultAction (*)(const FpuFault&);

}  // namespace fp

namespace port {

// Identity: the code segment the fatal report shows with a fault address.
std::uint16_t code_segment();

// Handles. Whether a standard handle is anything but the console device.
bool handle_redirected(int handle);
// Whether a standard handle is the null device.
bool handle_null_device(int handle);
// One byte of the redirected standard input, or nothing at its end.
std::optional<std::uint8_t> stdin_read_byte();
// Redirected standard output, one byte per call.
void stdout_write_byte(std::uint8_t byte);

// Keyboard. Prepares the keyboard and break handling; answers whether the keyboard is an enhanced
// one (ZANDRY's extra steps are its own, runtime/protmode/keyboard_steps.h).
bool keyboard_setup();
// No-wait request: takes the waiting keystroke from the buffer into `key`; false when none waits.
// The counting loop makes one per pass: its answer when none waits is kept short enough to inline.
bool key_request_nowait(Keystroke& key);
// Waiting request: waits until a keystroke arrives and takes it. `from_waiting_read` tells a
// keystroke that a read which blocked for it delivered (ZANDRY) from one a no-wait request took.
struct WaitedKeystroke {
  Keystroke key;
  bool from_waiting_read = false;
};
WaitedKeystroke key_request_wait();
// Puts back what keyboard_setup changed.
void keyboard_restore();

// Screen.
DisplayInfo display_query();
// The first screen operation: the run time's own text mode when asked, the cursor hidden, the
// terminal's scrolling kept to the text window (1-based rows). Returns the columns of the mode in
// force afterwards.
int screen_take_over(bool set_own_mode, int window_top, int window_bottom);
void screen_write(int row, int column, std::span<const std::uint8_t> text, std::uint8_t attribute);
void screen_set_cursor(int row, int column);
// Scrolls rows top..bottom (all columns) up by `lines`; lines = 0 blanks the whole block.
void screen_scroll_up(int top_row, int bottom_row, int columns, int lines, std::uint8_t attribute);
void screen_bell();
// Gives back the display as it was found (mode, scrolling, cursor shape), the cursor at the place.
void screen_restore(int cursor_row, int cursor_column);

// Messages: the run time's own texts (the fatal report, the exit prompt), one character per call.
void message_write_byte(std::uint8_t byte);

// Clock.
TimeOfDay time_of_day();

// Process: the last steps of the termination, then the exit with the status.
[[noreturn]] void exit_process(int status);

// Floating point.
bool coprocessor_present();
// Whether a coprocessor error waits for the next standalone wait (KOLVEX) or arrives at once.
bool fpu_errors_wait_for_standalone_wait();
// The handler runs in signal context; `divert_to` is where a diverted program continues.
void install_fpu_error_handler(fp::CoprocessorErrorHandler handler, void (*divert_to)());
void remove_fpu_error_handler();

// Start-up and termination steps.
// The process entry: runs the build's start-up sequence, then the main module's routine.
[[noreturn]] void program_start(const ModuleDescriptor& main_module);
// Before the fatal report is written.
void before_fatal_report();
// The pause, the typed-ahead keys discarded, one key waited for without echo.
void exit_prompt_wait();
// After the exit prompt's step, whether or not it was shown.
void after_exit_prompt();
// Puts back the handlers start-up replaced, only those it did replace.
void restore_handlers();

}  // namespace port
}  // namespace rt
