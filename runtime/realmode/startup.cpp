// KOLVEX's composition root: the one file of its port that calls both the run time and the DOS
// stand-in. It runs the start-up sequence, turning what the machine reports (a trap, a critical
// error) into the run time's errors, and the termination steps that are KOLVEX's own. Every step
// that changes the machine records what it found, so that termination undoes exactly the steps
// that ran.
#include "platform/dos/dos.h"
#include "platform/dos/interrupts.h"
#include "platform/dos/machine.h"
#include "platform/dos/video.h"
#include "platform/host/host.h"
#include "runtime/console_state.h"
#include "runtime/fp/fp_support.h"
#include "runtime/keyboard.h"
#include "runtime/message_table.h"
#include "runtime/port.h"
#include "runtime/startup.h"
#include "runtime/termination.h"

namespace rt::port {
namespace {

// The program's layout: the data group begins this many paragraphs after the PSP (PSP and code
// before it); within the group, initialised data and BSS, then the stack up to stack_end.
constexpr std::uint16_t data_group_start = 0x0240;
constexpr std::uint16_t data_group_maximum = 0x1000;  // 64 KB
constexpr std::size_t stack_bytes = 0x0800;
constexpr std::size_t stack_end = 0x1C00;
// What the start-up itself has taken of the stack when the main module is entered.
constexpr std::size_t startup_stack_use = 0x0040;
// DOS versions as run_state keeps them: major in the high byte.
constexpr std::uint16_t dos_2_10 = 0x020A;
constexpr std::uint16_t dos_3_00 = 0x0300;

struct VectorRecord {
  bool entry_saved = false;
  dos::TrapHandler divide_at_entry = nullptr;  // vector 0 before the early handler
  bool replaced = false;                       // vectors 0, 4 and 24h replaced
  dos::TrapHandler divide = nullptr;
  dos::TrapHandler overflow = nullptr;
  dos::CriticalErrorHandler critical = nullptr;
  bool copied = false;  // vectors 9 and 8 copied into EFh and F0h
  std::uint32_t user_ef = 0;
  std::uint32_t user_f0 = 0;
  std::uint32_t timer_tick = 0;  // 1Ch
};
VectorRecord vectors;

[[noreturn]] void early_divide_error(std::uintptr_t /*address*/) {
  core_error(core_failure::integer_divide_by_zero);
}

[[noreturn]] void divide_error(std::uintptr_t address) {
  run_error(error::division_by_zero, address);
}

[[noreturn]] void overflow_trap(std::uintptr_t address) {
  run_error(run_state.main_frame_current ? error::overflow : error::illegal_function_call, address);
}

bool resetting_disk = false;

// A device failure during a DOS call becomes a run-time error; the decision never goes back to DOS.
dos::CriticalAction critical_error(const dos::CriticalError& failure) {
  namespace critical = dos::critical;
  if (resetting_disk) return dos::CriticalAction::ignore;
  switch (failure.error) {
    case critical::write_protected:  // the disk is reset first
      resetting_disk = true;
      dos::disk_reset();
      resetting_disk = false;
      run_error(error::permission_denied);
    case critical::unknown_unit:
      run_error(error::device_unavailable);
    case critical::not_ready:
      run_error(failure.disk ? error::disk_not_ready : error::device_timeout);
    case critical::unknown_media:
      if (failure.disk) run_error(error::disk_media_error);
      break;
    case critical::out_of_paper:
      run_error(error::out_of_paper);
    case critical::write_fault:
      run_error(error::device_fault);
    case critical::sharing_violation:
    case critical::lock_violation:
      if (run_state.system_version >= dos_3_00) run_error(error::permission_denied);
      break;
    default:
      break;
  }
  run_error(error::device_io_error);
}

void install_early_divide_handler() {
  vectors.divide_at_entry = dos::get_divide_error_vector();
  vectors.entry_saved = true;
  dos::set_divide_error_vector(early_divide_error);
}

void replace_handlers() {
  vectors.divide = dos::get_divide_error_vector();
  vectors.overflow = dos::get_overflow_vector();
  vectors.critical = dos::get_critical_error_vector();
  vectors.replaced = true;
  dos::set_divide_error_vector(divide_error);
  dos::set_overflow_vector(overflow_trap);
  dos::set_critical_error_vector(critical_error);
}

void identify_machine() {
  const std::uint8_t model = dos::machine().model_byte;  // F000:FFFE
  (void)dos::equipment_list();
  // The AT family: the slave controller's requests reach the processor only through the cascade
  // line; it is left unmasked at the end.
  if (model == 0xFC) dos::write_pic_mask(dos::read_pic_mask() & ~0x04);
  vectors.user_ef = dos::get_vector(0xEF);
  vectors.user_f0 = dos::get_vector(0xF0);
  vectors.timer_tick = dos::get_vector(0x1C);
  vectors.copied = true;
  dos::set_vector(0xEF, dos::get_vector(0x09));
  dos::set_vector(0xF0, dos::get_vector(0x08));
}

// The data group gets at most 64 KB; the rest of the program's block goes back to DOS. Returns the
// group's size in bytes.
std::size_t size_data_group() {
  const std::uint16_t block = dos::machine().program_block_paragraphs;
  const std::uint16_t room = block > data_group_start ? block - data_group_start : 0;
  const std::uint16_t group = room < data_group_maximum ? room : data_group_maximum;
  dos::resize_memory_block(static_cast<std::uint16_t>(data_group_start + group));
  return std::size_t{group} * 16;
}

}  // namespace

void program_start(const ModuleDescriptor& main_module) {
  const bool keyboard_up = dos::power_on();
  reset_run_time_state(main_module);
  vectors = VectorRecord{};
  resetting_disk = false;

  // A machine without its keyboard (a process short of memory cannot start the host's keyboard
  // source) cannot run the program: the core failure for a process short of space, before
  // anything is set up.
  if (!keyboard_up) {
    write_core_failure(core_failure::no_space_for_environment);
    dos::terminate(255);
  }

  const dos::Version version = dos::get_version();
  if (version.major < 2) dos::terminate_old();

  const std::size_t data_group_bytes = size_data_group();

  main_module.zero_variables();
  fp::fp_reset();

  run_state.system_version = static_cast<std::uint16_t>(version.major << 8 | version.minor);
  install_early_divide_handler();
  fp::fp_init(host::environment());

  // First group of initialisers.
  if (run_state.system_version < dos_2_10) run_error(error::requires_dos_2_10);
  const std::uint16_t ored_flags = main_module.flags;
  replace_handlers();
  identify_machine();
  console_init();
  if (data_group_bytes <= stack_end) run_error(error::out_of_memory_at_start);
  detect_redirection();
  keyboard_init();

  // Second group: the string storage needs no set-up (strings are kept by value).
  main_module.zero_variables();
  fp::fp_reset();

  check_module_flags(ored_flags);
  enter_main_module(main_module, stack_bytes - startup_stack_use);
}

void before_fatal_report() {}

void exit_prompt_wait() {
  // A counted pause of 200 x 1000 steps, then the typed-ahead keys are discarded and one key read.
  for (int outer = 0; outer < 200; ++outer) {
    for (int inner = 0; inner < 1000; ++inner) asm volatile("");
  }
  dos::flush_and_read_key();
}

void after_exit_prompt() {}

void restore_handlers() {
  if (vectors.replaced) {
    dos::set_divide_error_vector(vectors.divide);
    dos::set_overflow_vector(vectors.overflow);
    dos::set_critical_error_vector(vectors.critical);
    vectors.replaced = false;
  }
  if (vectors.copied) {
    // The timer (request 0) stays masked while its vectors are inconsistent.
    const std::uint8_t mask = dos::read_pic_mask();
    dos::write_pic_mask(mask | 0x01);
    dos::set_vector(0x1C, vectors.timer_tick);
    dos::set_vector(0x09, dos::get_vector(0xEF));
    dos::set_vector(0xEF, vectors.user_ef);
    dos::set_vector(0xF0, vectors.user_f0);
    dos::write_pic_mask(mask);
    vectors.copied = false;
  }
}

// Last, the divide-error vector as it was at entry.
void exit_process(int status) {
  if (vectors.entry_saved) {
    dos::set_divide_error_vector(vectors.divide_at_entry);
    vectors.entry_saved = false;
  }
  dos::terminate(static_cast<std::uint8_t>(status));
}

}  // namespace rt::port
