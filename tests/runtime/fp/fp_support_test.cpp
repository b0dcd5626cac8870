// One build's floating-point support over the fake host: NO87 and the machine's answer choose the
// path; on either path the exceptions that 0x1332 leaves unmasked become run-time errors, delivered
// where the build delivers them; the run stopped before the clock advances ends in error 11.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/test_driver.h"
#include "fpu_paths.h"  // tests/runtime/fp/cpu/<processor>/
#include "platform/host/host.h"
#include "runtime/fp/fp_errors.h"
#include "runtime/fp/fp_support.h"
#include "runtime/fp/pow.h"
#include "runtime/main_module.h"
#include "runtime/port.h"
#include "runtime/termination.h"
#include "tests/expected_texts.h"
#include "tests/runtime/fp/program.h"

namespace {

using expected_texts::exit_prompt;
using expected_texts::report_label;
using fp_test::run_program;

class FpPath : public ::testing::Test {
 protected:
  void TearDown() override { fp_test::use_host_coprocessor_answer(); }
};

struct No87Case {
  const char* name;
  std::vector<std::string> environment;
  bool machine_coprocessor;
  std::string echo;
  bool coprocessor_used;
};

const No87Case no87_cases[] = {
    {"value_echoed_after_its_blanks", {"NO87=   no coprocessor"}, true, "no coprocessor\r\n", false},
    {"empty_value_silent", {"NO87="}, true, "", false},
    {"blank_value_silent", {"NO87=    "}, true, "", false},
    {"trailing_blanks_kept", {"NO87=x  "}, true, "x  \r\n", false},
    {"among_other_entries", {"PATH=C:\\", "NO87=yes", "COMSPEC=C:\\COMMAND.COM"}, true, "yes\r\n",
     false},
    {"only_the_first_of_two", {"NO87=first", "NO87=second"}, true, "first\r\n", false},
    {"small_letters_not_recognised", {"no87=yes", "No87=yes"}, true, "", true},
    {"character_before_the_name", {"XNO87=yes", " NO87=yes"}, true, "", true},
    {"character_before_the_equals", {"NO87 =yes", "NO87X=yes", "NO87"}, true, "", true},
    {"after_the_end_of_the_block", {"PATH=C:\\", "", "NO87=late"}, true, "", true},
    {"no_coprocessor_on_the_machine", {"PATH=C:\\"}, false, "", false},
    {"no87_without_asking_the_machine", {"NO87=on"}, false, "on\r\n", false},
};

// NO87 and the machine's answer choose the path; a processor without an x87 runs on the emulator
// whatever the machine answers.
TEST_F(FpPath, ChosenByNo87AndMachine) {
  const bool x87 = host::cpu_has_coprocessor();
  for (const No87Case& c : no87_cases) {
    SCOPED_TRACE(c.name);
    fp_test::set_machine_coprocessor(c.machine_coprocessor);
    fake::Config config;
    config.environment = c.environment;
    bool used = !c.coprocessor_used;
    static bool* seen;
    seen = &used;
    const fp_test::Outcome outcome =
        run_program(config, [] { *seen = rt::fp::coprocessor_in_use(); });
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.stdout_bytes, c.echo);
    EXPECT_EQ(used, c.coprocessor_used && x87);
  }
}

// Without NO87 the stand-in asks the processor: x86-64 runs on its x87, a processor without one
// (aarch64, say) on the emulator.
TEST_F(FpPath, ProcessorAnswers) {
  fp_test::use_host_coprocessor_answer();
  static bool used;
  used = !host::cpu_has_coprocessor();
  const fp_test::Outcome outcome = run_program({}, [] { used = rt::fp::coprocessor_in_use(); });
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.stdout_bytes, "");
  EXPECT_EQ(used, host::cpu_has_coprocessor());
}

// Statements run on the path fp_init chose, as the driver runs its own.
enum class Statement { zero_by_zero, one_by_zero, square_root_of_minus_one, two_faults_then_wait,
                       overflow_on_store, load_of_signalling_nan, no_fault };

const float zero = 0.0f;
const float one = 1.0f;
const float minus_one = -1.0f;
const float largest = 0x1.fffffep127f;
const float signalling_nan = std::bit_cast<float>(0x7F800001u);
float out = 0.0f;
float second_out = 0.0f;
volatile bool reached_wait = false;

