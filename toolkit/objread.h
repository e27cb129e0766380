// OBJREAD: the SUF model reader, and OBJATR: binding polygons to their attributes.
//
// A SUF file holds obj blocks: named objects made of polygons (prim statements), each
// polygon naming an attribute, with transform statements and nested scopes. read_suf()
// reads one file and puts its objects in front of the list of the run; bind_poly_atr()
// then points every polygon at its Atr record. SufObject, Poly and Placement are the
// scene model shared by both converters and by the frame reader.
//
// Every record and array comes from the arena (toolkit/alloc.h) and lives until the arena
// is released; lists are built by putting each new record in front, so every list is in
// reverse reading order.
#pragma once
#include <cstdint>

#include "toolkit/vecmat.h"

namespace toolkit {

struct Atr;
struct Poly;
struct Placement;

// Size of a name field: at most 31 characters and the terminating NUL.
inline constexpr int SUF_NAME_SIZE = 32;

// What each record costs in the arena: fixed, so that an arena of a given size holds the
// same records on every host.
inline constexpr int32_t SUF_OBJECT_CHARGE = 128;
inline constexpr int32_t POLY_CHARGE = 88;
inline constexpr int32_t PLACEMENT_CHARGE = 144;

// Polygon kinds: bit 0 = vertex normals present, bit 1 = (u, v) coordinates present.
inline constexpr int16_t PRIM_POLY = 0;     // "poly"
inline constexpr int16_t PRIM_SHADE = 1;    // "shade"
inline constexpr int16_t PRIM_UVPOLY = 2;   // "uvpoly"
inline constexpr int16_t PRIM_UVSHADE = 3;  // "uvshade"

// One obj block.
struct SufObject {
  char name[SUF_NAME_SIZE];         // object name
  int16_t atrnum;                   // entries in atrname
  char (*atrname)[SUF_NAME_SIZE];   // attribute names registered by atr statements,
                                    // in order of first appearance
  int16_t polynum;                  // polygons in poly
  Poly* poly;                       // the polygons, most recently read first
  Vector max;                       // largest x, y, z over all vertices ((0,0,0) when
  Vector min;                       // smallest x, y, z      the object has no vertex)
  Placement* parts;                 // objects placed by parts statements, newest first
  SufObject* next;
};

// One prim statement.
struct Poly {
  int16_t kind;        // PRIM_POLY .. PRIM_UVSHADE
  Atr* atr;            // null when read; set by bind_poly_atr()
  int16_t atrindex;    // index into the object's atrname table
  int16_t pointnum;    // number of vertices (0 only for a rejected polygon)
  Vector* point;       // vertex positions, transformed
  Vector* normal;      // vertex normals, transformed (not renormalised); kinds 1 and 3
  double (*uv)[2];     // (u, v) per vertex as read; kinds 2 and 3
  Vector plane;        // unit normal of the polygon's plane ((0,0,0) when degenerate)
  double dist;         // plane constant: -(plane . point[0])
  Poly* next;
};

// One object placed with a matrix.
struct Placement {
  SufObject* object;   // the object placed; null when the name was not found
  Matrix mat;          // the current matrix of the statement that made the placement
  Placement* next;
};

// Reads the SUF file path and puts its objects in front of list (the last object read
// becomes the head). Returns null when error_level is 10 or more at the end of the file.
// A file that cannot be opened, or whose first token is not "obj", ends the program with
// exit code 20. Objects of earlier files must be passed in list: names are checked and
// parts statements resolved against the whole list.
SufObject* read_suf(const char* path, SufObject* list);

// Binds every polygon of every object to its attribute by name. Returns 1 when all were
// found, else 0 at the first polygon that was not (after find_atr's message).
int bind_poly_atr(SufObject* objects, Atr* atrs);

// The first Atr of the list whose name equals name without regard to ASCII case; else
// prints "アトリビュート %s が登録されていません。" (no line feed) and returns null.
Atr* find_atr(const char* name, Atr* atrs);

// Computes plane and dist of a polygon from its points (Newell's method).
void poly_plane(Poly* poly);

// Maps an objread error code to its level and message and reports it.
void objread_error(int code, const char* argument);

// Forgets the reader's run state (the shared vertex buffers are given back). For tests
// and fuzzing, before the allocator is shut down.
void objread_reset();

}  // namespace toolkit
