/*
 * Converts floating-point values, vectors and matrices into the 16-bit words that frame records
 * carry, and lists such words for debugging. Every conversion goes through to_fix, so rounding and
 * clamping are the same for both formats. Callers normalise rotation rows before packing them as
 * s0.15, which cannot hold values beyond 1.
 */
#include "motionconv/fixpoint.h"

#include <cmath>
#include <cstdio>

#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"

namespace motionconv {

namespace {

// Adds half a unit away from zero and then truncates: 0.3 in s8.7 is 38.4, then 38.9, then 38, and
// -0.3 gives -38. A value of 300 would be 38400 and is clamped to 32767.
int16_t to_fix(double x, double one) {
  double v = x >= 0 ? x * one + 0.5 : x * one - 0.5;
  int32_t t = dos::trunc_to_i32(v);
  return static_cast<int16_t>(dos::clamp_i32(t, -FIX_WORD_MAX, FIX_WORD_MAX));
}

void print_row(const int16_t* w, int n) {
  for (int i = 0; i < n; ++i) dos::print_msg(stdout, "\t0x%04x", static_cast<unsigned>(static_cast<uint16_t>(w[i])));
  dos::print_msg(stdout, "\n");
}

}  // namespace

int16_t to_fix187(double x) { return to_fix(x, 128.0); }
int16_t to_fix1015(double x) { return to_fix(x, 32768.0); }

// Row and column are swapped, so row 3 of m lands in words 3, 7, 11 and 15.
void pack_mat187(int16_t words[16], const Matrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) words[i * 4 + j] = to_fix187(m[j][i]);
}

void pack_mat1015(int16_t words[9], const Matrix& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) words[i * 3 + j] = to_fix1015(m[j][i]);
}

void pack_vec1015(int16_t words[3], const Vector& v) {
  words[0] = to_fix1015(v.x);
  words[1] = to_fix1015(v.y);
  words[2] = to_fix1015(v.z);
}

void normalize_rows(Matrix& m) {
  for (int i = 0; i < 3; ++i) {
    double len = std::sqrt(m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2]);
    // Written as a negated test so that a NaN length is skipped as well as a zero one.
    if (!(len > 0)) continue;
    for (int j = 0; j < 3; ++j) m[i][j] = m[i][j] / len;
  }
}

void print_words_4x4(const int16_t words[16]) {
  for (int r = 0; r < 4; ++r) print_row(words + 4 * r, 4);
}

void print_words_3x3(const int16_t words[9]) {
  for (int r = 0; r < 3; ++r) print_row(words + 3 * r, 3);
}

void print_words_3(const char* label, const int16_t words[3]) {
  dos::print_msg(stdout, "%s", label);
  print_row(words, 3);
}

}  // namespace motionconv
