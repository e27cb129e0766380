#include "platform/owl/fltk_backend.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_File_Chooser.H>
#include <FL/Fl_File_Input.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Bar.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Display.H>
#include <FL/Fl_Window.H>
#include <FL/filename.H>
#include <FL/fl_ask.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/Xutil.h>
#include <iconv.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/dos/textout.h"
#include "platform/owl/dialog.h"
#include "platform/owl/resources.h"
#include "platform/owl/window_messages.h"
#include "platform/owl/window_text.h"

namespace owl {
namespace {

constexpr Fl_Fontsize kUiTextSize = 14;
constexpr Fl_Fontsize kDialogTextSize = 12;
constexpr Fl_Fontsize kClientTextSize = 16;  // the height of the system font
// The longest whole name FLTK's file chooser hands out for certain uncut.
constexpr size_t kChooserNameMax = FL_PATH_MAX - 2;
// Message texts longer than this are shown in a field of this size.
constexpr size_t kLongBoxText = 400;
constexpr int kLongBoxWidth = 480, kLongBoxHeight = 160;

// Show states that start the window minimised.
bool minimised_show(int show) { return show == 2 || show == 6 || show == 7; }

// A text in the output encoding as UTF-8 (the program's own texts arrive encoded).
std::string to_utf8(const std::string& s) {
  if (dos::output_charset() != dos::Charset::Cp932 || s.empty()) return s;
  iconv_t cd = iconv_open("UTF-8", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) return s;
  // Three output bytes for each input byte are enough, even for a half-width katakana, which is
  // one byte in CP932 and three in UTF-8. Ten bytes get room for 34.
  std::string out(s.size() * 3 + 4, '\0');
  char* in = const_cast<char*>(s.data());
  size_t in_left = s.size();
  char* o = out.data();
  size_t out_left = out.size();
  while (in_left > 0) {
    // On failure iconv leaves both pointers after the part it converted, so the loop writes a "?",
    // steps over one input byte and resumes from there.
    if (iconv(cd, &in, &in_left, &o, &out_left) != static_cast<size_t>(-1)) break;
    if (out_left == 0) break;
    // A byte CP932 does not know: shown as "?".
    *o++ = '?';
    --out_left;
    ++in;
    --in_left;
  }
  iconv_close(cd);
  // out_left is the unused room, so this trims the string to what was written.
  out.resize(out.size() - out_left);
  return out;
}

std::string format_text(const char* fmt, const std::string& arg) {
  // Room for the format, the argument and 64 spare bytes; snprintf cuts a longer result instead of
  // writing past the buffer.
  std::vector<char> buf(std::strlen(fmt) + arg.size() + 64);
  std::snprintf(buf.data(), buf.size(), fmt, arg.c_str());
  return buf.data();
}

std::string format_count(const char* fmt, size_t n) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, static_cast<unsigned>(n));
  return buf;
}

bool file_exists(const std::string& name) {
  struct stat st;
  // True for whatever stat can reach, a folder included.
  return !name.empty() && ::stat(name.c_str(), &st) == 0;
}

