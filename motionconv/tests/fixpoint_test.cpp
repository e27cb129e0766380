/*
 * Checks the conversion of doubles to 16-bit fixed-point words, for single values and for packed
 * matrices and vectors, and the scaling of matrix rows to unit length. Expected words are written
 * out or computed from the indices, so a change in rounding, clamping or word order fails on the
 * exact element.
 */
#include "motionconv/fixpoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace motionconv {
namespace {

TEST(FixPoint, RoundsHalfAwayFromZeroAndClamps) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x;
    int16_t s87, s015;
  } cases[] = {
      {0.0, 0, 0},
      {1.0, 128, 32767},  // 32768 does not fit: clamped
      {-1.0, -128, -32767},
      {0.5, 64, 16384},
      {-0.4142135623730951, -53, -13573},
      {1.0 / 256, 1, 128},    // 0.5 in s8.7 rounds up
      {-1.0 / 256, -1, -128}, // and away from zero below
      {0.0039, 0, 128},
      {300.0, 32767, 32767},
      {-300.0, -32767, -32767},  // never -32768
      {1e300, 32767, 32767},
      {-inf, -32767, -32767},
      {std::nan(""), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(to_fix187(c.x), c.s87) << c.x;
    EXPECT_EQ(to_fix1015(c.x), c.s015) << c.x;
  }
}

TEST(FixPoint, PacksMatricesTransposed) {
  Matrix m;
  // Multiples of 1/128 convert exactly, so each word names its source element: w16[1] must be 4,
  // the word of m[1][0].
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = (i * 4 + j) / 128.0;  // word = i * 4 + j
  int16_t w16[16];
  pack_mat187(w16, m);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(w16[i * 4 + j], j * 4 + i);

  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = (i * 3 + j) / 32768.0;
  int16_t w9[9];
  pack_mat1015(w9, m);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(w9[i * 3 + j], j * 3 + i);

  int16_t w3[3];
  pack_vec1015(w3, Vector{0.5, -0.25, 2.0});
  EXPECT_EQ(w3[0], 16384);
  EXPECT_EQ(w3[1], -8192);
  EXPECT_EQ(w3[2], 32767);
}

// Row 0 is (3, 4, 0) with length 5, which gives 0.6 and 0.8. Row 1 has length 0, and dividing by
// that would give NaN.
TEST(FixPoint, NormalizeRowsLeavesZeroRowsAlone) {
  Matrix m;
  mat_identity(m);
  m[0][0] = 3;
  m[0][1] = 4;
  m[1][1] = 0;  // row 1 is zero
  m[2][2] = -2;
  m[0][3] = 7;  // outside the 3 x 3 part: untouched
  normalize_rows(m);
  EXPECT_DOUBLE_EQ(m[0][0], 0.6);
  EXPECT_DOUBLE_EQ(m[0][1], 0.8);
  EXPECT_EQ(m[0][3], 7);
  EXPECT_EQ(m[1][0], 0);
  EXPECT_EQ(m[1][1], 0);
  EXPECT_EQ(m[1][2], 0);
  EXPECT_EQ(m[2][2], -1);
}

}  // namespace
}  // namespace motionconv
