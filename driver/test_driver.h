#pragma once
// The throughput test: the program's own logic, identical in both builds but for the texts and the
// module name that each build's module file gives.

#include "runtime/main_module.h"
#include "runtime/string.h"

namespace driver {

struct BuildTexts {
  rt::String banner;
  rt::String running_line;
};

// Defined by the build's module file (driver/kolvex, driver/zandry).
extern const BuildTexts build_texts;
extern const rt::ModuleDescriptor main_module;

// The module's main routine: announces the build, then runs and reports until Esc.
void test_main();
// Clears the module variables.
void zero_module_variables();

}  // namespace driver
