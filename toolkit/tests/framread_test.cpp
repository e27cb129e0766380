/*
 * Feeds small frame files to the frame reader and checks the cameras, lights, placements and
 * environment it builds, along with its messages for faulty text. A test opens a text and then
 * reads it frame by frame, so the frames of one file come in order and share what the reader
 * carries between them. The reading calls go through guard, which leaves an exit code to check
 * when the reader ends the program; a frame that is merely rejected comes back as null with that
 * code still at -1.
 */
#include "toolkit/framread.h"

#include <gtest/gtest.h>

#include "toolkit/tests/reader_fixture.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/scanner.h"

namespace {

using namespace toolkit;

// Opens FRM text with a fresh arena; calls that end the program set exit_code.
class FrameReaderTest : public ReaderFixture {
 protected:
  FrameReaderTest() : ReaderFixture(1 << 21) {}
  void reset_reader() override {
    frame_close();
    framread_reset();
  }
  bool open(const std::string& text) {
    std::string path = write("t.frm", text);
    return guard([&] { return frame_open(path.c_str()); }) == 1;
  }
  FrameData* frame(SufObject* objects = nullptr) {
    return guard([&] { return read_frame(objects); });
  }
  // Reads the next frame in name mode. The count and the list describe the names met so far in the
  // file, not just those of this frame.
  FrameData* names_frame() {
    return guard([&] { return read_frame_names(&name_count, &names); });
  }
  // Opens text and reads its first frame in model-converter mode.
  FrameData* first(const std::string& text, SufObject* objects = nullptr) {
    if (!open(text)) return nullptr;
    return frame(objects);
  }
  // Puts a new object in front of next, so a list has to be built from its tail: b first, then a
  // with b behind it.
  SufObject* object(const char* name, SufObject* next) {
    auto* o = static_cast<SufObject*>(arena_malloc(sizeof(SufObject)));
    *o = SufObject{};
    std::snprintf(o->name, sizeof o->name, "%s", name);
    o->next = next;
    return o;
  }

  int16_t name_count = -1;
  char** names = nullptr;
};

// Compares the first three columns of one row. With row vectors, rows 0 to 2 are the axes and row
// 3 is the position.
void expect_row(const Matrix& m, int row, double x, double y, double z) {
  EXPECT_NEAR(m[row][0], x, 1e-12);
  EXPECT_NEAR(m[row][1], y, 1e-12);
  EXPECT_NEAR(m[row][2], z, 1e-12);
}

TEST_F(FrameReaderTest, EyeStatementsSetCameraAndView) {
  struct Case {
    const char* eye;
    double view;
    int angle_given;  // the angle is kept for the motion converter's check
    double angle;
  };
  // The expected view is 0.5 / tan(angle / 2): 90 degrees gives 0.5 / tan 45 = 0.5 and 270 gives
  // 0.5 / tan 135 = -0.5. The scr form divides its two numbers, 3 / 2 = 1.5, and records no angle.
  const Case cases[] = {
      {"eye deg ( 90 )", 0.5, 1, 90},
      {"eye scr ( 3 2 )", 1.5, 0, 0},
      {"eye deg 90 )", 0.5, 1, 90},
      {"eye ( deg 90 )", 0.5, 1, 90},  // old form, with a warning
      {"eye deg ( 270 )", -0.5, 1, 270},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.eye);
    // mov comes before eye, so it is in force when the eye is read and its offset has to turn up
    // in row 3 of the camera.
    FrameData* f = first(std::string("fram { mov ( 1 2 3 ) ") + c.eye + " }");
    ASSERT_NE(f, nullptr);
    EXPECT_NEAR(f->view, c.view, 1e-12);
    EXPECT_EQ(f->angle_given, c.angle_given);
    EXPECT_EQ(f->angle, c.angle);
    expect_row(f->camera, 3, 1, 2, 3);
    expect_row(f->camera, 0, 1, 0, 0);
    frame_close();
  }
  EXPECT_NE(output().find("警告：古い規格の書式です。：( の位置が違います。"), std::string::npos);
}

TEST_F(FrameReaderTest, TargetAimsTheCamera) {
  // The inner braces end the scope of mov, so target lies at the origin while the eye is at y =
  // -100. The view direction is therefore (0, 1, 0), which appears in row 0, and row 2 keeps z as
  // the upward axis.
  FrameData* f = first("fram { { mov ( 0 -100 0 ) eye deg ( 60 ) } target }");
  ASSERT_NE(f, nullptr);
  expect_row(f->camera, 0, 0, 1, 0);
  expect_row(f->camera, 1, -1, 0, 0);
  expect_row(f->camera, 2, 0, 0, 1);
  expect_row(f->camera, 3, 0, -100, 0);
  EXPECT_EQ(output(), "");
}

