#include "runtime/message_table.h"

#include <array>
#include <cstddef>

namespace rt {
namespace {

struct Entry {
  std::uint16_t id;
  std::string_view text;
};

constexpr Entry entries[] = {
    {error_message(error::syntax_error), "Syntax error"},
    {error_message(error::return_without_gosub), "RETURN without GOSUB"},
    {error_message(error::out_of_data), "Out of DATA"},
    {error_message(error::illegal_function_call), "Illegal function call"},
    {error_message(error::overflow), "Overflow"},
    {error_message(error::out_of_memory), "Out of memory"},
    {error_message(error::subscript_out_of_range), "Subscript out of range"},
    {error_message(error::duplicate_definition), "Duplicate definition"},
    {error_message(error::division_by_zero), "Division by zero"},
    {error_message(error::type_mismatch), "Type mismatch"},
    {error_message(error::out_of_string_space), "Out of string space"},
    {error_message(error::string_formula_too_complex), "String formula too complex"},
    {error_message(error::no_resume), "No RESUME"},
    {error_message(error::resume_without_error), "RESUME without error"},
    {error_message(error::device_timeout), "Device timeout"},
    {error_message(error::device_fault), "Device fault"},
    {error_message(error::out_of_paper), "Out of paper"},
    {error_message(error::case_else_expected), "CASE ELSE expected"},
    {error_message(error::variable_required), "Variable required"},
    {error_message(error::field_overflow), "FIELD overflow"},
    {error_message(error::internal_error), "Internal error"},
    {error_message(error::bad_file_name_or_number), "Bad file name or number"},
    {error_message(error::file_not_found), "File not found"},
    {error_message(error::bad_file_mode), "Bad file mode"},
    {error_message(error::file_already_open), "File already open"},
    {error_message(error::field_statement_active), "FIELD statement active"},
    {error_message(error::device_io_error), "Device I/O error"},
    {error_message(error::file_already_exists), "File already exists"},
    {error_message(error::bad_record_length), "Bad record length"},
    {error_message(error::disk_full), "Disk full"},
    {error_message(error::input_past_end_of_file), "Input past end of file"},
    {error_message(error::bad_record_number), "Bad record number"},
    {error_message(error::bad_file_name), "Bad file name"},
    {error_message(error::too_many_files), "Too many files"},
    {error_message(error::device_unavailable), "Device unavailable"},
    {error_message(error::communication_buffer_overflow), "Communication-buffer overflow"},
    {error_message(error::permission_denied), "Permission denied"},
    {error_message(error::disk_not_ready), "Disk not ready"},
    {error_message(error::disk_media_error), "Disk-media error"},
    {error_message(error::advanced_feature_unavailable), "Advanced feature unavailable"},
    {error_message(error::rename_across_disks), "Rename across disks"},
    {error_message(error::path_file_access_error), "Path/File access error"},
    {error_message(error::path_not_found), "Path not found"},
    {error_message(error::unprintable), "Unprintable error"},
    {message::redo_from_start, "Redo from start"},
    {message::bytes_free, "Bytes free\r"},
    {message::random_number_seed, "Random-number seed (-32768 to 32767)"},
    {message::hit_any_key, "Hit any key to return to system"},
    {message::in_word, " in "},
    {message::of_word, " of "},
    {message::line_word, "line "},
    {message::module_word, "module "},
    {message::at_address, " at address "},
    {message::break_notice, "*Break*"},
    {error::string_space_corrupt, "String space corrupt"},
    {error::error_in_exe_file, "Error in EXE file"},
    {error::stop, "STOP"},
    {error::out_of_stack_space, "Out of stack space"},
    {error::no_line_number, "No line number in "},
    {error::requires_dos_2_10, "Requires DOS 2.10 or later"},
    {error::initialization_error, "Error during run-time initialization"},
    {error::out_of_memory_at_start, "Out of memory"},
    {error::dos_memory_arena_error, "DOS memory-arena error"},
    {error::far_heap_corrupt, "Far heap corrupt"},
    {core_failure_message(core_failure::stack_overflow), "R6000\r\n- stack overflow\r\n"},
    {core_failure_message(core_failure::floating_point_not_loaded),
     "R6002\r\n- floating point not loaded\r\n"},
    {core_failure_message(core_failure::integer_divide_by_zero),
     "R6003\r\n- integer divide by 0\r\n"},
    {core_failure_message(core_failure::no_space_for_arguments),
     "R6008\r\n- not enough space for arguments\r\n"},
    {core_failure_message(core_failure::no_space_for_environment),
     "R6009\r\n- not enough space for environment\r\n"},
    {core_failure_message(core_failure::illegal_near_pointer),
     "R6012\r\n- illegal near pointer use\r\n"},
    {core_failure_message(core_failure::illegal_far_pointer),
     "R6013\r\n- illegal far pointer use\r\n"},
    {core_failure_message(core_failure::control_break), "R6014\r\n- control-BREAK encountered\r\n"},
    {core_failure_message(core_failure::unexpected_interrupt),
     "R6015\r\n- unexpected interrupt\r\n"},
    {message::core_failure_heading, "\r\nrun-time error "},
};

constexpr std::string_view marker = "<<FMSG>>";

constexpr std::size_t stored_size() {
  std::size_t size = marker.size() + 2;
  for (const Entry& e : entries) size += 2 + e.text.size() + 1;
  return size;
}

constexpr std::array<std::uint8_t, stored_size()> build_table() {
  std::array<std::uint8_t, stored_size()> table{};
  std::size_t at = 0;
  for (char c : marker) table[at++] = static_cast<std::uint8_t>(c);
  for (const Entry& e : entries) {
    table[at++] = static_cast<std::uint8_t>(e.id & 0xFF);
    table[at++] = static_cast<std::uint8_t>(e.id >> 8);
    for (char c : e.text) table[at++] = static_cast<std::uint8_t>(c);
    table[at++] = 0;
  }
  table[at++] = 0xFF;
  table[at++] = 0xFF;
  return table;
}

constexpr auto stored_table = build_table();

}  // namespace

std::span<const std::uint8_t> message_table() { return stored_table; }

std::optional<std::string_view> message_text(std::uint16_t id) {
  std::size_t at = marker.size();
  for (;;) {
    const auto entry_id =
        static_cast<std::uint16_t>(stored_table[at] | (stored_table[at + 1] << 8));
    if (entry_id == 0xFFFF) return std::nullopt;
    const std::size_t text_start = at + 2;
    std::size_t text_end = text_start;
    while (stored_table[text_end] != 0) ++text_end;
    if (entry_id == id) {
      return std::string_view(reinterpret_cast<const char*>(stored_table.data() + text_start),
                              text_end - text_start);
    }
    at = text_end + 1;
  }
}

}  // namespace rt
