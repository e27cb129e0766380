/*
 * Ties the device calls to a board folder that is opened on first use: open_device reads the
 * folder named by KX3D_BOARD, its settings and an optional script, and the calls after it check
 * usable_. ioctl and far_call check the memory file, then pass this object on to the two devices,
 * which use it for logging, settings and bus steps. Those steps come from the script if there is
 * one, otherwise from the job that start_program made. Bad settings make the open fail and can be
 * retried, while a bad script or a changed memory file ends the process. shut() puts everything
 * back to the state before the first open.
 */
#include "standin/standin.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "standin/board_exit.h"
#include "standin/programs.h"
#include "standin/script.h"
#include "platform/dos/textout.h"

namespace board {

namespace {

// The printable text at 0x8000 (at most 32 bytes, up to a NUL, blank or control byte).
std::string identifier_at_load(std::span<const uint8_t> mem) {
  std::string id;
  for (uint32_t a = kLoadAddress; a < kLoadAddress + 32 && a < mem.size(); ++a) {
    uint8_t c = mem[a];
    if (c <= 0x20 || c >= 0x7F) break;
    id += static_cast<char>(c);
  }
  // The dash keeps the last field of the KX START line filled when the very first byte at the load
  // address already ends the identifier.
  return id.empty() ? std::string("-") : id;
}

// The stand-in's messages, on the standard error.
constexpr const char* kMsgInUse = "board stand-in: %s is in use\n";
constexpr const char* kMsgNotRegular = "board stand-in: %s is not a regular file\n";
constexpr const char* kMsgMemorySize = "board stand-in: %s holds %llu bytes, not the 16 MiB of board memory\n";
constexpr const char* kMsgCannotOpen = "board stand-in: %s cannot be opened: %s\n";
constexpr const char* kMsgConfigLine = "board stand-in: %s line %zu: %s: \"%s\"\n";
constexpr const char* kMsgScriptUnreadable = "board stand-in: script %s cannot be read\n";
constexpr const char* kMsgScriptLine = "board stand-in: script %s line %zu: %s: \"%s\"\n";
constexpr const char* kMsgUnknownEntry = "board stand-in: call of an unknown entry point %08X\n";
constexpr const char* kMsgTruncated = "board stand-in: %s was truncated\n";
constexpr const char* kMsgReplaced = "board stand-in: %s was replaced\n";
constexpr const char* kMsgRemoved = "board stand-in: %s was removed\n";

// A text of the table with its one argument, as print_msg writes it.
std::string message_text(const char* format, const std::string& arg) {
  const std::string f = dos::encode_text(format);
  const int n = std::snprintf(nullptr, 0, f.c_str(), arg.c_str());
  // The first snprintf only measures. A negative result gives an empty string, and the second call
  // puts its NUL on the string's own terminator, hence size() + 1.
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  std::snprintf(out.data(), out.size() + 1, f.c_str(), arg.c_str());
  return out;
}

// A script named by an absolute path is taken as it stands; a relative one lies in the
// board folder.
std::string script_path(const BoardFolder& folder, const std::string& file) {
  // front() needs a non-empty name; ensure_open tests for that before it calls here.
  return file.front() == '/' ? file : folder.path(file);
}

}  // namespace

std::string hex2(uint8_t b) {
  static const char digits[] = "0123456789ABCDEF";
  // High nibble first: 0x3C gives "3C".
  return {digits[b >> 4], digits[b & 15]};
}

std::string hex_address(uint32_t a) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(a));
  return buf;
}

// Never destroyed: exit handlers of the host tools (their cleanup disables the target,
// closes the device) may still call into the stand-in after static destructors ran.
StandIn& stand_in() {
  static StandIn* s = new StandIn;
  return *s;
}

