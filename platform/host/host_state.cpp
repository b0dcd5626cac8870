#include "platform/host/host.h"

namespace host {

KeyRing key_ring;
ScreenModel screen;
TerminalImage terminal_image;
ScreenEvents screen_events(key_ring);
Settings settings;

}  // namespace host
