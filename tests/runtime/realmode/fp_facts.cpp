#include "platform/dos/machine.h"
#include "tests/expected_texts.h"
#include "tests/runtime/fp/program.h"

namespace fp_test {

void set_machine_coprocessor(bool present) {
  dos::machine().coprocessor_from_host = false;
  dos::machine().coprocessor = present;
}
void use_host_coprocessor_answer() { dos::machine().coprocessor_from_host = true; }
const bool errors_wait_for_standalone_wait = true;
const std::string& module_name = expected_texts::kolvex::module_name;

}  // namespace fp_test
