/*
 * Puts the codec behind C entry points that take global memory handles. The exports that work on
 * blocks lock them, hand pointers and sizes to the coder, the decoder or the colour conversion,
 * and unlock before they return. File-level state links the calls: a table given to either
 * compressing export stays in force for both, the decoder keeps its state from one call to the
 * next, and COMPRESSPREPAREDVRL codes what the last PREPAREVRL kept. A static object runs LIBMAIN
 * at load and WEP at unload.
 */
#include "codec/vrldll.h"

#include <array>
#include <cstring>
#include <vector>

#include "codec/bitmap.h"
#include "codec/colour.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/vrltables.h"

namespace vrl {

// PREPAREVRL and COMPRESSPREPAREDVRL have no ordinal and so no entry here.
const ExportEntry kExports[8] = {{1, "WEP"},         {2, "UNCOMPRESSVRL"}, {3, "COMPRESSVRL"},
                                 {4, "RGBYUV"},      {5, "YUVRGB"},        {6, "INITIAL_VRL"},
                                 {7, "BMP2YYUV"},    {8, "YYUV2BMP"}};

namespace {

// The library's working state, shared by every caller.
HINSTANCE hDLLInst = 0;
// Starts as the default and is overwritten by each non-null table that a compressing export
// accepts; a null table means "use what is here".
std::array<uint8_t, 128> q_table = kDefaultQTable;  // the encoder's base table
DecoderState decoder_state;                          // the decoder's qtable and QCx
// The picture kept by PREPAREVRL: its transform and its macroblock rows (0: none).
std::vector<int16_t> prepared_coefficients;
// This count, not the vector's size, tells whether a picture is kept: the vector holds its old
// contents after a failed PREPAREVRL.
int prepared_segments = 0;

// The exit hook.
int16_t WEP_exit() {
  hDLLInst = 0;
  return 1;
}

// Stands in for the loader: the library is entered at load and left at unload.
struct LoadHook {
  // The hook is defined after the state above, so within this file that state is built before
  // LIBMAIN runs and destroyed after WEP. The heap size of 0 skips the segment unlock.
  LoadHook() { LIBMAIN(1, 0, 0, ""); }
  ~LoadHook() { WEP(0); }
} load_hook;

// A block locked for the duration of one export.
struct Locked {
  uint8_t* data;
  size_t size;
};

// On success the caller owes one GlobalUnlock. On failure data is null, size is 0 and nothing is
// owed, so a caller unlocks only the blocks it locked earlier.
bool lock(HGLOBAL h, Locked& out) {
  out.data = static_cast<uint8_t*>(win::GlobalLock(h));
  out.size = out.data ? win::GlobalSize(h) : 0;
  return out.data != nullptr;
}

}  // namespace

HINSTANCE instance_handle() { return hDLLInst; }

}  // namespace vrl

using vrl::Locked;

