/*
 * Gives a job bounds-checked access to board memory and formats its log lines. read(), write() and
 * fill() refuse a range as a whole before they touch anything, and the word readers build on
 * read().
 */
#include "standin/bus_job.h"

#include <cstring>

namespace board {

namespace {
bool in_memory(std::span<uint8_t> mem, uint32_t address, uint32_t count) {
  // The 64-bit sum cannot wrap: 0xFFFFFFFF + 2 stays 0x100000001 and is refused; a range ending
  // exactly at the end passes.
  return static_cast<uint64_t>(address) + count <= mem.size();
}
}  // namespace

bool JobContext::read(uint32_t address, void* out, uint32_t count) const {
  if (!in_memory(memory_, address, count)) return false;
  if (count > 0) std::memcpy(out, memory_.data() + address, count);
  return true;
}

bool JobContext::write(uint32_t address, const void* in, uint32_t count) const {
  if (!in_memory(memory_, address, count)) return false;
  if (count > 0) std::memcpy(memory_.data() + address, in, count);
  return true;
}

bool JobContext::fill(uint32_t address, uint8_t value, uint32_t count) const {
  if (!in_memory(memory_, address, count)) return false;
  if (count > 0) std::memset(memory_.data() + address, value, count);
  return true;
}

uint16_t JobContext::u16(uint32_t address) const {
  uint8_t b[2];
  // A word that only half fits, as at 0xFFFFFF of 16 MiB, also reads as 0.
  if (!read(address, b, 2)) return 0;
  return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t JobContext::u32(uint32_t address) const {
  uint8_t b[4];
  if (!read(address, b, 4)) return 0;
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void JobContext::done(std::string_view text) const {
  // Calling an empty std::function would throw.
  if (log_) log_("PROG " + program_ + " done " + std::string(text));
}

void JobContext::error(std::string_view text) const {
  if (log_) log_("PROG " + program_ + " error " + std::string(text));
}

}  // namespace board
