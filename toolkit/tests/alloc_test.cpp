/*
 * Exercises the arena and the heap allocator through their public calls, checking charged sizes,
 * reused addresses, block checks and failure messages. The allocator keeps its state between
 * calls, so the fixture resets it after each test. Calls that are expected to stop the program go
 * through run, which turns a ToolExit into a code and captured text, and framed builds the exact
 * text to compare with. The arena figures rest on a charge of 6 bytes on top of each block's size.
 */
#include "toolkit/alloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/exit.h"
#include "platform/dos/textout.h"

using namespace toolkit;

namespace {

struct Outcome {
  int code = -1;  // -1: returned normally
  std::string err;
};

// Runs f, capturing the standard error and the exit code of a ToolExit.
Outcome run(const std::function<void()>& f) {
  Outcome o;
  testing::internal::CaptureStderr();
  try {
    f();
  } catch (const dos::ToolExit& e) {
    o.code = e.code;
  }
  // Collected after the catch so that the capture ends on both paths; googletest allows one stderr
  // capture at a time.
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

// The frame expected around each failure message: a line feed and a bell before it, two line feeds
// after it.
std::string framed(const std::string& m) { return "\n\a" + m + "\n\n"; }

class AllocTest : public ::testing::Test {
 protected:
  // The expected texts are compared byte for byte with UTF-8 literals, so the output must not be
  // converted to another character set.
  void SetUp() override { dos::set_output_charset(dos::Charset::Utf8); }
  void TearDown() override {
    // Without this, a refusing allocator installed by one test would still serve the next one.
    alloc_set_system_allocator(nullptr);
    alloc_shutdown();
    dos::reset_output_charset();
  }
};

TEST_F(AllocTest, ArenaHoldsExactlyItsSizeInBlocksWithHeaders) {
  alloc_init(ARENA_SIZE_TARVOCK);
  std::vector<unsigned char*> blocks;
  // Each block costs 94 + 6 = 100 bytes, and 2048 of them make 204800, which is the whole arena.
  for (int i = 0; i < 2048; ++i) blocks.push_back(static_cast<unsigned char*>(arena_malloc(94)));
  EXPECT_EQ(alloc_used(), 204800);
  EXPECT_EQ(alloc_avail(), 0);
  // Every block is aligned, fully writable and leaves its neighbours' headers intact.
  for (size_t i = 0; i < blocks.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 8, 0u);
    std::memset(blocks[i], static_cast<int>(i & 0xFF), 94);
  }
  // Checked in a second pass, after all blocks are filled, so that a write running over into a
  // neighbour's header or data would show up.
  for (size_t i = 0; i < blocks.size(); ++i) {
    ASSERT_EQ(memcheck(blocks[i], blocks[i] + 93, ALLOC_TYPE_ARENA), 1) << i;
    ASSERT_EQ(blocks[i][0], static_cast<unsigned char>(i & 0xFF));
  }
  Outcome o = run([] { arena_malloc(2); });
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, framed("データ領域が足りません(malloc)。"));
}

TEST_F(AllocTest, BlockMayExactlyFillTheRest) {
  alloc_init(1000);
  // The refused request must leave the arena unchanged, because the next one, 994 + 6 = 1000,
  // needs every byte of it.
  EXPECT_EQ(run([] { arena_malloc(996); }).code, 1);  // 1002 bytes charged
  void* p = arena_malloc(994);
  std::memset(p, 0x5A, 994);
  EXPECT_EQ(alloc_avail(), 0);
  EXPECT_EQ(run([] { arena_malloc(2); }).code, 1);
}

TEST_F(AllocTest, ArraymallocChargesTheProductAndHasItsOwnMessage) {
  alloc_init(1000);
  void* p = arraymalloc(7, 10);
  EXPECT_NE(p, nullptr);
  // 7 elements of 10 bytes plus the 6-byte charge.
  EXPECT_EQ(alloc_used(), 76);
  Outcome o = run([] { arraymalloc(30000, 30000); });  // product beyond 16 and 32 bits of room
  EXPECT_EQ(o.code, 1);
  EXPECT_EQ(o.err, framed("データ領域が足りません(arraymalloc)。"));
}

