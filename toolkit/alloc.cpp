/*
 * Hands out memory from two pools: a linear arena carved front to back from one system block, and
 * separate heap blocks for temporary data. alloc_init has to come before any arena request;
 * alloc_mark and alloc_release then give back arena blocks in bulk, while tempmalloc, temprealloc
 * and tempfree manage heap blocks one by one and need no arena. A six-byte header before the data
 * records the pool and the size, and memcheck validates addresses against it. Exhausted memory and
 * bad requests print a framed message on stderr and end the program with code 1. The state is
 * global and unlocked.
 */
#include "toolkit/alloc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include "platform/dos/bytes.h"
#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

namespace toolkit {
namespace {

// Message table of the allocator.
namespace msg {
constexpr const char* kArenaUnavailable = "データ領域が確保できません。";
constexpr const char* kArenaFullMalloc = "データ領域が足りません(malloc)。";
constexpr const char* kArenaFullArray = "データ領域が足りません(arraymalloc)。";
constexpr const char* kHeapFull = "ヒープ領域が足りません。";
constexpr const char* kDamaged = "メモリ管理領域が破壊されました。！！";
constexpr const char* kBadAddress = "不正なアドレスを参照しようとしています。！！";
constexpr const char* kNotInitialised = "ALLOC: alloc_init の前にデータ領域が使われました。(%s)";
constexpr const char* kBadSize = "ALLOC: %s のサイズ(%lld)が正の偶数ではありません。";
constexpr const char* kBadMark = "ALLOC: alloc_release の位置が使用中のデータ領域の外にあります。";
}  // namespace msg

// Physical layout. An arena block charged at offset c sits at physical offset 4c; its data
// starts at 4c + kArenaDataOffset, the header right before. With c even and the arena
// 16-aligned, data is 8-aligned, and a block of size s charged s + 6 physically needs at
// most 4(s + 6) bytes.
constexpr int64_t kArenaSpread = 4;
constexpr int64_t kArenaDataOffset = 24;
constexpr uintptr_t kArenaBlockAlign = 8;  // physical alignment of a block start
// A heap block: header at offset 10, data at offset 16 (16-aligned).
constexpr size_t kHeapDataOffset = 16;

// Largest-block search.
constexpr int64_t kSearchStart = 409600;
constexpr int64_t kSearchStep = 10240;

// A null allocbuf means there is no arena. Otherwise nextbuf lies between allocbuf and allocend,
// at a multiple of 8 bytes from allocbuf, because the charge of each block is even and is
// multiplied by 4.
ArenaState g_arena;
int64_t g_arena_size = 0;  // charged size
SystemAllocator g_system_alloc = nullptr;
// Live heap blocks: data address -> requested size.
std::unordered_map<const void*, int32_t> g_heap_blocks;

// Sizes here are physical bytes. Zero, negative or oversized requests give null, the same answer
// as a system failure.
void* system_alloc(int64_t bytes) {
  if (bytes <= 0) return nullptr;
  if (static_cast<uint64_t>(bytes) > SIZE_MAX / 2) return nullptr;
  size_t n = static_cast<size_t>(bytes);
  return g_system_alloc ? g_system_alloc(n) : std::malloc(n);
}

uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }

void print_framed(const std::string& text) { dos::print_text(stderr, "\n\a" + text + "\n\n"); }

[[noreturn]] void precondition_failed(const std::string& text) {
  print_framed(text);
  dos::exit_program(1);
}

// kNotInitialised uses only the name; printf formatting ignores the surplus value.
std::string format(const char* fmt, const char* fn, long long v = 0) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, fn, v);
  return buf;
}

void require_arena(const char* fn) {
  if (!g_arena.allocbuf) precondition_failed(format(msg::kNotInitialised, fn));
}

void require_positive_even(const char* fn, int64_t size) {
  if (size <= 0 || size % 2 != 0) precondition_failed(format(msg::kBadSize, fn, size));
}

int64_t charged_used() { return (g_arena.nextbuf - g_arena.allocbuf) / kArenaSpread; }

// The header is little-endian: u16 tag, then the i32 size.
void write_header(unsigned char* header, uint16_t tag, int32_t size) {
  uint32_t s = static_cast<uint32_t>(size);
  header[0] = static_cast<unsigned char>(tag & 0xFF);
  header[1] = static_cast<unsigned char>(tag >> 8);
  for (int i = 0; i < 4; ++i) header[2 + i] = static_cast<unsigned char>((s >> (8 * i)) & 0xFF);
}

