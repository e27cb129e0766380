// The script initiator: a file of bus steps, one a line, that takes the running
// program's place as the initiator (setting `script FILE`). Bytes are one or two hex
// digits without prefix; '#' starts a comment.
//
//   cdb HH ...      select (event 20, selection 80 C0), hand over the command (1-12
//                   bytes), take its data and status
//   msgout HH       before the next cdb, send this message byte
//   atn HH          the first data phase after the next cdb ends with completion 16
//                   and this message byte
//   complete HH     the next data phase ends with completion HH
//   select HH HH    event 20 with these selection bytes and no command
//                   ((second byte & C0) must be 0)
//   event 80        bus reset: no command
//   event 40|C0     their command is the next cdb line
//   event HH        any other code (not 20): no command
//   key esc         one Esc at the next EVENT
//   end             nothing more
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "standin/bus_job.h"
#include "standin/settings.h"

namespace board {

struct ScriptLine {
  enum class Kind : uint8_t { Cdb, MsgOut, Atn, Complete, Select, Event, KeyEsc, End };
  Kind kind;
  std::vector<uint8_t> bytes;
  size_t line;  // from 1
};

// Parses a whole script; false with the first bad line.
bool parse_script(std::string_view text, std::vector<ScriptLine>* out, LineError* error);

// The initiator that plays a parsed script, one bus step per EVENT.
std::unique_ptr<BusJob> make_script_job(std::vector<ScriptLine> lines);

}  // namespace board
