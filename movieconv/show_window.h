// The converter's client window: the current picture at its natural size with the
// status line over its top-left corner.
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

}  // namespace movieconv
