#include "boardtools/torvinel/loader.h"

#include <cstdio>
#include <memory>
#include <new>

#include "boardlink/pio.h"
#include "boardtools/torvinel/messages.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace torvinel {

namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// A packet or data piece the board did not take. Its text is printed once a run.
void transfer_failed(Loader& l) {
  l.failed = true;
  if (l.transfer_reported) return;
  l.transfer_reported = true;
  dos::print_text(stdout, msg::TRANSFER_FAILED);
}

}  // namespace

Loader::~Loader() {
  if (handle >= 0) dos::handle_close(handle);
}

bool open_loader(Loader& l) {
  l.handle = dos::handle_open("KXPIO$", dos::Access::ReadWrite);
  if (l.handle >= 0) return true;
  dos::print_text(stdout, msg::KXPIO_MISSING);
  return false;
}

bool take_buffer(Loader& l) {
  try {
    l.buffer.assign(LOADER_PIECE, 0);
    return true;
  } catch (const std::bad_alloc&) {
    dos::print_text(stdout, msg::NO_MEMORY);
    return false;
  }
}

void reset_and_halt(Loader& l) {
  if (boardlink::pio_reset(l.handle) != 0) transfer_failed(l);
  check_stop();
  if (boardlink::pio_halt(l.handle) != 0) transfer_failed(l);
}

void download_file(Loader& l, uint32_t address, const std::string& path) {
  const std::unique_ptr<FILE, FileCloser> f{dos::open_existing(path, "rb")};
  if (!f) {
    dos::print_msg(stdout, msg::OPEN_FAILED, path.c_str());
    l.failed = true;
    return;
  }
  std::fseek(f.get(), 0, SEEK_END);
  const long end = std::ftell(f.get());
  std::fseek(f.get(), 0, SEEK_SET);
  uint64_t remaining = end > 0 ? static_cast<uint64_t>(end) : 0;
  while (remaining > 0) {
    check_stop();
    const uint32_t piece = remaining < LOADER_PIECE ? static_cast<uint32_t>(remaining) : LOADER_PIECE;
    // A file that shrinks meanwhile ends the copy: only bytes read are sent.
    const size_t got = std::fread(l.buffer.data(), 1, piece, f.get());
    if (got == 0) break;
    if (boardlink::pio_write_memory(l.handle, address, static_cast<uint32_t>(got), l.buffer.data()) != 0) {
      transfer_failed(l);  // past the end of board memory, or a board that took nothing
      return;
    }
    address += static_cast<uint32_t>(got);
    remaining -= got;
    if (got < piece) break;
  }
}

void start_program(Loader& l, uint32_t entry) {
  check_stop();
  if (boardlink::pio_start(l.handle, entry) != 0) {
    l.failed = true;
    dos::print_text(stdout, msg::START_FAILED);
  }
  boardlink::pio_wait_seconds(3);
  check_stop();
}

int exit_code(const Loader& l) { return l.failed ? 1 : 0; }

void check_stop() {
  if (const int sig = dos::stop_signal()) {
    dos::print_msg(stdout, msg::STOPPED_BY_SIGNAL, dos::signal_name(sig));
    dos::exit_program(1);
  }
}

std::optional<uint32_t> parse_address(std::string_view text) {
  if (!text.empty() && text[0] == '$') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
  } else if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else return std::nullopt;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace torvinel
