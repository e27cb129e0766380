/*
 * Maps a memory image and a start address to the factory of a bus job. Rows may share an
 * identifier, so the search goes on past a row whose entry differs: LUMBREX started at 0x9000
 * yields its name but nullptr.
 */
#include "standin/programs.h"

#include <cstring>

namespace board {

namespace {
// One row per program entry; a new program adds its rows here.
const BoardProgram kPrograms[] = {
    {"PORLENT", kPorlentId, 0x8060, make_porlent_play_job},
    {"LUMBREX", kLumbrexId, 0x80A0, make_lumbrex_track_job},
    {"LUMBREX", kLumbrexId, 0x8080, make_lumbrex_background_job},
    {"LUMBREX", kLumbrexId, 0x8060, make_lumbrex_play_job},
    {"WENTHAR", kWentharId, 0x8060, make_wenthar_play_job},
    {"HASMOR", kHasmorId, kBootEntry, make_hasmor_start_job},
};
}  // namespace

std::span<const BoardProgram> board_programs() { return kPrograms; }

const BoardProgram* find_program(std::span<const uint8_t> memory, uint32_t entry,
                                 std::string_view* name) {
  *name = {};
  for (const BoardProgram& p : kPrograms) {
    // Passes over an identifier that would not fit in the memory, before memcmp could read beyond
    // it.
    if (kLoadAddress + p.identifier.size() > memory.size()) continue;
    if (std::memcmp(memory.data() + kLoadAddress, p.identifier.data(), p.identifier.size()) != 0)
      continue;
    *name = p.name;
    if (p.entry == entry) return &p;
  }
  return nullptr;
}

}  // namespace board
