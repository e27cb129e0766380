// Feeds arbitrary bytes to the FRM reader as a frame file. The first byte picks the
// mode: every frame by name (as the motion converter reads), or the first frame against
// a small object list (as the model converter reads). Ending the program (exit 1 or 20)
// is a defined outcome; anything else that leaves the reader is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/dos/exit.h"
#include "toolkit/alloc.h"
#include "toolkit/framread.h"
#include "toolkit/scanner.h"

namespace {

void check_frame(const toolkit::FrameData* f) {
  if (f->lightnum < 0 || f->lightnum > toolkit::FRAME_MAX_LIGHTS) std::abort();
  if (f->env.gladnum < 0 || f->env.gladnum > toolkit::GLAD_MAX) std::abort();
  if (!std::memchr(f->env.map, '\0', sizeof f->env.map)) std::abort();
  for (const toolkit::Placement* p = f->parts; p; p = p->next)
    if (p->object && !std::memchr(p->object->name, '\0', sizeof p->object->name)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader's messages are not needed here.
  static FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  if (size == 0) return 0;
  const bool by_name = data[0] & 1;
  FILE* fp = std::fopen("input.frm", "wb");
  if (!fp) return 0;
  std::fwrite(data + 1, 1, size - 1, fp);
  std::fclose(fp);

  toolkit::alloc_init(toolkit::ARENA_SIZE_PINDREL);
  try {
    toolkit::frame_open("input.frm");
    if (by_name) {
      while (!scan_eof) {
        toolkit::ArenaMark mark = toolkit::alloc_mark();
        int16_t count = 0;
        char** names = nullptr;
        const toolkit::FrameData* f = toolkit::read_frame_names(&count, &names);
        if (f) {
          check_frame(f);
          if (count < 0 || count > toolkit::FRAME_NAME_TABLE_MAX) std::abort();
          for (int i = 0; i < count; ++i)
            if (std::strlen(names[i]) >= toolkit::FRAME_NAME_SIZE) std::abort();
        }
        toolkit::alloc_release(mark);
      }
    } else {
      auto* box = static_cast<toolkit::SufObject*>(
          toolkit::arena_malloc(sizeof(toolkit::SufObject)));
      *box = toolkit::SufObject{};
      std::strcpy(box->name, "box");
      if (const toolkit::FrameData* f = toolkit::read_frame(box)) check_frame(f);
    }
  } catch (const dos::ToolExit& e) {
    if (e.code != 1 && e.code != 20) std::abort();
  }
  toolkit::frame_close();
  toolkit::framread_reset();
  toolkit::alloc_shutdown();
  return 0;
}