TEST_F(AllocTest, ReleaseToMarkReusesTheSameAddresses) {
  alloc_init(4096);
  arena_malloc(10);
  // Taken after the 10-byte block, so that block survives the releases below and the usage returns
  // to its 16 bytes.
  ArenaMark mark = alloc_mark();
  int32_t used = alloc_used();
  void* first = arena_malloc(40);
  arena_malloc(200);
  alloc_release(mark);
  EXPECT_EQ(alloc_used(), used);
  EXPECT_EQ(arena_malloc(40), first);
  // A block given back is no longer a valid arena block.
  void* later = arena_malloc(8);
  // The same mark is released to a second time, which must work as long as the mark is not past
  // the current end.
  alloc_release(mark);
  EXPECT_EQ(run([&] { EXPECT_EQ(memcheck(later, later, ALLOC_TYPE_ARENA), 0); }).err,
            framed("メモリ管理領域が破壊されました。！！"));
}

TEST_F(AllocTest, BrokenPreconditionsStopWithAMessageNamingThem) {
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* names;
  };
  // Each message must contain the name of the function whose rule was broken. Cases that need an
  // arena create it inside the lambda.
  const std::vector<Case> cases = {
      {"arena before init", [] { arena_malloc(2); }, "alloc_init"},
      {"mark before init", [] { alloc_mark(); }, "alloc_init"},
      {"odd arena size", [] { alloc_init(100); arena_malloc(3); }, "arena_malloc"},
      {"zero arena size", [] { alloc_init(100); arena_malloc(0); }, "arena_malloc"},
      {"negative arena size", [] { alloc_init(100); arena_malloc(-2); }, "arena_malloc"},
      {"odd element size", [] { alloc_init(100); arraymalloc(2, 3); }, "arraymalloc"},
      {"negative count", [] { alloc_init(100); arraymalloc(-2, 2); }, "arraymalloc"},
      {"odd heap size", [] { tempmalloc(7); }, "tempmalloc"},
      {"zero heap size", [] { tempmalloc(0); }, "tempmalloc"},
      {"mark beyond nextbuf", [] { alloc_init(100); alloc_release(alloc_mark() + 8); }, "alloc_release"},
      {"mark inside a block", [] { alloc_init(100); arena_malloc(10); alloc_release(alloc_mark() - 2); },
       "alloc_release"},
      {"mark outside the arena",
       [] {
         static char elsewhere[16];
         alloc_init(100);
         alloc_release(elsewhere);
       },
       "alloc_release"},
  };
  for (const Case& c : cases) {
    // Removes the arena left by the previous case; the cases that run before alloc_init depend on
    // there being none.
    alloc_shutdown();
    Outcome o = run(c.call);
    EXPECT_EQ(o.code, 1) << c.what;
    EXPECT_NE(o.err.find(c.names), std::string::npos) << c.what << ": " << o.err;
    // rfind with position 0 can match only at the start, so this tests the prefix of the message
    // and not its full wording.
    EXPECT_EQ(o.err.rfind("\n\a", 0), 0u) << c.what;
  }
}

// A system that refuses its first `refusals` requests.
int g_refusals = 0;
// Counts g_refusals down as it goes, so a test has to set the counter again before each
// alloc_init.
void* refusing_alloc(size_t n) {
  if (g_refusals > 0) {
    --g_refusals;
    return nullptr;
  }
  return std::malloc(n);
}
void* no_memory(size_t) { return nullptr; }

