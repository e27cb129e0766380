// Version information of a program image, as the Windows version functions give it.
//
// A module's version resource holds one string table (named by language and code page,
// for example "040904E4") and its translation list. The version block is that resource
// in bytes: records of a little-endian 16-bit length and a value path
// ("\StringFileInfo\040904E4\FileVersion", "\VarFileInfo\Translation"), then a 16-bit
// length and the value (a text, or for the translation list pairs of 16-bit language
// and code page). VerQueryValue looks a path up in such a block, ignoring ASCII case as
// Windows does, and survives any bytes.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace win {

struct VersionString {
  std::string key;
  std::string value;
};

struct VersionResource {
  uint16_t language = 0x0409;  // English (United States)
  uint16_t code_page = 1252;
  std::vector<VersionString> strings;
};

// A program image: its file name and its version resource (none when it has none).
struct Module {
  std::string file_name;
  const VersionResource* version = nullptr;
};

// The version block of a resource.
std::vector<uint8_t> build_version_block(const VersionResource& res);

// The module's file name, at most size - 1 bytes of it; its length.
uint32_t GetModuleFileName(const Module& module, char* buffer, uint32_t size);
// The size of the module's version block; 0 when it has no version information.
uint32_t GetFileVersionInfoSize(const Module& module);
// Copies the module's version block into `data` (at most `size` bytes); false when the
// module has none or `size` is too small.
bool GetFileVersionInfo(const Module& module, uint32_t size, void* data);
// Looks up `path` in the block; on success `value` points at the value in the block and
// `length` is its length in bytes. False when the path is not there or the block is cut.
bool VerQueryValue(const void* block, uint32_t block_size, const char* path, const void** value,
                   uint32_t* length);

}  // namespace win
