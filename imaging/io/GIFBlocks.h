// GIF block reading shared by the one-frame reader and the frame index: colour tables, sub-blocks, image
// descriptor and graphic control extension.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "imaging/model/oxstreams.h"
#include "platform/gfx/Dib.h"

namespace ox::gif {

using gfx::TRGB;

// A colour table as the file gives it, plus a full 256-entry lookup so that any byte index (background,
// transparent, pixel) finds a colour: black past the file's entries.
struct TGifPalette {
  int bits = 0;  // 2^bits entries in the file, 0 when there is no table
  std::vector<TRGB> entries;
  std::array<TRGB, 256> lookup{};

  bool Present() const { return bits > 0; }
  int Count() const { return 1 << bits; }
  void Build() {
    lookup.fill(TRGB{});
    for (size_t i = 0; i < entries.size() && i < lookup.size(); ++i) lookup[i] = entries[i];
  }
};

inline bool ReadTable(TOXReader& reader, int sizeField, TGifPalette& pal) {
  pal.bits = (sizeField & 7) + 1;
  std::vector<uint8_t> rgb = reader.ReadBytes(int64_t(3) << pal.bits);
  if (reader.Failed()) return false;
  pal.entries.resize(size_t(pal.Count()));
  for (size_t i = 0; i < pal.entries.size(); ++i) pal.entries[i] = TRGB{rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  pal.Build();
  return true;
}

// Stand-in table of a file without any colour table: 256 gray levels.
inline TGifPalette GrayRamp() {
  TGifPalette pal;
  pal.bits = 8;
  pal.entries.resize(256);
  for (int i = 0; i < 256; ++i) pal.entries[size_t(i)] = TRGB{uint8_t(i), uint8_t(i), uint8_t(i)};
  pal.Build();
  return pal;
}

// Skips sub-blocks up to a zero length or the end of the stream.
inline void SkipSubBlocks(TOXReader& reader) {
  for (;;) {
    const uint8_t n = reader.ReadU8();
    if (reader.Failed() || n == 0) return;
    if (!reader.Skip(std::min<int64_t>(n, reader.Remaining())) || reader.Remaining() == 0) return;
  }
}

// Reads one block introducer; the end of the stream (or a failed read before) counts as the trailer.
inline uint8_t NextIntroducer(TOXReader& reader) {
  const uint8_t b = reader.ReadU8();
  return reader.Failed() ? uint8_t(';') : b;
}

struct TImageDescriptor {
  int left = 0, top = 0, width = 0, height = 0;
  uint8_t flags = 0;
  TGifPalette local;
};

inline bool ReadDescriptor(TOXReader& reader, TImageDescriptor& d) {
  d.left = reader.ReadU16LE();
  d.top = reader.ReadU16LE();
  d.width = reader.ReadU16LE();
  d.height = reader.ReadU16LE();
  d.flags = reader.ReadU8();
  if (reader.Failed()) return false;
  if (d.flags & 0x80) return ReadTable(reader, d.flags, d.local);
  return true;
}

struct TGraphicControl {
  uint8_t flags = 0;
  int delay = 0;
  uint8_t transparentIndex = 0;
};

// The extension's first sub-block holds the values; a block shorter than 4 bytes leaves the missing ones 0,
// anything after them (and any further sub-block) is skipped.
inline void ReadGraphicControl(TOXReader& reader, TGraphicControl& gc) {
  const uint8_t n = reader.ReadU8();
  if (reader.Failed() || n == 0) return;
  uint8_t v[4] = {};
  const int64_t take = std::min<int64_t>(std::min<int64_t>(n, 4), reader.Remaining());
  if (take > 0) reader.ReadInto(v, take);
  gc = TGraphicControl{v[0], LoadU16LE(v + 1), v[3]};
  if (n > take) reader.Skip(std::min<int64_t>(n - take, reader.Remaining()));
  SkipSubBlocks(reader);
}

}  // namespace ox::gif