// Each case: the frame file, a message, and the exit code when the reader ends the
// program (-1: the frame is read and rejected).
TEST_F(FrameReaderTest, ErrorsAndRecovery) {
  struct Case {
    const char* text;
    const char* message;
    int exit;
  };
  // In the second case target stands in the same scope as mov and so falls on the eye itself,
  // which leaves no direction to look in. Two targets are refused even if the first would do.
  const Case cases[] = {
      {"fram { }", " 視点指定 がありません。", -1},
      {"fram { mov ( 0 0 -100 ) eye deg ( 60 ) target }", "ターゲット指定がおかしい。", -1},
      {"fram { eye deg ( 60 ) eye deg ( 60 ) }", "視点指定が多すぎます。", -1},
      {"fram { eye deg ( 60 ) { mov ( 1 0 0 ) target } target }", "ターゲット指定が多すぎます。",
       -1},
      {"fram { eye wide ( 60 ) }", " wide が存在します。", -1},
      {"fram { eye deg ( 60 }", " ) がありません。", -1},
      {"fram { eye deg ( 60 ) light obj ( lamp 1 1 ) }", " 物体光源 はサポートしていません。",
       -1},
      {"fram { eye deg ( 60 ) light laser ( 1 2 ) }", " laser が存在します。", -1},
      {"env { back ( 1 ) } frame { eye deg ( 60 ) }", " fram がありません。", -1},
      {"fram eye deg ( 60 ) { }", " { がありません。", -1},
      {"env { fog ( 1 ) } fram { eye deg ( 60 ) }", " fog が存在します。", -1},
      // A number too large for a double, wherever it stands.
      {"fram { eye deg ( 60 ) mov ( 1e400 0 0 ) obj a }", "数値 1e400 が大きすぎます。", -1},
      {"fram { eye deg ( 60 ) light point ( 1 -2e308 ) }", "数値 -2e308 が大きすぎます。", -1},
      {"env { back ( 1e999 ) } fram { eye deg ( 60 ) }", "数値 1e999 が大きすぎます。", -1},
      // A map word longer than a name.
      {"env { map ( sky_of_a_summer_evening_over_the_sea ) } fram { eye deg ( 60 ) }",
       "名前（sky_of_a_summer_evening_over_the_sea）が長すぎます。（３１文字まで)", -1},
      {"obj a", "フレームファイルではありません。", 20},
      {"", "フレームファイルではありません。", 20},
      {"fram { eye deg ( 60 ) ", "エンドオブファイルになりました。", 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FrameData* f = first(c.text);
    std::string out = output();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(f, nullptr);
    // Errors inside a readable frame set level 10 and the program goes on. Level 20 goes with
    // ending the program: for a file without any block the reader knows, and for one that stops
    // inside a block.
    EXPECT_EQ(error_level, c.exit == 20 ? 20 : 10);
    EXPECT_EQ(exit_code, c.exit);
    frame_close();
  }
}

// The reader's own texts that fill a message are encoded with it, as the whole line is.
TEST_F(FrameReaderTest, OwnArgumentTextsAreEncodedLikeTheirMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"fram { }", " 視点指定 がありません。"},
      {"fram { eye deg ( 60 ) eye deg ( 60 ) }", "視点指定が多すぎます。"},
      {"fram { eye ( deg 60 ) }", "警告：古い規格の書式です。：( の位置が違います。"},
      {"fram { eye deg ( 60 ) light obj ( lamp 1 1 ) }", " 物体光源 はサポートしていません。"},
      {"fram { eye deg ( 60 ) target target }", "ターゲット指定が多すぎます。"},
  };
  dos::set_output_charset(dos::Charset::Cp932);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    first(c.text);
    std::string out = output();
    // The whole expected line is encoded to CP932 at once, so a filled-in text left in another
    // charset would break the match.
    EXPECT_NE(out.find(dos::encode_text(c.message)), std::string::npos) << out;
    frame_close();
  }
  std::string text = "fram { eye deg ( 60 )";
  // 33 lights are one more than a frame can hold.
  for (int i = 0; i < 33; ++i) text += " light point ( 1 1 )";
  first(text + " }");
  EXPECT_NE(output().find(dos::encode_text("光源指定が多すぎます。")), std::string::npos);
}

