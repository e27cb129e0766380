// The bus-job interface: how a board program's stand-in acts as the SCSI initiator
// towards the host's target driver (TGMSCSI$), and does its memory work at START.
//
// A job is a step machine. The stand-in asks it for its next step only when the host
// requests EVENT; the step the job returns is what the initiator does on the bus until
// the host's next EVENT request (which ends that step, however it ended). The job
// decides each step from the outcomes so far and never blocks. A job with no bus
// activity does all its work in start() and answers next() with BusStep::idle().
//
// Adding a program: write its job in a file of its own (standin/prog_NAME.cpp),
// declare its factory in programs.h and add a row to the table in programs.cpp; the
// table references the factory, so the linker keeps it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace board {

inline constexpr uint32_t kMemorySize = 16u * 1024u * 1024u;

// What the initiator does for one step.
struct BusStep {
  enum class Kind : uint8_t {
    Command,  // event (0x20, 0x40 or 0xC0), selection, message bytes, the command,
              // its data phases and its status
    Select,   // event 0x20 with the selection bytes and no command
    Event,    // only the event code (0x80 bus reset, or any code the host passes over)
    Idle,     // nothing left to do: EVENT answers 0x00 (the idle guard counts these)
  };
  Kind kind = Kind::Idle;
  uint8_t event = 0x20;
  uint8_t selection[2] = {0x80, 0xC0};
  std::vector<uint8_t> cdb;              // Command: 1 to 12 bytes
  std::vector<uint8_t> message_out;      // Command: bytes sent before the command
  std::optional<uint8_t> atn;            // Command: first data phase ends with 16, then this byte
  std::optional<uint8_t> complete;       // Command: first data phase ends with this completion
  uint32_t esc_keys = 0;                 // makes this many Esc (27) available to the host now

  static BusStep command(std::vector<uint8_t> cdb_bytes) {
    BusStep s;
    s.kind = Kind::Command;
    s.cdb = std::move(cdb_bytes);
    return s;
  }
  static BusStep idle() { return BusStep{}; }
};

// What the host did during the previous step.
struct BusOutcome {
  std::vector<uint8_t> cdb;            // the command handed over (empty: none)
  std::vector<uint8_t> data;           // every data byte the host sent, in order
  std::vector<uint32_t> phases;        // the byte count of each SEND_DATA / SEND_SECTORS
  bool status_sent = false;            // SEND_STATUS came
  uint8_t status = 0;                  // its status byte
  uint8_t message_in = 0;              // its message-in byte
  std::vector<uint8_t> messages;       // bytes of SEND_MESSAGE calls (e.g. 07 rejects)

  // GOOD status with the whole expected data (the usual success test of a job).
  bool good() const { return status_sent && status == 0; }
};

// What a job may touch: board memory, its log lines and the settings that change
// board programs. The stand-in provides it; tests of a job can build one over a
// buffer of their own.
class JobContext {
 public:
  JobContext(std::string program, std::span<uint8_t> memory,
             std::function<void(const std::string&)> log)
      : program_(std::move(program)), memory_(memory), log_(std::move(log)) {}

  const std::string& program() const { return program_; }
  std::span<uint8_t> memory() const { return memory_; }

  // Board memory by address: false (nothing moved) when the range leaves memory.
  bool read(uint32_t address, void* out, uint32_t count) const;
  bool write(uint32_t address, const void* in, uint32_t count) const;
  bool fill(uint32_t address, uint8_t value, uint32_t count) const;
  // Little-endian words; 0 when outside memory.
  uint16_t u16(uint32_t address) const;
  uint32_t u32(uint32_t address) const;

  // "PROG NAME done TEXT" (once at the end of the job) and "PROG NAME error TEXT"
  // (for every failed check).
  void done(std::string_view text) const;
  void error(std::string_view text) const;

  // Settings of the board folder that change the board programs (`late N`,
  // `stopped N`).
  std::optional<uint32_t> late;
  std::optional<uint32_t> stopped;

 private:
  std::string program_;
  std::span<uint8_t> memory_;
  std::function<void(const std::string&)> log_;
};

class BusJob {
 public:
  virtual ~BusJob() = default;
  // Inside the START send: read the memory inputs, do the memory work.
  virtual void start(JobContext& ctx) { (void)ctx; }
  // The next step; `last` is the previous step's outcome (nullptr for the first step).
  virtual BusStep next(JobContext& ctx, const BusOutcome* last) = 0;
};

}  // namespace board
