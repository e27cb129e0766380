// tarvock's message table. The texts are UTF-8 and go out only through dos::print_msg /
// dos::print_text, which encode them for the console; names from the command line or from
// input files are passed as printf arguments and are never re-encoded.
#pragma once

namespace modelconv::msg {

// Usage lines, printed by toolkit::print_usage().
inline constexpr const char* USAGE_BANNER = "tarvock  KX-3D モデルコンバータ  Ver.2.00";
inline constexpr const char* USAGE_LINES[] = {
    USAGE_BANNER,
    "使用法: tarvock [ -Options ] [<.FRM>] <.SUF> <.ATR>",
    "Option  -o<name>          : 出力ファイル名を <name>.AGC にする",
    "        -s<num>           : AGCへの変換スケールを <num>/32768 にする",
    "                            (デフォルト:オブジェクト全体が [-0.5,+0.5] に収まる値)",
    "        -z<name>          : 変換スケール情報を <name> に出力する",
    "        -icm=<num>        : I-Cモード(Iのbit幅)の指定。<num>={0,3,4,5,6}(デフォルト:5)",
    "        -cmin=<num>       : Cの下限値の指定(デフォルト:1)",
    "        -cmax=<num>       : Cの上限値の指定(デフォルト:(2^(9-ICM)-1))",
    "        -imin=<num>       : Iの下限値の指定(デフォルト:0)",
    "        -imax=<num>       : Iの上限値の指定(デフォルト:(2^ICM)-1)",
    "        -amb=<num>        : KMZで指定するambientの値 (デフォルト:0x0000)",
    "        -dif=<num>        : KMZで指定するdiffuseの値 (デフォルト:0x5555)",
    "        -spc=<num>        : KMZで指定するspecularの値(デフォルト:0x2aaa)",
    "        -agd              : AGD形式で出力する(-amb=0x1000,-dif=0x6fff,-spc=0x7fff)",
    "        -kx3d-pa          : KX3D表示する(PAモード:色調変更機能,OMBER.ATR専用)",
    "        -kx3d-pe          : KX3D表示する(PEモード:裏面表示/非表示切替機能)",
    "",
};

// Options (standard error).
inline constexpr const char* DEBUG_MODE = "デバッグモードにします。\n";
inline constexpr const char* PREVIEW_PA = "KX3D表示(PAモード)します。\n";
inline constexpr const char* PREVIEW_PE = "KX3D表示(PEモード)します。\n";
inline constexpr const char* AGD_FORMAT = "AGD形式で出力します。\n";
inline constexpr const char* INDEX_MODE = "Indexモードにします。\n";
inline constexpr const char* IC_MODE = "ICモード(I%dC%d)にします。\n";
// Takes a long, the numerator over 32768: 16384 stands for a scale of 0.5.
inline constexpr const char* GIVEN_SCALE = "scale=%ld/32768 で変換します。\n";
inline constexpr const char* SCALE_FILE = "スケール情報を %s に出力します。\n";
// This text and the next have no line break of their own, unlike the option messages above.
inline constexpr const char* OPTION_VALUE_ERROR = "オプション指定の誤り";
inline constexpr const char* UNKNOWN_OPTION = "オプションの指定の誤り";

// Arguments and inputs.
inline constexpr const char* ILLEGAL_EXT = "illegal ext(%s)\n";
inline constexpr const char* NO_ARG = "no arg\n";
inline constexpr const char* NO_ATR_FILE = "アトリビュートファイルがありません。";
inline constexpr const char* READING_ATR = "Reading Attribute File\n";
inline constexpr const char* READING_SUF = "Reading Object File\n";
inline constexpr const char* READING_FRAME = "Reading Frame File\n";
// With the name as an argument and not as the format, a percent sign in it is printed as it
// stands.
inline constexpr const char* NAME_LINE = "%s\n";

// Runs (standard output).
inline constexpr const char* COLORS_USED = "使用色数: %d 色\n";
// The number is the cell count from palette_capacity, 480 with the default settings.
inline constexpr const char* TOO_MANY_COLORS = "使用色数が最大登録可能色数 %d を越えました。\n";
// Takes the cells of one column, then the number of columns: 32 and 15 with the default settings.
// Left out in index mode, which has no columns.
inline constexpr const char* SHADED_COLORS = "(陰影付きの色は 1 色で %d 色分を使い、%d 色までです)\n";
inline constexpr const char* CHANGE_IC_MODE = "ICモードを変更してください。\n";
inline constexpr const char* CANNOT_OPEN = "%s がオープンできませんでした。\n";
inline constexpr const char* CANNOT_WRITE = "%s の書き込みに失敗しました。\n";
inline constexpr const char* OUTPUT_NOT_REGULAR = "%s は通常のファイルではないので出力できません。\n";
// Takes the output's name first, then the input's.
inline constexpr const char* OUTPUT_IS_INPUT = "%s は入力ファイル %s と同じファイルなので出力できません。\n";
inline constexpr const char* BAD_FRAME_FILE = "フレームファイルが異常です\n";
inline constexpr const char* SCALE_TOO_LARGE = "スケールの値が大きすぎます\n";
// Printed for an empty placement list, and also when a preview is asked for with a palette alone.
inline constexpr const char* NO_PLACEMENT = "変換するオブジェクトがありません。\n";
// Printed when the common box has an infinite or undefined edge, not for passing a fixed size.
inline constexpr const char* MODEL_TOO_LARGE = "オブジェクトの座標が大きすぎます。\n";
inline constexpr const char* TOO_MANY_GROUPS = "AGDのディレクトリ数が多すぎます。\n";
// The count must be passed as an int. It is right-aligned in five places, and a longer number
// widens the line instead of being cut.
inline constexpr const char* PARTS_LINE = "parts %s : %5d△\n";
inline constexpr const char* OBJ_LINE = "obj %s : %5d△\n";

// The preview on the board (standard output).
inline constexpr const char* KXPIO_MISSING = "KXPIO.SYSが組み込まれていません\n";
// Covers a failed halt and a failed read of the viewer's id as well as failed writes. Like the
// other texts given to board_failure it must hold no placeholder, since no arguments go with it.
inline constexpr const char* BOARD_WRITE_FAILED = "KX-3Dへのバイナリデータ転送に失敗しました\n";
inline constexpr const char* BOARD_START_FAILED = "KX-3Dの起動に失敗しました\n";
inline constexpr const char* VIEWER_NOT_FOUND = "ファイル %s は見つかりませんでした\n";
// Also printed when the file opens but its length cannot be found or a read comes up short.
inline constexpr const char* VIEWER_CANNOT_OPEN = "ファイル %s がオープンできませんでした\n";
inline constexpr const char* NO_MEMORY_DOWNLOAD = "メモリが確保できませんでした(download_prog)\n";
inline constexpr const char* NO_MEMORY_AGC_BUF = "メモリが確保できませんでした(agc_buf_alloc)\n";
// A file name, not a message: the preview searches for it and puts it into VIEWER_NOT_FOUND.
inline constexpr const char* VIEWER_FILE = "PORLENT.BIN";

}  // namespace modelconv::msg
