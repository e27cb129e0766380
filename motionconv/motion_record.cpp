/*
 * Converts one toolkit frame into an Afm8 record. convert_frame picks the frame's scales, then
 * fills background angles, camera, light and objects, and finally derives the record size from the
 * number of objects written. Matrices are composed in double precision, turned to the board's axes
 * and only then packed into fixed-point words. The light comes from a PassLight, which keeps its
 * values from frame to frame.
 */
#include "motionconv/motion_record.h"

#include <cmath>
#include <cstdio>

#include "motionconv/fixpoint.h"
#include "motionconv/messages.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"

namespace motionconv {

namespace {

// With row vectors this takes (x, y, z) to (-y, z, -x); matrix_b takes it to (z, x, y). Both are
// pure rotations, so lengths survive.
Matrix matrix_a() {
  Matrix a = {{{0, 0, -1, 0}, {-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};
  return a;
}

Matrix matrix_b() {
  Matrix b = {{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}};
  return b;
}

Matrix uniform(double f) {
  Matrix m;
  mat_scale_uniform(m, f);
  return m;
}

// Ki and Kn of the frame's camera.
void camera_matrices(const toolkit::FrameData& frame, Matrix& ki, Matrix& kn) {
  mat_inverse(ki, frame.camera);
  Matrix back;
  mat_inverse(back, ki);
  mat_transpose(kn, back);
}

// A placement without an object gets an empty name, so the table lookups receive a string and not
// a null pointer.
const char* placement_name(const toolkit::Placement& p) { return p.object ? p.object->name : ""; }

}  // namespace

// A frame without lights leaves colour and direction as they were. A first light of another kind
// changes the colour only and keeps the earlier direction.
void PassLight::update(const toolkit::FrameData& frame) {
  if (frame.lightnum <= 0) return;
  const toolkit::Light& l = frame.light[0];
  col = l.col;
  if (l.kind == toolkit::LIGHT_PARALLEL || l.kind == toolkit::LIGHT_SPOT) dir = l.dir;
}

bool view_factor_usable(double v) { return v != 0 && std::isfinite(v); }

// To be checked before convert_frame, which divides by frame.view. The negated range test also
// rejects an angle that is NaN.
bool camera_usable(const toolkit::FrameData& frame) {
  if (frame.angle_given && !(frame.angle > 0 && frame.angle < 180)) return false;
  return view_factor_usable(frame.view);
}

uint32_t convert_frame(Afm8& record, const toolkit::FrameData& frame, const ScaleOptions& options,
                       const ObjectTable& table, const PassLight& light, int frame_index) {
  record.head = AfmHead{};
  record.body.time = 3;
  record.body.col[0] = record.body.col[1] = 0;
  FrameScales scales = update_scales(frame, options, table);
  set_background_angles(record, frame);
  set_camera(record, scales, frame);
  set_light(record, frame, light);
  set_objects(record, frame, scales, table, frame_index);
  // Needs obj_num, so it follows set_objects. The 16 bytes of the head are not counted: two
  // objects give 108 + 2 * 56 = 220.
  record.head.size = AFM_BODY_FIXED_SIZE + AFM_OBJECT_SIZE * record.body.obj_num;
  return record.head.size;
}

void set_background_angles(Afm8& record, const toolkit::FrameData& frame) {
  // The full opening angle: a view of 0.5 gives 2 * atan(1) = 90 degrees, stored in tenths as 900.
  // Yaw is stored the same way after being moved to 0..360.
  double angle = 2 * std::atan(0.5 / frame.view) * RAD_TO_DEG;
  const Matrix& k = frame.camera;
  double dx = k[0][0], dy = k[0][1], dz = k[0][2];
  double r = std::sqrt(dx * dx + dy * dy);
  double yaw = std::atan2(dy, dx) * RAD_TO_DEG;
  if (yaw < 0) yaw += 360;
  double pitch = std::atan2(dz, r) * RAD_TO_DEG;
  int16_t* bg = record.body.bgview;
  bg[0] = 0;
  bg[1] = 0;
  bg[2] = dos::trunc_to_i16_sat(yaw * 10);
  bg[3] = dos::trunc_to_i16_sat(pitch * 10);
  bg[4] = 0;
  bg[5] = dos::trunc_to_i16_sat(angle * 10);
}

void set_camera(Afm8& record, const FrameScales& scales, const toolkit::FrameData& frame) {
  // With view 0.5 and sp 1, p and q are both -1 and pack to -128.
  double p = -(0.5 / frame.view) * scales.sp;
  double q = 1 / p;
  int16_t w = dos::trunc_to_i16_sat(128 * scales.sp);
  AfmBody& b = record.body;
  const int16_t wclip[4] = {0, 0, 255, 239};
  for (int i = 0; i < 4; ++i) b.wclip[i] = wclip[i];
  b.wscale[0] = w;
  b.wscale[1] = 128;
  b.wscale[2] = static_cast<int16_t>(-w);
  b.wscale[3] = 128;
  b.cam.pers = to_fix187(p);
  b.cam.zoom[0] = 128;
  b.cam.zoom[1] = 128;
  b.cam.zoom[2] = dos::trunc_to_i16_sat(128 / scales.sz);
  Matrix id;
  mat_identity(id);
  pack_mat187(b.cam.mat187, id);
  pack_mat1015(b.cam.mat1015, id);
  b.cam.offset = to_fix187(q);
}

void set_light(Afm8& record, const toolkit::FrameData& frame, const PassLight& light) {
  Matrix ki, kn;
  camera_matrices(frame, ki, kn);
  Vector d;
  mat_transform_points(&d, &light.dir, kn, 1, 0);
  // kn may change the length, and s0.15 words clamp at 1, so the vector is normalised before
  // packing. The stored direction is the opposite of light.dir.
  vec_normalize(d, d);
  vec_scale(d, d, -1);
  dir_to_board_axes(d, d);
  pack_vec1015(record.body.lig.vec, d);
  record.body.lig.str = to_fix1015(light_strength(light.col));
}

void set_objects(Afm8& record, const toolkit::FrameData& frame, const FrameScales& scales,
                 const ObjectTable& table, int frame_index) {
  Matrix ki, kn;
  camera_matrices(frame, ki, kn);
  AfmBody& b = record.body;
  b.obj_num = 0;
  for (const toolkit::Placement* p = frame.parts; p; p = p->next) {
    // Tested before the entry is written, since obj has exactly AFM_MAX_OBJECTS places; the first
    // 567 placements are kept.
    if (b.obj_num >= static_cast<uint32_t>(AFM_MAX_OBJECTS)) {
      dos::print_msg(stdout, msg::too_many_placements, frame_index, AFM_MAX_OBJECTS);
      break;
    }
    const char* name = placement_name(*p);
    double s = object_scale(table, name);

    Matrix m;
    // 1 / s undoes the scale the model was converted with, before the placement applies. sf comes
    // after the camera step so that distances shrink along with sizes.
    mat_mul(m, uniform(1 / s), p->mat);
    mat_mul(m, m, ki);
    mat_mul(m, m, uniform(scales.sf));
    to_board_axes(m, m);

    Matrix n, inv;
    // Normals use the inverse transpose. Normalising the rows removes any scaling, which is why s
    // and sf are left out here.
    mat_inverse(inv, p->mat);
    mat_transpose(n, inv);
    mat_mul(n, n, kn);
    normalize_rows(n);
    to_board_axes(n, n);

    int16_t id = find_object(table, name);
    if (id == -1) {
      dos::print_msg(stdout, msg::object_not_listed, name);
      // An unlisted object still takes an entry, under id 0.
      id = 0;
    }
    AfmObject& o = b.obj[b.obj_num];
    o.id = id;
    o.dummy1 = 0;
    pack_mat187(o.objmat187, m);
    pack_mat1015(o.nrmmat1015, n);
    o.dummy2 = 0;
    ++b.obj_num;
  }
}

// The largest component decides: (0x2000, 0x4000, 0) gives 0.5.
double light_strength(const FixVector& colour) {
  double r = colour.x / 32768.0, g = colour.y / 32768.0, b = colour.z / 32768.0;
  double s = r;
  if (g > s) s = g;
  if (b > s) s = b;
  return s;
}

// The product goes through a temporary, so dst and src may be the same matrix, as set_objects
// relies on.
void to_board_axes(Matrix& dst, const Matrix& src) {
  Matrix t;
  mat_mul(t, matrix_b(), src);
  mat_mul(dst, t, matrix_a());
}

void dir_to_board_axes(Vector& dst, const Vector& src) {
  Vector t;
  mat_transform_points(&t, &src, matrix_a(), 1, 0);
  dst = t;
}

}  // namespace motionconv
