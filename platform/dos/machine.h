#pragma once
// The simulated PC as a whole: its facts and memory (platform/dos/hardware.h), and power_on, which
// boots every part of it over the host.

#include "platform/dos/hardware.h"

namespace dos {

// Boots the machine over the host: the screen's size and cursor, the equipment word, the keyboard
// flags, blank video memory. False when the keyboard did not come up (the host could not start its
// keyboard source); the rest of the machine is booted all the same.
bool power_on();

}  // namespace dos
