// The board programs the stand-in knows: identified by the bytes at 0x8000 and the
// start address, each with the factory of its bus job.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "standin/bus_job.h"

namespace board {

inline constexpr uint32_t kLoadAddress = 0x8000;
inline constexpr uint32_t kBootEntry = 0x8100;

// The identifiers the images begin with.
inline constexpr std::string_view kPorlentId = "ZARNOMBER2/PORLENT";
inline constexpr std::string_view kLumbrexId = "ZARNOMBER2/LUMBREX";
inline constexpr std::string_view kWentharId = "ZARNOMBER2/WENTHAR";
inline constexpr std::string_view kHasmorId = "ZARNOMBER2/HASMORBG";

struct BoardProgram {
  std::string_view name;        // the name logged ("PORLENT", "LUMBREX", ...)
  std::string_view identifier;  // the bytes at 0x8000
  uint32_t entry;               // the start address
  std::unique_ptr<BusJob> (*make)();
};

// The table of known programs and entries.
std::span<const BoardProgram> board_programs();

// The program whose identifier begins the memory at 0x8000, or nullptr; `name` gets the
// program's name whatever the entry (empty when no identifier matches).
const BoardProgram* find_program(std::span<const uint8_t> memory, uint32_t entry,
                                 std::string_view* name);

// Job factories, one per program file.
std::unique_ptr<BusJob> make_porlent_play_job();
std::unique_ptr<BusJob> make_lumbrex_track_job();       // prog_lumbrex.cpp
std::unique_ptr<BusJob> make_lumbrex_background_job();
std::unique_ptr<BusJob> make_lumbrex_play_job();
std::unique_ptr<BusJob> make_wenthar_play_job();        // prog_wenthar.cpp
std::unique_ptr<BusJob> make_hasmor_start_job();        // prog_hasmor.cpp

}  // namespace board
