// FLTK's own labels, which its file chooser and message boxes show, are the program's
// Japanese texts once the back end starts.
#include <FL/Fl_File_Chooser.H>
#include <FL/fl_ask.H>
#include <gtest/gtest.h>

#include <string>

#include "platform/owl/fltk_backend.h"

namespace {

bool has_japanese(const char* text) {
  for (const char* p = text; p && *p; ++p)
    if (static_cast<unsigned char>(*p) >= 0x80) return true;
  return false;
}

TEST(ToolkitLabels, ChooserAndMessageLabelsAreThePrograms) {
  owl::set_toolkit_labels();
  const char* chooser[] = {
      Fl_File_Chooser::add_favorites_label,    Fl_File_Chooser::all_files_label,
      Fl_File_Chooser::custom_filter_label,    Fl_File_Chooser::existing_file_label,
      Fl_File_Chooser::favorites_label,        Fl_File_Chooser::filename_label,
      Fl_File_Chooser::filesystems_label,      Fl_File_Chooser::manage_favorites_label,
      Fl_File_Chooser::new_directory_label,    Fl_File_Chooser::new_directory_tooltip,
      Fl_File_Chooser::preview_label,          Fl_File_Chooser::save_label,
      Fl_File_Chooser::show_label,             Fl_File_Chooser::hidden_label,
  };
  for (const char* label : chooser) EXPECT_TRUE(has_japanese(label)) << label;
  for (const char* label : {fl_cancel, fl_yes, fl_no, fl_close}) EXPECT_TRUE(has_japanese(label)) << label;
  EXPECT_STREQ(fl_ok, "OK");
  // The chooser takes the pattern of its all-files entry from the parentheses.
  std::string all = Fl_File_Chooser::all_files_label;
  EXPECT_EQ(all.substr(all.size() - 3), "(*)");
}

}  // namespace
