#include "boardtools/torvinel/torvinel.h"

#include <cstdio>
#include <string_view>

#include "boardlink/memory_map.h"
#include "boardtools/torvinel/loader.h"
#include "boardtools/torvinel/messages.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace torvinel {

namespace {

bool asks_for_help(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "-?" || a == "-h" || a == "--help" || a == "/?") return true;
  }
  return false;
}

}  // namespace

int torvinel_main(int argc, char** argv) {
  dos::catch_stop_signals();
  // Asked for the usage: the board is left alone.
  if (asks_for_help(argc, argv)) {
    dos::print_text(stdout, msg::USAGE);
    return 1;
  }
  Loader l;
  if (!open_loader(l)) return 1;
  if (argc < 2) {
    dos::print_text(stdout, msg::USAGE);
    return 1;
  }
  if (!take_buffer(l)) return 1;
  // Addresses are checked before the board is touched.
  uint32_t load = boardlink::BOARD_LOAD_ADDR;
  for (int i = 2; i < argc && i < 4; ++i) {
    if (!parse_address(argv[i])) {
      dos::print_msg(stdout, msg::BAD_ADDRESS, argv[i]);
      return 1;
    }
  }
  if (argc > 2) load = *parse_address(argv[2]);
  const uint32_t start = argc > 3 ? *parse_address(argv[3]) : load;
  check_stop();
  reset_and_halt(l);
  download_file(l, load, argv[1]);
  start_program(l, start);
  return exit_code(l);
}

}  // namespace torvinel
