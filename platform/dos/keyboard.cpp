// The keyboard, the terminal and the stop signals of services.h: the key test over
// standard input, the raw terminal it needs and its restoration, and the signals that
// end a program.
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/dos/devices.h"
#include "platform/dos/services.h"

namespace dos {
namespace {

constexpr int kEsc = 27;
constexpr int kNoByte = -1;
// A key's sequence is at most this long; longer runs are dropped in pieces.
constexpr int kSequenceMax = 32;

// The process's keyboard, terminal and stop-signal state.
struct KeyboardState {
  bool tty_checked = false;
  bool tty = false;
  bool raw = false;            // the terminal was made raw; `saved` puts it back
  termios saved{};
  bool exit_hook = false;      // the terminal is put back at exit
  int pending_key = -1;        // a key found by the key test, kept for read_key
  bool input_ended = false;    // standard input (no terminal) is at its end
  volatile sig_atomic_t stop_signal = 0;
};
KeyboardState& keyboard() {
  static KeyboardState s;
  return s;
}

bool stdin_is_tty() {
  KeyboardState& s = keyboard();
  if (!s.tty_checked) {
    s.tty_checked = true;
    s.tty = ::isatty(STDIN_FILENO) == 1;
  }
  return s.tty;
}

// Whether this process's group owns the terminal: only then may it read the terminal
// or set its modes without being stopped (SIGTTIN, SIGTTOU). Async-signal-safe.
bool in_foreground() { return ::tcgetpgrp(STDIN_FILENO) == ::getpgrp(); }

// Puts the terminal's modes back if the key test changed them. Async-signal-safe.
void put_terminal_back() {
  KeyboardState& s = keyboard();
  if (s.raw && in_foreground()) ::tcsetattr(STDIN_FILENO, TCSANOW, &s.saved);
  s.raw = false;
}

// A stop signal that the program did not catch ends it while the terminal is raw: put
// the terminal back, then let the signal take its default course.
void put_back_and_die(int sig) {
  put_terminal_back();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void on_stop_signal(int sig) {
  KeyboardState& s = keyboard();
  if (s.stop_signal == 0) {
    s.stop_signal = sig;
    return;
  }
  put_back_and_die(sig);
}

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Raw terminal (no line buffering, no echo; signals still come from its keys), saving
// the modes it had. Done again when something put the terminal back meanwhile (a job
// stopped and resumed by the shell).
void make_raw() {
  KeyboardState& s = keyboard();
  termios now{};
  if (::tcgetattr(STDIN_FILENO, &now) != 0) return;
  if (s.raw && (now.c_lflag & (ICANON | ECHO)) == 0) return;
  termios t = now;
  t.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) return;
  s.saved = now;
  s.raw = true;
  if (!s.exit_hook) {
    s.exit_hook = true;
    std::atexit(put_terminal_back);
    for (int sig : kStopSignals) {
      struct sigaction old{};
      if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
        ::signal(sig, put_back_and_die);
    }
  }
}

// One byte of standard input if one comes within `timeout_ms` (0: only one already
// there): the byte, or kNoByte. The end of a standard input that is no terminal is
// noted.
int next_byte(int timeout_ms) {
  KeyboardState& s = keyboard();
  pollfd p{STDIN_FILENO, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0 || (p.revents & (POLLIN | POLLHUP)) == 0) return kNoByte;
  unsigned char c;
  if (::read(STDIN_FILENO, &c, 1) == 1) return c;
  if (!stdin_is_tty()) s.input_ended = true;
  return kNoByte;
}

// Drops the rest of a key's sequence whose byte after the Esc is `first`: a CSI
// sequence (ESC [ parameters, then a final byte 0x40-0x7E), an SS3 one (ESC O and one
// byte), or nothing more (ESC and one byte, as Alt and a key send).
void drop_sequence(int first) {
  if (first == 'O') {
    next_byte(KEY_SEQUENCE_GAP_MS);
    return;
  }
  if (first != '[') return;
  for (int i = 0; i < kSequenceMax; ++i) {
    const int c = next_byte(KEY_SEQUENCE_GAP_MS);
    if (c == kNoByte || (c >= 0x40 && c <= 0x7E)) return;
  }
}

// The next key of standard input if one is there, without waiting longer than a key's
// sequence takes to arrive; kept as the pending key.
bool poll_input_key() {
  KeyboardState& s = keyboard();
  if (s.pending_key >= 0) return true;
  if (s.input_ended) return false;
  const bool tty = stdin_is_tty();
  if (tty) {
    if (!in_foreground()) return false;
    make_raw();
  }
  for (;;) {
    const int c = next_byte(0);
    if (c == kNoByte) return false;
    if (tty && c == kEsc) {
      const int following = next_byte(KEY_SEQUENCE_GAP_MS);
      if (following != kNoByte) {
        drop_sequence(following);
        continue;
      }
    }
    s.pending_key = c;
    return true;
  }
}

}  // namespace

bool key_waiting() {
  if (const DeviceDriver* d = device_driver()) {
    if (d->injected_key(false) >= 0) return true;
  }
  return poll_input_key();
}

int read_key() {
  if (const DeviceDriver* d = device_driver()) {
    const int k = d->injected_key(true);
    if (k >= 0) return k;
  }
  KeyboardState& s = keyboard();
  while (!poll_input_key()) {
    if (s.input_ended) return 0;
    pollfd p{STDIN_FILENO, POLLIN, 0};
    ::poll(&p, 1, 100);
  }
  const int k = s.pending_key;
  s.pending_key = -1;
  return k;
}

void restore_keyboard() { put_terminal_back(); }

void catch_stop_signals() {
  keyboard();  // the state exists before a handler can look at it
  for (int sig : kStopSignals) {
    struct sigaction old{};
    if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
    struct sigaction sa{};
    sa.sa_handler = on_stop_signal;
    ::sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(sig, &sa, nullptr);
  }
}

int stop_signal() { return keyboard().stop_signal; }

const char* signal_name(int sig) {
  switch (sig) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    case SIGQUIT:
      return "SIGQUIT";
    default:
      return "SIG?";
  }
}

}  // namespace dos
