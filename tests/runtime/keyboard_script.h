#pragma once
// Runs a whole build over the fake host with a main module that calls key_poll ('p') and key_wait
// ('w') in the order of a script and records what each returned.

#include <functional>
#include <string>
#include <vector>

#include "tests/fake_host/fake_host.h"

namespace kbtest {

enum class Build { kolvex, zandry };
extern const Build build;

// Puts the build's stand-in machine back to its defaults, with an enhanced keyboard or without.
void reset_machine(bool enhanced_keyboard);

struct Outcome {
  int status = -1;  // -1: a wait found no scripted key left
  std::vector<std::string> results;
};

// `during` runs in the module, after the start-up and before the script.
Outcome run_script(const fake::Config& config, const std::string& script,
                   const std::function<void()>& during = {});

}  // namespace kbtest
