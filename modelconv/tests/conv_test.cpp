// The AGC and AGD runs on objects built by hand, and the palette files.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "modelconv/agc_conv.h"
#include "modelconv/agd_conv.h"
#include "modelconv/conv_common.h"
#include "modelconv/palette_files.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"
#include "test_support.h"

namespace modelconv {
namespace {

using testing::float_at;
using testing::grey;
using testing::make_atr;
using testing::read_bytes;
using testing::u16_at;
using testing::u32_at;

// 1.0 in units of 1/32768; the 8192 and 16384 used below are a quarter and a half of it.
constexpr int32_t ONE = 32768;

// Counter-clockwise seen from +z, so the face normal is (0, 0, 1). The largest coordinate, 20,
// fixes the automatic scale used throughout: floor(16384 / 20) = 819, so 819 / 32768 = 0.0249939.
const std::vector<Vector> QUAD = {{0, 0, 0}, {10, 0, 0}, {10, 20, 0}, {0, 20, 0}};

// The value is multiplied by 32768, so 1.0 would be 32768 and is held at 32767, while -1.0 just
// fits. The last case is exactly -0.5 after scaling and goes to -1: halves round away from zero.
// NaN gives 0.
TEST(ConvCommon, Fix16RoundsAndSaturates) {
  struct Case {
    double x;
    int16_t word;
  } cases[] = {{0.25, 8192},  {-0.25, -8192}, {1.0, 32767},       {-1.0, -32768},
               {0.00001, 0},  {NAN, 0},       {1e300, 32767},     {-0.5 / 32768, -1}};
  for (const Case& c : cases) EXPECT_EQ(fix16(c.x), c.word) << c.x;
}

TEST(ConvCommon, HandednessAndUnshadedAttributes) {
  Matrix m;
  mat_identity(m);
  EXPECT_EQ(keeps_handedness(m), 1);
  // Mirroring a single axis turns the handedness over.
  mat_scale(m, Vector{-1, 1, 1});
  EXPECT_EQ(keeps_handedness(m), 0);
  // The expected 1 relies on mat_rotate setting the whole matrix anew; a rotation multiplied onto
  // the mirror above would still be mirrored.
  mat_rotate(m, 2, 90);
  EXPECT_EQ(keeps_handedness(m), 1);
  // A matrix spoilt by NaN is treated as keeping the handedness, so no polygon is turned round
  // because of it.
  m[0][0] = NAN;
  EXPECT_EQ(keeps_handedness(m), 1);

  // The second colour decides: all three parts at ONE make an attribute unshaded, and one part a
  // single unit short is enough to make it shaded.
  toolkit::Atr flat = make_atr("lamp", grey(ONE), grey(ONE));
  toolkit::Atr almost = make_atr("paint", grey(ONE), FixVector{ONE, ONE, ONE - 1});
  EXPECT_EQ(is_unshaded(&flat), 1);
  EXPECT_EQ(is_unshaded(&almost), 0);
}

// Fixture for whole runs and for single conversion steps. The attribute list is paint (shaded)
// followed by lamp (unshaded), so by default paint gets column 1 and lamp the entry 15. Files go
// to the test's own directory and an exit of the tool is caught instead of ending the test
// program.
class RunTest : public testing::TempDir {
 protected:
  void SetUp() override {
    testing::TempDir::SetUp();
    // The expected messages are UTF-8 literals, so the output must use the same encoding. The
    // setting outlives the fixture, hence the reset in TearDown.
    dos::set_output_charset(dos::Charset::Utf8);
    paint = make_atr("paint", grey(ONE), grey(8192), grey(16384));
    lamp = make_atr("lamp", FixVector{ONE, 0, 0}, grey(ONE));
    paint.next = &lamp;
  }
  void TearDown() override {
    dos::reset_output_charset();
    testing::TempDir::TearDown();
  }

  // Stands in for the command-line setup: the defaults step runs first, as in a real start, and
  // the names are set directly. Null objects mean a palette-only run. Tests that need other
  // bounds, scales or names change the returned run, so those changes are not checked by the
  // defaults step.
  TarvockRun make_run(toolkit::SufObject* objects, bool agd = false) {
    TarvockRun run;
    run.settings.output_format = agd ? OUTPUT_AGD : OUTPUT_AGC;
    apply_option_defaults(run.settings);
    run.settings.geometry_name = path(agd ? "m.AGD" : "m.AGC");
    run.settings.palette_name = path(agd ? "m.ACD" : "m.COL");
    run.inputs.atr_list = &paint;
    run.inputs.suf_list = objects;
    run.inputs.palette_only = objects == nullptr;
    run.inputs.object_name = "m";
    return run;
  }

