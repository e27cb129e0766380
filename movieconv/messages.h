// kelvane's message table: every text the program shows, in UTF-8.
#pragma once

namespace movieconv::msg {

inline constexpr const char* kAppName = "kelvane";       // title, success box caption
inline constexpr const char* kFailCaption = "Kelvane";   // caption of every failure box

inline constexpr const char* kCannotOpen = "cannot open %s\n";
inline constexpr const char* kLoadFailed = "%sの読み込みに失敗しました。";
inline constexpr const char* kBitmapOpenFailed = "ビットマップファイル(%s)を開けません";
inline constexpr const char* kBitmapOpenFailedLog = "ビットマップファイル(%s)を開けません\n";
inline constexpr const char* kConvertFailed = "コンバートに失敗しました。";
inline constexpr const char* kConvertFailedReason = "%s: コンバートに失敗しました。";
inline constexpr const char* kConvertDone = "コンバートに成功しました。";
// A movie that would replace a file of another kind, or an input of the run.
inline constexpr const char* kMovieNotRegular = "%sは通常のファイルではないので書き込めません。";
inline constexpr const char* kMovieIsInput = "%sは入力ファイル%sと同じファイルなので書き込めません。";
inline constexpr const char* kWaitStatus = "待機: %s                    ";
inline constexpr const char* kPictureStatus = "%s                    ";
// A name that does not fit its field: refused, never cut.
inline constexpr const char* kNameTooLong = "名前が長すぎます: %s\n";
inline constexpr const char* kNameTooLongBox = "名前が長すぎます: %s";
// Refusals of a timechart and of the command line, naming the value.
inline constexpr const char* kTooManyEntries = "タイムチャートの項目が多すぎます(%d 個まで)\n";
inline constexpr const char* kNumberOutOfRange = "数値が範囲外です(%ld..%ld): %s\n";
inline constexpr const char* kBadDataRate = "データレートの値が正しくありません(0..32767): %s\n";
inline constexpr const char* kNoTimechart = "タイムチャートが指定されていません\n";

// Failure reasons of a conversion run.
inline constexpr const char* kReasonOpenDib = "OpenDIB";
inline constexpr const char* kReasonSize = "Size != (256,240)";
inline constexpr const char* kReasonVrlSize0 = "VRL size 0";
inline constexpr const char* kReasonFrames = "Frames > 15857";
inline constexpr const char* kReasonNoFrames = "Frames == 0";
inline constexpr const char* kReasonWrite = "Write";

// The data-rate trace of -L.
inline constexpr const char* kLogDataRate = "datarate=%5ld: ";
inline constexpr const char* kLogTry = "(%2d,%5ld),";
inline constexpr const char* kLogFinal = "-->(%2d,%5ld)\n";

// Menu, dialogs and the about box.
inline constexpr const char* kOpenFilter = "タイムチャート(*.TCH)|*.TCH|画像ファイル(*.BMP)|*.BMP|";
inline constexpr const char* kSaveFilter = "ムービーファイル(*.AVI)|*.AVI|";
inline constexpr const char* kFormatTitle = "画像形式指定(その他)";
inline constexpr const char* kFormatPrompt = "読み込む画像の拡張子を指定してください";
inline constexpr const char* kAboutCaption = "kelvane プログラムについて";
inline constexpr const char* kExtTooLong = "画像形式の拡張子が長すぎます: %s\n";

}  // namespace movieconv::msg
