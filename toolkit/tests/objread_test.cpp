/*
 * Tests the SUF reader by writing small scene texts to a scratch folder, reading them and checking
 * the linked lists of objects, polygons and placements that come back. read() goes through the
 * fixture's guard, so a null result can mean reported errors or an ended program, and exit_code
 * tells the two apart. The lists are newest first, which is why many checks run against the order
 * of the text. Reader state outlives a single read, so the loops call objread_reset between cases.
 * The last tests bind polygons to attribute records by name.
 */
#include "toolkit/objread.h"

#include <gtest/gtest.h>

#include "toolkit/tests/reader_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"
#include "toolkit/alloc.h"
#include "toolkit/atrread.h"
#include "toolkit/scanner.h"

namespace {

using namespace toolkit;

// Reads SUF text as one file; exit_code is set when the reader ended the program.
class SufReaderTest : public ReaderFixture {
 protected:
  // TearDown calls this before it shuts the arena down, so the reader gives up its state while the
  // arena still exists.
  void reset_reader() override { objread_reset(); }
  SufObject* read(const std::string& text, SufObject* list = nullptr,
                  const std::string& name = "t.suf") {
    std::string path = write(name, text);
    return guard([&] { return read_suf(path.c_str(), list); });
  }
};

std::vector<Poly*> polys_of(SufObject* o) {
  std::vector<Poly*> v;
  for (Poly* p = o->poly; p; p = p->next) v.push_back(p);
  return v;
}

void expect_vec(const Vector& v, double x, double y, double z) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
}

TEST_F(SufReaderTest, ReadsObjectWithPolygonPlaneAndBox) {
  SufObject* o = read("obj suf cube {\n atr red\n prim poly ( 0 0 0  1 0 0  0 1 0 )\n}\n");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(output(), "");
  EXPECT_STREQ(o->name, "cube");
  EXPECT_EQ(o->next, nullptr);
  ASSERT_EQ(o->atrnum, 1);
  EXPECT_STREQ(o->atrname[0], "red");
  ASSERT_EQ(o->polynum, 1);
  Poly* p = o->poly;
  EXPECT_EQ(p->kind, PRIM_POLY);
  EXPECT_EQ(p->atr, nullptr);
  EXPECT_EQ(p->atrindex, 0);
  ASSERT_EQ(p->pointnum, 3);
  expect_vec(p->point[1], 1, 0, 0);
  EXPECT_EQ(p->normal, nullptr);
  EXPECT_EQ(p->uv, nullptr);
  // The edges (1,0,0) and (0,1,0) have the cross product (0,0,1), and as the plane passes through
  // the origin, dist is 0.
  expect_vec(p->plane, 0, 0, 1);
  EXPECT_EQ(p->dist, 0);
  expect_vec(o->max, 1, 1, 0);
  expect_vec(o->min, 0, 0, 0);
  EXPECT_EQ(o->parts, nullptr);
}

