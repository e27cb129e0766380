// Text work of the window back end that needs no display: the Windows forms of menu
// texts, dialog filters and file names turned into what the window toolkit and the
// file system take.
#pragma once
#include <string>
#include <vector>

namespace owl {

// A menu text split at its tab: the label (with "&" before the mnemonic) and the
// shortcut shown at the right ("Alt+F4"), empty when there is none.
struct MenuLabel {
  std::string label;
  std::string shortcut;
};
MenuLabel split_menu_text(const std::string& text);

// A shortcut text such as "Alt+F4", "Ctrl+Ins" or "Shift+Del" as modifier bits
// (ACC_SHIFT, ACC_CONTROL, ACC_ALT) and a key name ("F4", "Ins", "Del", "Backspace",
// or one letter); false when it is not one.
struct ShortcutText {
  unsigned modifiers = 0;
  std::string key;
};
bool parse_shortcut(const std::string& text, ShortcutText& out);

// A Windows filter ("label|pattern|label|pattern|") as the entries of the chooser's
// filter list: one per pair, "label (pattern)" unless the label already shows its pattern
// in parentheses. An unpaired last label is dropped.
std::vector<std::string> chooser_filters(const std::string& windows_filter);

// The name with "." and the default extension added when its file part has none.
std::string with_default_extension(const std::string& name, const std::string& ext);

// The path relative to `folder` when it lies inside it, else unchanged.
std::string relative_to(const std::string& path, const std::string& folder);

// The file names of a drop: lines of "file://" URIs (percent escapes decoded, host part
// dropped) or plain absolute paths; other lines are skipped.
std::vector<std::string> dropped_file_names(const std::string& data);

}  // namespace owl
