/*
 * Checks the motion file's byte layout, its size limit, the two-step header and the debug dump
 * against literal values. The tests share sample_record, whose fields are chosen so that a
 * misplaced or wrongly signed word shows up. Offsets and totals follow from a 16-byte head, a
 * 108-byte fixed body and 56 bytes per object, so a layout change means reworking them together.
 */
#include "motionconv/afm_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "platform/dos/bytes.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"

namespace motionconv {
namespace {

// The size field leaves out the 16-byte head: two objects give 108 + 2 * 56 = 220. Fields not set
// here, such as head.offset and the dummies, are expected to read as 0 from the value
// initialization in make_unique.
std::unique_ptr<Afm8> sample_record(uint32_t objects) {
  auto r = std::make_unique<Afm8>();
  r->head.size = AFM_BODY_FIXED_SIZE + AFM_OBJECT_SIZE * objects;
  AfmBody& b = r->body;
  b.time = 3;
  const int16_t bg[6] = {0, 0, 900, -45, 0, 450};
  for (int i = 0; i < 6; ++i) b.bgview[i] = bg[i];
  const int16_t wclip[4] = {0, 0, 255, 239};
  const int16_t wscale[4] = {128, 128, -128, 128};
  for (int i = 0; i < 4; ++i) {
    b.wclip[i] = wclip[i];
    b.wscale[i] = wscale[i];
  }
  b.cam.pers = -53;
  b.cam.zoom[0] = b.cam.zoom[1] = 128;
  b.cam.zoom[2] = 56;
  // Steps of 5 walk the diagonal of a 4 x 4 matrix (0, 5, 10, 15); steps of 4 below do the same
  // for a 3 x 3 one (0, 4, 8).
  for (int i = 0; i < 4; ++i) b.cam.mat187[i * 5] = 128;
  for (int i = 0; i < 3; ++i) b.cam.mat1015[i * 4] = 32767;
  b.cam.offset = -309;
  b.lig.vec[2] = 32767;
  b.lig.str = 16384;
  b.obj_num = objects;
  for (uint32_t k = 0; k < objects; ++k) {
    b.obj[k].id = static_cast<int16_t>(k + 1);
    // Each element differs from the others in both objects, so a shifted or swapped word is
    // noticed: element 15 of the second object is 115. The negative values below test the sign as
    // well.
    for (int i = 0; i < 16; ++i) b.obj[k].objmat187[i] = static_cast<int16_t>(100 * k + i);
    for (int i = 0; i < 9; ++i) b.obj[k].nrmmat1015[i] = static_cast<int16_t>(-1 - i);
  }
  return r;
}

TEST(AfmFile, RecordBytesFollowTheLayout) {
  auto r = sample_record(2);
  std::vector<uint8_t> b = afm_frame_bytes(*r);
  ASSERT_EQ(b.size(), 16u + 108 + 2 * 56);
  // The literal is split because "\010" would be read as one octal escape. The explicit length 8
  // keeps the embedded zeros, at which a plain C string would stop.
  EXPECT_EQ(std::string(b.begin(), b.begin() + 8), std::string("AFM\0" "10A\0", 8));
  EXPECT_EQ(dos::get_u32le(&b[8]), 220u);   // head.size
  EXPECT_EQ(dos::get_u32le(&b[12]), 0u);    // head.offset
  EXPECT_EQ(dos::get_u32le(&b[16]), 3u);    // time
  // Reads a little-endian word as signed, so the bytes D3 FF come back as -45.
  auto word = [&](size_t off) { return static_cast<int16_t>(dos::get_u16le(&b[off])); };
  EXPECT_EQ(word(28), 900);     // bgview[2]
  EXPECT_EQ(word(30), -45);     // bgview[3]
  EXPECT_EQ(word(34), 450);     // bgview[5]
  EXPECT_EQ(word(40), 255);     // wclip[2]
  EXPECT_EQ(word(48), -128);    // wscale[2]
  EXPECT_EQ(word(52), -53);     // cam.pers
  EXPECT_EQ(word(58), 56);      // cam.zoom[2]
  EXPECT_EQ(word(60), 128);     // cam.mat187[0]
  EXPECT_EQ(word(90), 128);     // cam.mat187[15]
  EXPECT_EQ(word(92), 32767);   // cam.mat1015[0]
  EXPECT_EQ(word(108), 32767);  // cam.mat1015[8]
  EXPECT_EQ(word(110), -309);   // cam.offset
  EXPECT_EQ(word(116), 32767);  // lig.vec[2]
  EXPECT_EQ(word(118), 16384);  // lig.str
  EXPECT_EQ(dos::get_u32le(&b[120]), 2u);
  for (int k = 0; k < 2; ++k) {
    // Entries start after head and fixed body, 16 + 108 = 124, so the second is at 180. One entry
    // is 2 + 2 + 32 + 18 + 2 = 56 bytes: id, dummy1, sixteen words, nine words, dummy2.
    size_t e = 124 + 56 * k;
    EXPECT_EQ(word(e), k + 1);             // id
    EXPECT_EQ(word(e + 2), 0);             // dummy1
    EXPECT_EQ(word(e + 4), 100 * k);       // objmat187[0]
    EXPECT_EQ(word(e + 34), 100 * k + 15); // objmat187[15]
    EXPECT_EQ(word(e + 36), -1);           // nrmmat1015[0]
    EXPECT_EQ(word(e + 52), -9);           // nrmmat1015[8]
    EXPECT_EQ(word(e + 54), 0);            // dummy2
  }
}

TEST(AfmFile, RecordNeverReadsPastTheBuffer) {
  auto r = sample_record(0);
  r->head.size = 0xFFFFFFFFu;  // a corrupt size: the bytes stop at the buffer
  // Adding the 16-byte head to this size in 32 bits would wrap to 15, so expecting the full buffer
  // also shows that the sum does not wrap.
  EXPECT_EQ(afm_frame_bytes(*r).size(), static_cast<size_t>(AFM_RECORD_BUFFER_SIZE));
  // Pins the object limit; 567 entries need 124 + 567 * 56 = 31876 bytes.
  EXPECT_EQ(AFM_MAX_OBJECTS, 567);
}

TEST(AfmFile, HeaderIsPlaceholderThenCompleted) {
  // mkdtemp replaces the X characters in place, so the name has to be a writable array.
  char dir[] = "/tmp/afm-test-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  std::string name = std::string(dir) + "/OUT.AFM";
  {
    // The inner block destroys the OutputFile before the result is read back.
    dos::OutputFile f;
    ASSERT_TRUE(open_afm(f, name));
    long start = f.tell();
    ASSERT_TRUE(write_afm_header(f, 0, 0));
    auto r = sample_record(1);
    ASSERT_TRUE(write_afm_frame(f, *r));
    ASSERT_TRUE(f.seek(start));
    // 180 is the one frame with its head, 16 + 164. This is the order convert_file uses:
    // placeholder, frames, seek back, final header, commit.
    ASSERT_TRUE(write_afm_header(f, 180, 1));
    ASSERT_TRUE(f.commit());
  }
  std::ifstream in(name, std::ios::binary);
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Had the second header been appended instead of written over the first, the file would be 16
  // bytes longer.
  ASSERT_EQ(data.size(), 16u + 180);
  EXPECT_EQ(data.substr(0, 8), std::string("AFMS10A\0", 8));
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  EXPECT_EQ(dos::get_u32le(p + 8), 180u);
  EXPECT_EQ(dos::get_u32le(p + 12), 1u);
  EXPECT_EQ(data.substr(16, 4), std::string("AFM\0", 4));
  // The file goes first, because rmdir removes only an empty directory.
  std::remove(name.c_str());
  rmdir(dir);
}

// Takes a non-const record because dump_afm_frame changes its time field.
std::string dump_text(Afm8& r) {
  FILE* f = std::tmpfile();
  dump_afm_frame(f, r);
  // A stream that has been written needs repositioning before it can be read.
  std::rewind(f);
  std::string s;
  int c;
  while ((c = std::fgetc(f)) != EOF) s.push_back(static_cast<char>(c));
  std::fclose(f);
  return s;
}

TEST(AfmFile, DebugDumpLines) {
  // The expected title line holds Japanese text in UTF-8, so the output has to use that character
  // set; the reset at the end keeps the setting from reaching other tests.
  dos::set_output_charset(dos::Charset::Utf8);
  auto r = sample_record(1);
  r->body.time = 0;  // the dump shows 3 whatever the field held
  // Compared as one string, so spacing counts too. Negative words appear as 16-bit two's
  // complement: pers -53 is 0xffcb, and offset -309 is fecb, without a 0x prefix. head.size is 108
  // + 56 = 164.
  const char* expected =
      "/* サンプルデータ */\n"
      "Afm8 afm_sample = {\n"
      "    {\n"
      "        {'A','F','M','\\0'},    /* afm->head.magic */\n"
      "        {'1','0','A','\\0'},    /* afm->head.version */\n"
      "        164,                            /* afm->head.size */\n"
      "        0,                            /* afm->head.offset */\n"
      "    },\n"
      "    {\n"
      "        3,                            /* afm->body.time */\n"
      "        { 0, 0 },                    /* afm->body.col */\n"
      "        { 0, 0, 900, -45, 0, 450 },    /* afm->body.bgview */\n"
      "        { 0, 0, 255, 239 },            /* afm->body.wclip */\n"
      "        { 128, 128, -128, 128 },            /* afm->body.wscale */\n"
      "        {\n"
      "            0xffcb,                        /* afm->body.cam.pers */\n"
      "            { 0x0080, 0x0080, 0x0038 },    /* afm->body.cam.zoom */\n"
      "            {                              /* afm->body.cam.mat187 */\n"
      "                { 0x0080, 0x0000, 0x0000, 0x0000 },\n"
      "                { 0x0000, 0x0080, 0x0000, 0x0000 },\n"
      "                { 0x0000, 0x0000, 0x0080, 0x0000 },\n"
      "                { 0x0000, 0x0000, 0x0000, 0x0080 },\n"
      "            },\n"
      "            {                              /* afm->body.cam.mat1015 */\n"
      "                { 0x7fff, 0x0000, 0x0000 },\n"
      "                { 0x0000, 0x7fff, 0x0000 },\n"
      "                { 0x0000, 0x0000, 0x7fff },\n"
      "            },\n"
      "            fecb                           /* afm->body.cam.offset */\n"
      "        },\n"
      "        { { 0x0000,0x0000,0x7fff }, 0x4000 }, /* afm->body.lig.vec & str */\n"
      "        1,                           /* afm->body.obj_num */\n"
      "        {\n"
      "        {                         /* afm->body.obj[0] */\n"
      "            1,                   /* afm->body.obj[x].id */\n"
      "            0,                   /* afm->body.obj[x].dummy1 */\n"
      "            {                         /* afm->body.obj[x].objmat187 */\n"
      "                { 0x0000, 0x0001, 0x0002, 0x0003 },\n"
      "                { 0x0004, 0x0005, 0x0006, 0x0007 },\n"
      "                { 0x0008, 0x0009, 0x000a, 0x000b },\n"
      "                { 0x000c, 0x000d, 0x000e, 0x000f },\n"
      "            },\n"
      "            {                         /* afm->body.obj[x].nrmmat1015 */\n"
      "                { 0xffff, 0xfffe, 0xfffd },\n"
      "                { 0xfffc, 0xfffb, 0xfffa },\n"
      "                { 0xfff9, 0xfff8, 0xfff7 },\n"
      "            },\n"
      "            0,                   /* afm->body.obj[x].dummy2 */\n"
      "        },\n"
      "        }\n"
      "    }\n"
      "};\n";
  EXPECT_EQ(dump_text(*r), expected);
  // The 3 is stored in the record itself, not just printed.
  EXPECT_EQ(r->body.time, 3u);
  dos::reset_output_charset();
}

TEST(AfmFile, DumpShowsLow16BitsOfWideFields) {
  dos::set_output_charset(dos::Charset::Utf8);
  auto r = sample_record(0);
  r->head.size = 0x1FFFF;  // low 16 bits: -1
  std::string s = dump_text(*r);
  EXPECT_NE(s.find("        -1,                            /* afm->head.size */\n"), std::string::npos);
  // The braces of the object list remain with nothing between them, although head.size is large:
  // the list follows obj_num, not the size.
  EXPECT_NE(s.find("        0,                           /* afm->body.obj_num */\n        {\n        }\n"),
            std::string::npos);
  dos::reset_output_charset();
}

}  // namespace
}  // namespace motionconv
