/*
 * Command line front end of the picture library: run sorts the arguments into words and one
 * option, then calls info, convert or dib. The two writing commands first refuse an output that
 * would replace an input, then open or load the input, and only then create the output. Errors
 * print a message to stderr and end the program with code 1 on the spot, so code after such a call
 * can rely on success.
 */
#include "picture/pictool/pictool.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture/fault_text.h"
#include "picture/load_dib.h"
#include "picture/picture.h"
#include "platform/dos/exit.h"
#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/outfile.h"
#include "platform/dos/textout.h"

namespace pictool {
namespace {

// The program's messages.
constexpr const char* kUsage =
    "使い方: pictool info ファイル\n"
    "        pictool convert 入力 出力 [--option N]\n"
    "        pictool dib 入力 出力.bmp\n";
// The arguments of each print_msg call must match its format in number, order and type.
constexpr const char* kMsgInfo = "%s: 形式 %s、%d x %d、種別 %d\n";
constexpr const char* kMsgInfoBitmap = "%s: 形式 BMP、%d x %d、%d ビット\n";
constexpr const char* kMsgCannotOpen = "%s が開けません\n";
constexpr const char* kMsgCannotRead = "%s を画像として読めません (%s)\n";
constexpr const char* kMsgRowFailed = "%s の %d 行目が読めません\n";
constexpr const char* kMsgCannotCreate = "%s を作れません (%s)\n";
constexpr const char* kMsgCannotWrite = "%s が書けません\n";
constexpr const char* kMsgNotRegular = "%s が書けません (通常のファイルではありません)\n";
constexpr const char* kMsgOutputIsInput = "%s が書けません (入力 %s と同じファイルです)\n";
constexpr const char* kMsgBadValue = "オプション %s の値 %s が正しくありません\n";
constexpr const char* kMsgMissingValue = "オプション %s に値がありません\n";
constexpr const char* kMsgUnknownOption = "不明なオプション %s\n";

// For messages with exactly one %s.
[[noreturn]] void fail(const char* format, const char* arg) {
  dos::print_msg(stderr, format, arg);
  dos::exit_program(1);
}

[[noreturn]] void usage() {
  dos::print_text(stderr, kUsage);
  dos::exit_program(1);
}

// A picture that cannot be read: the file, and why.
[[noreturn]] void refused(const std::string& name, const picture::PictureFault& f) {
  // This message names only the file; the other faults are printed with their reason in brackets.
  if (f.kind == picture::FaultKind::CannotOpen) fail(kMsgCannotOpen, name.c_str());
  dos::print_msg(stderr, kMsgCannotRead, name.c_str(), picture::fault_text(f).c_str());
  dos::exit_program(1);
}

// Handlers are told apart by address, so a new one shows as "?" until it is added here.
const char* handler_label(const picture::PictureHandler* h) {
  if (h == &picture::pic_handler) return "PIC";
  if (h == &picture::pic25_handler) return "PIC (25-bit)";
  if (h == &picture::rgbppm_handler) return "RGB|PPM";
  if (h == &picture::fff0_handler) return "32-bit pixel";
  if (h == &picture::x68pic_handler) return "X68000 PIC";
  if (h == &picture::bmp_handler) return "BMP";
  return "?";
}

// Owns one open picture. Leaving scope discards it, which drops an unfinished output; close
// finishes it instead and reports whether that worked. The pointer is cleared after closing, so
// the destructor does not release it a second time.
struct Closer {
  picture::PictureFile* picture = nullptr;
  ~Closer() { picture::picture_discard(picture); }
  int close() {
    int ok = picture::picture_close(picture);
    picture = nullptr;
    return ok;
  }
};

// The last three characters of a name replaced by "IPR": a raw RGB picture's side file.
std::string side_file_of(const std::string& name) {
  // photo.rgb gives photo.IPR; a name under three characters comes back unchanged.
  return name.size() >= 3 ? name.substr(0, name.size() - 3) + "IPR" : name;
}

// A picture and, for a raw RGB one, its side file: what a command reads or writes.
std::vector<std::string> with_side_file(const std::string& name) {
  if (name.size() >= 3 && dos::iequals(name.substr(name.size() - 3), "rgb")) return {name, side_file_of(name)};
  return {name};
}

// Before any input is read: an existing output (or its side file) that is no regular
// file, or that is one of the inputs, is refused.
void refuse_unusable_output(const std::string& from, const std::string& to) {
  // Side files count on both ends: converting a.rgb to b.rgb checks b.rgb and b.IPR against a.rgb
  // and a.IPR.
  const std::vector<std::string> inputs = with_side_file(from);
  for (const std::string& output : with_side_file(to)) {
    if (!dos::output_kind_ok(output)) fail(kMsgNotRegular, output.c_str());
    if (const std::string* input = dos::input_replaced_by(output, inputs)) {
      dos::print_msg(stderr, kMsgOutputIsInput, output.c_str(), input->c_str());
      dos::exit_program(1);
    }
  }
}

// The range is that of a 16-bit integer, which the reducer method is later narrowed to.
int parse_int(const char* option, const char* text) {
  long v = 0;
  if (!dos::parse_decimal(text, INT16_MIN, INT16_MAX, v)) {
    dos::print_msg(stderr, kMsgBadValue, option, text);
    dos::exit_program(1);
  }
  return static_cast<int>(v);
}

// What kelvane's loading makes of the file: the bitmap class's reading for a name
// ending in ".BMP" (its bits per pixel), the handler's otherwise (its subkind).
int info(const std::string& name) {
  // The whole picture is loaded, so damaged rows are reported here too. A null handler after
  // success means that the bitmap class did the reading.
  picture::LoadReport report;
  std::unique_ptr<owl::TDib> dib(picture::load_picture_dib(name.c_str(), report));
  if (!dib) refused(name, report.fault);
  if (report.handler)
    dos::print_msg(stdout, kMsgInfo, name.c_str(), handler_label(report.handler), dib->Width(), dib->Height(),
                   report.subkind);
  else
    dos::print_msg(stdout, kMsgInfoBitmap, name.c_str(), dib->Width(), dib->Height(), dib->BitsPixel());
  return 0;
}

[[noreturn]] void cannot_create(const std::string& name, const picture::PictureFault& f) {
  dos::print_msg(stderr, kMsgCannotCreate, name.c_str(), picture::fault_text(f).c_str());
  dos::exit_program(1);
}

// The input is opened before the output is created, so an unreadable input leaves no new file
// behind. Only one row is held in memory at a time.
int convert(const std::string& from, const std::string& to, int option) {
  refuse_unusable_output(from, to);
  picture::PictureFault fault;
  Closer in{picture::picture_open(from.c_str(), &fault)};
  if (!in.picture) refused(from, fault);
  const int width = in.picture->width, height = in.picture->height;
  Closer out{picture::picture_create(to.c_str(), width, height, option, &fault)};
  if (!out.picture) cannot_create(to, fault);
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    if (!picture::picture_read_row(in.picture, row.data())) {
      // Rows are counted from 1 in the message.
      dos::print_msg(stderr, kMsgRowFailed, from.c_str(), y + 1);
      dos::exit_program(1);
    }
    if (!picture::picture_write_row(out.picture, row.data())) fail(kMsgCannotWrite, to.c_str());
  }
  // The output is put in place only by this close, so its result must be checked before success is
  // reported.
  if (!out.close()) fail(kMsgCannotWrite, to.c_str());
  return 0;
}

// Writes any bitmap as a bottom-up 24-bit BMP file.
bool write_bmp24(const owl::TDib& dib, const std::string& name) {
  const int width = dib.Width(), height = dib.Height();
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes and takes 16.
  const uint32_t stride = static_cast<uint32_t>(owl::dib_stride(width, 24));
  const uint32_t image = stride * static_cast<uint32_t>(height);
  dos::OutputFile out;
  if (!out.open(name)) return false;
  out.put_u8('B');
  out.put_u8('M');
  // 54 is the 14-byte file header plus the 40-byte info header, so a 5 x 2 picture gives 54 + 32 =
  // 86 bytes. The fields must be written in exactly this order.
  out.put_u32le(54 + image);
  out.put_u32le(0);
  out.put_u32le(54);
  out.put_u32le(40);
  out.put_u32le(static_cast<uint32_t>(width));
  out.put_u32le(static_cast<uint32_t>(height));
  out.put_u16le(1);
  out.put_u16le(24);
  out.put_u32le(0);
  out.put_u32le(image);
  out.put_u32le(static_cast<uint32_t>(dib.GetInfoHeader()->biXPelsPerMeter));
  out.put_u32le(static_cast<uint32_t>(dib.GetInfoHeader()->biYPelsPerMeter));
  out.put_u32le(0);
  out.put_u32le(0);
  // Zeroed once: the loop below writes only the first 3 * width bytes, so the padding stays zero
  // in every row.
  std::vector<uint8_t> row(stride, 0);
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      owl::RGBQUAD c = dib.PixelColor(x, y);
      row[3 * size_t(x)] = c.rgbBlue;
      row[3 * size_t(x) + 1] = c.rgbGreen;
      row[3 * size_t(x) + 2] = c.rgbRed;
    }
    out.write(row.data(), row.size());
  }
  // The puts and writes above are not checked one by one; the result of commit decides.
  return out.commit();
}