std::string current_folder() {
  char buf[4096];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Sets a window's title in UTF-8: FLTK writes _NET_WM_NAME; WM_NAME and the icon name
// are written again through Xutf8SetWMProperties, which encodes them as X clients read
// them (FLTK stores the raw UTF-8 bytes there as Latin-1).
void set_title(Fl_Window* w, const std::string& utf8) {
  w->copy_label(utf8.c_str());
  // Before the window is shown it has no X window to set properties on, so only FLTK's label is
  // stored.
  if (!w->shown() || !fl_display) return;
  Xutf8SetWMProperties(fl_display, fl_xid(w), utf8.c_str(), utf8.c_str(), nullptr, 0, nullptr, nullptr, nullptr);
  XFlush(fl_display);
}

// Places a dialog over the centre of `over` (there may be no window manager to do it).
void place_over(Fl_Window* dlg, Fl_Window* over) {
  int x = 0, y = 0;
  if (over && over->shown()) {
    x = over->x() + (over->w() - dlg->w()) / 2;
    y = over->y() + (over->h() - dlg->h()) / 2;
  } else {
    x = (Fl::w() - dlg->w()) / 2;
    y = (Fl::h() - dlg->h()) / 2;
  }
  // A dialog larger than the window it covers could get a negative position; clamping to 0 keeps
  // its top left corner on the screen.
  dlg->position(x < 0 ? 0 : x, y < 0 ? 0 : y);
}

// Waits while a modal window is shown. A request to close the program (a signal) hides
// it at once, unanswered, so that the main window closes without waiting for a person.
template <class ModalWindow>
void wait_while_shown(ModalWindow& w) {
  while (w.shown()) {
    if (close_requested()) {
      w.hide();
      break;
    }
    Fl::wait(0.1);
  }
}

// Shows a window modally until it is hidden, with its title set in UTF-8 and the
// keyboard focus on `focus`; not at all while the program is asked to close.
void run_modal(Fl_Window* w, const std::string& title, Fl_Widget* focus = nullptr) {
  if (close_requested()) return;
  w->set_modal();
  w->show();
  set_title(w, title);
  if (focus) focus->take_focus();
  wait_while_shown(*w);
}

// A drawing context on the client area of a shown window.
class FltkDC : public TDC {
 public:
  // The clip pushed here is popped by the destructor, so contexts must end in the reverse order of
  // their creation. Callers use client coordinates, and ox and oy shift them to the place of the
  // client area in the frame.
  FltkDC(int ox, int oy, int w, int h) : ox_(ox), oy_(oy) { fl_push_clip(ox, oy, w, h); }
  ~FltkDC() override { fl_pop_clip(); }
  void FillWhite(const TRect& r) override {
    fl_color(FL_WHITE);
    fl_rectf(ox_ + r.left, oy_ + r.top, r.right - r.left, r.bottom - r.top);
  }
  void DrawDib(int x, int y, const TDib& dib) override {
    int w = dib.Width(), h = dib.Height();
    if (w <= 0 || h <= 0) return;
    // The pixels are copied into a packed buffer, top row first and red before blue, as
    // fl_draw_image expects. PixelColor resolves the colour table and bottom-up storage on the
    // way.
    std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    size_t at = 0;
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        RGBQUAD c = dib.PixelColor(col, row);
        rgb[at++] = c.rgbRed;
        rgb[at++] = c.rgbGreen;
        rgb[at++] = c.rgbBlue;
      }
    fl_draw_image(rgb.data(), ox_ + x, oy_ + y, w, h, 3, 0);
  }
  // Black text on an opaque white ground, as a default drawing context writes it.
  void TextOut(int x, int y, const std::string& text) override {
    std::string s = to_utf8(text);
    fl_font(FL_HELVETICA, kClientTextSize);
    int w = static_cast<int>(fl_width(s.c_str()) + 0.5);
    int h = fl_height();
    fl_color(FL_WHITE);
    fl_rectf(ox_ + x, oy_ + y, w, h);
    fl_color(FL_BLACK);
    // fl_draw takes the baseline, while y here is the top of the text. With a height of 20 and a
    // descent of 4, the baseline lies 16 below y.
    fl_draw(s.c_str(), ox_ + x, oy_ + y + h - fl_descent());
  }

 private:
  int ox_, oy_;
};

class FltkBackend;

class ClientArea : public Fl_Widget {
 public:
  ClientArea(int x, int y, int w, int h, TWindow* client) : Fl_Widget(x, y, w, h), client_(client) {}
  void draw() override {
    FltkDC dc(x(), y(), w(), h());
    // The rectangle starts at 0,0 because the context adds the widget's own position.
    client_->Paint(dc, true, TRect{0, 0, w(), h()});
  }

 private:
  TWindow* client_;
};

class MenuBar : public Fl_Menu_Bar {
 public:
  MenuBar(int x, int y, int w, int h, FltkBackend* be) : Fl_Menu_Bar(x, y, w, h), be_(be) {}
  int handle(int event) override;

 private:
  FltkBackend* be_;
};

class FrameWin : public Fl_Window {
 public:
  FrameWin(int w, int h, FltkBackend* be) : Fl_Window(w, h), be_(be) {}
  int handle(int event) override;

 private:
  FltkBackend* be_;
};

// What the window system delivered, run by the next delivery of waiting messages.
struct Pending {
  // id is used by Command alone and names by Drop alone; Close needs neither.
  enum Kind { Command, Drop, Close } kind = Command;
  int id = 0;
  std::vector<std::string> names;
};

class FltkBackend : public Backend {
 public:
  FltkBackend() {
    set_toolkit_labels();
    Fl::set_font(FL_HELVETICA, " Noto Sans CJK JP");
    Fl::set_font(FL_HELVETICA_BOLD, "BNoto Sans CJK JP");
    FL_NORMAL_SIZE = kUiTextSize;
    Fl::visual(FL_RGB);
  }
  ~FltkBackend() override { delete frame_; }

  int MessageBox(TWindow*, const std::string& text, const std::string& caption, unsigned) override {
    ask(to_utf8(text), to_utf8(caption), false);
    return IDOK;
  }

