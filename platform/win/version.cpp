/*
 * Turns a version resource into a flat run of records and finds values in it again.
 * build_version_block writes one record per string and the translation last; the size and copy
 * functions each build the block anew, so they agree as long as the resource is unchanged.
 * VerQueryValue walks the same layout from the front and stops at the first matching path or at a
 * length that does not fit.
 */
#include "platform/win/version.h"

#include <cstring>

namespace win {
namespace {

void put16(std::vector<uint8_t>& out, size_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// Both lengths must fit in 16 bits. The translation record takes 2 + 24 + 2 + 4 = 32 bytes.
void put_record(std::vector<uint8_t>& out, const std::string& path, const void* value, size_t length) {
  put16(out, path.size());
  out.insert(out.end(), path.begin(), path.end());
  put16(out, length);
  const uint8_t* v = static_cast<const uint8_t*>(value);
  out.insert(out.end(), v, v + length);
}

std::string table_name(const VersionResource& res) {
  static const char hex[] = "0123456789ABCDEF";
  // Widened before the shift so the language fills the upper half: 0x0409 and 0x04E4 give
  // 0x040904E4, whose digits are then filled in from the right.
  uint32_t id = static_cast<uint32_t>(res.language) << 16 | res.code_page;
  std::string s(8, '0');
  for (int i = 7; i >= 0; --i, id >>= 4) s[static_cast<size_t>(i)] = hex[id & 0xF];
  return s;
}

// The record's path has no terminating zero, so its length is compared before any byte is read.
bool same_path(const uint8_t* a, size_t alen, const char* b) {
  if (std::strlen(b) != alen) return false;
  for (size_t i = 0; i < alen; ++i) {
    unsigned char x = a[i], y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::vector<uint8_t> build_version_block(const VersionResource& res) {
  std::vector<uint8_t> out;
  const std::string table = "\\StringFileInfo\\" + table_name(res) + "\\";
  for (const VersionString& s : res.strings) {
    // Texts keep their terminating zero, as the resource compiler stores them.
    put_record(out, table + s.key, s.value.c_str(), s.value.size() + 1);
  }
  const uint8_t translation[4] = {static_cast<uint8_t>(res.language & 0xFF), static_cast<uint8_t>(res.language >> 8),
                                  static_cast<uint8_t>(res.code_page & 0xFF), static_cast<uint8_t>(res.code_page >> 8)};
  put_record(out, "\\VarFileInfo\\Translation", translation, sizeof translation);
  return out;
}

uint32_t GetModuleFileName(const Module& module, char* buffer, uint32_t size) {
  if (size == 0) return 0;
  size_t n = module.file_name.size();
  // Leaves room for the NUL; the check for size 0 above keeps size - 1 from wrapping.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, module.file_name.data(), n);
  buffer[n] = '\0';
  return static_cast<uint32_t>(n);
}

uint32_t GetFileVersionInfoSize(const Module& module) {
  if (!module.version) return 0;
  return static_cast<uint32_t>(build_version_block(*module.version).size());
}

bool GetFileVersionInfo(const Module& module, uint32_t size, void* data) {
  if (!module.version) return false;
  std::vector<uint8_t> block = build_version_block(*module.version);
  if (block.size() > size) return false;
  std::memcpy(data, block.data(), block.size());
  return true;
}

// The value found points into the caller's block, so it is valid only while that block is. Both
// outputs stay untouched when the result is false.
bool VerQueryValue(const void* block, uint32_t block_size, const char* path, const void** value,
                   uint32_t* length) {
  const uint8_t* p = static_cast<const uint8_t*>(block);
  size_t at = 0;
  auto read16 = [&](size_t& n) {
    // `at` never passes block_size, so this subtraction cannot wrap; each length is checked
    // against the rest before `at` moves over it.
    if (block_size - at < 2) return false;
    n = static_cast<size_t>(p[at] | p[at + 1] << 8);
    at += 2;
    return true;
  };
  while (at < block_size) {
    size_t plen = 0, vlen = 0;
    if (!read16(plen) || block_size - at < plen) return false;
    const uint8_t* rec_path = p + at;
    at += plen;
    if (!read16(vlen) || block_size - at < vlen) return false;
    if (same_path(rec_path, plen, path)) {
      *value = p + at;
      *length = static_cast<uint32_t>(vlen);
      return true;
    }
    // Steps over the value to the next record. A record takes at least its 4 length bytes, so the
    // loop must end.
    at += vlen;
  }
  return false;
}

}  // namespace win
