#include "boardlink/exit_path.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "boardlink/cd_tracks.h"
#include "boardlink/link.h"
#include "boardlink/messages.h"
#include "boardlink/target.h"
#include "platform/dos/exit.h"
#include "platform/dos/services.h"
#include "platform/dos/textout.h"

namespace boardlink {
namespace {

void print_message(const char* format, va_list ap) {
  if (!format) return;
  const std::string encoded = dos::encode_text(format);
  std::vfprintf(stdout, encoded.c_str(), ap);
  std::fputc('\n', stdout);
}

[[noreturn]] void finish(bool reset) {
  target_disable();
  if (reset) board_reset_unchecked();  // already on the way out: a failure changes nothing
  board_close();
  cd_free_tracks();
  dos::exit_program(1);
}

}  // namespace

void exit_cleanup() {
  target_disable();
  board_close();
  cd_free_tracks();
}

void fatal_exit(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  print_message(format, ap);
  va_end(ap);
  finish(false);
}

void fatal_exit_reset(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  print_message(format, ap);
  va_end(ap);
  finish(true);
}

void escape_exit() { fatal_exit_reset("%s", msg::ESCAPE_HIT); }

void check_escape() {
  // Tested first so that a key is read only when one is waiting and polling does not hold up the
  // caller.
  if (!dos::key_waiting()) return;
  if (dos::read_key() == 27) escape_exit();
}

void check_stop_signal() {
  if (const int sig = dos::stop_signal()) board_fatal(msg::STOPPED_BY_SIGNAL, dos::signal_name(sig));
}

void board_fatal(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  print_message(format, ap);
  va_end(ap);
  finish(link_state().variant == LinkVariant::Movie);
}

}  // namespace boardlink
