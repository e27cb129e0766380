/*
 * Carries the program from its command line to its exit code. OwlMain parses the arguments into
 * the shared options and the application object, turns away an unusable batch request before a
 * backend is chosen, and then runs the application. The first idle call does the deferred work: it
 * loads the chart named in the arguments and, in a batch run, converts it and posts the exit code.
 * Interactive commands and drops use the same FileData name, and run_state().converting is the
 * flag through which they and closing interact with a running conversion.
 */
#include "movieconv/app.h"

#include <cstring>

#include "movieconv/about.h"
#include "movieconv/conversion.h"
#include "movieconv/messages.h"
#include "movieconv/movie_output.h"
#include "movieconv/resources.h"
#include "movieconv/timechart.h"
#include "movieconv/walk.h"
#include "movieconv/frame_coder.h"
#include "picture/load_dib.h"
#include "platform/dos/files.h"
#include "platform/dos/numeric.h"
#include "platform/dos/textout.h"
#include "platform/win/profile.h"
#include "toolkit/cmdline.h"

namespace movieconv {

// One instance for the whole process: ParseArguments fills it, and BatchMode and the first idle
// call read it back.
AppOptions& app_options() {
  static AppOptions o;
  return o;
}

namespace {

constexpr const char* kSection = "Kelvane";
constexpr const char* kKey = "PictureFormat";
// Show requests of a window (SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_MINIMIZE, SW_SHOWMINNOACTIVE).
constexpr int kShowNormal = 1, kShowMinimized = 2, kShowMinimize = 6, kShowMinNoActive = 7;

bool is_format(const char* ext) { return dos::iequals(get_picture_ext(), ext); }

// A picture extension as -X or the format dialog gives it: one leading "." dropped;
// false (with a message) when it is too long.
bool set_extension_from(std::string ext) {
  if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
  if (set_picture_ext(ext)) return true;
  dos::print_msg(stderr, msg::kExtTooLong, ext.c_str());
  return false;
}

}  // namespace

std::string settings_file() {
  std::string path = dos::program_path();
  if (path.empty()) path = msg::kAppName;
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot counts only behind the last slash: "/opt/v1.2/prog" has its last dot in a directory
  // name, so it is not cut and becomes "/opt/v1.2/prog.INI".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  path += ".INI";
  std::string found = dos::find_existing(path);
  return found.empty() ? path : found;
}

void load_settings() {
  char buf[256];
  win::GetPrivateProfileString(kSection, kKey, "BMP", buf, sizeof buf, settings_file().c_str());
  // As -X: one leading "." dropped; one too long leaves the default.
  if (!set_extension_from(buf)) set_picture_ext("BMP");
}

void save_settings() {
  // A settings file that cannot be written is left as it is.
  win::WritePrivateProfileString(kSection, kKey, get_picture_ext().c_str(), settings_file().c_str());
}

// Runs before ParseArguments, which relies on both results: max_path must be set for its length
// check, and the stored format must already be loaded so that a -X replaces it instead of being
// overwritten.
kelvarnApp::kelvarnApp() : owl::TApplication(msg::kAppName) {
  FileData.flags = owl::OFN_FILEMUSTEXIST | owl::OFN_HIDEREADONLY | owl::OFN_OVERWRITEPROMPT;
  FileData.filter = dos::encode_text(msg::kOpenFilter);
  FileData.max_path = kNameMax;
  load_settings();
}

// run_state() is a static that outlives the application object, so its picture is released here
// and not at the end of the process.
kelvarnApp::~kelvarnApp() { run_state().current_dib.reset(); }

// A refused argument does not end the loop, so each bad one gets its own message. Unknown option
// letters are ignored, and of several chart names the last accepted one wins.
bool kelvarnApp::ParseArguments(int argc, char** argv) {
  AppOptions& o = app_options();
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (dos::is_option(arg)) {
      // substr(2) throws on a single character, so a lone option sign is passed over first; with
      // "-O" alone it yields an empty name.
      if (arg.size() < 2) continue;
      std::string rest = arg.substr(2);
      switch (arg[1]) {
        case 'L': case 'l': o.log_enabled = true; break;
        case 'O': case 'o':
          o.has_batch_output = true;
          o.batch_output_name = rest;
          break;
        case 'R': case 'r': o.wait_mode = true; break;
        case 'T': case 't': {
          long rate = 0;
          // The upper bound makes the narrowing to int16_t lossless. "-T0" is accepted, and
          // convert_timechart later takes 0 as 512; "-T40000" is refused and DataRate keeps its
          // value.
          if (dos::parse_decimal(rest.c_str(), 0, INT16_MAX, rate)) {
            DataRate = int16_t(rate);
          } else {
            dos::print_msg(stderr, msg::kBadDataRate, arg.c_str());
            ok = false;
          }
          break;
        }
        // The call stands left of && so that the extension is still applied, or its message
        // printed, after an earlier argument was refused.
        case 'X': case 'x': ok = set_extension_from(rest) && ok; break;
        default: break;
      }
      continue;
    }
    if (arg.size() > FileData.max_path) {
      dos::print_msg(stderr, msg::kNameTooLong, arg.c_str());
      ok = false;
      continue;
    }
    FileData.file_name = arg;
    // Kept apart from FileData.file_name, which a failed load clears: BatchMode must keep its
    // answer for the whole run.
    chart_on_command_line_ = arg;
  }
  frame_coder().log_enabled = o.log_enabled;
  arguments_refused_ = !ok;
  return ok;
}

