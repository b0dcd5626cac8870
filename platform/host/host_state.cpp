#include "platform/host/host.h"

namespace host {

KeyRing key_ring;
Screen screen;
Settings settings;

}  // namespace host
