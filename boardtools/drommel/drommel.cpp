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
#include "boardtools/player_host/player_host.h"
#include "boardtools/drommel/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace drommel {

namespace {

void drommel_banner() { dos::print_text(stdout, msg::BANNER); }

void print_operation_keys() { dos::print_text(stdout, msg::OPERATION_KEYS); }

// Enters the loaded image twice. The code at the boot entry gets two seconds before the halt, so a
// shorter wait cuts into its run; the second start then goes to the play entry.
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
  va_list ap;
  va_start(ap, format);
  const std::string text = player_host::encoded_message(format, ap);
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
    // Kept as a string because the messages need a terminated text; an option of one character
    // leaves it empty and falls to the default case.
    const std::string letter(arg.substr(1, 1));
    switch (letter.empty() ? '\0' : letter[0]) {
      case '?':
        drommel_usage();
      case 'B':
      case 'b':
        // "-Bx.bin" carries the path itself; "-B x.bin" takes the next argument, and stepping i
        // keeps that path from being registered as a track.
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
  // A failed download ends the run through the link's failure exit, which resets the
  // board in this host's variant.
  player_host::load_file_to_board(player, boardlink::BOARD_LOAD_ADDR);
  start_player();
}

int drommel_main(int argc, char** argv) {
  // The movie host's pieces: fatal exits reset the board, waits and READ(10) see Esc.
  // Stop signals take the same way out.
  boardlink::link_state().variant = boardlink::LinkVariant::Movie;
  boardlink::target_state().late = false;
  dos::catch_stop_signals();
  drommel_banner();
  const std::string player = drommel_parse_arguments(argc, argv);
  boardlink::check_stop_signal();
  boardlink::target_connect();
  prepare_board(player);
  print_operation_keys();
  boardlink::target_serve();
  boardlink::check_stop_signal();
  boardlink::board_reset();
  boardlink::board_close();
  boardlink::cd_free_tracks();
  dos::print_text(stdout, boardlink::target_state().late ? msg::FELL_BEHIND : msg::FINISHED);
  return 0;
}

}  // namespace drommel
