#include "runtime/main_module.h"

// The bounds of the main module's code, defined by the linker script runtime/main_module.ld that
// every program linking this unit is given (the section's own __start_/__stop_ symbols are missing
// under link-time optimisation with GNU ld).
extern "C" const char main_module_code_begin[];
extern "C" const char main_module_code_end[];

namespace rt {
namespace {

struct CodeRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

CodeRange main_module_code() {
  return {reinterpret_cast<std::uintptr_t>(main_module_code_begin),
          reinterpret_cast<std::uintptr_t>(main_module_code_end)};
}

}  // namespace

bool in_main_module(std::uintptr_t address) {
  const CodeRange code = main_module_code();
  return address >= code.begin && address < code.end;
}

std::uintptr_t main_module_offset(std::uintptr_t address) {
  return in_main_module(address) ? address - main_module_code().begin : 0;
}

}  // namespace rt
