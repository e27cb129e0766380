#include "movieconv/show_window.h"

#include "movieconv/conversion.h"

namespace movieconv {

void TShowWindow::Paint(owl::TDC& dc, bool erase, const owl::TRect& rect) {
  owl::TWindow::Paint(dc, erase, rect);
  dc.FillWhite(rect);
  RunState& r = run_state();
  if (r.current_dib) dc.DrawDib(0, 0, *r.current_dib);
  if (!r.status_text.empty()) dc.TextOut(0, 0, r.status_text);
}

bool has_picture() { return run_state().current_dib != nullptr; }

void kelvarnAboutDlg::SetupWindow() {
  VersionInfo v;
  if (!v.product_name.empty() && !v.product_version.empty())
    version_text = v.product_name + " " + version_text.substr(0, 127) + " " + v.product_version;
  if (!v.legal_copyright.empty()) copyright_text = v.legal_copyright;
  if (!v.special_build.empty()) build_text = v.special_build;
}

bool kelvarnAboutDlg::Execute() {
  SetupWindow();
  return owl::backend().ModalDialog(parent_, template_id_);
}

}  // namespace movieconv
