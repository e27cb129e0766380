// framread: the FRM frame-scene reader.
//
// An FRM file is a sequence of fram blocks (camera, up to 32 lights, placed objects),
// each optionally preceded by an env block whose values every later frame carries.
// The reader reads one fram block at a time into one module-owned FrameData record:
//   - read_frame() resolves obj statements against a SufObject list (model converter);
//   - read_frame_names() makes name-only objects and keeps a running list of all object
//     names seen since frame_open() (motion converter).
// Placement records and name-only objects come from the arena.
#pragma once
#include <cstdint>

#include "toolkit/objread.h"
#include "toolkit/vecmat.h"

namespace toolkit {

inline constexpr int FRAME_MAX_LIGHTS = 32;
inline constexpr int GLAD_MAX = 20;
inline constexpr int FRAME_NAME_SIZE = 32;           // at most 31 characters and a NUL
inline constexpr int FRAME_NAME_POOL_SIZE = 10000;   // bytes for the names' characters
inline constexpr int FRAME_NAME_TABLE_MAX = 1000;    // names in the running name list

// Light kinds.
inline constexpr int16_t LIGHT_POINT = 0;     // "point"
inline constexpr int16_t LIGHT_PARALLEL = 1;  // "pal"
inline constexpr int16_t LIGHT_SPOT = 2;      // "spot"
inline constexpr int16_t LIGHT_OBJECT = 3;    // "obj"

struct Light {
  int16_t kind;
  FixVector col;                 // light colour
  double value;                  // value of the statement (point, spot, obj)
  Vector dir;                    // unit direction (pal, spot)
  double spot;                   // spot value (spot)
  Vector pos;                    // position (point, spot, obj)
  char name[FRAME_NAME_SIZE];    // object name of an obj light
};

struct EnvData {
  FixVector back;                // "back" colour
  int16_t star;                  // "star" value, cut toward zero, kept in 16 bits
  int16_t gladflag;              // 1 when a "glad" statement was read
  Vector glad;                   // the gradation vector
  int16_t gladnum;               // colour and position pairs, at most GLAD_MAX
  FixVector gladcol[GLAD_MAX];
  double gladpos[GLAD_MAX];
  double depth;                  // "depth" distance
  FixVector depthcol;            // "depth" colour
  char map[FRAME_NAME_SIZE];     // "map" name
};

struct FrameData {
  EnvData env;                   // the env block in force when the frame was read
  Matrix camera;                 // row 3 is the eye position
  double view;                   // view factor of the eye statement
  int16_t angle_given;           // 1 when the eye was given as "deg" ( angle )
  double angle;                  // that angle in degrees, as written
  int16_t lightnum;              // lights stored, 0 to FRAME_MAX_LIGHTS
  Light light[FRAME_MAX_LIGHTS]; // in reading order
  Placement* parts;              // objects placed by obj statements, newest first
};

// Opens an FRM file and returns 1. The first token must be "env" or "fram", else the
// program ends with exit code 20. Resets the env block and empties the name list.
int frame_open(const char* path);
void frame_close();

// Reads the next fram block (and an env block before it). obj statements name objects of
// objects. Returns the module's FrameData, or null when error_level is 10 or more. A
// number too large for a double is an error of the block (code 18), reported with its
// line; a map word longer than 31 characters is the scanner's "name too long".
FrameData* read_frame(SufObject* objects);

// As read_frame(), but obj statements get name-only objects. On success also delivers
// the number of distinct object names seen since frame_open() and their table, in order
// of first appearance (the table and the names belong to the module).
FrameData* read_frame_names(int16_t* count, char*** names);

// Skips one fram block (and an env block before it). Returns 1, or 0 when error_level is
// 10 or more.
int frame_skip();

// Maps a framread error code to its level and message and reports it.
void framread_error(int code, const char* argument);

// Forgets all module state (env block, lights, name list). For tests and fuzzing.
void framread_reset();

}  // namespace toolkit
