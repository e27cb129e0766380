/*
 * Checks the vecmat vectors, fixed-point records and 4x4 matrices against results worked out by
 * hand, with GoogleTest. Each test builds its own operands, so the tests share no state and can
 * run in any order. Comparisons are exact where the doubles come out exactly and carry a small
 * tolerance where roots, trigonometry or divisions round. Several cases pass one object as both
 * operand and destination, because callers may rely on that.
 */
#include "toolkit/vecmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default tolerance of 0 demands equal values, though 0 and -0 still match; a NaN component
// fails.
void expect_vec(const Vector& got, const Vector& want, double tol = 0) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

void expect_mat(const Matrix& got, const Matrix& want, double tol = 0) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(got[i][j], want[i][j], tol) << i << "," << j;
}

Matrix identity() {
  Matrix m;
  mat_identity(m);
  return m;
}

// p is a by-value copy, so transforming it in place leaves the caller's point alone and also
// exercises dst == src.
Vector apply(const Matrix& m, Vector p, int with_translation = 1) {
  mat_transform_points(&p, &p, m, 1, with_translation);
  return p;
}

TEST(VecmatTest, DegreeFactorIsTheFixedConstant) {
  // Compared exactly: a pi with more digits would give 0.017453292519943295 and change the last
  // digits of every angle converted.
  EXPECT_EQ(DEG_TO_RAD, 0.017453292519943278);
  EXPECT_EQ(VEC_PI, 3.14159265358979);
}

TEST(VecmatTest, VectorArithmetic) {
  const Vector a{1, 2, 3}, b{4, -5, 6};
  Vector r;
  vec_add(r, a, b);
  expect_vec(r, {5, -3, 9});
  vec_sub(r, a, b);
  expect_vec(r, {-3, 7, -3});
  vec_mul(r, a, b);
  expect_vec(r, {4, -10, 18});
  vec_scale(r, a, -2);
  expect_vec(r, {-2, -4, -6});
  EXPECT_EQ(vec_dot(a, b), 12.0);
  // 4 + 9 + 36 = 49, whose root is exactly 7, so no tolerance is needed.
  EXPECT_EQ(vec_length(Vector{2, 3, 6}), 7.0);
  vec_cross(r, Vector{1, 0, 0}, Vector{0, 1, 0});
  expect_vec(r, {0, 0, 1});
  vec_cross(r, a, b);
  expect_vec(r, {27, 6, -13});
  // The destination may be an operand.
  Vector c = a;
  // x = 2*6 - 3*(-5) = 27, y = 3*4 - 1*6 = 6, z = 1*(-5) - 2*4 = -13. Writing c.x before the other
  // components were computed would spoil y and z.
  vec_cross(c, c, b);
  expect_vec(c, {27, 6, -13});
  vec_set(r, 7, 8, 9);
  vec_copy(c, r);
  expect_vec(c, {7, 8, 9});
}

TEST(VecmatTest, NormalizeAndZeroVector) {
  Vector v{3, 0, 4};
  vec_normalize(v, v);
  expect_vec(v, {0.6, 0, 0.8}, 1e-15);
  // z starts as ones, so the zeros expected below must have been written by the call.
  Vector z{1, 1, 1};
  vec_normalize(z, Vector{0, 0, 0});
  expect_vec(z, {0, 0, 0});
}

TEST(VecmatTest, RealsToFixedPoint) {
  // Expected values are the real times 32768 with the fraction dropped: 0.99999 gives 32767.67 and
  // so 32767, and -0.3 gives -9830.4 and so -9830, where rounding down would give -9831. 65535.99
  // gives 2147483320.32, which still fits just below INT32_MAX and must not saturate.
  const struct {
    Vector v;
    FixVector f;
  } cases[] = {
      {{1, -0.5, 0.99999}, {32768, -16384, 32767}},
      {{0.5, -0.3, 2}, {16384, -9830, 65536}},
      // Beyond the 32-bit range or not a number: saturated, NaN as 0.
      {{1e6, -1e6, kNaN}, {INT32_MAX, INT32_MIN, 0}},
      {{kInf, -kInf, 65535.99}, {INT32_MAX, INT32_MIN, 2147483320}},
  };
  for (const auto& c : cases) {
    FixVector f;
    vec_to_fixvec(f, c.v);
    EXPECT_EQ(f.x, c.f.x);
    EXPECT_EQ(f.y, c.f.y);
    EXPECT_EQ(f.z, c.f.z);
  }
}

