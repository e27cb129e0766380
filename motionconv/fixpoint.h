// The board's fixed-point words: s8.7 (value x 128) and s0.15 (value x 32768), rounded
// half away from zero and clamped to -32767..32767, and matrices packed transposed.
#pragma once
#include <cstdint>

#include "toolkit/vecmat.h"

namespace motionconv {

inline constexpr int16_t FIX_WORD_MAX = 32767;

// s8.7: x x 128 rounded half away from zero. The rounded value saturates at the 32-bit
// range (NaN gives 0) before the clamp to -32767..32767.
int16_t to_fix187(double x);
// s0.15: the same with 32768, so 1.0 gives 32767.
int16_t to_fix1015(double x);

// 16 words, row-major: word[i][j] = to_fix187(m[j][i]).
void pack_mat187(int16_t words[16], const Matrix& m);
// 9 words from the 3 x 3 part: word[i][j] = to_fix1015(m[j][i]).
void pack_mat1015(int16_t words[9], const Matrix& m);
// 3 words to_fix1015(v.x), (v.y), (v.z).
void pack_vec1015(int16_t words[3], const Vector& v);

// Divides each of the first three rows of the 3 x 3 part by its length; a row of
// length 0 stays as it is.
void normalize_rows(Matrix& m);

// Debug listings of packed words on the standard output, each word "\t0x%04x", each row
// ended by a line feed.
void print_words_4x4(const int16_t words[16]);
void print_words_3x3(const int16_t words[9]);
void print_words_3(const char* label, const int16_t words[3]);

}  // namespace motionconv
