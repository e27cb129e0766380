#include "picture/color_reducer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace picture {

namespace {

constexpr int kChannelShifts[3] = {24, 16, 8};  // green, red, blue

uint8_t channel(uint32_t word, int shift) { return static_cast<uint8_t>(word >> shift); }

uint32_t with_channel(uint32_t word, int shift, uint32_t value) {
  return (word & ~(uint32_t{0xFF} << shift)) | ((value & 0xFF) << shift);
}

// Adds to one channel's byte of an error word, wrapping within the byte.
void add_error(uint32_t& word, int shift, int value) {
  word = with_channel(word, shift, static_cast<uint32_t>(channel(word, shift) + value));
}

// Ordered 2x2 threshold for column x of row y.
int ordered_threshold(int x, int y) {
  static constexpr int kMatrix[2][2] = {{0, 4}, {6, 2}};
  return kMatrix[y & 1][x & 1];
}

// Both dithers: c - c/32 + t on every channel.
uint32_t biased(uint32_t pixel, int t) {
  uint32_t out = pixel;
  for (int shift : kChannelShifts) {
    int c = channel(pixel, shift);
    out = with_channel(out, shift, static_cast<uint32_t>(c - c / 32 + t));
  }
  return out;
}

// Swaps the error rows and clears the row that receives the next row's errors.
void start_diffusion_row(ColorReducer* r) {
  std::swap(r->next_errors, r->spare_errors);
  std::memset(r->next_errors, 0, sizeof(uint32_t) * static_cast<size_t>(r->width));
}

// Diffuses one row's quantisation errors: on every channel, `quantise(c, incoming, &e)`
// gives the value written for channel value c and sets e, the error left over (incoming:
// the error from the row above plus the carry from the pixel to the left). Three eighths
// (rounded) carry to the right and go below; the rest goes below-right.
template <typename Quantise>
void diffuse_row(ColorReducer* r, uint32_t* out, const uint32_t* in, Quantise quantise) {
  start_diffusion_row(r);
  const uint32_t* errors = r->spare_errors;
  uint32_t* next = r->next_errors;
  int carry[3] = {0, 0, 0};
  for (int x = 0; x < r->width; ++x) {
    uint32_t pixel = in[x];
    for (int ch = 0; ch < 3; ++ch) {
      int shift = kChannelShifts[ch];
      int e = 0;
      int q = quantise(channel(pixel, shift), channel(errors[x], shift) + carry[ch], &e);
      carry[ch] = (3 * e + 4) / 8;
      add_error(next[x], shift, carry[ch]);
      add_error(next[x + 1], shift, e - 2 * carry[ch]);
      pixel = with_channel(pixel, shift, static_cast<uint32_t>(q));
    }
    out[x] = pixel;
  }
}

void diffuse_to_5_bits(ColorReducer* r, uint32_t* out, const uint32_t* in) {
  diffuse_row(r, out, in, [](int c, int incoming, int* e) {
    int reduced = c - c / 32;
    int q = reduced & ~7;
    *e = incoming + (reduced % 8) * 8;
    if (*e > 64) {
      q += 8;
      *e = 0;
    }
    return q;
  });
}

void diffuse_to_6_levels(ColorReducer* r, uint32_t* out, const uint32_t* in) {
  diffuse_row(r, out, in, [](int c, int incoming, int* e) {
    int v = c + incoming;
    *e = v % 32;
    int step = std::min(std::max(v / 32 - 1, 0), 5);
    return 51 * step;
  });
}

bool diffuses(int16_t method) { return method == 3 || method == 5; }

}  // namespace

ReducerRandom& reducer_random() {
  static ReducerRandom state;
  return state;
}

int reducer_rand() {
  ReducerRandom& r = reducer_random();
  r.next = r.next * 1103515245u + 12345u;
  return static_cast<int>((r.next / 65536u) % 32768u);
}

ColorReducer* reducer_new(int16_t width, int16_t method) {
  if (width < 0) return nullptr;
  auto* r = new (std::nothrow) ColorReducer;
  if (!r) return nullptr;
  r->method = method;
  r->width = width;
  if (diffuses(method)) {
    size_t words = static_cast<size_t>(width) + 2;
    r->next_errors = new (std::nothrow) uint32_t[words]();
    r->spare_errors = new (std::nothrow) uint32_t[words]();
    if (!r->next_errors || !r->spare_errors) {
      reducer_free(r);
      return nullptr;
    }
  }
  return r;
}

int reducer_row(ColorReducer* r, uint32_t* out, const uint32_t* in) {
  switch (r->method) {
    case 1:
      for (int x = 0; x < r->width; ++x) out[x] = biased(in[x], ordered_threshold(x, r->rows_reduced));
      r->rows_reduced = static_cast<int16_t>(r->rows_reduced + 1);
      break;
    case 2:
      for (int x = 0; x < r->width; ++x) out[x] = biased(in[x], reducer_rand() >> 12);
      break;
    case 3:
      diffuse_to_5_bits(r, out, in);
      break;
    case 5:
      diffuse_to_6_levels(r, out, in);
      break;
    default:
      if (out != in) std::memmove(out, in, sizeof(uint32_t) * static_cast<size_t>(r->width));
      break;
  }
  return 1;
}

void reducer_free(ColorReducer* r) {
  if (!r) return;
  delete[] r->next_errors;
  delete[] r->spare_errors;
  delete r;
}

}  // namespace picture