template <class Fpu>
void run_statement(Statement statement) {
  switch (statement) {
    case Statement::zero_by_zero:
      Fpu::store(out, Fpu::divide(Fpu::load(zero), Fpu::load(zero)));
      break;
    case Statement::one_by_zero:
      Fpu::store(out, Fpu::divide(Fpu::load(one), Fpu::load(zero)));
      break;
    case Statement::square_root_of_minus_one:
      Fpu::store(out, Fpu::square_root(Fpu::load(minus_one)));
      break;
    case Statement::two_faults_then_wait:
      Fpu::store(out, Fpu::divide(Fpu::load(zero), Fpu::load(zero)));
      Fpu::store(second_out, Fpu::divide(Fpu::load(one), Fpu::load(zero)));
      break;
    case Statement::overflow_on_store:
      Fpu::store(out, Fpu::multiply(Fpu::load(largest), Fpu::add(Fpu::load(one), Fpu::load(one))));
      break;
    case Statement::load_of_signalling_nan:
      Fpu::store(out, Fpu::load(signalling_nan));
      break;
    case Statement::no_fault:
      Fpu::store(out, Fpu::add(Fpu::load(one), Fpu::load(one)));
      break;
  }
  reached_wait = true;
  Fpu::wait();
}

constexpr std::uint16_t not_checked = 0xFFFF;

struct ErrorCase {
  const char* name;
  Statement statement;
  std::uint16_t coprocessor_error;
  std::uint16_t emulator_error;
};

const ErrorCase error_cases[] = {
    {"zero_by_zero_is_overflow", Statement::zero_by_zero, 6, 6},
    {"division_by_zero", Statement::one_by_zero, 11, 11},
    {"square_root_of_negative_is_illegal_call", Statement::square_root_of_minus_one, 5, 5},
    {"first_code_wins", Statement::two_faults_then_wait, 6, 6},
    {"single_overflow_on_store", Statement::overflow_on_store, 6, 6},
    // The emulator reports an invalid load. The coprocessor drops it, but an unmasked exception
    // leaves its stack unchanged, so the store that follows meets an empty register.
    {"load_of_signalling_nan", Statement::load_of_signalling_nan, not_checked, 6},
    {"no_fault", Statement::no_fault, 0, 0},
};

// On every path the unmasked exceptions become run-time errors.
TEST_F(FpPath, ExceptionsToErrors) {
  fp_test::for_each_path([]<class Fpu>(bool coprocessor) {
    for (const ErrorCase& c : error_cases) {
      SCOPED_TRACE(std::string(c.name) + (coprocessor ? " on the coprocessor" : " emulated"));
      fp_test::set_machine_coprocessor(coprocessor);
      static Statement statement;
      statement = c.statement;
      reached_wait = false;
      bool used = !coprocessor;
      static bool* seen;
      seen = &used;
      const fp_test::Outcome outcome = run_program({}, [] {
        *seen = rt::fp::coprocessor_in_use();
        run_statement<Fpu>(statement);
      });
      EXPECT_EQ(used, coprocessor);
      EXPECT_EQ(outcome.status, 0);
      const std::uint16_t error = coprocessor ? c.coprocessor_error : c.emulator_error;
      if (error == not_checked) continue;
      EXPECT_EQ(outcome.error, error);
      // KOLVEX's coprocessor errors wait for the standalone wait; everywhere else they arrive at
      // the operation (a store's own exception reaches the x87 only at the wait after it).
      if (c.statement == Statement::overflow_on_store) continue;
      const bool waits = coprocessor && fp_test::errors_wait_for_standalone_wait;
      EXPECT_EQ(reached_wait, error == 0 || waits);
    }
  });
}

// pow of a NaN base and a NaN exponent, loaded exactly (a load of the working format raises
// nothing): both are examined as not-a-number, so pow takes its out-of-line cells, where their sum
// raises the invalid operation when either is signalling.
struct NanPair {
  std::uint64_t base;
  std::uint64_t exponent;
};
NanPair nan_pair{};

template <class Fpu>
[[gnu::always_inline]] inline void pow_of_nans() {
  const auto base = Fpu::from_bits(nan_pair.base, 0x7FFF);
  const auto exponent = Fpu::from_bits(nan_pair.exponent, 0x7FFF);
  Fpu::store(out, rt::fp::pow<Fpu>(base, exponent));
  Fpu::wait();
}
// In the main module's code, on the path fp_init chose.
MAIN_MODULE_CODE void pow_of_nans_on_chosen_path() {
  fp_test::on_chosen_path([]<class Fpu>() __attribute__((always_inline)) { pow_of_nans<Fpu>(); });
}