  bool FileDialog(TWindow*, TOpenSaveData& data, bool save) override;
  bool InputDialog(TWindow*, const std::string& title, const std::string& prompt, std::string& text,
                   size_t max) override;
  // Shows the dialog being executed, or a plain one on the template.
  bool ModalDialog(TWindow* parent, int template_id) override {
    // The executing dialog is used only if its template matches. For another template a plain
    // dialog is made, so that the texts of one dialog do not appear in another.
    TDialog* d = executing_dialog();
    if (d && d->TemplateId() == template_id) return ShowDialog(*d);
    TDialog plain(parent, template_id);
    plain.SetupWindow();
    return ShowDialog(plain);
  }
  bool ShowDialog(TDialog& dialog);

  void PumpWaitingMessages(TApplication& app) override {
    // The order matters: check lets the FLTK handlers fill the queue and Deliver runs it. A
    // command may have resized the client or changed what is enabled, so geometry and menu are
    // refreshed last.
    Fl::check();
    Deliver(app);
    SyncGeometry();
    RefreshMenu();
  }

  int Run(TApplication& app) override;

  std::unique_ptr<TDC> ClientDC(TWindow& w) override {
    // Without a shown frame, or for a window other than the client, the caller gets a base TDC and
    // not null, so the result can be used without a test.
    if (!frame_ || !frame_->shown() || &w != client_) return std::make_unique<TDC>();
    // The sizes are brought up to date first because they fix the clip of the new context.
    // make_current then directs FLTK's drawing to the frame, which outside draw() is not done for
    // us.
    SyncGeometry();
    frame_->make_current();
    return std::make_unique<DirectDC>(client_area_->x(), client_area_->y(), client_area_->w(), client_area_->h());
  }

  void Invalidate(TWindow& w) override {
    if (&w != client_ || !client_area_) return;
    SyncGeometry();
    client_area_->redraw();
  }

  bool IsHeadless() const override { return false; }

  // Sets the menu's grayed states and check marks from the enablers.
  void RefreshMenu();
  void Queue(Pending p) { pending_.push_back(std::move(p)); }
  bool Accelerator();
  void QueueDrop(const char* data) {
    std::vector<std::string> names = dropped_file_names(data ? data : "");
    // Dropped names are rewritten against the folder current at the time of the drop, not at
    // delivery. A drop that yields no names queues nothing.
    const std::string here = current_folder();
    for (std::string& n : names) n = relative_to(n, here);
    if (!names.empty()) Queue({Pending::Drop, 0, std::move(names)});
  }

 private:
  // A context that draws at once outside painting; what it drew reaches the screen when
  // it ends.
  class DirectDC : public FltkDC {
   public:
    using FltkDC::FltkDC;
    ~DirectDC() override { XFlush(fl_display); }
  };

  void BuildMainWindow(TApplication& app);
  void BuildMenu(const MenuResource& menu);
  void Deliver(TApplication& app);
  void SyncGeometry();
  // A box with the text and OK, or with Yes and No; true for OK or Yes.
  bool ask(const std::string& text, const std::string& caption, bool yes_no);

  TApplication* app_ = nullptr;
  FrameWin* frame_ = nullptr;
  MenuBar* menubar_ = nullptr;
  ClientArea* client_area_ = nullptr;
  // Belongs to the application; the back end only refers to it and clears the pointer when Run
  // ends.
  TWindow* client_ = nullptr;
  int menu_height_ = 0;
  // The menu bar reads this array in place, so it must not grow or shrink while the bar uses it.
  std::vector<Fl_Menu_Item> items_;
  std::vector<std::string> labels_;  // the items' texts, kept while the menu lives
  std::vector<bool> initially_grayed_;
  std::unique_ptr<Fl_RGB_Image> icon_;
  const AcceleratorTable* accelerators_ = nullptr;
  std::deque<Pending> pending_;
};

void menu_item_chosen(Fl_Widget* w, void* data) {
  // The command id travels inside the pointer-sized user data, as BuildMenu stored it. The back
  // end itself is found through the frame's user data, set in BuildMainWindow.
  auto id = static_cast<int>(reinterpret_cast<intptr_t>(data));
  if (FltkBackend* be = static_cast<FltkBackend*>(w->window()->user_data())) be->Queue({Pending::Command, id, {}});
}

int MenuBar::handle(int event) {
  // The enablers decide the items' states whenever the menu may open.
  if (event == FL_PUSH || event == FL_SHORTCUT || event == FL_KEYBOARD) be_->RefreshMenu();
  return Fl_Menu_Bar::handle(event);
}

