#include "boardtools/hasmor/hasmor.h"

#include "boardlink/dos_utils.h"
#include "boardlink/memory_map.h"
#include "boardtools/torvinel/loader.h"
#include "platform/dos/files.h"
#include "platform/dos/services.h"

namespace hasmor {

std::string default_program_path() {
  return boardlink::program_file_default(dos::program_path(), "hasmor", ".bin");
}

int hasmor_main(int, char**) {
  dos::catch_stop_signals();
  torvinel::Loader l;
  if (!torvinel::open_loader(l) || !torvinel::take_buffer(l)) return 1;
  torvinel::check_stop();
  torvinel::reset_and_halt(l);
  torvinel::download_file(l, boardlink::BOARD_LOAD_ADDR, default_program_path());
  torvinel::start_program(l, boardlink::BOARD_BOOT_ENTRY);
  return torvinel::exit_code(l);
}

}  // namespace hasmor
