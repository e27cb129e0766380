#include "motionconv/auto_scale.h"

#include <gtest/gtest.h>

#include <cmath>

#include "frame_fixture.h"
#include "motionconv/view_clip.h"

namespace motionconv {
namespace {

using testing::FrameBuilder;

const double kView45 = 0.5 / std::tan(45 * 0.017453292519943278 / 2);  // h about 2.4142

// An object of scale 1 whose box runs along the viewing axis from x0 to x1 (model
// units), thin enough to lie inside the 45 degree pyramid.
ObjectTable rod_table(double x0, double x1, double half = 100) {
  ObjectTable t;
  set_object_list(t, {"rod"});
  t.entries[0].scale = 1;
  const double box[6] = {-half, -half, x0, half, half, x1};  // min y, z, x, max y, z, x
  for (int i = 0; i < 6; ++i) t.entries[0].box[i] = box[i];
  return t;
}

TEST(AutoScale, RoundsTheFrameScaleDownToSteps) {
  struct Case {
    double reciprocal, rounded;
  } cases[] = {
      {414.2, 400}, {999, 900}, {1000, 1000}, {1001, 1000}, {1656.9, 1500},
      {2000, 2000}, {2001, 2000}, {2600, 2500},
      // Below one step the rounding would give 0 and an infinite scale.
      {99, 100}, {0.5, 100},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(1 / round_scale_frame(1 / c.reciprocal), c.rounded) << c.reciprocal;
  for (double s : {0.0, -1.0, std::nan(""), static_cast<double>(INFINITY)})
    EXPECT_TRUE(std::isfinite(round_scale_frame(s))) << s;
}

TEST(AutoScale, ScaleZoom) {
  struct Case {
    double h, near, far, sz;
  } cases[] = {
      {2, -1000, 1, 2},          // nothing in front
      {2, 1, -1000, 2},
      {2, -1000, -15000, 1.875}, // r = 15: h r / (r + 1)
      {3, -1000, -1500, 0},      // 1 / (h - 1) = 0.5 < r = 1.5: h r / (r + 1)
      {1, -1000, -15000, 1},     // h = 1: no division by zero
      {2, 0, -1000, 2},
  };
  cases[3].sz = 3 * 1.5 / 2.5;
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(compute_scale_zoom(c.h, c.near, c.far), c.sz);
  EXPECT_DOUBLE_EQ(compute_scale_zoom(1.5, -1000, -1200), 1.5);  // r = 1.2 <= 1 / (h - 1) = 2
}

TEST(AutoScale, FortyFiveDegreeEye) {
  ScaleOptions opt;
  struct Case {
    double x0, x1;  // visible depth range along the view, 0 when nothing is visible
    double reciprocal_sf, sz;
    int zoom_word;
  } cases[] = {
      {0, 0, 400, 2.2682, 56},          // no object: -1000 and -15000
      {1000, 5000, 400, 2.0234, 63},
      {3000, 60000, 1500, 2.2768, 56},  // ratio 20 > 15: near moves out to -4000
  };
  for (const Case& c : cases) {
    FrameBuilder fb;
    fb.view(kView45);
    ObjectTable t = rod_table(c.x0, c.x1);
    if (c.x1 > 0) fb.place_at("rod", 0, 0, 0);
    FrameScales s = update_scales(fb.frame(), opt, t);
    EXPECT_EQ(s.sp, 1);
    EXPECT_NEAR(1 / s.sf, c.reciprocal_sf, 1e-9);
    EXPECT_NEAR(s.sz, c.sz, 5e-5);
    EXPECT_EQ(static_cast<int>(128 / s.sz), c.zoom_word);
  }
}

TEST(AutoScale, ManualScalesStandForEveryFrame) {
  ScaleOptions opt;
  opt.automatic = false;
  opt.scale_zoom = 3;
  FrameBuilder fb;
  ObjectTable t = rod_table(1000, 2000);
  fb.view(kView45).place_at("rod", 0, 0, 0);
  FrameScales s = update_scales(fb.frame(), opt, t);
  EXPECT_EQ(s.sp, 1.0);
  EXPECT_EQ(s.sz, 3.0);
  EXPECT_EQ(s.sf, 0.001);
}

TEST(AutoScale, ObjectVisibility) {
  const double D = NEAR_PLANE_DEPTH;
  struct Case {
    const char* what;
    double x0, x1, half;  // box along the view axis, camera at the origin looking +x
    int visible;
    double near, far;
  } cases[] = {
      {"wholly inside, nearer than D", 100, 800, 10, 1, -100, -800},
      {"behind the eye", -5000, -1000, 100, 0, 0, 0},
      {"around the eye", -500, 3000, 500, 1, D, -3000},
      {"around the eye, nothing beyond the near plane", -500, 500, 500, 1, D, D},
  };
  for (const Case& c : cases) {
    FrameBuilder fb;
    fb.view(kView45).place_at("rod", 0, 0, 0);
    ObjectTable t = rod_table(c.x0, c.x1, c.half);
    double n = 0, f = 0;
    EXPECT_EQ(object_depth_range(fb.frame(), *fb.frame().parts, t, D, n, f, false), c.visible) << c.what;
    if (!c.visible) continue;
    EXPECT_DOUBLE_EQ(n, c.near) << c.what;
    EXPECT_NEAR(f, c.far, 1e-9) << c.what;
  }
  // Beside the pyramid: far off to the side of the view.
  FrameBuilder fb;
  fb.view(kView45).place_at("rod", 0, 50000, 0);
  ObjectTable t = rod_table(1000, 2000);
  double n, f;
  EXPECT_EQ(object_depth_range(fb.frame(), *fb.frame().parts, t, D, n, f, false), 0);
  // When nothing is visible the frame keeps the default depths.
  FrameScales s = update_scales(fb.frame(), ScaleOptions{}, t);
  EXPECT_NEAR(1 / s.sf, 400, 1e-9);
}

TEST(AutoScale, UsesTheCameraAndThePlacement) {
  // The camera stands at x = -2000 looking +x; the object sits at the origin, so it
  // is seen between depths -1900 and -2100.
  FrameBuilder fb;
  fb.view(1.0).eye_at(-2000, 0, 0).place_at("rod", 0, 0, 0);
  ObjectTable t = rod_table(-100, 100);
  double n, f;
  ASSERT_EQ(frame_depth_range(fb.frame(), t, NEAR_PLANE_DEPTH, n, f, false), n);
  EXPECT_DOUBLE_EQ(n, -1900);
  EXPECT_DOUBLE_EQ(f, -2100);
  // A placement scaled up by 10 reaches ten times as far.
  Matrix big;
  mat_scale_uniform(big, 10);
  big[3][0] = 0;
  FrameBuilder fb2;
  fb2.view(1.0).eye_at(-20000, 0, 0).place("rod", big);
  frame_depth_range(fb2.frame(), t, NEAR_PLANE_DEPTH, n, f, false);
  EXPECT_DOUBLE_EQ(n, -19000);
  EXPECT_DOUBLE_EQ(f, -21000);
}

TEST(AutoScale, ObjectAtTheEyeGivesAFiniteScale) {
  // A degenerate box exactly at the eye: wholly "inside" at depth 0.
  FrameBuilder fb;
  fb.view(1.0).place_at("rod", 0, 0, 0);
  ObjectTable t = rod_table(0, 0, 0);
  FrameScales s = update_scales(fb.frame(), ScaleOptions{}, t);
  EXPECT_TRUE(std::isfinite(s.sf) && s.sf > 0);
  EXPECT_TRUE(std::isfinite(s.sz));
}

TEST(ViewClip, ClipCheckClassifies) {
  const double v = 1.0;  // k = 0.5
  Vector inside[2] = {{-10, 4, -4}, {-100, 0, 50}};
  Vector partly[2] = {{-10, 4, -4}, {-10, 6, 0}};
  Vector behind[2] = {{10, 0, 0}, {1, 0, 0}};
  Vector on_plane[1] = {{-10, 5, -5}};
  EXPECT_EQ(clip_check(inside, 2, v, false), CLIP_INSIDE);
  EXPECT_EQ(clip_check(partly, 2, v, false), CLIP_PARTLY);
  EXPECT_EQ(clip_check(behind, 2, v, false), CLIP_OUTSIDE);
  EXPECT_EQ(clip_check(on_plane, 1, v, false), CLIP_INSIDE);
}

TEST(ViewClip, BoxCornersAndEye) {
  const double box[6] = {-2, -4, -6, 2, 4, 6};
  Vector c[8];
  box_corners(c, box, 2);
  EXPECT_EQ(c[0].x, -1);
  EXPECT_EQ(c[0].y, -2);
  EXPECT_EQ(c[0].z, -3);
  EXPECT_EQ(c[5].x, 1);
  EXPECT_EQ(c[5].y, -2);
  EXPECT_EQ(c[5].z, 3);
  EXPECT_EQ(eye_in_box(c, Vector{0, 0, 0}), 1);
  EXPECT_EQ(eye_in_box(c, Vector{0, 2.5, 0}), 0);
  box_corners(c, box, 0);  // no usable scale: a point box
  for (const Vector& p : c) EXPECT_TRUE(p.x == 0 && p.y == 0 && p.z == 0);
  EXPECT_EQ(eye_in_box(c, Vector{0, 0, 0}), 0);
}

TEST(ViewClip, PolygonPlaneStep) {
  std::vector<Vector> square = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  ASSERT_EQ(clip_polygon_plane(square, 0, 1, false), 4);  // keep x < 1
  for (const Vector& p : square) EXPECT_LE(p.x, 1);
  std::vector<Vector> none = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
  EXPECT_EQ(clip_polygon_plane(none, 2, 0, true), 0);  // all on the plane: nothing above it
}

TEST(ViewClip, FaceCutByAllFivePlanesKeepsNinePoints) {
  // A tilted face reaching past all four side planes with one corner nearer than D:
  // the near plane and each side plane cut a corner off it, leaving nine points.
  const double v = 0.5, D = NEAR_PLANE_DEPTH;  // k = 1
  std::vector<Vector> face = {{-1340, 1996, 0}, {-1570, 0, 1778}, {-2305, -4363, 0}, {-991, 0, -1008}};
  ASSERT_EQ(clip_polygon_to_view(face, v, D), 9);
  for (const Vector& p : face) {
    EXPECT_LE(p.x, D + 1e-9);
    EXPECT_LE(std::fabs(p.y), -p.x + 1e-6);
    EXPECT_LE(std::fabs(p.z), -p.x + 1e-6);
  }
}

}  // namespace
}  // namespace motionconv
