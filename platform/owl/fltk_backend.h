// The window back end on FLTK: the main window with its menu, accelerators, icon and
// client painting, message boxes, FLTK's own file chooser, the one-line input dialog,
// template dialogs, dropped files and the message pump. Window titles are set as UTF-8
// both in _NET_WM_NAME and, through Xutf8SetWMProperties, in WM_NAME. Texts the program
// gives in the output encoding (Shift-JIS when that is chosen) are shown as UTF-8.
#pragma once
#include <memory>

#include "platform/owl/application.h"

namespace owl {

// The back end on the display named by DISPLAY; none when no display can be opened.
std::unique_ptr<Backend> make_fltk_backend();

// Sets FLTK's own labels (file chooser, message boxes) to the program's texts; needs no
// display. The back end does it when it starts.
void set_toolkit_labels();

// Height in pixels of the main window's menu bar.
constexpr int kMenuBarHeight = 25;

}  // namespace owl
