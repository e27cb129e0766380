// Support for tests of windows: a private X server (Xvfb) per test, the top-level
// windows on it with their UTF-8 titles, keys and pointer moves through xdotool, files
// dropped onto a window as a file manager drops them (XDND), window closing, and
// screenshots of screen regions (with a PNG writer for keeping one).
#pragma once
// Xlib defines None and Bool as macros: include this after GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace gui {

using Clock = std::chrono::steady_clock;

inline void sleep_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls `done` every 50 ms until it holds or `seconds` pass; whether it held.
inline bool wait_until(const std::function<bool()>& done, double seconds = 20) {
  auto end = Clock::now() + std::chrono::milliseconds(static_cast<long>(seconds * 1000));
  while (true) {
    if (done()) return true;
    if (Clock::now() > end) return false;
    sleep_ms(50);
  }
}

// Starts a program with arguments and extra environment entries; its process id.
inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& dir,
                   const std::string& out_file = "/dev/null") {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    bool replaced = false;
    for (const std::string& n : env)
      if (std::strncmp(*e, n.c_str(), n.find('=') + 1) == 0) replaced = true;
    if (!replaced) envs.push_back(*e);
  }
  envs.insert(envs.end(), env.begin(), env.end());
  std::vector<char*> a, e;
  for (const std::string& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const std::string& s : envs) e.push_back(const_cast<char*>(s.c_str()));
  e.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
    FILE* in = std::freopen("/dev/null", "r", stdin);
    FILE* out = std::freopen(out_file.c_str(), "w", stdout);
    (void)in;
    (void)out;
    ::dup2(1, 2);
    ::execve(a[0], a.data(), e.data());
    ::_exit(127);
  }
  return pid;
}

// Waits up to `seconds` for the process to end; its exit code, or -1 when it did not end
// (then it is killed) or was killed by a signal.
inline int wait_exit(pid_t pid, double seconds) {
  int status = 0;
  bool ended = wait_until([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, seconds);
  if (!ended) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

struct Image {
  int w = 0, h = 0;
  std::vector<Rgb> px;
  Rgb at(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
  // Pixels in the rectangle darker than `level` in every channel.
  int dark(int x0, int y0, int x1, int y1, int level = 80) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        Rgb c = at(x, y);
        if (c.r < level && c.g < level && c.b < level) ++n;
      }
    return n;
  }
  // Pixels in the rectangle within `tolerance` of the colour.
  int near(int x0, int y0, int x1, int y1, Rgb want, int tolerance = 12) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(w, x1); ++x) {
        Rgb c = at(x, y);
        if (std::abs(c.r - want.r) <= tolerance && std::abs(c.g - want.g) <= tolerance &&
            std::abs(c.b - want.b) <= tolerance)
          ++n;
      }
    return n;
  }
};

