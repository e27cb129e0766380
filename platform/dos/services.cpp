/*
 * Provides DOS-like services on the host: numbered file handles, device control, directory lookup,
 * memory blocks, clock seconds and keyboard input. An open name is checked against the board
 * devices first and the file system second; later calls find the handle in one shared table and go
 * to the driver or to the descriptor. Keyboard calls ask the driver for an injected key before
 * standard input. They share a one-byte buffer, so a key seen by key_waiting() is still there for
 * read_key(). A terminal switched to raw mode stays raw until restored.
 */
#include "platform/dos/services.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "platform/dos/devices.h"
#include "platform/dos/files.h"

namespace dos {

namespace {

// Slot i of the table is handle i + 5; lookup() refuses lower numbers.
constexpr int kFirstHandle = 5;

// which has meaning only for a device and fd only for a file, where it is owned by the slot until
// handle_close().
struct OpenHandle {
  bool open = false;
  bool device = false;
  Device which = Device::KxPio;
  int fd = -1;
};

// The process's handle table and keyboard state.
struct ServiceState {
  std::vector<OpenHandle> handles;
  bool tty_checked = false;
  bool tty = false;
  bool raw = false;
  termios saved{};
  int pending_key = -1;  // a byte read by the key test, kept for read_key
  bool input_ended = false;
};
ServiceState& state() {
  static ServiceState s;
  return s;
}

// The pointer leads into the vector, so it must not be kept across add_handle(), which may move
// the slots.
OpenHandle* lookup(int handle) {
  auto& hs = state().handles;
  if (handle < kFirstHandle) return nullptr;
  size_t i = static_cast<size_t>(handle - kFirstHandle);
  if (i >= hs.size() || !hs[i].open) return nullptr;
  return &hs[i];
}

int add_handle(const OpenHandle& h) {
  auto& hs = state().handles;
  // The first free slot is reused: with 5, 6 and 7 open, closing 6 makes the next open return 6.
  for (size_t i = 0; i < hs.size(); ++i) {
    if (!hs[i].open) {
      hs[i] = h;
      return static_cast<int>(i) + kFirstHandle;
    }
  }
  hs.push_back(h);
  return static_cast<int>(hs.size() - 1) + kFirstHandle;
}

void restore_terminal() {
  ServiceState& s = state();
  if (s.raw) {
    ::tcsetattr(STDIN_FILENO, TCSANOW, &s.saved);
    // Clearing the flag makes a second call harmless and lets enter_raw() switch the terminal
    // again.
    s.raw = false;
  }
}

// A signal that ends the program while the terminal is raw: put it back, then let the
// signal take its default course.
void restore_on_signal(int sig) {
  ServiceState& s = state();
  if (s.raw) ::tcsetattr(STDIN_FILENO, TCSANOW, &s.saved);
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

// Raw terminal (no line buffering, no echo) for the key test; restored at exit and on
// the signals that end a program from the terminal.
void enter_raw() {
  ServiceState& s = state();
  // Does nothing if already raw; saving the settings again would overwrite the original ones with
  // raw ones.
  if (s.raw || ::tcgetattr(STDIN_FILENO, &s.saved) != 0) return;
  termios t = s.saved;
  // ISIG is left as it was, so an interrupt key still raises its signal.
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  // A read waits for at least one byte, with no time limit.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) {
    s.raw = true;
    // Raw mode may be entered again after a restore, but the handlers are registered just once.
    static bool registered = false;
    if (!registered) {
      registered = true;
      std::atexit(restore_terminal);
      for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
        struct sigaction old{};
        // Replaces only default actions, so a signal that is ignored, such as SIGHUP under nohup,
        // stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
          ::signal(sig, restore_on_signal);
      }
    }
  }
}

bool stdin_is_tty() {
  ServiceState& s = state();
  if (!s.tty_checked) {
    s.tty_checked = true;
    s.tty = ::isatty(STDIN_FILENO) == 1;
  }
  return s.tty;
}

// Reads one byte of standard input if one is there without waiting.
bool poll_input_byte() {
  ServiceState& s = state();
  // An untaken key answers at once, so repeated tests neither lose it nor read a second byte.
  if (s.pending_key >= 0) return true;
  if (s.input_ended) return false;
  if (stdin_is_tty()) enter_raw();
  pollfd p{STDIN_FILENO, POLLIN, 0};
  // POLLHUP counts as ready, so that a closed pipe reaches the read below and its end is noticed.
  if (::poll(&p, 1, 0) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return false;
  unsigned char c;
  ssize_t n = ::read(STDIN_FILENO, &c, 1);
  if (n == 1) {
    s.pending_key = c;
    return true;
  }
  // End of input is final for a file or pipe; a terminal may still deliver keys later.
  if (!stdin_is_tty()) s.input_ended = true;
  return false;
}

}  // namespace

int handle_open(std::string_view name, Access access) {
  Device dev;
  // Device names are tested first, so a file called "KXPIO$" cannot be opened through here.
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
  // Handles open existing files only; no access mode creates one.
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
    // The driver may have been removed since the open; the slot is freed either way.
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
  // Keeps the total within int32_t, so a negative result can only mean failure.
  if (count > 0x7FFFFFFFu) count = 0x7FFFFFFFu;
  uint32_t done = 0;
  auto* p = static_cast<uint8_t*>(buffer);
  // One read may return less than asked, so this repeats until the buffer is full or the file
  // ends: asking 100 bytes with 30 left returns 30.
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
    // Bytes already written are reported as a short count; -1 is returned only when nothing was
    // written.
    if (n <= 0) return done > 0 ? static_cast<int32_t>(done) : -1;
    done += static_cast<uint32_t>(n);
  }
  return static_cast<int32_t>(done);
}

