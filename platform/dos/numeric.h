// Fixed-width arithmetic the formats rely on: 16-bit wrap and saturation, and
// conversions of doubles to integers that are defined for every input.
#pragma once
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace dos {

// Keeps the low 16 bits, as a 16-bit store does.
inline int16_t wrap16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFF)); }
inline uint16_t wrap_u16(int64_t v) { return static_cast<uint16_t>(v & 0xFFFF); }

inline int32_t clamp_i32(int64_t v, int32_t lo, int32_t hi) {
  return v < lo ? lo : (v > hi ? hi : static_cast<int32_t>(v));
}
inline int16_t sat16(int64_t v) { return static_cast<int16_t>(clamp_i32(v, -32768, 32767)); }

// Truncation toward zero; NaN gives 0, values beyond the range saturate.
inline int64_t trunc_to_i64(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 9.2233720368547758e18) return INT64_MAX;
  if (d <= -9.2233720368547758e18) return INT64_MIN;
  return static_cast<int64_t>(d);
}
inline int32_t trunc_to_i32(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return INT32_MAX;
  if (d <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(d);
}
// The low 16 bits of the truncated value, as a C cast through a long would give
// for in-range values.
inline int16_t trunc_to_i16_wrap(double d) { return wrap16(trunc_to_i64(d)); }
inline int16_t trunc_to_i16_sat(double d) { return sat16(trunc_to_i64(d)); }

// Adds 0.5 away from zero and truncates.
inline int64_t round_half_away_i64(double d) { return trunc_to_i64(d < 0 ? d - 0.5 : d + 0.5); }

// A whole decimal number within lo..hi, as a command-line value: optional sign and
// digits only, nothing before or after. false (out untouched) for anything else.
inline bool parse_decimal(const char* text, long lo, long hi, long& out) {
  errno = 0;
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || v < lo || v > hi) return false;
  out = v;
  return true;
}

}  // namespace dos