uint16_t header_tag(const void* block) {
  return dos::get_u16le(static_cast<const unsigned char*>(block) - ALLOC_HEADER_SIZE);
}
int32_t header_size(const void* block) {
  return static_cast<int32_t>(dos::get_u32le(static_cast<const unsigned char*>(block) - ALLOC_HEADER_SIZE + 2));
}

// For a size of 10 in an empty arena, the header goes to byte 18, the data to byte 24, and nextbuf
// moves (10 + 6) * 4 = 64 bytes, so the next block's data starts at byte 88. The contents are not
// cleared.
void* arena_take(int64_t size, const char* fn, const char* full_message) {
  require_arena(fn);
  require_positive_even(fn, size);
  int64_t used = charged_used();
  // Compared in charged units, header included, before anything is written. A size that passes is
  // below the arena size, so it fits the header's 32-bit field.
  if (size > g_arena_size - used - ALLOC_HEADER_SIZE) fatal_error(full_message);
  char* block = g_arena.nextbuf;
  char* data = block + kArenaDataOffset;
  write_header(reinterpret_cast<unsigned char*>(data - ALLOC_HEADER_SIZE), ALLOC_TAG_ARENA,
               static_cast<int32_t>(size));
  g_arena.nextbuf = block + (size + ALLOC_HEADER_SIZE) * kArenaSpread;
  return data;
}

// The largest arena the system gives, searched downwards; 0 when none.
int64_t largest_available() {
  // The step is taken before the first try, so the search begins at 399360 charged units, which is
  // 1597440 physical bytes. The probe block is freed at once and alloc_init allocates again.
  int64_t amount = kSearchStart;
  do {
    amount -= kSearchStep;
    if (amount <= 0) break;
    if (void* p = system_alloc(amount * kArenaSpread)) {
      std::free(p);
      return amount;
    }
  } while (amount > 0);
  return 0;
}

void free_arena() {
  std::free(g_arena.allocbuf);
  g_arena = ArenaState{};
  g_arena_size = 0;
}

// Is block an arena data address inside the used part, with a header that fits?
bool arena_block_valid(const void* block) {
  if (!g_arena.allocbuf) return false;
  uintptr_t b = addr(block), base = addr(g_arena.allocbuf), next = addr(g_arena.nextbuf);
  // The range test must precede the header reads: it guarantees that the six bytes before the
  // address belong to the arena. Blocks given back by alloc_release fail here, as they lie at or
  // beyond nextbuf.
  if (b < base + kArenaDataOffset || b >= next) return false;
  uintptr_t start = b - kArenaDataOffset - base;
  if (start % kArenaBlockAlign != 0) return false;
  if (header_tag(block) != ALLOC_TAG_ARENA) return false;
  int64_t size = header_size(block);
  int64_t charged_start = static_cast<int64_t>(start) / kArenaSpread;
  return size > 0 && charged_start + size + ALLOC_HEADER_SIZE <= charged_used();
}

bool heap_block_valid(const void* block, int32_t* size) {
  // The lookup comes first so that the header of an unknown or already freed address is not read.
  auto it = g_heap_blocks.find(block);
  if (it == g_heap_blocks.end()) return false;
  if (header_tag(block) != ALLOC_TAG_TEMP || header_size(block) != it->second) return false;
  *size = it->second;
  return true;
}

}  // namespace

const ArenaState& alloc_state() { return g_arena; }

// A positive size is the charged size itself, zero takes the largest amount found, and a negative
// size leaves that much unclaimed: -20480 with 399360 found gives 378880. Any previous arena is
// freed first, so its pointers become invalid; heap blocks stay.
void alloc_init(int32_t size) {
  free_arena();
  int64_t amount = size;
  if (size <= 0) {
    int64_t largest = largest_available();
    amount = largest + (size < 0 ? static_cast<int64_t>(size) : 0);
    if (largest == 0 || amount <= 0) fatal_error(msg::kArenaUnavailable);
  }
  void* p = system_alloc(amount * kArenaSpread);
  if (!p) fatal_error(msg::kArenaUnavailable);
  g_arena.allocbuf = static_cast<char*>(p);
  g_arena.allocend = g_arena.allocbuf + amount * kArenaSpread;
  g_arena.nextbuf = g_arena.allocbuf;
  g_arena_size = amount;
}