TEST(VecmatTest, FixedPointArithmetic) {
  const FixVector a{32768, -16384, 98304}, b{16384, 16384, -32768};
  FixVector r;
  fixvec_mul(r, a, b);  // 1 x 0.5, -0.5 x 0.5, 3 x -1
  EXPECT_EQ(r.x, 16384);
  EXPECT_EQ(r.y, -8192);
  EXPECT_EQ(r.z, -98304);
  fixvec_mul(r, FixVector{3, -3, 1 << 20}, FixVector{16384, 16384, 1 << 20});
  EXPECT_EQ(r.x, 1);   // 1.5 cut toward zero
  EXPECT_EQ(r.y, -1);  // -1.5 cut toward zero
  EXPECT_EQ(r.z, 1 << 25);  // the product needs more than 32 bits
  // The factor is fixed point too: 65536 stands for 2.0, so every component doubles.
  fixvec_scale(r, a, 65536);
  EXPECT_EQ(r.x, 65536);
  EXPECT_EQ(r.y, -32768);
  EXPECT_EQ(r.z, 196608);
  fixvec_add(r, a, b);
  EXPECT_EQ(r.x, 49152);
  EXPECT_EQ(r.z, 65536);
  // One step past either end of the range must stay at that end instead of wrapping to the
  // opposite sign.
  fixvec_add(r, FixVector{INT32_MAX, INT32_MIN, 0}, FixVector{1, -1, 0});
  EXPECT_EQ(r.x, INT32_MAX);
  EXPECT_EQ(r.y, INT32_MIN);
  fixvec_copy(r, a);
  EXPECT_EQ(r.z, 98304);
}

TEST(VecmatTest, BuiltMatrices) {
  Matrix m;
  mat_translate(m, Vector{1, 2, 3});
  expect_vec(apply(m, {1, 1, 1}), {2, 3, 4});
  // Without translation row 3 is left out, so a pure translation matrix changes nothing.
  expect_vec(apply(m, {1, 1, 1}, 0), {1, 1, 1});
  mat_scale(m, Vector{2, 3, 4});
  expect_vec(apply(m, {1, 1, 1}), {2, 3, 4});
  mat_scale_uniform(m, 5);
  expect_vec(apply(m, {1, -1, 2}), {5, -5, 10});

  // Each axis is tried with both of its quarter turns, which fixes the sign of both sine elements.
  // Axes 3 and -1 do not exist and must leave the point as it was.
  const struct {
    int axis;
    Vector from, to;
  } rotations[] = {
      {2, {1, 0, 0}, {0, 1, 0}}, {2, {0, 1, 0}, {-1, 0, 0}},
      {0, {0, 1, 0}, {0, 0, 1}}, {0, {0, 0, 1}, {0, -1, 0}},
      {1, {0, 0, 1}, {1, 0, 0}}, {1, {1, 0, 0}, {0, 0, -1}},
      {3, {1, 2, 3}, {1, 2, 3}}, {-1, {1, 2, 3}, {1, 2, 3}},
  };
  for (const auto& r : rotations) {
    SCOPED_TRACE(r.axis);
    mat_rotate(m, r.axis, 90);
    // The rounded pi makes the cosine of 90 degrees about 1.6e-15 instead of 0, hence the
    // tolerance.
    expect_vec(apply(m, r.from), r.to, 1e-14);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m[i][3], 0.0);
    EXPECT_EQ(m[3][3], 1.0);
  }
  mat_rotate(m, 2, 30);
  // The sine belongs in row 0, column 1, because points are row vectors: (1, 0, 0) must become
  // (cos, sin, 0).
  EXPECT_EQ(m[0][0], std::cos(30 * DEG_TO_RAD));
  EXPECT_EQ(m[0][1], std::sin(30 * DEG_TO_RAD));
}

