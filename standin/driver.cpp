// Hands platform/dos's board device calls to the stand-in; installed when kx_board is
// linked.
#include "standin/standin.h"
#include "platform/dos/devices.h"

namespace board {

namespace {

bool open_device(dos::Device d) { return stand_in().open_device(d); }
void close_device(dos::Device d) { stand_in().close_device(d); }
int32_t device_ioctl(dos::Device d, int sub, void* buffer, uint32_t count) {
  return stand_in().ioctl(d, sub, buffer, count);
}
void target_far_call(uint32_t entry, dos::TargetRequest* r) { stand_in().far_call(entry, r); }
int seconds(int real) { return stand_in().seconds(real); }
int injected_key(bool take) { return stand_in().injected_key(take); }
void host_wait(uint32_t n) { stand_in().host_wait(n); }

}  // namespace

extern const dos::DeviceDriver kDriver;
const dos::DeviceDriver kDriver = {open_device, close_device, device_ioctl, target_far_call,
                                   seconds,     injected_key, host_wait};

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
