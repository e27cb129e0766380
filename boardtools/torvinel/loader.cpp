/*
 * Gives the loader tools their device handle, transfer buffer, file copy and address parser. A
 * Loader is filled in steps: open_loader sets the handle and take_buffer sizes the buffer, and
 * download_file needs both done. The destructor closes the handle, so callers may return early at
 * any step.
 */
#include "boardtools/torvinel/loader.h"

#include <cstdio>
#include <new>

#include "boardlink/pio.h"
#include "boardtools/torvinel/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace torvinel {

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

bool download_file(Loader& l, uint32_t address, const std::string& path) {
  FILE* f = dos::open_existing(path, "rb");
  if (!f) {
    dos::print_msg(stdout, msg::OPEN_FAILED, path.c_str());
    return false;
  }
  std::fseek(f, 0, SEEK_END);
  const long end = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  // An empty file or a failed ftell (-1) gives 0: nothing is sent and the result is still true.
  uint64_t remaining = end > 0 ? static_cast<uint64_t>(end) : 0;
  while (remaining > 0) {
    // A file of 20,000 bytes goes out as 8192, 8192 and 3616.
    const uint32_t piece = remaining < LOADER_PIECE ? static_cast<uint32_t>(remaining) : LOADER_PIECE;
    // A file that shrinks meanwhile ends the copy: only bytes read are sent.
    const size_t got = std::fread(l.buffer.data(), 1, piece, f);
    if (got == 0) break;
    boardlink::pio_write_memory(l.handle, address, static_cast<uint32_t>(got), l.buffer.data());
    address += static_cast<uint32_t>(got);
    remaining -= got;
    if (got < piece) break;
  }
  std::fclose(f);
  return true;
}

std::optional<uint32_t> parse_address(std::string_view text) {
  // A bare "0x" is too short to lose its prefix, so its 'x' is refused as a digit.
  if (!text.empty() && text[0] == '$') {
    text.remove_prefix(1);
  } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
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
    // Checked after each digit, so value stays below 2^36 and the 64-bit sum cannot wrap however
    // long the text is.
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace torvinel
