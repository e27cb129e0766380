#include "codec/vrltool/vrltool.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec/vrldll.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"
#include "platform/win/globalmem.h"

namespace vrltool {
namespace {

// The program's messages.
constexpr const char* kUsage =
    "使い方: vrltool bmp2yyuv 入力.bmp 出力.yyuv\n"
    "        vrltool yyuv2bmp 入力.yyuv 出力.bmp\n"
    "        vrltool compress [--height N] [--qtable ファイル] [--level N | --attr ファイル] 入力.yyuv 出力.vrl\n"
    "        vrltool uncompress [--height N] 入力.vrl 出力.yyuv\n"
    "  --height N: 16 の倍数で 16..240 (既定 240)\n"
    "  --level N: 0..15、0 が最も細かく 15 が最も粗い (既定 0)\n";
constexpr const char* kMsgCannotOpen = "%s が開けません\n";
constexpr const char* kMsgCannotRead = "%s が読めません\n";
constexpr const char* kMsgCannotWrite = "%s が書けません\n";
constexpr const char* kMsgNotRegular = "%s が書けません (通常のファイルではありません)\n";
constexpr const char* kMsgOutputIsInput = "%s が書けません (入力 %s と同じファイルです)\n";
constexpr const char* kMsgWrongSize = "%s の大きさが正しくありません (%zu バイト、%s)\n";
constexpr const char* kNeedYyuvRows = "6144 バイトの倍数が必要です";
constexpr const char* kNeedQtable = "128 バイトが必要です";
constexpr const char* kNeedAttr = "240 バイトが必要です";
constexpr const char* kMsgTooShort = "%s が短すぎます (%zu バイト、%zu バイト以上が必要です)\n";
constexpr const char* kMsgBadValue = "オプション %s の値 %s が正しくありません\n";
constexpr const char* kMsgMissingValue = "オプション %s に値がありません\n";
constexpr const char* kMsgUnknownOption = "不明なオプション %s\n";
constexpr const char* kMsgLevelAndAttr = "--level と --attr は同時に指定できません\n";
constexpr const char* kMsgNoMemory = "メモリが足りません\n";
constexpr const char* kMsgBmpRefused =
    "%s を変換できません (\"BM\" で始まる無圧縮の 24 ビット、幅 256、高さ 16 以上のボトムアップ形式のみ)\n";
constexpr const char* kMsgTooLarge = "%s が大きすぎます (%zu バイトまで)\n";
constexpr const char* kMsgBadHeight = "--height の値 %s が正しくありません (16 の倍数で 16 から 240 まで)\n";
constexpr const char* kMsgCompressFailed = "%s を圧縮できません (高さ 16..240、符号 65,500 バイトまで)\n";
constexpr const char* kMsgUncompressFailed = "%s を伸張できません (符号が壊れているか短すぎます)\n";

constexpr uint32_t kPictureRowBytes = 6144;
constexpr uint32_t kCodeBlockBytes = 131072;
constexpr size_t kBmpHeaderBytes = 54;  // file header and info header, as BMP2YYUV reads them
constexpr size_t kBmpRowBytes = 768;

// The largest inputs the commands can use, so that no read grows without bound: a
// picture of up to 2,047 macroblock rows (the most a bitmap's 16-bit height holds when
// it is written back), its bitmap with up to 64 KiB of headers before the pixels, a code
// of one code block, and small tables.
constexpr size_t kMaxPictureRows = 2047;
constexpr size_t kMaxPictureBytes = kMaxPictureRows * kPictureRowBytes;
constexpr size_t kMaxBitmapBytes = 65536 + kBmpRowBytes * 16 * kMaxPictureRows;
constexpr size_t kMaxCodeBytes = kCodeBlockBytes;
constexpr size_t kMaxTableBytes = 65536;
constexpr int kMaxCodedHeight = 240;  // 15 macroblock rows: the attribute table's

[[noreturn]] void fail(const char* format, const char* arg) {
  dos::print_msg(stderr, format, arg);
  dos::exit_program(1);
}

[[noreturn]] void usage() {
  dos::print_text(stderr, kUsage);
  dos::exit_program(1);
}

// Reads a whole input file of at most `limit` bytes. Only regular files open (a device
// or a FIFO is "cannot open"); a longer file is refused as too large.
std::vector<uint8_t> read_file(const std::string& name, size_t limit) {
  FILE* fp = dos::open_existing(name, "rb");
  if (!fp) fail(kMsgCannotOpen, name.c_str());
  std::vector<uint8_t> data;
  uint8_t buf[65536];
  size_t n;
  while (data.size() <= limit && (n = std::fread(buf, 1, sizeof buf, fp)) > 0)
    data.insert(data.end(), buf, buf + n);
  bool bad = std::ferror(fp) != 0;
  std::fclose(fp);
  if (bad) fail(kMsgCannotRead, name.c_str());
  if (data.size() > limit) {
    dos::print_msg(stderr, kMsgTooLarge, name.c_str(), limit);
    dos::exit_program(1);
  }
  return data;
}

void write_file(const std::string& name, const uint8_t* data, size_t n) {
  dos::OutputFile out;
  if (!out.open(name) || !out.write(data, n) || !out.commit()) fail(kMsgCannotWrite, name.c_str());
}

// A global memory block that lives as long as the object; `bytes` may be 0.
class Block {
 public:
  explicit Block(size_t bytes) : h_(win::GlobalAlloc(win::GHND, static_cast<uint32_t>(bytes))) {
    if (!h_) {
      dos::print_text(stderr, kMsgNoMemory);
      dos::exit_program(1);
    }
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() { win::GlobalFree(h_); }
  win::HGLOBAL handle() const { return h_; }
  void fill(const std::vector<uint8_t>& data) {
    void* p = win::GlobalLock(h_);
    if (!data.empty()) std::memcpy(p, data.data(), data.size());
    win::GlobalUnlock(h_);
  }
  // Writes the first n bytes of the block.
  void save(const std::string& name, size_t n) {
    auto* p = static_cast<const uint8_t*>(win::GlobalLock(h_));
    std::vector<uint8_t> copy(p, p + n);
    win::GlobalUnlock(h_);
    write_file(name, copy.data(), copy.size());
  }

 private:
  win::HGLOBAL h_;
};

struct Options {
  int height = 240;
  std::string qtable, attr;
  int level = -1;
  std::vector<std::string> files;
};

int parse_number(const char* option, const char* text, int lo, int hi) {
  long v = 0;
  if (!dos::parse_decimal(text, lo, hi, v)) {
    dos::print_msg(stderr, kMsgBadValue, option, text);
    dos::exit_program(1);
  }
  return static_cast<int>(v);
}

// Before any input is read: an existing output that is no regular file, or that is one
// of the command's inputs, is refused.
void refuse_unusable_output(const Options& o) {
  const std::string& output = o.files[1];
  if (!dos::output_kind_ok(output)) fail(kMsgNotRegular, output.c_str());
  std::vector<std::string> inputs = {o.files[0]};
  for (const std::string* table : {&o.qtable, &o.attr})
    if (!table->empty()) inputs.push_back(*table);
  if (const std::string* input = dos::input_replaced_by(output, inputs)) {
    dos::print_msg(stderr, kMsgOutputIsInput, output.c_str(), input->c_str());
    dos::exit_program(1);
  }
}

// Parses the options a command allows; everything else is a file name.
Options parse(int argc, char** argv, bool compress_options, bool height_option) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (!dos::is_option(a)) {
      o.files.push_back(a);
      continue;
    }
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) fail(kMsgMissingValue, argv[i]);
      return argv[++i];
    };
    if (height_option && a == "--height") {
      // The heights the codec codes: whole macroblock rows, at most the attribute table's.
      const char* text = value();
      long v = 0;
      if (!dos::parse_decimal(text, 16, kMaxCodedHeight, v) || v % 16 != 0) {
        dos::print_msg(stderr, kMsgBadHeight, text);
        dos::exit_program(1);
      }
      o.height = static_cast<int>(v);
    } else if (compress_options && a == "--qtable") {
      o.qtable = value();
    } else if (compress_options && a == "--attr") {
      o.attr = value();
    } else if (compress_options && a == "--level") {
      o.level = parse_number("--level", value(), 0, 15);
    } else {
      fail(kMsgUnknownOption, argv[i]);
    }
  }
  if (o.files.size() != 2) usage();
  if (o.level >= 0 && !o.attr.empty()) {
    dos::print_text(stderr, kMsgLevelAndAttr);
    dos::exit_program(1);
  }
  refuse_unusable_output(o);
  return o;
}

