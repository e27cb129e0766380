// The colour reducer: prepares rows of pixel words for writers with fewer than 8 bits per
// channel. Methods: 1 ordered 2x2 dither, 2 random dither (both bias each channel before
// the writer drops its low 3 bits), 3 error diffusion to 5-bit levels, 5 error diffusion
// to 6 levels per channel; every other method copies. The mask byte is always kept.
#pragma once
#include <cstdint>

namespace picture {

struct ColorReducer {
  uint32_t* next_errors = nullptr;   // methods 3 and 5: width + 2 error words each
  uint32_t* spare_errors = nullptr;
  int16_t method = 0;
  int16_t width = 0;
  int16_t rows_reduced = 0;          // method 1
};

// A new reducer, or nullptr when memory fails (nothing then stays allocated).
ColorReducer* reducer_new(int16_t width, int16_t method);
// Reduces one row of `width` pixel words from `in` into `out` (may be the same row). 1.
int reducer_row(ColorReducer* reducer, uint32_t* out, const uint32_t* in);
// Releases the reducer; nothing for nullptr.
void reducer_free(ColorReducer* reducer);

// The random method's generator: one per process, seeded with 1 at start and never
// reseeded, so that written files are the same on every host.
struct ReducerRandom {
  uint32_t next = 1;
};
ReducerRandom& reducer_random();
// The next 15-bit value: next = next * 1103515245 + 12345; (next / 65536) mod 32768.
int reducer_rand();

}  // namespace picture