TEST_F(FrameReaderTest, PlacementsResolveAgainstTheObjectList) {
  SufObject* b = object("B", nullptr);
  SufObject* a = object("a", b);
  // Names are compared without regard to case, so A and a both find the same object. The mov
  // inside the braces applies to obj b alone, and its 5 appears in row 3 as the z offset.
  FrameData* f = first("fram { eye deg ( 60 ) obj A { mov ( 0 0 5 ) obj b } obj a }", a);
  ASSERT_NE(f, nullptr);
  std::vector<Placement*> parts;
  for (Placement* p = f->parts; p; p = p->next) parts.push_back(p);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0]->object, a);
  EXPECT_EQ(parts[1]->object, b);
  EXPECT_EQ(parts[1]->mat[3][2], 5);
  EXPECT_EQ(parts[2]->object, a);

  f = first("fram { eye deg ( 60 ) obj c }", a);
  // A single unknown name rejects the whole frame, not just that one placement.
  EXPECT_EQ(f, nullptr);
  EXPECT_NE(output().find("オブジェクト名 c は登録されていません。"), std::string::npos);
  // Without an object list, obj statements place nothing.
  f = first("fram { eye deg ( 60 ) obj c }");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->parts, nullptr);
}

TEST_F(FrameReaderTest, NameModeMakesNameOnlyObjectsAndKeepsARunningNameList) {
  ASSERT_TRUE(open("fram { eye deg ( 60 ) obj a obj b obj A }\nfram { eye deg ( 60 ) obj c obj b }"));
  FrameData* f = names_frame();
  ASSERT_NE(f, nullptr);
  std::vector<Placement*> parts;
  for (Placement* p = f->parts; p; p = p->next) parts.push_back(p);
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_STREQ(parts[0]->object->name, "a");  // the object made by the first a
  EXPECT_STREQ(parts[1]->object->name, "b");
  // Within a frame, a repeated name shares one object even when its case differs, and it adds
  // nothing to the name list.
  EXPECT_EQ(parts[0]->object, parts[2]->object);
  EXPECT_EQ(parts[0]->object->poly, nullptr);
  ASSERT_EQ(name_count, 2);
  EXPECT_STREQ(names[0], "a");
  EXPECT_STREQ(names[1], "b");

  f = names_frame();
  ASSERT_NE(f, nullptr);
  // The parts list begins with the last obj statement read: the text says c and then b, so b comes
  // first.
  EXPECT_STREQ(f->parts->object->name, "b");
  EXPECT_NE(f->parts->object, parts[1]->object);  // a new frame makes new objects
  // The list is carried over from the frame before: b is already there, so only c is added, behind
  // the earlier names.
  ASSERT_EQ(name_count, 3);
  EXPECT_STREQ(names[2], "c");
  EXPECT_TRUE(scan_eof);
}

TEST_F(FrameReaderTest, NameListStopsAtItsLimitsWithoutAMessage) {
  // 1100 distinct short names: the table stops at 1000.
  std::string text = "fram { eye deg ( 60 )";
  for (int i = 0; i < 1100; ++i) text += " obj n" + std::to_string(i);
  text += " }";
  ASSERT_TRUE(open(text));
  FrameData* f = names_frame();
  // Names over the limit are left out of the list, but the frame itself is still read and
  // returned.
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(name_count, 1000);
  EXPECT_STREQ(names[999], "n999");
  frame_close();

  // 31-character names take 32 bytes each: 312 fit with a byte to spare (9984 bytes).
  text = "fram { eye deg ( 60 )";
  for (int i = 0; i < 400; ++i) {
    char name[32];
    // One letter and 30 digits give 31 characters, the longest name allowed, which with the
    // terminating zero fill the buffer exactly. A 313th name would bring the total to 10016 bytes.
    std::snprintf(name, sizeof name, "n%030d", i);
    text += std::string(" obj ") + name;
  }
  text += " }";
  ASSERT_TRUE(open(text));
  f = names_frame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(name_count, 312);
  EXPECT_EQ(output(), "");
}

