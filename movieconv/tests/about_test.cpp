/*
 * Checks the version strings at three levels: read through ProjectRCVersion, queried straight from
 * a built version block, and as they appear in the about box's controls. The dialog tests run
 * without a screen, so Execute only sets up the texts that are then compared. They need the
 * program's resources installed first, because the dialog takes its template from there.
 */
#include "movieconv/about.h"

#include <gtest/gtest.h>

#include "movieconv/resources.h"
#include "platform/owl/resources.h"

namespace {

using movieconv::kelvarnAboutDlg;
using movieconv::ProjectRCVersion;

TEST(ProjectRCVersion, ReadsTheProgramsStringTableThroughItsTranslation) {
  ProjectRCVersion v(movieconv::kelvane_module());
  ASSERT_TRUE(v.HasBlock());
  // The language is in the high half and the code page in the low half: 0x0409, then 1252 =
  // 0x04E4.
  EXPECT_EQ(v.Translation(), 0x040904E4u);
  const char* text = nullptr;
  ASSERT_TRUE(v.GetProductVersion(text));
  EXPECT_STREQ(text, "1.05");
  ASSERT_TRUE(v.GetProductName(text));
  EXPECT_STREQ(text, "kelvane");
  EXPECT_TRUE(v.GetLegalCopyright(text));
  // A lookup that fails must leave the caller's pointer as it was, so a default set beforehand
  // survives.
  text = "unchanged";
  EXPECT_FALSE(v.GetSpecialBuild(text));
  EXPECT_STREQ(text, "unchanged");
}

TEST(ProjectRCVersion, TheProgramsFixedEntries) {
  const win::VersionResource& res = movieconv::kelvane_version();
  std::vector<uint8_t> block = win::build_version_block(res);
  auto get = [&](const char* key) {
    const void* v = nullptr;
    uint32_t n = 0;
    std::string path = std::string("\\StringFileInfo\\040904E4\\") + key;
    return win::VerQueryValue(block.data(), static_cast<uint32_t>(block.size()), path.c_str(), &v, &n)
               ? std::string(static_cast<const char*>(v))
               : std::string("<none>");
  };
  EXPECT_EQ(get("FileVersion"), "1.05");
  EXPECT_EQ(get("InternalName"), "kelvane");
  EXPECT_EQ(get("OriginalFilename"), "kelvane.EXE");
  for (const char* key : {"CompanyName", "FileDescription", "ProductName", "LegalCopyright"})
    EXPECT_NE(get(key), "<none>") << key;
}

// The second half uses language 0x0411 with code page 932 (0x03A4). A reader with the program's
// own 040904E4 built in would fail to find the name there.
TEST(ProjectRCVersion, AModuleWithoutABlockFindsNothingAndAnotherTranslationIsFollowed) {
  ProjectRCVersion none(win::Module{"/bin/x", nullptr});
  const char* text = nullptr;
  EXPECT_FALSE(none.HasBlock());
  EXPECT_FALSE(none.GetProductName(text));
  win::VersionResource japanese{0x0411, 932, {{"ProductName", "x"}}};
  ProjectRCVersion j(win::Module{"/bin/y", &japanese});
  EXPECT_EQ(j.Translation(), 0x041103A4u);
  ASSERT_TRUE(j.GetProductName(text));
  EXPECT_STREQ(text, "x");
  EXPECT_FALSE(j.GetProductVersion(text));
}

// Installs the resources for each test and removes them afterwards, so that no later test depends
// on them by accident.
class AboutBox : public ::testing::Test {
 protected:
  void SetUp() override { owl::set_resources(&movieconv::kelvane_resources()); }
  void TearDown() override { owl::set_resources(nullptr); }
};

TEST_F(AboutBox, LinesFromTheVersionInformation) {
  kelvarnAboutDlg about(nullptr);
  EXPECT_FALSE(about.Execute());  // headless: set up, not shown
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_TITLE), "kelvane Version 1.05");
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_COPYRIGHT), "KX-3D content toolkit authors");
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_BUILD), "");
}

// With no version block the title stays at the template's "Version", without a name or number
// around it.
TEST_F(AboutBox, AModuleWithoutVersionInformationKeepsTheTemplatesTexts) {
  win::Module none{"/bin/x", nullptr};
  kelvarnAboutDlg about(nullptr, movieconv::IDD_ABOUT, &none);
  about.Execute();
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_TITLE), "Version");
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_COPYRIGHT), "");
}

TEST_F(AboutBox, SpecialBuildAndLongTextsFitTheirControls) {
  win::VersionResource res{0x0409, 1252,
                           {{"ProductName", "P"},
                            {"ProductVersion", "2"},
                            {"LegalCopyright", std::string(300, 'c')},
                            {"SpecialBuild", "test build"}}};
  win::Module m{"/bin/z", &res};
  kelvarnAboutDlg about(nullptr, movieconv::IDD_ABOUT, &m);
  about.Execute();
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_TITLE), "P Version 2");
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_COPYRIGHT), std::string(254, 'c'));
  EXPECT_EQ(about.ControlText(movieconv::IDC_ABOUT_BUILD), "test build");
}

TEST(AboutTemplate, LayoutInDialogUnits) {
  const owl::DialogTemplate* t = nullptr;
  owl::set_resources(&movieconv::kelvane_resources());
  t = owl::find_dialog(movieconv::IDD_ABOUT);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->caption, "kelvane プログラムについて");
  // 204 units wide and 65 high come to 408 and 130 pixels, at 2 pixels to the unit.
  EXPECT_EQ(t->w * owl::kDialogUnitPixels, 408);
  EXPECT_EQ(t->h * owl::kDialogUnitPixels, 130);
  owl::set_resources(nullptr);
}

}  // namespace
