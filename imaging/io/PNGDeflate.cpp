// Piecewise IDAT compression: raw deflate pieces that end on a byte boundary (a sync flush, the last a finish)
// behind one zlib header, with the Adler-32 of the whole data combined from the pieces' own.
#include "imaging/io/PNGDeflate.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "imaging/model/oxrowbands.h"

namespace ox {

namespace {

// Uncompressed bytes a piece aims at: large enough that priming it costs little, small enough that every
// thread gets pieces of a big picture.
constexpr int64_t kPieceBytes = 1 << 20;
// What deflate can refer back to, and so what a piece is primed with.
constexpr int64_t kWindowBytes = 32768;

uint8_t PaethOf(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row behind its filter byte into out (rowBytes + 1 bytes); prev is the raw row above, or null.
void FilterRow(TPngRowFilter filter, int bpp, const uint8_t* cur, const uint8_t* prev, int64_t n, uint8_t* out) {
  out[0] = filter;
  uint8_t* o = out + 1;
  switch (filter) {
    case pfNone: std::copy(cur, cur + n, o); break;
    case pfSub:
      for (int64_t i = 0; i < n; ++i) o[i] = uint8_t(cur[i] - (i >= bpp ? cur[i - bpp] : 0));
      break;
    case pfPaeth:
      for (int64_t i = 0; i < n; ++i) {
        const int a = i >= bpp ? cur[i - bpp] : 0, b = prev ? prev[i] : 0, c = prev && i >= bpp ? prev[i - bpp] : 0;
        o[i] = uint8_t(cur[i] - PaethOf(a, b, c));
      }
      break;
  }
}

struct TPiece {
  std::vector<uint8_t> data;
  uLong adler = 1;
  int64_t size = 0;  // uncompressed
  bool ok = false;
};

struct TDeflater {
  int h;
  int64_t rowBytes;
  int bpp;
  TPngRowFilter filter;
  int level;
  int rowsPerPiece;
  const TPngRowOf& rowOf;

  // Rows [y0, y1) filtered, in `out`; raw holds two row buffers and is left with row y1 - 1 raw.
  void Filtered(int y0, int y1, std::vector<uint8_t>& raw, std::vector<uint8_t>& out) const {
    const size_t n = size_t(rowBytes);
    uint8_t *cur = raw.data(), *prev = raw.data() + n;
    if (y0 > 0 && filter == pfPaeth) rowOf(y0 - 1, prev);
    out.resize(size_t(y1 - y0) * (n + 1));
    for (int y = y0; y < y1; ++y) {
      rowOf(y, cur);
      FilterRow(filter, bpp, cur, y > 0 && filter == pfPaeth ? prev : nullptr, rowBytes, out.data() + (y - y0) * (n + 1));
      std::swap(cur, prev);
    }
  }

  void Compress(int p, TPiece& piece) const {
    const int y0 = p * rowsPerPiece, y1 = std::min(h, y0 + rowsPerPiece);
    const bool last = y1 == h;
    std::vector<uint8_t> raw(size_t(rowBytes) * 2), rows, dict;
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, filter == pfNone ? Z_DEFAULT_STRATEGY : Z_FILTERED) != Z_OK)
      return;
    bool ok = true;
    if (y0 > 0) {
      const int back = int(std::min<int64_t>(y0, (kWindowBytes + rowBytes) / (rowBytes + 1)));
      Filtered(y0 - back, y0, raw, dict);
      const size_t keep = std::min<size_t>(dict.size(), size_t(kWindowBytes));
      ok = deflateSetDictionary(&z, dict.data() + (dict.size() - keep), uInt(keep)) == Z_OK;
    }
    Filtered(y0, y1, raw, rows);
    piece.size = int64_t(rows.size());
    piece.adler = adler32_z(adler32(0, nullptr, 0), rows.data(), rows.size());
    piece.data.resize(deflateBound(&z, uLong(rows.size())) + 64);
    z.next_in = rows.data();
    z.avail_in = uInt(rows.size());
    z.next_out = piece.data.data();
    z.avail_out = uInt(piece.data.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    while (ok) {
      const int rc = deflate(&z, flush);
      // A sync flush is complete once deflate leaves output room; a finish says so.
      if (last ? rc == Z_STREAM_END : rc == Z_OK && z.avail_in == 0 && z.avail_out > 0) break;
      if ((rc != Z_OK && rc != Z_BUF_ERROR) || z.avail_out > 0) {
        ok = false;
      } else {  // the bound was not enough after all
        const size_t used = piece.data.size();
        piece.data.resize(used * 2);
        z.next_out = piece.data.data() + used;
        z.avail_out = uInt(used);
      }
    }
    piece.data.resize(piece.data.size() - z.avail_out);
    deflateEnd(&z);
    piece.ok = ok;
  }
};

// The two-byte zlib header deflate itself writes for `level` with a 32 KiB window.
void PutHeader(std::vector<uint8_t>& to, int level) {
  const int cmf = 0x78;
  const int levelFlags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
  int flg = levelFlags << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  to.insert(to.begin(), {uint8_t(cmf), uint8_t(flg)});
}

}  // namespace

bool DeflatePngRows(int h, int64_t rowBytes, int bpp, TPngRowFilter filter, int level, const TPngRowOf& rowOf,
                    const TPngPut& put, const TPngRowsDone& rowsDone) {
  if (h < 1 || rowBytes < 1 || bpp < 1) return false;
  const int rowsPerPiece = int(std::clamp<int64_t>(kPieceBytes / (rowBytes + 1), 1, h));
  const TDeflater deflater{h, rowBytes, bpp, filter, std::clamp(level, 0, 9), rowsPerPiece, rowOf};
  const int pieces = (h + rowsPerPiece - 1) / rowsPerPiece;
  // A piece waits here from its compression until every piece before it is written.
  std::vector<TPiece> done(static_cast<size_t>(pieces));
  uLong adler = adler32(0, nullptr, 0);
  struct TStopped {};
  try {
    ForRowBands(pieces, rowsPerPiece * rowBytes, [&](int p0, int p1, TRowMarks& marks) {
      for (int p = p0; p < p1; ++p) {
        deflater.Compress(p, done[size_t(p)]);
        marks.Done(p);
      }
    }, [&](int p) {
      TPiece& piece = done[size_t(p)];
      if (!piece.ok) throw TStopped{};
      adler = adler32_combine(adler, piece.adler, z_off_t(piece.size));
      if (p == 0) PutHeader(piece.data, deflater.level);
      if (p == pieces - 1)
        piece.data.insert(piece.data.end(), {uint8_t(adler >> 24), uint8_t(adler >> 16), uint8_t(adler >> 8),
                                             uint8_t(adler)});
      if (!put(piece.data.data(), piece.data.size())) throw TStopped{};
      piece = TPiece{};
      if (!rowsDone(std::min(h, (p + 1) * rowsPerPiece))) throw TStopped{};
    });
  } catch (const TStopped&) {
    return false;
  }
  return true;
}

}  // namespace ox
