/*
 * Keeps one process-wide table of open files and board devices and carries out DOS-style calls on
 * it with Linux system calls. handle_open fills a slot, the other handle calls turn the number
 * back into that slot through lookup, and handle_close frees it for reuse. Reads and writes on a
 * device slot go to the installed driver as IOCTL 2 and 3, those on a file slot to its descriptor.
 * The table has no lock, so threads that share it must take turns.
 */
#include "platform/dos/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/files.h"

namespace dos {

namespace {

constexpr int kFirstHandle = 5;

// The device flag decides which field counts: which for a board device, fd for a file. A
// default-built entry is a free slot.
struct OpenHandle {
  bool open = false;
  bool device = false;
  Device which = Device::KxPio;
  int fd = -1;
};

// The process's handle table.
struct ServiceState {
  std::vector<OpenHandle> handles;
};
ServiceState& state() {
  static ServiceState s;
  return s;
}

// The slot is the handle minus 5: with two slots, handle 6 is slot 1 and handle 7 fails. The
// pointer reaches into the vector, so it must not be kept across add_handle, whose push_back may
// move the entries.
OpenHandle* lookup(int handle) {
  auto& hs = state().handles;
  if (handle < kFirstHandle) return nullptr;
  size_t i = static_cast<size_t>(handle - kFirstHandle);
  if (i >= hs.size() || !hs[i].open) return nullptr;
  return &hs[i];
}

// Takes the lowest free slot before growing the table: with 5, 6 and 7 open, closing 6 makes the
// next open return 6. A number kept after its close can therefore come to name another file.
int add_handle(const OpenHandle& h) {
  auto& hs = state().handles;
  for (size_t i = 0; i < hs.size(); ++i) {
    if (!hs[i].open) {
      hs[i] = h;
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  hs.push_back(h);
  return static_cast<int>(hs.size() - 1) + kFirstHandle;
}

}  // namespace

int handle_open(std::string_view name, Access access) {
  Device dev;
  if (device_for_name(name, &dev)) {
    const DeviceDriver* d = device_driver();
    if (d == nullptr || !d->open(dev)) return -1;
    OpenHandle h;
    h.open = true;
    h.device = true;
    h.which = dev;
    return add_handle(h);
  }
  std::string path = find_existing(name);
  if (path.empty()) return -1;
  int flags = access == Access::Read ? O_RDONLY : access == Access::Write ? O_WRONLY : O_RDWR;
  int fd = open_regular_fd(path.c_str(), flags);
  if (fd < 0) return -1;
  OpenHandle h;
  h.open = true;
  h.fd = fd;
  return add_handle(h);
}

int handle_close(int handle) {
  OpenHandle* h = lookup(handle);
  if (h == nullptr) return -1;
  if (h->device) {
    if (const DeviceDriver* d = device_driver()) d->close(h->which);
  } else {
    ::close(h->fd);
  }
  *h = OpenHandle{};
  return 0;
}

int32_t handle_read(int handle, void* buffer, uint32_t count) {
  OpenHandle* h = lookup(handle);
  if (h == nullptr) return -1;
  if (h->device) return ioctl_receive(handle, buffer, count);
  // Keeps the result within int32_t; a larger count would come back negative and look like an
  // error.
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  uint32_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  // One read may give less than asked, so it repeats until the count is met or read gives 0: 100
  // bytes asked of a 60-byte file return 60.
  while (done < count) {
    ssize_t n = ::read(h->fd, p + done, count - done);
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int32_t handle_write(int handle, const void* buffer, uint32_t count) {
  OpenHandle* h = lookup(handle);
  if (h == nullptr) return -1;
  if (h->device) return ioctl_send(handle, buffer, count);
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  uint32_t done = 0;
  auto* p = static_cast<const uint8_t*>(buffer);
  while (done < count) {
    ssize_t n = ::write(h->fd, p + done, count - done);
    // A failure after some bytes went out reports those bytes: 60 of 100 written before the disk
    // fills returns 60, and -1 means nothing was written.
    if (n <= 0) return done > 0 ? static_cast<int32_t>(done) : -1;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int delete_file(std::string_view name) {
  const std::string path = find_existing(name);
  struct stat st;
  // lstat looks at a link itself, so a link to a folder passes the folder test and unlink removes
  // the link, not what it names.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

int64_t handle_seek(int handle, int32_t offset, SeekOrigin origin) {
  OpenHandle* h = lookup(handle);
  if (h == nullptr || h->device) return -1;
  off_t base = 0;
  if (origin == SeekOrigin::Current) {
    base = ::lseek(h->fd, 0, SEEK_CUR);
  } else if (origin == SeekOrigin::End) {
    base = ::lseek(h->fd, 0, SEEK_END);
  }
  if (base < 0) return -1;
  // Added in 64 bits so that the sum cannot wrap before the range check: position 10 with offset
  // -20 gives -10 and is refused.
  int64_t pos = static_cast<int64_t>(base) + offset;
  if (pos < 0 || pos > 0xFFFFFFFFll) return -1;
  if (::lseek(h->fd, static_cast<off_t>(pos), SEEK_SET) < 0) return -1;
  return pos;
}

int32_t ioctl(int handle, int subfunction, void* buffer, uint32_t count) {
  OpenHandle* h = lookup(handle);
  if (h == nullptr || !h->device || (subfunction != 2 && subfunction != 3)) return -1;
  const DeviceDriver* d = device_driver();
  if (d == nullptr) return -1;
  return d->ioctl(h->which, subfunction, buffer, count);
}

int32_t ioctl_receive(int handle, void* buffer, uint32_t count) {
  return ioctl(handle, 2, buffer, count);
}

int32_t ioctl_send(int handle, const void* buffer, uint32_t count) {
  // The driver only reads a send's buffer.
  return ioctl(handle, 3, const_cast<void*>(buffer), count);
}

std::optional<DirEntry> find_first(std::string_view path) {
  std::string host;
  if (has_wildcard(path)) {
    std::vector<std::string> m = find_matches(path);
    if (m.empty()) return std::nullopt;
    // A match keeps the folder as the caller wrote it, as in "M\A.SUF", so it is looked up again
    // for a path that stat can use.
    host = find_existing(m.front());
  } else {
    host = find_existing(path);
  }
  if (host.empty()) return std::nullopt;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return std::nullopt;
  DirEntry e;
  size_t s = host.rfind('/');
  e.name = s == std::string::npos ? host : host.substr(s + 1);
  e.directory = S_ISDIR(st.st_mode);
  e.regular = S_ISREG(st.st_mode);
  if (!e.directory) {
    e.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  }
  return e;
}

void* allocate_paragraphs(uint32_t paragraphs) {
  if (paragraphs == 0 || paragraphs > 0xFFFF) return nullptr;
  // calloc supplies the zeroed memory; the largest count, 0xFFFF, gives 1,048,560 bytes.
  return std::calloc(paragraphs, 16);
}

void release_paragraphs(void* block) { std::free(block); }

int time_seconds() {
  time_t now = std::time(nullptr);
  tm t{};
  ::localtime_r(&now, &t);
  // tm_sec may be 60 in a leap second; the remainder turns that into 0.
  int real = t.tm_sec % 60;
  if (const DeviceDriver* d = device_driver()) return d->seconds(real);
  return real;
}

void note_host_wait(uint32_t n) {
  if (const DeviceDriver* d = device_driver()) d->host_wait(n);
}

std::string program_dir_path(std::string_view name) {
  std::string dir = program_dir();
  // "/opt/kx" and "a.dat" join to "/opt/kx/a.dat". An empty folder gets no slash, which would
  // otherwise make the name start at the root.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir += name;
  return dir;
}

}  // namespace dos
