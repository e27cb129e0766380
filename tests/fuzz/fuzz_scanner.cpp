// Feeds arbitrary bytes to the tokeniser and the statement readers as a scene file and
// checks that every run ends at the end of the file or with the fatal exit code 20,
// with a token text that is never empty and holds no NUL, and names of at most 31
// characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/exit.h"
#include "tests/fuzz/fuzz_scratch.h"
#include "toolkit/scanner.h"
#include "toolkit/statements.h"

namespace {

// The input file, in the scratch folder by its absolute path.
const std::string& input_path() {
  static const std::string path = fuzz_scratch::file("scan", "input.txt");
  return path;
}

void silence_reporter() {
  // The reporter's lines are not of interest here.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
}

void check_token() {
  if (token_text.empty() || token_text.find('\0') != std::string::npos) std::abort();
}

bool is_transform(int16_t t) {
  return t == KW_MAT || t == KW_MOV || t == KW_ROTX || t == KW_ROTY || t == KW_ROTZ ||
         t == KW_SCAL || t == KW_VEC;
}

// Reads the file the way the scene readers do: names, colours, transforms, skips.
void read_all() {
  char name[NAME_SIZE];
  Matrix m;
  FixVector colour{};
  scan_open(input_path().c_str());
  while (!scan_eof) {
    check_token();
    if (token == TOKEN_NAME) {
      scan_name(name);
      if (std::memchr(name, '\0', sizeof name) == nullptr || std::strlen(name) > NAME_LENGTH_MAX)
        std::abort();
    } else if (token == TOKEN_NUMBER || token == KW_RGB || token == KW_HSV) {
      scan_color(colour);
    } else if (is_transform(token)) {
      scan_transform(m);
    } else if (token == KW_OBJ) {
      scan_skip_to("{");
    } else {
      scan_next();
    }
  }
  scan_next();  // past the end: fatal
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = (silence_reporter(), true);
  (void)ready;
  FILE* fp = std::fopen(input_path().c_str(), "wb");
  if (!fp) return 0;
  if (size) std::fwrite(data, 1, size, fp);
  std::fclose(fp);
  try {
    read_all();
  } catch (const dos::ToolExit& e) {
    if (e.code != 20) std::abort();
  }
  scan_close();
  return 0;
}
