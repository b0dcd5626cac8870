// Software x87: the coprocessor's arithmetic on the 80-bit working format, bit for bit.
//
// Every operation returns the result the x87 gives with the exception masked, whatever the masks in
// the control word say, and ORs the flags the masked operation raises into `status`; the caller
// decides what an unmasked flag means. With an exception unmasked the x87 differs: it suppresses
// the operation on IE, DE and ZE, rebiases the result on OE and UE, and raises UE for a tiny result
// even when it is exact. Under words that mask UE and DE (the run time's 0x1332 and 0x133A) the
// unmasked flags raised are the x87's. Precision and rounding control are taken from `control` where the x87
// applies them. Each operation's fast path for normal operands is inline, in its own header, so
// that it is compiled into its caller; the special operands go to one cold function per operation.
#pragma once

#include "runtime/fp/emulator/add.h"
#include "runtime/fp/emulator/compare.h"
#include "runtime/fp/emulator/divide.h"
#include "runtime/fp/emulator/environment.h"
#include "runtime/fp/emulator/exp2.h"
#include "runtime/fp/emulator/log2.h"
#include "runtime/fp/emulator/multiply.h"
#include "runtime/fp/emulator/round_to_integer.h"
#include "runtime/fp/emulator/scale.h"
#include "runtime/fp/emulator/single.h"
#include "runtime/fp/emulator/square_root.h"

namespace emu {

// FCHS, FABS, FLD1: exact, no exceptions (the x87 clears C1).
inline Extended negate(Environment& env, Extended x) {
  env.status &= ~flag::c1;
  return {x.significand, static_cast<std::uint16_t>(x.sign_exponent ^ extended_sign_bit)};
}
inline Extended absolute(Environment& env, Extended x) {
  env.status &= ~flag::c1;
  return {x.significand, static_cast<std::uint16_t>(x.sign_exponent & extended_max_exponent)};
}
inline Extended one(Environment& env) {
  env.status &= ~flag::c1;
  return extended_one;
}

}  // namespace emu