TEST_F(AllocTest, LargestBlockSearchForZeroAndNegativeSizes) {
  alloc_set_system_allocator(refusing_alloc);
  struct Case {
    int32_t size;
    int refusals;
    int32_t expected;
  };
  // The search starts at 399360 and drops by 10240 per refusal: 3 refusals give 368640, and 38
  // give 10240, the last size above zero. A negative size is held back from the block found, so
  // -100000 gives 399360 - 100000 = 299360.
  for (const Case& c : std::vector<Case>{{0, 0, 399360},
                                         {0, 3, 399360 - 3 * 10240},
                                         {0, 38, 10240},
                                         {-100000, 0, 299360}}) {
    g_refusals = c.refusals;
    alloc_init(c.size);
    EXPECT_EQ(alloc_avail(), c.expected) << c.size << " " << c.refusals;
    EXPECT_EQ(alloc_used(), 0);
  }
  // Nothing to be had, or less than the amount left to the rest of the program.
  for (auto [size, refusals] : std::vector<std::pair<int32_t, int>>{{0, 39}, {-10240, 38}, {-500000, 0}}) {
    // 39 refusals use up every step. With 38, the 10240 found is wholly held back, and 500000 is
    // more than even the largest block, so all three cases must fail.
    g_refusals = refusals;
    // The init capture makes an ordinary copy, since C++17 does not let a lambda capture a
    // structured binding directly.
    Outcome o = run([size = size] { alloc_init(size); });
    EXPECT_EQ(o.code, 1) << size;
    EXPECT_EQ(o.err, framed("データ領域が確保できません。")) << size;
  }
}

TEST_F(AllocTest, UnavailableMemoryEndsWithTheMessageOfItsKind) {
  alloc_set_system_allocator(no_memory);
  Outcome arena = run([] { alloc_init(ARENA_SIZE_PINDREL); });
  EXPECT_EQ(arena.code, 1);
  EXPECT_EQ(arena.err, framed("データ領域が確保できません。"));
  Outcome heap = run([] { tempmalloc(100); });
  EXPECT_EQ(heap.code, 1);
  EXPECT_EQ(heap.err, framed("ヒープ領域が足りません。"));
}

TEST_F(AllocTest, HeapRequestsAtOrBeyondTheLimitEndWithTheHeapMessage) {
  // The largest even size under the limit of 32000; its last valid offset is 31997.
  void* p = tempmalloc(31998);
  std::memset(p, 1, 31998);
  EXPECT_EQ(memcheck(p, static_cast<char*>(p) + 31997, ALLOC_TYPE_TEMP), 1);
  tempfree(p);
  // 32001 is odd but must still give the heap message, so the limit has to be tested before the
  // rule about even sizes.
  for (int32_t size : {32000, 32001, 65536, INT32_MAX}) {
    Outcome o = run([size] { tempmalloc(size); });
    EXPECT_EQ(o.code, 1) << size;
    EXPECT_EQ(o.err, framed("ヒープ領域が足りません。")) << size;
  }
  void* small = tempmalloc(96);
  EXPECT_EQ(run([small] { temprealloc(small, 32000); }).code, 1);
}

