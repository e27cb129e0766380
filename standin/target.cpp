/*
 * Answers the target driver's calls: b[0] of 2 runs a function request and 1 polls for its
 * completion. A request does its work at once; waited functions may then hold the completion back
 * for a number of polls. EVENT hands the outcome gathered since the previous EVENT to the board
 * and fetches the next step. That step supplies the messages, command bytes and completion codes
 * which the following functions return, while what the host sends collects in outcome_ for the
 * next EVENT.
 */
#include "standin/target.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "standin/board_exit.h"
#include "standin/standin.h"
#include "platform/dos/textout.h"

namespace board {

namespace {

enum : uint8_t {
  kInit = 0,
  kEnable = 2,
  kDisable = 3,
  kSendMessage = 4,
  kGetMessage = 6,
  kGetCdb = 7,
  kEvent = 8,
  kSendStatus = 9,
  kSendData = 10,
  kSendSectors = 12,
  kClear = 16,
  kPhase = 19,
  kSelection = 20,
};

constexpr uint8_t kNoOperation = 0x08;  // message byte when the initiator has none
constexpr uint32_t kIdleLimit = 1000;
constexpr const char* kMsgIdle = "board stand-in: the board is idle\n";

// Low byte first: b[4] = 0x10 and b[5] = 0x01 give 272.
uint32_t count16(const dos::TargetRequest* r) {
  return static_cast<uint32_t>(r->b[4]) | (static_cast<uint32_t>(r->b[5]) << 8);
}

// Buffer bytes a function request moves.
uint32_t bytes_moved(const dos::TargetRequest* r) {
  switch (r->b[3]) {
    case kGetMessage:
      return 1;
    case kGetCdb:
      return 12;
    case kSendData:
      return count16(r);
    case kSendSectors:
      // The largest count, 65535 sectors, is 134215680 bytes and fits in 32 bits.
      return count16(r) * 2048;
    default:
      return 0;
  }
}

// Functions outside this list complete within their own call, whatever the poll budget.
bool is_waited(uint8_t f) {
  return f == kGetCdb || f == kEvent || f == kSendStatus || f == kSendData ||
         f == kSendSectors || f == kPhase;
}

[[noreturn]] void idle_guard(StandIn& board) {
  board.log("TG IDLE");
  dos::print_msg(stderr, "%s", kMsgIdle);
  exit_99();
}

}  // namespace

int32_t Target::receive_key(StandIn& board, uint8_t* data, uint32_t count) {
  uint32_t n = board.settings().tg_entry_bytes.value_or(4);
  if (n > 4) n = 4;
  if (n > count) n = count;
  // The key goes out low byte first, so a count of 2 delivers E9 51. It counts as registered even
  // after such a short receive.
  for (uint32_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(kEntryKey >> (8 * i));
  key_registered_ = true;
  return static_cast<int32_t>(n);
}

void Target::call(StandIn& board, dos::TargetRequest* r) {
  if (r->b[0] == 2) request(board, r);
  else if (r->b[0] == 1) poll(board, r);
}

void Target::finish(StandIn& board, dos::TargetRequest* r, uint8_t completion) {
  r->b[1] = completion;
  last_completion_ = completion;
  board.log("TG DONE " + hex2(r->b[3]) + " " + hex2(completion) + " " + hex2(r->b[4]) + " " +
            hex2(r->b[5]));
}

void Target::poll(StandIn& board, dos::TargetRequest* r) {
  // With nothing pending, a poll repeats the last completion, so polling once too often does no
  // harm to the result.
  if (!pending_) {
    r->b[1] = last_completion_;
    return;
  }
  r->b[1] = 0;
  if (polls_left_ > 0) --polls_left_;
  // With a budget of 3, two polls return 0 and the third returns the completion.
  if (polls_left_ == 0) {
    pending_ = false;
    finish(board, r, pending_completion_);
  }
}

uint8_t Target::data_phase_completion() {
  // An armed ATN wins over an armed completion code, and each is used once. With both armed, the
  // first data phase ends with 16, the second with the code and the third with 1.
  if (atn_) {
    atn_message_ = *atn_;
    atn_.reset();
    return 16;
  }
  if (complete_) {
    uint8_t c = *complete_;
    complete_.reset();
    return c;
  }
  return 1;
}

void Target::take_data(StandIn& board, const uint8_t* data, uint32_t n) {
  size_t at = outcome_.data.size();
  outcome_.data.resize(at + n);
  // Without a buffer the new bytes stay zero from resize, so the length and the phase are still
  // recorded.
  if (n > 0 && data != nullptr) std::memcpy(outcome_.data.data() + at, data, n);
  outcome_.phases.push_back(n);
  const uint8_t* p = outcome_.data.data() + at;
  std::string line = "CD DATA " + std::to_string(n);
  // Up to 256 bytes are logged in full; longer phases get a CRC-32 to keep the line short.
  if (n <= 256) {
    for (uint32_t i = 0; i < n; ++i) line += " " + hex2(p[i]);
  } else {
    unsigned long crc = crc32(0L, Z_NULL, 0);
    uint32_t done = 0;
    while (done < n) {
      uInt piece = static_cast<uInt>(n - done < 0x40000000u ? n - done : 0x40000000u);
      crc = crc32(crc, p + done, piece);
      done += piece;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, " crc=%08lX", crc & 0xFFFFFFFFul);
    line += buf;
  }
  board.log(line);
  board.count_data_phase();
}

void Target::event(StandIn& board, dos::TargetRequest* r) {
  // The old outcome must be handed over before it is cleared below. The first EVENT passes null
  // because no step came before it.
  step_ = board.next_step(started_ ? &outcome_ : nullptr);
  started_ = true;
  outcome_ = BusOutcome{};
  message_out_.assign(step_.message_out.begin(), step_.message_out.end());
  atn_message_.reset();  // a message the host did not take ended with its command
  if (step_.kind == BusStep::Kind::Command) {
    // The command is copied into the outcome, where GET_CDB reads it and the job later finds it
    // beside the host's answer.
    outcome_.cdb = step_.cdb;
    if (step_.atn) atn_ = step_.atn;
    if (step_.complete) complete_ = step_.complete;
  }
  for (uint32_t i = 0; i < step_.esc_keys; ++i) board.add_esc();
  uint8_t code = 0;
  switch (step_.kind) {
    case BusStep::Kind::Idle:
      // Only idle events in a row count, since any other step sets the counter back; the 1000th
      // ends the process.
      if (++idle_events_ >= kIdleLimit) idle_guard(board);
      break;
    case BusStep::Kind::Select:
      code = 0x20;
      break;
    default:
      code = step_.event;
      break;
  }
  if (step_.kind != BusStep::Kind::Idle) idle_events_ = 0;
  r->b[4] = code;
}

void Target::request(StandIn& board, dos::TargetRequest* r) {
  pending_ = false;  // a new request drops a pending one
  r->b[1] = 0;
  uint8_t f = r->b[3];
  uint32_t moved = bytes_moved(r);
  board.log("TG REQ " + hex2(f) + " " + hex2(r->b[4]) + " " + hex2(r->b[5]) + " " +
            std::to_string(moved));
  auto* buffer = static_cast<uint8_t*>(r->buffer);
  uint8_t completion = 1;
  switch (f) {
    case kInit:
      message_out_.clear();
      atn_.reset();
      atn_message_.reset();
      complete_.reset();
      break;
    case kSendMessage:
      outcome_.messages.push_back(r->b[4]);
      board.log("CD MSGIN " + hex2(r->b[4]));
      break;
    case kGetMessage: {
      uint8_t m = kNoOperation;
      // Messages sent before the command go first, then the one byte left by an ATN data phase,
      // and then the no-operation byte.
      if (!message_out_.empty()) {
        m = message_out_.front();
        message_out_.pop_front();
      } else if (atn_message_) {
        m = *atn_message_;
        atn_message_.reset();
      }
      if (buffer != nullptr) buffer[0] = m;
      board.log("CD MSGOUT " + hex2(m));
      break;
    }
    case kSelection:
      r->b[4] = step_.selection[0];
      r->b[5] = step_.selection[1];
      break;
    case kGetCdb: {
      std::string line = "CD CDB";
      const std::vector<uint8_t>& cdb = outcome_.cdb;
      for (size_t i = 0; i < 12; ++i) {
        // Short commands are padded with zeros to 12 bytes in the buffer, but only the real bytes
        // are logged.
        uint8_t b = i < cdb.size() ? cdb[i] : 0;
        if (buffer != nullptr) buffer[i] = b;
        if (i < cdb.size()) line += " " + hex2(b);
      }
      board.log(line);
      break;
    }
    case kEvent:
      event(board, r);
      break;
    case kSendStatus:
      outcome_.status_sent = true;
      outcome_.status = r->b[4];
      outcome_.message_in = r->b[5];
      board.log("CD STATUS " + hex2(r->b[4]) + " MI " + hex2(r->b[5]));
      break;
    case kSendData:
    case kSendSectors:
      completion = data_phase_completion();
      // The data is recorded whatever the completion is, also when the phase ends with 16.
      take_data(board, buffer, moved);
      break;
    case kPhase:
      // 5 (message out) while the initiator has a byte for the host: one sent before the
      // command, or the one after a data phase that ended with 16.
      r->b[4] = message_out_.empty() && !atn_message_ ? 2 : 5;
      break;
    default:
      break;
  }
  uint32_t budget = board.settings().poll_budget;
  // The work above is already done and only its completion waits. The polling request supplies
  // b[3] to b[5] of the TG DONE line.
  if (is_waited(f) && budget > 0) {
    pending_ = true;
    polls_left_ = budget;
    pending_completion_ = completion;
  } else {
    finish(board, r, completion);
  }
}

}  // namespace board
