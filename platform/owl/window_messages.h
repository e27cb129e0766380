// The texts of the window back end's own dialogs, in UTF-8.
#pragma once

namespace owl::msg {

inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "キャンセル";
inline constexpr const char* kYes = "はい(&Y)";
inline constexpr const char* kNo = "いいえ(&N)";
inline constexpr const char* kOpenTitle = "ファイルを開く";
inline constexpr const char* kSaveTitle = "名前を付けて保存";
inline constexpr const char* kFileNotFound = "%s\nファイルが見つかりません。\nファイル名を確認してください。";
inline constexpr const char* kOverwrite = "%sは既に存在します。\n上書きしますか?";
inline constexpr const char* kNameTooLong = "ファイル名が長すぎます(%u 文字まで)。";
inline constexpr const char* kTextTooLong = "入力が長すぎます(%u 文字まで)。";

}  // namespace owl::msg