TEST_F(FrameReaderTest, LightStatements) {
  FrameData* f = first(
      "fram { eye deg ( 60 )\n"
      " mov ( 1 2 3 ) light point ( 0.5 100 )\n"
      " light spot ( 1 0 0 -1 30 )\n"
      " light spot ( 1 0 0 -1 30 7 )\n"
      " { scal ( 2 1 1 ) light pal ( rgb ( 1 0 0 ) 1 1 0 ) }\n"
      " light ( pal ( 1 0 0 1 ) }");
  ASSERT_NE(f, nullptr);
  // The fifth light has its first bracket before pal instead of after it. That old form is still
  // read as a normal light and only draws the warning checked at the end.
  ASSERT_EQ(f->lightnum, 5);
  const Light& point = f->light[0];
  EXPECT_EQ(point.kind, LIGHT_POINT);
  // Colours are stored in units of 1/32768, so 0.5 becomes 16384 and 1 becomes 32768.
  EXPECT_EQ(point.col.x, 16384);
  EXPECT_EQ(point.value, 100);
  EXPECT_EQ(point.pos.z, 3);
  EXPECT_EQ(f->light[1].kind, LIGHT_SPOT);
  // A spot takes a colour, three direction numbers and the angle, here 30. A sixth number goes to
  // value, which is 0 when left out, as in this light, and 7 in the next.
  EXPECT_EQ(f->light[1].spot, 30);
  EXPECT_EQ(f->light[1].value, 0);
  EXPECT_NEAR(f->light[1].dir.z, -1, 1e-12);
  EXPECT_EQ(f->light[2].value, 7);
  const Light& pal = f->light[3];
  EXPECT_EQ(pal.kind, LIGHT_PARALLEL);
  EXPECT_EQ(pal.col.x, 32768);
  // The direction is transformed like a surface normal, so scal ( 2 1 1 ) halves its x instead of
  // doubling it: (1, 1, 0) becomes (0.5, 1, 0). It is then scaled to length 1, hence the division
  // by sqrt(0.25 + 1).
  const double len = std::sqrt(0.25 + 1);
  EXPECT_NEAR(pal.dir.x, 0.5 / len, 1e-12);
  EXPECT_NEAR(pal.dir.y, 1 / len, 1e-12);
  EXPECT_NEAR(pal.dir.z, 0, 1e-12);
  EXPECT_EQ(f->light[4].kind, LIGHT_PARALLEL);
  EXPECT_NE(output().find("( の位置が違います。"), std::string::npos);
}

TEST_F(FrameReaderTest, LightsAndGradationPairsHaveTheirLimits) {
  auto lights = [](int n) {
    std::string t = "fram { eye deg ( 60 )";
    for (int i = 0; i < n; ++i) t += " light point ( 1 " + std::to_string(i) + " )";
    return t + " }";
  };
  // The limit is tested from both sides: 32 lights are kept, with the last one intact, and one
  // more rejects the frame without ending the program.
  FrameData* f = first(lights(32));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->lightnum, 32);
  EXPECT_EQ(f->light[31].value, 31);
  EXPECT_EQ(first(lights(33)), nullptr);
  EXPECT_NE(output().find("光源指定が多すぎます。"), std::string::npos);
  EXPECT_EQ(exit_code, -1);

  // The first three numbers of glad fill env.glad, and after them come pairs of a colour and a
  // position. The colour 0.5 is a single number, so it stands for a grey.
  auto glad = [](int n) {
    std::string t = "env { glad ( 0 1 0";
    for (int i = 0; i < n; ++i) t += " 0.5 " + std::to_string(i);
    return t + " ) } fram { eye deg ( 60 ) }";
  };
  f = first(glad(20));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->env.gladflag, 1);
  EXPECT_EQ(f->env.gladnum, 20);
  EXPECT_EQ(f->env.gladcol[19].x, 16384);
  EXPECT_EQ(f->env.gladpos[19], 19);
  EXPECT_EQ(f->env.glad.y, 1);
  EXPECT_EQ(first(glad(21)), nullptr);
  EXPECT_NE(output().find("グラデーションの色データが多すぎます。"), std::string::npos);
}

TEST_F(FrameReaderTest, EnvBlockCarriesOverFramesUntilReplaced) {
  ASSERT_TRUE(open(
      "env { back ( rgb ( 1 0 0 ) ) depth ( 100 0.5 ) map ( sky.pic ) star ( 12.9 ) }\n"
      "fram { eye deg ( 60 ) }\n"
      "fram { eye deg ( 60 ) }\n"
      "env { star ( -3.5 ) }\n"
      "fram { eye deg ( 60 ) }\n"));
  for (int i = 0; i < 2; ++i) {
    FrameData* f = frame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->env.back.x, 32768);
    EXPECT_EQ(f->env.depth, 100);
    EXPECT_EQ(f->env.depthcol.y, 16384);
    EXPECT_STREQ(f->env.map, "sky.pic");
    // The fraction is cut off toward zero: 12.9 gives 12 here, and -3.5 gives -3 in the last
    // frame.
    EXPECT_EQ(f->env.star, 12);
  }
  FrameData* f = frame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->env.star, -3);
  // A new env block starts from empty values and does not amend the old one: it sets only star, so
  // the background and the map name are gone.
  EXPECT_EQ(f->env.back.x, 0);
  EXPECT_STREQ(f->env.map, "");
  EXPECT_TRUE(scan_eof);
  EXPECT_EQ(output(), "");
}