// The bitmap is complete in memory before the output is opened, so a failed load does not touch an
// existing output.
int dib(const std::string& from, const std::string& to) {
  refuse_unusable_output(from, to);
  picture::LoadReport report;
  std::unique_ptr<owl::TDib> bitmap(picture::load_picture_dib(from.c_str(), report));
  if (!bitmap) refused(from, report.fault);
  if (!write_bmp24(*bitmap, to)) fail(kMsgCannotWrite, to.c_str());
  return 0;
}

}  // namespace

// The option may stand anywhere among the words, and the last one given wins. It is parsed for all
// commands but used by convert alone.
int run(int argc, char** argv) {
  std::vector<std::string> words;
  int option = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--option") {
      if (i + 1 >= argc) fail(kMsgMissingValue, argv[i]);
      option = parse_int(argv[i], argv[i + 1]);
      // Skips the value, so that a negative number is not taken for an unknown option.
      ++i;
    } else if (a.size() > 1 && a[0] == '-') {
      fail(kMsgUnknownOption, argv[i]);
    } else {
      words.push_back(a);
    }
  }
  if (words.empty()) usage();
  const std::string& command = words[0];
  // A known command with the wrong number of words falls through to the usage text.
  if (command == "info" && words.size() == 2) return info(words[1]);
  if (command == "convert" && words.size() == 3) return convert(words[1], words[2], option);
  if (command == "dib" && words.size() == 3) return dib(words[1], words[2]);
  usage();
}

}  // namespace pictool
