// Windows profile strings over INI files: [section] lines and key=value lines, section
// and key names matched without regard to ASCII case, blanks around names and values
// ignored, a value's surrounding quotes removed. A write replaces or adds the one line
// and keeps every other line of the file as it was.
#pragma once
#include <cstdint>
#include <string>

namespace win {

// Copies the value of `key` in `section` (or `def` when there is none, or the file
// cannot be read) into buffer, at most size - 1 characters and a NUL; the number of
// characters copied.
uint32_t GetPrivateProfileString(const char* section, const char* key, const char* def, char* buffer,
                                 uint32_t size, const char* file);
// Sets `key` in `section` to `value`, creating the file, section or key as needed; a null
// value removes the key. false when the file cannot be written.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

}  // namespace win
