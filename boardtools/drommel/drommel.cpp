#include "boardtools/drommel/drommel.h"

#include <cstdarg>
#include <cstdio>
#include <string_view>

#include "boardlink/cd_tracks.h"
#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/memory_map.h"
#include "boardlink/pio.h"
#include "boardlink/target.h"
#include "boardtools/drommel/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace drommel {

namespace {

// The DOS handle and transfer buffer of the download, released on every way out.
struct Transfer {
  int handle = -1;
  void* buffer = nullptr;
  ~Transfer() {
    if (buffer) boardlink::free_paragraphs(buffer);
    if (handle >= 0) dos::handle_close(handle);
  }
};

void download_player(const std::string& path) {
  Transfer t;
  t.handle = dos::handle_open(path, dos::Access::Read);
  if (t.handle < 0) boardlink::fatal_exit_reset(msg::FILE_UNREADABLE, path.c_str());
  t.buffer = boardlink::alloc_paragraphs(PIECE_SIZE);
  if (!t.buffer) boardlink::fatal_exit_reset(msg::NO_MEMORY);
  uint32_t remaining = boardlink::file_size(path);
  uint32_t address = boardlink::BOARD_LOAD_ADDR;
  while (remaining > 0) {
    const uint32_t piece = remaining < PIECE_SIZE ? remaining : PIECE_SIZE;
    if (dos::handle_read(t.handle, t.buffer, piece) != static_cast<int32_t>(piece))
      boardlink::fatal_exit_reset(msg::FILE_UNREADABLE, path.c_str());
    boardlink::board_write(address, static_cast<uint16_t>(piece), t.buffer);
    address += piece;
    remaining -= piece;
  }
}

void drommel_banner() { dos::print_text(stdout, msg::BANNER); }

void print_operation_keys() { dos::print_text(stdout, msg::OPERATION_KEYS); }

void start_player() {
  boardlink::board_start(boardlink::BOARD_BOOT_ENTRY);
  boardlink::wait_seconds(2);
  boardlink::board_halt();
  boardlink::board_start(boardlink::BOARD_PLAY_ENTRY);
}

}  // namespace

std::string default_player_path() {
  return boardlink::program_file_default(dos::program_path(), "drommel", ".bin");
}

void drommel_usage(const char* format, ...) {
  dos::print_text(stdout, msg::USAGE);
  print_operation_keys();
  if (!format) boardlink::fatal_exit_reset();
  const std::string encoded = dos::encode_text(format);
  va_list ap, again;
  va_start(ap, format);
  va_copy(again, ap);
  const int n = std::vsnprintf(nullptr, 0, encoded.c_str(), ap);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, encoded.c_str(), again);
  va_end(again);
  va_end(ap);
  boardlink::fatal_exit_reset("%s", text.c_str());
}

std::string drommel_parse_arguments(int argc, char** argv) {
  std::string player = default_player_path();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!dos::is_option(arg)) {
      boardlink::cd_add_track(arg);
      continue;
    }
    const std::string letter(arg.substr(1, 1));
    switch (letter.empty() ? '\0' : letter[0]) {
      case '?':
        drommel_usage();
      case 'B':
      case 'b':
        if (arg.size() > 2) {
          player = std::string(arg.substr(2));
        } else {
          if (i + 1 >= argc) drommel_usage(msg::OPTION_FORM, letter.c_str());
          player = argv[++i];
        }
        break;
      case 'D':
      case 'd':
        boardlink::link_state().trace = !boardlink::link_state().trace;
        break;
      default:
        drommel_usage(msg::OPTION_UNKNOWN, letter.c_str());
    }
  }
  if (boardlink::cd_last_track() == 0) drommel_usage();
  if (!boardlink::file_exists(player)) boardlink::fatal_exit_reset(msg::FILE_MISSING, player.c_str());
  return player;
}

void prepare_board(const std::string& player) {
  boardlink::board_open_reset();
  download_player(player);
  start_player();
}

int drommel_main(int argc, char** argv) {
  // The movie host's pieces: fatal exits reset the board, waits and READ(10) see Esc.
  boardlink::link_state().variant = boardlink::LinkVariant::Movie;
  boardlink::target_state().late = false;
  drommel_banner();
  const std::string player = drommel_parse_arguments(argc, argv);
  boardlink::target_connect();
  prepare_board(player);
  print_operation_keys();
  boardlink::target_serve();
  boardlink::board_reset();
  boardlink::board_close();
  boardlink::cd_free_tracks();
  dos::print_text(stdout, boardlink::target_state().late ? msg::FELL_BEHIND : msg::FINISHED);
  return 0;
}

}  // namespace drommel