bool kelvarnApp::CanClose() {
  bool answer = owl::TApplication::CanClose();
  run_state().converting = false;  // a running conversion stops at its next picture
  return answer;
}

void kelvarnApp::InitMainWindow() {
  client_owner_ = std::make_unique<TShowWindow>();
  // client_owner_ holds the window; client_ and the frame get the bare pointer to the same object.
  client_ = client_owner_.get();
  client_->SetSize(256, 240);
  auto frame = std::make_unique<owl::TFrameWindow>(Name().c_str(), client_, true);
  frame->SetIcon(IDI_APP);
  frame->SetAccelerators(IDA_MAIN);
  if (!BatchMode()) frame->SetMenu(IDR_MAIN);
  // A minimised start stays minimised; every other show request becomes a normal show.
  int show = CmdShow();
  if (show != kShowMinimized && show != kShowMinimize && show != kShowMinNoActive) SetCmdShow(kShowNormal);
  SetMainWindow(std::move(frame));
}

void kelvarnApp::InitInstance() {
  owl::TApplication::InitInstance();
  DragAcceptFiles(true);
}

bool kelvarnApp::OpenTimechart(const std::string* name) {
  // The first idle call passes the address of FileData.file_name itself, so there is nothing to
  // copy then. A non-null name also serves below as the sign to skip the first picture.
  if (name && name != &FileData.file_name) FileData.file_name = *name;
  if (!load_timechart(FileData.file_name)) {
    owl::MessageBox(client_, format_text(msg::kLoadFailed, FileData.file_name), msg::kFailCaption);
    // An empty name means that no chart is loaded: CommandEnable greys Convert, CmConvert returns
    // at once, and a batch run skips the conversion.
    FileData.file_name.clear();
    return false;
  }
  RunState& r = run_state();
  r.current_dib.reset();
  if (name) return true;
  std::string first = first_picture_name();
  std::string found = dos::find_existing(first);
  std::unique_ptr<owl::TDib> dib(picture::load_picture_dib((found.empty() ? first : found).c_str()));
  // The chart itself is loaded by now, so a first picture that cannot be read is no failure; the
  // view just stays without one.
  if (!dib) return true;
  r.current_dib = std::move(dib);
  if (GetMainWindow()) GetMainWindow()->FitClient(r.current_dib->Width(), r.current_dib->Height());
  if (client_) client_->Invalidate();
  return true;
}

bool kelvarnApp::OpenNamedTimechart(const std::string& name) {
  // A dropped name the file data cannot hold is refused in a box, as the window shows it.
  if (name.size() > FileData.max_path) {
    owl::MessageBox(client_, format_text(msg::kNameTooLongBox, name), msg::kFailCaption);
    return false;
  }
  FileData.file_name = name;
  return OpenTimechart(nullptr);
}

void kelvarnApp::DropFiles(const std::vector<std::string>& names) {
  // A drop while a conversion runs would replace the table the run walks: ignored.
  if (names.empty() || run_state().converting) return;
  OpenNamedTimechart(names.front());
}

void kelvarnApp::CmOpen() {
  FileData.file_name.clear();
  if (client_ && !client_->CanClose()) return;
  if (owl::backend().FileDialog(GetMainWindow(), FileData, false)) OpenTimechart(nullptr);
}

void kelvarnApp::CmConvert() {
  if (FileData.file_name.empty()) return;
  owl::TOpenSaveData save;
  save.flags = owl::OFN_HIDEREADONLY | owl::OFN_OVERWRITEPROMPT;
  save.filter = dos::encode_text(msg::kSaveFilter);
  save.default_ext = "AVI";
  if (!owl::backend().FileDialog(GetMainWindow(), save, true)) return;
  // Without wait mode the pictures must already exist. The check returns 0 when one is missing or
  // the pass was stopped, and then no movie is begun.
  if (!check_pictures(client_)) return;
  if (convert_timechart(client_, FileData.file_name, save.file_name, DataRate, false))
    owl::MessageBox(client_, dos::encode_text(msg::kConvertDone), Name());
}

