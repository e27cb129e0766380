// Windows global memory handles over the host heap.
//
// A handle is a 16-bit number naming a block in one process-wide table. A block is
// addressed only while locked: GlobalLock returns its address and counts the lock,
// GlobalUnlock takes one lock back. Tests can make a chosen handle's locks fail and can
// switch on a log of every lock and unlock, to check the order in which callers use
// them; both are off unless a test turns them on, and cost a flag test when off.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace win {

using HGLOBAL = uint16_t;

// Allocation flags; only GMEM_ZEROINIT changes anything here (blocks are never moved).
constexpr uint16_t GMEM_FIXED = 0x0000;
constexpr uint16_t GMEM_MOVEABLE = 0x0002;
constexpr uint16_t GMEM_ZEROINIT = 0x0040;
constexpr uint16_t GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

// A new block of `bytes` bytes (0 is allowed); 0 when the table is full or memory runs out.
HGLOBAL GlobalAlloc(uint16_t flags, uint32_t bytes);
// Releases a block, locked or not; 0 on success, the handle itself when it names no block.
HGLOBAL GlobalFree(HGLOBAL h);
// The block's address, counting one lock; nullptr for an unknown handle or an injected failure.
void* GlobalLock(HGLOBAL h);
// Takes back one lock; true while the block stays locked, false when it is now unlocked
// (or was not locked, or the handle is unknown).
bool GlobalUnlock(HGLOBAL h);
// The block's size in bytes; 0 for an unknown handle.
uint32_t GlobalSize(HGLOBAL h);
// The number of locks the block holds; 0 for an unknown handle.
unsigned GlobalLockCount(HGLOBAL h);

// The library's own data segment is not movable here; kept for callers that unlock it.
void UnlockSegment(int16_t segment);

// Test hooks.
// Every later GlobalLock of `h` fails (returns nullptr, counts nothing) while `fail` holds.
void set_lock_failure(HGLOBAL h, bool fail);
struct LockEvent {
  enum Kind { Lock, LockFailed, Unlock } kind;
  HGLOBAL handle;
  bool operator==(const LockEvent&) const = default;
};
// Starts (true) the lock log afresh, or stops it and releases what it held (false).
// The log is off by default, so a long run keeps nothing.
void set_lock_logging(bool on);
// The lock and unlock operations since logging started or the last clear_lock_log().
const std::vector<LockEvent>& lock_log();
void clear_lock_log();
// The number of blocks in the table.
size_t GlobalBlockCount();

}  // namespace win
