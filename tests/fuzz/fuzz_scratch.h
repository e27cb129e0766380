// A scratch folder for fuzz targets that work through files. It is made once under
// $TMPDIR (or /tmp) and used by its absolute path, so that a target never changes the
// current folder and libFuzzer's relative corpus and artifact paths keep their meaning.
// It is removed with its files when the run exits.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz_scratch {

// The folder's absolute path (no trailing '/'); `tag` names the target in the folder's name.
inline const std::string& folder(const char* tag) {
  // Never destroyed, so the exit handler below still finds it.
  static const std::string* path = [tag] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/kxfuzz-" + tag + "-XXXXXX";
    if (!::mkdtemp(tmpl.data())) std::abort();
    auto* p = new std::string(tmpl);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(*path, ec);
    });
    return p;
  }();
  return *path;
}

// A path inside the folder.
inline std::string file(const char* tag, const std::string& name) { return folder(tag) + "/" + name; }

}  // namespace fuzz_scratch
