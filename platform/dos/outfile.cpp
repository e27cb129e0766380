#include "platform/dos/outfile.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "platform/dos/files.h"

namespace dos {
namespace {

constexpr int kMaxLinks = 40;  // as many links as the kernel follows in one path
constexpr const char* kTempPrefix = ".kx3d-out-";

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A fresh name for the named temporary's pattern: ".kx3d-out-" and six letters or digits.
std::string temp_name() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string name = kTempPrefix;
  for (int i = 0; i < 6; ++i) name += kChars[random() % (sizeof kChars - 1)];
  return name;
}

// An unnamed file in the folder, or -1 where the file system (or a missing /proc, through
// which it is linked in) does not allow one.
int open_unnamed(const std::string& folder) {
  if (!output_file_state().unnamed_temporaries || ::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// Gives the unnamed file behind fd the target's name. A missing target is created in one
// step; an existing one is replaced in one step: the file is linked under a free
// temporary name first, then renamed over it.
bool link_unnamed(int fd, const std::string& folder, const std::string& target) {
  const std::string proc = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temp = folder + temp_name();
    if (::linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      if (std::rename(temp.c_str(), target.c_str()) == 0) return true;
      ::unlink(temp.c_str());
      return false;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

// Whether the host path is a regular file or nothing (or cannot be looked at).
bool regular_or_missing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

}  // namespace

OutputFileState& output_file_state() {
  static OutputFileState state;
  return state;
}

std::string output_target(std::string_view name) {
  std::string path = host_path(name);
  if (path.empty()) return {};
  for (int hops = 0; hops <= kMaxLinks; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return path;
    std::string link(buf, static_cast<size_t>(n));
    // A relative link is read from the folder the link lies in.
    path = link[0] == '/' ? link : folder_of(path) + link;
  }
  return {};
}

std::string appended_name(std::string_view name) {
  std::string found = find_existing(name);
  return found.empty() ? host_path(name) : found;
}

bool output_kind_ok(std::string_view name) {
  if (name.empty()) return true;
  const std::string target = output_target(name);
  return !target.empty() && regular_or_missing(target);  // empty: a loop of links
}

OutputIdentity::OutputIdentity(std::string_view output_name) {
  const std::string target = output_target(output_name);
  struct stat st;
  if (target.empty() || ::stat(target.c_str(), &st) != 0) return;
  exists_ = true;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
}

bool OutputIdentity::is(std::string_view input_name) const {
  if (!exists_) return false;
  const std::string path = find_existing(input_name);
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && st.st_dev == dev_ && st.st_ino == ino_;
}

const std::string* input_replaced_by(std::string_view output, std::span<const std::string> inputs) {
  const OutputIdentity identity(output);
  for (const std::string& input : inputs)
    if (identity.is(input)) return &input;
  return nullptr;
}

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(std::string_view name) {
  discard();
  name_ = std::string(name);
  target_ = output_target(name);
  if (target_.empty() || !regular_or_missing(target_)) return false;
  folder_ = folder_of(target_);
  int fd = open_unnamed(folder_);
  std::string temp;
  if (fd < 0) {
    temp = folder_ + kTempPrefix + "XXXXXX";
    fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // Plain created-file permissions, as a direct create would give.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
  }
  fp_ = ::fdopen(fd, "w+b");
  if (!fp_) {
    ::close(fd);
    if (!temp.empty()) ::unlink(temp.c_str());
    return false;
  }
  temp_ = temp;
  failed_ = false;
  return true;
}

FILE* OutputFile::take_stream() {
  if (!fp_) return nullptr;
  fd_ = ::dup(::fileno(fp_));
  if (fd_ < 0) return nullptr;
  FILE* stream = fp_;
  fp_ = nullptr;
  return stream;
}

bool OutputFile::write(const void* data, size_t n) {
  if (!fp_) return false;
  // A zero-length write succeeds without touching the stream, unless an earlier write failed.
  if (n && std::fwrite(data, 1, n, fp_) != n) failed_ = true;
  return !failed_;
}

bool OutputFile::put_u8(uint8_t v) { return write(&v, 1); }

bool OutputFile::put_u16le(uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
  return write(b, 2);
}

bool OutputFile::put_u32le(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                  static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
  return write(b, 4);
}

bool OutputFile::put_u16be(uint16_t v) {
  uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  return write(b, 2);
}

bool OutputFile::put_u32be(uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  return write(b, 4);
}

bool OutputFile::seek(long offset) {
  if (!fp_ || std::fseek(fp_, offset, SEEK_SET) != 0) failed_ = true;
  return !failed_;
}

long OutputFile::tell() const { return fp_ ? std::ftell(fp_) : -1; }

bool OutputFile::commit() {
  if (!is_open()) return false;
  bool ok = !failed_;
  if (fp_) {
    // An unnamed file stays reachable for its link once the stream is closed.
    if (temp_.empty() && fd_ < 0) fd_ = ::dup(::fileno(fp_));
    ok = ok && std::fflush(fp_) == 0 && !std::ferror(fp_);
    if (std::fclose(fp_) != 0) ok = false;
    fp_ = nullptr;
  }
  if (temp_.empty() && fd_ < 0) ok = false;
  // Still no other kind of file in the way, as when the file was started.
  ok = ok && regular_or_missing(target_);
  if (ok) ok = temp_.empty() ? link_unnamed(fd_, folder_, target_) : std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (ok) temp_.clear();
  discard();
  return ok;
}

void OutputFile::close_file() {
  if (fp_) std::fclose(fp_);
  fp_ = nullptr;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void OutputFile::discard() {
  close_file();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace dos
