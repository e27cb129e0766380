#include "platform/win/globalmem.h"

#include <cstring>
#include <map>
#include <memory>
#include <new>

namespace win {
namespace {

struct Block {
  std::unique_ptr<uint8_t[]> data;  // exactly `size` bytes, so overruns are caught by tools
  uint32_t size = 0;
  unsigned locks = 0;
  bool fail_lock = false;
};

// What only tests use: the lock log, kept while `logging` is on.
struct TestHooks {
  bool logging = false;
  std::vector<LockEvent> log;
};

struct Table {
  std::map<HGLOBAL, Block> blocks;
  HGLOBAL next = 1;
  TestHooks hooks;
};

Table& table() {
  static Table t;
  return t;
}

Block* find(HGLOBAL h) {
  auto& b = table().blocks;
  auto it = b.find(h);
  return it == b.end() ? nullptr : &it->second;
}

void note(LockEvent::Kind kind, HGLOBAL h) {
  TestHooks& hooks = table().hooks;
  if (hooks.logging) hooks.log.push_back({kind, h});
}

}  // namespace

HGLOBAL GlobalAlloc(uint16_t flags, uint32_t bytes) {
  Table& t = table();
  if (t.blocks.size() >= 0xFFFF) return 0;
  // Next free nonzero handle, wrapping around.
  while (t.next == 0 || t.blocks.count(t.next)) ++t.next;
  Block b;
  // At least one byte so that every block has an address; the size stays as asked.
  b.data.reset(new (std::nothrow) uint8_t[bytes ? bytes : 1]);
  if (!b.data) return 0;
  if (flags & GMEM_ZEROINIT) std::memset(b.data.get(), 0, bytes ? bytes : 1);
  b.size = bytes;
  HGLOBAL h = t.next++;
  t.blocks.emplace(h, std::move(b));
  return h;
}

HGLOBAL GlobalFree(HGLOBAL h) {
  if (table().blocks.erase(h) == 0) return h;
  return 0;
}

void* GlobalLock(HGLOBAL h) {
  Block* b = find(h);
  if (!b || b->fail_lock) {
    note(LockEvent::LockFailed, h);
    return nullptr;
  }
  ++b->locks;
  note(LockEvent::Lock, h);
  return b->data.get();
}

bool GlobalUnlock(HGLOBAL h) {
  note(LockEvent::Unlock, h);
  Block* b = find(h);
  if (!b || b->locks == 0) return false;
  --b->locks;
  return b->locks > 0;
}

uint32_t GlobalSize(HGLOBAL h) {
  Block* b = find(h);
  return b ? b->size : 0;
}

unsigned GlobalLockCount(HGLOBAL h) {
  Block* b = find(h);
  return b ? b->locks : 0;
}

void UnlockSegment(int16_t) {}

void set_lock_failure(HGLOBAL h, bool fail) {
  if (Block* b = find(h)) b->fail_lock = fail;
}

void set_lock_logging(bool on) {
  TestHooks& hooks = table().hooks;
  hooks.logging = on;
  std::vector<LockEvent>().swap(hooks.log);
}
const std::vector<LockEvent>& lock_log() { return table().hooks.log; }
void clear_lock_log() { table().hooks.log.clear(); }
size_t GlobalBlockCount() { return table().blocks.size(); }

}  // namespace win
