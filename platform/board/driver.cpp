// The board devices' driver that platform/dos calls, installed when kx_board is linked.
#include <cstdlib>

#include "platform/dos/devices.h"

namespace board {

namespace {

bool open_device(dos::Device) {
  const char* dir = std::getenv("KX3D_BOARD");
  if (dir == nullptr || *dir == 0) return false;
  return false;
}
void close_device(dos::Device) {}
int32_t device_ioctl(dos::Device, int, void*, uint32_t) { return 0; }
void target_far_call(uint32_t, dos::TargetRequest*) {}
int seconds(int real) { return real; }
int injected_key(bool) { return -1; }
void host_wait(uint32_t) {}

const dos::DeviceDriver kDriver = {open_device, close_device, device_ioctl, target_far_call,
                                   seconds,     injected_key, host_wait};

}  // namespace

}  // namespace board

// Referenced by kx_board's link interface so this object, and its installation, are
// always in a program that links kx_board.
extern "C" {
int kx_board_driver_registration = 0;
}

namespace {
struct Registration {
  Registration() { dos::install_device_driver(&board::kDriver); }
} registration;
}  // namespace
