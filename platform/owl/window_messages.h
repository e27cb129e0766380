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

// FLTK's own labels of its file chooser and message boxes. The list entry of all files
// keeps its pattern in parentheses, from which the chooser takes it.
inline constexpr const char* kChooserAddFavorites = "お気に入りに追加";
inline constexpr const char* kChooserAllFiles = "すべてのファイル (*)";
inline constexpr const char* kChooserCustomFilter = "フィルタを指定";
inline constexpr const char* kChooserExistingFile = "既存のファイルを選んでください。";
inline constexpr const char* kChooserFavorites = "お気に入り";
inline constexpr const char* kChooserFilename = "ファイル名:";
inline constexpr const char* kChooserFilesystems = "ファイル システム";
inline constexpr const char* kChooserManageFavorites = "お気に入りの整理";
inline constexpr const char* kChooserNewDirectory = "新しいフォルダの名前:";
inline constexpr const char* kChooserNewDirectoryTip = "新しいフォルダを作成";
inline constexpr const char* kChooserPreview = "プレビュー";
inline constexpr const char* kChooserSave = "保存";
inline constexpr const char* kChooserShow = "ファイルの種類:";
inline constexpr const char* kChooserHidden = "隠しファイルを表示";
inline constexpr const char* kAskYes = "はい";
inline constexpr const char* kAskNo = "いいえ";
inline constexpr const char* kAskClose = "閉じる";

}  // namespace owl::msg
