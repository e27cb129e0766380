/*
 * Makes or resets a board folder, with its refusals placed before any file is changed. init_folder
 * creates the missing folders, scans for foreign contents and checks each known name, then takes
 * the lock on memory.bin and holds it while it zeroes the memory and replaces the other files. The
 * first failure ends the run and is returned with its errno.
 */
#include "standin/folder_init.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "standin/bus_job.h"
#include "standin/folder.h"

namespace board {

namespace {

bool make_dirs(const std::string& dir) {
  size_t i = 0;
  while (i <= dir.size()) {
    size_t s = dir.find('/', i);
    if (s == std::string::npos) s = dir.size();
    std::string cur = dir.substr(0, s);
    // EEXIST is fine for a parent; whether the whole path is a folder is left to the stat below.
    // "/a/b" gives an empty prefix, which is skipped, then "/a" and "/a/b".
    if (!cur.empty() && ::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    i = s + 1;
  }
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) return true;
  errno = ENOTDIR;
  return false;
}

// Whether the folder holds memory.bin, and whether it holds anything else.
bool scan(const std::string& dir, bool* memory, bool* other) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return false;
  *memory = *other = false;
  while (const dirent* e = ::readdir(d)) {
    // These two are in an empty folder as well, and counting them would make init refuse it.
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    (std::strcmp(e->d_name, "memory.bin") == 0 ? *memory : *other) = true;
  }
  ::closedir(d);
  return true;
}

}  // namespace

InitOutcome init_folder(const std::string& dir) {
  using Kind = InitOutcome::Kind;
  auto failed = [](Kind kind, std::string file) { return InitOutcome{kind, std::move(file), errno}; };
  if (!make_dirs(dir)) return failed(Kind::Failed, dir);
  bool has_memory, has_other;
  if (!scan(dir, &has_memory, &has_other)) return failed(Kind::Failed, dir);
  if (!has_memory && has_other) return failed(Kind::NotBoardFolder, dir);
  for (std::string_view name : kFolderFiles) {
    std::string p = dir + "/" + std::string(name);
    if (entry_status(p) == FileStatus::NotRegular) return failed(Kind::NotRegular, p);
  }

  const std::string mem = dir + "/memory.bin";
  int fd = -1;
  if (has_memory) {
    FileStatus s = open_folder_file(mem, O_RDWR, &fd);
    if (s != FileStatus::Ok) return failed(s == FileStatus::NotRegular ? Kind::NotRegular : Kind::Failed, mem);
  } else {
    // A new file, never one that appeared meanwhile (nor a link).
    fd = ::open(mem.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return failed(Kind::Failed, mem);
  }
  // The lock comes before the truncation: cutting a file that another process has mapped would
  // take the pages from under it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    // Built before the close, which could change errno.
    InitOutcome r = failed(errno == EWOULDBLOCK ? Kind::InUse : Kind::Failed, mem);
    ::close(fd);
    return r;
  }
  InitOutcome r;
  // Cutting to 0 first discards the old bytes; growing the file then makes it read as zeros
  // throughout.
  if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, kMemorySize) != 0) {
    r = failed(Kind::Failed, mem);
  } else {
    for (auto [name, text] : {std::pair{"state", format_state(ProgramState{})}, std::pair{"board.log", std::string()},
                              std::pair{"config", std::string()}}) {
      std::string p = dir + "/" + name;
      if (!replace_file(p, text)) {
        r = failed(Kind::Failed, p);
        break;
      }
    }
  }
  ::close(fd);  // the lock goes with it
  return r;
}

}  // namespace board
