/*
 * Tells whether another program still has a file open, so that a picture still being written can
 * be left alone. file_released asks the kernel for a write lease first, and scans the fd links
 * under /proc only when the lease is refused for a reason other than EAGAIN. A file that cannot be
 * opened counts as not released.
 */
#include "movieconv/file_release.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace movieconv {
namespace {

// No other process has an open descriptor on the file.
bool no_other_process_holds(const std::string& path) {
  char real[PATH_MAX];
  if (!::realpath(path.c_str(), real)) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return true;
  std::string self = std::to_string(::getpid());
  bool held = false;
  while (dirent* p = ::readdir(proc)) {
    // This process is skipped because file_released has the file open itself during the scan.
    if (p->d_name[0] < '0' || p->d_name[0] > '9' || self == p->d_name) continue;
    std::string fds = std::string("/proc/") + p->d_name + "/fd";
    DIR* d = ::opendir(fds.c_str());
    if (!d) continue;
    while (dirent* f = ::readdir(d)) {
      if (f->d_name[0] == '.') continue;
      char target[PATH_MAX];
      // readlink adds no terminating zero, so the string is built from the returned length.
      ssize_t n = ::readlink((fds + "/" + f->d_name).c_str(), target, sizeof target - 1);
      if (n > 0 && std::string(target, size_t(n)) == real) {
        held = true;
        break;
      }
    }
    ::closedir(d);
    if (held) break;
  }
  ::closedir(proc);
  return !held;
}

}  // namespace

bool file_released(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool released;
  if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
    released = true;
  } else {
    int e = errno;
    // EAGAIN: someone holds it open. Other refusals: the lease is not available here.
    released = e == EAGAIN ? false : no_other_process_holds(path);
  }
  ::close(fd);
  return released;
}

}  // namespace movieconv
