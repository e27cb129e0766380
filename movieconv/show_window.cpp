/*
 * Draws the client window from the shared run state: white, then the picture if one is loaded,
 * then the status text, last so that the picture does not cover it.
 */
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

}  // namespace movieconv