int FrameWin::handle(int event) {
  switch (event) {
    // Answering 1 accepts the drag; FLTK then hands over the dropped data as an FL_PASTE event,
    // whose text QueueDrop splits into names.
    case FL_DND_ENTER:
    case FL_DND_DRAG:
    case FL_DND_LEAVE:
    case FL_DND_RELEASE:
      return 1;
    case FL_PASTE:
      be_->QueueDrop(Fl::event_text());
      return 1;
    case FL_SHORTCUT:
      // The window's children, the menu bar among them, are asked first. The accelerator table is
      // tried only if they decline, so one key press does not queue a command from both.
      if (Fl_Window::handle(event)) return 1;
      return be_->Accelerator() ? 1 : 0;
    default:
      return Fl_Window::handle(event);
  }
}

int fltk_key(const std::string& key) {
  if (key == "Ins") return FL_Insert;
  if (key == "Del") return FL_Delete;
  if (key == "Backspace") return FL_BackSpace;
  // "F5" gives FL_F + 5. The size test leaves a lone "F" to the single-letter case below.
  if (key.size() >= 2 && key[0] == 'F') return FL_F + std::atoi(key.c_str() + 1);
  // FLTK names a letter key by its lower-case character, and Shift is given as a separate
  // modifier.
  if (key.size() == 1) return std::tolower(static_cast<unsigned char>(key[0]));
  return 0;
}

int fltk_modifiers(unsigned m) {
  return (m & ACC_SHIFT ? FL_SHIFT : 0) | (m & ACC_CONTROL ? FL_CTRL : 0) | (m & ACC_ALT ? FL_ALT : 0);
}

int accel_key(AccelKey k) {
  switch (k) {
    case AccelKey::Delete: return FL_Delete;
    case AccelKey::Insert: return FL_Insert;
    case AccelKey::Backspace: return FL_BackSpace;
    case AccelKey::F1: return FL_F + 1;
    case AccelKey::F2: return FL_F + 2;
    case AccelKey::F3: return FL_F + 3;
    case AccelKey::F4: return FL_F + 4;
  }
  return 0;
}

bool FltkBackend::Accelerator() {
  if (!accelerators_) return false;
  // Lock keys and mouse buttons are masked out, so Num Lock does not disturb the match. The three
  // modifiers must then agree exactly: Shift+F2 does not set off an entry for plain F2.
  int state = Fl::event_state() & (FL_SHIFT | FL_CTRL | FL_ALT);
  for (const owl::Accelerator& a : accelerators_->entries)
    if (Fl::event_key() == accel_key(a.key) && state == fltk_modifiers(a.modifiers)) {
      Queue({Pending::Command, a.command, {}});
      return true;
    }
  return false;
}

void FltkBackend::BuildMenu(const MenuResource& menu) {
  // Texts first, so that the items' pointers stay put.
  labels_.clear();
  // Growing labels_ later could move its strings and leave the items' text pointers dangling. The
  // second pass must visit popups and items in the same order, as it takes the labels by a running
  // index.
  for (const MenuPopup& p : menu.popups) {
    labels_.push_back(p.title);
    for (const MenuItem& it : p.items)
      if (!it.separator) labels_.push_back(split_menu_text(it.text).label);
  }
  items_.clear();
  initially_grayed_.clear();
  size_t label = 0;
  for (const MenuPopup& p : menu.popups) {
    Fl_Menu_Item title{};
    title.text = labels_[label++].c_str();
    title.flags = FL_SUBMENU;
    items_.push_back(title);
    initially_grayed_.push_back(false);
    for (const MenuItem& it : p.items) {
      if (it.separator) {
        // FLTK draws a separator as a line under the item before it.
        if (!items_.empty() && !(items_.back().flags & FL_SUBMENU)) items_.back().flags |= FL_MENU_DIVIDER;
        continue;
      }
      Fl_Menu_Item item{};
      item.text = labels_[label++].c_str();
      ShortcutText sc;
      // A Control modifier with the key "S" gives FL_CTRL + 's'. When there is no shortcut to
      // parse, the item keeps 0, which means none.
      if (parse_shortcut(split_menu_text(it.text).shortcut, sc))
        item.shortcut_ = fltk_modifiers(sc.modifiers) + fltk_key(sc.key);
      item.callback_ = menu_item_chosen;
      item.user_data_ = reinterpret_cast<void*>(static_cast<intptr_t>(it.id));
      item.flags = it.grayed ? FL_MENU_INACTIVE : 0;
      items_.push_back(item);
      initially_grayed_.push_back(it.grayed);
    }
    items_.push_back(Fl_Menu_Item{});  // end of the popup
    initially_grayed_.push_back(false);
  }
  // An item without text ends each popup, and this one ends the whole menu. Two popups of 3 items
  // each make 2 * (1 + 3 + 1) + 1 = 11 entries.
  items_.push_back(Fl_Menu_Item{});
  initially_grayed_.push_back(false);
  // The bar keeps this pointer and makes no copy, which is why RefreshMenu can change the states
  // by writing to items_.
  menubar_->menu(items_.data());
}

