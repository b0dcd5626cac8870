#pragma once
// The programs the end-to-end tests run: each one's name, the path of its executable in the build
// tree, and the texts it is expected to show. Every end-to-end test takes its programs from here,
// iterating over `programs` or instantiating its suite with
//   INSTANTIATE_TEST_SUITE_P(, Suite, testing::ValuesIn(e2e::programs), e2e::ProgramName());

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace e2e {

struct Program {
  std::string name;  // "kolvex" or "zandry", also the test parameter's name
  // How to start it: its executable in the build tree, run by the cross build's emulator when
  // there is one.
  std::vector<std::string> command;
  std::string banner;
  std::string running_line;
  std::string module_name;  // as a fatal report names it, "KOLVEX  "

  // Whether an emulator runs it (the command holds more than the executable).
  bool emulated() const { return command.size() > 1; }
};

// KOLVEX, then ZANDRY.
extern const std::array<Program, 2> programs;

// Names a parameterised test by its program: Suite.Test/kolvex.
struct ProgramName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return info.param.name;
  }
};

// Prints a program as its name in test output, instead of its bytes.
inline void PrintTo(const Program& program, std::ostream* out) {
  *out << program.name;
}

}  // namespace e2e
