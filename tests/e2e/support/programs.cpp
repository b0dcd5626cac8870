#include "tests/e2e/support/programs.h"

#include "tests/expected_texts.h"

namespace e2e {

// KOLVEX_PATH and ZANDRY_PATH are the executables in the build tree, and PROGRAM_EMULATOR the
// words of the emulator's command before them (empty but for a cross build), each a string literal
// and a comma; defined for this file alone.
const std::array<Program, 2> programs{{
    {"kolvex",
     {PROGRAM_EMULATOR KOLVEX_PATH},
     expected_texts::kolvex::banner,
     expected_texts::kolvex::running_line,
     expected_texts::kolvex::module_name},
    {"zandry",
     {PROGRAM_EMULATOR ZANDRY_PATH},
     expected_texts::zandry::banner,
     expected_texts::zandry::running_line,
     expected_texts::zandry::module_name},
}};

}  // namespace e2e
