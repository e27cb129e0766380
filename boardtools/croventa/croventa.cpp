#include "boardtools/croventa/croventa.h"

#include <cstdio>

#include "boardlink/cd_tracks.h"
#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/memory_map.h"
#include "boardlink/target.h"
#include "boardtools/player_host/messages.h"
#include "boardtools/player_host/player_host.h"
#include "boardtools/croventa/messages.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"
#include "toolkit/cmdline.h"

namespace croventa {

namespace {

using player_host::usage_exit;

// Whether `name` begins with `literal`, ASCII case ignored.
bool begins_with(std::string_view name, std::string_view literal) {
  return name.size() >= literal.size() && dos::iequals(name.substr(0, literal.size()), literal);
}

void classify(const char* arg, CroventaArgs& a) {
  const int index = player_host::extension_index(arg);
  if (index >= 0) ++a.counts[index];
  switch (index) {
    case toolkit::EXT_BG8:
      if (a.pictures.size() >= 2) usage_exit(msg::USAGE, msg::THREE_PICTURES);
      a.pictures.push_back(arg);
      return;
    case toolkit::EXT_COL:
      if (!a.col.empty()) usage_exit(msg::USAGE, msg::TWO_PALETTES);
      a.col = arg;
      return;
    case -1:
      usage_exit(msg::USAGE, player_host::msg::NO_EXTENSION, arg);
    default:
      usage_exit(msg::USAGE, player_host::msg::BAD_EXTENSION, arg);
  }
}

// A picture or palette must exist and hold something.
void require_file(const std::string& path) {
  if (!boardlink::file_exists(path)) boardlink::fatal_exit(msg::FILE_MISSING, path.c_str());
  if (boardlink::file_size(path) == 0) boardlink::fatal_exit(msg::FILE_EMPTY, path.c_str());
}

void croventa_check_arguments(const CroventaArgs& a) {
  if (a.pictures.empty() && a.col.empty()) usage_exit(msg::USAGE);
  if (!boardlink::file_exists(a.player))
    boardlink::fatal_exit(player_host::msg::FILE_MISSING, a.player.c_str());
  if (a.pictures.empty()) usage_exit(msg::USAGE, msg::NO_PICTURE);
  if (a.mode == BG_MODE_STAR || a.mode == BG_MODE_BLACK) return;  // the name is the mode
  if (a.pictures.size() != 2) usage_exit(msg::USAGE, msg::NOT_TWO_PICTURES);
  if (a.col.empty()) usage_exit(msg::USAGE, msg::NO_PALETTE);
  for (const std::string& p : a.pictures) require_file(p);
  require_file(a.col);
}

// The mode word, little-endian, where the background job reads it.
void send_background_mode(uint16_t mode) {
  dos::print_text(stderr, msg::SENDING_MODE);
  // Built with shifts, so the byte order does not depend on the host: mode 3 goes out as 03 00.
  const uint8_t word[2] = {static_cast<uint8_t>(mode), static_cast<uint8_t>(mode >> 8)};
  boardlink::board_write(boardlink::BOARD_BG_MODE_ADDR, sizeof word, word);
}

// Starts the background job and waits for it (the modes the player draws alone).
void run_background_job() {
  // No tracks are served here. The job gets two seconds before the halt, so one that ran longer
  // would need a longer wait.
  boardlink::board_start(boardlink::BOARD_BACKGROUND_ENTRY);
  boardlink::wait_seconds(2);
  boardlink::board_halt();
}

// Star and black start the same job entry and differ on the board just by the mode word, so
// send_background_mode must have run before either.
void make_star_background() {
  dos::print_text(stderr, msg::MAKING_STARS);
  run_background_job();
}

void make_black_background() {
  dos::print_text(stderr, msg::MAKING_BLACK);
  run_background_job();
}

void send_background_palette(const std::string& col) {
  dos::print_text(stderr, msg::SENDING_PALETTE);
  player_host::load_file_to_board(col, boardlink::BOARD_BG_PALETTE_ADDR, BG_PALETTE_LIMIT);
}

// Relies on croventa_check_arguments having made sure of exactly two pictures. Old tracks are
// freed first so that these two take the first places, and they stay registered until target_serve
// returns.
void send_background_pictures(const CroventaArgs& a) {
  dos::print_text(stderr, msg::SENDING_PICTURES);
  boardlink::cd_free_tracks();
  boardlink::cd_add_track(a.pictures[0]);
  boardlink::cd_add_track(a.pictures[1]);
  boardlink::board_start(boardlink::BOARD_BACKGROUND_ENTRY);
  boardlink::target_serve();
  boardlink::cd_free_tracks();
  boardlink::wait_seconds(2);
  boardlink::board_halt();
}

}  // namespace

// Directory and extension are removed before the comparison: "d/StarField.bg8" gives
// BG_MODE_STARNAME, while "__star/a.bg8" gives BG_MODE_PICTURES. No name can match two of the
// prefixes, so the order of the tests does not affect the result.
uint16_t background_mode(std::string_view first_bg8) {
  const std::string base = toolkit::replace_ext(toolkit::file_part(first_bg8), "");
  if (begins_with(base, "__star")) return BG_MODE_STAR;
  if (begins_with(base, "__black")) return BG_MODE_BLACK;
  if (begins_with(base, "star")) return BG_MODE_STARNAME;
  return BG_MODE_PICTURES;
}

CroventaArgs croventa_parse_arguments(int argc, char** argv) {
  CroventaArgs a;
  a.player = player_host::default_player_path();
  toolkit::set_names_pool_size(toolkit::NAMES_POOL_DEFAULT);
  toolkit::expand_args(argc, argv, toolkit::EXT_TABLE_BG8_SIZE, toolkit::ext_table_bg8);
  for (int i = 1; i < argc; ++i)
    if (dos::is_option(argv[i])) player_host::parse_player_option(argv[i], msg::USAGE, a.player);
  for (int i = 1; i < argc; ++i)
    if (!dos::is_option(argv[i])) classify(argv[i], a);
  a.mode = background_mode(a.pictures.empty() ? std::string_view{} : a.pictures[0]);
  croventa_check_arguments(a);
  return a;
}

int croventa_main(int argc, char** argv) {
  struct Cleanup {
    ~Cleanup() { boardlink::exit_cleanup(); }
  } cleanup;
  dos::catch_stop_signals();
  dos::print_text(stdout, msg::BANNER);
  std::fflush(stdout);  // the banner comes before the progress lines on the standard error
  const CroventaArgs a = croventa_parse_arguments(argc, argv);
  boardlink::check_stop_signal();
  boardlink::target_connect();
  boardlink::board_open_reset();
  player_host::load_player(a.player);

  send_background_mode(a.mode);
  if (a.mode == BG_MODE_STAR) {
    make_star_background();
  } else if (a.mode == BG_MODE_BLACK) {
    make_black_background();
  } else {
    send_background_palette(a.col);
    send_background_pictures(a);
  }
  boardlink::check_stop_signal();
  boardlink::target_disable();
  boardlink::board_close();
  return 0;
}

}  // namespace croventa
