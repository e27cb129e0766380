/*
 * Turns frame records into the bytes of the motion file and can also print a record as C source
 * for debugging. Numbers are appended one by one to a byte vector, so the layout depends on the
 * order of the put calls and not on how the compiler pads the structs. A frame is first built
 * completely in memory by afm_frame_bytes and then written in one call. The binary path takes the
 * number of object entries from head.size, while the dump takes it from obj_num, so both must be
 * set consistently before either is used.
 */
#include "motionconv/afm_file.h"

#include <algorithm>

#include "platform/dos/bytes.h"
#include "platform/dos/textout.h"

namespace motionconv {

namespace {

// Differs from the start of a frame record in the fourth byte, which is 'S' here and 0 there.
constexpr char kFileMagic[8] = {'A', 'F', 'M', 'S', '1', '0', 'A', 0};

// The cast to unsigned keeps the two's complement bits, so -1 is written as FF FF.
void put_words(std::vector<uint8_t>& b, const int16_t* w, int n) {
  for (int i = 0; i < n; ++i) dos::put_u16le(b, static_cast<uint16_t>(w[i]));
}

// Writes 2 + 2 + 32 + 18 + 2 = 56 bytes, which must stay equal to AFM_OBJECT_SIZE because the
// entry count is derived from that constant.
void put_object(std::vector<uint8_t>& b, const AfmObject& o) {
  dos::put_u16le(b, static_cast<uint16_t>(o.id));
  dos::put_u16le(b, static_cast<uint16_t>(o.dummy1));
  put_words(b, o.objmat187, 16);
  put_words(b, o.nrmmat1015, 9);
  dos::put_u16le(b, static_cast<uint16_t>(o.dummy2));
}

}  // namespace

bool open_afm(dos::OutputFile& file, std::string_view name) { return file.open(name); }

// The 8 magic bytes and two 32-bit numbers make up the 16 bytes of AFM_FILE_HEADER_SIZE. Both
// numbers come from the caller and are not checked against the frames written.
bool write_afm_header(dos::OutputFile& file, uint32_t total, uint32_t frames) {
  std::vector<uint8_t> b(kFileMagic, kFileMagic + 8);
  dos::put_u32le(b, total);
  dos::put_u32le(b, frames);
  return file.write(b.data(), b.size());
}

// Builds the head, the fixed part of the body and the object entries in file order, then brings
// the result to exactly the length that head.size asks for, up to the buffer limit.
std::vector<uint8_t> afm_frame_bytes(const Afm8& record) {
  std::vector<uint8_t> b;
  b.reserve(AFM_RECORD_BUFFER_SIZE);
  const AfmHead& h = record.head;
  // The head takes 4 + 4 + 4 + 4 = 16 bytes, matching AFM_HEAD_SIZE.
  b.insert(b.end(), h.magic, h.magic + 4);
  b.insert(b.end(), h.version, h.version + 4);
  dos::put_u32le(b, h.size);
  dos::put_u32le(b, h.offset);

  const AfmBody& d = record.body;
  // From here to obj_num the fixed part is written: 36 bytes up to wscale, 60 for the camera, 8
  // for the light and 4 for obj_num, together the 108 of AFM_BODY_FIXED_SIZE. A field added here
  // changes that constant too.
  dos::put_u32le(b, d.time);
  put_words(b, d.col, 2);
  put_words(b, d.bgview, 6);
  put_words(b, d.wclip, 4);
  put_words(b, d.wscale, 4);
  dos::put_u16le(b, static_cast<uint16_t>(d.cam.pers));
  put_words(b, d.cam.zoom, 3);
  put_words(b, d.cam.mat187, 16);
  put_words(b, d.cam.mat1015, 9);
  dos::put_u16le(b, static_cast<uint16_t>(d.cam.offset));
  put_words(b, d.lig.vec, 3);
  dos::put_u16le(b, static_cast<uint16_t>(d.lig.str));
  dos::put_u32le(b, d.obj_num);

  // The body holds as many entries as its size field counts, within the buffer.
  size_t body = std::min<size_t>(h.size, AFM_RECORD_BUFFER_SIZE - AFM_HEAD_SIZE);
  // The comparison comes first because the subtraction is unsigned and would wrap for a body
  // shorter than the fixed part. The division drops a partial entry: a size of 230 gives (230 -
  // 108) / 56 = 2 entries.
  size_t entries = body > AFM_BODY_FIXED_SIZE ? (body - AFM_BODY_FIXED_SIZE) / AFM_OBJECT_SIZE : 0;
  // A full buffer already gives 567 entries at most; the limit keeps the index inside obj should
  // the constants ever drift apart.
  entries = std::min<size_t>(entries, AFM_MAX_OBJECTS);
  for (size_t k = 0; k < entries; ++k) put_object(b, d.obj[k]);
  // Pads with zeros or cuts to the wanted length. With a size of 230 two entries end at body byte
  // 220 and 10 zero bytes follow; with a size below 108 the fixed part itself is cut.
  b.resize(AFM_HEAD_SIZE + body, 0);
  return b;
}

bool write_afm_frame(dos::OutputFile& file, const Afm8& record) {
  std::vector<uint8_t> b = afm_frame_bytes(record);
  return file.write(b.data(), b.size());
}

namespace {

// "%d" of a field that the dump shows as a signed 16-bit value.
int low16(uint32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
// "%04x" of a 16-bit word.
unsigned hex16(int16_t v) { return static_cast<uint16_t>(v); }

// Each word goes through hex16, so a negative value prints as four digits: -1 is 0xffff and not
// 0xffffffff.
void dump_row4(FILE* out, const int16_t* w) {
  dos::print_msg(out, "                { 0x%04x, 0x%04x, 0x%04x, 0x%04x },\n", hex16(w[0]),
                 hex16(w[1]), hex16(w[2]), hex16(w[3]));
}
void dump_row3(FILE* out, const int16_t* w) {
  dos::print_msg(out, "                { 0x%04x, 0x%04x, 0x%04x },\n", hex16(w[0]), hex16(w[1]),
                 hex16(w[2]));
}

}  // namespace

// Changes the caller's record by setting its time, which is why the parameter is not const.
void dump_afm_frame(FILE* out, Afm8& record) {
  record.body.time = 3;
  const AfmHead& h = record.head;
  const AfmBody& d = record.body;
  dos::print_text(out, "/* サンプルデータ */\n");
  dos::print_msg(out, "Afm8 afm_sample = {\n");
  dos::print_msg(out, "    {\n");
  dos::print_msg(out, "        {'A','F','M','\\0'},    /* afm->head.magic */\n");
  dos::print_msg(out, "        {'1','0','A','\\0'},    /* afm->head.version */\n");
  // Shown as a signed 16-bit number. The largest body that fits the buffer, 31884, still prints as
  // it is, but 40000 would print as -25536.
  dos::print_msg(out, "        %d,                            /* afm->head.size */\n", low16(h.size));
  dos::print_msg(out, "        %d,                            /* afm->head.offset */\n",
                 low16(h.offset));
  dos::print_msg(out, "    },\n");
  dos::print_msg(out, "    {\n");
  dos::print_msg(out, "        %d,                            /* afm->body.time */\n", low16(d.time));
  dos::print_msg(out, "        { %d, %d },                    /* afm->body.col */\n", d.col[0], d.col[1]);
  dos::print_msg(out, "        { %d, %d, %d, %d, %d, %d },    /* afm->body.bgview */\n", d.bgview[0],
                 d.bgview[1], d.bgview[2], d.bgview[3], d.bgview[4], d.bgview[5]);
  dos::print_msg(out, "        { %d, %d, %d, %d },            /* afm->body.wclip */\n", d.wclip[0],
                 d.wclip[1], d.wclip[2], d.wclip[3]);
  dos::print_msg(out, "        { %d, %d, %d, %d },            /* afm->body.wscale */\n", d.wscale[0],
                 d.wscale[1], d.wscale[2], d.wscale[3]);
  dos::print_msg(out, "        {\n");
  dos::print_msg(out, "            0x%04x,                        /* afm->body.cam.pers */\n",
                 hex16(d.cam.pers));
  dos::print_msg(out, "            { 0x%04x, 0x%04x, 0x%04x },    /* afm->body.cam.zoom */\n",
                 hex16(d.cam.zoom[0]), hex16(d.cam.zoom[1]), hex16(d.cam.zoom[2]));
  dos::print_msg(out, "            {                              /* afm->body.cam.mat187 */\n");
  for (int r = 0; r < 4; ++r) dump_row4(out, d.cam.mat187 + 4 * r);
  dos::print_msg(out, "            },\n");
  dos::print_msg(out, "            {                              /* afm->body.cam.mat1015 */\n");
  for (int r = 0; r < 3; ++r) dump_row3(out, d.cam.mat1015 + 3 * r);
  dos::print_msg(out, "            },\n");
  dos::print_msg(out, "            %04x                           /* afm->body.cam.offset */\n",
                 hex16(d.cam.offset));
  dos::print_msg(out, "        },\n");
  dos::print_msg(out, "        { { 0x%04x,0x%04x,0x%04x }, 0x%04x }, /* afm->body.lig.vec & str */\n",
                 hex16(d.lig.vec[0]), hex16(d.lig.vec[1]), hex16(d.lig.vec[2]), hex16(d.lig.str));
  dos::print_msg(out, "        %d,                           /* afm->body.obj_num */\n",
                 low16(d.obj_num));
  dos::print_msg(out, "        {\n");
  // Limits only the loop, so that it cannot run past the obj array; the obj_num line above prints
  // the field without this limit.
  uint32_t entries = std::min<uint32_t>(d.obj_num, AFM_MAX_OBJECTS);
  for (uint32_t i = 0; i < entries; ++i) {
    const AfmObject& o = d.obj[i];
    dos::print_msg(out, "        {                         /* afm->body.obj[%d] */\n", static_cast<int>(i));
    dos::print_msg(out, "            %d,                   /* afm->body.obj[x].id */\n", o.id);
    dos::print_msg(out, "            %d,                   /* afm->body.obj[x].dummy1 */\n", o.dummy1);
    dos::print_msg(out, "            {                         /* afm->body.obj[x].objmat187 */\n");
    for (int r = 0; r < 4; ++r) dump_row4(out, o.objmat187 + 4 * r);
    dos::print_msg(out, "            },\n");
    dos::print_msg(out, "            {                         /* afm->body.obj[x].nrmmat1015 */\n");
    for (int r = 0; r < 3; ++r) dump_row3(out, o.nrmmat1015 + 3 * r);
    dos::print_msg(out, "            },\n");
    dos::print_msg(out, "            %d,                   /* afm->body.obj[x].dummy2 */\n", o.dummy2);
    dos::print_msg(out, "        },\n");
  }
  dos::print_msg(out, "        }\n");
  dos::print_msg(out, "    }\n");
  dos::print_msg(out, "};\n");
}

}  // namespace motionconv
