// A CD drive with one track per file, as the host tools' CD emulation lays it out: the
// tracks follow one another from sector 0, each in whole 2048-byte sectors (an empty
// file takes one). Gives the data the board programs' READ TOC and READ(10) receive;
// the unit tests' and the fuzz target's hosts answer with it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace boardtest {

struct CdDrive {
  using Bytes = std::vector<uint8_t>;
  std::vector<Bytes> files;

  uint32_t sectors(size_t i) const {
    return files[i].empty() ? 1 : static_cast<uint32_t>((files[i].size() + 2047) / 2048);
  }
  uint32_t first(size_t i) const {
    uint32_t lba = 0;
    for (size_t k = 0; k < i; ++k) lba += sectors(k);
    return lba;
  }

  // READ TOC (0x43): a descriptor per track and the lead-out (0xAA), as MSF when bit 1
  // of byte 1 of the command is set, else as LBA.
  Bytes toc(const Bytes& cdb) const {
    const bool msf = cdb[1] & 2;
    Bytes out(4);
    for (size_t i = 0; i <= files.size(); ++i) {
      const bool lead = i == files.size();
      const uint32_t lba = first(i);
      Bytes d = {0, 4, static_cast<uint8_t>(lead ? 0xAA : i + 1), 1, 0, 0, 0, 0};
      if (msf) {
        const uint32_t x = lba + 150;
        d[5] = static_cast<uint8_t>(x / 4500), d[6] = (x / 75) % 60, d[7] = x % 75;
      } else {
        for (int k = 0; k < 4; ++k) d[4 + k] = static_cast<uint8_t>(lba >> (24 - 8 * k));
      }
      out.insert(out.end(), d.begin(), d.end());
    }
    out[1] = static_cast<uint8_t>(out.size() - 2);
    return out;
  }

  // READ(10) (0x28): the sectors asked for (one fewer when `one_short`) of the track
  // that holds the first one, the bytes past the file's end as `fill`; nothing when no
  // track holds it.
  Bytes read10(const Bytes& cdb, bool one_short, uint8_t fill) const {
    const uint32_t lba = (cdb[2] << 24) | (cdb[3] << 16) | (cdb[4] << 8) | cdb[5];
    uint32_t count = (cdb[7] << 8) | cdb[8];
    if (one_short && count > 0) --count;
    Bytes data;
    for (size_t i = 0; i < files.size(); ++i) {
      if (lba < first(i) || lba >= first(i) + sectors(i)) continue;
      data.assign(static_cast<size_t>(count) * 2048, fill);
      const size_t from = static_cast<size_t>(lba - first(i)) * 2048;
      for (size_t k = 0; k < data.size() && from + k < files[i].size(); ++k)
        data[k] = files[i][from + k];
    }
    return data;
  }
};

}  // namespace boardtest