  // Runs f with the standard output captured; returns the exit code (0: none).
  int run_captured(const std::function<void()>& f) {
    ::testing::internal::CaptureStdout();
    // Stays 0 when f returns normally; a tool exit arrives as a ToolExit exception that carries
    // its code.
    int code = 0;
    try {
      f();
    } catch (const dos::ToolExit& e) {
      code = e.code;
    }
    std::fflush(stdout);
    out = ::testing::internal::GetCapturedStdout();
    return code;
  }

  // The runs hold plain pointers to these, so the attributes and the scene must outlive any
  // TarvockRun made from them.
  toolkit::Atr paint, lamp;
  testing::SceneBuilder scene;
  std::string out;
};

// Words of a facet triangle: V, V, c, V, N (13 words, V and N as y, z, x).
void expect_facet(const std::vector<uint8_t>& b, size_t at, const Vector (&v)[3], uint16_t color) {
  for (int i = 0; i < 3; ++i) {
    // The colour sits at word 6, between the second and third vertex, so the vertices start at
    // words 0, 3 and 7.
    const size_t base = at + 2 * (i < 2 ? 3 * i : 7);
    EXPECT_EQ(static_cast<int16_t>(u16_at(b, base)), v[i].y) << at << " " << i;
    EXPECT_EQ(static_cast<int16_t>(u16_at(b, base + 2)), v[i].z) << at << " " << i;
    EXPECT_EQ(static_cast<int16_t>(u16_at(b, base + 4)), v[i].x) << at << " " << i;
  }
  EXPECT_EQ(u16_at(b, at + 12), color);
}

// A quad becomes the fan (0, 1, 2), (0, 2, 3). Under a mirroring placement each triangle is
// written backwards, (2, 1, 0) and (3, 2, 0), so the face normal points to +z in both cases.
TEST_F(RunTest, QuadFansFollowTheHandedness) {
  toolkit::SufObject& o = scene.object("plate", {"paint"});
  scene.poly(o, toolkit::PRIM_POLY, &paint, 0, QUAD);
  ColorTable colors;
  make_color_table(colors, palette_settings(make_run(&o).settings), &paint);

  struct Case {
    Vector scale;
    Vector tri[2][3];
  } cases[] = {
      {{1, 1, 1}, {{{0, 0, 0}, {10, 0, 0}, {10, 20, 0}}, {{0, 0, 0}, {10, 20, 0}, {0, 20, 0}}}},
      {{-1, 1, 1}, {{{-10, 20, 0}, {-10, 0, 0}, {0, 0, 0}}, {{0, 20, 0}, {-10, 20, 0}, {0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    toolkit::Placement p{};
    p.object = &o;
    mat_scale(p.mat, c.scale);
    AgcWriter w;
    ASSERT_TRUE(agc_open(w, path("q.agc")));
    PolyScratch scratch;
    // The matrix passed here is the identity, so the vertex words are the plain placed
    // coordinates. The result is the number of triangles.
    EXPECT_EQ(agc_conv_placement(w, colors, p, testing::identity(), scratch), 2);
    ASSERT_TRUE(agc_close(w));
    const std::vector<uint8_t> b = read_bytes(path("q.agc"));
    ASSERT_EQ(b.size(), 4u + 2 + 26 * 2 + 2);  // header, 2 x 13 words, end word
    // Two facets share one packet: 1 + 2 x 13 = 27 (0x1B), odd, so no padding follows the end
    // word.
    EXPECT_EQ(u16_at(b, 4), 0x221B);
    // Colour word: the weights 0 + 0x5555 give the level 21845 x 32 / 65534 = 10, and 10 x 128 +
    // column 1 = 0x0501.
    expect_facet(b, 6, c.tri[0], 0x0501);
    expect_facet(b, 6 + 26, c.tri[1], 0x0501);
    // Face normal (0, 0, 1) as y, z, x.
    EXPECT_EQ(u16_at(b, 6 + 2 * 11), 32767);
  }
}

TEST_F(RunTest, UnshadedShadePolygonsBecomeFlatPackets) {
  // The object's attribute list puts lamp first, and the groups come out in that order, not in the
  // order the polygons were added.
  toolkit::SufObject& o = scene.object("lampobj", {"lamp", "paint"});
  const std::vector<Vector> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<Vector> normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  scene.poly(o, toolkit::PRIM_SHADE, &paint, 1, tri, normals);  // listed first, converted last
  scene.poly(o, toolkit::PRIM_SHADE, &lamp, 0, tri, normals);
  ColorTable colors;
  make_color_table(colors, palette_settings(make_run(&o).settings), &paint);
  AgcWriter w;
  ASSERT_TRUE(agc_open(w, path("f.agc")));
  PolyScratch scratch;
  EXPECT_EQ(agc_conv_object(w, colors, o, testing::identity(), testing::identity(), 1, scratch), 2);
  ASSERT_TRUE(agc_close(w));
  const std::vector<uint8_t> b = read_bytes(path("f.agc"));
  // The lamp group first: a flat packet of c V x 3, then the paint group smooth.
  EXPECT_EQ(u16_at(b, 4), 0x200D);
  // Lamp has no ramp, so its colour word is the bare entry 15 with level 0; the polygon's vertex
  // normals are dropped.
  EXPECT_EQ(u16_at(b, 6), 0x000F);
  EXPECT_EQ(u16_at(b, 6 + 8), 0x000F);
  // The flat packet takes 13 words plus the end word, 28 bytes, so the smooth packet starts right
  // behind it.
  EXPECT_EQ(u16_at(b, 4 + 28), 0x2116);
  EXPECT_EQ(u16_at(b, 4 + 28 + 2), 0x0501);
  EXPECT_EQ(b.size(), 4u + 28 + 48);
}

TEST_F(RunTest, AgcRunWritesGeometryAndScaleLineOnly) {
  toolkit::SufObject& o = scene.object("plate", {"paint"});
  scene.poly(o, toolkit::PRIM_POLY, &paint, 0, QUAD);
  TarvockRun run = make_run(&o);
  run.settings.scale_file_name = path("scale.dat");
  ASSERT_EQ(run_captured([&] { conv_to_agc(run); }), 0);
  // The colour count covers the whole attribute list: lamp is counted although no polygon uses it.
  EXPECT_EQ(out, "使用色数: 2 色\nparts plate :     2△\nobj m :     2△\n");
  EXPECT_FALSE(testing::read_bytes(path("m.AGC")).empty());
  // A run with geometry writes no palette file.
  EXPECT_TRUE(read_bytes(path("m.COL")).empty());
  // m = 20: t = 819, and the vertex words are the coordinates x 819.
  const std::vector<uint8_t> b = read_bytes(path("m.AGC"));
  EXPECT_EQ(static_cast<int16_t>(u16_at(b, 6 + 2 * 3 + 4)), 8190);  // second vertex x
  // The second run replaces the geometry but adds its line to the scale file, so the file ends
  // with two equal lines.
  ASSERT_EQ(run_captured([&] { conv_to_agc(run); }), 0);
  const std::vector<uint8_t> lines = read_bytes(path("scale.dat"));
  // The box follows the scale as min then max, each as y, z, x: the max is 20 x 0.0249939 =
  // 0.499878, 0 and 10 x 0.0249939 = 0.249939.
  EXPECT_EQ(std::string(lines.begin(), lines.end()),
            "m  0.0249939  0 0 0 0.499878 0 0.249939\nm  0.0249939  0 0 0 0.499878 0 0.249939\n");
}

TEST_F(RunTest, FailedRunsLeaveNoFileAndNoScaleLine) {
  toolkit::SufObject& o = scene.object("plate", {"paint"});
  scene.poly(o, toolkit::PRIM_POLY, &paint, 0, QUAD);

  // A given scale above the automatic one (t = 819).
  for (bool agd : {false, true}) {
    TarvockRun run = make_run(&o, agd);
    // One step above the automatic 819 is refused before a geometry file is left behind; 819
    // itself, tried below, is accepted since the limit is inclusive.
    run.settings.given_scale = 820.0 / 32768;
    run.settings.scale_file_name = path("scale.dat");
    EXPECT_EQ(run_captured([&] { agd ? conv_to_agd(run) : conv_to_agc(run); }), 1);
    EXPECT_NE(out.find("スケールの値が大きすぎます\n"), std::string::npos);
    EXPECT_TRUE(read_bytes(run.settings.geometry_name).empty());
    run.settings.given_scale = 819.0 / 32768;
    EXPECT_EQ(run_captured([&] { agd ? conv_to_agd(run) : conv_to_agc(run); }), 0);
  }
  // Four runs named this file, yet it holds one line: the refused runs add none, and neither does
  // the AGD run that succeeds.
  const std::vector<uint8_t> lines = read_bytes(path("scale.dat"));  // the AGC run's line
  EXPECT_EQ(std::string(lines.begin(), lines.end()), "m  0.0249939  0 0 0 0.499878 0 0.249939\n");

  // A geometry file that cannot be created.
  TarvockRun run = make_run(&o);
  run.settings.geometry_name = path("none/m.AGC");
  run.settings.scale_file_name = path("scale2.dat");
  EXPECT_EQ(run_captured([&] { conv_to_agc(run); }), 1);
  EXPECT_NE(out.find(path("none/m.AGC") + " がオープンできませんでした。\n"), std::string::npos);
  // The scale line must not appear when the geometry file could not be opened.
  EXPECT_TRUE(read_bytes(path("scale2.dat")).empty());

  // Palette files that cannot be created.
  for (bool agd : {false, true}) {
    TarvockRun pal = make_run(nullptr, agd);
    pal.settings.palette_name = path("none/m.COL");
    EXPECT_EQ(run_captured([&] { agd ? conv_to_agd(pal) : conv_to_agc(pal); }), 1);
    EXPECT_NE(out.find("none/m.COL がオープンできませんでした。\n"), std::string::npos);
  }

  // Nothing to convert.
  TarvockRun empty = make_run(nullptr);
  // Without this reset a null object list would count as a palette-only run and succeed.
  empty.inputs.palette_only = false;
  EXPECT_EQ(run_captured([&] { conv_to_agc(empty); }), 1);
  EXPECT_NE(out.find("変換するオブジェクトがありません。\n"), std::string::npos);
}

TEST_F(RunTest, PaletteOverflowEndsTheRun) {
  TarvockRun run = make_run(nullptr);
  run.settings.cmax = 1;  // room for one shaded column
  toolkit::Atr second = make_atr("second", grey(ONE), grey(8192), grey(16384));
  paint.next = &second;
  EXPECT_EQ(run_captured([&] { conv_to_agc(run); }), 1);
  EXPECT_EQ(out, "使用色数: 1 色\n使用色数が最大登録可能色数 32 を越えました。\n"
                 "(陰影付きの色は 1 色で 32 色分を使い、1 色までです)\nICモードを変更してください。\n");
  EXPECT_TRUE(read_bytes(path("m.COL")).empty());
}

TEST_F(RunTest, PaletteFilesHoldTheSameWords) {
  ASSERT_EQ(run_captured([&] { conv_to_agc(make_run(nullptr)); }), 0);
  ASSERT_EQ(run_captured([&] { conv_to_agd(make_run(nullptr, true)); }), 0);
  const std::vector<uint8_t> col = read_bytes(path("m.COL"));
  const std::vector<uint8_t> acd = read_bytes(path("m.ACD"));
  // 512 entries of 2 bytes make the 1024 bytes of the COL file; the ACD file puts 104 bytes of
  // headers in front of them.
  ASSERT_EQ(col.size(), 1024u);
  ASSERT_EQ(acd.size(), 1128u);
  EXPECT_EQ(u16_at(col, 0), 0x0088);
  // A palette index packs the level directly above the 4 C bits, (10 << 4) | 1 = 161, unlike the
  // colour word in the geometry, where the same level 10 starts at bit 7.
  EXPECT_EQ(u16_at(col, 2 * ((10 << 4) | 1)), 0xBF88);  // paint at full light
  EXPECT_EQ(u16_at(col, 2 * 15), 0x4C5F);                // lamp: red
  // Entry 16 is level 1 of column 0, which lies below cmin and stays zero.
  EXPECT_EQ(u16_at(col, 2 * 16), 0);

  const uint8_t head[] = {'A', 'C', 'D', 0, '2', '0', 'a', 0, 't', 'a', 'r', 'v', 'o', 'c', 'k', 0};
  EXPECT_TRUE(std::equal(std::begin(head), std::end(head), acd.begin()));
  for (size_t i = 16; i < 40; ++i) EXPECT_EQ(acd[i], 0) << i;
  // The file size without the first 64 bytes: 1128 - 64.
  EXPECT_EQ(u32_at(acd, 40), 1064u);
  EXPECT_EQ(u32_at(acd, 44), 0u);
  const uint16_t words48[] = {0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(u16_at(acd, 48 + 2 * i), words48[i]);
  EXPECT_EQ(u32_at(acd, 56), 0u);
  EXPECT_EQ(u32_at(acd, 60), 40u);
  EXPECT_EQ(acd[64], 0x11);
  EXPECT_EQ(acd[65], 0);
  EXPECT_EQ(u16_at(acd, 66), 4);
  EXPECT_EQ(u16_at(acd, 68), 1);
  for (size_t i = 70; i < 86; ++i) EXPECT_EQ(acd[i], 0) << i;
  const uint16_t words86[] = {512, 0, 0, 16, 32};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(u16_at(acd, 86 + 2 * i), words86[i]);
  // The offset counts from byte 64, so the palette words start at 64 + 40 = 104 and run for 1024
  // bytes.
  EXPECT_EQ(u32_at(acd, 96), 40u);
  EXPECT_EQ(u32_at(acd, 100), 1024u);
  // The -agd weights give other ramps, but the unshaded and unused entries agree, and
  // the ACD words are those of a COL file of the same settings.
  EXPECT_EQ(u16_at(acd, 104 + 2 * 15), 0x4C5F);
  // Keeps the -agd weights but goes through the AGC run, which gives a COL file to compare the ACD
  // words with.
  TarvockRun agd_col = make_run(nullptr, true);
  agd_col.settings.palette_name = path("agd.COL");
  ASSERT_EQ(run_captured([&] { conv_to_agc(agd_col); }), 0);
  const std::vector<uint8_t> col2 = read_bytes(path("agd.COL"));
  EXPECT_TRUE(std::equal(col2.begin(), col2.end(), acd.begin() + 104));
}

TEST_F(RunTest, AgdFileOfOneQuad) {
  toolkit::SufObject& o = scene.object("plate", {"paint"});
  scene.poly(o, toolkit::PRIM_POLY, &paint, 0, QUAD);
  TarvockRun run = make_run(&o, true);
  // 23 characters, longer than the name field: 15 are kept and a zero ends them.
  run.inputs.object_name = "a_very_long_object_name";
  ASSERT_EQ(run_captured([&] { conv_to_agd(run); }), 0);
  const std::vector<uint8_t> b = read_bytes(path("m.AGD"));
  ASSERT_EQ(b.size(), 296u);
  // 819 over a power of two is exact in float, and so are its products with 10 and 20, so the
  // comparisons below can ask for equality.
  const float s = static_cast<float>(819.0 / 32768);
  // File header.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 3), "AGD");
  // The bytes after the 64-byte file header: 296 - 64.
  EXPECT_EQ(u32_at(b, 40), 232u);
  const uint16_t words48[] = {0, 4, 1, 1};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(u16_at(b, 48 + 2 * i), words48[i]);
  EXPECT_EQ(u32_at(b, 60), 64u);
  // Info header.
  EXPECT_EQ(b[64], 0);
  EXPECT_EQ(b[65], 1);
  EXPECT_EQ(u16_at(b, 66), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[68])), "a_very_long_obj");
  for (int k = 0; k < 3; ++k) EXPECT_EQ(float_at(b, 84 + 4 * k), s);
  const float box[6] = {20 * s, 0, 10 * s, 0, 0, 0};  // max y, z, x; min y, z, x
  for (int k = 0; k < 6; ++k) EXPECT_EQ(float_at(b, 96 + 4 * k), box[k]) << k;
  EXPECT_EQ(u32_at(b, 120), 64u);
  EXPECT_EQ(u32_at(b, 124), 96u);
  // Directory record.
  EXPECT_EQ(u32_at(b, 128), 0x00010102u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(float_at(b, 132 + 4 * k), box[k]) << k;
  EXPECT_EQ(u32_at(b, 156), 135u);
  EXPECT_EQ(u32_at(b, 160), 2u);
  // Section offsets count from byte 64, so the vertices are at 192 and take 6 x 12 = 72 bytes. The
  // face normals follow at 200 (byte 264) and, after their 24 bytes, the colour at 224 (byte 288).
  // An offset of 0 marks a section the group does not have.
  EXPECT_EQ(u32_at(b, 164), 128u);  // vertices
  EXPECT_EQ(u32_at(b, 168), 0u);    // no vertex normals
  EXPECT_EQ(u32_at(b, 172), 200u);  // face normals
  EXPECT_EQ(u32_at(b, 176), 0u);
  EXPECT_EQ(u32_at(b, 180), 0u);
  EXPECT_EQ(u32_at(b, 184), 224u);  // colour
  EXPECT_EQ(u32_at(b, 188), 0u);
  // Vertices of the triangles (0, 1, 2) and (0, 2, 3) as y, z, x.
  const float v[18] = {0, 0, 0, 0, 0, 10 * s, 20 * s, 0, 10 * s,
                       0, 0, 0, 20 * s, 0, 10 * s, 20 * s, 0, 0};
  for (int k = 0; k < 18; ++k) EXPECT_EQ(float_at(b, 192 + 4 * k), v[k]) << k;
  // Face normal (0, 0, 1) as y, z, x, twice; padded to 24 bytes.
  const float f[6] = {0, 1, 0, 0, 1, 0};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(float_at(b, 264 + 4 * k), f[k]) << k;
  // The weights 0x1000 + 0x6fff make 32767, and 32767 x 32 / 65534 = 16 exactly; 16 x 128 + 1 =
  // 0x0801. The 2 colour bytes are padded to 8.
  EXPECT_EQ(u16_at(b, 288), 0x0801);  // I 16 with the -agd weights, column 1
  for (size_t i = 290; i < 296; ++i) EXPECT_EQ(b[i], 0);
}

TEST_F(RunTest, AgdGroupsBySectionsAndOrder) {
  toolkit::SufObject& o = scene.object("mix", {"paint", "lamp"});
  const std::vector<Vector> tri = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const std::vector<Vector> normals = {{0, 0, 2}, {0, 0, 2}, {0, 0, 2}};
  // Added in a different order from the expected output, which goes by the object's attribute list
  // and puts polygons before shade polygons within one attribute.
  scene.poly(o, toolkit::PRIM_SHADE, &lamp, 1, tri, normals);
  scene.poly(o, toolkit::PRIM_POLY, &paint, 0, tri);
  scene.poly(o, toolkit::PRIM_SHADE, &paint, 0, tri, normals);
  EXPECT_EQ(agd_count_groups(o), 3);
  TarvockRun run = make_run(&o, true);
  ASSERT_EQ(run_captured([&] { conv_to_agd(run); }), 0);
  const std::vector<uint8_t> b = read_bytes(path("m.AGD"));
  EXPECT_EQ(u16_at(b, 66), 3);
  const size_t r0 = 128, r1 = 192, r2 = 256;  // paint poly, paint shade, lamp shade
  // The sections start behind the three 64-byte records, and the offset is taken from byte 64: 128
  // + 192 - 64 = 256.
  const uint32_t data = 128 + 3 * 64 - 64;
  // paint / poly: vertices 36 -> 40, face normals 12 -> 16, colour 8.
  EXPECT_EQ(u32_at(b, r0 + 36), data);
  EXPECT_EQ(u32_at(b, r0 + 40), 0u);
  EXPECT_EQ(u32_at(b, r0 + 44), data + 40);
  EXPECT_EQ(u32_at(b, r0 + 56), data + 56);
  // paint / shade: vertices 40, vertex normals 40, face normals 16, colour 8.
  const uint32_t d1 = data + 64;
  EXPECT_EQ(u32_at(b, r1 + 36), d1);
  EXPECT_EQ(u32_at(b, r1 + 40), d1 + 40);
  EXPECT_EQ(u32_at(b, r1 + 44), d1 + 80);
  EXPECT_EQ(u32_at(b, r1 + 56), d1 + 96);
  EXPECT_EQ(float_at(b, 64 + d1 + 40 + 4), 1.0f);  // a vertex normal, normalised (z)
  // lamp / shade, unshaded: vertices and colour only.
  const uint32_t d2 = d1 + 104;
  EXPECT_EQ(u32_at(b, r2 + 36), d2);
  EXPECT_EQ(u32_at(b, r2 + 40), 0u);
  EXPECT_EQ(u32_at(b, r2 + 44), 0u);
  EXPECT_EQ(u32_at(b, r2 + 56), d2 + 40);
  EXPECT_EQ(u16_at(b, 64 + d2 + 40), 0x000F);
  // The last group ends the file: 40 bytes of vertices and 8 of colour, with no normals of either
  // sort.
  EXPECT_EQ(b.size(), 64u + d2 + 48);
  EXPECT_EQ(u32_at(b, 40), d2 + 48);
}

}  // namespace
}  // namespace modelconv
