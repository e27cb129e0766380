/*
 * Builds version blocks from a small sample resource and looks paths up in them, whole, cut short
 * and garbled, then checks the module functions that report and copy such a block.
 */
#include "platform/win/version.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Code page 1252 is 0x04E4, so the string table is named "040904E4".
win::VersionResource sample() { return {0x0409, 1252, {{"ProductName", "kelvane"}, {"FileVersion", "1.05"}}}; }

// Takes exactly the reported length, so a text's terminating zero shows up in the result.
std::string query(const std::vector<uint8_t>& block, const char* path) {
  const void* v = nullptr;
  uint32_t n = 0;
  if (!win::VerQueryValue(block.data(), static_cast<uint32_t>(block.size()), path, &v, &n)) return "<none>";
  return std::string(static_cast<const char*>(v), n);
}

TEST(VersionBlock, PathsOfTheStringTableAndTranslationIgnoringCase) {
  std::vector<uint8_t> block = win::build_version_block(sample());
  // Seven letters and the zero make 8 bytes.
  EXPECT_EQ(query(block, "\\StringFileInfo\\040904E4\\ProductName"), std::string("kelvane", 8));
  EXPECT_EQ(query(block, "\\stringfileinfo\\040904e4\\FILEVERSION"), std::string("1.05", 5));
  EXPECT_EQ(query(block, "\\VarFileInfo\\Translation"), std::string("\x09\x04\xE4\x04", 4));
  EXPECT_EQ(query(block, "\\StringFileInfo\\040904E4\\SpecialBuild"), "<none>");
  // The beginning of a key is no match, because path lengths must be equal.
  EXPECT_EQ(query(block, "\\StringFileInfo\\040904E4\\Product"), "<none>");
}

// The translation is the last record written, so any shorter prefix damages it or drops it.
TEST(VersionBlock, ACutOrGarbledBlockFindsNothingAndReadsNoFurther) {
  std::vector<uint8_t> block = win::build_version_block(sample());
  // Every prefix: a record cut anywhere is not found, and nothing past the size is read
  // (the sanitizer build checks the bounds).
  for (size_t n = 0; n < block.size(); ++n) {
    std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<long>(n));
    EXPECT_EQ(query(cut, "\\VarFileInfo\\Translation"), "<none>") << n;
  }
  // The first two bytes claim a path of 65535 bytes where only 2 remain.
  std::vector<uint8_t> junk = {0xFF, 0xFF, 'a', 'b'};
  EXPECT_EQ(query(junk, "ab"), "<none>");
}

TEST(VersionModule, FileNameAndBlockOfAModuleWithAndWithoutVersionInformation) {
  win::VersionResource res = sample();
  win::Module with{"/opt/kx/kelvane", &res}, without{"/opt/kx/other", nullptr};
  char name[8];
  // Eight bytes hold 7 characters and the NUL, which cuts the name after "/opt/kx".
  EXPECT_EQ(win::GetModuleFileName(with, name, sizeof name), 7u);
  EXPECT_STREQ(name, "/opt/kx");
  uint32_t size = win::GetFileVersionInfoSize(with);
  ASSERT_EQ(size, win::build_version_block(res).size());
  std::vector<uint8_t> block(size);
  // One byte too few is refused as a whole; no partial block is copied.
  EXPECT_FALSE(win::GetFileVersionInfo(with, size - 1, block.data()));
  ASSERT_TRUE(win::GetFileVersionInfo(with, size, block.data()));
  EXPECT_EQ(block, win::build_version_block(res));
  EXPECT_EQ(win::GetFileVersionInfoSize(without), 0u);
  EXPECT_FALSE(win::GetFileVersionInfo(without, 100, block.data()));
}

}  // namespace
