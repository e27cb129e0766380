/*
 * Every operation fills the one request block in target_state(), far-calls the driver's entry
 * point and reads the answer out of the same block. A result byte therefore has to be taken before
 * the next request reuses the block. target_connect() comes first, because it fetches the entry
 * point that target_call() jumps through. target_serve() then turns bus events into commands for
 * cd_dispatch() and sends the status back, until a command sets end_of_service.
 */
#include "boardlink/target.h"

#include "boardlink/cd_commands.h"
#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/messages.h"
#include "platform/dos/services.h"

namespace boardlink {
namespace {

// A function request: kind 2, byte 2 zero, the function and its parameters. The
// completion byte is left for the driver to clear when it accepts the request.
void request(uint8_t function, uint8_t b4 = 0, uint8_t b5 = 0, void* buffer = nullptr) {
  dos::TargetRequest& r = target_state().request;
  r.b[0] = TARGET_KIND_START;
  r.b[2] = 0;
  r.b[3] = function;
  r.b[4] = b4;
  r.b[5] = b5;
  r.buffer = buffer;
  target_call();
}

// The byte the driver left in the block; read afresh on every look.
uint8_t block_byte(int offset) {
  return static_cast<volatile uint8_t&>(target_state().request.b[offset]);
}

// Byte 1 is cleared here, unlike in request(), so the next look sees what this poll brought. Bytes
// 3 to 5 and the buffer pointer keep the values of the request being waited for.
void poll() {
  dos::TargetRequest& r = target_state().request;
  r.b[0] = TARGET_KIND_POLL;
  r.b[1] = 0;
  r.b[2] = 0;
  target_call();
}

// There is no time limit: the loop ends on a non-zero completion or when one of the checks leaves
// the program. The first look comes before the first poll, so a request that is already complete
// is not polled.
uint8_t wait_for_completion(bool check_esc) {
  for (;;) {
    check_stop_signal();
    if (check_esc) check_escape();
    const uint8_t completion = block_byte(1);
    if (completion != 0) return completion;
    poll();
  }
}

// The wait of the program's variant.
uint8_t wait() {
  return link_state().variant == LinkVariant::Movie ? target_wait_esc() : target_wait();
}

// Affects the trace only, since cd_dispatch() gets the block without a length. The longest answer,
// 10, stays inside the 12-byte cdb; an opcode not listed shows just itself.
uint8_t trace_length(uint8_t opcode) {
  switch (opcode) {
    case 0x00:
    case 0x03:
    case 0x1B:
      return 6;
    case 0x28:
    case 0x43:
    case 0xDC:
      return 10;
    default:
      return 1;
  }
}

}  // namespace

TargetState& target_state() {
  static TargetState state;
  return state;
}

void target_connect() {
  TargetState& t = target_state();
  const int handle = dos::handle_open("TGMSCSI$", dos::Access::Read);
  if (handle < 0) board_fatal(msg::TGKX_MISSING);
  uint8_t entry[4] = {};
  // The handle serves this one query and is closed before the count is checked, so the failure
  // path holds no open handle.
  const int32_t n = device_ioctl(handle, 2, entry, sizeof entry);
  dos::handle_close(handle);
  if (n != 4) board_fatal(msg::TGKX_CONNECT_FAILED);
  // The bytes come low first: 78 56 34 12 gives 0x12345678. Widening before the shift keeps a high
  // byte 3 out of the sign bit of an int.
  t.entry = static_cast<uint32_t>(entry[0]) | (static_cast<uint32_t>(entry[1]) << 8) |
            (static_cast<uint32_t>(entry[2]) << 16) | (static_cast<uint32_t>(entry[3]) << 24);
  request(TARGET_FN_INIT);
  request(TARGET_FN_CLEAR);
  t.ready = false;
  target_enable();
}

void target_call() {
  TargetState& t = target_state();
  dos::far_call(t.entry, &t.request);
}

// The flag makes repeated calls harmless, but it also means that nothing is sent while it is set.
void target_enable() {
  TargetState& t = target_state();
  if (t.enabled) return;
  request(TARGET_FN_ENABLE);
  t.enabled = true;
}

void target_disable() {
  TargetState& t = target_state();
  if (!t.enabled) return;
  request(TARGET_FN_CLEAR);
  request(TARGET_FN_DISABLE);
  t.enabled = false;
}

uint8_t target_wait() { return wait_for_completion(false); }
uint8_t target_wait_esc() { return wait_for_completion(true); }

// The phase is picked out of byte 4 before the wait, whose polls hand the same block to the driver
// again.
uint8_t target_phase() {
  request(TARGET_FN_PHASE);
  const uint8_t phase = block_byte(4);
  wait();
  return phase;
}

// The count is split low byte first: 0x1234 goes out as 0x34 in byte 4 and 0x12 in byte 5.
uint8_t target_send_data(const void* buffer, uint16_t count) {
  request(TARGET_FN_SEND_DATA, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
          const_cast<void*>(buffer));
  return wait();
}

// Here the count is in 2048-byte sectors, so 16 stands for 32768 bytes.
uint8_t target_send_sectors(const void* buffer, uint16_t sectors) {
  request(TARGET_FN_SEND_SECTORS, static_cast<uint8_t>(sectors),
          static_cast<uint8_t>(sectors >> 8), const_cast<void*>(buffer));
  return wait();
}

void target_get_cdb() {
  TargetState& t = target_state();
  request(TARGET_FN_GET_CDB, 0, 0, t.cdb);
  // The opcode may be read only after this wait, when the driver has filled the buffer.
  wait();
  t.cdb_length = trace_length(t.cdb[0]);
}

uint8_t target_get_message() {
  TargetState& t = target_state();
  request(TARGET_FN_GET_MESSAGE, 0, 0, t.message_out);
  const uint8_t byte = t.message_out[0];
  debug_printf(msg::TRACE_MESSAGE_OUT, byte);
  return byte;
}

void target_send_message(uint8_t byte) { request(TARGET_FN_SEND_MESSAGE, byte); }

void target_send_status() {
  TargetState& t = target_state();
  request(TARGET_FN_SEND_STATUS, t.status, t.message_in);
  wait();
  debug_printf(msg::TRACE_STATUS, t.status, t.message_in);
  // Requested directly because target_enable() would return at once: the enabled flag is still set
  // during service.
  request(TARGET_FN_ENABLE);
  wait();
}

uint8_t target_selection(uint8_t& second) {
  request(TARGET_FN_SELECTION);
  second = block_byte(5);
  return block_byte(4);
}

void target_serve() {
  TargetState& t = target_state();
  t.end_of_service = false;
  target_enable();
  while (!t.end_of_service) {
    request(TARGET_FN_EVENT);
    const uint8_t event = block_byte(4);
    wait();
    if (event == TARGET_EVENT_BUS_RESET) {
      t.ready = false;
      request(TARGET_FN_ENABLE);
      continue;
    }
    // 0xC0 fails the equality test for 0x80 above, so it drops readiness here and still goes on to
    // have its command served.
    if (event == TARGET_EVENT_RESET_SELECTED) t.ready = false;
    if (event != TARGET_EVENT_SELECTED && event != TARGET_EVENT_RESELECTED &&
        event != TARGET_EVENT_RESET_SELECTED)
      continue;
    uint8_t second = 0;
    target_selection(second);
    if (event == TARGET_EVENT_SELECTED && (second & 0xC0) == 0) {
      // The pair forces a real restart: disabling clears the flag, so the enable that follows does
      // reach the driver.
      target_disable();
      target_enable();
      continue;
    }
    // The phase is asked again after each rejected message, so the command block is fetched only
    // once the bus has left message out.
    while (target_phase() == TARGET_PHASE_MESSAGE_OUT) {
      target_get_message();
      target_send_message(SCSI_MSG_REJECT);
    }
    target_get_cdb();
    if (link_state().trace) {
      debug_printf(msg::TRACE_COMMAND);
      for (int i = 0; i < t.cdb_length; ++i) debug_printf(msg::TRACE_BYTE, t.cdb[i]);
      debug_printf("\n");
    }
    const uint8_t r = cd_dispatch(t.cdb);
    // Status follows only a plain completion. The ending command gets its status too, as
    // end_of_service is not tested until the loop comes round.
    if (r == TARGET_DONE) {
      target_send_status();
    } else if (r == TARGET_MESSAGE_WAITING) {
      const uint8_t m = target_get_message();
      if (m == SCSI_MSG_ABORT || m == SCSI_MSG_BUS_DEVICE_RESET) {
        target_disable();
        target_enable();
      }
    }
  }
  target_disable();
}

}  // namespace boardlink