TEST(VecmatTest, FrameFromTwoVectors) {
  // In order: perpendicular unit vectors; parallel vectors, whose cross product is zero and
  // empties rows 1 and 2; longer vectors that must give the same frame as the first case; and a
  // zero dir, which empties all three rows.
  const struct {
    Vector dir, ref;
    Matrix rows;
  } cases[] = {
      {{0, 0, 1}, {0, 1, 0}, {{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}}},
      {{0, 0, 1}, {0, 0, 5}, {{{0, 0, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}},
      {{0, 0, 3}, {0, 2, 0}, {{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}}},
      {{0, 0, 0}, {0, 1, 0}, {{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    // Copies are needed because mat_from_vectors overwrites both vectors and the table is const.
    Vector dir = c.dir, ref = c.ref;
    Matrix m;
    mat_from_vectors(m, dir, ref);
    expect_mat(m, c.rows);
    // dir and ref are overwritten with rows 0 and 2.
    expect_vec(dir, {m[0][0], m[0][1], m[0][2]});
    expect_vec(ref, {m[2][0], m[2][1], m[2][2]});
  }
  // A general pair gives a right-handed orthonormal frame.
  Vector dir{1, 2, 3}, ref{-2, 0.5, 1};
  Matrix m;
  mat_from_vectors(m, dir, ref);
  Vector r0{m[0][0], m[0][1], m[0][2]}, r1{m[1][0], m[1][1], m[1][2]},
      r2{m[2][0], m[2][1], m[2][2]};
  EXPECT_NEAR(vec_length(r0), 1, 1e-15);
  EXPECT_NEAR(vec_length(r1), 1, 1e-15);
  EXPECT_NEAR(vec_length(r2), 1, 1e-15);
  EXPECT_NEAR(vec_dot(r0, r1), 0, 1e-15);
  // A determinant of +1 tells a right-handed frame from a mirrored one, which would give -1 with
  // the same lengths and angles.
  EXPECT_NEAR(mat_det3(r0, r1, r2), 1, 1e-15);
}

TEST(VecmatTest, ProductTransposeAndTransformInPlace) {
  Matrix a{{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
  Matrix b{{{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 4, 0}, {1, 1, 1, 1}}};
  // First row: 1*2 + 4*1 = 6, 2*3 + 4*1 = 10, 3*4 + 4*1 = 16, 4*1 = 4.
  Matrix want{{{6, 10, 16, 4}, {18, 26, 36, 8}, {30, 42, 56, 12}, {42, 58, 76, 16}}};
  Matrix r;
  mat_mul(r, a, b);
  expect_mat(r, want);
  Matrix c = a;
  mat_mul(c, c, b);  // destination as left operand
  expect_mat(c, want);
  c = b;
  mat_mul(c, a, c);  // destination as right operand
  expect_mat(c, want);
  mat_mul(c, identity(), a);
  expect_mat(c, a);

  mat_transpose(c, a);
  EXPECT_EQ(c[0][3], 13.0);
  EXPECT_EQ(c[3][0], 4.0);
  mat_transpose(c, c);
  expect_mat(c, a);
  mat_copy(c, b);
  expect_mat(c, b);

  // Row vectors: x * row 0 + y * row 1 + z * row 2 (+ row 3); column 3 is ignored.
  Vector pts[2] = {{1, 0, 0}, {1, 1, 1}};
  Vector out[2];
  mat_transform_points(out, pts, a, 2, 1);
  // (1, 0, 0) picks row 0, (1, 2, 3), and adds row 3, (13, 14, 15).
  expect_vec(out[0], {14, 16, 18});
  expect_vec(out[1], {28, 32, 36});
  mat_transform_points(pts, pts, a, 2, 0);
  expect_vec(pts[0], {1, 2, 3});
  expect_vec(pts[1], {15, 18, 21});
  // A count of 0 must touch no point.
  mat_transform_points(pts, pts, a, 0, 1);
  expect_vec(pts[0], {1, 2, 3});
}

TEST(VecmatTest, InverseOfAffineMatrices) {
  Matrix s;
  mat_scale(s, Vector{2, 4, 8});
  s[3][0] = 1;
  s[3][1] = 2;
  s[3][2] = 3;
  Matrix inv;
  ASSERT_EQ(mat_inverse(inv, s), 1);
  // The scales invert to 1/2, 1/4 and 1/8, and the translation becomes -1/2, -2/4 and -3/8.
  expect_mat(inv, {{{0.5, 0, 0, 0}, {0, 0.25, 0, 0}, {0, 0, 0.125, 0}, {-0.5, -0.5, -0.375, 1}}});

  // A general affine matrix: inverse times matrix is the identity; column 3 of the
  // source is ignored and the result's is (0, 0, 0, 1).
  Matrix m{{{0.3, -1.2, 2, 9}, {1.5, 0.7, -0.4, 9}, {-0.8, 2.2, 1.1, 9}, {4, -5, 6, 9}}};
  ASSERT_EQ(mat_inverse(inv, m), 1);
  EXPECT_EQ(inv[0][3], 0.0);
  EXPECT_EQ(inv[3][3], 1.0);
  // mat_mul does use column 3, so the 9s have to be replaced by the (0, 0, 0, 1) that mat_inverse
  // assumed before the product can be the identity.
  Matrix affine = m;
  for (int i = 0; i < 3; ++i) affine[i][3] = 0;
  affine[3][3] = 1;
  Matrix p;
  mat_mul(p, affine, inv);
  expect_mat(p, identity(), 1e-12);
  // In place.
  Matrix q = m;
  ASSERT_EQ(mat_inverse(q, q), 1);
  expect_mat(q, inv);
}

TEST(VecmatTest, InverseSingularityThreshold) {
  // The determinants lie on both sides of the 1e-10 limit and with both signs, so the test must
  // use the absolute value.
  const struct {
    double det;
    int result;
  } cases[] = {{1e-11, 0}, {-1e-11, 0}, {1e-9, 1}, {-1e-9, 1}, {0, 0}, {kNaN, 0}, {kInf, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.det);
    Matrix m;
    // With the other two scales at 1 the determinant is exactly the table value.
    mat_scale(m, Vector{c.det, 1, 1});
    m[3][0] = 7;
    Matrix inv;
    // The 42 here and the 7 in the source's row 3 would show up if a failed call left dst
    // untouched or partly filled.
    inv[0][0] = 42;
    EXPECT_EQ(mat_inverse(inv, m), c.result);
    if (c.result == 0) expect_mat(inv, identity());
  }
}

TEST(VecmatTest, Determinant) {
  EXPECT_EQ(mat_det3({1, 0, 0}, {0, 1, 0}, {0, 0, 1}), 1.0);
  EXPECT_EQ(mat_det3({0, 1, 0}, {1, 0, 0}, {0, 0, 1}), -1.0);
  // 2*(3*2 - 2*1) - 0 + 1*(1*1 - 3*1) = 8 - 2 = 6.
  EXPECT_EQ(mat_det3({2, 0, 1}, {1, 3, 2}, {1, 1, 2}), 6.0);
  // The second row is twice the first, so the determinant vanishes.
  EXPECT_EQ(mat_det3({1, 2, 3}, {2, 4, 6}, {0, 1, 5}), 0.0);
}

TEST(VecmatTest, RowOperationsInvertByEliminationWhenCombined) {
  Matrix a{{{0, 2, 0, 0}, {1, 0, 0, 0}, {0, 0, 4, 0}, {0, 0, 0, 1}}};
  // b starts as the identity and receives the same steps as a, so it ends as the inverse of the
  // original a once a has become the identity.
  Matrix b = identity();
  mat_row_swap(a, b, 0, 1);
  mat_row_div(a, b, 1, 2);
  mat_row_div(a, b, 2, 4);
  mat_row_sub(a, b, 3, 5, 0);  // subtracting 5 x row 3 from row 0 of both
  EXPECT_EQ(a[0][3], -5.0);
  EXPECT_EQ(b[0][3], -5.0);
  // Subtracting with the opposite factor undoes the previous step in both matrices.
  mat_row_sub(a, b, 3, -5, 0);
  expect_mat(a, identity());
  expect_mat(b, {{{0, 1, 0, 0}, {0.5, 0, 0, 0}, {0, 0, 0.25, 0}, {0, 0, 0, 1}}});
  // Rows outside the matrix are ignored.
  mat_row_swap(a, b, 0, 4);
  mat_row_div(a, b, -1, 2);
  mat_row_sub(a, b, 9, 1, 0);
  expect_mat(a, identity());
}

TEST(VecmatTest, DebugPrintFormats) {
  testing::internal::CaptureStdout();
  vec_print("max", Vector{1.5, -2, 0});
  vec_print("", Vector{0, 0, 0});
  Matrix m = identity();
  m[3][0] = 0.25;
  mat_print(m);
  // Moves buffered text into the capture before it is read back.
  std::fflush(stdout);
  std::string out = testing::internal::GetCapturedStdout();
  char buf[512];
  // Each number fills 18 columns with six decimals, and an empty label still leaves its tab.
  std::string want = "max\t          1.500000\t         -2.000000\t          0.000000\n"
                     "\t          0.000000\t          0.000000\t          0.000000\n";
  const double rows[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.25, 0, 0, 1}};
  for (const auto& r : rows) {
    std::snprintf(buf, sizeof buf, "%18g\t%18g\t%18g\t%18g\t\n", r[0], r[1], r[2], r[3]);
    want += buf;
  }
  EXPECT_EQ(out, want);
}

}  // namespace
