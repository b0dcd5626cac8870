#include "platform/os2/doscalls.h"

#include "platform/host/host.h"
#include "platform/os2/machine.h"

namespace os2 {

namespace {
// The one code alias the stand-in hands out.
constexpr std::uint16_t alias_selector = 0x005F;
}

std::uint16_t DosGetDateTime(DateTime* date_time) {
  const host::TimeOfDay t = host::local_time();
  *date_time = DateTime{};
  date_time->hours = t.hour;
  date_time->minutes = t.minute;
  date_time->seconds = t.second;
  date_time->hundredths = t.hundredths;
  return NO_ERROR;
}

std::uint16_t DosWrite(std::uint16_t handle, const void* buffer, std::uint16_t length,
                       std::uint16_t* bytes_written) {
  if (host::handle_kind(handle) == host::HandleKind::closed) return ERROR_INVALID_HANDLE;
  host::write_handle(handle, {static_cast<const std::uint8_t*>(buffer), length});
  if (bytes_written != nullptr) *bytes_written = length;
  return NO_ERROR;
}

std::uint16_t DosRead(std::uint16_t handle, void* buffer, std::uint16_t length,
                      std::uint16_t* bytes_read) {
  const int count = host::read_handle(handle, {static_cast<std::uint8_t*>(buffer), length});
  if (count < 0) return ERROR_INVALID_HANDLE;
  *bytes_read = static_cast<std::uint16_t>(count);
  return NO_ERROR;
}

std::uint16_t DosQHandType(std::uint16_t handle, std::uint16_t* type, std::uint16_t* attribute) {
  *attribute = 0;
  switch (host::handle_kind(handle)) {
    case host::HandleKind::console:
      *type = HANDTYPE_DEVICE;
      *attribute = DEVICE_STANDARD_INPUT | DEVICE_STANDARD_OUTPUT;
      return NO_ERROR;
    case host::HandleKind::null_device:
      *type = HANDTYPE_DEVICE;
      *attribute = DEVICE_NULL;
      return NO_ERROR;
    case host::HandleKind::character_device:
      *type = HANDTYPE_DEVICE;
      return NO_ERROR;
    case host::HandleKind::file:
      *type = HANDTYPE_FILE;
      return NO_ERROR;
    case host::HandleKind::pipe:
      *type = HANDTYPE_PIPE;
      return NO_ERROR;
    case host::HandleKind::closed:
      *type = HANDTYPE_FILE;
      return ERROR_INVALID_HANDLE;
  }
  return ERROR_INVALID_HANDLE;
}

std::uint16_t DosSleep(std::uint32_t milliseconds) {
  host::sleep_milliseconds(milliseconds);
  return NO_ERROR;
}

std::uint16_t DosBeep(std::uint16_t frequency, std::uint16_t duration) {
  if (frequency < 0x25 || frequency > 0x7FFF) return ERROR_INVALID_FREQUENCY;
  host::beep(frequency, duration);
  return NO_ERROR;
}

std::uint16_t DosDevConfig(void* information, std::uint16_t item, std::uint16_t /*reserved*/) {
  if (item != DEVCONFIG_COPROCESSOR) return ERROR_INVALID_PARAMETER;
  *static_cast<std::uint8_t*>(information) = system().coprocessor ? 1 : 0;
  return NO_ERROR;
}

std::uint16_t DosCreateCSAlias(std::uint16_t /*data_selector*/, std::uint16_t* code_selector) {
  if (state().alias_held) return ERROR_NOT_ENOUGH_MEMORY;
  state().alias_held = true;
  *code_selector = alias_selector;
  return NO_ERROR;
}

std::uint16_t DosFreeSeg(std::uint16_t selector) {
  if (selector != alias_selector || !state().alias_held) return ERROR_ACCESS_DENIED;
  state().alias_held = false;
  return NO_ERROR;
}

std::uint16_t DosGetVersion(std::uint16_t* version) {
  *version = static_cast<std::uint16_t>((system().version_major << 8) | system().version_minor);
  return NO_ERROR;
}

std::uint16_t DosGetMachineMode(std::uint8_t* mode) {
  *mode = system().protected_mode ? MACHINE_MODE_PROTECTED : 0;
  return NO_ERROR;
}

std::uint16_t DosReallocSeg(std::uint16_t /*size*/, std::uint16_t /*selector*/) {
  return system().data_segment_grows ? NO_ERROR : ERROR_NOT_ENOUGH_MEMORY;
}

std::uint16_t DosGetInfoSeg(std::uint16_t* global_selector, std::uint16_t* local_selector) {
  *global_selector = system().global_info_selector;
  *local_selector = system().local_info_selector;
  return NO_ERROR;
}

std::uint16_t DosError(std::uint16_t flag) {
  system().hard_error_popups = (flag & 1) != 0;
  return NO_ERROR;
}

void DosExit(std::uint16_t /*action*/, std::uint16_t result) {
  host::exit_process(result & 0xFF);
}

}  // namespace os2