template <class Fpu>
std::uintptr_t out_of_line_cells() {
  return reinterpret_cast<std::uintptr_t>(&rt::fp::pow_steps::other_cases<Fpu>);
}

// The address a report names: its offset ("at address SSSS:OOOO" ends the line) from the start of
// the main module's code.
std::uintptr_t reported_place(const std::string& report) {
  const auto known = reinterpret_cast<std::uintptr_t>(&pow_of_nans_on_chosen_path);
  const std::uintptr_t start = known - rt::main_module_offset(known);
  return start + std::stoul(report.substr(report.rfind(':') + 1, 4), nullptr, 16);
}

// pow of two NaNs of which one at least is signalling: the invalid operation of their sum comes
// before pow's domain condition, so every path (KOLVEX's coprocessor, which holds it back for a
// wait, too) reports error 6 rather than 5, and at the main module's call of pow's out-of-line
// cells, where it was raised.
TEST_F(FpPath, PowNanSumIsInvalid) {
  constexpr std::uint64_t quiet = 0xC000000000000001ull, signalling = 0xA000000000000000ull;
  const NanPair pairs[] = {{quiet, signalling}, {signalling, quiet}, {signalling, signalling}};
  fp_test::for_each_path([&]<class Fpu>(bool coprocessor) {
    for (const NanPair& pair : pairs) {
      SCOPED_TRACE(std::string(coprocessor ? "on the coprocessor, " : "emulated, ") +
                   std::to_string(pair.base >> 60) + " " + std::to_string(pair.exponent >> 60));
      fp_test::set_machine_coprocessor(coprocessor);
      nan_pair = pair;
      const fp_test::Outcome outcome = run_program({}, pow_of_nans_on_chosen_path);
      EXPECT_EQ(outcome.error, 6);
      const std::uintptr_t place = reported_place(outcome.stdout_bytes);
      EXPECT_TRUE(rt::in_main_module(place)) << outcome.stdout_bytes;
      EXPECT_TRUE(fp_test::follows_call_of(place, out_of_line_cells<Fpu>()))
          << outcome.stdout_bytes;
    }
  });
}

// The driver itself, stopped before the clock advances: one pass, then a report whose rate divides
// by zero seconds, on each path (on a machine with a coprocessor, and with NO87).
TEST_F(FpPath, InstantStopDivZero) {
  for (const bool no87 : {false, true}) {
    SCOPED_TRACE(no87 ? "emulated" : "on the machine's coprocessor");
    fp_test::set_machine_coprocessor(true);
    fake::Config config;
    if (no87) config.environment = {"NO87="};
    config.keys = {fake::key('a'), fake::key('x'), fake::key('t')};
    config.later_keys = {fake::key('k')};
    fake::reset(config);
    const fake::Result result = fake::run([] { rt::port::program_start(driver::main_module); });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(rt::fp::coprocessor_in_use(), false);  // fp_terminate has run
    EXPECT_EQ(rt::run_state.error_code, 11);
    EXPECT_EQ(fake::row(4), report_label + " 1  0");
    const std::string prefix =
        std::string("Division by zero in module ") + fp_test::module_name + " at address ";
    const std::string error = fake::row(5);
    ASSERT_EQ(error.rfind(prefix, 0), 0u) << error;
    // The place lies in the main module: an offset into the driver's code, not the null offset.
    EXPECT_NE(error.substr(prefix.size() + 5), "0000") << error;
    EXPECT_EQ(fake::row(7), exit_prompt);
  }
}

// An emulated run reports as a run on the coprocessor does.
TEST_F(FpPath, EmulatorReportsAlike) {
  for (const bool no87 : {false, true}) {
    SCOPED_TRACE(no87 ? "emulated" : "on the coprocessor");
    fake::Config config;
    if (no87) config.environment = {"NO87="};
    config.time_step_hundredths = 125;
    config.keys = {fake::key('a'), fake::key('x'), fake::key(27)};
    fake::reset(config);
    const fake::Result result = fake::run([] { rt::port::program_start(driver::main_module); });
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fake::row(4), report_label + " 1  1.25  .8");
  }
}

}  // namespace
