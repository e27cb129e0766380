/*
 * Checks the global memory handles through their public functions: lock counting, sizes, injected
 * failures and the lock log. The block table and the log belong to the whole process, so each test
 * frees its blocks, and those that start logging switch it off again.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/win/globalmem.h"

namespace {

using win::LockEvent;

TEST(GlobalMemory, AllocLockUnlockFreeCountLocks) {
  win::HGLOBAL h = win::GlobalAlloc(win::GHND, 100);
  ASSERT_NE(h, 0);
  EXPECT_EQ(win::GlobalSize(h), 100u);
  EXPECT_EQ(win::GlobalLockCount(h), 0u);
  auto* p = static_cast<uint8_t*>(win::GlobalLock(h));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0) << i;  // zero-initialised
  std::memset(p, 0xAB, 100);
  EXPECT_EQ(win::GlobalLock(h), p);  // the block never moves
  EXPECT_EQ(win::GlobalLockCount(h), 2u);
  EXPECT_TRUE(win::GlobalUnlock(h));   // still locked once
  EXPECT_FALSE(win::GlobalUnlock(h));  // now unlocked
  EXPECT_FALSE(win::GlobalUnlock(h));  // unlocking an unlocked block changes nothing
  EXPECT_EQ(win::GlobalLockCount(h), 0u);
  // The last byte still holds the pattern, so contents outlast the time a block is unlocked.
  EXPECT_EQ(static_cast<uint8_t*>(win::GlobalLock(h))[99], 0xAB);
  win::GlobalUnlock(h);
  EXPECT_EQ(win::GlobalFree(h), 0);
  EXPECT_EQ(win::GlobalFree(h), h);  // already gone
  EXPECT_EQ(win::GlobalLock(h), nullptr);
  EXPECT_EQ(win::GlobalSize(h), 0u);
}

TEST(GlobalMemory, HandlesAreDistinctAndZeroSizedBlocksExist) {
  win::HGLOBAL a = win::GlobalAlloc(win::GMEM_MOVEABLE, 0);
  win::HGLOBAL b = win::GlobalAlloc(win::GMEM_MOVEABLE, 16);
  ASSERT_NE(a, 0);
  ASSERT_NE(b, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(win::GlobalSize(a), 0u);
  // A block of size 0 still has an address, since at least one byte is allocated behind it.
  EXPECT_NE(win::GlobalLock(a), nullptr);
  win::GlobalUnlock(a);
  win::GlobalFree(a);
  win::GlobalFree(b);
}

TEST(GlobalMemory, InjectedLockFailureAndLog) {
  win::HGLOBAL h = win::GlobalAlloc(win::GHND, 8);
  win::set_lock_logging(true);
  // Logging is already on here, but setting or clearing the failure adds no event; the four
  // expected below come from lock and unlock calls alone.
  win::set_lock_failure(h, true);
  EXPECT_EQ(win::GlobalLock(h), nullptr);
  EXPECT_EQ(win::GlobalLockCount(h), 0u);
  win::set_lock_failure(h, false);
  ASSERT_NE(win::GlobalLock(h), nullptr);
  win::GlobalUnlock(h);
  EXPECT_EQ(win::GlobalLock(0), nullptr);  // 0 is never a handle
  std::vector<LockEvent> want = {{LockEvent::LockFailed, h},
                                 {LockEvent::Lock, h},
                                 {LockEvent::Unlock, h},
                                 {LockEvent::LockFailed, 0}};
  EXPECT_EQ(win::lock_log(), want);
  win::set_lock_logging(false);
  // Stopping the log also empties it, so the events had to be compared before.
  EXPECT_TRUE(win::lock_log().empty());
  win::GlobalFree(h);
}

TEST(GlobalMemory, LockLogIsOffUnlessStarted) {
  win::HGLOBAL h = win::GlobalAlloc(win::GHND, 8);
  // A thousand lock pairs without logging must leave nothing behind.
  for (int i = 0; i < 1000; ++i) {
    ASSERT_NE(win::GlobalLock(h), nullptr);
    win::GlobalUnlock(h);
  }
  EXPECT_TRUE(win::lock_log().empty());
  win::set_lock_logging(true);
  win::GlobalLock(h);
  win::set_lock_logging(false);
  // This unlock comes after logging stopped, so it is not recorded, yet it still lowers the count
  // to 0.
  win::GlobalUnlock(h);
  EXPECT_TRUE(win::lock_log().empty());
  EXPECT_EQ(win::GlobalLockCount(h), 0u);
  win::GlobalFree(h);
}

}  // namespace
