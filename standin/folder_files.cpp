#include "standin/folder_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace board {

bool write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

FileStatus entry_status(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? FileStatus::Missing : FileStatus::Failed;
  return S_ISREG(st.st_mode) ? FileStatus::Ok : FileStatus::NotRegular;
}

FileStatus open_folder_file(const std::string& path, int flags, int* fd) {
  // Looked at first, so a device is never opened; checked again on the open file, so a
  // swap between the two cannot slip through.
  FileStatus before = entry_status(path);
  if (before == FileStatus::NotRegular || before == FileStatus::Failed) return before;
  if (before == FileStatus::Missing && (flags & O_CREAT) == 0) return before;
  int f = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (f < 0) {
    int e = errno;
    FileStatus now = entry_status(path);
    errno = e;
    return now == FileStatus::Ok ? FileStatus::Failed : now;
  }
  struct stat st;
  // Clearing the status flags drops O_NONBLOCK and keeps O_APPEND.
  if (::fstat(f, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(f, F_SETFL, flags & O_APPEND) != 0) {
    ::close(f);
    return FileStatus::NotRegular;
  }
  *fd = f;
  return FileStatus::Ok;
}

FileStatus read_folder_file(const std::string& path, std::string* text) {
  int fd;
  FileStatus s = open_folder_file(path, O_RDONLY, &fd);
  if (s != FileStatus::Ok) return s;
  text->clear();
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) != 0) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  int e = errno;
  ::close(fd);
  errno = e;
  return n == 0 ? FileStatus::Ok : FileStatus::Failed;
}

bool replace_file(const std::string& path, std::string_view data) {
  // A name of our own beside the file: O_EXCL never opens what is already there.
  std::string tmp;
  int fd = -1;
  for (unsigned n = 0; fd < 0 && n < 100; ++n) {
    tmp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(n);
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = write_all(fd, data.data(), data.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace board
