// The timechart walk: plays repeated blocks, expands frame-number ranges into picture
// file names and hands every picture, with its hold time and speed, to a callback.
// Also the picture extension that completes every picture name.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace movieconv {

inline constexpr size_t kPictureExtMax = 15;
inline constexpr int kRepeatLevels = 16;

// The picture extension (without the dot), "PIC" at start.
struct WalkState {
  std::string picture_ext = "PIC";
};
WalkState& walk_state();

// false (nothing changed) when the extension is longer than 15 characters.
bool set_picture_ext(std::string_view ext);
const std::string& get_picture_ext();

// Picture callback: file name, wait, speed; returns false to stop the walk.
using PictureCallback = std::function<bool(const std::string& file, int16_t wait, int16_t speed)>;
using VoiceCallback = std::function<void(const std::string& name, int16_t channel)>;

// Walks the whole table once (or until the picture callback asks to stop).
void for_each_frame(const PictureCallback& picture, const VoiceCallback& voice);

// The file name of the first picture of the first picture entry; empty when none.
std::string first_picture_name();
// The speed of the first picture entry; 0 when none.
int16_t first_picture_speed();
// The frames a conversion writes: the sum of the waits of 1 or more of every picture
// the walk hands out. The count stops growing once it passes kFrameCountCap, so that a
// chart of deeply nested repeats is sized without walking it through.
inline constexpr int32_t kFrameCountCap = 65535;
int32_t count_frames();

}  // namespace movieconv
