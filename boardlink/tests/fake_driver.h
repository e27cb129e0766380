// A recording stand-in for the board devices, installed in place of the board stand-in
// for tests of the library side: every IOCTL send and receive is recorded with its
// bytes, a send or receive can be shortened, receives return scripted bytes, and the
// target driver completes every request at once, keeping the data it was sent.
#pragma once
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "platform/dos/devices.h"

namespace fake {

struct Call {
  bool send;
  uint32_t asked;
  std::vector<uint8_t> bytes;  // what moved
};

struct TargetCall {
  uint8_t function;
  uint8_t b4, b5;
  std::vector<uint8_t> data;  // SEND_DATA / SEND_SECTORS bytes
};

struct FakeBoard {
  std::vector<Call> calls;
  bool kx_installed = true;
  bool tg_installed = true;
  int short_call = -1;                  // this call (0-based) moves one byte less
  std::deque<std::vector<uint8_t>> receives;  // bytes given to the next receives
  std::vector<uint8_t> entry{0x78, 0x56, 0x34, 0x12};  // the TGMSCSI$ key
  std::vector<TargetCall> target_calls;
  uint8_t data_completion = 1;          // completion of SEND_DATA / SEND_SECTORS
  int seconds = 0;
  std::vector<uint32_t> waits;
  int esc_keys = 0;                     // injected Esc keys still waiting

  // Data-phase bytes of the sends after the first `skip` calls, joined.
  std::vector<uint8_t> sent_after(size_t skip) const {
    std::vector<uint8_t> out;
    for (size_t i = skip; i < calls.size(); ++i)
      if (calls[i].send) out.insert(out.end(), calls[i].bytes.begin(), calls[i].bytes.end());
    return out;
  }
};

inline FakeBoard*& current() {
  static FakeBoard* board = nullptr;
  return board;
}

inline bool fake_open(dos::Device d) {
  FakeBoard& b = *current();
  return d == dos::Device::KxPio ? b.kx_installed : b.tg_installed;
}
inline void fake_close(dos::Device) {}

inline int32_t fake_ioctl(dos::Device d, int subfunction, void* buffer, uint32_t count) {
  FakeBoard& b = *current();
  uint32_t moved = count;
  if (static_cast<int>(b.calls.size()) == b.short_call && moved > 0) --moved;
  Call c{subfunction == 3, count, {}};
  if (subfunction == 3) {
    const auto* p = static_cast<const uint8_t*>(buffer);
    if (moved > 0) c.bytes.assign(p, p + moved);
  } else if (d == dos::Device::TgmScsi) {
    moved = static_cast<uint32_t>(b.entry.size() < moved ? b.entry.size() : moved);
    if (moved > 0) std::memcpy(buffer, b.entry.data(), moved);
    c.bytes.assign(b.entry.begin(), b.entry.begin() + moved);
  } else {
    std::vector<uint8_t> give;
    if (!b.receives.empty()) {
      give = b.receives.front();
      b.receives.pop_front();
    } else {
      give.assign(count, 0);
    }
    if (give.size() < moved) moved = static_cast<uint32_t>(give.size());
    if (moved > 0) std::memcpy(buffer, give.data(), moved);
    c.bytes.assign(give.begin(), give.begin() + moved);
  }
  b.calls.push_back(std::move(c));
  return static_cast<int32_t>(moved);
}

inline void fake_far_call(uint32_t, dos::TargetRequest* r) {
  FakeBoard& b = *current();
  if (r->b[0] == 1) {  // a poll: nothing is ever pending
    return;
  }
  TargetCall c{r->b[3], r->b[4], r->b[5], {}};
  r->b[1] = 1;
  const uint32_t count = static_cast<uint32_t>(r->b[4] | (r->b[5] << 8));
  if (r->b[3] == 10 || r->b[3] == 12) {
    const uint32_t bytes = r->b[3] == 12 ? count * 2048 : count;
    const auto* p = static_cast<const uint8_t*>(r->buffer);
    if (bytes > 0) c.data.assign(p, p + bytes);
    r->b[1] = b.data_completion;
  }
  b.target_calls.push_back(std::move(c));
}

inline int fake_seconds(int) { return current()->seconds = (current()->seconds + 1) % 60; }
inline int fake_key(bool take) {
  FakeBoard& b = *current();
  if (b.esc_keys <= 0) return -1;
  if (take) --b.esc_keys;
  return 27;
}
inline void fake_host_wait(uint32_t n) { current()->waits.push_back(n); }

inline const dos::DeviceDriver kDriver = {fake_open,    fake_close,   fake_ioctl, fake_far_call,
                                          fake_seconds, fake_key,     fake_host_wait};

// Installs a fake board for one scope and restores the driver before it.
class Installed {
 public:
  explicit Installed(FakeBoard& board) : previous_(dos::device_driver()) {
    current() = &board;
    dos::install_device_driver(&kDriver);
  }
  ~Installed() {
    dos::install_device_driver(previous_);
    current() = nullptr;
  }

 private:
  const dos::DeviceDriver* previous_;
};

}  // namespace fake
