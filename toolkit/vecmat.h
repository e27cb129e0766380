// Vectors, 4x4 affine matrices and fixed-point vectors for the scene readers and the
// converters.
//
// Conventions:
//   - Points are row vectors: p' = p x M, so (x, y, z) becomes
//     x * row 0 + y * row 1 + z * row 2 + row 3. Row 3 holds the translation.
//   - Column 3 is (0, 0, 0, 1) in every matrix built here; only a matrix filled
//     element by element can set it otherwise. mat_transform_points, mat_det3 and
//     mat_inverse ignore it; mat_mul, mat_copy and mat_transpose carry it.
//   - Angles are in degrees.
//   - FixVector components are multiples of 1/32768 (0x8000 is 1.0).
// Results go through the first argument. Every operation may be given the same record
// as destination and operand.
#pragma once
#include <cstdint>

struct Vector {
  double x, y, z;
};

struct Matrix {
  double m[4][4];
  double* operator[](int row) { return m[row]; }
  const double* operator[](int row) const { return m[row]; }
};

struct FixVector {
  int32_t x, y, z;
};

// The value of pi the angle conversion uses, and the factor from degrees to radians.
inline constexpr double VEC_PI = 3.14159265358979;
inline constexpr double DEG_TO_RAD = VEC_PI / 180.0;

// 1.0 in the FixVector fixed point.
inline constexpr int32_t FIX_ONE = 0x8000;

// Below this absolute 3x3 determinant a matrix counts as singular.
inline constexpr double MAT_SINGULAR_DET = 1e-10;

// --- vectors ---
void vec_copy(Vector& dst, const Vector& src);
void vec_set(Vector& v, double x, double y, double z);
double vec_length(const Vector& v);
// dst = src / |src|; a vector of length exactly 0 gives (0, 0, 0).
void vec_normalize(Vector& dst, const Vector& src);
double vec_dot(const Vector& a, const Vector& b);
void vec_cross(Vector& dst, const Vector& a, const Vector& b);  // dst = a x b
void vec_mul(Vector& dst, const Vector& a, const Vector& b);    // component-wise
void vec_add(Vector& dst, const Vector& a, const Vector& b);
void vec_sub(Vector& dst, const Vector& a, const Vector& b);
void vec_scale(Vector& dst, const Vector& src, double f);
// Debug line on the standard output: label, tab, then x, y, z as "%18lf" fields.
void vec_print(const char* label, const Vector& v);

// --- fixed point ---
void fixvec_copy(FixVector& dst, const FixVector& src);
// Each component times 32768, cut toward zero. NaN gives 0; values beyond the 32-bit
// range saturate.
void vec_to_fixvec(FixVector& dst, const Vector& v);
// Each component a * b / 32768, cut toward zero (saturating at the 32-bit range).
void fixvec_mul(FixVector& dst, const FixVector& a, const FixVector& b);
// Component-wise sum (saturating at the 32-bit range).
void fixvec_add(FixVector& dst, const FixVector& a, const FixVector& b);
// Each component a * f / 32768, cut toward zero (saturating at the 32-bit range).
void fixvec_scale(FixVector& dst, const FixVector& a, int32_t f);

// --- matrices ---
void mat_copy(Matrix& dst, const Matrix& src);
void mat_identity(Matrix& m);
void mat_translate(Matrix& m, const Vector& v);   // identity with v in row 3
// Rotation about axis 0 (x), 1 (y) or 2 (z); any other axis gives the identity.
void mat_rotate(Matrix& m, int axis, double degrees);
void mat_scale(Matrix& m, const Vector& v);       // identity with v on the diagonal
void mat_scale_uniform(Matrix& m, double s);
// Orthonormal frame: row 0 = dir, row 1 = ref x dir, row 2 = dir x row 1, each
// normalised. dir and ref are overwritten (dir normalised, ref the third row).
void mat_from_vectors(Matrix& m, Vector& dir, Vector& ref);
void mat_mul(Matrix& dst, const Matrix& a, const Matrix& b);  // dst = a x b
// dst[i] = src[i] x rows 0..2 of m, plus row 3 when with_translation is non-zero.
void mat_transform_points(Vector* dst, const Vector* src, const Matrix& m, int count,
                          int with_translation);
void mat_transpose(Matrix& dst, const Matrix& src);
// Determinant of the 3x3 matrix with the given rows.
double mat_det3(const Vector& r0, const Vector& r1, const Vector& r2);
// Inverse of the affine matrix (column 3 taken as (0, 0, 0, 1)): returns 1, or 0 when
// the absolute determinant of the upper 3x3 part is below MAT_SINGULAR_DET (or is not
// finite), leaving the identity in dst.
int mat_inverse(Matrix& dst, const Matrix& src);
// Debug output: each row as four "%18g\t" fields and a line feed.
void mat_print(const Matrix& m);

// Row operations on a pair of matrices for Gauss-Jordan elimination; rows outside 0..3
// are ignored.
void mat_row_sub(Matrix& a, Matrix& b, int src_row, double factor, int dst_row);
void mat_row_div(Matrix& a, Matrix& b, int row, double divisor);
void mat_row_swap(Matrix& a, Matrix& b, int row1, int row2);