int64_t handle_seek(int handle, int32_t offset, SeekOrigin origin) {
  OpenHandle* h = lookup(handle);
  if (h == nullptr || h->device) return -1;
  // Stays 0 for a seek from the start of the file.
  off_t base = 0;
  if (origin == SeekOrigin::Current) {
    base = ::lseek(h->fd, 0, SEEK_CUR);
  } else if (origin == SeekOrigin::End) {
    base = ::lseek(h->fd, 0, SEEK_END);
  }
  if (base < 0) return -1;
  int64_t pos = static_cast<int64_t>(base) + offset;
  // The sum is made in 64 bits, then held to the unsigned 32-bit range: position 10 with offset
  // -20 is refused, not wrapped.
  if (pos < 0 || pos > 0xFFFFFFFFll) return -1;
  if (::lseek(h->fd, static_cast<off_t>(pos), SEEK_SET) < 0) return -1;
  return pos;
}

int32_t ioctl(int handle, int subfunction, void* buffer, uint32_t count) {
  OpenHandle* h = lookup(handle);
  // Only device handles and subfunctions 2 (receive) and 3 (send) reach the driver.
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
    // The match still has the pattern's prefix as typed, perhaps with backslashes or another case,
    // so it is resolved to a host path. Matches are sorted, so this is the first by name.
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
  if (!e.directory) {
    // Sizes that do not fit in 32 bits are reported as 0xFFFFFFFF; a folder's size is not filled
    // in.
    e.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
  }
  return e;
}

void* allocate_paragraphs(uint32_t paragraphs) {
  if (paragraphs == 0 || paragraphs > 0xFFFF) return nullptr;
  // Each paragraph is 16 zeroed bytes: 0x10 paragraphs give 256 bytes. The block is freed with
  // release_paragraphs().
  return std::calloc(paragraphs, 16);
}

void release_paragraphs(void* block) { std::free(block); }

int time_seconds() {
  time_t now = std::time(nullptr);
  tm t{};
  ::localtime_r(&now, &t);
  // tm_sec can be 60 in a leap second; the remainder keeps the value within 0-59.
  int real = t.tm_sec % 60;
  if (const DeviceDriver* d = device_driver()) return d->seconds(real);
  return real;
}

bool key_waiting() {
  if (const DeviceDriver* d = device_driver()) {
    // Only looks at the injected key; read_key() is what uses it up.
    if (d->injected_key(false) >= 0) return true;
  }
  return poll_input_byte();
}

int read_key() {
  if (const DeviceDriver* d = device_driver()) {
    int k = d->injected_key(true);
    if (k >= 0) return k;
  }
  ServiceState& s = state();
  // Blocks for a byte only when none is buffered and the input has not ended.
  if (s.pending_key < 0 && !s.input_ended) {
    if (stdin_is_tty()) enter_raw();
    unsigned char c;
    if (::read(STDIN_FILENO, &c, 1) == 1) return c;
    // After a failed or empty read, later calls return 0 at once instead of waiting again.
    s.input_ended = true;
    return 0;
  }
  int k = s.pending_key;
  s.pending_key = -1;
  return k < 0 ? 0 : k;
}

void restore_keyboard() { restore_terminal(); }

void note_host_wait(uint32_t n) {
  if (const DeviceDriver* d = device_driver()) d->host_wait(n);
}

std::string program_dir_path(std::string_view name) {
  std::string dir = program_dir();
  // Adds the slash only if needed, as the folder of the program normally comes without one.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  dir += name;
  return dir;
}

}  // namespace dos
