// The stand-in's devices and signals: DosOpen, DosDevIOCtl and DosClose for the keyboard device
// "KBD$", and DosSetSigHandler.
#include <cstring>
#include <iterator>

#include "platform/os2/doscalls.h"
#include "platform/os2/machine.h"

namespace os2 {
namespace {
constexpr std::uint16_t keyboard_device_handle = 5;  // the first handle after the standard ones
bool keyboard_device_open = false;
}  // namespace

std::uint16_t DosOpen(const char* name, std::uint16_t* handle, std::uint16_t* action,
                      std::uint32_t /*size*/, std::uint16_t /*attribute*/, std::uint16_t open_flag,
                      std::uint16_t /*open_mode*/, std::uint32_t /*reserved*/) {
  if (std::strcmp(name, "KBD$") != 0) return ERROR_FILE_NOT_FOUND;
  if ((open_flag & 0x0F) != 1) return ERROR_OPEN_FAILED;  // a device exists: only "open" applies
  if (!system().keyboard_device_opens) return ERROR_OPEN_FAILED;
  ++state().keyboard_device_opens;
  keyboard_device_open = true;
  *handle = keyboard_device_handle;
  if (action != nullptr) *action = 1;  // the file existed
  return NO_ERROR;
}

std::uint16_t DosDevIOCtl(void* data, void* /*parameters*/, std::uint16_t function,
                          std::uint16_t category, std::uint16_t handle) {
  if (handle != keyboard_device_handle || !keyboard_device_open) return ERROR_INVALID_HANDLE;
  if (category != IOCTL_KEYBOARD || function != KBD_GETKEYBDTYPE) return ERROR_INVALID_PARAMETER;
  ++state().keyboard_type_queries;
  if (!system().keyboard_type_answers) return ERROR_INVALID_PARAMETER;
  std::uint16_t* words = static_cast<std::uint16_t*>(data);
  words[0] = system().enhanced_keyboard ? 1 : 0;  // 1: the 101/102-key keyboard
  words[1] = 0;
  words[2] = 0;
  return NO_ERROR;
}

std::uint16_t DosClose(std::uint16_t handle) {
  if (handle != keyboard_device_handle || !keyboard_device_open) return ERROR_INVALID_HANDLE;
  keyboard_device_open = false;
  ++state().keyboard_device_closes;
  return NO_ERROR;
}

std::uint16_t DosSetSigHandler(SignalHandler /*handler*/, SignalHandler* previous,
                               std::uint16_t* previous_action, std::uint16_t action,
                               std::uint16_t signal) {
  if (signal >= std::size(state().signal_actions) || action > 4) return ERROR_INVALID_PARAMETER;
  if (previous != nullptr) *previous = nullptr;
  if (previous_action != nullptr) *previous_action = state().signal_actions[signal];
  // The host's terminal is in raw mode, so Ctrl-C reaches the program as a key whatever is set here.
  state().signal_actions[signal] = action;
  return NO_ERROR;
}

}  // namespace os2