bool StandIn::ensure_open() {
  // After one success the environment is not read again until shut(). A failed attempt leaves
  // usable_ false, so the next open tries everything again.
  if (usable_) return true;
  const char* dir = std::getenv("KX3D_BOARD");
  if (dir == nullptr || *dir == 0) return false;
  FolderOpen r = folder_.open(dir);
  switch (r.kind) {
    case FolderOpen::Kind::Ok:
      break;
    case FolderOpen::Kind::Missing:
      return false;
    case FolderOpen::Kind::InUse:
      dos::print_msg(stderr, kMsgInUse, dir);
      return false;
    case FolderOpen::Kind::WrongSize:
      dos::print_msg(stderr, kMsgMemorySize, r.file.c_str(), static_cast<unsigned long long>(r.size));
      return false;
    case FolderOpen::Kind::Failed:
      dos::print_msg(stderr, kMsgCannotOpen, r.file.c_str(), std::strerror(r.error));
      return false;
    case FolderOpen::Kind::NotRegular:
      dos::print_msg(stderr, kMsgNotRegular, r.file.c_str());
      exit_99();
  }

  LineError err;
  if (!parse_settings(folder_.config(), &settings_, &err)) {
    dos::print_msg(stderr, kMsgConfigLine, folder_.path("config").c_str(), err.line,
                   err.why.c_str(), err.text.c_str());
    // Closing the folder and dropping half-parsed settings lets a later open start from defaults.
    folder_.close();
    settings_ = Settings{};
    return false;
  }
  if (!settings_.script.empty()) {
    std::string path = script_path(folder_, settings_.script);
    std::string text;
    FileStatus s = read_folder_file(path, &text);
    if (s != FileStatus::Ok) {
      dos::print_msg(stderr, s == FileStatus::NotRegular ? kMsgNotRegular : kMsgScriptUnreadable, path.c_str());
      exit_99();
    }
    std::vector<ScriptLine> lines;
    if (!parse_script(text, &lines, &err)) {
      dos::print_msg(stderr, kMsgScriptLine, path.c_str(), err.line, err.why.c_str(),
                     err.text.c_str());
      exit_99();
    }
    script_ = make_script_job(std::move(lines));
    script_ctx_ = std::make_unique<JobContext>("SCRIPT", memory(),
                                               [this](const std::string& l) { log(l); });
  }
  // The saved state can make running() true right after opening. There is no job yet, however, so
  // without a script next_step stays idle until a START.
  state_ = folder_.state();
  memory_guard::watch(memory(), message_text(kMsgTruncated, folder_.path("memory.bin")));
  // Set last, so that each early return above leaves the device calls refused.
  usable_ = true;
  return true;
}

void StandIn::check_memory() const {
  const char* text = nullptr;
  switch (folder_.check_memory()) {
    case BoardMemory::Check::Ok:
      return;
    case BoardMemory::Check::Truncated:
      text = kMsgTruncated;
      break;
    case BoardMemory::Check::Replaced:
      text = kMsgReplaced;
      break;
    case BoardMemory::Check::Removed:
      text = kMsgRemoved;
      break;
  }
  dos::print_msg(stderr, text, folder_.path("memory.bin").c_str());
  exit_99();
}

bool StandIn::open_device(dos::Device d) {
  if (!ensure_open()) return false;
  // The folder is open by now even if the target is reported absent, so KXPIO$ keeps working with
  // tg_absent set.
  return !(d == dos::Device::TgmScsi && settings_.tg_absent);
}

// Closing a device keeps the folder, the program and the counters; they last until shut().
void StandIn::close_device(dos::Device) {}

int32_t StandIn::ioctl(dos::Device d, int subfunction, void* buffer, uint32_t count) {
  if (!usable_) return -1;
  check_memory();
  auto* p = static_cast<uint8_t*>(buffer);
  if (d == dos::Device::KxPio) {
    // For this device subfunction 3 sends and any other value receives. The target device answers
    // only subfunction 2, and other values give 0 bytes.
    return subfunction == 3 ? kxpio_.send(*this, p, count) : kxpio_.receive(*this, p, count);
  }
  return subfunction == 2 ? target_.receive_key(*this, p, count) : 0;
}

