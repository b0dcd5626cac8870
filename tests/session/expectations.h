#pragma once
// What differs between the builds in a session: the two texts and the module name.

#include <string>

namespace session {

struct Expectations {
  std::string banner;
  std::string running_line;
  std::string module_name;
};

extern const Expectations expected;

}  // namespace session
