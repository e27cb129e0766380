#include "boardtools/player_host/player_host.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/memory_map.h"
#include "boardtools/player_host/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"
#include "toolkit/filenames.h"

namespace player_host {

std::string default_player_path() {
  return boardlink::program_file_default(dos::program_path(), "lumbrex", ".bin");
}

int extension_index(std::string_view name) {
  const std::string file = toolkit::file_part(name);
  const std::string_view ext = toolkit::extension_of(file);
  if (ext.empty()) return -1;
  for (int i = 0; i < toolkit::EXT_TABLE_BG8_SIZE; ++i)
    if (dos::iequals(ext, toolkit::ext_table_bg8[i])) return i;
  return -2;
}

std::string encoded_message(const char* format, va_list ap) {
  const std::string encoded = dos::encode_text(format);
  va_list again;
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, encoded.c_str(), ap);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, encoded.c_str(), again);
  va_end(again);
  return text;
}

void usage_exit(const char* usage, const char* format, ...) {
  dos::print_text(stdout, usage);
  if (!format) boardlink::fatal_exit();
  va_list ap;
  va_start(ap, format);
  const std::string text = encoded_message(format, ap);
  va_end(ap);
  // The text is encoded already: it passes as an argument.
  boardlink::fatal_exit("%s", text.c_str());
}

void parse_player_option(std::string_view arg, const char* usage, std::string& player) {
  const std::string letter(arg.substr(1, 1));
  switch (letter.empty() ? '\0' : letter[0]) {
    case '?':
      usage_exit(usage);
    case 'B':
    case 'b':
      if (arg.size() == 2) usage_exit(usage, msg::OPTION_FORM, letter.c_str());
      player = std::string(arg.substr(2));
      return;
    case 'D':
    case 'd':
      boardlink::link_state().trace = !boardlink::link_state().trace;
      return;
    default:
      usage_exit(usage, msg::OPTION_UNKNOWN, letter.c_str());
  }
}

namespace {
// The DOS handle and the transfer buffer of one copy, released on every way out.
struct Transfer {
  int handle = -1;
  void* buffer = nullptr;
  ~Transfer() {
    if (buffer) boardlink::free_paragraphs(buffer);
    if (handle >= 0) dos::handle_close(handle);
  }
};
}  // namespace

void require_fits(const std::string& path, uint64_t address) {
  if (address + boardlink::file_size(path) > boardlink::BOARD_MEMORY_SIZE)
    boardlink::board_fatal(msg::FILE_TOO_LARGE, path.c_str());
}

void load_file_to_board(const std::string& path, uint32_t address, uint32_t limit) {
  Transfer t;
  t.handle = dos::handle_open(path, dos::Access::Read);
  if (t.handle < 0) boardlink::board_fatal(msg::FILE_UNREADABLE, path.c_str());
  t.buffer = boardlink::alloc_paragraphs(PIECE_SIZE);
  if (!t.buffer) boardlink::board_fatal(msg::NO_MEMORY);
  uint32_t remaining = boardlink::file_size(path);
  if (limit > 0 && remaining > limit) boardlink::board_fatal(msg::FILE_TOO_LARGE, path.c_str());
  require_fits(path, address);
  while (remaining > 0) {
    boardlink::check_stop_signal();
    const uint32_t piece = remaining < PIECE_SIZE ? remaining : PIECE_SIZE;
    if (dos::handle_read(t.handle, t.buffer, piece) != static_cast<int32_t>(piece))
      boardlink::board_fatal(msg::FILE_UNREADABLE, path.c_str());
    boardlink::board_write(address, static_cast<uint16_t>(piece), t.buffer);
    address += piece;
    remaining -= piece;
  }
}

void load_player(const std::string& path) {
  load_file_to_board(path, boardlink::BOARD_LOAD_ADDR);
  boardlink::board_start(boardlink::BOARD_BOOT_ENTRY);
  boardlink::wait_seconds(1);
  boardlink::board_halt();
}

uint64_t aligned_size(const std::string& path) {
  return (static_cast<uint64_t>(boardlink::file_size(path)) + 3u) & ~uint64_t{3};
}

}  // namespace player_host
