// The conversion run: the loaded timechart into one MIX movie. For every picture the run
// loads the file, shows it, codes it under the frame budget and writes its frame once per
// held frame; a failure stops the run and is reported in a box at the end. The check pass
// makes sure every picture exists first. In wait mode each picture file is awaited until
// it exists, is not empty and no other program holds it open, and is deleted once its
// frames are written. Between pictures, and while waiting, the window processes its
// waiting messages; closing it stops the run at the next picture.
#pragma once
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/owl/application.h"
#include "platform/owl/dib.h"

namespace movieconv {

inline constexpr int kMaxMissingBoxes = 16;

struct RunState {
  bool converting = false;
  owl::TWindow* window = nullptr;
  std::string output_name;
  bool wait_mode = false;
  int16_t data_rate = 0;
  bool error = false;
  std::string reason;
  // Wait mode: the uses still to come of each picture (by folded name); a picture file
  // is deleted after its last use.
  std::unordered_map<std::string, int> uses_left;
  std::unique_ptr<owl::TDib> current_dib;
  std::string status_text;
  // Check pass.
  int missing = 0;
  FILE* check_log = nullptr;
};
RunState& run_state();

// 1 when the run completed without error; 0 when it failed or was stopped.
int convert_timechart(owl::TWindow* window, const std::string& chart, const std::string& output,
                      int16_t data_rate, bool wait_mode);
// 1 when every picture of the timechart exists; 0 when one is missing (up to 16 boxes,
// every one logged) or the pass was stopped by closing the window.
int check_pictures(owl::TWindow* window);

// Picture callbacks of the run and the check pass; false stops the walk.
bool convert_picture(const std::string& file, int16_t wait, int16_t speed);
bool check_picture(const std::string& file, int16_t wait, int16_t speed);
void ignore_voice(const std::string& name, int16_t channel);
std::unique_ptr<owl::TDib> wait_and_load_picture(const std::string& file);

// Lets the window process its waiting messages.
void process_waiting_messages();
// The name after the last "/" or "\".
std::string display_name(const std::string& file);
// A system text with its raw arguments in its "%s" places in turn, as the output
// encodes it.
std::string format_text(const char* utf8_format, std::initializer_list<std::string_view> args);
inline std::string format_text(const char* utf8_format, const std::string& arg) {
  return format_text(utf8_format, {arg});
}
// The picture as the coder takes it: itself when it is 24-bit and bottom-up, else a
// 24-bit bottom-up copy.
std::unique_ptr<owl::TDib> coding_copy(const owl::TDib& dib);

}  // namespace movieconv
