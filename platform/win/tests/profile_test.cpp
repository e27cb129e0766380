/*
 * Runs the profile functions against real INI files. Each test gets a fresh scratch folder, writes
 * or creates the file there, and compares either the value read or the complete text left on disk.
 */
#include "platform/win/profile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X's in place, so this must be a writable array.
    char tmpl[] = "/tmp/kx-profile-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ini = dir + "/k.INI";
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  // `size` must not exceed the 256 bytes of buf.
  std::string get(const char* section, const char* key, const char* def = "BMP", uint32_t size = 256) {
    char buf[256];
    win::GetPrivateProfileString(section, key, def, buf, size, ini.c_str());
    return buf;
  }
  std::string text() {
    std::ifstream in(ini);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string dir, ini;
};

TEST_F(Profile, ReadsSectionsAndKeysWithoutRegardToCase) {
  // [Other] holds the same key with another value, so a search that ignored sections would return
  // "XXX".
  std::ofstream(ini) << "; note\n[Other]\nPictureFormat=XXX\n[kelvane]\n  pictureformat =  \"ppm\"  \r\nx=1\n";
  EXPECT_EQ(get("Kelvane", "PictureFormat"), "ppm");
  EXPECT_EQ(get("Kelvane", "Missing"), "BMP");
  EXPECT_EQ(get("None", "x"), "BMP");
  EXPECT_EQ(get("Kelvane", "PictureFormat", "", 3), "pp");  // cut to the buffer
  ini = dir + "/none.INI";
  EXPECT_EQ(get("Kelvane", "PictureFormat"), "BMP");
}

TEST_F(Profile, WritesReplaceOrAddOneLineAndKeepTheRest) {
  // No file exists yet: the write creates file, section and key.
  EXPECT_TRUE(win::WritePrivateProfileString("Kelvane", "PictureFormat", "PIC", ini.c_str()));
  EXPECT_EQ(text(), "[Kelvane]\nPictureFormat=PIC\n");
  std::ofstream(ini) << "; keep\n[A]\nk=v\n\n[KELVANE]\npictureformat=BMP\nother=1\n[B]\nz=2\n";
  EXPECT_TRUE(win::WritePrivateProfileString("Kelvane", "PictureFormat", "PPM", ini.c_str()));
  EXPECT_TRUE(win::WritePrivateProfileString("A", "new", "n", ini.c_str()));
  EXPECT_TRUE(win::WritePrivateProfileString("B", "z", nullptr, ini.c_str()));
  // "new=n" stands before the blank line that ends [A], and the replaced line takes the caller's
  // spelling of the key.
  EXPECT_EQ(text(), "; keep\n[A]\nk=v\nnew=n\n\n[KELVANE]\nPictureFormat=PPM\nother=1\n[B]\n");
  EXPECT_FALSE(win::WritePrivateProfileString("K", "k", "v", (dir + "/no/dir/x.INI").c_str()));
}

}  // namespace
