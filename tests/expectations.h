#pragma once
// What differs between the builds in a session: the two texts and the module name of the build
// under test, taken from tests/expected_texts.h by the kolvex_ or zandry_expectations.cpp linked.

#include <string>

namespace session {

struct Expectations {
  std::string banner;
  std::string running_line;
  std::string module_name;
};

extern const Expectations expected;

}  // namespace session
