/*
 * Carries a script into a main module whose entry takes no arguments: run_script fills
 * script_state and resets the fake host, entry performs the script and appends each result there,
 * and run_script copies the results out once the run is over.
 */
#include "tests/runtime/keyboard_script.h"

#include "runtime/console_operations.h"
#include "runtime/main_module.h"
#include "runtime/port.h"

namespace kbtest {
namespace {

struct ScriptState {
  std::string script;
  std::function<void()> during;
  std::vector<std::string> results;
};
ScriptState script_state;

std::string as_text(const rt::String& s) {
  return std::string(s.bytes().begin(), s.bytes().end());
}

void entry() {
  if (script_state.during) script_state.during();
  for (const char op : script_state.script) {
    // Each result is stored as its call returns, so those gathered before a wait that ends the
    // program are kept.
    script_state.results.push_back(as_text(op == 'p' ? rt::key_poll() : rt::key_wait()));
  }
  rt::program_end();
}

void no_variables() {}

const rt::ModuleDescriptor script_module{
    {'K', 'E', 'Y', 'S', ' ', ' ', ' ', ' '}, 0, no_variables, entry};

}  // namespace

Outcome run_script(const fake::Config& config, const std::string& script,
                   const std::function<void()>& during) {
  script_state = ScriptState{script, during, {}};
  fake::reset(config);
  const fake::Result result = fake::run([] { rt::port::program_start(script_module); });
  return Outcome{result.status, script_state.results};
}

}  // namespace kbtest
