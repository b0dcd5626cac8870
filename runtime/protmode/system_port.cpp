// ZANDRY's port, system part: identity, handles and clock over DOSCALLS.
#include "platform/os2/doscalls.h"
#include "platform/os2/machine.h"
#include "runtime/port.h"

namespace rt::port {

std::uint16_t code_segment() { return os2::system().code_selector; }

bool handle_redirected(int handle) {
  std::uint16_t type = 0;
  std::uint16_t attribute = 0;
  os2::DosQHandType(static_cast<std::uint16_t>(handle), &type, &attribute);
  if (type == os2::HANDTYPE_FILE || type == os2::HANDTYPE_PIPE) return true;
  return (attribute & (os2::DEVICE_STANDARD_INPUT | os2::DEVICE_STANDARD_OUTPUT)) == 0;
}

bool handle_null_device(int handle) {
  std::uint16_t type = 0;
  std::uint16_t attribute = 0;
  os2::DosQHandType(static_cast<std::uint16_t>(handle), &type, &attribute);
  return type == os2::HANDTYPE_DEVICE && (attribute & os2::DEVICE_NULL) != 0;
}

TimeOfDay time_of_day() {
  os2::DateTime now;
  os2::DosGetDateTime(&now);
  return {now.hours, now.minutes, now.seconds, now.hundredths};
}

}  // namespace rt::port
