#pragma once
// The statements on each arithmetic path: one routine of the main module per path, chosen once by
// test_main. Neither returns.

namespace driver {

// On the emulator (test_driver.cpp).
[[noreturn]] void run_on_emulator();
// On the coprocessor, where the processor built for has one (coprocessor_path_x86_64.cpp).
// Elsewhere fp_init never chooses it, and this runs the emulator's routine
// (coprocessor_path_generic.cpp).
[[noreturn]] void run_on_coprocessor();

}  // namespace driver
