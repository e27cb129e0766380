/*
 * Implements the vector, fixed-point and matrix arithmetic as free functions that keep no state
 * between calls. Results are completed in a temporary, or the operands copied, before a
 * destination that may also be an operand is overwritten. Fixed-point results pass through 64-bit
 * or double intermediates and are then brought into the 32-bit range. The frame builder rests on
 * the cross product and normalisation, and the inverse on the 3x3 determinant.
 */
#include "toolkit/vecmat.h"

#include <cmath>
#include <cstdio>

#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"

namespace {

// Saturates rather than wraps: 2147483648 becomes 2147483647.
int32_t fix_from_i64(int64_t v) { return dos::clamp_i32(v, INT32_MIN, INT32_MAX); }

// (a * b) / 32768 cut toward zero, in 64 bits so that no product overflows.
int32_t fix_product(int32_t a, int32_t b) {
  // The cast comes before the multiplication, so the product is formed in 64 bits. Division cuts
  // toward zero where a right shift would round down: -49152 / 32768 is -1, not -2.
  return fix_from_i64(static_cast<int64_t>(a) * b / FIX_ONE);
}

bool valid_row(int row) { return row >= 0 && row < 4; }

// Drops column 3, which is how mat_inverse comes to ignore it.
Vector row_vector(const Matrix& m, int row) { return {m[row][0], m[row][1], m[row][2]}; }

}  // namespace

// --- vectors ---

void vec_copy(Vector& dst, const Vector& src) { dst = src; }

void vec_set(Vector& v, double x, double y, double z) { v = {x, y, z}; }

