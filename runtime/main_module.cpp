#include "runtime/main_module.h"

// The linker brackets a section whose name is a C identifier with these two symbols. Under
// link-time optimisation GNU ld defines none: another way of finding the bounds (a linker script's
// symbols, say) then replaces main_module_code() alone.
extern "C" const char __start_driver_code[];
extern "C" const char __stop_driver_code[];

namespace rt {
namespace {

struct CodeRange {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
};

CodeRange main_module_code() {
  return {reinterpret_cast<std::uintptr_t>(__start_driver_code),
          reinterpret_cast<std::uintptr_t>(__stop_driver_code)};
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
