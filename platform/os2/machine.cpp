#include "platform/os2/machine.h"

#include "platform/host/host.h"

namespace os2 {

namespace {
SystemDescription the_system;
SystemState the_state;
}  // namespace

SystemDescription& system() { return the_system; }
SystemState& state() { return the_state; }

bool power_on() {
  the_state = SystemState{};
  host::settings.enhanced_keyboard = the_system.enhanced_keyboard;
  const bool keyboard_up = host::start();
  // The system's coprocessor is the host's x87: a processor without one has none to report,
  // whatever the description says.
  if (the_system.coprocessor_from_host || !host::cpu_has_coprocessor()) {
    the_system.coprocessor = host::cpu_has_coprocessor();
  }
  return keyboard_up;
}

}  // namespace os2
