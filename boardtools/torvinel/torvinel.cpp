/*
 * Loads the named file at a chosen address and starts the board at another, using the shared
 * loader. The driver is opened before the argument count is checked, so a missing driver is
 * reported ahead of the usage.
 */
#include "boardtools/torvinel/torvinel.h"

#include <cstdio>

#include "boardlink/memory_map.h"
#include "boardlink/pio.h"
#include "boardtools/torvinel/loader.h"
#include "boardtools/torvinel/messages.h"
#include "platform/dos/textout.h"

namespace torvinel {

int torvinel_main(int argc, char** argv) {
  Loader l;
  if (!open_loader(l)) return 1;
  if (argc < 2) {
    dos::print_text(stdout, msg::USAGE);
    return 1;
  }
  if (!take_buffer(l)) return 1;
  // Addresses are checked before the board is touched.
  uint32_t load = boardlink::BOARD_LOAD_ADDR;
  // Both addresses pass here first, which is what lets the dereferences below go unchecked.
  for (int i = 2; i < argc && i < 4; ++i) {
    if (!parse_address(argv[i])) {
      dos::print_msg(stdout, msg::BAD_ADDRESS, argv[i]);
      return 1;
    }
  }
  if (argc > 2) load = *parse_address(argv[2]);
  // With "$9000" as the sole address, load and start are both 0x9000.
  const uint32_t start = argc > 3 ? *parse_address(argv[3]) : load;
  boardlink::pio_reset(l.handle);
  boardlink::pio_halt(l.handle);
  const bool loaded = download_file(l, load, argv[1]);
  boardlink::pio_start(l.handle, start);
  boardlink::pio_wait_seconds(3);
  return loaded ? 0 : 1;
}

}  // namespace torvinel