TEST_F(SufReaderTest, PrimKindsTakeTheirNumbersPerVertex) {
  // A vertex takes 3 numbers for poly, 6 with a normal, 5 with uv and 8 with both, the normal
  // before the uv. A wrong count per vertex would change pointnum or shift the values checked at
  // index 2.
  struct Case {
    const char* kind;
    int16_t code;
    const char* vertices;  // three vertices
    bool normal, uv;
  };
  const Case cases[] = {
      {"poly", PRIM_POLY, "0 0 0  1 0 0  0 1 0", false, false},
      {"shade", PRIM_SHADE, "0 0 0 0 0 1  1 0 0 0 0 1  0 1 0 0 0.5 1", true, false},
      {"uvpoly", PRIM_UVPOLY, "0 0 0 .1 .2  1 0 0 .3 .4  0 1 0 .5 .6", false, true},
      {"uvshade", PRIM_UVSHADE,
       "0 0 0 0 0 1 .1 .2  1 0 0 0 0 1 .3 .4  0 1 0 0 0.5 1 .5 .6", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    SufObject* o = read(std::string("obj suf k { atr a prim ") + c.kind + " ( " +
                        c.vertices + " ) }");
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(output(), "");
    Poly* p = o->poly;
    EXPECT_EQ(p->kind, c.code);
    ASSERT_EQ(p->pointnum, 3);
    expect_vec(p->point[2], 0, 1, 0);
    ASSERT_EQ(p->normal != nullptr, c.normal);
    if (c.normal) expect_vec(p->normal[2], 0, 0.5, 1);
    ASSERT_EQ(p->uv != nullptr, c.uv);
    if (c.uv) {
      EXPECT_DOUBLE_EQ(p->uv[2][0], 0.5);
      EXPECT_DOUBLE_EQ(p->uv[2][1], 0.6);
    }
    objread_reset();
  }
}

TEST_F(SufReaderTest, NestedScopeKeepsItsTransformAndAttribute) {
  SufObject* o = read(
      "obj suf s {\n"
      " atr outer\n"
      " { mov ( 0 0 10 ) atr inner prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n"
      " prim poly ( 0 0 0 2 0 0 0 2 0 )\n"
      "}\n");
  ASSERT_NE(o, nullptr);
  auto polys = polys_of(o);
  ASSERT_EQ(polys.size(), 2u);
  // Newest first: the second prim, then the moved one.
  expect_vec(polys[0]->point[1], 2, 0, 0);
  // Closing the inner brace brings back outer, index 0, and the unmoved matrix; without that the
  // second prim would carry index 1 and z = 10.
  EXPECT_EQ(polys[0]->atrindex, 0);
  expect_vec(polys[1]->point[1], 1, 0, 10);
  EXPECT_EQ(polys[1]->atrindex, 1);
  // The moved triangle lies at z = 10 with the plane normal (0,0,1), so dist is -(1 * 10) = -10.
  // The box below covers both polygons in their transformed places.
  EXPECT_DOUBLE_EQ(polys[1]->dist, -10);
  expect_vec(o->max, 2, 2, 10);
  expect_vec(o->min, 0, 0, 0);
}

TEST_F(SufReaderTest, TransformsComposeAndNormalsAreNotRenormalised) {
  // mov then rotz: a point is rotated first, then moved.
  SufObject* o = read(
      "obj suf t { atr a mov ( 5 0 0 ) rotz ( 90 ) scal ( 2 2 2 )\n"
      " prim shade ( 1 0 0 0 0 1  0 1 0 0 0 1  0 0 1 0 0 1 ) }");
  ASSERT_NE(o, nullptr);
  Poly* p = o->poly;
  // (1,0,0) is scaled to (2,0,0), turned to (0,2,0), then moved to (5,2,0); (0,1,0) goes through
  // (0,2,0) and (-2,0,0) to (3,0,0).
  expect_vec(p->point[0], 5, 2, 0);
  expect_vec(p->point[1], 3, 0, 0);
  // The normal takes the scale but not the move: (0,0,1) becomes (0,0,2) and keeps that length.
  expect_vec(p->normal[0], 0, 0, 2);
}

TEST_F(SufReaderTest, AttributeNamesRegisterOncePerObjectIgnoringCase) {
  SufObject* o = read(
      "obj suf m { prim poly ( 0 0 0 1 0 0 0 1 0 ) atr Red prim poly ( 0 0 0 1 0 0 0 1 0 )\n"
      " atr blue atr RED prim poly ( 0 0 0 1 0 0 0 1 0 ) }");
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->atrnum, 2);
  EXPECT_STREQ(o->atrname[0], "Red");
  EXPECT_STREQ(o->atrname[1], "blue");
  auto polys = polys_of(o);
  // atr RED after blue finds the entry Red again, so the newest polygon goes back to index 0. The
  // oldest, polys[2], was read before the first atr statement and has index 0 too, the slot Red
  // then takes.
  EXPECT_EQ(polys[0]->atrindex, 0);
  EXPECT_EQ(polys[1]->atrindex, 0);
  EXPECT_EQ(polys[2]->atrindex, 0);
}

TEST_F(SufReaderTest, ManyNamesAndVerticesGrowTheTables) {
  std::string text = "obj suf big { ";
  for (int i = 0; i < 25; ++i) text += "atr n" + std::to_string(i) + " ";
  text += "prim poly (";
  // x equals the vertex number, which would show a vertex lost or misplaced while the table grows;
  // z alternates between 0 and 1 to keep neighbouring vertices off one line.
  for (int i = 0; i < 50; ++i) text += " " + std::to_string(i) + " 0 " + std::to_string(i % 2);
  text += " ) }";
  SufObject* o = read(text);
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->atrnum, 25);
  EXPECT_STREQ(o->atrname[24], "n24");
  EXPECT_EQ(o->poly->atrindex, 24);
  ASSERT_EQ(o->poly->pointnum, 50);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(o->poly->point[i].x, i);
}

TEST_F(SufReaderTest, PartsPlaceEarlierObjectsAtTheCurrentMatrix) {
  SufObject* o = read(
      "obj suf wheel { atr a prim poly ( 0 0 0 1 0 0 0 1 0 ) }\n"
      "obj suf car { parts WHEEL { mov ( 1 2 3 ) parts wheel } }\n");
  ASSERT_NE(o, nullptr);
  ASSERT_STREQ(o->name, "car");
  SufObject* wheel = o->next;
  // The newest placement comes first: the one inside the braces, whose move (1,2,3) puts 3 in
  // mat[3][2], then the outer one without translation. Both point to the same wheel object, found
  // despite the spelling WHEEL.
  Placement* second = o->parts;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->object, wheel);
  EXPECT_EQ(second->mat[3][2], 3);
  ASSERT_NE(second->next, nullptr);
  EXPECT_EQ(second->next->object, wheel);
  EXPECT_EQ(second->next->mat[3][2], 0);
  // An object without polygons has an empty box at the origin.
  EXPECT_EQ(o->polynum, 0);
  expect_vec(o->max, 0, 0, 0);
  expect_vec(o->min, 0, 0, 0);
}

