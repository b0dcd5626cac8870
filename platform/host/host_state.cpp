#include "platform/host/host.h"

namespace host {

KeyRing key_ring;
Screen screen;
ScreenEvents screen_events(key_ring);
Settings settings;

}  // namespace host
