// The preview's packets against a model written apart from it: random objects (every
// polygon kind, flat and shaded attributes, polygons of 1 to 14 points, mirrored or
// not) go through preview_object to a recording board, and the board writes (address
// and length of every transfer) and the bytes that reach board memory must be those of
// the model. The model writes each triangle from a zigzag strip of the polygon's points,
// cuts a group's triangles into packets of 21, 12 or 19, and sends the buffer whenever
// less than 512 bytes are left after a packet.
#include <cmath>
#include <map>
#include <random>

#include "boardlink/tests/fake_driver.h"
#include "modelconv/preview.h"
#include "modelconv/tests/test_support.h"
#include "platform/dos/services.h"

namespace modelconv {
namespace {

using Words = std::vector<uint16_t>;

struct Packet {
  uint16_t kind;
  Words words;  // data words of the triangles
};

// The bytes of a packet as board memory holds them.
std::vector<uint8_t> packet_bytes(const Packet& p) {
  const size_t n = p.words.size() + 1;  // with the end word
  Words all = {static_cast<uint16_t>(p.kind << 8 | n)};
  all.insert(all.end(), p.words.begin(), p.words.end());
  all.push_back(0xBEEF);
  if (n % 2 == 0) all.push_back(0);
  std::vector<uint8_t> b;
  for (uint16_t w : all) b.insert(b.end(), {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8)});
  return b;
}

// y, z, x of an integer point.
void vertex(Words& w, const Vector& p) {
  w.insert(w.end(), {static_cast<uint16_t>(static_cast<int>(p.y)),
                     static_cast<uint16_t>(static_cast<int>(p.z)),
                     static_cast<uint16_t>(static_cast<int>(p.x))});
}
// An axis normal at full length.
void normal(Words& w, const Vector& n) {
  auto unit = [](double v) { return static_cast<uint16_t>(static_cast<int>(v * 32767)); };
  w.insert(w.end(), {unit(n.y), unit(n.z), unit(n.x)});
}

// The triangles of an m-point polygon: the strip hi, lo, hi-1, lo+1, ... taken three
// points at a time, every second triangle with its first two points exchanged.
std::vector<std::array<int, 3>> zigzag(int m) {
  std::vector<int> s;
  for (int lo = 0, hi = m - 1; lo <= hi; ++lo, --hi) {
    s.push_back(hi);
    if (lo != hi) s.push_back(lo);
  }
  std::vector<std::array<int, 3>> t;
  for (int j = 0; j + 2 < m; ++j)
    t.push_back(j % 2 ? std::array<int, 3>{s[j + 1], s[j], s[j + 2]}
                      : std::array<int, 3>{s[j], s[j + 1], s[j + 2]});
  return t;
}

class PreviewModel : public ::testing::Test {
 protected:
  void SetUp() override {
    preview_state() = PreviewState{};
    color_table_init(colors, PaletteSettings{});
    for (toolkit::Atr* a : {&lamp, &paint, &wood}) color_table_add(colors, a);
    mat_identity(I);
  }
  void TearDown() override { preview_state() = PreviewState{}; }