void wrong_size(const std::string& name, size_t size, const char* need) {
  dos::print_msg(stderr, kMsgWrongSize, name.c_str(), size, need);
  dos::exit_program(1);
}

uint32_t get_u32le(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t get_u16le(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
void put_u32le(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Checks a bitmap file's file header and info header and returns the bitmap as BMP2YYUV
// takes it: the 54 bytes of the two headers (pixels at byte 54, the height cut to the
// whole macroblock rows it converts) followed by those rows, taken from where bfOffBits
// says. A larger info header (BITMAPV4, V5) and anything between it and the pixels
// (a colour table, a profile) are left out.
std::vector<uint8_t> plain_bitmap(const std::vector<uint8_t>& bmp, const std::string& name) {
  auto refuse = [&] { fail(kMsgBmpRefused, name.c_str()); };
  if (bmp.size() < kBmpHeaderBytes || bmp[0] != 'B' || bmp[1] != 'M') refuse();
  const uint32_t off_bits = get_u32le(bmp, 10);
  const uint32_t info_size = get_u32le(bmp, 14);
  const int32_t width = static_cast<int32_t>(get_u32le(bmp, 18));
  const int32_t height = static_cast<int32_t>(get_u32le(bmp, 22));
  const uint16_t planes = get_u16le(bmp, 26), bits = get_u16le(bmp, 28);
  const uint32_t compression = get_u32le(bmp, 30);
  if (info_size < 40 || off_bits < 14 + uint64_t(info_size) || width != 256 || planes != 1 ||
      bits != 24 || compression != 0 || height < 16)
    refuse();
  const size_t rows = size_t(height / 16);
  if (rows > kMaxPictureRows) {
    dos::print_msg(stderr, kMsgTooLarge, name.c_str(), kMaxBitmapBytes);
    dos::exit_program(1);
  }
  const size_t pixel_bytes = rows * 16 * kBmpRowBytes;
  if (bmp.size() < off_bits || bmp.size() - off_bits < pixel_bytes) {
    dos::print_msg(stderr, kMsgTooShort, name.c_str(), bmp.size(), size_t(off_bits) + pixel_bytes);
    dos::exit_program(1);
  }
  std::vector<uint8_t> plain(kBmpHeaderBytes + pixel_bytes);
  std::memcpy(plain.data(), bmp.data(), kBmpHeaderBytes);
  std::memcpy(plain.data() + kBmpHeaderBytes, bmp.data() + off_bits, pixel_bytes);
  put_u32le(plain, 2, uint32_t(kBmpHeaderBytes + pixel_bytes));  // bfSize
  put_u32le(plain, 10, uint32_t(kBmpHeaderBytes));                // bfOffBits
  put_u32le(plain, 14, 40);                                       // biSize
  put_u32le(plain, 22, uint32_t(rows * 16));                      // biHeight
  put_u32le(plain, 34, uint32_t(pixel_bytes));                    // biSizeImage
  return plain;
}

int bmp2yyuv(const Options& o) {
  const std::vector<uint8_t> bmp = plain_bitmap(read_file(o.files[0], kMaxBitmapBytes), o.files[0]);
  const size_t rows = (bmp.size() - kBmpHeaderBytes) / (16 * kBmpRowBytes);
  Block in(bmp.size()), out(rows * kPictureRowBytes);
  in.fill(bmp);
  if (BMP2YYUV(in.handle(), out.handle()) != 1) fail(kMsgBmpRefused, o.files[0].c_str());
  out.save(o.files[1], rows * kPictureRowBytes);
  return 0;
}

int yyuv2bmp(const Options& o) {
  std::vector<uint8_t> pic = read_file(o.files[0], kMaxPictureBytes);
  size_t rows = pic.size() / kPictureRowBytes;
  if (pic.empty() || pic.size() % kPictureRowBytes != 0 || 16 * rows > 32767)
    wrong_size(o.files[0], pic.size(), kNeedYyuvRows);
  int height = static_cast<int>(16 * rows);
  size_t bmp_bytes = 54 + size_t(768) * size_t(height);
  Block in(pic.size()), out(bmp_bytes);
  in.fill(pic);
  if (YYUV2BMP(in.handle(), out.handle(), 256, static_cast<int16_t>(height)) != 1)
    fail(kMsgCannotWrite, o.files[1].c_str());
  out.save(o.files[1], bmp_bytes);
  return 0;
}

int compress(const Options& o) {
  std::vector<uint8_t> pic = read_file(o.files[0], kMaxPictureBytes);
  size_t need = size_t(o.height / 16) * kPictureRowBytes;
  if (pic.size() < need) {
    dos::print_msg(stderr, kMsgTooShort, o.files[0].c_str(), pic.size(), need);
    dos::exit_program(1);
  }
  std::vector<uint8_t> table;
  if (!o.qtable.empty()) {
    table = read_file(o.qtable, kMaxTableBytes);
    if (table.size() != 128) wrong_size(o.qtable, table.size(), kNeedQtable);
  }
  std::vector<uint8_t> attributes(240, static_cast<uint8_t>(o.level < 0 ? 0 : o.level));
  if (!o.attr.empty()) {
    attributes = read_file(o.attr, kMaxTableBytes);
    if (attributes.size() != 240) wrong_size(o.attr, attributes.size(), kNeedAttr);
  }
  Block in(pic.size()), code(kCodeBlockBytes);
  in.fill(pic);
  int32_t n = COMPRESSVRL(in.handle(), code.handle(), static_cast<int16_t>(o.height),
                          table.empty() ? nullptr : table.data(), attributes.data());
  if (n <= 0) fail(kMsgCompressFailed, o.files[0].c_str());
  code.save(o.files[1], static_cast<size_t>(n));
  return 0;
}

int uncompress(const Options& o) {
  std::vector<uint8_t> vrl = read_file(o.files[0], kMaxCodeBytes);
  size_t bytes = size_t(o.height / 16) * kPictureRowBytes;
  Block in(vrl.size()), out(bytes);
  in.fill(vrl);
  if (UNCOMPRESSVRL(in.handle(), out.handle(), static_cast<int16_t>(o.height)) != 1)
    fail(kMsgUncompressFailed, o.files[0].c_str());
  out.save(o.files[1], bytes);
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  if (argc < 2) usage();
  std::string command = argv[1];
  INITIAL_VRL();
  if (command == "bmp2yyuv") return bmp2yyuv(parse(argc, argv, false, false));
  if (command == "yyuv2bmp") return yyuv2bmp(parse(argc, argv, false, false));
  if (command == "compress") return compress(parse(argc, argv, true, true));
  if (command == "uncompress") return uncompress(parse(argc, argv, false, true));
  usage();
}

}  // namespace vrltool
