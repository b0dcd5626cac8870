#pragma once
// The run time's messages: one table of 16-bit identifiers and texts, kept in its stored form (the
// marker "<<FMSG>>", then each entry as its identifier low byte first, its text and a zero byte,
// then the identifier 0xFFFF). The identifier's high byte tells how a message is reported; the
// names of every error number and identifier the run time raises or shows are here.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "runtime/fp/fp_errors.h"

namespace rt {

// Run-time error numbers (1-255), then the identifiers run_error reports like them. The three the
// floating-point support raises are named with its report, in runtime/fp/fp_errors.h.
namespace error {
inline constexpr std::uint16_t syntax_error = 2;
inline constexpr std::uint16_t return_without_gosub = 3;
inline constexpr std::uint16_t out_of_data = 4;
// illegal_function_call = 5: runtime/fp/fp_errors.h
// overflow = 6: runtime/fp/fp_errors.h
inline constexpr std::uint16_t out_of_memory = 7;
inline constexpr std::uint16_t subscript_out_of_range = 9;
inline constexpr std::uint16_t duplicate_definition = 10;
// division_by_zero = 11: runtime/fp/fp_errors.h
inline constexpr std::uint16_t type_mismatch = 13;
inline constexpr std::uint16_t out_of_string_space = 14;
inline constexpr std::uint16_t string_formula_too_complex = 16;
inline constexpr std::uint16_t no_resume = 19;
inline constexpr std::uint16_t resume_without_error = 20;
inline constexpr std::uint16_t device_timeout = 24;
inline constexpr std::uint16_t device_fault = 25;
inline constexpr std::uint16_t out_of_paper = 27;
inline constexpr std::uint16_t case_else_expected = 39;
inline constexpr std::uint16_t variable_required = 40;
inline constexpr std::uint16_t field_overflow = 50;
inline constexpr std::uint16_t internal_error = 51;
inline constexpr std::uint16_t bad_file_name_or_number = 52;
inline constexpr std::uint16_t file_not_found = 53;
inline constexpr std::uint16_t bad_file_mode = 54;
inline constexpr std::uint16_t file_already_open = 55;
inline constexpr std::uint16_t field_statement_active = 56;
inline constexpr std::uint16_t device_io_error = 57;
inline constexpr std::uint16_t file_already_exists = 58;
inline constexpr std::uint16_t bad_record_length = 59;
inline constexpr std::uint16_t disk_full = 61;
inline constexpr std::uint16_t input_past_end_of_file = 62;
inline constexpr std::uint16_t bad_record_number = 63;
inline constexpr std::uint16_t bad_file_name = 64;
inline constexpr std::uint16_t too_many_files = 67;
inline constexpr std::uint16_t device_unavailable = 68;
inline constexpr std::uint16_t communication_buffer_overflow = 69;
inline constexpr std::uint16_t permission_denied = 70;
inline constexpr std::uint16_t disk_not_ready = 71;
inline constexpr std::uint16_t disk_media_error = 72;
inline constexpr std::uint16_t advanced_feature_unavailable = 73;
inline constexpr std::uint16_t rename_across_disks = 74;
inline constexpr std::uint16_t path_file_access_error = 75;
inline constexpr std::uint16_t path_not_found = 76;
inline constexpr std::uint16_t unprintable = 255;

inline constexpr std::uint16_t string_space_corrupt = 0x9000;
inline constexpr std::uint16_t error_in_exe_file = 0x9005;
inline constexpr std::uint16_t stop = 0x9006;
inline constexpr std::uint16_t out_of_stack_space = 0x9007;
inline constexpr std::uint16_t no_line_number = 0x9400;
inline constexpr std::uint16_t requires_dos_2_10 = 0x9800;
inline constexpr std::uint16_t initialization_error = 0x9801;
inline constexpr std::uint16_t out_of_memory_at_start = 0x9802;
inline constexpr std::uint16_t dos_memory_arena_error = 0x9803;
inline constexpr std::uint16_t far_heap_corrupt = 0x9804;

// The report of a code: below first_without_in, " in module", its name and the place follow the
// text; below first_start_up_error, "module", its name and the place. From there on (the
// start-up's own failures) the text stands alone, and termination skips the console and keyboard.
inline constexpr std::uint16_t first_without_in = 0x9400;
inline constexpr std::uint16_t first_start_up_error = 0x9800;
}  // namespace error

// The identifier of an error number's message.
constexpr std::uint16_t error_message(std::uint16_t number) {
  return static_cast<std::uint16_t>(0x1000 | number);
}

// The parts of the reports and prompts.
namespace message {
inline constexpr std::uint16_t redo_from_start = 0x8000;
inline constexpr std::uint16_t bytes_free = 0x8001;
inline constexpr std::uint16_t random_number_seed = 0x8006;
inline constexpr std::uint16_t hit_any_key = 0x8007;
inline constexpr std::uint16_t in_word = 0x8008;      // " in "
inline constexpr std::uint16_t of_word = 0x8009;      // " of "
inline constexpr std::uint16_t line_word = 0x800A;    // "line "
inline constexpr std::uint16_t module_word = 0x800B;  // "module "
inline constexpr std::uint16_t at_address = 0x800C;
inline constexpr std::uint16_t break_notice = 0x800D;  // "*Break*"
inline constexpr std::uint16_t core_failure_heading = 0x9AFF;
}  // namespace message

// Core failures: n of the messages 0x9A00 + n.
namespace core_failure {
inline constexpr std::uint8_t stack_overflow = 0;
inline constexpr std::uint8_t floating_point_not_loaded = 2;
inline constexpr std::uint8_t integer_divide_by_zero = 3;
inline constexpr std::uint8_t no_space_for_arguments = 8;
inline constexpr std::uint8_t no_space_for_environment = 9;
inline constexpr std::uint8_t illegal_near_pointer = 12;
inline constexpr std::uint8_t illegal_far_pointer = 13;
inline constexpr std::uint8_t control_break = 14;
inline constexpr std::uint8_t unexpected_interrupt = 15;
}  // namespace core_failure

// The identifier of core failure n's message.
constexpr std::uint16_t core_failure_message(std::uint8_t n) {
  return static_cast<std::uint16_t>(0x9A00 + n);
}

// The whole stored table, marker included.
std::span<const std::uint8_t> message_table();

// The text of the first entry with the identifier, scanning from the first entry.
std::optional<std::string_view> message_text(std::uint16_t id);

}  // namespace rt
