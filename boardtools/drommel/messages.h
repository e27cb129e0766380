// drommel's message table (UTF-8; encoded for output by platform/dos textout).
#pragma once

namespace drommel::msg {

inline constexpr const char* BANNER =
    "WENTHAR Version 1.01\n"
    "arranged for ZARNOMBER Version 1.01\n";
inline constexpr const char* USAGE = "Usage: drommel [options] mix_file [mix_file...]\n";
inline constexpr const char* OPERATION_KEYS =
    "Operation:\n"
    "        (I)             play                        \n"
    "       (II)             pause                       \n"
    "       (VI)             goto top & pause            \n"
    "      (RUN) or [ESC]    exit                        \n";

inline constexpr const char* OPTION_FORM = "オプション(-%.1s)の記述が誤っています";
inline constexpr const char* OPTION_UNKNOWN = "オプション(-%.1s)は誤りです";
inline constexpr const char* FILE_MISSING = "ファイル(%s)が見つかりません";

// The last line on the standard output.
inline constexpr const char* FINISHED = "終了\n";
inline constexpr const char* FELL_BEHIND = "転送が間に合いません\n";

}  // namespace drommel::msg
