// The processor's integer divide error, which x86-64 traps (other processors give a result).
#include <gtest/gtest.h>

#include "tests/runtime/startup_support.h"

namespace {

// A main-module routine whose integer division by zero traps.
MAIN_MODULE_CODE void divide_by_zero() {
  asm volatile("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" ::
                   : "eax", "ecx", "edx");
}

// An integer divide error in the main module is reported as error 11, division by zero.
TEST(Exit, IntegerDivideIsError11) {
  fake::Config config;
  config.stdout_kind = host::HandleKind::file;
  const rt::ModuleDescriptor module = startup_test::module_with(divide_by_zero);
  const fake::Result result = startup_test::run_program(config, module);
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(startup_test::matches(result.stdout_bytes,
                                    "\r\n" + startup_test::division_line_pattern() + "\r\n"))
      << result.status << " [" << result.stdout_bytes << "]";
}

}  // namespace
