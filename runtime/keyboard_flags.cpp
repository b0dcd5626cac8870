#include "runtime/keyboard_flags.h"

namespace rt {

KeyboardFlags keyboard_flags;

}  // namespace rt