double vec_length(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The length is taken before dst is written, so dst may be src. The zero test guards the division;
// components so small that their squares underflow to 0 also take that path.
void vec_normalize(Vector& dst, const Vector& src) {
  double length = vec_length(src);
  if (length == 0) {
    dst = {0, 0, 0};
    return;
  }
  dst = {src.x / length, src.y / length, src.z / length};
}

double vec_dot(const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

void vec_cross(Vector& dst, const Vector& a, const Vector& b) {
  Vector r{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  dst = r;
}

void vec_mul(Vector& dst, const Vector& a, const Vector& b) {
  dst = {a.x * b.x, a.y * b.y, a.z * b.z};
}

void vec_add(Vector& dst, const Vector& a, const Vector& b) {
  dst = {a.x + b.x, a.y + b.y, a.z + b.z};
}

void vec_sub(Vector& dst, const Vector& a, const Vector& b) {
  dst = {a.x - b.x, a.y - b.y, a.z - b.z};
}

void vec_scale(Vector& dst, const Vector& src, double f) {
  dst = {src.x * f, src.y * f, src.z * f};
}

void vec_print(const char* label, const Vector& v) {
  dos::print_msg(stdout, "%s\t%18lf\t%18lf\t%18lf\n", label ? label : "", v.x, v.y, v.z);
}

// --- fixed point ---

void fixvec_copy(FixVector& dst, const FixVector& src) { dst = src; }

void vec_to_fixvec(FixVector& dst, const Vector& v) {
  // The scaling is done in double, so a value too large for 32 bits reaches the conversion
  // unwrapped.
  dst = {dos::trunc_to_i32(v.x * FIX_ONE), dos::trunc_to_i32(v.y * FIX_ONE),
         dos::trunc_to_i32(v.z * FIX_ONE)};
}

void fixvec_mul(FixVector& dst, const FixVector& a, const FixVector& b) {
  dst = {fix_product(a.x, b.x), fix_product(a.y, b.y), fix_product(a.z, b.z)};
}

void fixvec_add(FixVector& dst, const FixVector& a, const FixVector& b) {
  // One operand is widened first, so INT32_MAX + 1 exists as a 64-bit value and can be clamped.
  dst = {fix_from_i64(static_cast<int64_t>(a.x) + b.x),
         fix_from_i64(static_cast<int64_t>(a.y) + b.y),
         fix_from_i64(static_cast<int64_t>(a.z) + b.z)};
}

void fixvec_scale(FixVector& dst, const FixVector& a, int32_t f) {
  dst = {fix_product(a.x, f), fix_product(a.y, f), fix_product(a.z, f)};
}

// --- matrices ---

void mat_copy(Matrix& dst, const Matrix& src) { dst = src; }

void mat_identity(Matrix& m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void mat_translate(Matrix& m, const Vector& v) {
  mat_identity(m);
  m[3][0] = v.x;
  m[3][1] = v.y;
  m[3][2] = v.z;
}

// The signs suit row vectors: a positive angle turns x toward y about axis 2, y toward z about
// axis 0 and z toward x about axis 1. That last order is why the minus sign sits in row 0 for axis
// 1.
void mat_rotate(Matrix& m, int axis, double degrees) {
  mat_identity(m);
  double a = degrees * DEG_TO_RAD;
  double c = std::cos(a);
  double s = std::sin(a);
  switch (axis) {
    case 0:
      m[1][1] = c;
      m[1][2] = s;
      m[2][1] = -s;
      m[2][2] = c;
      break;
    case 1:
      m[0][0] = c;
      m[0][2] = -s;
      m[2][0] = s;
      m[2][2] = c;
      break;
    case 2:
      m[0][0] = c;
      m[0][1] = s;
      m[1][0] = -s;
      m[1][1] = c;
      break;
    default:
      break;
  }
}

void mat_scale(Matrix& m, const Vector& v) {
  mat_identity(m);
  m[0][0] = v.x;
  m[1][1] = v.y;
  m[2][2] = v.z;
}

void mat_scale_uniform(Matrix& m, double s) {
  mat_identity(m);
  m[0][0] = m[1][1] = m[2][2] = s;
}

// The order matters: t needs the original ref, which is replaced last. The new ref is the cross
// product of two perpendicular unit vectors, so it has length 1 without being normalised. If dir
// and ref are parallel or either is zero, t is zero and rows 1 and 2 become zero, so the caller
// must pass independent vectors to get a true frame.
void mat_from_vectors(Matrix& m, Vector& dir, Vector& ref) {
  mat_identity(m);
  Vector t;
  vec_cross(t, ref, dir);
  vec_normalize(dir, dir);
  vec_normalize(t, t);
  vec_cross(ref, dir, t);
  const Vector* rows[3] = {&dir, &t, &ref};
  for (int i = 0; i < 3; ++i) {
    m[i][0] = rows[i]->x;
    m[i][1] = rows[i]->y;
    m[i][2] = rows[i]->z;
  }
}

void mat_mul(Matrix& dst, const Matrix& a, const Matrix& b) {
  // Collected in r because dst may be a or b, whose elements are still needed for later sums.
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double sum = 0;
      for (int k = 0; k < 4; ++k) sum += a[i][k] * b[k][j];
      r[i][j] = sum;
    }
  dst = r;
}

void mat_transform_points(Vector* dst, const Vector* src, const Matrix& m, int count,
                          int with_translation) {
  for (int i = 0; i < count; ++i) {
    // Copied so that dst and src may be the same array; a count of 0 or less does nothing.
    const Vector p = src[i];
    Vector r{p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0],
             p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1],
             p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2]};
    if (with_translation) {
      r.x += m[3][0];
      r.y += m[3][1];
      r.z += m[3][2];
    }
    dst[i] = r;
  }
}

void mat_transpose(Matrix& dst, const Matrix& src) {
  Matrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = src[j][i];
  dst = r;
}

double mat_det3(const Vector& r0, const Vector& r1, const Vector& r2) {
  // Expansion along r0, equal to the dot product of r0 with r1 x r2; swapping two rows flips the
  // sign.
  return r0.x * (r1.y * r2.z - r1.z * r2.y) - r0.y * (r1.x * r2.z - r1.z * r2.x) +
         r0.z * (r1.x * r2.y - r1.y * r2.x);
}

