// brastoke's message table (UTF-8; encoded for output by platform/dos textout). The
// texts all player hosts share are in boardtools/player_host/messages.h.
#pragma once

namespace brastoke::msg {

inline constexpr const char* BANNER = "LUMBREX executor Version 1.96.1\n";
inline constexpr const char* USAGE =
    "Usage: brastoke [options] <ＡＦＭデータ(.AFM)> <ＡＧＣデータ(.AGC)> <パレット(.COL)>\n"
    "                        ＡＦＭデータ ：１個以上、２５５個以下\n"
    "                        ＡＧＣデータ ：０個以上、２５５個以下\n"
    "                        パレット     ：１個\n";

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
