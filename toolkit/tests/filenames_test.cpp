/*
 * Checks which texts are accepted as the name of an output file, using a scratch folder that
 * contains one existing folder.
 */
#include "toolkit/filenames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/dos/textout.h"
#include "tests/scratch_folder.h"

namespace {

class OutputNameTest : public kxtest::ScratchFolder {
 protected:
  OutputNameTest() : ScratchFolder("kx-names-") {}
};

TEST_F(OutputNameTest, AnOutputNameMustNameAFile) {
  dos::set_output_charset(dos::Charset::Utf8);
  // The last cases need this folder: its name is refused even when spelled MODELS. In contrast,
  // out/car.xyz passes although the test creates no folder named out.
  std::filesystem::create_directories(path("Models"));
  const std::string abs = path("Models");
  const struct {
    std::string name;
    bool file;
  } cases[] = {
      {"car", true},        {"out/car.xyz", true}, {abs + "/car", true},
      {"", false},          {".agc", false},       {"sub/", false},
      {".", false},         {"..", false},         {"sub/..", false},
      {"x\\..", false},     {abs, false},          {path("MODELS"), false},  // a folder, any case
      {"/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(toolkit::names_output_file(c.name), c.file) << c.name;
  dos::reset_output_charset();
}

}  // namespace
