#pragma once
// Running a build in-process from its process entry, with the test driver or a stand-in main
// module that fails in a chosen way.

#include <regex>
#include <string>

#include "driver/test_driver.h"
#include "runtime/main_module.h"
#include "runtime/port.h"
#include "tests/expectations.h"
#include "tests/fake_host/fake_host.h"

namespace startup_test {

inline fake::Result run_program(const fake::Config& config,
                                const rt::ModuleDescriptor& module = driver::main_module) {
  fake::reset(config);
  return fake::run([&module] { rt::port::program_start(module); });
}

// The driver's module with another entry, flags word or frame size.
inline rt::ModuleDescriptor module_with(void (*entry)(), std::uint16_t flags = 0,
                                        std::uint16_t frame_size = 0) {
  rt::ModuleDescriptor module = driver::main_module;
  if (entry != nullptr) module.entry = entry;
  if (flags != 0) module.flags = flags;
  module.frame_size = frame_size;
  return module;
}

// The text as a regular expression that matches it literally.
inline std::string literal(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

// An expected standard output, as a regular expression in which `banner` stands for the build's
// banner line (a run that reaches the driver ends at its first key wait).
inline const std::string banner = "{banner}";

inline std::string pattern_for(std::string output) {
  const std::size_t at = output.find(banner);
  if (at != std::string::npos) {
    output.replace(at, banner.size(), literal(session::expected.banner) + "\r\n");
  }
  return output;
}

// The line of the fatal report of a division by zero in the main module, as a regular expression.
inline std::string division_line_pattern() {
  return "Division by zero in module " + session::expected.module_name + " at address " +
         (session::expected.module_name[0] == 'K' ? "1F4A" : "0047") + ":[0-9A-F]{4}";
}

inline bool matches(const std::string& text, const std::string& pattern) {
  return std::regex_match(text, std::regex(pattern));
}

}  // namespace startup_test
