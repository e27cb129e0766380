// The TGMSCSI$ device and its target driver: the entry key, the function and poll
// requests with their completions, and the initiator side that the running program's
// bus job (or a script) drives at each EVENT.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

#include "standin/bus_job.h"
#include "platform/dos/devices.h"

namespace board {

class StandIn;

class Target {
 public:
  static constexpr uint32_t kEntryKey = 0x7A3C51E9;

  // The entry-key receive: min(limit, asked, 4) bytes of the key.
  int32_t receive_key(StandIn& board, uint8_t* data, uint32_t count);
  void call(StandIn& board, dos::TargetRequest* request);
  bool key_registered() const { return key_registered_; }
  void reset() { *this = Target{}; }

 private:
  void request(StandIn& board, dos::TargetRequest* r);
  void poll(StandIn& board, dos::TargetRequest* r);
  void finish(StandIn& board, dos::TargetRequest* r, uint8_t completion);
  void event(StandIn& board, dos::TargetRequest* r);
  uint8_t data_phase_completion();
  void take_data(StandIn& board, const uint8_t* data, uint32_t n);

  bool key_registered_ = false;
  // A waited request: its function, the polls left and its final completion.
  bool pending_ = false;
  uint32_t polls_left_ = 0;
  uint8_t pending_completion_ = 1;
  uint8_t last_completion_ = 0;

  // The initiator's current step and what the host did in it.
  bool started_ = false;
  BusStep step_;
  BusOutcome outcome_;
  std::deque<uint8_t> message_out_;
  std::optional<uint8_t> atn_;        // armed for the first data phase of the command
  std::optional<uint8_t> atn_message_;  // the byte GET_MESSAGE gives after it
  std::optional<uint8_t> complete_;
  uint32_t idle_events_ = 0;
};

}  // namespace board