TEST_F(SufReaderTest, ListsOverFilesAreNewestFirstAndNamesAreCheckedAcrossThem) {
  SufObject* list = read("obj suf a { } obj suf b { }", nullptr, "one.suf");
  ASSERT_NE(list, nullptr);
  // The earlier list goes in and the new object is put in front of it, giving c, b, a; the caller
  // has to go on with the returned head.
  list = read("obj suf c { }", list, "two.suf");
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->name, "c");
  EXPECT_STREQ(list->next->name, "b");
  EXPECT_STREQ(list->next->next->name, "a");
  EXPECT_EQ(read("obj suf B { }", list, "three.suf"), nullptr);
  EXPECT_NE(output().find("オブジェクト名 B が二度宣言されています。"), std::string::npos);
}

TEST_F(SufReaderTest, CollinearVerticesGiveAZeroPlane) {
  SufObject* o = read("obj suf l { atr a prim poly ( 0 0 0 1 1 1 2 2 2 ) }");
  ASSERT_NE(o, nullptr);
  // The edges (1,1,1) and (2,2,2) are parallel, so their cross product has length zero; the plane
  // must stay zero rather than turn into NaN from a division by that length.
  expect_vec(o->poly->plane, 0, 0, 0);
  EXPECT_EQ(o->poly->dist, 0);
}

// Each case: the file, a message the reader must print, the highest level reported
// (below 10 the result is kept), and the exit code when the reader ends the program
// (-1: it does not).
TEST_F(SufReaderTest, ErrorsAndRecovery) {
  struct Case {
    const char* text;
    const char* message;
    int level;
    int exit;
  };
  const Case cases[] = {
      {"obj private suf p { }", "t.suf  1 : 警告：private 処理はサポートしていません。",
       3, -1},
      {"obj suf a { atr x prim poly ( 0 0 0 1 0 0 ) }",
       "多角形の頂点が２つ以下しかありません。", 10, -1},
      // The ")" left by the short polygon is then read as an unknown statement.
      {"obj suf a { prim poly ( 0 0 0 ) }", " ) が存在します。", 10, -1},
      {"obj suf a { } obj suf A { }", "オブジェクト名 A が二度宣言されています。", 10, -1},
      {"obj suf a { parts b } obj suf b { }", "オブジェクト名 b は登録されていません。", 10,
       -1},
      {"obj suf a { prim tri ( 0 0 0 1 0 0 0 1 0 ) }", " tri が存在します。", 10, -1},
      // Bytes of a Shift-JIS character are one-byte tokens and reach the message as read.
      {"obj suf a { prim \x82\xa0 0 0 0 1 0 0 0 1 0 ) }", " \x82 が存在します。", 10, -1},
      {"obj a { }", "サーフィスモデルではありません。", 10, -1},
      {"obj suf a atr x }", " { がありません。", 10, -1},
      {"obj suf a { prim poly 0 0 0 0 1 0 0 0 1 0 ) }", " ( がありません。", 10, -1},
      {"obj suf a { atr NO }", "atr no があります。", 10, -1},
      {"obj suf a { } junk obj suf b { }", " obj がありません。", 10, -1},
      {"obj suf a { } junk", " obj がありません。", 20, 20},
      {"obj suf a { prim poly ( 0 0 0 1 0 0", "エンドオブファイルになりました", 20, 20},
      {"obj suf a { atr x", "エンドオブファイルになりました。", 20, 20},
      {"atr red { }", "形状ファイルではありません。", 20, 20},
      {"", "形状ファイルではありません。", 20, 20},
      {"obj suf a { mov ( 1 0 z ) }", "数字が必要です。", 10, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SufObject* o = read(c.text);
    std::string out = output();
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(error_level, c.level);
    // A warning of level 3 keeps the result, while level 10 makes the read return null although
    // the program goes on. At level 20 guard supplies the null.
    EXPECT_EQ(o != nullptr, c.level < 10);
    EXPECT_EQ(exit_code, c.exit);
    objread_reset();
  }
}

TEST_F(SufReaderTest, ReadingGoesOnAfterAnError) {
  // Two faulty objects on separate lines: the second message, with line number 2, can appear only
  // if reading resumed after the first.
  EXPECT_EQ(read("obj suf a { atr no }\nobj suf b { parts zz }\n"), nullptr);
  std::string out = output();
  EXPECT_NE(out.find("t.suf  1 : atr no があります。"), std::string::npos);
  EXPECT_NE(out.find("t.suf  2 : オブジェクト名 zz は登録されていません。"),
            std::string::npos)
      << out;
}

TEST_F(SufReaderTest, HundredthErrorEndsTheProgram) {
  std::string text = "obj suf a {";
  for (int i = 0; i < 120; ++i) text += " parts zz";
  text += " }";
  read(text);
  EXPECT_EQ(exit_code, 20);
  EXPECT_NE(output().find("エラーの数が１００を越えました。中止します。"), std::string::npos);
}

TEST_F(SufReaderTest, DeepNestingDoesNotExhaustTheStack) {
  // One call frame per brace would need 200000 nested frames, so the depth of the braces must not
  // translate into depth of the call stack.
  const int depth = 200000;
  std::string text = "obj suf deep { atr a " + std::string(depth, '{') +
                     " prim poly ( 0 0 0 1 0 0 0 1 0 ) " + std::string(depth, '}') + " }";
  SufObject* o = read(text);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->polynum, 1);
  // Unclosed, the same nesting ends at the end of the file.
  EXPECT_EQ(read("obj suf deep { " + std::string(depth, '{')), nullptr);
  EXPECT_EQ(exit_code, 20);
}

