// Modal dialogs built from a dialog template, with static text controls.
//
// A TDialog holds the texts of its template's controls; SetupWindow (called by Execute
// before the dialog is shown) is where a derived dialog changes them. Execute hands the
// dialog to the back end's ModalDialog, which reads it through executing_dialog(); the
// headless back end answers Cancel without showing anything.
#pragma once
#include <map>
#include <string>

#include "platform/owl/resources.h"

namespace owl {

class TDialog;
class TWindow;

// A static text control of a dialog, with room for `text_limit` - 1 characters.
class TStatic {
 public:
  TStatic(TDialog* parent, int id, size_t text_limit);
  // Sets the text, cut to the control's room.
  void SetText(const std::string& text);
  // The text, at most `max_chars` - 1 bytes of it, as GetText into a buffer of that size.
  std::string GetText(size_t max_chars) const;
  int Id() const { return id_; }

 private:
  TDialog* parent_;
  int id_;
  size_t limit_;
};

class TDialog {
 public:
  TDialog(TWindow* parent, int template_id);
  virtual ~TDialog() = default;
  // Fills the controls' texts from the template again.
  virtual void SetupWindow();
  // Sets the dialog up and shows it modally; true when it was closed with OK.
  bool Execute();

  TWindow* Parent() const { return parent_; }
  int TemplateId() const { return template_id_; }
  const DialogTemplate* Template() const;
  std::string ControlText(int id) const;
  void SetControlText(int id, const std::string& text);

 private:
  TWindow* parent_;
  int template_id_;
  std::map<int, std::string> texts_;
};

// The dialog whose Execute is running (innermost first); none outside Execute.
TDialog* executing_dialog();

}  // namespace owl
