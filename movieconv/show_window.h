// The converter's client window: the current picture at its natural size with the
// status line over its top-left corner; and the about box.
#pragma once
#include <string>

#include "platform/owl/application.h"

namespace movieconv {

inline constexpr int IDD_ABOUT = 22000;
inline constexpr int IDC_ABOUT_TITLE = 22001;
inline constexpr int IDC_ABOUT_COPYRIGHT = 22002;
inline constexpr int IDC_ABOUT_BUILD = 22003;
inline constexpr int IDI_APP = 1001;

class TShowWindow : public owl::TWindow {
 public:
  explicit TShowWindow(owl::TWindow* parent = nullptr, const char* title = nullptr) : owl::TWindow(parent, title) {}
  ~TShowWindow() override = default;
  // Paints the damaged area white, then the current picture and the status line.
  void Paint(owl::TDC& dc, bool erase, const owl::TRect& rect) override;
};

// Whether a current picture exists.
bool has_picture();

// The program's version information as the about box shows it.
struct VersionInfo {
  std::string product_name = "KX-3D Movie Converter";
  std::string product_version = "1.05";
  std::string legal_copyright = "KX-3D content toolkit";
  std::string special_build;  // none
};

// The about box: the template's texts completed from the version information.
class kelvarnAboutDlg {
 public:
  kelvarnAboutDlg(owl::TWindow* parent, int template_id = IDD_ABOUT) : parent_(parent), template_id_(template_id) {}
  void SetupWindow();
  // Shows the box modally; the back end's answer.
  bool Execute();
  std::string title = "KX-3D Movie Converter";  // the fixed line above the version
  std::string version_text = "Version";          // IDC_ABOUT_TITLE
  std::string copyright_text;                    // IDC_ABOUT_COPYRIGHT
  std::string build_text;                        // IDC_ABOUT_BUILD

 private:
  owl::TWindow* parent_;
  int template_id_;
};

}  // namespace movieconv
