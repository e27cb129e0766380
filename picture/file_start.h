// Moving a picture file back to its first byte. A file already there is left alone, so
// that its read buffer (which may hold the whole file) is kept rather than read again.
#pragma once
#include <cstdio>

namespace picture {

inline bool seek_to_start(FILE* file) { return std::ftell(file) == 0 || std::fseek(file, 0, SEEK_SET) == 0; }

}  // namespace picture
