#include "movieconv/walk.h"

#include <cstdio>

#include "movieconv/timechart.h"

namespace movieconv {

WalkState& walk_state() {
  static WalkState s;
  return s;
}

bool set_picture_ext(std::string_view ext) {
  if (ext.size() > kPictureExtMax) return false;
  walk_state().picture_ext = std::string(ext);
  return true;
}

const std::string& get_picture_ext() { return walk_state().picture_ext; }

namespace {

std::string numbered_name(const std::string& name, int32_t n) {
  char num[16];
  std::snprintf(num, sizeof num, "%03d", static_cast<int>(n));
  return name + num + "." + get_picture_ext();
}

// A plain name gets the extension unless it is short or already has a dot near its end.
std::string plain_name(const std::string& name) {
  if (name.size() > 4 && name.find('.', name.size() - 4) == std::string::npos)
    return name + "." + get_picture_ext();
  return name;
}

// Hands out the pictures of one entry; false when the callback stopped the walk.
bool entry_pictures(const TimechartEntry& e, const PictureCallback& picture) {
  int32_t f = e.first, l = e.last;
  if (f == 0 && l == 0) return picture(plain_name(e.name), e.wait, e.speed);
  if (f == l) return picture(numbered_name(e.name, f), e.wait, e.speed);
  if (l > f) {
    int32_t step = e.step > 0 ? e.step : 1;
    for (int32_t n = f; n <= l; n += step)
      if (!picture(numbered_name(e.name, n), e.wait, e.speed)) return false;
  } else {
    int32_t step = e.step < 0 ? e.step : -1;
    for (int32_t n = f; n >= l; n += step)
      if (!picture(numbered_name(e.name, n), e.wait, e.speed)) return false;
  }
  return true;
}

// One open repeated block: its ENTRY_REP, the passes still to play after this one, and
// the progress (pictures or frames) when this pass began.
struct Level {
  int index;
  int32_t remaining;
  int64_t mark;
};

// The repeat stack of one walk. A pass that made no progress ends its block at once:
// every later pass would hand out the same nothing, and nested blocks of large counts
// would otherwise keep the walk going without end.
class RepeatStack {
 public:
  void open(int i, int16_t count, int64_t progress) {
    if (depth_ < kRepeatLevels) levels_[depth_++] = {i, int32_t(count) - 1, progress};
  }
  // At an ENTRY_ENDREP: the index to go on from (the REP for another pass, else i).
  int close(int i, int64_t progress) {
    if (depth_ == 0) return i;
    Level& top = levels_[depth_ - 1];
    if (top.remaining > 0 && progress != top.mark) {
      --top.remaining;
      top.mark = progress;
      return top.index;
    }
    --depth_;
    return i;
  }

 private:
  Level levels_[kRepeatLevels];
  int depth_ = 0;
};

}  // namespace

void for_each_frame(const PictureCallback& picture, const VoiceCallback& voice) {
  const Timechart& t = timechart();
  RepeatStack stack;
  int64_t handed_out = 0;
  auto counted = [&](const std::string& file, int16_t wait, int16_t speed) {
    ++handed_out;
    return picture(file, wait, speed);
  };
  for (int i = 0; i < t.count; ++i) {
    const TimechartEntry& e = t.table[size_t(i)];
    switch (e.kind) {
      case ENTRY_REP: stack.open(i, e.first, handed_out); break;
      case ENTRY_ENDREP: i = stack.close(i, handed_out); break;
      case ENTRY_VOICE:
        if (voice) voice(e.name, e.first);
        break;
      case ENTRY_PICTURE:
        if (!entry_pictures(e, counted)) return;
        break;
      default: break;
    }
  }
}

std::string first_picture_name() {
  const Timechart& t = timechart();
  for (int i = 0; i < t.count; ++i) {
    const TimechartEntry& e = t.table[size_t(i)];
    if (e.kind != ENTRY_PICTURE) continue;
    if (e.first == 0 && e.last == 0) return plain_name(e.name);
    return numbered_name(e.name, e.first);
  }
  return {};
}

int16_t first_picture_speed() {
  const Timechart& t = timechart();
  for (int i = 0; i < t.count; ++i)
    if (t.table[size_t(i)].kind == ENTRY_PICTURE) return t.table[size_t(i)].speed;
  return 0;
}

int32_t count_frames() {
  // Each picture entry's contribution, without building its names.
  int32_t total = 0;
  const Timechart& t = timechart();
  RepeatStack stack;
  for (int i = 0; i < t.count && total <= kFrameCountCap; ++i) {
    const TimechartEntry& e = t.table[size_t(i)];
    switch (e.kind) {
      case ENTRY_REP: stack.open(i, e.first, total); break;
      case ENTRY_ENDREP: i = stack.close(i, total); break;
      case ENTRY_PICTURE: {
        if (e.wait < 1) break;
        int32_t f = e.first, l = e.last, pictures = 1;
        if (l > f) pictures = (l - f) / (e.step > 0 ? e.step : 1) + 1;
        else if (l < f) pictures = (f - l) / (e.step < 0 ? -int32_t(e.step) : 1) + 1;
        total += pictures * e.wait;
        break;
      }
      default: break;
    }
  }
  return total;
}

}  // namespace movieconv