extern "C" {

int16_t LIBMAIN(HINSTANCE instance, uint16_t, uint16_t heap_size, const char*) {
  if (heap_size != 0) win::UnlockSegment(-1);
  vrl::hDLLInst = instance;
  return 1;
}

int16_t WEP(int16_t) {
  vrl::WEP_exit();
  return 1;
}

int16_t UNCOMPRESSVRL(HGLOBAL code, HGLOBAL picture, int16_t height) {
  Locked pic, vrl_code;
  if (!vrl::lock(picture, pic)) return 0;
  if (!vrl::lock(code, vrl_code)) {
    win::GlobalUnlock(picture);
    return 0;
  }
  // Division drops a partial row: 250 gives 15, and heights from -15 to 15 give 0.
  int segments = height / 16;
  int16_t result = 1;
  // With no row to decode the result stays 1 and the code isn't looked at; COMPRESSVRL returns 0
  // for such a height.
  if (segments > 0) {
    if (pic.size < size_t(segments) * vrl::kMacroblockRowBytes)
      result = 0;
    else
      result = vrl::decode_vrl(vrl::decoder_state, vrl_code.data, vrl_code.size, pic.data, segments) ? 1 : 0;
  }
  win::GlobalUnlock(code);
  win::GlobalUnlock(picture);
  return result;
}

int32_t COMPRESSVRL(HGLOBAL picture, HGLOBAL code, int16_t height, const uint8_t* qtable,
                    const uint8_t* attributes) {
  Locked pic, out;
  if (!vrl::lock(picture, pic)) return 0;
  if (!vrl::lock(code, out)) {
    win::GlobalUnlock(picture);
    return 0;
  }
  int segments = height / 16;
  int32_t result = 0;
  // The row count is tested for being positive before it is cast to size_t, since a negative one
  // would turn into a huge size.
  bool usable = attributes != nullptr && segments <= vrl::kMaxSegments &&
                (segments <= 0 || pic.size >= size_t(segments) * vrl::kMacroblockRowBytes);
  if (usable) {
    // The table is taken over even when the height has no row, so such a call still sets the table
    // for later ones. A call that isn't usable leaves the old table in place.
    if (qtable) std::memcpy(vrl::q_table.data(), qtable, vrl::q_table.size());
    if (segments > 0)
      result = vrl::encode_vrl(vrl::q_table.data(), attributes, pic.data, segments, out.data, out.size);
  }
  win::GlobalUnlock(picture);
  win::GlobalUnlock(code);
  return result;
}

int16_t PREPAREVRL(HGLOBAL picture, int16_t height) {
  // Cleared before anything can fail, so every refusal below leaves nothing kept and an older
  // picture can't be coded by mistake.
  vrl::prepared_segments = 0;
  Locked pic;
  if (!vrl::lock(picture, pic)) return 0;
  int segments = height / 16;
  bool usable = segments >= 1 && segments <= vrl::kMaxSegments &&
                pic.size >= size_t(segments) * vrl::kMacroblockRowBytes;
  if (usable) {
    // One 16-bit coefficient is kept for each picture byte, hence the same count as the picture's
    // rows have bytes.
    vrl::prepared_coefficients.resize(size_t(segments) * vrl::kMacroblockRowBytes);
    vrl::prepare_vrl(pic.data, segments, vrl::prepared_coefficients.data());
    // Set last, once the coefficients are complete, because a positive count is what lets
    // COMPRESSPREPAREDVRL read them.
    vrl::prepared_segments = segments;
  }
  win::GlobalUnlock(picture);
  return usable ? 1 : 0;
}

int32_t COMPRESSPREPAREDVRL(HGLOBAL code, const uint8_t* qtable, const uint8_t* attributes) {
  Locked out;
  if (!vrl::lock(code, out)) return 0;
  int32_t result = 0;
  if (attributes != nullptr) {
    // The transform was made without a quantisation table, so a new table needs no new PREPAREVRL.
    // It is taken over even when nothing is kept, and COMPRESSVRL will use it as well.
    if (qtable) std::memcpy(vrl::q_table.data(), qtable, vrl::q_table.size());
    if (vrl::prepared_segments > 0)
      result = vrl::encode_vrl_prepared(vrl::q_table.data(), attributes, vrl::prepared_coefficients.data(),
                                        vrl::prepared_segments, out.data, out.size);
  }
  win::GlobalUnlock(code);
  return result;
}

// The three results are written without a check, so y, u and v must point to valid storage.
int16_t RGBYUV(int16_t r, int16_t g, int16_t b, int16_t* y, int16_t* u, int16_t* v) {
  vrl::Yuv c = vrl::rgb_to_yuv(r, g, b);
  *y = c.y;
  *u = c.u;
  *v = c.v;
  return 0;
}

void YUVRGB(int16_t y, int16_t u, int16_t v, int16_t* r, int16_t* g, int16_t* b) {
  vrl::Rgb c = vrl::yuv_to_rgb(y, u, v);
  *r = c.r;
  *g = c.g;
  *b = c.b;
}

void INITIAL_VRL() {
  vrl::rgbinit();
  vrl::yuvinit();
}

int16_t BMP2YYUV(HGLOBAL bitmap, HGLOBAL picture) {
  Locked bmp, pic;
  if (!vrl::lock(bitmap, bmp)) return 0;
  if (!vrl::lock(picture, pic)) {
    win::GlobalUnlock(bitmap);
    return 0;
  }
  // There is no height argument: the row count comes from the bitmap itself, and both block sizes
  // go along so that the conversion can refuse what doesn't fit.
  bool done = vrl::bmp_to_yyuv(bmp.data, bmp.size, pic.data, pic.size);
  win::GlobalUnlock(bitmap);
  win::GlobalUnlock(picture);
  return done ? 1 : 0;
}

int16_t YYUV2BMP(HGLOBAL picture, HGLOBAL bitmap, int16_t width, int16_t height) {
  Locked pic, bmp;
  if (!vrl::lock(picture, pic)) return 0;
  if (!vrl::lock(bitmap, bmp)) {
    win::GlobalUnlock(picture);
    return 0;
  }
  // Width and height are passed on unchecked; the conversion refuses a width other than 256 and a
  // height that is zero, negative or no multiple of 16.
  bool done = vrl::yyuv_to_bmp(pic.data, pic.size, bmp.data, bmp.size, width, height);
  win::GlobalUnlock(picture);
  win::GlobalUnlock(bitmap);
  return done ? 1 : 0;
}

}  // extern "C"
