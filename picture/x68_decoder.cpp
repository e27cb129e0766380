/*
 * Decodes a picture from a bit stream one row at a time, behind a table of handler functions.
 * Opening sets up the colour ring, starts the bit reader and consumes the header and the first run
 * length; each row then resumes where the previous one stopped, so rows come in order with no way
 * back. Within a row, chains waiting at a column take turns with fresh codes from the stream.
 * Running out of bits is not returned by the bit reader but recorded in the shared state, which
 * its callers check.
 */
#include "picture/x68_decoder.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "picture/file_start.h"
#include "picture/pic_header.h"

namespace picture {

void x68pic_start(X68State& s, FILE* file) {
  s.file = file;
  s.bytes_left = 0;
  s.next = 0;
  s.at_end = false;
  s.starved = false;
  s.corrupt = false;
  x68pic_fill_buffer(s);
}

void x68pic_fill_buffer(X68State& s) {
  s.bits_left = 8;
  if (s.bytes_left > 0) {
    s.byte = s.buffer[s.next++];
    --s.bytes_left;
    return;
  }
  size_t n = s.at_end || !s.file ? 0 : std::fread(s.buffer, 1, kX68Buffer, s.file);
  if (n == 0) {
    // Past the end (or a read error): a zero byte that no valid code may use.
    s.at_end = true;
    s.byte = 0;
    return;
  }
  s.byte = s.buffer[0];
  s.next = 1;
  s.bytes_left = static_cast<uint32_t>(n - 1);
}

uint32_t x68pic_read_bits(X68State& s, int n) {
  // Strictly greater: a request that uses up the current byte loads the next one at once, so
  // bits_left never rests at 0. This can set at_end before any missing bit is wanted, so starved
  // is raised only where bits are taken. With 3 bits left and n = 12, it takes 3, a whole byte,
  // then 1, leaving 7.
  if (s.bits_left > n) {
    if (s.at_end) s.starved = true;
    s.bits_left -= n;
    return (s.byte >> s.bits_left) & ((1u << n) - 1);
  }
  uint64_t v = 0;
  if (s.bits_left > 0) {
    if (s.at_end) s.starved = true;
    v = s.byte & ((1u << s.bits_left) - 1);
    n -= s.bits_left;
  }
  x68pic_fill_buffer(s);
  while (n >= 8) {
    if (s.at_end) s.starved = true;
    v = (v << 8) | s.byte;
    n -= 8;
    x68pic_fill_buffer(s);
  }
  if (n > 0) {
    if (s.at_end) s.starved = true;
    s.bits_left = 8 - n;
    v = (v << n) | (s.byte >> s.bits_left);
  }
  return static_cast<uint32_t>(v);
}

void x68pic_init_cache(X68State& s) {
  for (int i = 0; i < 128; ++i) {
    s.cache[i].colour = 0;
    s.cache[i].next = static_cast<uint8_t>((i + 1) & 127);
    s.cache[i].prev = static_cast<uint8_t>((i + 127) & 127);
  }
  s.head = 0;
}

uint16_t x68pic_new_color(X68State& s, uint16_t c) {
  // The entry after the newest is the oldest, so stepping head onto it makes it the newest without
  // changing a link.
  s.head = s.cache[s.head].next;
  s.cache[s.head].colour = c;
  return static_cast<uint16_t>(c << 1);
}

uint16_t x68pic_cached_color(X68State& s, int i) {
  auto& e = s.cache[i];
  // Relinking the head behind itself would break the ring.
  if (i != s.head) {
    s.cache[e.prev].next = e.next;
    s.cache[e.next].prev = e.prev;
    auto& h = s.cache[s.head];
    e.prev = s.head;
    e.next = h.next;
    s.cache[h.next].prev = static_cast<uint8_t>(i);
    h.next = static_cast<uint8_t>(i);
    s.head = static_cast<uint8_t>(i);
  }
  return static_cast<uint16_t>(e.colour << 1);
}

uint32_t x68pic_read_length(X68State& s) {
  int k = 0;
  // k ones and a zero precede k + 1 value bits, offset so that ranges join: k = 0 gives 1..2, k =
  // 1 gives 3..6. For 1010 the result is 2 + 3 = 5. It is at least 1 even on failure, so
  // x68pic_open can subtract 1 without wrapping.
  while (x68pic_read_bits(s, 1) == 1) {
    if (s.starved) return 1;
    if (++k > 30) {  // a length of 2^32 or more: no picture has one
      s.corrupt = true;
      return 1;
    }
  }
  uint32_t v = x68pic_read_bits(s, k + 1);
  return v + ((uint32_t{1} << (k + 1)) - 1);
}

uint16_t x68pic_read_color(X68State& s) {
  if (x68pic_read_bits(s, 1) == 0) return x68pic_new_color(s, static_cast<uint16_t>(x68pic_read_bits(s, 15)));
  return x68pic_cached_color(s, static_cast<int>(x68pic_read_bits(s, 7)));
}

X68Chain x68pic_read_chain(X68State& s) {
  X68Chain chain;
  for (;;) {
    int8_t step;
    if (x68pic_read_bits(s, 1)) {
      step = x68pic_read_bits(s, 1) ? 1 : 0;           // 11, 10
    } else if (x68pic_read_bits(s, 1)) {
      step = -1;                                       // 01
    } else if (x68pic_read_bits(s, 1) == 0) {
      break;                                           // 000
    } else {
      step = x68pic_read_bits(s, 1) ? 2 : -2;          // 0011, 0010
    }
    if (s.starved) break;
    // Surplus steps are still read, to keep the stream in position.
    if (chain.steps.size() < kX68MaxSteps) chain.steps.push_back(step);
  }
  // Added on every way out, so steps[0] exists even for an empty chain.
  chain.steps.push_back(kX68ChainEnd);
  return chain;
}

bool x68pic_read_header(X68State& s, uint16_t& width, uint16_t& height) {
  for (char c : {'P', 'I', 'C'})
    if (x68pic_read_bits(s, 8) != static_cast<uint8_t>(c)) return false;
  for (uint8_t end : {uint8_t{0x1A}, uint8_t{0x00}}) {
    // Zeros delivered past the end never match 0x1A, so only the starved test ends that search.
    while (x68pic_read_bits(s, 8) != end)
      if (s.starved) return false;
  }
  if (x68pic_read_bits(s, 16) != 0 || x68pic_read_bits(s, 16) != 15) return false;
  width = static_cast<uint16_t>(x68pic_read_bits(s, 16));
  height = static_cast<uint16_t>(x68pic_read_bits(s, 16));
  return !s.failed();
}

uint32_t x68pic_color_to_pixel(uint16_t colour) { return pic_color16_to_pixel(colour); }

namespace {

// Puts a chain into a list sorted by x, in front of chains with an equal x. A chain
// whose point falls outside the row can change no pixel and is dropped.
void insert_chain(std::list<X68Chain>& to, std::list<X68Chain>& from, std::list<X68Chain>::iterator chain,
                  int width) {
  if (chain->x < 0 || chain->x >= width) {
    from.erase(chain);
    return;
  }
  auto at = to.end();
  while (at != to.begin()) {
    auto before = std::prev(at);
    if (before->x < chain->x) break;
    at = before;
  }
  to.splice(at, from, chain);
}

}  // namespace

bool x68pic_decode_row(X68State& s, uint32_t* row, int width) {
  int x = 0;
  auto put_until = [&](int end) {
    for (; x < end; ++x) row[x] = s.colour;
  };
  std::list<X68Chain> next_row;
  while (x < width && !s.failed()) {
    // A chain at the very column where the run ends goes first; the code read next then overrides
    // its colour. The sum is 64-bit because run_left can come close to 2^32.
    if (!s.chains.empty() && s.chains.front().x <= int64_t{x} + s.run_left) {
      X68Chain& chain = s.chains.front();
      if (chain.x > x) {
        s.run_left -= static_cast<uint32_t>(chain.x - x);
        put_until(chain.x);
      }
      s.colour = chain.colour;
      int8_t step = chain.steps[chain.index];
      if (step == kX68ChainEnd) {
        s.chains.pop_front();
      } else {
        ++chain.index;
        chain.x = static_cast<int16_t>(chain.x + step);
        // This may erase the node, so chain must not be used afterwards.
        insert_chain(next_row, s.chains, s.chains.begin(), width);
      }
      continue;
    }
    // What the row cannot hold stays in run_left: at x = 2 in a row of 4, a length of 5 writes 2
    // pixels and carries 3 over. No chain of this row is still waiting here, since each lies left
    // of width.
    if (int64_t{x} + s.run_left >= width) {
      s.run_left -= static_cast<uint32_t>(width - x);
      put_until(width);
      break;
    }
    put_until(x + static_cast<int>(s.run_left));
    s.run_left = 0;
    s.colour = x68pic_color_to_pixel(x68pic_read_color(s));
    if (x68pic_read_bits(s, 1)) {
      std::list<X68Chain> fresh;
      fresh.push_back(x68pic_read_chain(s));
      X68Chain& chain = fresh.front();
      chain.colour = s.colour;
      // The first step already leads to the next row, so the chain is queued there with index 1.
      if (chain.steps[0] != kX68ChainEnd) {
        chain.x = static_cast<int16_t>(x + chain.steps[0]);
        chain.index = 1;
        insert_chain(next_row, fresh, fresh.begin(), width);
      }
    }
    s.run_left = x68pic_read_length(s);
  }
  // Both failure flags stay set, so every later row fails and comes out zero too.
  if (s.failed()) {
    for (; x < width; ++x) row[x] = 0;
    s.chains.clear();
    return false;
  }
  s.chains = std::move(next_row);
  return true;
}

int x68pic_probe(PictureFile* picture, FILE*, const uint8_t* first_bytes) {
  if (std::memcmp(first_bytes, "PIC", 3) != 0) return 0;
  picture->width = 0;
  picture->height = 0;
  picture->subkind = 4;
  picture->handler = &x68pic_handler;
  return 1;
}

int x68pic_open(PictureFile* picture, FILE* file, int) {
  if (picture->mode != 0) return 0;
  // Owned here until the release below, so each refusal frees the state.
  auto s = std::unique_ptr<X68State>(new (std::nothrow) X68State);
  if (!s) return refuse(picture, FaultKind::NoMemory);
  picture->reserved = 0;
  if (!seek_to_start(file)) return refuse(picture, FaultKind::Unreadable);
  x68pic_init_cache(*s);
  x68pic_start(*s, file);
  uint16_t width, height;
  if (!x68pic_read_header(*s, width, height)) return refuse(picture, FaultKind::BadHeader);
  // Sizes and chain columns are held as int16_t.
  if (width < 1 || height < 1 || width > 32767 || height > 32767) return refuse(picture, FaultKind::Size);
  picture->width = static_cast<int16_t>(width);
  picture->height = static_cast<int16_t>(height);
  // The first length counts from just before pixel 0: a length of 3 puts the first change at pixel
  // 2.
  s->run_left = x68pic_read_length(*s) - 1;
  s->colour = 0;
  picture->state = s.release();
  return 1;
}

int x68pic_write_row(PictureFile*, const uint32_t*) { return 0; }

int x68pic_read_row(PictureFile* picture, uint32_t* row) {
  auto* s = static_cast<X68State*>(picture->state);
  try {
    return x68pic_decode_row(*s, row, picture->width) ? 1 : 0;
  } catch (const std::bad_alloc&) {
    // A chain could not be stored: the picture cannot be decoded further.
    s->corrupt = true;
    s->chains.clear();
    std::memset(row, 0, static_cast<size_t>(picture->width) * 4);
    return 0;
  }
}

int x68pic_close(PictureFile* picture) {
  auto* s = static_cast<X68State*>(picture->state);
  // The file pointer lives in the state, so it is closed before the delete.
  std::fclose(s->file);
  delete s;
  picture->state = nullptr;
  return 1;
}

const PictureHandler x68pic_handler = {"", x68pic_probe, x68pic_open, x68pic_write_row, x68pic_read_row,
                                       x68pic_close};

}  // namespace picture
