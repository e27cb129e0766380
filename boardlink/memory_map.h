// Board byte addresses and entry points that the host tools and the board programs
// share, and the identifiers the board program images begin with.
#pragma once
#include <cstdint>

namespace boardlink {

inline constexpr uint32_t BOARD_LOAD_ADDR = 0x8000;            // every program image
inline constexpr uint32_t BOARD_VIEW_MODE_ADDR = 0x8020;       // viewer mode word, then 0
inline constexpr uint32_t BOARD_PLAY_ENTRY = 0x8060;           // play / preview job
inline constexpr uint32_t BOARD_BACKGROUND_ENTRY = 0x8080;     // background job
inline constexpr uint32_t BOARD_TRACKS_ENTRY = 0x80A0;         // the player fetches tracks
inline constexpr uint32_t BOARD_BOOT_ENTRY = 0x8100;           // first start after a download
inline constexpr uint32_t BOARD_AFM_TABLE_COPY_ADDR = 0x28000; // player: AFM table copy
inline constexpr uint32_t BOARD_PLAY_RESULT_ADDR = 0x28000;    // MIX player: result block
inline constexpr uint32_t BOARD_BG_MODE_ADDR = 0x2F000;        // background mode 0..3
inline constexpr uint32_t BOARD_VIEW_BOX_ADDR = 0x2F7F0;       // viewer: six box words
inline constexpr uint32_t BOARD_BG_PALETTE_ADDR = 0x2F800;     // background palette
inline constexpr uint32_t BOARD_PALETTE_ADDR = 0x2FC00;        // 512 colour words
inline constexpr uint32_t BOARD_AGC_TABLE_ADDR = 0x30000;      // table of the AGC files
inline constexpr uint32_t BOARD_AFM_TABLE_ADDR = 0x30800;      // table of the AFM files
inline constexpr uint32_t BOARD_GEOMETRY_ADDR = 0x40000;       // AGC files / preview total
inline constexpr uint32_t BOARD_MEMORY_SIZE = 0x1000000;       // 16 MiB: addresses below it

inline constexpr const char* BOARD_ID_VIEWER = "ZARNOMBER2/PORLENT";
inline constexpr const char* BOARD_ID_PLAYER = "ZARNOMBER2/LUMBREX";
inline constexpr const char* BOARD_ID_MOVIE_PLAYER = "ZARNOMBER2/WENTHAR";

}  // namespace boardlink
