/*
 * Chooses the three scale values of a frame. With automatic scaling, each placed object's box is
 * taken to clip space and tested against the view, and the nearest and farthest visible depths are
 * merged over the frame. From these update_scales derives first a rounded frame scale and then the
 * depth zoom, which depends on that rounded scale. Depths in front of the eye are negative, so the
 * nearest depth is the largest number and the farthest the smallest.
 */
#include "motionconv/auto_scale.h"

#include <cmath>
#include <limits>
#include <vector>

#include "motionconv/view_clip.h"
#include "platform/dos/textout.h"

namespace motionconv {

namespace {

// A placement without an object goes by the empty name, so the table lookups still receive a valid
// string.
const char* placement_name(const toolkit::Placement& p) { return p.object ? p.object->name : ""; }

// Ki x S: frame coordinates to clip space.
Matrix clip_matrix(const toolkit::FrameData& frame) {
  // S flips x and y but leaves z alone, so depths keep their sign and size.
  Matrix ki, s, out;
  mat_inverse(ki, frame.camera);
  mat_identity(s);
  s[0][0] = -1;
  s[1][1] = -1;
  mat_mul(out, ki, s);
  return out;
}

}  // namespace

FrameScales update_scales(const toolkit::FrameData& frame, const ScaleOptions& options,
                          const ObjectTable& table) {
  FrameScales sc;
  // Fixed settings are passed through as they are, and the frame is not looked at.
  if (!options.automatic) {
    sc.sp = options.scale_pers;
    sc.sz = options.scale_zoom;
    sc.sf = options.scale_frame;
    return sc;
  }
  const bool debug = options.debug;
  const double D = NEAR_PLANE_DEPTH;
  sc.sp = 1;
  double h = frame.view / 0.5;

  double near, far;
  frame_depth_range(frame, table, D, near, far, debug);
  if (debug) {
    dos::print_msg(stdout, "frame_far :%g\n", far);
    dos::print_msg(stdout, "frame_near:%g\n", near);
  }
  // A positive far is what remains of the sentinel when no object was visible. The range then
  // becomes -1000 to -15000.
  if (far > 0) {
    near = D;
    far = D * DEPTH_RATIO;
  } else if (near * DEPTH_RATIO > far) {
    // Limits the range to a ratio of 15 by moving near away from the eye: -100 and -3000 become
    // -200 and -3000.
    near = far / DEPTH_RATIO;
  }
  if (debug) {
    dos::print_msg(stdout, "<frame_far> :%g\n", far);
    dos::print_msg(stdout, "<frame_near>:%g\n", near);
  }

  // With h = 2 and near = -1234 the reciprocal is 617, which rounds down to 600, so sf is 1/600. A
  // near of 0 gives infinity here, which the rounding turns into 1/100.
  double s = near != 0 ? -h / near : std::numeric_limits<double>::infinity();
  sc.sf = round_scale_frame(s);
  if (debug) {
    dos::print_msg(stdout, "<<auto_scale_frame>>:%g(%g)\n", sc.sf, 1 / sc.sf);
    dos::print_msg(stdout, "<<front_clip>>      :%g\n", h / sc.sf);
  }
  // Rounding has changed the scale, so near is recomputed to match it before the zoom is derived:
  // with sf = 1/600 and h = 2 it is -1200 instead of -1234.
  near = -h / sc.sf;
  sc.sz = compute_scale_zoom(h, near, far);
  if (debug) dos::print_msg(stdout, "<<scale_zoom>>:%g\n", sc.sz);
  return sc;
}

double round_scale_frame(double s) {
  double x = s != 0 ? 1 / s : std::numeric_limits<double>::infinity();
  // A reciprocal of 1730 uses step 250 and becomes 1500, while 2700 uses step 500 and becomes
  // 2500. The limits themselves belong to the finer step.
  double step = x > 2000 ? 500 : (x > 1000 ? 250 : 100);
  double r = std::floor(x / step) * step;
  // A reciprocal below one step (an object very close to the eye) would round to 0;
  // the smallest step stands for it.
  if (!(r >= 100)) r = 100;
  return 1 / r;
}

double compute_scale_zoom(double h, double near, double far) {
  // The ratio below needs both depths in front of the eye and a near that is not 0; otherwise h
  // itself serves as the zoom.
  if (far > 0 || near > 0 || near == 0) return h;
  double r = far / near;
  // h = 1 makes 1 / (h - 1) infinite, which is never below r.
  if (h == 1 || 1 / (h - 1) >= r) return h;
  // With h = 2, near = -1200 and far = -12000, r is 10 and the zoom is 2 x 10 / 11, about 1.82.
  return h * r / (r + 1);
}

double frame_depth_range(const toolkit::FrameData& frame, const ObjectTable& table, double D,
                         double& near, double& far, bool debug) {
  // The sentinels are the wrong way round on purpose, so the first visible object replaces both.
  near = -DEPTH_SENTINEL;
  far = DEPTH_SENTINEL;
  if (!frame.parts) return near;
  for (const toolkit::Placement* p = frame.parts; p; p = p->next) {
    double n, f;
    // n and f may be unset when the object is not visible, so they must not be merged.
    if (object_depth_range(frame, *p, table, D, n, f, debug) != 1) continue;
    if (debug) {
      dos::print_msg(stdout, "obj_near:%g\n", n);
      dos::print_msg(stdout, "obj_far :%g\n", f);
    }
    if (n > near) near = n;
    if (f < far) far = f;
  }
  if (debug) {
    dos::print_msg(stdout, "frame_near:%g\n", near);
    dos::print_msg(stdout, "frame_far :%g\n", far);
  }
  return near;
}

// A box outside the view is dropped, and one wholly inside gives its depths directly from the
// corners. One that is cut by the view has its faces clipped first, and the depths come from the
// remaining points.
int object_depth_range(const toolkit::FrameData& frame, const toolkit::Placement& placement,
                       const ObjectTable& table, double D, double& near, double& far, bool debug) {
  Matrix t;
  mat_mul(t, placement.mat, clip_matrix(frame));
  const char* name = placement_name(placement);
  if (debug) dos::print_msg(stdout, "--- obj %s ---\n", name);

  double s = object_scale(table, name);
  double box[6];
  object_box(table, name, box);
  Vector corners[8];
  box_corners(corners, box, s);
  mat_transform_points(corners, corners, t, 8, 1);

  const double v = frame.view;
  int c = clip_check(corners, 8, v, debug);
  if (debug) dos::print_msg(stdout, "clip_check():%d\n", c);
  if (c == CLIP_OUTSIDE) return 0;
  if (c == CLIP_INSIDE) {
    depth_min_max(corners, 8, near, far);
    return 1;
  }

  Vector origin = {0, 0, 0};
  // The eye is the origin of clip space. When it lies inside the box, the clipped faces alone do
  // not show how near the object comes.
  int e = eye_in_box(corners, origin);
  if (debug && e == 1) {
    dos::print_msg(stdout, "eye is in bbox.\n");
    print_points(corners, 8);
  }
  std::vector<Vector> points;
  int n = clip_box_faces(points, corners, v, D);
  if (n == 0) {
    if (e != 1) return 0;
    // The eye is inside and nothing of the box reaches beyond the near plane: the
    // object spans no depth past D.
    near = D;
    far = D;
    return 1;
  }
  double max, min;
  depth_min_max(points.data(), n, max, min);
  if (debug) print_points(points.data(), n);
  // An object surrounding the eye is taken to start at the near plane D; otherwise the nearest
  // clipped point counts.
  near = e == 1 ? D : max;
  far = min;
  return 1;
}

}  // namespace motionconv
