/*
 * Turns a script text into a list of checked lines and plays that list as bus steps.
 * parse_script() sends each line through parse_line(), which enforces the byte count of its kind,
 * and adds a check across lines: one that prepares a command must have a cdb after it.
 * ScriptJob::next() rests on both checks, since it indexes the bytes without testing them and
 * gathers preparing lines until it can return a step. A list built in another way must keep the
 * same rules before it goes to make_script_job().
 */
#include "standin/script.h"

#include <string>

namespace board {

namespace {

// Takes one or two digits, so "a" gives 0x0A while "0x1" is refused for its length. *v is written
// only on success.
bool hex_byte(std::string_view w, uint8_t* v) {
  if (w.empty() || w.size() > 2) return false;
  unsigned n = 0;
  for (char c : w) {
    n <<= 4;
    if (c >= '0' && c <= '9') n |= static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') n |= static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') n |= static_cast<unsigned>(c - 'A' + 10);
    else return false;
  }
  *v = static_cast<uint8_t>(n);
  return true;
}

struct Keyword {
  std::string_view word;
  ScriptLine::Kind kind;
  size_t min_bytes, max_bytes;
};

constexpr Keyword kKeywords[] = {
    {"cdb", ScriptLine::Kind::Cdb, 1, 12},
    {"msgout", ScriptLine::Kind::MsgOut, 1, 1},
    {"atn", ScriptLine::Kind::Atn, 1, 1},
    {"complete", ScriptLine::Kind::Complete, 1, 1},
    {"select", ScriptLine::Kind::Select, 2, 2},
    {"event", ScriptLine::Kind::Event, 1, 1},
};

// Needs out->bytes empty, because bytes are appended. False has two meanings: an empty *why marks
// a line without a step, any other text an error.
bool parse_line(std::string_view text, ScriptLine* out, std::string* why) {
  // A comment may follow a step on the same line here; in the config '#' counts only at the start
  // of a line's first word.
  size_t hash = text.find('#');
  if (hash != std::string_view::npos) text = text.substr(0, hash);
  std::vector<std::string_view> w = split_words(text);
  if (w.empty()) return false;  // no step; *why stays empty
  if (w[0] == "end" || (w[0] == "key" && w.size() >= 2 && w[1] == "esc")) {
    size_t words = w[0] == "end" ? 1 : 2;
    if (w.size() != words) {
      *why = "takes no bytes";
      return false;
    }
    out->kind = w[0] == "end" ? ScriptLine::Kind::End : ScriptLine::Kind::KeyEsc;
    return true;
  }
  for (const Keyword& k : kKeywords) {
    if (w[0] != k.word) continue;
    size_t n = w.size() - 1;
    if (n < k.min_bytes || n > k.max_bytes) {
      *why = k.min_bytes == k.max_bytes
                 ? "needs " + std::to_string(k.min_bytes) + (k.min_bytes == 1 ? " byte" : " bytes")
                 : "needs 1 to " + std::to_string(k.max_bytes) + " bytes";
      return false;
    }
    out->kind = k.kind;
    for (size_t i = 1; i < w.size(); ++i) {
      uint8_t b;
      if (!hex_byte(w[i], &b)) {
        *why = "'" + std::string(w[i]) + "' is no hex byte";
        return false;
      }
      out->bytes.push_back(b);
    }
    // Index 1 exists because the table demands exactly two bytes for select.
    if (k.kind == ScriptLine::Kind::Select && (out->bytes[1] & 0xC0) != 0) {
      *why = "the second selection byte must have bits C0 clear";
      return false;
    }
    // Completion 0 means "still in progress": the host would poll for ever.
    if (k.kind == ScriptLine::Kind::Complete && out->bytes[0] == 0) {
      *why = "completion 00 never ends the request";
      return false;
    }
    if (k.kind == ScriptLine::Kind::Event && out->bytes[0] == 0x20) {
      *why = "event 20 is a selection: use cdb or select";
      return false;
    }
    return true;
  }
  *why = "unknown step";
  return false;
}

bool is_bus_step(ScriptLine::Kind k) {
  return k == ScriptLine::Kind::Cdb || k == ScriptLine::Kind::Select ||
         k == ScriptLine::Kind::Event || k == ScriptLine::Kind::End;
}

// Events 40 and C0 are no steps of their own: next() holds the code and gives it to the following
// cdb in place of 20.
bool needs_command(const ScriptLine& l) {
  switch (l.kind) {
    case ScriptLine::Kind::MsgOut:
    case ScriptLine::Kind::Atn:
    case ScriptLine::Kind::Complete:
      return true;
    case ScriptLine::Kind::Event:
      return l.bytes[0] == 0x40 || l.bytes[0] == 0xC0;
    default:
      return false;
  }
}

class ScriptJob : public BusJob {
 public:
  explicit ScriptJob(std::vector<ScriptLine> lines) : lines_(std::move(lines)) {}

