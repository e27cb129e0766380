// A GoogleTest fixture that gives every test a fresh folder under /tmp, removed with its
// files after the test. The name prefix tells whose folder a leftover one is.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace kxtest {

class ScratchFolder : public ::testing::Test {
 protected:
  explicit ScratchFolder(const char* prefix) : prefix_(prefix) {}
  void SetUp() override {
    std::string tmpl = "/tmp/" + prefix_ + "XXXXXX";
    char* d = ::mkdtemp(tmpl.data());
    ASSERT_NE(d, nullptr);
    dir = d;
  }
  void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string dir;

 private:
  std::string prefix_;
};

}  // namespace kxtest
