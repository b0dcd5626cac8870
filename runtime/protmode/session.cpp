#include "runtime/protmode/session.h"

#include "platform/os2/doscalls.h"
#include "platform/os2/viocalls.h"

namespace rt::port {
namespace {
bool detached = false;
}  // namespace

void reset_session() { detached = false; }

bool query_detached() {
  os2::ModeInfo mode;
  detached = os2::VioGetMode(&mode, 0) == os2::ERROR_VIO_DETACHED;
  return detached;
}

bool session_detached() { return detached; }

}  // namespace rt::port
