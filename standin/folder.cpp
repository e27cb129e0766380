#include "standin/folder.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "standin/bus_job.h"
#include "platform/dos/files.h"

namespace board {

namespace {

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

bool make_dirs(const std::string& dir) {
  std::string cur;
  size_t i = 0;
  while (i <= dir.size()) {
    size_t s = dir.find('/', i);
    if (s == std::string::npos) s = dir.size();
    cur = dir.substr(0, s);
    if (!cur.empty() && ::mkdir(cur.c_str(), 0777) != 0 && errno != EEXIST) return false;
    i = s + 1;
  }
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int take_lock(const std::string& dir) {
  int fd = ::open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

}  // namespace

std::string format_state(const ProgramState& s) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "entry 0x%X\n", static_cast<unsigned>(s.entry));
  return "program " + (s.identifier.empty() ? std::string("-") : s.identifier) + "\n" + buf +
         (s.running ? "running\n" : "halted\n");
}

ProgramState parse_state(std::string_view text) {
  ProgramState s;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(pos, end - pos);
    pos = end + 1;
    if (l.substr(0, 8) == "program ") {
      s.identifier = std::string(l.substr(8));
    } else if (l.substr(0, 6) == "entry ") {
      s.entry = static_cast<uint32_t>(std::strtoul(std::string(l.substr(6)).c_str(), nullptr, 0));
    } else if (l == "running") {
      s.running = true;
    } else if (l == "halted") {
      s.running = false;
    }
  }
  return s;
}

BoardLog::~BoardLog() { close(); }

bool BoardLog::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  seq_ = 0;
  // Count the lines already there.
  char buf[65536];
  ssize_t n;
  off_t off = 0;
  while ((n = ::pread(fd_, buf, sizeof buf, off)) > 0) {
    for (ssize_t i = 0; i < n; ++i) seq_ += buf[i] == '\n';
    off += n;
  }
  return true;
}

void BoardLog::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void BoardLog::line(std::string_view text) {
  if (fd_ < 0) return;
  std::string l = std::to_string(++seq_) + " " + std::string(text) + "\n";
  write_all(fd_, l.data(), l.size());
}

BoardFolder::~BoardFolder() { close(); }

BoardFolder::OpenResult BoardFolder::open(const std::string& dir) {
  close();
  struct stat st;
  std::string mem_path = dir + "/memory.bin";
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return OpenResult::Missing;
  if (::stat(mem_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
    return OpenResult::Missing;
  int lock = take_lock(dir);
  if (lock == -2) return OpenResult::InUse;
  if (lock < 0) return OpenResult::Missing;
  int fd = ::open(mem_path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    ::close(lock);
    return OpenResult::Missing;
  }
  size_t size = static_cast<size_t>(st.st_size) < kMemorySize ? static_cast<size_t>(st.st_size)
                                                              : kMemorySize;
  void* m = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  ::close(fd);
  if (m == MAP_FAILED) {
    ::close(lock);
    return OpenResult::Missing;
  }
  dir_ = dir;
  lock_fd_ = lock;
  mem_ = static_cast<uint8_t*>(m);
  mem_size_ = size;
  log_.open(path("board.log"));
  return OpenResult::Ok;
}

void BoardFolder::close() {
  log_.close();
  if (mem_ != nullptr) ::munmap(mem_, mem_size_);
  mem_ = nullptr;
  mem_size_ = 0;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

ProgramState BoardFolder::read_state() const {
  auto t = read_text_file(path("state"));
  return t ? parse_state(*t) : ProgramState{};
}

void BoardFolder::write_state(const ProgramState& s) const { replace_file(path("state"), format_state(s)); }

int open_regular_read(const std::string& path) {
  return dos::open_regular_fd(path.c_str(), O_RDONLY);
}

std::optional<std::string> read_text_file(const std::string& path) {
  int fd = open_regular_read(path);
  if (fd < 0) return std::nullopt;
  std::string out;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fd);
  if (n < 0) return std::nullopt;
  return out;
}

bool replace_file(const std::string& path, std::string_view data) {
  std::string tmp = path + ".tmp";
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = write_all(fd, data.data(), data.size());
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

BoardFolder::OpenResult init_folder(const std::string& dir, std::string* why) {
  if (!make_dirs(dir)) {
    *why = std::strerror(errno);
    return BoardFolder::OpenResult::Missing;
  }
  int lock = take_lock(dir);
  if (lock == -2) return BoardFolder::OpenResult::InUse;
  if (lock < 0) {
    *why = std::strerror(errno);
    return BoardFolder::OpenResult::Missing;
  }
  std::string mem = dir + "/memory.bin";
  int fd = ::open(mem.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  bool ok = fd >= 0 && ::ftruncate(fd, 0) == 0 && ::ftruncate(fd, kMemorySize) == 0;
  if (fd >= 0) ok = ::close(fd) == 0 && ok;
  ok = ok && replace_file(dir + "/state", format_state(ProgramState{})) &&
       replace_file(dir + "/board.log", "") && replace_file(dir + "/config", "");
  if (!ok) *why = std::strerror(errno);
  ::close(lock);
  return ok ? BoardFolder::OpenResult::Ok : BoardFolder::OpenResult::Missing;
}

}  // namespace board
