// kelvane's application: the command line and its options, the INI setting of the
// picture format, the interactive commands with their enablers, dropped files, and the
// batch run at the first idle call.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movieconv/show_window.h"
#include "platform/owl/application.h"

namespace movieconv {

// Menu and command ids.
inline constexpr int IDR_MAIN = 100;
inline constexpr int IDM_OPEN = 24332;
inline constexpr int IDM_CONVERT = 24334;
inline constexpr int IDM_OPTIONS = 24335;
inline constexpr int IDM_EXIT = owl::CM_EXIT;
inline constexpr int IDM_FORMAT_OTHER = 2000;
inline constexpr int IDM_FORMAT_BMP = 2001;
inline constexpr int IDM_FORMAT_PPM = 2002;
inline constexpr int IDM_FORMAT_PIC = 2003;
inline constexpr int IDM_ABOUT = 2009;
inline constexpr int IDA_MAIN = 100;

// The options of the command line.
struct AppOptions {
  bool log_enabled = false;           // -L
  bool has_batch_output = false;      // -O given
  std::string batch_output_name;      // -O's name
  bool wait_mode = false;             // -R
};
AppOptions& app_options();

// The INI file beside the program: its name with the extension (from the last ".")
// replaced by ".INI", or ".INI" appended; an existing file is found without regard to case.
std::string settings_file();
void load_settings();
void save_settings();

class kelvarnApp : public owl::TApplication {
 public:
  kelvarnApp();
  ~kelvarnApp() override;

  // Reads the arguments from the second on; false when an argument was refused (with a
  // message): a -T that is no number 0..32767, a -X extension over 15 characters, a
  // timechart name over kNameMax. A refused argument fails a batch or headless run.
  bool ParseArguments(int argc, char** argv);
  bool BatchMode() const { return app_options().has_batch_output && !chart_on_command_line_.empty(); }

  bool CanClose() override;
  void InitMainWindow() override;
  void InitInstance() override;
  bool IdleAction(long count) override;
  bool ProcessCommand(int id) override;
  void CommandEnable(owl::TCommandEnabler& ce) override;
  void DropFiles(const std::vector<std::string>& names) override;

  // Loads the timechart named in the file data (after copying `name` there); shows its
  // first picture only when called without a name. false when it could not be read.
  bool OpenTimechart(const std::string* name);
  bool OpenNamedTimechart(const std::string& name);

  void CmOpen();
  void CmConvert();
  void CmOptions() {}
  void CmAbout();
  void CmFormatOther();
  void SetFormat(const char* ext);

  owl::TOpenSaveData FileData;
  int16_t DataRate = 1000;
  bool FirstIdle = false;
  TShowWindow* Client() const { return client_; }

 private:
  TShowWindow* client_ = nullptr;
  std::unique_ptr<TShowWindow> client_owner_;
  std::string chart_on_command_line_;
  bool chart_failed_ = false;
  bool arguments_refused_ = false;
};

// The program: the application over the expanded command line; its exit code.
int OwlMain(int argc, char** argv);

}  // namespace movieconv
