/*
 * Turns a finished colour table into either of two little-endian palette images and writes it out
 * in one piece. Both images end in the same words and differ only in what stands before them. The
 * image is complete in memory before the output file is opened.
 */
#include "modelconv/palette_files.h"

#include <string>

#include "modelconv/agd_header.h"
#include "modelconv/output_errors.h"
#include "platform/dos/bytes.h"
#include "platform/dos/outfile.h"

namespace modelconv {
namespace {

void put_colors(std::vector<uint8_t>& b, const ColorTable& colors) {
  for (uint16_t word : colors.color) dos::put_u16le(b, word);
}

}  // namespace

std::vector<uint8_t> col_file_bytes(const ColorTable& colors) {
  std::vector<uint8_t> b;
  b.reserve(2 * PALETTE_SIZE);
  put_colors(b, colors);
  return b;
}

std::vector<uint8_t> acd_file_bytes(const ColorTable& colors) {
  AgdFileHeader header = acd_file_header();
  header.size = ACD_FILE_SIZE - AGD_HEADER_SIZE;
  auto head = agd_header_bytes(header);
  std::vector<uint8_t> b(head.begin(), head.end());
  // These fields must add up to ACD_INFO_SIZE: 2 bytes, 2 words, 16 zeros, 5 words and 2 double
  // words give 2 + 4 + 16 + 10 + 8 = 40.
  b.push_back(0x11);
  b.push_back(0);
  dos::put_u16le(b, 4);
  dos::put_u16le(b, 1);
  b.insert(b.end(), 16, 0);
  dos::put_u16le(b, PALETTE_SIZE);
  dos::put_u16le(b, 0);
  dos::put_u16le(b, 0);
  dos::put_u16le(b, 16);
  dos::put_u16le(b, 32);
  dos::put_u32le(b, ACD_INFO_SIZE);
  dos::put_u32le(b, 2 * PALETTE_SIZE);
  put_colors(b, colors);
  return b;
}

void write_whole_file(std::string_view name, const std::vector<uint8_t>& bytes) {
  dos::OutputFile file;
  if (!file.open(name)) report_cannot_open(name);
  file.write(bytes.data(), bytes.size());
  if (!file.commit()) report_cannot_write(name);
}

void write_col(const ColorTable& colors, std::string_view name) {
  write_whole_file(name, col_file_bytes(colors));
}

void write_acd(const ColorTable& colors, std::string_view name) {
  write_whole_file(name, acd_file_bytes(colors));
}

}  // namespace modelconv
