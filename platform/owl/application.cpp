#include "platform/owl/application.h"

#include "platform/owl/fltk_backend.h"

#include <signal.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>

namespace owl {
namespace {

// The module's process-wide state.
struct OwlState {
  std::unique_ptr<Backend> backend;
  TApplication* app = nullptr;
  volatile sig_atomic_t close_requested = 0;
};
OwlState& state() {
  static OwlState s;
  return s;
}

// Only sets the flag: closing a window is not something a signal handler may do, so that waits for
// the next pump.
void on_close_signal(int) { state().close_requested = 1; }

void sleep_ms(long ms) {
  // 50 ms becomes 0 s and 50,000,000 ns. A handled signal ends nanosleep early, so a close request
  // need not wait out the pause.
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

class HeadlessBackend : public Backend {
 public:
  int MessageBox(TWindow*, const std::string& text, const std::string& caption, unsigned) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
    return IDOK;
  }
  bool FileDialog(TWindow*, TOpenSaveData&, bool) override { return false; }
  bool InputDialog(TWindow*, const std::string&, const std::string&, std::string&, size_t) override { return false; }
  bool ModalDialog(TWindow*, int) override { return false; }
  void PumpWaitingMessages(TApplication&) override {}
  int Run(TApplication& app) override {
    long count = 0;
    while (!app.QuitPosted()) {
      bool more = app.IdleAction(count++);
      // Goes through the application's pump, not this class's empty one, because the close flag is
      // checked there.
      app.PumpWaitingMessages();
      // Nothing more to do until a signal closes the window.
      if (!more && !app.QuitPosted()) sleep_ms(50);
    }
    return app.QuitCode();
  }
  std::unique_ptr<TDC> ClientDC(TWindow&) override { return std::make_unique<TDC>(); }
  // Paints at once into a context that draws nothing, so the window's Paint code still runs. A
  // Paint that invalidated its own window would recurse without end here.
  void Invalidate(TWindow& w) override {
    TDC dc;
    w.Paint(dc, true, TRect{0, 0, w.Width(), w.Height()});
  }
  bool IsHeadless() const override { return true; }
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

std::unique_ptr<Backend> choose_backend(bool batch) {
  if (!batch)
    if (std::unique_ptr<Backend> b = make_fltk_backend()) return b;
  return make_headless_backend();
}

Backend& backend() {
  OwlState& s = state();
  if (!s.backend) s.backend = make_headless_backend();
  return *s.backend;
}

// Destroys the previous back end, so a reference obtained earlier from backend() must not be used
// afterwards.
void set_backend(std::unique_ptr<Backend> b) { state().backend = std::move(b); }

int MessageBox(TWindow* parent, const std::string& text, const std::string& caption, unsigned flags) {
  return backend().MessageBox(parent, text, caption, flags);
}

void TWindow::Paint(TDC&, bool, const TRect&) {}

void TWindow::Invalidate() { backend().Invalidate(*this); }

std::unique_ptr<TDC> TWindow::GetClientDC() { return backend().ClientDC(*this); }

TFrameWindow::TFrameWindow(const char* title, TWindow* client, bool shrink_to_client)
    : TWindow(nullptr, title), client_(client) {
  if (client && shrink_to_client) SetSize(client->Width(), client->Height());
}

bool TFrameWindow::CloseWindow() {
  TApplication* app = current_application();
  if (app && !app->CanClose()) return false;
  // A quit posted earlier keeps its exit code.
  if (app && !app->QuitPosted()) app->PostQuitMessage(0);
  return true;
}

void TFrameWindow::FitClient(int w, int h) {
  // The frame's extra size is taken before the client changes. With a 660x520 frame around a
  // 640x480 client it is 20x40, so fitting 320x240 gives a 340x280 frame.
  int dw = Width() - (client_ ? client_->Width() : 0);
  int dh = Height() - (client_ ? client_->Height() : 0);
  if (client_) client_->SetSize(w, h);
  SetSize(w + dw, h + dh);
}

TApplication::TApplication(const char* name) : name_(name) {}

TApplication::~TApplication() {
  // Clears the pointer only if it is this object, so another running application stays registered.
  if (state().app == this) state().app = nullptr;
}

int TApplication::Run() {
  // Set before InitInstance, so code that runs while the window is being built can already use
  // current_application().
  state().app = this;
  InitInstance();
  return backend().Run(*this);
}

bool TApplication::CanClose() {
  TWindow* client = main_window_ ? main_window_->Client() : nullptr;
  return client ? client->CanClose() : true;
}

void TApplication::InitInstance() { InitMainWindow(); }

bool TApplication::IdleAction(long) { return false; }

TCommandEnabler TApplication::CommandState(int id) {
  // A fresh enabler starts enabled, so a command that CommandEnable does not handle stays
  // available.
  TCommandEnabler ce;
  ce.id = id;
  CommandEnable(ce);
  return ce;
}

bool TApplication::Command(int id) {
  if (!CommandState(id).enabled) return false;
  // CM_EXIT never reaches ProcessCommand, and gives false when the application refuses to close.
  if (id == CM_EXIT) return main_window_ && main_window_->CloseWindow();
  return ProcessCommand(id);
}

void TApplication::PostQuitMessage(int code) {
  quit_posted_ = true;
  quit_code_ = code;
}

void TApplication::PumpWaitingMessages() {
  OwlState& s = state();
  if (s.close_requested) {
    // Cleared before closing, so a refused request is not repeated at every pump and a signal
    // arriving meanwhile is kept for the next one.
    s.close_requested = 0;
    if (main_window_) main_window_->CloseWindow();
  }
  backend().PumpWaitingMessages(*this);
}

TApplication* current_application() { return state().app; }

void install_close_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_close_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaction(sig, &sa, nullptr);
}

bool close_requested() { return state().close_requested != 0; }
void request_close() { state().close_requested = 1; }

}  // namespace owl
