// ALLOC: the checked allocator of the converters.
//
// Two kinds of memory:
//   - the arena, taken from the system once by alloc_init(); long-lived scene records are
//     handed out from it by a pointer bump and given back only by releasing to a mark;
//   - temporary heap blocks (vertex and index buffers), tagged and verified before release.
// Every block starts with a 6-byte header (u16 tag, i32 size) placed immediately before the
// data address the caller receives. Running out of either kind of memory, a damaged block or
// a broken precondition ends the program with a message on the standard error and exit code
// 1 (dos::exit_program).
//
// Arena accounting: each block is charged its size plus the 6-byte header, so an arena of
// N bytes holds the same records on every host. Physically the arena is laid out four times
// wider, which keeps every data address 8-byte aligned for any record type; this is
// invisible to callers.
#pragma once
#include <cstddef>
#include <cstdint>

namespace toolkit {

// Block types: index into the tag table.
enum AllocType : int {
  ALLOC_TYPE_ARENA = 0,  // tag 12345
  ALLOC_TYPE_TEMP = 1,   // tag 23456
};

inline constexpr uint16_t ALLOC_TAG_ARENA = 12345;
inline constexpr uint16_t ALLOC_TAG_TEMP = 23456;
inline constexpr int32_t ALLOC_HEADER_SIZE = 6;

// Arena sizes of the programs.
inline constexpr int32_t ARENA_SIZE_TARVOCK = 204800;
inline constexpr int32_t ARENA_SIZE_PINDREL = 102400;

// Heap requests must be below this size; larger ones end the program with the heap message.
inline constexpr int32_t TEMP_SIZE_LIMIT = 32000;

// Arena state (module-level). All three are null until alloc_init(). Their differences are
// physical; alloc_used() and alloc_avail() give the charged amounts.
struct ArenaState {
  char* allocbuf = nullptr;  // start of the arena
  char* allocend = nullptr;  // end of the arena
  char* nextbuf = nullptr;   // next free block position
};
const ArenaState& alloc_state();

// A position in the arena as returned by alloc_mark() (the value of nextbuf).
using ArenaMark = char*;

// Takes the arena from the system (replacing an arena taken before).
//   size > 0: exactly size bytes, else fatal "データ領域が確保できません。";
//   size 0:   the largest block available, tried from 399360 down to 10240 in steps of 10240;
//   size < 0: that largest block less |size| bytes.
void alloc_init(int32_t size);

// A new arena block of size bytes (positive, even); fatal when the arena is full.
void* arena_malloc(int32_t size);
// An arena block of count * size bytes (element size positive and even).
void* arraymalloc(int32_t count, int32_t size);

ArenaMark alloc_mark();
// Gives back every arena block taken since mark was made.
void alloc_release(ArenaMark mark);

int32_t alloc_used();   // bytes charged so far
int32_t alloc_avail();  // bytes still free

// A heap block of size bytes (positive, even, below TEMP_SIZE_LIMIT). A size at or beyond
// the limit, or an exhausted heap, ends the program with "ヒープ領域が足りません。".
void* tempmalloc(int32_t size);
// Verifies p as a live heap block and frees it; a damaged or foreign block ends the program.
void tempfree(void* p);
// A new block of the new size holding the first min(old, new) bytes of p; p is freed.
void* temprealloc(void* p, int32_t size);

// 1 when the header before block carries the tag of type and block <= address < block + size;
// otherwise prints the damage or address message on the standard error and returns 0.
// Only blocks of this allocator are inspected: anything else counts as damaged.
int memcheck(const void* block, const void* address, int type);

// Prints "\n\a<message>\n\n" on the standard error and ends the program with exit code 1.
[[noreturn]] void fatal_error(const char* message);

// Test support: the function that stands for the system's memory (std::malloc when null),
// so tests can make the arena or the heap unavailable. Memory is always released with
// std::free.
using SystemAllocator = void* (*)(size_t bytes);
void alloc_set_system_allocator(SystemAllocator allocator);

// Gives the arena and every live heap block back (end of a test).
void alloc_shutdown();

}  // namespace toolkit