void FltkBackend::RefreshMenu() {
  if (!app_ || !menubar_ || items_.empty()) return;
  for (Fl_Menu_Item& item : items_) {
    // Terminators and popup titles carry no command id, so the application is not asked about
    // them.
    if (!item.text || (item.flags & FL_SUBMENU)) continue;
    auto id = static_cast<int>(reinterpret_cast<intptr_t>(item.user_data_));
    TCommandEnabler ce = app_->CommandState(id);
    // The three state bits are cleared before being set anew, or an old check mark would stay.
    // Other bits, such as the divider line, are kept.
    int flags = item.flags & ~(FL_MENU_INACTIVE | FL_MENU_TOGGLE | FL_MENU_VALUE);
    if (!ce.enabled) flags |= FL_MENU_INACTIVE;
    // Only a checked item shows its mark, as a Windows menu does.
    if (ce.check) flags |= FL_MENU_TOGGLE | FL_MENU_VALUE;
    item.flags = flags;
  }
}

void FltkBackend::BuildMainWindow(TApplication& app) {
  TFrameWindow* main = app.GetMainWindow();
  if (!main) return;
  client_ = main->Client();
  // The frame is sized from the client when there is one, with the menu bar's height added on top.
  // Without a menu that height is 0 and the client area starts at the top edge.
  int cw = client_ ? client_->Width() : main->Width();
  int ch = client_ ? client_->Height() : main->Height();
  const MenuResource* menu = main->Menu() ? find_menu(main->Menu()) : nullptr;
  menu_height_ = menu ? kMenuBarHeight : 0;
  frame_ = new FrameWin(cw, ch + menu_height_, this);
  frame_->user_data(this);
  frame_->callback([](Fl_Widget* w, void* data) {
    // Esc does not close the main window; the close button and exit do.
    if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
    (void)w;
    // The window stays open here; whether it closes is left to CloseWindow, called when the queue
    // is delivered.
    static_cast<FltkBackend*>(data)->Queue({Pending::Close, 0, {}});
  }, this);
  frame_->begin();
  if (menu) {
    menubar_ = new MenuBar(0, 0, cw, menu_height_, this);
    menubar_->box(FL_FLAT_BOX);
    menubar_->color(FL_BACKGROUND_COLOR);
    BuildMenu(*menu);
  }
  if (client_) client_area_ = new ClientArea(0, menu_height_, cw, ch, client_);
  frame_->end();
  // Children are not stretched with the frame; SyncGeometry places each of them itself.
  frame_->resizable(nullptr);
  if (const IconResource* icon = find_icon(main->Icon())) {
    // Four bytes per pixel, the last being alpha. The image refers to the resource's pixels
    // without copying them, so those must outlive it.
    icon_ = std::make_unique<Fl_RGB_Image>(icon->rgba.data(), icon->width, icon->height, 4);
    frame_->icon(icon_.get());
  }
  accelerators_ = find_accelerators(main->Accelerators());
  const std::string title = to_utf8(main->Title());
  frame_->copy_label(title.c_str());
  if (minimised_show(app.CmdShow())) {
    frame_->iconize();
  } else {
    frame_->show();
  }
  // The label was set before showing, but the X properties can only be written now that the window
  // exists.
  set_title(frame_, title);
}

void FltkBackend::SyncGeometry() {
  if (!frame_ || !client_ || !client_area_) return;
  // The client decides the size and the frame follows. A size of 0 or less is ignored, and when
  // nothing changed the method returns before causing a redraw.
  int cw = client_->Width(), ch = client_->Height();
  if (cw <= 0 || ch <= 0) return;
  if (client_area_->w() == cw && client_area_->h() == ch && frame_->w() == cw) return;
  // The window keeps its position and takes the client's size plus the menu bar.
  frame_->size(cw, ch + menu_height_);
  if (menubar_) menubar_->resize(0, 0, cw, menu_height_);
  client_area_->resize(0, menu_height_, cw, ch);
  frame_->redraw();
}

void FltkBackend::Deliver(TApplication& app) {
  while (!pending_.empty()) {
    // Once the program is to end, nothing more is done (a command could open a dialog).
    if (app.QuitPosted()) {
      pending_.clear();
      return;
    }
    Pending p = std::move(pending_.front());
    pending_.pop_front();
    switch (p.kind) {
      case Pending::Command: app.Command(p.id); break;
      case Pending::Drop:
        if (app.AcceptsDrops()) app.DropFiles(p.names);
        break;
      case Pending::Close:
        if (TFrameWindow* main = app.GetMainWindow()) main->CloseWindow();
        break;
    }
  }
}

