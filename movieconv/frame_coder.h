// Frame coding with rate control: a 256-pixel-wide 24-bit picture becomes one frame of
// VRL code that fits the frame budget as closely as the codec allows. The quantiser level
// is searched up or down from one below the previous picture's level; the picture's
// colour conversion and transform are kept by the codec, so each try only codes it.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "platform/owl/dib.h"
#include "platform/win/globalmem.h"

namespace movieconv {

inline constexpr uint32_t kBitmapBlockBytes = 249910;
inline constexpr uint32_t kBitmapImageBytes = 184374;  // a whole 256 x 240 BMP file image
inline constexpr uint32_t kPictureBlockBytes = 188416;
inline constexpr uint32_t kCodeBlockBytes = 131072;
inline constexpr int32_t kBudgetCap = 65500;  // keeps every frame within its index entry
inline constexpr int kCodedRows = 240;

struct FrameCoder {
  bool codec_ready = false;
  win::HGLOBAL bitmap = 0, picture = 0;
  win::HGLOBAL code_current = 0, code_previous = 0;
  int32_t budget = 0;
  int16_t quant_level = 10;
  uint8_t frame_attr[240] = {};
  uint8_t frame_q_table[128] = {};
  int32_t frame_size = 0;
  bool log_enabled = false;  // -L: the data-rate trace in kelvane.log
};
FrameCoder& frame_coder();

// Initialises the codec once and allocates the four blocks on first use; false when a
// block cannot be allocated.
bool prepare_codec();
// Bytes per frame for a data rate in KB per second and a movie speed, as 32-bit signed
// arithmetic gives it, capped at kBudgetCap.
int32_t frame_budget(int16_t data_rate, int movie_speed);
// Fills frame_attr with the level clamped to 0..15.
void set_frame_attr(int level);
// Codes a 24-bit bottom-up picture 256 pixels wide and 240 or 256 high (the middle 240
// rows of a 256-row one) into the current code block; 1 done, 0 with `reason` when no
// level gives a code the codec accepts ("VRL size 0") or a block cannot be used.
int encode_frame(const owl::TDib& dib, std::string& reason);
// Copies the current frame's code out of its block; false when the block cannot be locked.
bool with_frame_code(const std::function<bool(const uint8_t*, uint32_t)>& use);

}  // namespace movieconv