TEST_F(SufReaderTest, OversizedPolygonEndsWithTheHeapMessage) {
  std::string text = "obj suf huge { atr a prim poly (";
  for (int i = 0; i < 1400; ++i) text += " 1 2 3";
  text += " ) }";
  // This failure is printed to stderr with exit code 1, unlike the scanner's fatal reports on
  // stdout with code 20, so a second capture has to start before the read.
  testing::internal::CaptureStderr();
  read(text);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(exit_code, 1);
  EXPECT_NE(err.find("ヒープ領域が足りません。"), std::string::npos);
}

// Adds hand-made attribute records to the reader tests. They come from the fixture's arena, so no
// test frees them, and atr() links a record in front of next, so a list is built from its tail.
class BindTest : public SufReaderTest {
 protected:
  Atr* atr(const char* name, Atr* next = nullptr) {
    auto* a = static_cast<Atr*>(arena_malloc(sizeof(Atr)));
    *a = Atr{};
    std::snprintf(a->name, sizeof a->name, "%s", name);
    a->next = next;
    return a;
  }
};

TEST_F(BindTest, BindsEveryPolygonToTheFirstRecordOfItsName) {
  SufObject* o = read(
      "obj suf a { atr Red prim poly ( 0 0 0 1 0 0 0 1 0 ) atr blue prim poly ( 0 0 0 1 0 0 0 1 0 ) }"
      "obj suf b { atr blue prim poly ( 0 0 0 1 0 0 0 1 0 ) }");
  ASSERT_NE(o, nullptr);
  // Built from the tail, the list runs RED, BLUE, red. Red in the text has to match RED, the first
  // hit without regard to case, and not second_red.
  Atr* second_red = atr("red");
  Atr* blue = atr("BLUE", second_red);
  Atr* red = atr("RED", blue);
  EXPECT_EQ(bind_poly_atr(o, red), 1);
  EXPECT_EQ(output(), "");
  EXPECT_EQ(o->poly->atr, blue);
  auto polys = polys_of(o->next);
  EXPECT_EQ(polys[0]->atr, blue);
  EXPECT_EQ(polys[1]->atr, red);
}

TEST_F(BindTest, MissingAttributeStopsTheBinding) {
  SufObject* o = read("obj suf a { atr green prim poly ( 0 0 0 1 0 0 0 1 0 ) }");
  ASSERT_NE(o, nullptr);
  output();
  EXPECT_EQ(bind_poly_atr(o, atr("red")), 0);
  EXPECT_EQ(output(), "アトリビュート green が登録されていません。");
  EXPECT_EQ(find_atr("x", nullptr), nullptr);
}

TEST_F(BindTest, ObjectWithoutAtrStatementDoesNotBind) {
  SufObject* o = read("obj suf bare { prim poly ( 0 0 0 1 0 0 0 1 0 ) }");
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->atrnum, 0);
  // Without an atr statement there is no name table, so binding cannot use atrindex 0 to look into
  // atrname.
  EXPECT_EQ(o->atrname, nullptr);
  output();
  EXPECT_EQ(bind_poly_atr(o, atr("")), 0);
  EXPECT_EQ(output(), "アトリビュート  が登録されていません。");
  // An object without polygons has nothing to bind.
  SufObject* empty = read("obj suf nothing { }");
  ASSERT_NE(empty, nullptr);
  // A null record list is accepted here because no polygon asks for a lookup.
  EXPECT_EQ(bind_poly_atr(empty, nullptr), 1);
}

}  // namespace
