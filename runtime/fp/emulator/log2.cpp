#include "runtime/fp/emulator/internals.h"
namespace fp::emu {
Extended y_log2_x(Environment&, Extended x, Extended) { return x; }
}
