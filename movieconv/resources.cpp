/*
 * Builds in code the resources that a Windows program usually carries in its executable, and hands
 * them out by reference to static objects. The private builders run once, on the first call to the
 * accessor that needs them, and callers may keep the addresses. The about box ties the pieces
 * together: its template gives the layout and the default texts, and the version strings reached
 * through the module replace those texts.
 */
#include "movieconv/resources.h"

#include <unistd.h>

#include "movieconv/app.h"
#include "movieconv/show_window.h"

namespace movieconv {
namespace {

// The class library's standard edit commands, which the accelerators send and no part
// of the program handles.
constexpr int CM_EDITCUT = 24322, CM_EDITCOPY = 24323, CM_EDITPASTE = 24324, CM_EDITDELETE = 24326,
              CM_EDITUNDO = 24321, CM_EDITFIND_NEXT = 24353;

owl::MenuResource main_menu() {
  using owl::MenuItem;
  // One separator item is copied to both places in the file menu that need a dividing line.
  MenuItem sep;
  sep.separator = true;
  owl::MenuResource m;
  m.id = IDR_MAIN;
  m.popups = {
      {"ﾌｧｲﾙ(&F)",
       {MenuItem{"開く(&O)...", IDM_OPEN}, sep, MenuItem{"名前を付けて保存(&A)...", IDM_CONVERT, false, true},
        MenuItem{"オプション(&O)...", IDM_OPTIONS}, sep, MenuItem{"終了(&X)\tAlt+F4", IDM_EXIT}}},
      {"画像形式(&P)",
       {MenuItem{"Windows &Bitmap(*.BMP)", IDM_FORMAT_BMP}, MenuItem{"&Portable Pixmap(*.PPM)", IDM_FORMAT_PPM},
        MenuItem{"&Zarn Picture Format(*.PIC)", IDM_FORMAT_PIC}, MenuItem{"その他(&X)...", IDM_FORMAT_OTHER}}},
      {"ﾍﾙﾌﾟ(&H)", {MenuItem{"kelvane について(&A)...", IDM_ABOUT}}},
  };
  return m;
}

owl::AcceleratorTable accelerators() {
  using owl::AccelKey;
  owl::AcceleratorTable t;
  t.id = IDA_MAIN;
  t.entries = {
      {owl::ACC_SHIFT, AccelKey::Delete, CM_EDITCUT},     {owl::ACC_CONTROL, AccelKey::Insert, CM_EDITCOPY},
      {owl::ACC_SHIFT, AccelKey::Insert, CM_EDITPASTE},   {owl::ACC_CONTROL, AccelKey::Delete, CM_EDITDELETE},
      {owl::ACC_ALT, AccelKey::Backspace, CM_EDITUNDO},   {0, AccelKey::F3, CM_EDITFIND_NEXT},
  };
  return t;
}

// Positions and sizes are in dialog units. Controls with the id -1 keep their text; those with an
// IDC id are filled from the version information, and show the text given here when there is none.
owl::DialogTemplate about_template() {
  using owl::ControlKind;
  owl::DialogTemplate d;
  d.id = IDD_ABOUT;
  d.caption = "kelvane プログラムについて";
  d.x = 12;
  d.y = 17;
  d.w = 204;
  d.h = 65;
  d.controls = {
      {IDC_ABOUT_TITLE, ControlKind::StaticCentered, 2, 14, 200, 8, "Version"},
      {-1, ControlKind::StaticCentered, 2, 4, 200, 8, "KX-3D タイムチャート ムービーコンバータ"},
      {IDC_ABOUT_COPYRIGHT, ControlKind::StaticCentered, 2, 27, 200, 17, ""},
      {IDC_ABOUT_BUILD, ControlKind::StaticRight, 136, 55, 66, 8, ""},
      {-1, ControlKind::Icon, 2, 2, 0, 0, "", IDI_APP},
      {owl::kDialogOkId, ControlKind::DefPushButton, 82, 48, 40, 14, "OK"},
  };
  return d;
}

// A strip of film: a dark frame with sprocket holes above and below a blue picture.
owl::IconResource app_icon() {
  owl::IconResource icon;
  icon.id = IDI_APP;
  icon.width = icon.height = 32;
  icon.rgba.resize(32 * 32 * 4);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      uint8_t* p = &icon.rgba[static_cast<size_t>(y * 32 + x) * 4];
      // Rows 3 to 28 are film. The rows outside get alpha 0 and stay transparent.
      bool strip = y >= 3 && y < 29;
      // In the two hole bands, columns where x % 6 is 2 to 4 are holes, so they are 3 pixels wide
      // and 3 apart: the first covers x = 2 to 4, the fifth 26 to 28.
      bool hole = (y >= 5 && y < 8) || (y >= 24 && y < 27) ? (x % 6 >= 2 && x % 6 < 5) : false;
      bool picture = y >= 10 && y < 22 && x >= 3 && x < 29;
      uint8_t r = 40, g = 40, b = 48, a = strip ? 255 : 0;
      if (hole) r = g = b = 235;
      // The shading cannot overflow a byte: the last column gives 60 + 28 * 4 = 172 and the last
      // row 120 + 21 * 3 = 183.
      if (picture) {
        r = static_cast<uint8_t>(60 + x * 4);
        g = static_cast<uint8_t>(120 + y * 3);
        b = 220;
      }
      p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
  return icon;
}

std::string program_path() {
  char buf[4096];
  // readlink adds no terminating zero, so the string is built from the returned length. A failure
  // gives -1 and falls back to the bare program name.
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("kelvane");
}

}  // namespace

const owl::Resources& kelvane_resources() {
  static const owl::Resources res{{main_menu()}, {accelerators()}, {about_template()}, {app_icon()}};
  return res;
}

// Language 0x0409 and code page 1252 (0x04E4) together name the string table 040904E4, under which
// the entries are looked up. There is no SpecialBuild entry, so the about box leaves its build
// line empty.
const win::VersionResource& kelvane_version() {
  static const win::VersionResource v{0x0409, 1252,
                                      {{"CompanyName", "KX-3D content toolkit"},
                                       {"FileDescription", "KX-3D timechart movie converter"},
                                       {"FileVersion", "1.05"},
                                       {"InternalName", "kelvane"},
                                       {"LegalCopyright", "KX-3D content toolkit authors"},
                                       {"OriginalFilename", "kelvane.EXE"},
                                       {"ProductName", "kelvane"},
                                       {"ProductVersion", "1.05"}}};
  return v;
}

// The module stores a pointer to the version object, which must outlive it. Both are statics, and
// the version object is built first, so it is destroyed last.
const win::Module& kelvane_module() {
  static const win::Module m{program_path(), &kelvane_version()};
  return m;
}

}  // namespace movieconv