TEST_F(AllocTest, TempreallocKeepsTheCommonPrefix) {
  // Covers growing, shrinking and a jump from the smallest size to the largest; only the first
  // min(from, to) bytes have to survive.
  for (auto [from, to] : std::vector<std::pair<int32_t, int32_t>>{{96, 192}, {192, 96}, {2, 31998}}) {
    auto* p = static_cast<unsigned char*>(tempmalloc(from));
    // Multiplying by 7 gives 256 different byte values before the pattern repeats, so shifted or
    // partly copied data is noticed.
    for (int32_t i = 0; i < from; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
    auto* q = static_cast<unsigned char*>(temprealloc(p, to));
    for (int32_t i = 0; i < std::min(from, to); ++i) ASSERT_EQ(q[i], static_cast<unsigned char>(i * 7 + 1));
    EXPECT_EQ(memcheck(q, q + to - 1, ALLOC_TYPE_TEMP), 1);
    // After the call the old address must no longer pass as a block, so callers may keep only the
    // returned pointer.
    EXPECT_EQ(run([&] { memcheck(p, p, ALLOC_TYPE_TEMP); }).err, framed("メモリ管理領域が破壊されました。！！"));
    tempfree(q);
  }
}

TEST_F(AllocTest, MemcheckBoundsAndKinds) {
  alloc_init(1000);
  auto* a = static_cast<char*>(arena_malloc(20));
  auto* t = static_cast<char*>(tempmalloc(20));
  const std::string bad_address = framed("不正なアドレスを参照しようとしています。！！");
  const std::string damaged = framed("メモリ管理領域が破壊されました。！！");
  struct Case {
    const char* block;
    const char* address;
    int type;
    int result;
    std::string err;
  };
  // For a 20-byte block offsets 0 to 19 are valid. An address outside that range gives the address
  // message, while a wrong kind, an unknown kind or a pointer into the middle of a block gives the
  // damage message.
  for (const Case& c : std::vector<Case>{{a, a, ALLOC_TYPE_ARENA, 1, ""},
                                         {a, a + 19, ALLOC_TYPE_ARENA, 1, ""},
                                         {a, a + 20, ALLOC_TYPE_ARENA, 0, bad_address},
                                         {a, a - 1, ALLOC_TYPE_ARENA, 0, bad_address},
                                         {t, t + 19, ALLOC_TYPE_TEMP, 1, ""},
                                         {t, t + 20, ALLOC_TYPE_TEMP, 0, bad_address},
                                         {a, a, ALLOC_TYPE_TEMP, 0, damaged},
                                         {t, t, ALLOC_TYPE_ARENA, 0, damaged},
                                         {a + 2, a + 2, ALLOC_TYPE_ARENA, 0, damaged},
                                         {a, a, 7, 0, damaged}}) {
    // Starts at -1 so that a memcheck that never returned cannot be mistaken for a result of 0.
    int result = -1;
    Outcome o = run([&] { result = memcheck(c.block, c.address, c.type); });
    EXPECT_EQ(result, c.result) << (c.block - a) << " " << (c.address - c.block) << " " << c.type;
    EXPECT_EQ(o.err, c.err);
  }
  tempfree(t);
}

TEST_F(AllocTest, DamagedOrForeignBlocksStopTheProgramWithExitCode1) {
  alloc_init(1000);
  static char outside[64];
  struct Case {
    const char* what;
    std::function<void*()> make;
  };
  const std::vector<Case> cases = {
      {"tag overwritten",
       [] {
         auto* p = static_cast<unsigned char*>(tempmalloc(16));
         // Flips one bit of the byte 6 before the block, inside the bookkeeping data that precedes
         // it.
         p[-6] ^= 0x01;
         return p;
       }},
      {"size overwritten",
       [] {
         auto* p = static_cast<unsigned char*>(tempmalloc(16));
         p[-3] = 0x7F;
         return p;
       }},
      {"freed twice",
       [] {
         void* p = tempmalloc(16);
         tempfree(p);
         return p;
       }},
      {"arena block", [] { return arena_malloc(16); }},
      {"foreign address", [] { return outside + 16; }},
      {"null", [] { return static_cast<void*>(nullptr); }},
  };
  for (const Case& c : cases) {
    void* p = c.make();
    // Both calls get the same pointer, made once per case, so a refused tempfree must not alter
    // what temprealloc then examines.
    for (int realloc_too = 0; realloc_too < 2; ++realloc_too) {
      // The cast gives both arms of the conditional the type void, which the operator requires
      // here.
      Outcome o = run([&] { realloc_too ? (void)temprealloc(p, 32) : tempfree(p); });
      EXPECT_EQ(o.code, 1) << c.what;
      EXPECT_EQ(o.err, framed("メモリ管理領域が破壊されました。！！")) << c.what;
    }
  }
}

TEST_F(AllocTest, ReinitialisingReplacesTheArena) {
  alloc_init(100);
  arena_malloc(50);
  // Called without alloc_shutdown on purpose: the new arena must start empty at its own size, with
  // nothing carried over from the 50-byte block.
  alloc_init(200);
  EXPECT_EQ(alloc_used(), 0);
  EXPECT_EQ(alloc_avail(), 200);
  const ArenaState& s = alloc_state();
  EXPECT_EQ(s.nextbuf, s.allocbuf);
  EXPECT_GT(s.allocend, s.allocbuf);
}

}  // namespace
