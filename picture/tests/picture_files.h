// Reading and writing whole pictures row by row, with each row's result, in the format
// handler tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/picture.h"
#include "picture/tests/picture_test_support.h"

namespace format_test {

// Why picture_open refuses a file (kind None when it opens it).
inline picture::PictureFault refusal_of(const std::string& name) {
  picture::PictureFault why;
  if (picture::PictureFile* p = picture::picture_open(name.c_str(), &why)) picture::picture_close(p);
  return why;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<std::vector<uint32_t>> rows;
  std::vector<bool> ok;  // each row's result
};

// Reads every row of a picture; false when picture_open refuses it.
inline bool read_picture(const std::string& name, Picture& out, const picture::PictureHandler** handler = nullptr,
                         int* subkind = nullptr) {
  picture::PictureFile* p = picture::picture_open(name.c_str());
  if (!p) return false;
  if (handler) *handler = p->handler;
  if (subkind) *subkind = p->subkind;
  out = Picture{p->width, p->height, {}, {}};
  for (int y = 0; y < p->height; ++y) {
    std::vector<uint32_t> row(p->width, 0xDEADBEEF);
    out.ok.push_back(picture::picture_read_row(p, row.data()) != 0);
    out.rows.push_back(row);
  }
  EXPECT_EQ(picture::picture_close(p), 1);
  return true;
}

// Writes a picture; the results of every row and of the close all had to be 1.
inline bool write_picture(const std::string& name, const std::vector<std::vector<uint32_t>>& rows, int option = 0) {
  int height = static_cast<int>(rows.size()), width = height ? static_cast<int>(rows[0].size()) : 0;
  picture::PictureFile* p = picture::picture_create(name.c_str(), width, height, option);
  if (!p) return false;
  bool ok = true;
  for (const auto& row : rows) ok = picture::picture_write_row(p, row.data()) != 0 && ok;
  return picture::picture_close(p) != 0 && ok;
}

}  // namespace format_test
