/*
 * Runs the device as a small state machine over send and receive. When idle, a send is a command
 * packet, and packet() acts on it at once or opens a phase; later calls then move the data in
 * pieces while address_ and remaining_ track the progress. A phase ends when remaining_ reaches 0,
 * after one status read, or early on a refusal or a short transfer, and the next send is a packet
 * again.
 */
#include "standin/kxpio.h"

#include <cstring>
#include <string>

#include "standin/standin.h"

namespace board {

namespace {

// The most one data call may move; 0x9000 bytes take at least three calls, such as 0x4000, 0x4000
// and 0x1000.
constexpr uint32_t kPieceLimit = 0x4000;

uint32_t get_u32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The packet length a code must be sent with; 0 for codes above 16.
uint32_t packet_length(uint8_t code) {
  // One byte is the code alone, five add a 32-bit length, and nine add an address after it.
  if (code <= 1 || code == 15) return 5;
  if (code <= 14) return 9;
  if (code == 16) return 1;
  return 0;
}

// Bytes of [address, address + count) that lie in memory.
uint32_t in_memory(std::span<uint8_t> mem, uint32_t address, uint32_t count) {
  if (address >= mem.size()) return 0;
  // Subtracting avoids the overflow that address + count could have. In 16 MiB, 32 bytes at
  // 0xFFFFF0 give 16.
  uint64_t avail = mem.size() - address;
  return count < avail ? count : static_cast<uint32_t>(avail);
}

}  // namespace

void KxPio::refuse(StandIn& board, const char* why) {
  board.log(std::string("KX PROTOCOL ") + why);
  phase_ = Phase::Idle;
}

// Called only when idle and with count at least 1, so p[0] exists and a packet turned down here
// leaves the phase idle.
int32_t KxPio::packet(StandIn& board, const uint8_t* p, uint32_t count, bool shortened) {
  uint8_t code = p[0];
  if (shortened) {
    // A packet that did not arrive whole is not acted on.
    board.log("KX SHORT " + std::to_string(count) + " " + std::to_string(count - 1));
    return static_cast<int32_t>(count - 1);
  }
  uint32_t want = packet_length(code);
  if (want == 0) {
    board.log("KX PROTOCOL unknown code " + hex2(code));
    return 0;
  }
  if (count != want) {
    board.log("KX PROTOCOL packet of " + std::to_string(count) + " bytes for code " + hex2(code));
    return 0;
  }
  if (code == 2 && board.settings().fail_start) {
    board.log("KX PROTOCOL start refused");
    return 0;
  }
  uint32_t length = count >= 5 ? get_u32(p + 1) : 0;
  uint32_t address = count == 9 ? get_u32(p + 5) : 0;
  board.log("KX PACKET " + hex2(code) + " " + (count >= 5 ? std::to_string(length) : "-") + " " +
            (count == 9 ? hex_address(address) : "-"));
  switch (code) {
    case 0:
      board.log("KX RESET");
      board.stop_program();
      break;
    case 1:
      board.log("KX HALT");
      board.stop_program();
      break;
    case 2:
      board.start_program(address);
      break;
    case 15:
      phase_ = Phase::Stream;
      break;
    case 16:
      phase_ = Phase::Status;
      break;
    default:
      // Codes 3 to 14 remain: odd ones read board memory and even ones write it, so 3 gives Read
      // and 4 gives Write.
      phase_ = (code & 1) ? Phase::Read : Phase::Write;
      break;
  }
  if (phase_ == Phase::Read || phase_ == Phase::Write || phase_ == Phase::Stream) {
    address_ = address;
    remaining_ = length;
    // With no bytes due, no data call could complete the phase.
    if (remaining_ == 0) phase_ = Phase::Idle;
  }
  return static_cast<int32_t>(count);
}

int32_t KxPio::send(StandIn& board, const uint8_t* data, uint32_t count) {
  if (count == 0) return 0;
  // Counted before the phase is looked at, so refused sends count too.
  bool shortened = board.count_send();
  switch (phase_) {
    case Phase::Idle:
      return packet(board, data, count, shortened);
    case Phase::Read:
      refuse(board, "send in a read phase");
      return 0;
    case Phase::Status:
      refuse(board, "send in a status phase");
      return 0;
    case Phase::Write:
    case Phase::Stream:
      break;
  }
  if (count > kPieceLimit || count > remaining_) {
    refuse(board, "piece too large");
    return 0;
  }
  uint32_t moved = shortened ? count - 1 : count;
  if (phase_ == Phase::Write) {
    // A piece that crosses the end of memory is stored up to the end, then reported short; Stream
    // data is stored nowhere.
    moved = in_memory(board.memory(), address_, moved);
    if (moved > 0) std::memcpy(board.memory().data() + address_, data, moved);
  }
  if (moved < count) {
    board.log("KX SHORT " + std::to_string(count) + " " + std::to_string(moved));
    phase_ = Phase::Idle;
    return static_cast<int32_t>(moved);
  }
  board.log("KX SEND " + std::to_string(count));
  address_ += count;
  remaining_ -= count;
  if (remaining_ == 0) phase_ = Phase::Idle;
  return static_cast<int32_t>(count);
}

int32_t KxPio::receive(StandIn& board, uint8_t* data, uint32_t count) {
  if (count == 0) return 0;
  switch (phase_) {
    case Phase::Idle: {
      if (count != 1) {
        board.log("KX PROTOCOL idle receive of " + std::to_string(count) + " bytes");
        return 0;
      }
      const Settings& s = board.settings();
      // A one-byte poll: status_zero wins and gives 0, busy or a running program gives 1, and
      // otherwise no byte is returned.
      if (s.status_zero || s.busy || board.running()) {
        data[0] = s.status_zero ? 0 : 1;
        board.log("KX STATUS " + hex2(data[0]));
        return 1;
      }
      board.log("KX STATUS none");
      return 0;
    }
    case Phase::Write:
      refuse(board, "receive in a write phase");
      return 0;
    case Phase::Status: {
      // One read ends the status phase, even when it asks for fewer than the 14 zero bytes.
      uint32_t n = count < 14 ? count : 14;
      std::memset(data, 0, n);
      board.log("KX RECV " + std::to_string(n));
      phase_ = Phase::Idle;
      return static_cast<int32_t>(n);
    }
    case Phase::Read:
    case Phase::Stream:
      break;
  }
  if (count > kPieceLimit || count > remaining_) {
    refuse(board, "piece too large");
    return 0;
  }
  uint32_t moved = count;
  if (phase_ == Phase::Read) {
    moved = in_memory(board.memory(), address_, count);
    if (moved > 0) std::memcpy(data, board.memory().data() + address_, moved);
  } else {
    std::memset(data, 0, count);
  }
  // Only a Read phase can fall short here, since Stream hands out zeros for the full count.
  if (moved < count) {
    board.log("KX SHORT " + std::to_string(count) + " " + std::to_string(moved));
    phase_ = Phase::Idle;
    return static_cast<int32_t>(moved);
  }
  board.log("KX RECV " + std::to_string(count));
  address_ += count;
  remaining_ -= count;
  if (remaining_ == 0) phase_ = Phase::Idle;
  return static_cast<int32_t>(count);
}

}  // namespace board