void StandIn::far_call(uint32_t entry, dos::TargetRequest* request) {
  // The caller must have fetched the key through ioctl before it may call the entry.
  if (!usable_ || !target_.key_registered() || entry != Target::kEntryKey) {
    dos::print_msg(stderr, kMsgUnknownEntry, static_cast<unsigned>(entry));
    exit_99();
  }
  check_memory();
  target_.call(*this, request);
}

int StandIn::seconds(int real) {
  if (!usable_ || !settings_.clock_fast) return real;
  // The first call returns the real second and each later one adds 1 modulo 60: a start at 58
  // gives 58, 59, 0.
  clock_ = clock_ ? (*clock_ + 1) % 60 : real;
  return *clock_;
}

int StandIn::injected_key(bool take) {
  // Without take the key stays queued, so a caller can look first and fetch it later with take
  // set.
  if (esc_keys_ == 0) return -1;
  if (take) --esc_keys_;
  return 27;
}

void StandIn::host_wait(uint32_t n) {
  if (usable_) log("HOST WAIT " + std::to_string(n));
}

void StandIn::log(std::string_view text) { folder_.log().line(text); }

bool StandIn::count_send() {
  ++sends_;
  // Sends are counted from 1 and compared for equality, so a value of 3 shortens the third send
  // and no other.
  return settings_.short_send && sends_ == *settings_.short_send;
}

void StandIn::count_data_phase() {
  ++data_phases_;
  if (settings_.key_esc_after && data_phases_ == *settings_.key_esc_after) add_esc();
}

void StandIn::start_program(uint32_t entry) {
  std::span<uint8_t> mem = memory();
  std::string id = identifier_at_load(mem);
  log("KX START " + hex_address(entry) + " " + id);
  std::string_view name;
  const BoardProgram* p = find_program(mem, entry, &name);
  state_ = ProgramState{id, entry, true};
  folder_.write_state(state_);
  job_.reset();
  // Makes the first next_step pass null, so the new job is not handed the outcome of a step it
  // never gave.
  job_fresh_ = true;
  if (p == nullptr) return;  // the boot entry, or a start no stand-in knows: running, no bus
  job_ = p->make();
  job_ctx_ = std::make_unique<JobContext>(std::string(p->name), mem,
                                          [this](const std::string& l) { log(l); });
  // These must be in the context before start() runs, because start() may already use it.
  job_ctx_->late = settings_.late;
  job_ctx_->stopped = settings_.stopped;
  job_->start(*job_ctx_);
}

void StandIn::stop_program() {
  state_.running = false;
  folder_.write_state(state_);
  job_.reset();
}

BusStep StandIn::next_step(const BusOutcome* last) {
  // A script takes precedence over the program's job. It has its own fresh flag, which
  // start_program leaves alone, so a START does not restart the script.
  if (script_) {
    BusStep s = script_->next(*script_ctx_, script_fresh_ ? nullptr : last);
    script_fresh_ = false;
    return s;
  }
  if (!job_) return BusStep::idle();
  BusStep s = job_->next(*job_ctx_, job_fresh_ ? nullptr : last);
  job_fresh_ = false;
  return s;
}

void StandIn::shut() {
  // The watch refers to the folder's memory and therefore ends before the folder is closed.
  memory_guard::unwatch();
  folder_.close();
  usable_ = false;
  settings_ = Settings{};
  state_ = ProgramState{};
  job_.reset();
  job_ctx_.reset();
  script_.reset();
  script_ctx_.reset();
  job_fresh_ = script_fresh_ = true;
  kxpio_.reset();
  target_.reset();
  esc_keys_ = sends_ = data_phases_ = 0;
  clock_.reset();
}

}  // namespace board
