// The software x87's control and status word.
#pragma once

#include <cstdint>

#include "platform/host/x87_words.h"
#include "runtime/fp/extended.h"

namespace emu {

// Control and status word, laid out as the x87 lays them out.
struct Environment {
  std::uint16_t control = x87_words::run_time_control_word;
  std::uint16_t status = 0;
};

// The status word's bits (stack_fault is the coprocessor's alone).
namespace flag = x87_words::status;

}  // namespace emu
