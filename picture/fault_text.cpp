/*
 * Turns a PictureFault into one line of Japanese text. A file that cannot be created is settled
 * first, with the system's message for its error number; for the rest, text_of picks a format by
 * kind and snprintf puts the fault's numbers into it.
 */
#include "picture/fault_text.h"

#include <cstdio>
#include <cstring>

namespace picture {

namespace {

// The texts; %ld are the fault's value and limit, in this order.
constexpr const char* kCannotOpen = "ファイルを開けません";
constexpr const char* kUnreadable = "読み込みに失敗しました";
constexpr const char* kNoMemory = "メモリが足りません";
constexpr const char* kUnknownFormat = "読める形式ではありません";
constexpr const char* kNetpbm = "Netpbm の P%ld 形式には対応していません、読めるのは P6 の PPM だけです";
constexpr const char* kPpmName = "P6 の PPM は名前の拡張子が ppm のときだけ読めます";
constexpr const char* kRgbSideFile = "raw RGB の大きさを IPR ファイルから読めません";
constexpr const char* kBadHeader = "ヘッダが壊れているか、読めない種類です";
constexpr const char* kHeaderSize = "BMP の情報ヘッダが %ld バイトです、40 バイト以上が必要です";
constexpr const char* kCompression = "圧縮方式 %ld の BMP には対応していません";
constexpr const char* kDepth = "%ld ビット/画素には対応していません";
constexpr const char* kColourCount = "BMP の色数 %ld が多すぎます";
constexpr const char* kSize = "幅か高さが 1..32767 にありません";
// Takes both numbers: value 20000 with limit 16384 reads "1 行 20000 バイトが上限 16384 バイトを超えます".
constexpr const char* kRowTooLong = "1 行 %ld バイトが上限 %ld バイトを超えます";
constexpr const char* kPpmMaximum = "PPM の最大値 %ld は 1..65535 の外です";
constexpr const char* kPpmMaximumLarge = "PPM の最大値が 65535 を超えています";
constexpr const char* kTruncated = "ファイルが途中で終わっています";
constexpr const char* kRowFailed = "%ld 行目が読めません";
constexpr const char* kNoWriter = "書ける形式: PIC, BMP, RGB, PPM";
constexpr const char* kCannotCreate = "書き込みに失敗しました";

// The result is used as a printf format, so a literal percent sign in a text must be doubled, and
// a number must be written %ld to match the fault's long fields.
const char* text_of(const PictureFault& f) {
  switch (f.kind) {
    case FaultKind::None:
    case FaultKind::Unreadable: return kUnreadable;
    case FaultKind::CannotOpen: return kCannotOpen;
    case FaultKind::NoMemory: return kNoMemory;
    case FaultKind::UnknownFormat: return kUnknownFormat;
    case FaultKind::NetpbmKind: return kNetpbm;
    case FaultKind::PpmName: return kPpmName;
    case FaultKind::RgbSideFile: return kRgbSideFile;
    case FaultKind::BadHeader: return kBadHeader;
    case FaultKind::HeaderSize: return kHeaderSize;
    case FaultKind::Compression: return kCompression;
    case FaultKind::Depth: return kDepth;
    case FaultKind::ColourCount: return kColourCount;
    case FaultKind::Size: return kSize;
    case FaultKind::RowTooLong: return kRowTooLong;
    // 65536 stands for any larger maximum, so its text names no number; a maximum of 0 is printed
    // as it is.
    case FaultKind::PpmMaximum: return f.value > 65535 ? kPpmMaximumLarge : kPpmMaximum;
    case FaultKind::Truncated: return kTruncated;
    case FaultKind::RowFailed: return kRowFailed;
    case FaultKind::NoWriter: return kNoWriter;
    case FaultKind::CannotCreate: return kCannotCreate;  // without the system's reason
  }
  // Reached only by a value that is no enumerator. Without a default label, compilers can warn
  // when a new kind has no case.
  return kUnreadable;
}

}  // namespace

std::string fault_text(const PictureFault& f) {
  // An error number of 0 has no reason to give, so it falls through to the general text.
  if (f.kind == FaultKind::CannotCreate && f.value != 0) return std::strerror(static_cast<int>(f.value));
  char line[256];
  // Both numbers are passed for every kind, because printf ignores arguments its format does not
  // use.
  std::snprintf(line, sizeof line, text_of(f), f.value, f.limit);
  return line;
}

}  // namespace picture
