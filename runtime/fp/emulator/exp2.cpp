#include "runtime/fp/emulator/internals.h"
namespace fp::emu {
Extended exp2_minus_1(Environment&, Extended x) { return x; }
}
