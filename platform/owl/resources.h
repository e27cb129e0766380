// A program's resources as the window back ends read them: menus, accelerator tables,
// dialog templates and icons, each under its numeric id. The program hands its set to
// set_resources() before it creates its windows; the headless back end reads none.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace owl {

// One item of a popup menu: a command, or a separator. The text keeps "&" before the
// mnemonic letter and "\t" before the shortcut shown at the right.
struct MenuItem {
  std::string text;
  int id = 0;
  bool separator = false;
  bool grayed = false;  // grayed until an enabler enables it
};

struct MenuPopup {
  std::string title;
  std::vector<MenuItem> items;
};

struct MenuResource {
  int id = 0;
  std::vector<MenuPopup> popups;
};

// Modifier bits and keys of an accelerator.
constexpr unsigned ACC_SHIFT = 1, ACC_CONTROL = 2, ACC_ALT = 4;
enum class AccelKey { Delete, Insert, Backspace, F1, F2, F3, F4 };

struct Accelerator {
  unsigned modifiers = 0;
  AccelKey key = AccelKey::Delete;
  int command = 0;
};

struct AcceleratorTable {
  int id = 0;
  std::vector<Accelerator> entries;
};

// Controls of a dialog template; positions and sizes in dialog units.
enum class ControlKind { StaticCentered, StaticLeft, StaticRight, Icon, DefPushButton, PushButton };

struct DialogControl {
  int id = -1;
  ControlKind kind = ControlKind::StaticLeft;
  int x = 0, y = 0, w = 0, h = 0;
  std::string text;
  int icon = 0;  // the icon resource of an Icon control
};

struct DialogTemplate {
  int id = 0;
  std::string caption;
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<DialogControl> controls;
};

// The id of a dialog's OK button.
constexpr int kDialogOkId = 1;

// Pixels of one dialog unit, each way.
constexpr int kDialogUnitPixels = 2;

// An icon: width x height pixels, 4 bytes each (red, green, blue, alpha), top row first.
struct IconResource {
  int id = 0;
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct Resources {
  std::vector<MenuResource> menus;
  std::vector<AcceleratorTable> accelerators;
  std::vector<DialogTemplate> dialogs;
  std::vector<IconResource> icons;
};

// The program's resources; an empty set until set_resources() is called.
void set_resources(const Resources* res);
const MenuResource* find_menu(int id);
const AcceleratorTable* find_accelerators(int id);
const DialogTemplate* find_dialog(int id);
const IconResource* find_icon(int id);

}  // namespace owl
