// The board link's message table: the texts of the link, the SCSI target and the CD
// emulation. UTF-8; they go out through the link's failure exits, which encode them.
#pragma once

namespace boardlink::msg {

inline constexpr const char* KXPIO_MISSING = "KXPIO.SYSが組み込まれていません";
inline constexpr const char* BOARD_BUSY =
    "KX-3Dが動作中です。KX-3Dへのプログラム転送ができません";
inline constexpr const char* WRITE_FAILED = "KX-3Dへのバイナリデータ転送に失敗しました";
inline constexpr const char* PROGRAM_WRITE_FAILED = "KX-3Dへのプログラム転送に失敗しました";
inline constexpr const char* START_FAILED = "KX-3Dの起動に失敗しました";
inline constexpr const char* ESCAPE_HIT = "ESC key is hit.";
inline constexpr const char* STOPPED_BY_SIGNAL = "シグナル(%s)で中断しました";

inline constexpr const char* TGKX_MISSING = "TGKX.SYSが組み込まれていません";
inline constexpr const char* TGKX_CONNECT_FAILED = "TGKX.SYSの接続に失敗しました";

inline constexpr const char* TRACK_FILE_MISSING = "ファイル(%s)が見つかりません";
inline constexpr const char* TRACK_NO_MEMORY = "メモリが足りません";
inline constexpr const char* TRACKS_TOO_MANY = "トラック数が99を越えました(%s)";
inline constexpr const char* TRACK_OPEN_FAILED = "データファイルがオープンできません";
inline constexpr const char* TRACK_READ_FAILED = "データファイルが読み込みできません";

// The -D trace of the SCSI exchange.
inline constexpr const char* TRACE_MESSAGE_OUT = "MO :%02x\n";
inline constexpr const char* TRACE_STATUS = "STA:%02x\nMI :%02x\n";
inline constexpr const char* TRACE_COMMAND = "CMD:";
inline constexpr const char* TRACE_BYTE = "%02x ";

}  // namespace boardlink::msg
