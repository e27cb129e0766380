// The KXPIO$ device: command packets and their data phases over IOCTL send (4403h)
// and receive (4402h), each returning the bytes it moved.
#pragma once
#include <cstdint>

namespace board {

class StandIn;

class KxPio {
 public:
  int32_t send(StandIn& board, const uint8_t* data, uint32_t count);
  int32_t receive(StandIn& board, uint8_t* data, uint32_t count);
  // Back to idle (a new process, a reset of the stand-in).
  void reset() { phase_ = Phase::Idle; }

 private:
  enum class Phase : uint8_t { Idle, Write, Read, Stream, Status };
  int32_t packet(StandIn& board, const uint8_t* data, uint32_t count, bool shortened);
  void refuse(StandIn& board, const char* why);

  Phase phase_ = Phase::Idle;
  uint32_t address_ = 0;
  uint32_t remaining_ = 0;
};

}  // namespace board
