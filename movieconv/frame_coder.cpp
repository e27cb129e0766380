#include "movieconv/frame_coder.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "codec/vrldll.h"
#include "codec/vrltables.h"
#include "movieconv/messages.h"

namespace movieconv {

FrameCoder& frame_coder() {
  static FrameCoder c;
  return c;
}

namespace {

void put_le(uint8_t* p, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The BMP file header written once into the bitmap block.
bool write_file_header(win::HGLOBAL bitmap) {
  auto* p = static_cast<uint8_t*>(win::GlobalLock(bitmap));
  if (!p) return false;
  p[0] = 'B';
  p[1] = 'M';
  put_le(p + 2, kBitmapImageBytes, 4);
  put_le(p + 6, 0, 4);
  put_le(p + 10, 54, 4);
  win::GlobalUnlock(bitmap);
  return true;
}

// The picture's 240 coded rows into the bitmap block; false when it cannot be locked.
bool fill_bitmap(const FrameCoder& c, const owl::TDib& dib) {
  auto* p = static_cast<uint8_t*>(win::GlobalLock(c.bitmap));
  if (!p) return false;
  uint8_t info[owl::kInfoHeaderBytes];
  dib.InfoHeaderBytes(info);
  put_le(info + 8, uint32_t(kCodedRows), 4);  // biHeight: the rows handed over
  std::memcpy(p + 14, info, sizeof info);
  const size_t row_bytes = 768;
  size_t skip = dib.Height() == 256 ? 8 : 0;  // a 256-row picture loses 8 rows at each end
  const auto* bits = static_cast<const uint8_t*>(dib.GetBits());
  std::memcpy(p + 54, bits + skip * row_bytes, kCodedRows * row_bytes);
  win::GlobalUnlock(c.bitmap);
  return true;
}

// One line of the data-rate trace, when -L is on.
class RateLog {
 public:
  explicit RateLog(bool on) : fp_(on ? std::fopen("kelvane.log", "a") : nullptr) {}
  ~RateLog() {
    if (fp_) std::fclose(fp_);
  }
  template <class... A>
  void put(const char* format, A... args) {
    if (fp_) std::fprintf(fp_, format, args...);
  }
  void put(const char* text) {
    if (fp_) std::fputs(text, fp_);
  }

 private:
  FILE* fp_;
};

int32_t compress(FrameCoder& c, RateLog& log) {
  set_frame_attr(c.quant_level);
  int32_t size = COMPRESSPREPAREDVRL(c.code_current, c.frame_q_table, c.frame_attr);
  log.put(msg::kLogTry, int(c.quant_level), long(size));
  return size;
}

// A size the codec refused (0) never fits.
bool too_large(int32_t size, int32_t budget) { return size == 0 || size > budget; }

}  // namespace

bool prepare_codec() {
  FrameCoder& c = frame_coder();
  if (!c.codec_ready) {
    INITIAL_VRL();
    std::memcpy(c.frame_q_table, vrl::kDefaultQTable.data(), sizeof c.frame_q_table);
    c.frame_q_table[64] = 8;  // a finer chroma DC step
    c.codec_ready = true;
  }
  if (!c.bitmap) {
    c.bitmap = win::GlobalAlloc(win::GHND, kBitmapBlockBytes);
    if (c.bitmap && !write_file_header(c.bitmap)) {
      win::GlobalFree(c.bitmap);
      c.bitmap = 0;
    }
  }
  if (!c.picture) c.picture = win::GlobalAlloc(win::GHND, kPictureBlockBytes);
  if (!c.code_current) c.code_current = win::GlobalAlloc(win::GHND, kCodeBlockBytes);
  if (!c.code_previous) c.code_previous = win::GlobalAlloc(win::GHND, kCodeBlockBytes);
  return c.bitmap && c.picture && c.code_current && c.code_previous;
}

int32_t frame_budget(int16_t data_rate, int movie_speed) {
  // 32-bit products as the original arithmetic forms them (wrapping), then the division.
  uint32_t product = uint32_t(int32_t(data_rate)) * 1024u * uint32_t(int32_t(movie_speed));
  int32_t budget = int32_t(product) / 60;
  return budget > kBudgetCap ? kBudgetCap : budget;
}

void set_frame_attr(int level) {
  uint8_t a = uint8_t(level < 0 ? 0 : (level > 15 ? 15 : level));
  std::memset(frame_coder().frame_attr, a, sizeof frame_coder().frame_attr);
}

int encode_frame(const owl::TDib& dib, std::string& reason) {
  FrameCoder& c = frame_coder();
  RateLog log(c.log_enabled);
  log.put(msg::kLogDataRate, long(c.budget));
  if (!prepare_codec() || !fill_bitmap(c, dib) || !BMP2YYUV(c.bitmap, c.picture) ||
      !PREPAREVRL(c.picture, kCodedRows)) {
    log.put("\n");
    reason = msg::kReasonVrlSize0;
    return 0;
  }
  if (c.quant_level > 0) --c.quant_level;
  int32_t size = compress(c, log);
  if (too_large(size, c.budget)) {
    // Up until the frame fits, the size stops changing (a 0 only past level 15), or level 100.
    while (c.quant_level < 100 && too_large(size, c.budget)) {
      std::swap(c.code_current, c.code_previous);
      int32_t remembered = size;
      ++c.quant_level;
      size = compress(c, log);
      if (size == remembered && (size != 0 || c.quant_level > 15)) break;
    }
  } else if (c.quant_level > 0 && size < c.budget) {
    // Down while the frame stays below the budget; then back to the last level that did.
    int32_t remembered;
    do {
      std::swap(c.code_current, c.code_previous);
      remembered = size;
      --c.quant_level;
      size = compress(c, log);
      if (size == remembered) break;
    } while (c.quant_level > 0 && size != 0 && size < c.budget);
    if (size == 0 || size >= c.budget) {
      ++c.quant_level;
      std::swap(c.code_current, c.code_previous);
      size = remembered;
    }
  }
  log.put(msg::kLogFinal, int(c.quant_level), long(size));
  c.frame_size = size;
  if (size == 0) {
    reason = msg::kReasonVrlSize0;
    return 0;
  }
  return 1;
}

bool with_frame_code(const std::function<bool(const uint8_t*, uint32_t)>& use) {
  FrameCoder& c = frame_coder();
  auto* p = static_cast<const uint8_t*>(win::GlobalLock(c.code_current));
  if (!p) return false;
  bool ok = use(p, uint32_t(c.frame_size));
  win::GlobalUnlock(c.code_current);
  return ok;
}

}  // namespace movieconv