void* arena_malloc(int32_t size) { return arena_take(size, "arena_malloc", msg::kArenaFullMalloc); }

void* arraymalloc(int32_t count, int32_t size) {
  // The element size is checked by itself because the product can hide an odd one: 2 elements of 3
  // bytes make an even 6. A zero or negative count is refused by arena_take through the product.
  require_positive_even("arraymalloc", size);
  return arena_take(static_cast<int64_t>(count) * size, "arraymalloc", msg::kArenaFullArray);
}

ArenaMark alloc_mark() {
  require_arena("alloc_mark");
  return g_arena.nextbuf;
}

void alloc_release(ArenaMark mark) {
  require_arena("alloc_release");
  uintptr_t m = addr(mark), base = addr(g_arena.allocbuf);
  // A mark beyond nextbuf is refused, so after releasing to an early mark, later marks are
  // unusable until the arena grows past them again.
  if (m < base || m > addr(g_arena.nextbuf) || (m - base) % kArenaBlockAlign != 0)
    precondition_failed(msg::kBadMark);
  g_arena.nextbuf = g_arena.allocbuf + (m - base);
}

int32_t alloc_used() { return g_arena.allocbuf ? static_cast<int32_t>(charged_used()) : 0; }

// The next block's header still has to come out of this figure: with 16 available, the largest
// request that fits is 10.
int32_t alloc_avail() {
  return g_arena.allocbuf ? static_cast<int32_t>(g_arena_size - charged_used()) : 0;
}

void* tempmalloc(int32_t size) {
  if (size >= TEMP_SIZE_LIMIT) fatal_error(msg::kHeapFull);
  require_positive_even("tempmalloc", size);
  auto* base = static_cast<unsigned char*>(system_alloc(static_cast<int64_t>(size) + kHeapDataOffset));
  if (!base) fatal_error(msg::kHeapFull);
  unsigned char* data = base + kHeapDataOffset;
  write_header(data - ALLOC_HEADER_SIZE, ALLOC_TAG_TEMP, size);
  g_heap_blocks.emplace(data, size);
  return data;
}

void tempfree(void* p) {
  if (!memcheck(p, p, ALLOC_TYPE_TEMP)) dos::exit_program(1);
  g_heap_blocks.erase(p);
  auto* data = static_cast<unsigned char*>(p);
  write_header(data - ALLOC_HEADER_SIZE, 0, 0);
  std::free(data - kHeapDataOffset);
}

// The block moves even when it shrinks, so the old pointer is invalid afterwards. Bytes added by
// growth are uninitialised, and a size of zero is an error, not a free.
void* temprealloc(void* p, int32_t size) {
  if (!memcheck(p, p, ALLOC_TYPE_TEMP)) dos::exit_program(1);
  int32_t old_size = header_size(p);
  void* q = tempmalloc(size);
  std::memcpy(q, p, static_cast<size_t>(old_size < size ? old_size : size));
  tempfree(p);
  return q;
}

int memcheck(const void* block, const void* address, int type) {
  bool valid = false;
  int32_t size = 0;
  if (type == ALLOC_TYPE_ARENA) {
    valid = arena_block_valid(block);
    if (valid) size = header_size(block);
  } else if (type == ALLOC_TYPE_TEMP) {
    valid = heap_block_valid(block, &size);
  }
  if (!valid) {
    print_framed(msg::kDamaged);
    return 0;
  }
  uintptr_t a = addr(address), b = addr(block);
  // The offset must be below the requested size: a block of 10 bytes accepts offsets 0 to 9. An
  // unknown type leaves valid false and is reported as damage above.
  if (a < b || a - b >= static_cast<uintptr_t>(size)) {
    print_framed(msg::kBadAddress);
    return 0;
  }
  return 1;
}

void fatal_error(const char* message) {
  print_framed(message ? message : "");
  dos::exit_program(1);
}

// Blocks from the replacement are released with std::free, so it must return memory that std::free
// accepts. Null restores std::malloc.
void alloc_set_system_allocator(SystemAllocator allocator) { g_system_alloc = allocator; }

// Also frees heap blocks that were not passed to tempfree, which makes their pointers invalid. The
// replacement allocator stays installed.
void alloc_shutdown() {
  free_arena();
  for (auto& [data, size] : g_heap_blocks)
    std::free(static_cast<unsigned char*>(const_cast<void*>(data)) - kHeapDataOffset);
  g_heap_blocks.clear();
}

}  // namespace toolkit
