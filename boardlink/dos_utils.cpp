#include "boardlink/dos_utils.h"

#include <cstdarg>
#include <cstdio>

#include "boardlink/exit_path.h"
#include "boardlink/link.h"
#include "boardlink/pio.h"
#include "platform/dos/files.h"
#include "platform/dos/textout.h"

namespace boardlink {

void debug_printf(const char* format, ...) {
  // Leaves before the text is encoded, so a call costs little while tracing is off.
  if (!link_state().trace) return;
  const std::string encoded = dos::encode_text(format);
  va_list ap;
  va_start(ap, format);
  std::vfprintf(stdout, encoded.c_str(), ap);
  va_end(ap);
}

bool file_exists(std::string_view path) {
  const auto entry = dos::find_first(path);
  return entry && entry->regular;
}

uint32_t file_size(std::string_view path) {
  const auto entry = dos::find_first(path);
  return entry && entry->regular ? entry->size : 0;
}

void* alloc_paragraphs(uint32_t bytes) {
  // Counted in 64 bits so that a count near 4 GiB cannot wrap to a small block.
  const uint64_t paragraphs = (static_cast<uint64_t>(bytes) + 15) / 16;
  // 1 to 16 bytes give one paragraph and 17 give two; a request for 0 bytes ends here with
  // nullptr.
  if (paragraphs == 0 || paragraphs > 0xFFFFFFFFu) return nullptr;
  return dos::allocate_paragraphs(static_cast<uint32_t>(paragraphs));
}

void free_paragraphs(void* block) { dos::release_paragraphs(block); }

int64_t file_seek(int handle, int32_t offset, dos::SeekOrigin origin) {
  return dos::handle_seek(handle, offset, origin);
}

int32_t device_ioctl(int handle, int subfunction, void* buffer, uint32_t count) {
  return dos::ioctl(handle, subfunction, buffer, count);
}

std::string program_dir_path(std::string_view program_path, std::string_view name,
                             std::string_view extension) {
  const size_t cut = dos::last_separator(program_path);
  std::string out(cut == std::string_view::npos ? std::string_view{}
                                                 : program_path.substr(0, cut + 1));
  out += name;
  out += extension;
  return out;
}

std::string program_file_default(std::string_view program_path, std::string_view name,
                                 std::string_view extension) {
  std::string beside = program_dir_path(program_path, name, extension);
  if (file_exists(beside)) return beside;
  // The bare name is returned untested, so a missing file shows up only when the caller uses it.
  std::string bare(name);
  bare += extension;
  return bare;
}

void wait_seconds(uint16_t n) {
  pio_wait_seconds(n);
  check_stop_signal();
}

}  // namespace boardlink