int mat_inverse(Matrix& dst, const Matrix& src) {
  // All four rows are copied out before dst is reset, since dst may be src.
  const Vector r0 = row_vector(src, 0);
  const Vector r1 = row_vector(src, 1);
  const Vector r2 = row_vector(src, 2);
  const Vector t = row_vector(src, 3);
  const double a[3][3] = {{r0.x, r0.y, r0.z}, {r1.x, r1.y, r1.z}, {r2.x, r2.y, r2.z}};

  // Set before the singularity test so that a failed call returns the identity; on success it
  // supplies column 3 and a zero translation.
  mat_identity(dst);
  double det = mat_det3(r0, r1, r2);
  // A determinant that is not finite (from infinite or NaN elements) has no usable
  // inverse either.
  if (!std::isfinite(det) || std::fabs(det) < MAT_SINGULAR_DET) return 0;

  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // Cofactor (j, i): the minor without row j and column i, with its sign.
      int r_a = j == 0 ? 1 : 0, r_b = j == 2 ? 1 : 2;
      // The pairs are the two indices left after removing one: 0 leaves 1 and 2, 1 leaves 0 and 2,
      // 2 leaves 0 and 1.
      int c_a = i == 0 ? 1 : 0, c_b = i == 2 ? 1 : 2;
      double minor = a[r_a][c_a] * a[r_b][c_b] - a[r_a][c_b] * a[r_b][c_a];
      double cofactor = (i + j) % 2 == 0 ? minor : -minor;
      // Row and column are exchanged against the cofactor, as the adjugate requires: dst[0][1] is
      // -(a[0][1]*a[2][2] - a[0][2]*a[2][1]) / det.
      dst[i][j] = cofactor / det;
    }
  if (t.x != 0 || t.y != 0 || t.z != 0) {
    // Row 3 becomes -t times the inverted 3x3 part, written as determinants. For scales 2, 4, 8
    // and t = (1, 2, 3), the first is -32 / 64 = -0.5.
    dst[3][0] = -mat_det3(r1, r2, t) / det;
    dst[3][1] = mat_det3(r0, r2, t) / det;
    dst[3][2] = -mat_det3(r0, r1, t) / det;
  }
  return 1;
}

void mat_print(const Matrix& m) {
  for (int i = 0; i < 4; ++i)
    dos::print_msg(stdout, "%18g\t%18g\t%18g\t%18g\t\n", m[i][0], m[i][1], m[i][2], m[i][3]);
}

// Both matrices get the same step, which keeps b in line with a during an elimination. Either row
// being out of range leaves both unchanged.
void mat_row_sub(Matrix& a, Matrix& b, int src_row, double factor, int dst_row) {
  if (!valid_row(src_row) || !valid_row(dst_row)) return;
  for (int j = 0; j < 4; ++j) {
    a[dst_row][j] -= factor * a[src_row][j];
    b[dst_row][j] -= factor * b[src_row][j];
  }
}

// The divisor is passed by value, so a[row][row] can be given and keeps its old value while the
// row is overwritten.
void mat_row_div(Matrix& a, Matrix& b, int row, double divisor) {
  if (!valid_row(row)) return;
  for (int j = 0; j < 4; ++j) {
    a[row][j] /= divisor;
    b[row][j] /= divisor;
  }
}

void mat_row_swap(Matrix& a, Matrix& b, int row1, int row2) {
  // Both rows are checked before anything is written, so no half-finished swap can occur; equal
  // rows leave the matrices as they were.
  if (!valid_row(row1) || !valid_row(row2)) return;
  for (int j = 0; j < 4; ++j) {
    double t = a[row1][j];
    a[row1][j] = a[row2][j];
    a[row2][j] = t;
    t = b[row1][j];
    b[row1][j] = b[row2][j];
    b[row2][j] = t;
  }
}
