/*
 * Maps the memory file for one holder at a time and turns a fault in that mapping into a message
 * and exit status 99. open() locks, checks and maps, and stores the descriptor and mapping only
 * once everything has succeeded; check() later compares the open file and its name with what was
 * mapped. The memory guard is separate: it keeps one process-wide record of the watched range,
 * which watch() fills before it installs the SIGBUS handler.
 */
#include "standin/board_memory.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "standin/board_exit.h"
#include "standin/folder_files.h"

namespace board {

BoardMemory::~BoardMemory() { close(); }

BoardMemory::Open BoardMemory::open(const std::string& path) {
  // Drops the old lock first: a second flock on the same file through a new descriptor would
  // conflict with it even inside one process.
  close();
  int fd;
  switch (open_folder_file(path, O_RDWR, &fd)) {
    case FileStatus::Ok:
      break;
    case FileStatus::Missing:
      return Open::Missing;
    case FileStatus::NotRegular:
      return Open::NotRegular;
    case FileStatus::Failed:
      return Open::Failed;
  }
  auto fail = [fd](Open result) {
    // close() may change errno, which the caller reads after Failed.
    int e = errno;
    ::close(fd);
    errno = e;
    return result;
  };
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(errno == EWOULDBLOCK ? Open::InUse : Open::Failed);
  struct stat st;
  if (::fstat(fd, &st) != 0) return fail(Open::Failed);
  size_ = static_cast<uint64_t>(st.st_size);
  if (size_ != kMemorySize) return fail(Open::WrongSize);
  void* m = ::mmap(nullptr, kMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (m == MAP_FAILED) return fail(Open::Failed);
  path_ = path;
  fd_ = fd;
  mem_ = static_cast<uint8_t*>(m);
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return Open::Ok;
}

void BoardMemory::close() {
  if (mem_ != nullptr) ::munmap(mem_, kMemorySize);
  mem_ = nullptr;
  if (fd_ >= 0) ::close(fd_);  // releases the lock
  fd_ = -1;
}

BoardMemory::Check BoardMemory::check() const {
  if (fd_ < 0) return Check::Ok;
  struct stat st;
  if (::fstat(fd_, &st) == 0 && static_cast<uint64_t>(st.st_size) < kMemorySize) return Check::Truncated;
  // lstat does not follow links, so a symbolic link put in the file's place counts as Replaced.
  if (::lstat(path_.c_str(), &st) != 0) return Check::Removed;
  if (st.st_dev != dev_ || st.st_ino != ino_) return Check::Replaced;
  return Check::Ok;
}

namespace memory_guard {

namespace {

struct GuardState {
  uint8_t* base = nullptr;
  size_t size = 0;
  std::string message;
  struct sigaction previous {};
  bool installed = false;
};

GuardState& guard() {
  static GuardState* g = new GuardState;  // never destroyed: a fault may come late
  return *g;
}

void on_bus_error(int sig, siginfo_t* info, void*) {
  GuardState& g = guard();
  auto* at = static_cast<uint8_t*>(info->si_addr);
  // A positive si_code marks a fault raised by the kernel; a signal sent by a process has zero or
  // less.
  if (info->si_code > 0 && at >= g.base && at < g.base + g.size) {
    // A fault in the stand-in's own access: no stdio lock is held, the text is ready.
    ssize_t written = ::write(STDERR_FILENO, g.message.data(), g.message.size());
    (void)written;
    exit_99();
  }
  // Not ours: the previous handler takes it (a fault repeats on return; a signal sent
  // is sent again).
  ::sigaction(SIGBUS, &g.previous, nullptr);
  g.installed = false;
  if (info->si_code <= 0) ::raise(sig);
}

}  // namespace

void watch(std::span<uint8_t> mapping, std::string message) {
  GuardState& g = guard();
  g.base = mapping.data();
  g.size = mapping.size();
  g.message = std::move(message);
  // Installing again would save this handler as its own predecessor, and a foreign fault would
  // then never reach the real one.
  if (g.installed) return;
  struct sigaction sa {};
  sa.sa_sigaction = on_bus_error;
  sa.sa_flags = SA_SIGINFO;
  sigemptyset(&sa.sa_mask);
  g.installed = ::sigaction(SIGBUS, &sa, &g.previous) == 0;
}

void unwatch() {
  GuardState& g = guard();
  if (g.installed) ::sigaction(SIGBUS, &g.previous, nullptr);
  g.installed = false;
  g.base = nullptr;
  g.size = 0;
}

}  // namespace memory_guard

}  // namespace board