// Writes the image as a PNG file (8-bit RGB, one zlib stream).
inline bool write_png(const Image& img, const std::string& path) {
  auto be32 = [](std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>(v >> (8 * i));
  };
  auto chunk = [&](std::string& out, const char* type, const std::string& data) {
    be32(out, static_cast<uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    be32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
  };
  std::string raw;
  for (int y = 0; y < img.h; ++y) {
    raw += '\0';
    for (int x = 0; x < img.w; ++x) {
      Rgb c = img.at(x, y);
      raw += static_cast<char>(c.r);
      raw += static_cast<char>(c.g);
      raw += static_cast<char>(c.b);
    }
  }
  uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
  std::string z(zlen, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  z.resize(zlen);
  std::string ihdr;
  be32(ihdr, static_cast<uint32_t>(img.w));
  be32(ihdr, static_cast<uint32_t>(img.h));
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

struct TopWindow {
  Window id = 0;
  int x = 0, y = 0, w = 0, h = 0;
  std::string name;  // _NET_WM_NAME
  bool override_redirect = false;
};

// A private X server and a connection to it.
class XServer {
 public:
  // Starts Xvfb on a free display number; false when it does not come up.
  bool start() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    std::string fd = std::to_string(fds[1]);
    pid_ = spawn({"/usr/bin/Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"},
                 {}, "");
    ::close(fds[1]);
    std::string number;
    char c;
    auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end && ::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (number.empty()) return false;
    display_ = ":" + number;
    // A window that went away between two requests is no reason to end the test.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return wait_until([&] { return (dpy_ = XOpenDisplay(display_.c_str())) != nullptr; }, 10);
  }
  ~XServer() {
    if (dpy_) XCloseDisplay(dpy_);
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      wait_exit(pid_, 5);
    }
  }
  const std::string& display() const { return display_; }
  Display* dpy() const { return dpy_; }

  Atom atom(const char* name) const { return XInternAtom(dpy_, name, False); }

  std::string net_wm_name(Window w) const {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    std::string s;
    if (XGetWindowProperty(dpy_, w, atom("_NET_WM_NAME"), 0, 1024, False, atom("UTF8_STRING"), &type, &format, &n,
                           &after, &data) == Success &&
        data) {
      s.assign(reinterpret_cast<char*>(data), n);
      XFree(data);
    }
    return s;
  }

  // WM_NAME as an X client decodes it (STRING, COMPOUND_TEXT or UTF8_STRING) in UTF-8.
  std::string wm_name(Window w) const {
    XTextProperty prop;
    std::string s;
    if (!XGetWMName(dpy_, w, &prop)) return s;
    char** list = nullptr;
    int count = 0;
    if (Xutf8TextPropertyToTextList(dpy_, &prop, &list, &count) >= Success && count > 0 && list) {
      s = list[0];
      XFreeStringList(list);
    }
    XFree(prop.value);
    return s;
  }

  // The viewable top-level windows, bottom first.
  std::vector<TopWindow> windows() const {
    std::vector<TopWindow> out;
    Window root = DefaultRootWindow(dpy_), parent, *children = nullptr;
    unsigned n = 0;
    XSync(dpy_, False);
    if (!XQueryTree(dpy_, root, &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(dpy_, children[i], &a) || a.map_state != IsViewable) continue;
      out.push_back({children[i], a.x, a.y, a.width, a.height, net_wm_name(children[i]), a.override_redirect != 0});
    }
    if (children) XFree(children);
    return out;
  }

  // The newest viewable top-level window titled `name` other than `except`.
  bool find(const std::string& name, TopWindow& out, Window except = 0) const {
    std::vector<TopWindow> all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->name == name && it->id != except) {
        out = *it;
        return true;
      }
    return false;
  }
  bool wait_window(const std::string& name, TopWindow& out, Window except = 0, double seconds = 20) const {
    return wait_until([&] { return find(name, out, except); }, seconds);
  }
  bool gone(Window w) const {
    for (const TopWindow& t : windows())
      if (t.id == w) return false;
    return true;
  }
  // The newest viewable override-redirect window (a menu popup).
  bool find_popup(TopWindow& out) const {
    std::vector<TopWindow> all = windows();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
      if (it->override_redirect && it->w > 20 && it->h > 20) {
        out = *it;
        return true;
      }
    return false;
  }
  // The window's geometry now.
  bool refresh(TopWindow& w) const {
    for (const TopWindow& t : windows())
      if (t.id == w.id) {
        w = t;
        return true;
      }
    return false;
  }

  Image capture(int x, int y, int w, int h) const {
    Image img;
    XImage* xi = XGetImage(dpy_, DefaultRootWindow(dpy_), x, y, static_cast<unsigned>(w), static_cast<unsigned>(h),
                           AllPlanes, ZPixmap);
    if (!xi) return img;
    img.w = w;
    img.h = h;
    img.px.resize(static_cast<size_t>(w * h));
    for (int yy = 0; yy < h; ++yy)
      for (int xx = 0; xx < w; ++xx) {
        unsigned long p = XGetPixel(xi, xx, yy);
        img.px[static_cast<size_t>(yy * w + xx)] = {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
                                                    static_cast<uint8_t>(p)};
      }
    XDestroyImage(xi);
    return img;
  }
  Image capture(const TopWindow& t) const { return capture(t.x, t.y, t.w, t.h); }

  // Runs xdotool with the arguments (split at blanks) on this display.
  bool xdotool(const std::string& args) const {
    std::string cmd = "DISPLAY=" + display_ + " xdotool " + args + " >/dev/null 2>&1";
    return std::system(cmd.c_str()) == 0;
  }
  // Moves the pointer over the window's point (focus follows the pointer without a
  // window manager) and lets the server settle.
  void point_at(const TopWindow& t, int dx = -1, int dy = -1) const {
    int x = t.x + (dx < 0 ? t.w / 2 : dx), y = t.y + (dy < 0 ? t.h / 2 : dy);
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
    sleep_ms(100);
  }
  void keys(const std::string& keys) const {
    xdotool("key --delay 60 " + keys);
    sleep_ms(150);
  }
  void type(const std::string& text) const {
    xdotool("type --delay 40 '" + text + "'");
    sleep_ms(150);
  }

  // Asks the window to close, as a window manager's close button does.
  void close(Window w) const {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = atom("WM_PROTOCOLS");
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(atom("WM_DELETE_WINDOW"));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy_, w, False, NoEventMask, &e);
    XFlush(dpy_);
  }

  // Drops `uri_list` (text/uri-list lines) onto the window at its point (x, y) as an
  // XDND source; true when the target accepted and finished the drop.
  bool drop(const TopWindow& target, int x, int y, const std::string& uri_list) const {
    Window root = DefaultRootWindow(dpy_);
    Window src = XCreateSimpleWindow(dpy_, root, 0, 0, 1, 1, 0, 0, 0);
    Atom selection = atom("XdndSelection"), uri = atom("text/uri-list"), plain = atom("text/plain");
    XSetSelectionOwner(dpy_, selection, src, CurrentTime);
    auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
      XEvent e{};
      e.xclient.type = ClientMessage;
      e.xclient.window = target.id;
      e.xclient.message_type = atom(type);
      e.xclient.format = 32;
      e.xclient.data.l[0] = static_cast<long>(src);
      e.xclient.data.l[1] = l1;
      e.xclient.data.l[2] = l2;
      e.xclient.data.l[3] = l3;
      e.xclient.data.l[4] = l4;
      XSendEvent(dpy_, target.id, False, NoEventMask, &e);
      XFlush(dpy_);
    };
    send("XdndEnter", 4L << 24, static_cast<long>(uri), static_cast<long>(plain), 0);
    auto position = [&] {
      send("XdndPosition", 0, static_cast<long>(target.x + x) << 16 | (target.y + y), CurrentTime,
           static_cast<long>(atom("XdndActionCopy")));
    };
    position();
    bool dropped = false, delivered = false, finished = false;
    auto end = Clock::now() + std::chrono::seconds(10);
    auto next_position = Clock::now() + std::chrono::milliseconds(200);
    while (!finished && Clock::now() < end) {
      XEvent e;
      if (!XPending(dpy_)) {
        // The pointer "moves" until the target accepts, as a dragging source's does.
        if (!dropped && Clock::now() > next_position) {
          position();
          next_position = Clock::now() + std::chrono::milliseconds(200);
        }
        // A target that took the data but sends no XdndFinished has had its drop.
        if (delivered && Clock::now() > next_position + std::chrono::seconds(2)) finished = true;
        sleep_ms(20);
        continue;
      }
      XNextEvent(dpy_, &e);
      if (e.type == ClientMessage && e.xclient.window == src) {
        if (e.xclient.message_type == atom("XdndStatus") && !dropped && (e.xclient.data.l[1] & 1)) {
          send("XdndDrop", 0, CurrentTime, 0, 0);
          dropped = true;
          next_position = Clock::now();
        } else if (e.xclient.message_type == atom("XdndFinished") && dropped) {
          finished = true;
        }
      } else if (e.type == SelectionRequest && e.xselectionrequest.owner == src &&
                 e.xselectionrequest.selection == selection) {
        const XSelectionRequestEvent& r = e.xselectionrequest;
        XChangeProperty(dpy_, r.requestor, r.property, r.target, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(uri_list.data()), static_cast<int>(uri_list.size()));
        XEvent n{};
        n.xselection.type = SelectionNotify;
        n.xselection.requestor = r.requestor;
        n.xselection.selection = r.selection;
        n.xselection.target = r.target;
        n.xselection.property = r.property;
        n.xselection.time = r.time;
        XSendEvent(dpy_, r.requestor, False, NoEventMask, &n);
        XFlush(dpy_);
        if (dropped) delivered = true;
      }
    }
    XDestroyWindow(dpy_, src);
    XFlush(dpy_);
    return dropped && finished;
  }

 private:
  pid_t pid_ = -1;
  std::string display_;
  Display* dpy_ = nullptr;
};

}  // namespace gui
