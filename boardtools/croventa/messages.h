// croventa's message table (UTF-8; encoded for output by platform/dos textout). The
// option and file texts it shares with brastoke live in boardtools/player_host/messages.h.
#pragma once

namespace croventa::msg {

inline constexpr const char* BANNER = "SIVREL executor Version 1.96.1\n";
inline constexpr const char* USAGE =
    "Usage: croventa [options] <背景画像_A(.BG8)> <背景画像_B(.BG8)> <背景パレット(.COL)>\n";

inline constexpr const char* THREE_PICTURES = "背景画像ファイル(.BG8)が３つ以上指定されています";
inline constexpr const char* TWO_PALETTES = "背景パレットファイル(.COL)が２つ以上指定されています";
inline constexpr const char* NO_PICTURE = "背景画像ファイル(.BG8)が指定されていません";
inline constexpr const char* NOT_TWO_PICTURES = "背景画像ファイル(.BG8)は必ず２つ指定してください";
inline constexpr const char* NO_PALETTE = "背景パレットファイル(.COL)が指定されていません";
inline constexpr const char* FILE_MISSING = "ファイル '%s' が見つかりません";
inline constexpr const char* FILE_EMPTY = "ファイル '%s' が空です";

// Progress lines (standard error).
inline constexpr const char* SENDING_MODE = "背景モードの設定\n";
inline constexpr const char* MAKING_STARS = "星背景の作成 ...\n";
inline constexpr const char* MAKING_BLACK = "黒背景作成 ...\n";
inline constexpr const char* SENDING_PALETTE = "背景パレットの転送\n";
inline constexpr const char* SENDING_PICTURES = "背景画像の転送 ...\n";

}  // namespace croventa::msg
