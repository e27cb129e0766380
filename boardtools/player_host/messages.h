// The texts the player hosts (brastoke, croventa, drommel) share: options, file
// arguments and the loads into board memory (UTF-8; encoded for output by
// platform/dos textout).
#pragma once

namespace player_host::msg {

// Options and file arguments of the player hosts.
inline constexpr const char* OPTION_FORM = "オプション(-%.1s)の記述が誤っています";
inline constexpr const char* OPTION_UNKNOWN = "オプション(-%.1s)は誤りです";
inline constexpr const char* NO_EXTENSION = "'%s': 拡張子なしのファイル名は指定できません";
inline constexpr const char* BAD_EXTENSION = "'%s': このような拡張子のファイル名は指定できません";
inline constexpr const char* FILE_MISSING = "ファイル(%s)が見つかりません";
inline constexpr const char* FILE_UNREADABLE = "ファイル(%s)が読み込めません";
inline constexpr const char* FILE_TOO_LARGE = "ファイル(%s)のサイズが大きすぎます";
inline constexpr const char* FILE_EMPTY = "ファイル(%s)が空です";
inline constexpr const char* NO_MEMORY = "メモリが足りません";

}  // namespace player_host::msg
