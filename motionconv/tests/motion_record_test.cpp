#include "motionconv/motion_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "frame_fixture.h"
#include "motionconv/fixpoint.h"
#include "platform/dos/textout.h"

namespace motionconv {
namespace {

using testing::FrameBuilder;

const double kView45 = 0.5 / std::tan(45 * 0.017453292519943278 / 2);

struct Converted {
  std::unique_ptr<Afm8> record = std::make_unique<Afm8>();
  std::string out;  // what the conversion printed
};

Converted convert(const toolkit::FrameData& frame, const ScaleOptions& opt, const ObjectTable& t,
                  const PassLight& light = PassLight{}) {
  Converted c;
  dos::set_output_charset(dos::Charset::Utf8);
  ::testing::internal::CaptureStdout();
  convert_frame(*c.record, frame, opt, t, light);
  c.out = ::testing::internal::GetCapturedStdout();
  dos::reset_output_charset();
  return c;
}

ScaleOptions manual(double frame, double pers = 1.0, double zoom = 2.0) {
  ScaleOptions o;
  o.automatic = false;
  o.scale_frame = frame;
  o.scale_pers = pers;
  o.scale_zoom = zoom;
  return o;
}

ObjectTable ball_table(double scale) {
  ObjectTable t;
  set_object_list(t, {"ball"});
  t.entries[0].scale = scale;
  return t;
}

void expect_words(const int16_t* w, std::initializer_list<int> expected, const char* what) {
  int i = 0;
  for (int e : expected) EXPECT_EQ(w[i++], e) << what << " word " << i - 1;
}

TEST(MotionRecord, CameraOnlyFrame) {
  // View factor 1 (eye scr 1 1), camera at the origin looking along +x, no object:
  // automatic depths -1000 and -15000, h = 2, 1 / sf = 500, sz = 2 x 15 / 16.
  FrameBuilder fb;
  ObjectTable t;
  Converted c = convert(fb.frame(), ScaleOptions{}, t);
  const Afm8& r = *c.record;
  EXPECT_EQ(r.head.size, 108u);
  EXPECT_EQ(r.body.time, 3u);
  expect_words(r.body.bgview, {0, 0, 0, 0, 0, 531}, "bgview");  // 2 atan(0.5) = 53.13 degrees
  expect_words(r.body.wclip, {0, 0, 255, 239}, "wclip");
  expect_words(r.body.wscale, {128, 128, -128, 128}, "wscale");
  EXPECT_EQ(r.body.cam.pers, -64);   // -0.5 x 128 - 0.5, truncated
  expect_words(r.body.cam.zoom, {128, 128, 68}, "zoom");  // 128 / 1.875 = 68.27
  expect_words(r.body.cam.mat187, {128, 0, 0, 0, 0, 128, 0, 0, 0, 0, 128, 0, 0, 0, 0, 128}, "mat187");
  expect_words(r.body.cam.mat1015, {32767, 0, 0, 0, 32767, 0, 0, 0, 32767}, "mat1015");
  EXPECT_EQ(r.body.cam.offset, -256);  // 1 / -0.5 = -2
  expect_words(r.body.lig.vec, {0, 0, 0}, "light");
  EXPECT_EQ(r.body.lig.str, 0);
  EXPECT_EQ(r.body.obj_num, 0u);
  EXPECT_EQ(c.out, "");
}

TEST(MotionRecord, FortyFiveDegreeEye) {
  FrameBuilder fb;
  fb.view(kView45);
  ObjectTable t;
  Converted c = convert(fb.frame(), ScaleOptions{}, t);
  EXPECT_EQ(c.record->body.bgview[5], 450);
  EXPECT_EQ(c.record->body.cam.pers, -53);
  EXPECT_EQ(c.record->body.cam.offset, -309);
  EXPECT_EQ(c.record->body.cam.zoom[2], 56);
  expect_words(c.record->body.wscale, {128, 128, -128, 128}, "wscale");
}

TEST(MotionRecord, ViewingDirectionGivesBackgroundAngles) {
  struct Case {
    Vector dir;
    int yaw, pitch;
  } cases[] = {
      {{1, 0, 0}, 0, 0}, {{0, 1, 0}, 900, 0}, {{-1, 0, 0}, 1800, 0},
      {{0, 0, 1}, 0, 900}, {{1, 1, 0}, 450, 0},
      // -90 degrees plus 360 lands a hair below 270: tenths are truncated.
      {{0, -1, 0}, 2699, 0},
  };
  for (const Case& cs : cases) {
    Matrix k;
    Vector dir = cs.dir, ref = {0, 0, 1};
    if (cs.dir.z != 0) ref = {1, 0, 0};
    mat_from_vectors(k, dir, ref);
    FrameBuilder fb;
    fb.camera(k);
    Afm8 r;
    set_background_angles(r, fb.frame());
    EXPECT_EQ(r.body.bgview[2], cs.yaw) << cs.dir.x << "," << cs.dir.y << "," << cs.dir.z;
    EXPECT_EQ(r.body.bgview[3], cs.pitch);
  }
}

TEST(MotionRecord, PlacedObjectWithManualScales) {
  // Scale 1/512: M = U(512) P U(0.001), upper 3 x 3 block 0.512, translation (2, 0.1, -0.05);
  // the board axes turn it into diag(-0.512, 0.512, -0.512) with translation
  // (-0.1, -0.05, -2), stored transposed.
  FrameBuilder fb;
  fb.place_at("ball", 2000, 100, -50);
  ObjectTable t = ball_table(1.0 / 512);
  Converted c = convert(fb.frame(), manual(0.001), t);
  const Afm8& r = *c.record;
  EXPECT_EQ(r.head.size, 164u);
  EXPECT_EQ(r.body.obj_num, 1u);
  EXPECT_EQ(r.body.cam.pers, -64);
  EXPECT_EQ(r.body.cam.zoom[2], 64);  // 128 / 2
  const AfmObject& o = r.body.obj[0];
  EXPECT_EQ(o.id, 0);
  expect_words(o.objmat187, {-66, 0, 0, -13, 0, 66, 0, -6, 0, 0, -66, -256, 0, 0, 0, 128}, "objmat187");
  expect_words(o.nrmmat1015, {-32767, 0, 0, 0, 32767, 0, 0, 0, -32767}, "nrmmat1015");
  EXPECT_EQ(c.out, "");
}

TEST(MotionRecord, PlacedObjectWithAutomaticScale) {
  // The ball's box (+-1 at scale 1/512, +-512 model units) around x = 2000 lies wholly
  // in view between depths -1488 and -2512: 1 / sf = 744 rounded down to 700, the near
  // depth becomes -1400, r = 2512 / 1400 and sz = 2 r / (r + 1) = 1.2842.
  FrameBuilder fb;
  fb.place_at("ball", 2000, 0, 0);
  ObjectTable t = ball_table(1.0 / 512);
  Converted c = convert(fb.frame(), ScaleOptions{}, t);
  const Afm8& r = *c.record;
  EXPECT_EQ(r.body.cam.zoom[2], 99);  // 128 / 1.2842
  // 512 / 700 x 128 = 93.6; translation 2000 / 700 = 2.857 on the board's third axis.
  expect_words(r.body.obj[0].objmat187, {-94, 0, 0, 0, 0, 94, 0, 0, 0, 0, -94, -366, 0, 0, 0, 128},
               "objmat187");
}

TEST(MotionRecord, IdentityPlacementSeenByIdentityCamera) {
  FrameBuilder fb;
  Matrix id;
  mat_identity(id);
  fb.place("ball", id);
  ObjectTable t = ball_table(1.0 / 2048);
  Converted c = convert(fb.frame(), manual(0.001), t);
  expect_words(c.record->body.obj[0].objmat187,
               {-262, 0, 0, 0, 0, 262, 0, 0, 0, 0, -262, 0, 0, 0, 0, 128}, "objmat187");
}

TEST(MotionRecord, ObjectsAreNumberedByTheTable) {
  // Placements come newest first; each takes the number of its name in the table, and
  // a name not in it is number 0 with a warning.
  FrameBuilder fb;
  fb.place_at("b", 1, 0, 0).place_at("Stray", 2, 0, 0).place_at("A", 3, 0, 0);
  ObjectTable t;
  set_object_list(t, {"a", "b"});
  Converted c = convert(fb.frame(), manual(0.001), t);
  ASSERT_EQ(c.record->body.obj_num, 3u);
  EXPECT_EQ(c.record->body.obj[0].id, 0);  // A
  EXPECT_EQ(c.record->body.obj[1].id, 0);  // Stray
  EXPECT_EQ(c.record->body.obj[2].id, 1);  // b
  EXPECT_EQ(c.out, "Warning: obj Stray はオブジェクトリストに登録されていません。\n");
}

TEST(MotionRecord, LightDirectionAndStrength) {
  struct Case {
    FixVector col;
    int str;
  } strengths[] = {{{32768, 32768, 32768}, 32767}, {{16384, 8192, 0}, 16384}, {{0, 40000, 5}, 32767}};
  for (const Case& cs : strengths) EXPECT_EQ(to_fix1015(light_strength(cs.col)), cs.str);

  // A parallel light along +x, seen by the identity camera: d x (-1) = (-1, 0, 0),
  // which the board axes turn into (0, 0, 1).
  FrameBuilder fb;
  fb.light(toolkit::LIGHT_PARALLEL, {32768, 32768, 32768}, {1, 0, 0});
  PassLight light;
  light.update(fb.frame());
  Converted c = convert(fb.frame(), manual(0.001), ObjectTable{}, light);
  expect_words(c.record->body.lig.vec, {0, 0, 32767}, "lig.vec");
  EXPECT_EQ(c.record->body.lig.str, 32767);
}

TEST(MotionRecord, PassLightFollowsTheFramesOfOnePass) {
  PassLight light;
  FrameBuilder none;
  light.update(none.frame());  // no light yet: zero
  EXPECT_EQ(light.col.x, 0);
  FrameBuilder pal;
  pal.light(toolkit::LIGHT_PARALLEL, {100, 200, 300}, {0, 1, 0});
  light.update(pal.frame());
  FrameBuilder point;
  point.light(toolkit::LIGHT_POINT, {7, 8, 9}, {5, 5, 5});  // a point light sets no direction
  light.update(point.frame());
  EXPECT_EQ(light.col.z, 9);
  EXPECT_EQ(light.dir.y, 1);
  EXPECT_EQ(light.dir.x, 0);
  light.update(none.frame());  // a frame without a light keeps the one before
  EXPECT_EQ(light.col.x, 7);
}

TEST(MotionRecord, PlacementsBeyondTheRecordAreLeftOutWithAWarning) {
  FrameBuilder fb;
  for (int i = 0; i < AFM_MAX_OBJECTS + 3; ++i) fb.place_at("ball", i, 0, 0);
  ObjectTable t = ball_table(1.0 / 512);
  Converted c = convert(fb.frame(), manual(0.001), t);
  EXPECT_EQ(c.record->body.obj_num, static_cast<uint32_t>(AFM_MAX_OBJECTS));
  EXPECT_EQ(c.record->head.size, 108u + 56u * AFM_MAX_OBJECTS);
  EXPECT_NE(c.out.find("567"), std::string::npos);
}

TEST(MotionRecord, ViewFactorMustMakeACamera) {
  EXPECT_TRUE(view_factor_usable(1.0));
  EXPECT_TRUE(view_factor_usable(-0.5));
  EXPECT_FALSE(view_factor_usable(0.0));
  EXPECT_FALSE(view_factor_usable(-0.0));
  EXPECT_FALSE(view_factor_usable(INFINITY));
  EXPECT_FALSE(view_factor_usable(std::nan("")));
}

TEST(MotionRecord, AxisHelpers) {
  Vector d = {1, 2, 3};
  dir_to_board_axes(d, d);
  EXPECT_EQ(d.x, -2);
  EXPECT_EQ(d.y, 3);
  EXPECT_EQ(d.z, -1);
  // A point in AGC order (y, z, x) goes back to (x, y, z), through M, then to the
  // board's camera axes.
  Matrix m, b;
  mat_identity(m);
  m[3][0] = 10;
  to_board_axes(b, m);
  Vector p = {0, 0, 0};
  mat_transform_points(&p, &p, b, 1, 1);
  EXPECT_EQ(p.z, -10);  // x = 10 becomes the third board axis, negated
}

}  // namespace
}  // namespace motionconv
