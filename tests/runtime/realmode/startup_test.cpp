// KOLVEX's start-up against the stand-in machine: every way it can fail, with the exact bytes of
// standard output and the status, and what termination puts back after each.
#include <gtest/gtest.h>

#include <string>

#include "platform/dos/interrupts.h"
#include "platform/dos/machine.h"
#include "tests/expected_texts.h"
#include "tests/runtime/startup_support.h"

namespace {

using expected_texts::kolvex::module_name;
using startup_test::banner;
using startup_test::matches;
using startup_test::pattern_for;
using startup_test::run_program;

constexpr std::uint32_t bios_timer = 0xF000FEA5;
constexpr std::uint32_t bios_keyboard = 0xF000E987;
constexpr std::uint32_t bios_tick = 0xF000FF53;

struct Case {
  const char* name;
  std::uint8_t dos_major = 6;
  std::uint8_t dos_minor = 22;
  std::uint16_t block_paragraphs = 0x7E00;
  std::uint16_t flags = 0;  // 0: the driver's own
  std::uint16_t frame_size = 0;
  std::string output;  // a regular expression for standard output (a file)
  std::uint8_t break_after = 1;  // DOS's Ctrl-Break checking at exit; BREAK=ON at start
};

const Case failure_cases[] = {
    {"DOS 1.x ends at once, silently", 1, 25, 0x7E00, 0, 0, "", 1},
    {"DOS 2.00 is too old", 2, 0, 0x7E00, 0, 0, "\r\nRequires DOS 2\\.10 or later\r\n", 1},
    {"DOS 2.01 is too old (minor version in decimal)", 2, 1, 0x7E00, 0, 0,
     "\r\nRequires DOS 2\\.10 or later\r\n", 1},
    {"DOS 2.10 runs", 2, 10, 0x7E00, 0, 0, banner, 1},
    {"DOS 2.11 runs", 2, 11, 0x7E00, 0, 0, banner, 1},
    {"a block too small for the stack", 6, 22, 0x0240 + 0x0100, 0, 0, "\r\nOut of memory\r\n",
     1},
    {"a block that only just holds the stack", 6, 22, 0x0240 + 0x01C1, 0, 0, banner, 1},
    {"conflicting module flags", 6, 22, 0x7E00, 0x000C, 0,
     "\r\nError during run-time initialization\r\n", 0},
    {"a frame the stack cannot hold", 6, 22, 0x7E00, 0, 0x07FF,
     "\r\nOut of stack space in module " + module_name + " at address 1F4A:0000\r\n", 1},
};

TEST(Startup, FailureReports) {
  for (const Case& c : failure_cases) {
    SCOPED_TRACE(c.name);
    dos::MachineDescription& m = dos::machine();
    m = dos::MachineDescription{};
    m.dos_major = c.dos_major;
    m.dos_minor = c.dos_minor;
    m.program_block_paragraphs = c.block_paragraphs;
    m.break_checking = 1;
    fake::Config config;
    config.stdin_kind = host::HandleKind::file;  // ends the driver at its first key wait
    config.stdout_kind = host::HandleKind::file;
    const rt::ModuleDescriptor module = startup_test::module_with(nullptr, c.flags, c.frame_size);
    const fake::Result result = run_program(config, module);
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(matches(result.stdout_bytes, pattern_for(c.output))) << result.stdout_bytes;
    // Handlers and vectors are back as found in every case.
    EXPECT_EQ(dos::get_divide_error_vector(), nullptr);
    EXPECT_EQ(dos::get_overflow_vector(), nullptr);
    EXPECT_EQ(dos::get_critical_error_vector(), nullptr);
    EXPECT_EQ(dos::get_vector(0x08), bios_timer);
    EXPECT_EQ(dos::get_vector(0x09), bios_keyboard);
    EXPECT_EQ(dos::get_vector(0x1C), bios_tick);
    EXPECT_EQ(dos::get_vector(0xEF), 0u);
    EXPECT_EQ(dos::get_vector(0xF0), 0u);
    // A start-up failure after the keyboard's set-up skips its restore; the others put BREAK back.
    EXPECT_EQ(m.break_checking, c.break_after);
    // The data group is at most 64 KB: the rest of the block went back to DOS.
    if (c.dos_major >= 2) {
      EXPECT_LE(dos::memory().memory_block_paragraphs, 0x0240 + 0x1000);
    }
  }
}

// The host could not start the keyboard: the core failure of a process short of space, before
// anything is set up, and status 255.
TEST(Startup, NoKeyboard) {
  dos::machine() = dos::MachineDescription{};
  fake::Config config;
  config.keyboard_fails = true;
  config.stdout_kind = host::HandleKind::file;
  const fake::Result result = run_program(config);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.stdout_bytes,
            "\r\nrun-time error R6009\r\n- not enough space for environment\r\n");
  EXPECT_EQ(dos::get_divide_error_vector(), nullptr);
}

// The interrupt controller's cascade line is unmasked on the AT family only.
TEST(Startup, CascadeOnlyOnAtFamily) {
  struct MaskCase {
    std::uint8_t model;
    std::uint8_t mask_after;
  };
  for (const MaskCase& c : {MaskCase{0xFC, 0xB8}, MaskCase{0xFE, 0xBC}, MaskCase{0xFF, 0xBC}}) {
    SCOPED_TRACE(c.model);
    dos::machine() = dos::MachineDescription{};
    dos::machine().model_byte = c.model;
    fake::Config config;
    config.stdin_kind = host::HandleKind::file;
    config.stdout_kind = host::HandleKind::file;
    EXPECT_EQ(run_program(config).status, 0);
    EXPECT_EQ(dos::read_pic_mask(), c.mask_after);
  }
}

// A DOS critical error during the program becomes the run-time error for its code and device.
dos::CriticalError critical_case;
void meet_critical_error() { dos::critical_error(critical_case); }

TEST(Startup, CriticalErrorTexts) {
  struct ErrorCase {
    std::uint8_t error;
    bool disk;
    std::uint8_t dos_major;
    const char* text;
  };
  const ErrorCase cases[] = {
      {0, true, 6, "Permission denied"},     {1, false, 6, "Device unavailable"},
      {2, true, 6, "Disk not ready"},        {2, false, 6, "Device timeout"},
      {7, true, 6, "Disk-media error"},      {7, false, 6, "Device I/O error"},
      {9, false, 6, "Out of paper"},         {10, false, 6, "Device fault"},
      {0x11, true, 6, "Permission denied"},  {0x11, true, 2, "Device I/O error"},
      {0x0C, false, 6, "Device I/O error"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.error) + (c.disk ? " disk" : " device"));
    dos::machine() = dos::MachineDescription{};
    dos::machine().dos_major = c.dos_major;
    dos::machine().dos_minor = 11;
    critical_case = {c.error, c.disk};
    fake::Config config;
    config.stdout_kind = host::HandleKind::file;
    const fake::Result result =
        run_program(config, startup_test::module_with(meet_critical_error));
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(matches(result.stdout_bytes, std::string("\r\n") + c.text + " in module " +
                                                 module_name + " at address 1F4A:[0-9A-F]{4}\r\n"))
        << result.stdout_bytes;
  }
}

}  // namespace