  BusStep next(JobContext&, const BusOutcome*) override {
    BusStep step;
    uint32_t esc = 0;
    std::optional<uint8_t> event;
    // Folds preparing lines into one step: key esc, msgout 06, cdb 00 give a single command step
    // with one Esc, message byte 06 and event 20. Message bytes add up, while a repeated atn,
    // complete or held event replaces the one before.
    while (pos_ < lines_.size()) {
      const ScriptLine& l = lines_[pos_++];
      switch (l.kind) {
        case ScriptLine::Kind::KeyEsc:
          ++esc;
          break;
        case ScriptLine::Kind::MsgOut:
          step.message_out.push_back(l.bytes[0]);
          break;
        case ScriptLine::Kind::Atn:
          step.atn = l.bytes[0];
          break;
        case ScriptLine::Kind::Complete:
          step.complete = l.bytes[0];
          break;
        case ScriptLine::Kind::Event:
          if (l.bytes[0] == 0x40 || l.bytes[0] == 0xC0) {
            event = l.bytes[0];
            break;
          }
          step.kind = BusStep::Kind::Event;
          step.event = l.bytes[0];
          step.esc_keys = esc;
          return step;
        case ScriptLine::Kind::Select:
          step.kind = BusStep::Kind::Select;
          step.selection[0] = l.bytes[0];
          step.selection[1] = l.bytes[1];
          step.esc_keys = esc;
          return step;
        case ScriptLine::Kind::Cdb:
          step.kind = BusStep::Kind::Command;
          step.event = event.value_or(0x20);
          step.cdb = l.bytes;
          step.esc_keys = esc;
          return step;
        case ScriptLine::Kind::End:
          // The break leaves only the switch; moving pos_ to the end is what stops the loop and
          // makes later calls return idle.
          pos_ = lines_.size();
          break;
      }
    }
    // Esc keys that follow the last bus step still go out, on this idle step.
    BusStep idle = BusStep::idle();
    idle.esc_keys = esc;
    return idle;
  }

 private:
  std::vector<ScriptLine> lines_;
  size_t pos_ = 0;
};

}  // namespace

bool parse_script(std::string_view text, std::vector<ScriptLine>* out, LineError* error) {
  std::vector<ScriptLine> lines;
  // The last line that must be followed by a cdb before the next bus step.
  size_t waiting = 0;  // its line number; 0: none
  std::string waiting_text;
  bool ok = for_each_line(text, [&](size_t number, std::string_view text_line) {
    ScriptLine l{ScriptLine::Kind::End, {}, number};
    std::string why;
    if (!parse_line(text_line, &l, &why)) {
      if (why.empty()) return true;  // blank or comment
      *error = LineError{number, std::string(text_line), why};
      return false;
    }
    // Further preparing lines and key esc may stand before the cdb, but select, end or any other
    // event may not, as the prepared values would have no command to go with.
    if (waiting != 0 && is_bus_step(l.kind) && l.kind != ScriptLine::Kind::Cdb &&
        !needs_command(l)) {
      *error = LineError{waiting, waiting_text, "needs a cdb line after it"};
      return false;
    }
    if (l.kind == ScriptLine::Kind::Cdb) waiting = 0;
    // Only the first waiting line is kept, so msgout, atn, select reports the msgout line.
    if (needs_command(l) && waiting == 0) {
      waiting = number;
      waiting_text = std::string(text_line);
    }
    lines.push_back(std::move(l));
    return true;
  });
  if (ok && waiting != 0) {
    *error = LineError{waiting, waiting_text, "needs a cdb line after it"};
    ok = false;
  }
  if (ok) *out = std::move(lines);
  return ok;
}

std::unique_ptr<BusJob> make_script_job(std::vector<ScriptLine> lines) {
  return std::make_unique<ScriptJob>(std::move(lines));
}

}  // namespace board
