#include "platform/host/host.h"

namespace host {

KeyRing key_ring;
ScreenModel screen;
TerminalImage terminal_image;
std::atomic<bool> screen_parked{false};
ScreenEvents screen_events(key_ring);
Settings settings;

}  // namespace host
