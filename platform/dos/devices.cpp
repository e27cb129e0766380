/*
 * Keeps the one installed board driver and routes far calls to it. Without a driver, a far call
 * reports the entry address and ends the process.
 */
#include "platform/dos/devices.h"

#include <unistd.h>

#include <cstdio>

#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace dos {

namespace {
struct DeviceState {
  const DeviceDriver* driver = nullptr;
};
DeviceState& device_state() {
  // Built on first use, so a static initialiser elsewhere can install a driver whatever the
  // initialisation order.
  static DeviceState s;
  return s;
}
}  // namespace

void install_device_driver(const DeviceDriver* driver) { device_state().driver = driver; }
const DeviceDriver* device_driver() { return device_state().driver; }

bool device_for_name(std::string_view name, Device* device) {
  if (iequals(name, "KXPIO$")) {
    *device = Device::KxPio;
    return true;
  }
  if (iequals(name, "TGMSCSI$")) {
    *device = Device::TgmScsi;
    return true;
  }
  return false;
}

void far_call(uint32_t entry, TargetRequest* request) {
  const DeviceDriver* d = device_driver();
  if (d == nullptr) {
    print_msg(stderr, "far call to an unknown entry point %08X\n", static_cast<unsigned>(entry));
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit() runs no atexit handlers, so the streams are flushed and the terminal restored by
    // hand.
    restore_keyboard();
    ::_exit(99);
  }
  d->far_call(entry, request);
}

}  // namespace dos
