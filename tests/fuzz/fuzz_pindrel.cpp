// Feeds arbitrary bytes to pindrel's readers and frame conversion: the input up to its
// first NUL byte is a scale file, the rest a frame file. The first byte picks automatic
// or manual scales. Every frame the reader accepts is converted and serialised; ending
// the program (exit 1 or 20) is a defined outcome, anything else leaving the converter
// (or a record that breaks its own size rule) is a fault.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "motionconv/afm_file.h"
#include "motionconv/motion_record.h"
#include "motionconv/object_table.h"
#include "platform/dos/exit.h"
#include "toolkit/alloc.h"
#include "toolkit/framread.h"
#include "toolkit/scanner.h"

using namespace motionconv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  if (size < 2) return 0;
  const bool automatic = data[0] & 1;
  const uint8_t* body = data + 1;
  size_t n = size - 1;
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(body, 0, n));
  size_t scale_len = split ? static_cast<size_t>(split - body) : 0;
  const uint8_t* frame = split ? split + 1 : body;
  size_t frame_len = n - static_cast<size_t>(frame - body);

  FILE* fp = std::fopen("fuzz-scale.dat", "wb");
  if (!fp) return 0;
  std::fwrite(body, 1, scale_len, fp);
  std::fclose(fp);
  fp = std::fopen("fuzz-input.frm", "wb");
  if (!fp) return 0;
  std::fwrite(frame, 1, frame_len, fp);
  std::fclose(fp);

  ObjectTable table;
  set_object_list(table, {"a", "b", "box"});
  read_scale_file(table, "fuzz-scale.dat");

  ScaleOptions options;
  options.automatic = automatic;
  auto record = std::make_unique<Afm8>();
  toolkit::alloc_init(toolkit::ARENA_SIZE_PINDREL);
  try {
    toolkit::frame_open("fuzz-input.frm");
    PassLight light;
    while (!scan_eof) {
      toolkit::ArenaMark mark = toolkit::alloc_mark();
      int16_t count = 0;
      char** names = nullptr;
      const toolkit::FrameData* f = toolkit::read_frame_names(&count, &names);
      if (f && camera_usable(*f)) {
        light.update(*f);
        uint32_t size = convert_frame(*record, *f, options, table, light);
        if (record->body.obj_num > static_cast<uint32_t>(AFM_MAX_OBJECTS)) std::abort();
        if (size != AFM_BODY_FIXED_SIZE + AFM_OBJECT_SIZE * record->body.obj_num) std::abort();
        if (afm_frame_bytes(*record).size() != AFM_HEAD_SIZE + size) std::abort();
      }
      toolkit::alloc_release(mark);
    }
  } catch (const dos::ToolExit&) {
  }
  toolkit::frame_close();
  toolkit::framread_reset();
  toolkit::alloc_shutdown();
  return 0;
}
