/*
 * Bridges a std::function to the argument-less routine that the module descriptor names:
 * run_program parks the statement in current_statement, and run_statement calls it when
 * program_start enters test_module.
 */
#include "tests/runtime/fp/program.h"

#include "runtime/main_module.h"
#include "runtime/port.h"
#include "runtime/termination.h"

namespace fp_test {
namespace {

std::function<void()> current_statement;

void run_statement() { current_statement(); }
void zero_nothing() {}

const rt::ModuleDescriptor test_module{
    {'F', 'P', 'T', 'E', 'S', 'T', ' ', ' '}, 0, zero_nothing, run_statement};

}  // namespace

Outcome run_program(fake::Config config, std::function<void()> statement) {
  config.stdout_kind = host::HandleKind::file;
  fake::reset(config);
  // Stored before fake::run, because run_statement calls whatever is held here.
  current_statement = std::move(statement);
  const fake::Result result = fake::run([] { rt::port::program_start(test_module); });
  return {result.status, rt::run_state.error_code, result.stdout_bytes};
}

}  // namespace fp_test
