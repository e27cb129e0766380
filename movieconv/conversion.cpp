#include "movieconv/conversion.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "movieconv/frame_coder.h"
#include "movieconv/messages.h"
#include "movieconv/mix_writer.h"
#include "movieconv/movie_output.h"
#include "movieconv/timechart.h"
#include "movieconv/walk.h"
#include "movieconv/file_release.h"
#include "picture/fault_text.h"
#include "picture/load_dib.h"
#include "platform/dos/files.h"
#include "platform/dos/textout.h"

namespace movieconv {

RunState& run_state() {
  static RunState s;
  return s;
}

namespace {

constexpr long kWaitProbeMs = 50;

void sleep_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

void fail_box(const std::string& text) {
  owl::MessageBox(run_state().window, text, msg::kFailCaption);
}

void set_status(const std::string& text) { run_state().status_text = text; }

// A picture that cannot be loaded: the file, and why when it is there but refused.
std::string picture_refused_text(const std::string& file, const picture::PictureFault& why) {
  std::string text = format_text(msg::kBitmapOpenFailed, file);
  if (why.kind == picture::FaultKind::CannotOpen) return text;
  return text + dos::encode_text(" (" + picture::fault_text(why) + ")");
}

// The file as it exists (found without regard to case), else the name as given.
std::string existing_name(const std::string& file) {
  std::string p = dos::find_existing(file);
  return p.empty() ? dos::host_path(file) : p;
}

bool exists_non_empty(const std::string& file) {
  struct stat st;
  std::string p = dos::find_existing(file);
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0;
}

// A picture file name longer than the system takes is refused with a message, never cut.
bool picture_name_fits(const std::string& file) {
  if (file.size() <= kNameMax) return true;
  dos::print_msg(stderr, msg::kNameTooLong, file.c_str());
  return false;
}

// The movie's name and the system's reason, as a failure reason.
std::string system_reason(const std::string& output, int error) {
  return output + ": " + std::strerror(error);
}

// Wait mode: how often the walk hands out each picture file, so that a file is deleted
// only after its last use.
void count_uses() {
  RunState& r = run_state();
  r.uses_left.clear();
  for_each_frame(
      [&](const std::string& file, int16_t, int16_t) {
        ++r.uses_left[dos::folded_name(dos::host_path(file))];
        return true;
      },
      nullptr);
}

// Wait mode: a picture file's last use deletes it.
void used(const std::string& file) {
  RunState& r = run_state();
  auto it = r.uses_left.find(dos::folded_name(dos::host_path(file)));
  if (it != r.uses_left.end() && --it->second > 0) return;
  ::unlink(existing_name(file).c_str());
}

bool write_frames(int16_t wait) {
  RunState& r = run_state();
  for (int i = 0; i < wait; ++i) {
    int error = 0;
    bool ok = with_frame_code([&](const uint8_t* code, uint32_t size) {
      errno = 0;
      bool appended = mix_append_frame(code, size, r.reason);
      error = errno;
      return appended;
    });
    if (!ok) {
      // A write the system refused names the movie with the system's reason.
      if (r.reason.empty() || r.reason == msg::kReasonWrite)
        r.reason = error ? system_reason(r.output_name, error) : std::string(msg::kReasonWrite);
      return false;
    }
  }
  return true;
}

}  // namespace

void process_waiting_messages() {
  if (owl::TApplication* app = owl::current_application()) app->PumpWaitingMessages();
}

std::string display_name(const std::string& file) {
  size_t s = dos::last_path_separator(file);  // a Shift-JIS trail byte 0x5C is no separator
  return s == std::string::npos ? file : file.substr(s + 1);
}

std::string format_text(const char* utf8_format, std::initializer_list<std::string_view> args) {
  const std::string f = dos::encode_text(utf8_format);
  std::string out;
  size_t from = 0;
  for (std::string_view arg : args) {
    const size_t at = f.find("%s", from);
    if (at == std::string::npos) break;
    out.append(f, from, at - from).append(arg);
    from = at + 2;
  }
  return out.append(f, from);
}

// Null means the picture can be used as it is. A 40-byte header is required too, because the coder
// places the pixels at offset 54, which is 14 + 40.
std::unique_ptr<owl::TDib> coding_copy(const owl::TDib& dib) {
  if (dib.BitsPixel() == 24 && !dib.IsTopDown() && dib.GetInfoHeader()->biSize == 40) return nullptr;
  auto copy = std::make_unique<owl::TDib>(dib.Width(), dib.Height(), 32767, owl::DIB_RGB_COLORS);
  auto* bits = static_cast<uint8_t*>(copy->GetBits());
  for (int y = 0; y < dib.Height(); ++y) {
    // Rows are stored from the bottom up: in a 240-row picture, y = 0 goes to row 239.
    uint8_t* row = bits + size_t(dib.Height() - 1 - y) * copy->Stride();
    for (int x = 0; x < dib.Width(); ++x) {
      owl::RGBQUAD c = dib.PixelColor(x, y);
      row[3 * x] = c.rgbBlue;
      row[3 * x + 1] = c.rgbGreen;
      row[3 * x + 2] = c.rgbRed;
    }
  }
  return copy;
}

int convert_timechart(owl::TWindow* window, const std::string& chart, const std::string& output, int16_t data_rate,
                      bool wait_mode) {
  RunState& r = run_state();
  FrameCoder& c = frame_coder();
  r.converting = true;
  r.window = window;
  r.output_name = output;
  r.wait_mode = wait_mode;
  r.data_rate = data_rate == 0 ? 512 : data_rate;
  c.quant_level = 10;
  r.error = false;
  r.reason.clear();

  // Open the movie. A chart that yields no frame makes no movie.
  int speed = first_picture_speed();
  if (speed == 0) speed = 2;
  int32_t frames = count_frames();
  if (!movie_replaces_no_input(window, output, chart)) {
    r.error = true;
  } else if (frames == 0) {
    r.error = true;
    r.reason = msg::kReasonNoFrames;
  } else if (!prepare_codec()) {
    r.error = true;
    r.reason = "GlobalAlloc";
  } else {
    c.budget = frame_budget(r.data_rate, speed);
    errno = 0;
    if (!mix_create(output, frames, speed, r.reason)) {
      r.error = true;
      // The movie that cannot be created is named with the system's reason.
      if (r.reason.empty() && !output.empty()) r.reason = system_reason(output, errno ? errno : ENOENT);
    }
  }
  if (!r.error) {
    if (wait_mode) count_uses();
    for_each_frame(convert_picture, ignore_voice);
  }
  errno = 0;
  if (!mix_finish() && !r.error) {
    r.error = true;
    r.reason = errno ? system_reason(output, errno) : std::string(msg::kReasonWrite);
  }
  if (!r.converting) return 0;
  if (r.error) {
    fail_box(r.reason.empty() ? dos::encode_text(msg::kConvertFailed)
                              : format_text(msg::kConvertFailedReason, r.reason));
    r.converting = false;
    return 0;
  }
  r.converting = false;
  return 1;
}

bool convert_picture(const std::string& file, int16_t wait, int16_t) {
  RunState& r = run_state();
  process_waiting_messages();
  if (!r.converting || r.error) return false;
  r.current_dib.reset();
  r.current_dib = wait_and_load_picture(file);
  if (!r.current_dib) {
    if (!r.converting) return false;
    r.error = true;
    r.reason = msg::kReasonOpenDib;
    return false;
  }
  const owl::TDib& dib = *r.current_dib;
  if (dib.Width() != 256 || (dib.Height() != 240 && dib.Height() != 256)) {
    r.error = true;
    r.reason = msg::kReasonSize;
    return false;
  }
  std::unique_ptr<owl::TDib> copy = coding_copy(dib);
  if (!encode_frame(copy ? *copy : dib, r.reason) || !write_frames(wait)) {
    r.error = true;
    return false;
  }
  // A picture awaited in wait mode is removed once its frames are in the movie after
  // its last use.
  if (r.wait_mode) used(file);
  return true;
}

std::unique_ptr<owl::TDib> wait_and_load_picture(const std::string& file) {
  RunState& r = run_state();
  if (!picture_name_fits(file)) {
    fail_box(format_text(msg::kBitmapOpenFailed, file));
    return nullptr;
  }
  std::unique_ptr<owl::TDC> dc = r.window ? r.window->GetClientDC() : nullptr;
  // Awaited until it exists, is not empty and no other program holds it open, also
  // when it is already there at the first look (its writer may not be done).
  if (r.wait_mode && !(exists_non_empty(file) && file_released(existing_name(file)))) {
    set_status(format_text(msg::kWaitStatus, display_name(file)));
    if (dc) dc->TextOut(0, 0, r.status_text);
    r.current_dib.reset();
    for (;;) {
      if (!r.converting) return nullptr;
      if (exists_non_empty(file) && file_released(existing_name(file))) break;
      process_waiting_messages();
      sleep_ms(kWaitProbeMs);
    }
    process_waiting_messages();
  }
  if (r.wait_mode) process_waiting_messages();
  r.status_text.clear();
  std::string name = existing_name(file);
  picture::LoadReport report;
  std::unique_ptr<owl::TDib> dib(picture::load_picture_dib(name.c_str(), report));
  if (!dib) {
    fail_box(picture_refused_text(file, report.fault));
    return nullptr;
  }
  set_status(format_text(msg::kPictureStatus, display_name(file)));
  if (dc) {
    dc->DrawDib(0, 0, *dib);
    dc->TextOut(0, 0, r.status_text);
  }
  return dib;
}

int check_pictures(owl::TWindow* window) {
  RunState& r = run_state();
  r.missing = 0;
  r.window = window;
  // A chart of more frames than a movie holds is refused by the run before any picture
  // is read; walking its nested repeats picture by picture could take practically for
  // ever, so the pass leaves the refusal to the run.
  if (count_frames() > kMixMaxFrames) return 1;
  // The pass runs as part of the conversion: closing the window stops it too.
  r.converting = true;
  for_each_frame(check_picture, ignore_voice);
  if (r.check_log) {
    std::fclose(r.check_log);
    r.check_log = nullptr;
  }
  // Read before the reset below, since closing the window clears the same flag.
  bool stopped = !r.converting;
  r.converting = false;
  return !stopped && r.missing == 0 ? 1 : 0;
}

// A missing picture is counted and the walk goes on, so one pass covers the whole chart: the first
// 16 get a box, and later ones go only to the log.
bool check_picture(const std::string& file, int16_t, int16_t) {
  RunState& r = run_state();
  process_waiting_messages();
  if (!r.converting) return false;
  if (picture_name_fits(file) && dos::file_exists(file)) return true;
  if (r.missing < kMaxMissingBoxes) fail_box(format_text(msg::kBitmapOpenFailed, file));
  if (!r.check_log) r.check_log = std::fopen("kelvane.log", "a");
  if (r.check_log) std::fputs(format_text(msg::kBitmapOpenFailedLog, file).c_str(), r.check_log);
  ++r.missing;
  return true;
}

void ignore_voice(const std::string&, int16_t) {}

}  // namespace movieconv