int FltkBackend::Run(TApplication& app) {
  app_ = &app;
  BuildMainWindow(app);
  long count = 0;
  while (!app.QuitPosted()) {
    app.PumpWaitingMessages();
    // Quit is tested after each step, so no idle work runs and no wait begins once it has been
    // posted.
    if (app.QuitPosted()) break;
    bool more = app.IdleAction(count++);
    if (app.QuitPosted()) break;
    // With no idle work left and an empty queue, the loop sleeps until an event comes, but for at
    // most a quarter of a second, after which IdleAction is asked again.
    if (!more && pending_.empty()) Fl::wait(0.25);
  }
  // Events still waiting are handled while the frame exists. The pointers to it and its children
  // are then cleared, which also makes the delete in the destructor harmless.
  if (frame_) frame_->hide();
  Fl::check();
  delete frame_;
  frame_ = nullptr;
  menubar_ = nullptr;
  client_area_ = nullptr;
  client_ = nullptr;
  app_ = nullptr;
  return app.QuitCode();
}

bool FltkBackend::ask(const std::string& text, const std::string& caption, bool yes_no) {
  fl_font(FL_HELVETICA, kUiTextSize);
  // A text as long as a long name is shown in a wrapping, scrolling field (FLTK draws
  // labels of a limited length); other texts as the box's label.
  const bool long_text = text.size() > kLongBoxText;
  int tw = kLongBoxWidth, th = kLongBoxHeight;
  if (!long_text) {
    tw = th = 0;
    fl_measure(text.c_str(), tw, th, 0);
  }
  int w = std::max(tw + 60, yes_no ? 240 : 160);
  int h = th + 80;
  Fl_Window win(w, h);
  bool answer = !yes_no;  // closing an OK box counts as OK, a question's as No
  struct Choice {
    Fl_Window* win;
    bool* answer;
    bool value;
  };
  Fl_Text_Buffer buffer;
  std::unique_ptr<Fl_Widget> shown;
  if (long_text) {
    buffer.text(text.c_str());
    auto field = std::make_unique<Fl_Text_Display>(20, 16, w - 40, th + 8);
    field->buffer(&buffer);
    field->textfont(FL_HELVETICA);
    field->textsize(kUiTextSize);
    field->wrap_mode(Fl_Text_Display::WRAP_AT_BOUNDS, 0);
    shown = std::move(field);
  } else {
    auto label = std::make_unique<Fl_Box>(20, 16, w - 40, th + 8);
    label->copy_label(text.c_str());
    label->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_TOP);
    shown = std::move(label);
  }
  Choice yes{&win, &answer, true}, no{&win, &answer, false};
  auto chosen = [](Fl_Widget*, void* d) {
    auto* c = static_cast<Choice*>(d);
    *c->answer = c->value;
    c->win->hide();
  };
  Fl_Return_Button ok(yes_no ? w / 2 - 105 : (w - 90) / 2, h - 44, 90, 28, yes_no ? msg::kYes : msg::kOk);
  ok.callback(chosen, &yes);
  std::unique_ptr<Fl_Button> cancel;
  if (yes_no) {
    cancel = std::make_unique<Fl_Button>(w / 2 + 15, h - 44, 90, 28, msg::kNo);
    cancel->callback(chosen, &no);
  }
  win.end();
  place_over(&win, frame_);
  run_modal(&win, caption, &ok);
  return answer;
}

// The name field of a file chooser's window.
Fl_File_Input* find_file_input(Fl_Group* g) {
  // Searches depth first through nested groups and returns null when there is no such field.
  for (int i = 0; i < g->children(); ++i) {
    Fl_Widget* c = g->child(i);
    if (auto* f = dynamic_cast<Fl_File_Input*>(c)) return f;
    if (Fl_Group* sub = c->as_group())
      if (Fl_File_Input* f = find_file_input(sub)) return f;
  }
  return nullptr;
}

