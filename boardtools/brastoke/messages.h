// brastoke's message table (UTF-8; encoded for output by platform/dos textout). The
// player-host texts are shared with croventa, which loads the same player.
#pragma once

namespace brastoke::msg {

inline constexpr const char* BANNER = "LUMBREX executor Version 1.96.1\n";
inline constexpr const char* USAGE =
    "Usage: brastoke [options] <ＡＦＭデータ(.AFM)> <ＡＧＣデータ(.AGC)> <パレット(.COL)>\n"
    "                        ＡＦＭデータ ：１個以上、２５５個以下\n"
    "                        ＡＧＣデータ ：０個以上、２５５個以下\n"
    "                        パレット     ：１個\n";

// Options and file arguments of the player hosts.
inline constexpr const char* OPTION_FORM = "オプション(-%.1s)の記述が誤っています";
inline constexpr const char* OPTION_UNKNOWN = "オプション(-%.1s)は誤りです";
inline constexpr const char* NO_EXTENSION = "'%s': 拡張子なしのファイル名は指定できません";
inline constexpr const char* BAD_EXTENSION = "'%s': このような拡張子のファイル名は指定できません";
inline constexpr const char* FILE_MISSING = "ファイル(%s)が見つかりません";
inline constexpr const char* FILE_UNREADABLE = "ファイル(%s)が読み込めません";
inline constexpr const char* FILE_TOO_LARGE = "ファイル(%s)のサイズが大きすぎます";
inline constexpr const char* NO_MEMORY = "メモリが足りません";

inline constexpr const char* TWO_PALETTES = "パレットファイル(.COL)が２つ以上指定されています";
inline constexpr const char* TOO_MANY_AGC =
    "ＡＧＣファイルは最大%d個までしか指定できません。\nＡＧＣファイル(%s)は登録できませんでした。";
inline constexpr const char* TOO_MANY_AFM =
    "ＡＦＭファイルは最大%d個までしか指定できません。\nＡＦＭファイル(%s)は登録できませんでした。";
inline constexpr const char* NO_AFM = "ＡＦＭファイル(.AFM)が指定されていません";
inline constexpr const char* NO_PALETTE = "パレットファイル(.COL)が指定されていません";
// Warning on the standard error when AFM files past the 99th are left out.
inline constexpr const char* AFM_LEFT_OUT =
    "ＡＦＭファイルは最大%d個までしか転送できません。%d個のＡＦＭファイルは転送しませんでした。\n";

// Progress lines (standard error).
inline constexpr const char* SENDING_PALETTE = "パレットの転送\n";
inline constexpr const char* SENDING_AGC = "ＡＧＣデータの転送 ...\n";
inline constexpr const char* SENDING_AFM = "ＡＦＭデータの転送 ...\n";

}  // namespace brastoke::msg
