#include "platform/os2/machine.h"
#include "tests/expected_texts.h"
#include "tests/runtime/fp/program.h"

namespace fp_test {

void set_machine_coprocessor(bool present) {
  os2::system().coprocessor_from_host = false;
  os2::system().coprocessor = present;
}
void use_host_coprocessor_answer() { os2::system().coprocessor_from_host = true; }
const bool errors_wait_for_standalone_wait = false;
const std::string& module_name = expected_texts::zandry::module_name;

}  // namespace fp_test
