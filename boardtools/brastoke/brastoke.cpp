#include "boardtools/brastoke/brastoke.h"

#include <cstdio>

#include "boardlink/cd_tracks.h"
#include "boardlink/dos_utils.h"
#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/memory_map.h"
#include "boardlink/target.h"
#include "boardtools/brastoke/messages.h"
#include "boardtools/player_host/messages.h"
#include "boardtools/player_host/player_host.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"
#include "toolkit/cmdline.h"

namespace brastoke {

using player_host::aligned_size;
using player_host::default_player_path;
using player_host::extension_index;
using player_host::load_file_to_board;
using player_host::load_player;
using player_host::parse_player_option;
using player_host::usage_exit;

// Shifting out one byte at a time fixes the little-endian order whatever the host's own. A single
// address 0x00012344 gives 01 00 00 00 44 23 01 00; an empty list still gives four zero bytes, a
// valid table of no files.
std::vector<uint8_t> BoardFileTable::bytes() const {
  std::vector<uint8_t> out;
  auto put = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(addresses.size()));
  for (uint32_t a : addresses) put(a);
  return out;
}

namespace {

void classify(const char* arg, BrastokeArgs& a) {
  const int index = extension_index(arg);
  if (index >= 0) ++a.counts[index];
  switch (index) {
    case toolkit::EXT_COL:
      if (!a.col.empty()) usage_exit(msg::USAGE, msg::TWO_PALETTES);
      a.col = arg;
      return;
    case toolkit::EXT_AGC:
      if (a.agc.size() >= MAX_FILES) usage_exit(msg::USAGE, msg::TOO_MANY_AGC, MAX_FILES, arg);
      a.agc.push_back(arg);
      return;
    case toolkit::EXT_AFM:
      if (a.afm.size() >= MAX_FILES) usage_exit(msg::USAGE, msg::TOO_MANY_AFM, MAX_FILES, arg);
      a.afm.push_back(arg);
      return;
    case -1:
      usage_exit(msg::USAGE, player_host::msg::NO_EXTENSION, arg);
    default:
      usage_exit(msg::USAGE, player_host::msg::BAD_EXTENSION, arg);
  }
}

void require_file(const std::string& path) {
  if (!boardlink::file_exists(path)) boardlink::fatal_exit(player_host::msg::FILE_MISSING, path.c_str());
}

// A data file must exist and hold something: an empty one would take no room, and the
// next file would lie on its address.
void require_data_file(const std::string& path) {
  require_file(path);
  if (boardlink::file_size(path) == 0) boardlink::fatal_exit(player_host::msg::FILE_EMPTY, path.c_str());
}

// Every file must fit in board memory where it goes: the palette at 0x2FC00, the AGC
// files from 0x40000 and the served AFM files after them, as the sends place them.
void check_board_layout(const BrastokeArgs& a) {
  player_host::require_fits(a.col, boardlink::BOARD_PALETTE_ADDR);
  uint64_t address = boardlink::BOARD_GEOMETRY_ADDR;
  for (const std::string& f : a.agc) {
    player_host::require_fits(f, address);
    address += aligned_size(f);
  }
  for (size_t i = 0; i < a.afm.size() && i < MAX_TRACKS; ++i) {
    player_host::require_fits(a.afm[i], address);
    address += aligned_size(a.afm[i]);
  }
}

void brastoke_check_arguments(const BrastokeArgs& a) {
  if (a.agc.empty() && a.afm.empty() && a.col.empty()) usage_exit(msg::USAGE);
  require_file(a.player);
  if (a.afm.empty()) usage_exit(msg::USAGE, msg::NO_AFM);
  if (a.col.empty()) usage_exit(msg::USAGE, msg::NO_PALETTE);
  for (const std::string& f : a.agc) require_data_file(f);
  for (const std::string& f : a.afm) require_data_file(f);
  require_data_file(a.col);
  check_board_layout(a);
}

}  // namespace

