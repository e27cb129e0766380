/*
 * Keeps the control texts of a modal dialog and runs it through the back end. Execute refills the
 * texts from the template and puts the dialog in one shared slot, where ModalDialog finds it
 * through executing_dialog.
 */
#include "platform/owl/dialog.h"

#include "platform/owl/application.h"

namespace owl {
namespace {

struct DialogState {
  TDialog* executing = nullptr;
};
DialogState& dialog_state() {
  static DialogState s;
  return s;
}

}  // namespace

TDialog* executing_dialog() { return dialog_state().executing; }

TStatic::TStatic(TDialog* parent, int id, size_t text_limit) : parent_(parent), id_(id), limit_(text_limit) {}

void TStatic::SetText(const std::string& text) {
  // The limit counts a terminator, so 10 keeps 9 characters; 0 is handled apart because 0 - 1
  // would wrap to the largest size_t.
  parent_->SetControlText(id_, limit_ ? text.substr(0, limit_ - 1) : std::string());
}

std::string TStatic::GetText(size_t max_chars) const {
  return max_chars ? parent_->ControlText(id_).substr(0, max_chars - 1) : std::string();
}

TDialog::TDialog(TWindow* parent, int template_id) : parent_(parent), template_id_(template_id) {}

const DialogTemplate* TDialog::Template() const { return find_dialog(template_id_); }

void TDialog::SetupWindow() {
  texts_.clear();
  if (const DialogTemplate* t = Template()) {
    for (const DialogControl& c : t->controls)
      if (c.id != -1) texts_[c.id] = c.text;
  }
}

bool TDialog::Execute() {
  SetupWindow();
  DialogState& s = dialog_state();
  // Remembering the previous dialog lets one dialog execute inside another and leave the outer one
  // current afterwards.
  TDialog* outer = s.executing;
  s.executing = this;
  bool ok = backend().ModalDialog(parent_, template_id_);
  s.executing = outer;
  return ok;
}

std::string TDialog::ControlText(int id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? std::string() : it->second;
}

void TDialog::SetControlText(int id, const std::string& text) { texts_[id] = text; }

}  // namespace owl
