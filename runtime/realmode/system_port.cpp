// KOLVEX's port, system part: identity, handles and clock over DOS.
#include "platform/dos/dos.h"
#include "platform/dos/hardware.h"
#include "runtime/port.h"

namespace rt::port {

std::uint16_t code_segment() { return dos::machine().code_segment; }

bool handle_redirected(int handle) {
  const std::uint16_t info = dos::device_information(static_cast<std::uint16_t>(handle));
  const bool device = info & dos::device_bit;
  const bool console = info & (dos::console_input_bit | dos::console_output_bit);
  return !(device && console);
}

bool handle_null_device(int handle) {
  const std::uint16_t info = dos::device_information(static_cast<std::uint16_t>(handle));
  return (info & dos::device_bit) && (info & dos::null_device_bit);
}

TimeOfDay time_of_day() {
  const host::TimeOfDay t = dos::get_time();
  return {t.hour, t.minute, t.second, t.hundredths};
}

}  // namespace rt::port
