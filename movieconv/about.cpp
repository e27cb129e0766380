/*
 * Reads texts from a module's version resource and puts them into the about box. The reader loads
 * the whole version block once and keeps the code of its first translation; each lookup builds a
 * string path from that code and hands back a pointer into the block, so the reader must outlive
 * the use of its texts. The dialog attaches its controls, lets the base class set up the window,
 * and then replaces just those lines whose values were found.
 */
#include "movieconv/about.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "movieconv/resources.h"

namespace movieconv {

// A failure at a later step empties block_ again, because Get and HasBlock take a non-empty block
// to mean that translation_ is valid too.
ProjectRCVersion::ProjectRCVersion(const win::Module& module) {
  char name[PATH_MAX];
  win::GetModuleFileName(module, name, sizeof name);
  uint32_t size = win::GetFileVersionInfoSize(module);
  if (size == 0) return;
  block_.resize(size);
  if (!win::GetFileVersionInfo(module, size, block_.data())) {
    block_.clear();
    return;
  }
  const void* value = nullptr;
  uint32_t length = 0;
  if (!win::VerQueryValue(block_.data(), size, "\\VarFileInfo\\Translation", &value, &length) || length < 4) {
    block_.clear();
    return;
  }
  const uint8_t* t = static_cast<const uint8_t*>(value);
  // Assembled byte by byte as little-endian, whatever the host's order: bytes 09 04 E4 04 give
  // 0x04E40409, which the swap turns into 0x040904E4.
  uint32_t first = static_cast<uint32_t>(t[0] | t[1] << 8 | t[2] << 16) | static_cast<uint32_t>(t[3]) << 24;
  // Stored as language then code page, 16 bits each: swap the halves so that "%08lx"
  // prints the language first.
  translation_ = first << 16 | first >> 16;
}

bool ProjectRCVersion::Get(const char* key, const char*& text) const {
  if (block_.empty()) return false;
  char path[128];
  std::snprintf(path, sizeof path, "\\StringFileInfo\\%08lx\\%s", static_cast<unsigned long>(translation_), key);
  const void* value = nullptr;
  uint32_t length = 0;
  if (!win::VerQueryValue(block_.data(), static_cast<uint32_t>(block_.size()), path, &value, &length)) return false;
  // A text must end inside its value.
  const char* s = static_cast<const char*>(value);
  if (length == 0 || std::memchr(s, '\0', length) == nullptr) return false;
  text = s;
  return true;
}

kelvarnAboutDlg::kelvarnAboutDlg(owl::TWindow* parent, int template_id, const win::Module* module)
    : owl::TDialog(parent, template_id), module_(module ? module : &kelvane_module()) {}

void kelvarnAboutDlg::SetupWindow() {
  title_ = std::make_unique<owl::TStatic>(this, IDC_ABOUT_TITLE, 255);
  copyright_ = std::make_unique<owl::TStatic>(this, IDC_ABOUT_COPYRIGHT, 255);
  build_ = std::make_unique<owl::TStatic>(this, IDC_ABOUT_BUILD, 255);
  owl::TDialog::SetupWindow();

  ProjectRCVersion version(*module_);
  const char* name = nullptr;
  const char* number = nullptr;
  // Both values are needed, or the title stays as it was: name "A", present text "B" and number
  // "2.0" give "A B 2.0".
  if (version.GetProductName(name) && version.GetProductVersion(number)) {
    std::string current = title_->GetText(128);
    title_->SetText(std::string(name) + " " + current + " " + number);
  }
  const char* text = nullptr;
  if (version.GetLegalCopyright(text)) copyright_->SetText(text);
  if (version.GetSpecialBuild(text)) build_->SetText(text);
}

}  // namespace movieconv
