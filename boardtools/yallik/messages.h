// yallik's message table (UTF-8; encoded for output by platform/dos textout) and the
// texts of its report.
#pragma once

namespace yallik::msg {

inline constexpr const char* BANNER =
    "YALLIK Ver.1.02\n"
    "DROMMEL の実行結果をファイル YALLIK.TXT に出力します。\n";
inline constexpr const char* KXPIO_MISSING = "KXPIO.SYSが組み込まれていません\n";
inline constexpr const char* NO_MEMORY = "メモリが足りません\n";
// A board read that fails, a report that cannot be written.
inline constexpr const char* READ_FAILED = "KX-3Dから実行結果が読み込めませんでした\n";
inline constexpr const char* WRITE_FAILED = "ファイル %s に書き込めませんでした\n";
inline constexpr const char* NOT_REGULAR = "ファイル %s は通常のファイルではないので書き込めません\n";
// A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that ended the run.
inline constexpr const char* STOPPED_BY_SIGNAL = "シグナル %s で中断しました\n";

// The report.
inline constexpr const char* KEPT_UP = "ハードディスクからの転送は間に合っていました。\n";
inline constexpr const char* TOO_LATE =
    "ハードディスクからの転送が間に合いませんでした。\n"
    "作画設定の転送レートを低くしてください。\n";
inline constexpr const char* LATE_OF_ALL = "転送が間に合わなかったフレーム数: %u (全 %u フレーム中)\n";
inline constexpr const char* LATE_OF_PLAYED =
    "転送が間に合わなかったフレーム数: %u (再生した %u フレーム中)\n";
inline constexpr const char* NOT_STARTED = "再生を始める前に中止されました。\n";

}  // namespace yallik::msg
