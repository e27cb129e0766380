// The board stand-in's process-wide state: the open board folder, its settings, the
// running program and its bus job, the injected keys and the clock. The two devices
// (kxpio.h, target.h) act on it; driver.cpp hands platform/dos's device calls to it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "standin/bus_job.h"
#include "standin/folder.h"
#include "standin/kxpio.h"
#include "standin/settings.h"
#include "standin/target.h"
#include "platform/dos/devices.h"

namespace board {

class StandIn {
 public:
  // Device calls from platform/dos.
  bool open_device(dos::Device d);
  void close_device(dos::Device d);
  int32_t ioctl(dos::Device d, int subfunction, void* buffer, uint32_t count);
  void far_call(uint32_t entry, dos::TargetRequest* request);
  int seconds(int real);
  int injected_key(bool take);
  void host_wait(uint32_t n);

  // Releases the folder and forgets the process's board state, as the process's end
  // does (tests use it between cases).
  void shut();

  // For the devices.
  void log(std::string_view text);
  const Settings& settings() const { return settings_; }
  std::span<uint8_t> memory() const { return folder_.memory(); }
  bool running() const { return state_.running; }
  // START at an entry: picks the program stand-in, does its START-time work.
  void start_program(uint32_t entry);
  // RESET or HALT: the running program stops; memory is kept.
  void stop_program();
  // The initiator's next step at an EVENT request.
  BusStep next_step(const BusOutcome* last);
  void add_esc() { ++esc_keys_; }
  // Counts a KXPIO$ send of at least one byte: true when it is the one `short-send`
  // shortens.
  bool count_send();
  // Counts a data phase of the target (SEND_DATA, SEND_SECTORS) for `key esc after`.
  void count_data_phase();

 private:
  bool ensure_open();
  // Before every driver call that may touch memory: a memory.bin that shrank, was
  // replaced or removed ends the process with a message and status 99.
  void check_memory() const;

  BoardFolder folder_;
  bool usable_ = false;  // folder open and config read (at the first successful open)
  Settings settings_;
  ProgramState state_;
  std::unique_ptr<BusJob> job_;
  std::unique_ptr<JobContext> job_ctx_;
  bool job_fresh_ = true;     // the job has not been asked for a step yet
  std::unique_ptr<BusJob> script_;
  std::unique_ptr<JobContext> script_ctx_;
  bool script_fresh_ = true;
  KxPio kxpio_;
  Target target_;
  uint32_t esc_keys_ = 0;
  uint32_t sends_ = 0;
  uint32_t data_phases_ = 0;
  std::optional<int> clock_;
};

// The one stand-in of the process.
StandIn& stand_in();

// Formats for board.log.
std::string hex2(uint8_t b);
std::string hex_address(uint32_t a);

}  // namespace board
