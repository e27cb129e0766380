// The application and window services the movie converter is built on: the application
// object with its idle calls, command table and enablers, quit message and delivery of
// waiting messages; frame and client windows with painting; message boxes, file and
// one-line input dialogs; dropped files. Texts are given as the output encodes them
// (dos::encode_text for the system's own), so names from input pass unchanged. The services sit on one back end: the headless
// one here (message boxes print "caption: text" on the standard error and answer OK,
// dialogs answer Cancel, the pump returns at once, nothing is drawn). SIGINT, SIGTERM,
// SIGHUP and SIGQUIT act as closing the main window.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos/files.h"
#include "platform/owl/dib.h"

namespace owl {

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr unsigned MB_OK = 0;

// Flags of the file dialogs.
constexpr uint32_t OFN_OVERWRITEPROMPT = 0x0002;
constexpr uint32_t OFN_HIDEREADONLY = 0x0004;
constexpr uint32_t OFN_FILEMUSTEXIST = 0x1000;
// The class library's standard commands.
constexpr int CM_EXIT = 24310;

struct TRect {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// A drawing context. The headless back end's draws nothing.
class TDC {
 public:
  virtual ~TDC() = default;
  virtual void FillWhite(const TRect&) {}
  virtual void DrawDib(int /*x*/, int /*y*/, const TDib&) {}
  virtual void TextOut(int /*x*/, int /*y*/, const std::string& /*text*/) {}
};

class TWindow {
 public:
  explicit TWindow(TWindow* parent = nullptr, const char* title = nullptr) : parent_(parent) {
    if (title) title_ = title;
  }
  virtual ~TWindow() = default;
  virtual void Paint(TDC& dc, bool erase, const TRect& rect);
  // Whether the window may close; a window without children agrees.
  virtual bool CanClose() { return true; }
  // Asks for a repaint of the whole client area.
  void Invalidate();
  // A drawing context on the client area.
  std::unique_ptr<TDC> GetClientDC();
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetSize(int w, int h) {
    width_ = w;
    height_ = h;
  }
  TWindow* Parent() const { return parent_; }
  const std::string& Title() const { return title_; }

 private:
  TWindow* parent_;
  std::string title_;
  int width_ = 0, height_ = 0;
};

class TFrameWindow : public TWindow {
 public:
  TFrameWindow(const char* title, TWindow* client, bool shrink_to_client);
  TWindow* Client() const { return client_; }
  void SetMenu(int id) { menu_ = id; }
  int Menu() const { return menu_; }
  void SetIcon(int id) { icon_ = id; }
  int Icon() const { return icon_; }
  // The accelerator table of the window's keys.
  void SetAccelerators(int id) { accelerators_ = id; }
  int Accelerators() const { return accelerators_; }
  // Asks the window to close (the application's CanClose decides); true when closed.
  bool CloseWindow();
  // Resizes the window so that its client area is w x h, keeping its position.
  void FitClient(int w, int h);

 private:
  TWindow* client_;
  int menu_ = 0;
  int icon_ = 0;
  int accelerators_ = 0;
};

// The state of one command that an enabler sets.
struct TCommandEnabler {
  int id = 0;
  bool enabled = true;
  int check = 0;  // 0 unchecked, 1 checked
  void Enable(bool on = true) { enabled = on; }
  void SetCheck(int c) { check = c; }
};

// The data of the open and save dialogs.
struct TOpenSaveData {
  uint32_t flags = 0;
  std::string filter;
  std::string default_ext;
  std::string file_name;  // the chosen (or preset) name
  size_t max_path = dos::kPathMax;  // the longest name taken
};

class TApplication;

// A back end of the services.
class Backend {
 public:
  virtual ~Backend() = default;
  virtual int MessageBox(TWindow* parent, const std::string& text, const std::string& caption, unsigned flags) = 0;
  virtual bool FileDialog(TWindow* parent, TOpenSaveData& data, bool save) = 0;
  virtual bool InputDialog(TWindow* parent, const std::string& title, const std::string& prompt, std::string& text,
                           size_t max) = 0;
  virtual bool ModalDialog(TWindow* parent, int template_id) = 0;
  // Delivers every waiting message and returns.
  virtual void PumpWaitingMessages(TApplication& app) = 0;
  // Runs the message loop until the quit message; its exit code.
  virtual int Run(TApplication& app) = 0;
  virtual std::unique_ptr<TDC> ClientDC(TWindow& w) = 0;
  virtual void Invalidate(TWindow& w) = 0;
  virtual bool IsHeadless() const = 0;
};

// The headless back end.
std::unique_ptr<Backend> make_headless_backend();
// The back end for this run: headless when there is no display or `batch` is set, else
// the FLTK one (fltk_backend.h).
std::unique_ptr<Backend> choose_backend(bool batch);
Backend& backend();
void set_backend(std::unique_ptr<Backend> b);

// Message box on the back end.
int MessageBox(TWindow* parent, const std::string& text, const std::string& caption, unsigned flags = MB_OK);

class TApplication {
 public:
  explicit TApplication(const char* name);
  virtual ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Runs: InitInstance (which calls InitMainWindow), then the message loop; the exit code.
  int Run();
  virtual bool CanClose();
  virtual void InitMainWindow() {}
  virtual void InitInstance();
  // Called when no message waits; true asks for more idle calls.
  virtual bool IdleAction(long count);
  // A command from the menu or the keyboard; false when no handler took it.
  virtual bool ProcessCommand(int /*id*/) { return false; }
  // Sets a command's state before it is shown or chosen.
  virtual void CommandEnable(TCommandEnabler& /*ce*/) {}
  // Files dropped on the main window.
  virtual void DropFiles(const std::vector<std::string>& /*names*/) {}

  // The state of a command as the enablers leave it.
  TCommandEnabler CommandState(int id);
  // Chooses a command as the menu does: nothing when it is disabled; CM_EXIT closes the main window.
  bool Command(int id);

  void PostQuitMessage(int code);
  bool QuitPosted() const { return quit_posted_; }
  int QuitCode() const { return quit_code_; }
  // Delivers every waiting message (the signals that close the window among them).
  void PumpWaitingMessages();

  const std::string& Name() const { return name_; }
  TFrameWindow* GetMainWindow() const { return main_window_.get(); }
  void SetMainWindow(std::unique_ptr<TFrameWindow> w) { main_window_ = std::move(w); }
  void SetCmdShow(int show) { cmd_show_ = show; }
  int CmdShow() const { return cmd_show_; }
  void DragAcceptFiles(bool on) { accept_drops_ = on; }
  bool AcceptsDrops() const { return accept_drops_; }

 private:
  std::string name_;
  std::unique_ptr<TFrameWindow> main_window_;
  bool quit_posted_ = false;
  int quit_code_ = 0;
  int cmd_show_ = 1;
  bool accept_drops_ = false;
};

// The running application (set by Run()).
TApplication* current_application();

// Installs SIGINT, SIGTERM, SIGHUP and SIGQUIT handlers that ask the main window to close
// at the next delivery of waiting messages; a modal dialog that is open then closes at once.
void install_close_signals();
// Whether such a signal arrived and is still to be delivered (tests).
bool close_requested();
void request_close();

}  // namespace owl