TEST_F(FrameReaderTest, ANewFileStartsWithoutTheEnvOfTheFileBefore) {
  ASSERT_NE(first("env { glad ( 0 1 0 0.5 1 ) depth ( 5 1 ) } fram { eye deg ( 60 ) }"), nullptr);
  frame_close();
  FrameData* f = first("fram { eye deg ( 60 ) }");
  ASSERT_NE(f, nullptr);
  // Arrays and colours are checked besides the flag and the count, because the env has to be
  // cleared as a whole when another file is opened.
  EXPECT_EQ(f->env.gladflag, 0);
  EXPECT_EQ(f->env.gladnum, 0);
  EXPECT_EQ(f->env.glad.y, 0);
  EXPECT_EQ(f->env.gladcol[0].x, 0);
  EXPECT_EQ(f->env.depthcol.x, 0);
}

TEST_F(FrameReaderTest, LightFieldsOfAnEarlierFrameDoNotLeakIntoTheNext) {
  ASSERT_TRUE(open("fram { eye scr ( 1 1 ) mov ( 5 5 5 ) light spot ( 1 0 0 1 5 9 ) }\n"
                   "fram { eye scr ( 1 1 ) light pal ( 1 0 0 1 ) }\n"));
  // The first frame leaves spot 5, value 9 and a position of 5 in the first light slot. The
  // parallel light read next uses the same slot but gives none of these, so they must read as 0.
  ASSERT_NE(frame(), nullptr);
  FrameData* f = frame();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->light[0].kind, LIGHT_PARALLEL);
  EXPECT_EQ(f->light[0].value, 0);
  EXPECT_EQ(f->light[0].spot, 0);
  EXPECT_EQ(f->light[0].pos.x, 0);
}

TEST_F(FrameReaderTest, NumberTooLargeIsReportedOnItsOwnLine) {
  EXPECT_EQ(first("fram {\n eye deg ( 60 )\n mov (\n 0 1" + std::string(400, '0') + "\n 0 )\n}"),
            nullptr);
  std::string out = output();
  EXPECT_NE(out.find("  4 : 数値 1" + std::string(400, '0') + " が大きすぎます。\n"), std::string::npos)
      << out;
  // Only the frame reader refuses it: the scanner's other users keep their own handling.
  EXPECT_EQ(scan_overflow, nullptr);
}

TEST_F(FrameReaderTest, OutOfRangeValuesConvertDefinedly) {
  FrameData* f = first("env { star ( 1e300 ) } fram { eye deg ( 0 ) }");
  ASSERT_NE(f, nullptr);
  // The largest integer ends in 16 one bits, and these read as a signed 16-bit number are -1.
  EXPECT_EQ(f->env.star, -1);  // the low 16 bits of the saturated value
  // With an angle of 0 the tangent is 0, so the view becomes infinite and the frame is still
  // accepted.
  EXPECT_TRUE(std::isinf(f->view));
}

TEST_F(FrameReaderTest, SkipStopsAtTheNextBlockOrTheEnd) {
  // Opening leaves the reader at the first block, so the first skip passes one fram block and
  // stops on the env that follows.
  ASSERT_TRUE(open("fram { eye deg ( 60 ) } env { star ( 2 ) } fram { eye deg ( 60 ) }"));
  EXPECT_EQ(guard([] { return frame_skip(); }), 1);
  EXPECT_EQ(token, KW_ENV);
  // This one call passes the env block and the fram after it, since an env belongs to the frame
  // that follows.
  EXPECT_EQ(guard([] { return frame_skip(); }), 1);
  EXPECT_TRUE(scan_eof);
  EXPECT_EQ(exit_code, -1);
}

TEST_F(FrameReaderTest, DeepNestingDoesNotExhaustTheStack) {
  const int depth = 200000;
  // A call per brace level would need 200000 stack frames, so nesting has to be tracked without
  // recursion. There is no object list here, so obj a places nothing.
  FrameData* f = first("fram { eye deg ( 60 ) " + std::string(depth, '{') + " obj a " +
                       std::string(depth, '}') + " }");
  ASSERT_NE(f, nullptr);
  // The same depth without closing braces reaches the end of the file inside a block, which must
  // end the program in the ordinary way with 20.
  EXPECT_EQ(first("fram { " + std::string(depth, '{')), nullptr);
  EXPECT_EQ(exit_code, 20);
}

}  // namespace