// Options get a pass of their own before the file names, so -B and -D work at any position and -?
// shows the usage even when a bad file name stands before it.
BrastokeArgs brastoke_parse_arguments(int argc, char** argv) {
  BrastokeArgs a;
  a.player = default_player_path();
  toolkit::set_names_pool_size(toolkit::NAMES_POOL_DEFAULT);
  toolkit::expand_args(argc, argv, toolkit::EXT_TABLE_BG8_SIZE, toolkit::ext_table_bg8);
  for (int i = 1; i < argc; ++i)
    if (dos::is_option(argv[i])) parse_player_option(argv[i], msg::USAGE, a.player);
  for (int i = 1; i < argc; ++i)
    if (!dos::is_option(argv[i])) classify(argv[i], a);
  brastoke_check_arguments(a);
  return a;
}

uint32_t send_agc_files(const std::vector<std::string>& files, uint32_t table, uint32_t start) {
  BoardFileTable table_image;
  uint64_t address = start;  // within board memory: every file was found to fit
  for (const std::string& f : files) {
    table_image.addresses.push_back(static_cast<uint32_t>(address));
    load_file_to_board(f, static_cast<uint32_t>(address));
    address += aligned_size(f);
  }
  const std::vector<uint8_t> image = table_image.bytes();
  boardlink::board_write(table, static_cast<uint16_t>(image.size()), image.data());
  return static_cast<uint32_t>(address);
}

void send_afm_files(const std::vector<std::string>& files, uint32_t table, uint32_t start) {
  const size_t n = files.size() < MAX_TRACKS ? files.size() : MAX_TRACKS;
  if (files.size() > n)
    dos::print_msg(stderr, msg::AFM_LEFT_OUT, static_cast<int>(MAX_TRACKS),
                   static_cast<int>(files.size() - n));
  boardlink::cd_free_tracks();
  boardlink::target_state().late = false;
  BoardFileTable table_image;
  uint64_t address = start;
  for (size_t i = 0; i < n; ++i) {
    table_image.addresses.push_back(static_cast<uint32_t>(address));
    boardlink::cd_add_track(files[i]);
    address += aligned_size(files[i]);
  }
  const std::vector<uint8_t> image = table_image.bytes();
  boardlink::board_write(table, static_cast<uint16_t>(image.size()), image.data());
  boardlink::board_write(boardlink::BOARD_AFM_TABLE_COPY_ADDR, static_cast<uint16_t>(image.size()),
                         image.data());
  boardlink::board_start(boardlink::BOARD_TRACKS_ENTRY);
  boardlink::target_serve();
  boardlink::wait_seconds(2);
  boardlink::board_halt();
  boardlink::cd_free_tracks();
}

int brastoke_main(int argc, char** argv) {
  // Target, device and tracks are undone on every way out; the started player runs on.
  struct Cleanup {
    ~Cleanup() { boardlink::exit_cleanup(); }
  } cleanup;
  dos::catch_stop_signals();
  dos::print_text(stdout, msg::BANNER);
  std::fflush(stdout);  // the banner comes before the progress lines on the standard error
  const BrastokeArgs a = brastoke_parse_arguments(argc, argv);
  boardlink::check_stop_signal();
  boardlink::target_connect();
  boardlink::board_open();
  load_player(a.player);
  dos::print_text(stderr, msg::SENDING_PALETTE);
  load_file_to_board(a.col, boardlink::BOARD_PALETTE_ADDR);
  dos::print_text(stderr, msg::SENDING_AGC);
  const uint32_t next =
      send_agc_files(a.agc, boardlink::BOARD_AGC_TABLE_ADDR, boardlink::BOARD_GEOMETRY_ADDR);
  dos::print_text(stderr, msg::SENDING_AFM);
  send_afm_files(a.afm, boardlink::BOARD_AFM_TABLE_ADDR, next);
  boardlink::board_start(boardlink::BOARD_PLAY_ENTRY);
  boardlink::check_stop_signal();
  boardlink::target_disable();
  boardlink::board_close();
  return 0;
}

}  // namespace brastoke
