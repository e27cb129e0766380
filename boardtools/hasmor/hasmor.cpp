/*
 * Downloads hasmor's own program file into board memory and starts it at the boot entry, borrowing
 * torvinel's loader for device, buffer and copy.
 */
#include "boardtools/hasmor/hasmor.h"

#include "boardlink/dos_utils.h"
#include "boardlink/memory_map.h"
#include "boardlink/pio.h"
#include "boardtools/torvinel/loader.h"
#include "platform/dos/files.h"

namespace hasmor {

std::string default_program_path() {
  return boardlink::program_file_default(dos::program_path(), "hasmor", ".bin");
}

int hasmor_main(int, char**) {
  torvinel::Loader l;
  if (!torvinel::open_loader(l) || !torvinel::take_buffer(l)) return 1;
  boardlink::pio_reset(l.handle);
  boardlink::pio_halt(l.handle);
  const bool loaded = torvinel::download_file(l, boardlink::BOARD_LOAD_ADDR, default_program_path());
  // Runs even after a failed download; the failure shows in the exit status.
  boardlink::pio_start(l.handle, boardlink::BOARD_BOOT_ENTRY);
  boardlink::pio_wait_seconds(3);
  return loaded ? 0 : 1;
}

}  // namespace hasmor
