// The two board devices, "KXPIO$" and "TGMSCSI$", as platform/dos sees them: a driver
// table that the board stand-in (standin/, library kx_board) installs, and the
// far call into the SCSI target driver's entry point.
//
// platform/dos does not depend on the stand-in. Linking kx_board installs the driver:
// its link interface forces its registration object into the program
// (-Wl,--undefined=kx_board_driver_registration), whose static initialiser calls
// install_device_driver(). A program that does not link kx_board has no board devices:
// their opens fail as "not installed".
#pragma once
#include <cstdint>
#include <string_view>

namespace dos {

// The request block of the SCSI target driver: offsets 0-5 keep their byte layout
// (kind, completion, 0, function, parameter bytes 4 and 5); the buffer address is a
// host pointer.
struct TargetRequest {
  uint8_t b[6];
  void* buffer;
};

// Calls the target driver's entry point (the 4 bytes the TGMSCSI$ receive gave, as a
// little-endian value) with the request. An entry that no driver registered ends the
// process with status 99.
void far_call(uint32_t entry, TargetRequest* request);

enum class Device : uint8_t { KxPio, TgmScsi };

// The board devices' driver. Every member must be set.
struct DeviceDriver {
  // Opens the device: false when it is not installed (or the board is unusable).
  bool (*open)(Device device);
  void (*close)(Device device);
  // IOCTL receive (subfunction 2) or send (3): the bytes moved.
  int32_t (*ioctl)(Device device, int subfunction, void* buffer, uint32_t count);
  void (*far_call)(uint32_t entry, TargetRequest* request);
  // The seconds value to return for this read, given the real one (0-59).
  int (*seconds)(int real_seconds);
  // An injected key: with take false whether one waits (-1 none, else the key), with
  // take true the same and the key is used up.
  int (*injected_key)(bool take);
  void (*host_wait)(uint32_t n);
};

// Installs the driver (nullptr removes it). Later opens use it.
void install_device_driver(const DeviceDriver* driver);
const DeviceDriver* device_driver();

// The device a name denotes ("KXPIO$", "TGMSCSI$", case ignored), or false.
bool device_for_name(std::string_view name, Device* device);

}  // namespace dos