void kelvarnApp::CmAbout() {
  kelvarnAboutDlg about(GetMainWindow());
  about.Execute();
}

// Takes the fixed extensions of the menu as they are; typed text goes through set_extension_from
// instead, which drops a leading dot and reports one that is too long.
void kelvarnApp::SetFormat(const char* ext) {
  set_picture_ext(ext);
  save_settings();
}

void kelvarnApp::CmFormatOther() {
  std::string text = get_picture_ext();
  if (!owl::backend().InputDialog(GetMainWindow(), dos::encode_text(msg::kFormatTitle),
                                  dos::encode_text(msg::kFormatPrompt), text, kPictureExtMax))
    return;
  // The INI file is rewritten only after the extension was accepted.
  if (set_extension_from(text)) save_settings();
}

bool kelvarnApp::ProcessCommand(int id) {
  switch (id) {
    case IDM_OPEN: CmOpen(); return true;
    case IDM_ABOUT: CmAbout(); return true;
    case IDM_CONVERT: CmConvert(); return true;
    case IDM_OPTIONS: CmOptions(); return true;
    case IDM_FORMAT_OTHER: CmFormatOther(); return true;
    case IDM_FORMAT_BMP: SetFormat("BMP"); return true;
    case IDM_FORMAT_PIC: SetFormat("PIC"); return true;
    case IDM_FORMAT_PPM: SetFormat("PPM"); return true;
    // false tells the caller that the id was not handled here; IDM_EXIT takes this way.
    default: return false;
  }
}

void kelvarnApp::CommandEnable(owl::TCommandEnabler& ce) {
  bool idle = !run_state().converting;
  switch (ce.id) {
    case IDM_OPEN:
    case IDM_OPTIONS: ce.Enable(idle); break;
    case IDM_CONVERT: ce.Enable(idle && !FileData.file_name.empty()); break;
    case IDM_FORMAT_BMP: ce.SetCheck(is_format("BMP")); ce.Enable(idle); break;
    case IDM_FORMAT_PPM: ce.SetCheck(is_format("PPM")); ce.Enable(idle); break;
    case IDM_FORMAT_PIC: ce.SetCheck(is_format("PIC")); ce.Enable(idle); break;
    case IDM_FORMAT_OTHER:
      // Marked when none of the three fixed formats matches, so one of the four format items
      // carries the mark at a time; the comparison ignores case.
      ce.SetCheck(!is_format("BMP") && !is_format("PPM") && !is_format("PIC"));
      ce.Enable(idle);
      break;
    default: break;
  }
}

bool kelvarnApp::IdleAction(long count) {
  bool more = owl::TApplication::IdleAction(count);
  if (FirstIdle) return more;
  // Set before the work starts, because a conversion pumps messages while it runs: an idle call
  // arriving from there finds the flag set and does not begin the work again.
  FirstIdle = true;
  // A refused argument reaches the exit code of a headless run through this flag.
  if (arguments_refused_) chart_failed_ = true;
  // A movie that is no regular file is refused before the chart is read.
  if (BatchMode() && !movie_kind_ok(client_, app_options().batch_output_name)) {
    PostQuitMessage(1);
    return more;
  }
  if (!FileData.file_name.empty() && !OpenTimechart(&FileData.file_name)) chart_failed_ = true;
  if (BatchMode()) {
    const AppOptions& o = app_options();
    int converted = 0;
    // In wait mode the pictures may not exist yet, so the check is skipped and the conversion
    // awaits each one. After a failed load the name is empty, converted stays 0 and the exit code
    // is 1.
    if (!FileData.file_name.empty() && (o.wait_mode || check_pictures(client_)))
      converted = convert_timechart(client_, FileData.file_name, o.batch_output_name, DataRate, o.wait_mode);
    PostQuitMessage(converted ? 0 : 1);
  } else if (owl::backend().IsHeadless()) {
    // Without a display there is nothing to wait for.
    PostQuitMessage(chart_failed_ ? 1 : 0);
  }
  return more;
}

int OwlMain(int argc, char** argv) {
  kelvarnApp app;
  toolkit::set_names_pool_size(toolkit::NAMES_POOL_KELVANE);
  toolkit::expand_args(argc, argv, 0, nullptr);
  bool arguments_ok = app.ParseArguments(argc, argv);
  // A batch run (-O) converts exactly what it was asked to, or nothing.
  if (app_options().has_batch_output) {
    if (!arguments_ok) return 1;
    // -O without a chart name leaves BatchMode false, and the run would otherwise go on as an
    // interactive one.
    if (!app.BatchMode()) {
      dos::print_msg(stderr, msg::kNoTimechart);
      return 1;
    }
  }
  owl::set_resources(&kelvane_resources());
  owl::set_backend(owl::choose_backend(app.BatchMode()));
  owl::install_close_signals();
  return app.Run();
}

}  // namespace movieconv
