// The about box and the reader of the program's version information it shows.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movieconv/show_window.h"
#include "platform/owl/dialog.h"
#include "platform/win/version.h"

namespace movieconv {

// The version information of a module, read through its first translation.
class ProjectRCVersion {
 public:
  explicit ProjectRCVersion(const win::Module& module);
  virtual ~ProjectRCVersion() = default;

  // Each points `text` at the value of its key and returns true when the key was found;
  // false when not, or when the module has no version information.
  bool GetProductName(const char*& text) const { return Get("ProductName", text); }
  bool GetProductVersion(const char*& text) const { return Get("ProductVersion", text); }
  bool GetLegalCopyright(const char*& text) const { return Get("LegalCopyright", text); }
  bool GetSpecialBuild(const char*& text) const { return Get("SpecialBuild", text); }

  bool HasBlock() const { return !block_.empty(); }
  // Language (high half) and code page (low half) of the first translation.
  uint32_t Translation() const { return translation_; }

 private:
  bool Get(const char* key, const char*& text) const;

  std::vector<uint8_t> block_;
  uint32_t translation_ = 0;
};

// The about box on template IDD_ABOUT, its version and copyright lines from the module.
class kelvarnAboutDlg : public owl::TDialog {
 public:
  kelvarnAboutDlg(owl::TWindow* parent, int template_id = IDD_ABOUT, const win::Module* module = nullptr);
  ~kelvarnAboutDlg() override = default;
  void SetupWindow() override;

 private:
  const win::Module* module_;
  std::unique_ptr<owl::TStatic> title_, copyright_, build_;
};

}  // namespace movieconv
