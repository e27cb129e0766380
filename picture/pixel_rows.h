// Conversions of whole rows between pixel words and 3-byte pixels, the inner loops of
// reading pictures. Each has a plain version and, on x86-64 processors with SSSE3, a
// vector version chosen at run time that gives the same words and bytes; the exchange
// of red and blue also has a wide version for processors with AVX2.
#pragma once
#include <cstddef>
#include <cstdint>

namespace picture {

// n pixels of blue, green, red bytes to pixel words (mask 0).
void bgr_to_pixels(const uint8_t* bgr, uint32_t* out, size_t n);
// n pixels of red, green, blue bytes to pixel words (mask 0).
void rgb_to_pixels(const uint8_t* rgb, uint32_t* out, size_t n);
// n pixel words to blue, green, red bytes (the mask byte is dropped).
void pixels_to_bgr(const uint32_t* in, uint8_t* bgr, size_t n);
// n pixels of red, green, blue bytes to blue, green, red; `bgr` may be `rgb` itself.
void rgb_to_bgr(const uint8_t* rgb, uint8_t* bgr, size_t n);

// The versions, for the test that they agree. The vector ones exist only where the
// processor has SSSE3 (have_vector()), the wide one only where it has AVX2 (have_wide()).
namespace pixel_rows {
void bgr_to_pixels_plain(const uint8_t* bgr, uint32_t* out, size_t n);
void rgb_to_pixels_plain(const uint8_t* rgb, uint32_t* out, size_t n);
void pixels_to_bgr_plain(const uint32_t* in, uint8_t* bgr, size_t n);
void rgb_to_bgr_plain(const uint8_t* rgb, uint8_t* bgr, size_t n);
bool have_vector();
void bgr_to_pixels_vector(const uint8_t* bgr, uint32_t* out, size_t n);
void rgb_to_pixels_vector(const uint8_t* rgb, uint32_t* out, size_t n);
void pixels_to_bgr_vector(const uint32_t* in, uint8_t* bgr, size_t n);
void rgb_to_bgr_vector(const uint8_t* rgb, uint8_t* bgr, size_t n);
bool have_wide();
void rgb_to_bgr_wide(const uint8_t* rgb, uint8_t* bgr, size_t n);
}  // namespace pixel_rows

}  // namespace picture
