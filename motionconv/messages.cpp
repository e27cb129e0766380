/*
 * Defines the message texts as plain constants, many of them printf formats whose conversions must
 * keep the order and types of the arguments passed at the print calls. The header has to be
 * included here: its extern declarations give these const pointers external linkage, without which
 * other sources could not link to them.
 */
#include "motionconv/messages.h"

namespace motionconv::msg {

// The empty entry ends the list, so new lines go before it, and the array size must change here
// and in the header together.
const char* const usage_lines[5] = {
    "pindrel  KX-3D motion converter  version 1.0",
    "使用法: pindrel [ -Options ] <.FRM> [<.AGC>]",
    "Option  -o<name>          : 出力ファイル名を <name>.AFM にする",
    "        -z<name>          : AGCへの変換スケールを <name> から読み込む(デフォルト:SCALE.DAT)",
    "",
};

const char* const debug_on = "デバッグモードにします。\n";
// The argument is the denominator: 1000 prints as 1/1000.
const char* const scale_frame_set = "scale_frame を 1/%g にします。\n";
const char* const scale_pers_set = "scale_pers を %g にします。\n";
const char* const scale_zoom_set = "scale_zoom を %g にします。\n";
const char* const scale_file_set = "AGCへの変換スケールを %s から読み込みます。\n";
const char* const bad_option = "オプションの指定の誤り";
const char* const help_echo = "/?\n";

const char* const illegal_ext = "illegal ext(%s)\n";
const char* const no_arg = "no arg\n";
const char* const no_frame_file = "フレームファイルがありません。";
const char* const reading_frame_file = "Reading Frame File\n";
const char* const name_line = "%s\n";

const char* const scale_file_missing = "Warning: can't open '%s'.\n";
const char* const object_list_full =
    "Warning: オブジェクトリストは %d 個までです。%s 以降は登録しません。\n";
const char* const scale_not_usable =
    "Warning: %s の %s のスケール %g は使えません。既定のスケールを使います。\n";

const char* const object_not_listed =
    "Warning: obj %s はオブジェクトリストに登録されていません。\n";
// Takes the frame number first and the limit second, both as int.
const char* const too_many_placements =
    "Warning: フレーム %d のオブジェクトが多すぎます。先頭の %d 個だけを書き込みます。\n";
const char* const bad_view_factor = "フレーム %d の視点指定がおかしい（視野が決まりません）。\n";
const char* const cannot_open = "%s がオープンできませんでした(%s)。\n";
const char* const write_failed = "%s に書き込めませんでした(%s)。\n";
const char* const reason_unknown = "原因不明";
const char* const output_not_regular = "%s は通常のファイルではないので書き込めません。\n";
const char* const output_is_input = "%s は入力ファイル %s と同じファイルなので書き込めません。\n";

}  // namespace motionconv::msg