  toolkit::Atr lamp = testing::make_atr("lamp", testing::grey(0x8000), testing::grey(0x8000));
  toolkit::Atr paint = testing::make_atr("paint", testing::grey(0x4000));
  toolkit::Atr wood = testing::make_atr("wood", testing::grey(0x2000), testing::grey(0x1000));
  ColorTable colors;
  Matrix I;
};

TEST_F(PreviewModel, RandomObjectsReachTheBoardAsTheModelSays) {
  std::mt19937 rng(1222);
  auto pick = [&](int n) { return static_cast<int>(rng() % n); };
  const Vector axes[] = {{1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}};
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    testing::SceneBuilder scene;
    toolkit::Atr* atrs[] = {&lamp, &paint, &wood};
    toolkit::SufObject& o = scene.object("thing", {"lamp", "paint", "wood"});
    const int polys = 1 + pick(trial < 5 ? 400 : 60);
    for (int i = 0; i < polys; ++i) {
      const int kind = pick(4), a = pick(3), m = 1 + pick(14);
      std::vector<Vector> pts, nrm;
      const double z = pick(2000) - 1000;
      for (int v = 0; v < m; ++v) {
        const double angle = 2 * M_PI * v / m;
        pts.push_back({std::round(3000 * std::cos(angle)) + pick(50),
                       std::round(3000 * std::sin(angle)) + pick(50), z});
        nrm.push_back(axes[pick(4)]);
      }
      scene.poly(o, static_cast<int16_t>(kind), atrs[a], static_cast<int16_t>(a), pts, nrm);
    }
    const int flag = pick(2);

    // The model: groups by attribute and kind, packets, buffer sends.
    std::vector<Packet> packets;
    for (int a = 0; a < 3; ++a)
      for (int k = 0; k < 4; ++k) {
        const toolkit::Poly* first = nullptr;
        std::vector<Words> triangles;
        uint16_t kind = 0;
        for (const toolkit::Poly* p = o.poly; p; p = p->next) {
          if (p->pointnum < 3 || p->atrindex != a || p->kind != k) continue;
          if (!first) {
            first = p;
            kind = a == 0 ? 0x20 : (k & 1) ? 0x21 : 0x22;
          }
          const uint16_t c = color_index(colors, first->atr);
          for (auto t : zigzag(p->pointnum)) {
            if (!flag) std::swap(t[1], t[2]);
            Words w;
            if (kind == 0x20) {
              for (int v : t) w.push_back(c), vertex(w, p->point[v]);
            } else if (kind == 0x21) {
              for (int v : t) w.push_back(c), vertex(w, p->point[v]), normal(w, p->normal[v]);
            } else {
              vertex(w, p->point[t[0]]);
              vertex(w, p->point[t[1]]);
              w.push_back(c);
              vertex(w, p->point[t[2]]);
              normal(w, {0, 0, p->plane.z > 0 ? 1.0 : -1.0});
            }
            triangles.push_back(w);
          }
        }
        const size_t per_packet = kind == 0x20 ? 21 : kind == 0x21 ? 12 : 19;
        for (size_t t = 0; t < triangles.size(); t += per_packet) {
          Packet p{kind, {}};
          for (size_t u = t; u < std::min(triangles.size(), t + per_packet); ++u)
            p.words.insert(p.words.end(), triangles[u].begin(), triangles[u].end());
          packets.push_back(p);
        }
      }
    std::vector<std::pair<uint32_t, uint32_t>> want_sends;  // address, length
    std::vector<uint8_t> want_memory;
    uint32_t address = 0x40004, held = 0;
    for (const Packet& p : packets) {
      const std::vector<uint8_t> b = packet_bytes(p);
      want_memory.insert(want_memory.end(), b.begin(), b.end());
      held += static_cast<uint32_t>(b.size());
      if (0x5000 - held < 512) {
        want_sends.push_back({address, held});
        address += held;
        held = 0;
      }
    }
    if (held) want_sends.push_back({address, held});

    // The code, over a recording board.
    fake::FakeBoard board;
    fake::Installed installed(board);
    PreviewState& s = preview_state();
    s = PreviewState{};
    s.handle = dos::handle_open("KXPIO$", dos::Access::ReadWrite);
    s.open = true;
    s.next_address = 0x40004;
    agc_buf_alloc(AGC_BUF_SIZE);
    agc_buf_reset();
    int32_t expect_triangles = 0;
    for (const toolkit::Poly* p = o.poly; p; p = p->next)
      if (p->pointnum >= 3) expect_triangles += p->pointnum - 2;
    EXPECT_EQ(preview_object(colors, o, I, I, flag), expect_triangles);
    agc_buf_flush();
    dos::handle_close(s.handle);

    std::vector<std::pair<uint32_t, uint32_t>> sends;
    std::vector<uint8_t> memory;
    for (size_t i = 0; i < board.calls.size();) {
      const auto& packet = board.calls[i].bytes;
      ASSERT_EQ(packet.size(), 9u);
      ASSERT_EQ(packet[0], 4);
      const uint32_t length = testing::u32_at(packet, 1), at = testing::u32_at(packet, 5);
      sends.push_back({at, length});
      uint32_t moved = 0;
      for (++i; moved < length; ++i) {
        ASSERT_LT(i, board.calls.size());
        ASSERT_LE(board.calls[i].bytes.size(), 0x4000u);
        memory.insert(memory.end(), board.calls[i].bytes.begin(), board.calls[i].bytes.end());
        moved += static_cast<uint32_t>(board.calls[i].bytes.size());
      }
    }
    EXPECT_EQ(sends, want_sends);
    ASSERT_EQ(memory.size(), want_memory.size());
    EXPECT_TRUE(memory == want_memory);
    EXPECT_EQ(s.total, want_memory.size());
  }
}

}  // namespace
}  // namespace modelconv
