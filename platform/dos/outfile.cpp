/*
 * Writes an output file through a temporary neighbour that takes the target's name only on
 * commit(). The put functions lay out their bytes and go through write(), which records a failure
 * that stays set until the next open(). commit() renames only if no failure was recorded and the
 * flush and close succeed; otherwise, or when the object is destroyed first, the temporary file is
 * deleted.
 */
#include "platform/dos/outfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos/files.h"

namespace dos {

OutputFile::~OutputFile() { discard(); }

bool OutputFile::open(std::string_view name) {
  // Reusing the object drops an earlier file that was not committed.
  discard();
  name_ = std::string(name);
  target_ = host_path(name);
  if (target_.empty()) return false;
  size_t slash = target_.rfind('/');
  // The temporary file shares the target's folder because rename() cannot cross file systems.
  std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
  std::string tmpl = dir + ".kx3d-out-XXXXXX";
  // mkstemp() replaces the X's in tmpl itself, so tmpl then holds the real name. The file starts
  // with owner-only permissions, widened below.
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return false;
  // Plain created-file permissions, as a direct create would give.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  fp_ = ::fdopen(fd, "w+b");
  if (!fp_) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return false;
  }
  temp_ = tmpl;
  failed_ = false;
  return true;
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
  if (!fp_) return false;
  bool ok = !failed_ && std::fflush(fp_) == 0 && !std::ferror(fp_);
  // Closing can still report a write error, so its result counts too.
  if (std::fclose(fp_) != 0) ok = false;
  fp_ = nullptr;
  if (ok) ok = std::rename(temp_.c_str(), target_.c_str()) == 0;
  if (!ok) ::unlink(temp_.c_str());
  // Cleared so that the destructor has nothing left to remove.
  temp_.clear();
  return ok;
}

void OutputFile::discard() {
  if (fp_) {
    std::fclose(fp_);
    fp_ = nullptr;
  }
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
}

}  // namespace dos
