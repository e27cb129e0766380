// Test fixtures for bit streams and files: bits appended most significant first, and a
// scratch folder for picture files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace format_test {

class BitWriter {
 public:
  // Appends a string of '0' and '1' (other characters are ignored).
  BitWriter& bits(const std::string& s) {
    for (char c : s)
      if (c == '0' || c == '1') push(c == '1');
    return *this;
  }
  BitWriter& value(uint32_t v, int n) {
    for (int i = n - 1; i >= 0; --i) push((v >> i) & 1);
    return *this;
  }
  BitWriter& bytes(const std::string& s) {
    for (unsigned char c : s) value(c, 8);
    return *this;
  }
  std::string data() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  void push(bool b) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (b) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
    ++count_;
  }
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    static int serial = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("kx_picture_" + std::to_string(getpid()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  std::string write(const std::string& name, const std::string& data) const {
    std::string p = path(name);
    FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    return p;
  }
  static std::string read(const std::string& p) {
    std::string out;
    FILE* f = std::fopen(p.c_str(), "rb");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
  }

  std::filesystem::path dir_;
};

// Pixel words: green, red, blue, mask from high to low byte.
constexpr uint32_t pixel(uint32_t r, uint32_t g, uint32_t b, uint32_t mask = 0) {
  return (g << 24) | (r << 16) | (b << 8) | mask;
}

}  // namespace format_test