bool FltkBackend::FileDialog(TWindow*, TOpenSaveData& data, bool save) {
  std::string filter;
  for (const std::string& f : chooser_filters(to_utf8(data.filter))) filter += (filter.empty() ? "" : "\t") + f;
  const std::string title = save ? msg::kSaveTitle : msg::kOpenTitle;
  const std::string here = current_folder();
  Fl_File_Chooser chooser(here.c_str(), filter.empty() ? nullptr : filter.c_str(),
                          save ? Fl_File_Chooser::CREATE : Fl_File_Chooser::SINGLE, title.c_str());
  chooser.preview(0);
  std::string preset = data.file_name;
  while (true) {
    if (close_requested()) return false;
    chooser.show();
    for (Fl_Window* w = Fl::first_window(); w; w = Fl::next_window(w))
      if (w->label() && title == w->label()) {
        set_title(w, title);
        // The name field starts with the folder and the cursor after it: the chooser
        // turns a relative name into an absolute one at every key and then puts the
        // cursor in front, so what is typed must extend an absolute name.
        if (Fl_File_Input* field = find_file_input(w)) {
          std::string start = preset.empty() || preset[0] != '/' ? here + "/" + preset : preset;
          field->value(start.c_str());
          field->position(static_cast<int>(start.size()));
          field->take_focus();
        }
      }
    wait_while_shown(chooser);
    if (close_requested()) return false;
    const char* chosen = chooser.value();
    if (!chosen) return false;
    std::string name = relative_to(chosen, here);
    if (save) name = with_default_extension(name, data.default_ext);
    preset = name;
    // The chooser hands out its whole (absolute) name in a buffer of FL_PATH_MAX bytes:
    // one that fills it may have been cut, so the chooser's limit is below that.
    if (name.size() > data.max_path || std::strlen(chosen) > kChooserNameMax) {
      ask(format_count(msg::kNameTooLong, std::min(data.max_path, kChooserNameMax)), title, false);
      continue;
    }
    if ((data.flags & OFN_FILEMUSTEXIST) && !file_exists(name)) {
      ask(format_text(msg::kFileNotFound, name), title, false);
      continue;
    }
    if (save && (data.flags & OFN_OVERWRITEPROMPT) && file_exists(name) &&
        !ask(format_text(msg::kOverwrite, name), title, true))
      continue;
    data.file_name = name;
    return true;
  }
}

bool FltkBackend::InputDialog(TWindow*, const std::string& title, const std::string& prompt, std::string& text,
                              size_t max) {
  const std::string caption = to_utf8(title);
  const std::string label = to_utf8(prompt);
  fl_font(FL_HELVETICA, kUiTextSize);
  int tw = 0, th = 0;
  fl_measure(label.c_str(), tw, th, 0);
  int w = std::max(tw + 40, 320);
  Fl_Window win(w, 130);
  Fl_Box prompt_box(16, 12, w - 32, 24);
  prompt_box.copy_label(label.c_str());
  prompt_box.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  Fl_Input input(16, 40, w - 32, 28);
  input.value(text.c_str());
  int answer = 0;  // 1 OK, 2 Cancel
  struct Choice {
    Fl_Window* win;
    int* answer;
    int value;
  } ok_choice{&win, &answer, 1}, cancel_choice{&win, &answer, 2};
  auto chosen = [](Fl_Widget*, void* d) {
    auto* c = static_cast<Choice*>(d);
    *c->answer = c->value;
    c->win->hide();
  };
  Fl_Return_Button ok(w - 220, 88, 96, 28, msg::kOk);
  ok.callback(chosen, &ok_choice);
  Fl_Button cancel(w - 112, 88, 96, 28, msg::kCancel);
  cancel.callback(chosen, &cancel_choice);
  win.end();
  place_over(&win, frame_);
  while (true) {
    // Cancel is assumed before each showing, so closing the window without a button counts as
    // Cancel and leaves text unchanged.
    answer = 2;
    run_modal(&win, caption, &input);
    if (answer != 1) return false;
    std::string value = input.value();
    // The length is counted in bytes of UTF-8, so a character of three bytes uses up three. After
    // the message the same window is shown again with the typed text still in it.
    if (value.size() > max) {
      ask(format_count(msg::kTextTooLong, max), caption, false);
      continue;
    }
    text = value;
    return true;
  }
}

