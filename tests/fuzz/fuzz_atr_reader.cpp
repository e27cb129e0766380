// Feeds arbitrary bytes to the ATR reader as an attribute file. Ending the program
// (exit 1 or 20) is a defined outcome; anything else that leaves the reader is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/exit.h"
#include "toolkit/alloc.h"
#include "toolkit/atrread.h"
#include "toolkit/scanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader's messages are not needed here.
  static FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  FILE* fp = std::fopen("input.atr", "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);

  toolkit::alloc_init(toolkit::ARENA_SIZE_TARVOCK);
  try {
    for (const toolkit::Atr* a = toolkit::read_atr("input.atr", nullptr); a; a = a->next) {
      if (!std::memchr(a->name, '\0', sizeof a->name)) std::abort();
      if (!std::memchr(a->mapfile, '\0', sizeof a->mapfile)) std::abort();
      if (a->mapkind < toolkit::MAP_NONE || a->mapkind > toolkit::MAP_BUMP) std::abort();
    }
  } catch (const dos::ToolExit& e) {
    if (e.code != 1 && e.code != 20) std::abort();
  }
  scan_close();
  toolkit::alloc_shutdown();
  return 0;
}
