// Feeds arbitrary bytes to the SUF reader as a model file, then binds the objects it
// kept to a small attribute list. Ending the program (exit 1 or 20) is a defined
// outcome; anything else that leaves the reader is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/exit.h"
#include "toolkit/alloc.h"
#include "toolkit/atrread.h"
#include "toolkit/objread.h"
#include "toolkit/scanner.h"

namespace {

bool write_input(const char* path, const uint8_t* data, size_t size) {
  FILE* fp = std::fopen(path, "wb");
  if (!fp) return false;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  return true;
}

void check_object(const toolkit::SufObject* o) {
  int16_t polys = 0;
  for (const toolkit::Poly* p = o->poly; p; p = p->next, ++polys) {
    if (p->kind < toolkit::PRIM_POLY || p->kind > toolkit::PRIM_UVSHADE) std::abort();
    if (p->pointnum < 3 || !p->point) std::abort();
    if (p->atrindex < 0) std::abort();
  }
  if (polys != o->polynum) std::abort();
  if (o->atrnum < 0 || (o->atrnum > 0 && !o->atrname)) std::abort();
  if (std::memchr(o->name, '\0', sizeof o->name) == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader's messages are not needed here.
  static FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  if (!write_input("input.suf", data, size)) return 0;

  toolkit::alloc_init(toolkit::ARENA_SIZE_TARVOCK);
  try {
    auto* red = static_cast<toolkit::Atr*>(toolkit::arena_malloc(sizeof(toolkit::Atr)));
    *red = toolkit::Atr{};
    std::strcpy(red->name, "red");
    toolkit::SufObject* objects = toolkit::read_suf("input.suf", nullptr);
    for (const toolkit::SufObject* o = objects; o; o = o->next) check_object(o);
    if (objects) toolkit::bind_poly_atr(objects, red);
  } catch (const dos::ToolExit& e) {
    if (e.code != 1 && e.code != 20) std::abort();
  }
  scan_close();
  toolkit::objread_reset();
  toolkit::alloc_shutdown();
  return 0;
}