bool FltkBackend::ShowDialog(TDialog& dialog) {
  const DialogTemplate* t = dialog.Template();
  if (!t) return false;
  const int u = kDialogUnitPixels;
  Fl_Window win(t->w * u, t->h * u);
  bool ok = false;
  // Declared after win and so destroyed before it: each widget takes itself out of the window
  // first, and the window does not delete it a second time.
  std::vector<std::unique_ptr<Fl_Widget>> widgets;
  // A box only points to its image, so the images are kept here while the dialog is shown.
  std::vector<std::unique_ptr<Fl_RGB_Image>> images;
  struct Choice {
    Fl_Window* win;
    bool* ok;
    bool value;
  } ok_choice{&win, &ok, true}, cancel_choice{&win, &ok, false};
  auto chosen = [](Fl_Widget*, void* d) {
    auto* c = static_cast<Choice*>(d);
    *c->ok = c->value;
    c->win->hide();
  };
  for (const DialogControl& c : t->controls) {
    // Controls with id -1 are not in the dialog's text map, so their text comes from the template.
    // The others show what SetupWindow or a derived dialog stored.
    const std::string text = to_utf8(c.id == -1 ? c.text : dialog.ControlText(c.id));
    switch (c.kind) {
      case ControlKind::StaticCentered:
      case ControlKind::StaticLeft:
      case ControlKind::StaticRight: {
        auto box = std::make_unique<Fl_Box>(c.x * u, c.y * u, c.w * u, c.h * u);
        box->copy_label(text.c_str());
        box->labelsize(kDialogTextSize);
        Fl_Align side = c.kind == ControlKind::StaticLeft    ? FL_ALIGN_LEFT
                        : c.kind == ControlKind::StaticRight ? FL_ALIGN_RIGHT
                                                             : FL_ALIGN_CENTER;
        box->align(side | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
        widgets.push_back(std::move(box));
        break;
      }
      case ControlKind::Icon: {
        const IconResource* icon = find_icon(c.icon);
        // An icon that is not found is left out and the rest of the dialog still appears.
        if (!icon) break;
        images.push_back(std::make_unique<Fl_RGB_Image>(icon->rgba.data(), icon->width, icon->height, 4));
        // The box takes the icon's own pixel size; only its position is scaled from dialog units.
        auto box = std::make_unique<Fl_Box>(c.x * u, c.y * u, icon->width, icon->height);
        box->image(images.back().get());
        widgets.push_back(std::move(box));
        break;
      }
      case ControlKind::DefPushButton:
      case ControlKind::PushButton: {
        std::unique_ptr<Fl_Button> b;
        if (c.kind == ControlKind::DefPushButton)
          b = std::make_unique<Fl_Return_Button>(c.x * u, c.y * u, c.w * u, c.h * u);
        else
          b = std::make_unique<Fl_Button>(c.x * u, c.y * u, c.w * u, c.h * u);
        b->copy_label(text.c_str());
        b->labelsize(kDialogTextSize);
        // Buttons other than the one with the OK id act as Cancel. Closing the window also gives
        // false, since ok starts that way.
        b->callback(chosen, c.id == kDialogOkId ? &ok_choice : &cancel_choice);
        widgets.push_back(std::move(b));
        break;
      }
    }
  }
  win.end();
  place_over(&win, frame_);
  run_modal(&win, to_utf8(t->caption));
  return ok;
}

}  // namespace

void set_toolkit_labels() {
  Fl_File_Chooser::add_favorites_label = msg::kChooserAddFavorites;
  Fl_File_Chooser::all_files_label = msg::kChooserAllFiles;
  Fl_File_Chooser::custom_filter_label = msg::kChooserCustomFilter;
  Fl_File_Chooser::existing_file_label = msg::kChooserExistingFile;
  Fl_File_Chooser::favorites_label = msg::kChooserFavorites;
  Fl_File_Chooser::filename_label = msg::kChooserFilename;
  Fl_File_Chooser::filesystems_label = msg::kChooserFilesystems;
  Fl_File_Chooser::manage_favorites_label = msg::kChooserManageFavorites;
  Fl_File_Chooser::new_directory_label = msg::kChooserNewDirectory;
  Fl_File_Chooser::new_directory_tooltip = msg::kChooserNewDirectoryTip;
  Fl_File_Chooser::preview_label = msg::kChooserPreview;
  Fl_File_Chooser::save_label = msg::kChooserSave;
  Fl_File_Chooser::show_label = msg::kChooserShow;
  Fl_File_Chooser::hidden_label = msg::kChooserHidden;
  fl_ok = msg::kOk;
  fl_cancel = msg::kCancel;
  fl_yes = msg::kAskYes;
  fl_no = msg::kAskNo;
  fl_close = msg::kAskClose;
}

std::unique_ptr<Backend> make_fltk_backend() {
  const char* name = std::getenv("DISPLAY");
  // Null tells the caller that no display can be used, either because none is named or because it
  // cannot be opened.
  if (!name || !*name) return nullptr;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  // The connection just tested is handed to FLTK. If FLTK opened the display itself, a failure
  // would end the program instead of returning null.
  fl_open_display(d);
  // A request on a window another client has just destroyed (a drag source that went
  // away, say) fails harmlessly; Xlib's own handler would end the program.
  XSetErrorHandler([](Display* dpy, XErrorEvent* e) {
    char text[128];
    XGetErrorText(dpy, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X: %s (request %d)\n", text, e->request_code);
    return 0;
  });
  return std::make_unique<FltkBackend>();
}

}  // namespace owl
