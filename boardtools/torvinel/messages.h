// torvinel's message table (UTF-8; encoded for output by platform/dos textout). hasmor
// prints the same driver, memory, file, board and signal texts.
#pragma once

namespace torvinel::msg {

inline constexpr const char* USAGE =
    "usage: torvinel <実行ファイル(*.BIN)> <読み込みアドレス> <実行開始アドレス>\n"
    "                <読み込みアドレス>を省略した時は、$8000 に読み込みます\n"
    "                <実行開始アドレス>を省略した時は、<読み込みアドレス>から実行します\n";
inline constexpr const char* KXPIO_MISSING = "KXPIO.SYSが組み込まれていません\n";
inline constexpr const char* NO_MEMORY = "メモリが確保できませんでした\n";
inline constexpr const char* OPEN_FAILED = "ファイル %s がオープンできませんでした\n";
// A packet or piece the board did not take, a start it did not take (the system's texts).
inline constexpr const char* TRANSFER_FAILED = "KX-3Dへのバイナリデータ転送に失敗しました\n";
inline constexpr const char* START_FAILED = "KX-3Dの起動に失敗しました\n";
// A stop signal (SIGINT, SIGTERM, SIGHUP, SIGQUIT) that ended the run.
inline constexpr const char* STOPPED_BY_SIGNAL = "シグナル %s で中断しました\n";
// An address argument that is no hexadecimal number.
inline constexpr const char* BAD_ADDRESS = "アドレス %s は16進数で指定してください\n";

}  // namespace torvinel::msg
