// TOXMask: pixels, bounding box, polygon scan conversion, masked copy, translation and inverted drawing.
#include "imaging/model/oxmask.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/model/BitRun.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

// The mask bit of column x within its byte, indexed by x & 7: the leftmost pixel is the high bit,
// so column 10 uses kBit[2] = 32.
constexpr uint8_t kBit[8] = {128, 64, 32, 16, 8, 4, 2, 1};

// Nearest integer to num / den (den > 0), an exact half going toward zero: what the edge stepping yields.
int64_t RoundHalfTowardZero(int64_t num, int64_t den) {
  int64_t q = num / den;
  const int64_t r = num % den;
  // Division truncates toward zero, so only a remainder of more than half moves q away from zero:
  // 8/3 gives q 2 and r 2, and 4 > 3 makes it 3; -5/2 gives q -2 and r -1, and 2 > 2 fails, so it
  // stays -2.
  if (2 * (r < 0 ? -r : r) > den) q += num < 0 ? -1 : 1;
  return q;
}

// An edge stored with its upper end first (y0 < y1); dx and dy are 64-bit so that dx times a row
// offset cannot overflow int.
struct TEdge {
  int x0, y0, y1;  // upper end, larger y (excluded)
  int64_t dx, dy;  // dy > 0
};

}  // namespace

void TOXMask::Allocate(int width, int height, int bits) {
  // Everything is reset first, so the box is empty and Full false even when the call returns
  // early; sizes of zero or below leave no data and no dimensions.
  FreeImage();
  EmptyBox();
  Full = false;
  if (width <= 0 || height <= 0) return;
  Width = width;
  Height = height;
  BitsPerPixel = bits;
  // Other depths keep their dimensions but get no bytes, so HasData stays false and every pixel
  // call does nothing.
  if (bits != 1 && bits != 8) return;
  if (!gfx::ImageSizeAllowed(width, height, bits)) {
    // FreeImage before the throw leaves an empty mask with zeroed dimensions when the size guard
    // refuses.
    FreeImage();
    throw std::bad_alloc();
  }
  // 8-bit rows are exactly width bytes; 1-bit rows take gfx::RowBytes; all bytes start at zero.
  RowLength = bits == 1 ? gfx::RowBytes(width, 1) : int64_t(width);
  Data.assign(size_t(RowLength * height), 0);
}

void TOXMask::AllocateFull(int width, int height) {
  // Sizes the deferred form cannot take are handed to Allocate, which leaves the mask empty for
  // them or throws bad_alloc.
  if (width <= 0 || height <= 0 || !gfx::ImageSizeAllowed(width, height, 8)) {
    Allocate(width, height, 8);
    Fill(255);
    return;
  }
  FreeImage();
  EmptyBox();
  Width = width;
  Height = height;
  BitsPerPixel = 8;
  // RowLength is set although Data stays empty, so Materialize and Fill know how many bytes to
  // make later.
  RowLength = width;
  fullRow_.assign(size_t(width), 255);
  Full = true;
}

void TOXMask::Materialize() {
  if (!Deferred()) return;
  // The bytes are 255 to match what const readers saw through fullRow_ while deferred.
  Data.assign(size_t(RowLength * Height), 255);
  fullRow_.clear();
  fullRow_.shrink_to_fit();
}

void TOXMask::FreeImage() {
  Data.clear();
  Data.shrink_to_fit();
  fullRow_.clear();
  fullRow_.shrink_to_fit();
  Width = Height = BitsPerPixel = 0;
  RowLength = 0;
}

void TOXMask::Assign(const TOXMask* other) {
  if (!other || other == this) return;
  // A deferred source stays deferred in the copy, without bytes being made.
  if (other->Deferred())
    AllocateFull(other->Width, other->Height);
  else
    Allocate(other->Width, other->Height, other->BitsPerPixel);
  // Bytes are copied only when the sizes agree; the box and Full are set afterwards because
  // Allocate reset them.
  if (!other->Deferred() && Data.size() == other->Data.size()) Data = other->Data;
  X1 = other->X1;
  Y1 = other->Y1;
  X2 = other->X2;
  Y2 = other->Y2;
  Full = other->Full;
}

void TOXMask::EmptyBox() {
  // X1 at the largest int is what IsEmpty tests; X2 and Y2 at 0 let the first min/max in SetPixel
  // take the new pixel's coordinates as both ends.
  X1 = Y1 = kEmptyBoxCoord;
  X2 = Y2 = 0;
}

void TOXMask::ClampBox() {
  // The upper bound is kept at least 0 so std::clamp never gets a bound below its lower one on a
  // zero-sized mask.
  X1 = std::clamp(X1, 0, std::max(Width - 1, 0));
  X2 = std::clamp(X2, 0, std::max(Width - 1, 0));
  Y1 = std::clamp(Y1, 0, std::max(Height - 1, 0));
  Y2 = std::clamp(Y2, 0, std::max(Height - 1, 0));
}

uint8_t* TOXMask::Row(int y) {
  if (!HasData() || y < 0 || y >= Height) return nullptr;
  // A mutable row may be written, so a deferred mask gets its bytes first.
  Materialize();
  // Rows are stored bottom-up: with Height 10, y 0 is the last stored row, at offset 9 *
  // RowLength.
  return Data.data() + RowLength * (int64_t(Height) - 1 - y);
}

const uint8_t* TOXMask::Row(int y) const {
  if (!HasData() || y < 0 || y >= Height) return nullptr;
  // While deferred, every row is the same shared row of 255s.
  if (Deferred()) return fullRow_.data();
  return Data.data() + RowLength * (int64_t(Height) - 1 - y);
}

void TOXMask::SetPixel(int x, int y, int value) {
  if (!Inside(x, y)) return;
  // Only non-zero values grow the box; clearing a pixel leaves it as it was.
  if (value != 0) {
    X1 = std::min(X1, x);
    X2 = std::max(X2, x);
    Y1 = std::min(Y1, y);
    Y2 = std::max(Y2, y);
  }
  UpdateFull(value);
  uint8_t* row = Row(y);
  if (BitsPerPixel == 1) {
    if (value != 0)
      row[x >> 3] |= kBit[x & 7];
    else
      row[x >> 3] &= uint8_t(~kBit[x & 7]);
  } else {
    row[x] = uint8_t(value);
  }
}

int TOXMask::GetPixel(int x, int y) const {
  if (!Inside(x, y)) return 0;
  const uint8_t* row = Row(y);
  return BitsPerPixel == 1 ? (row[x >> 3] & kBit[x & 7]) : row[x];
}

int64_t TOXMask::FillSpan(int value, int x1, int y, int x2) {
  // A row outside the mask is skipped rather than clamped onto the border row.
  if (!HasData() || y < 0 || y >= Height) return 0;
  // The columns are clipped to the mask; the return is the clipped pixel count, which FillPolygon
  // adds up to see whether anything was drawn.
  x1 = std::max(x1, 0);
  x2 = std::min(x2, Width - 1);
  if (x2 < x1) return 0;
  UpdateFull(value);
  uint8_t* row = Row(y);
  // The box is not touched here; FillPolygon grows it from the polygon's points.
  const int64_t n = int64_t(x2) - x1 + 1;
  if (BitsPerPixel == 1) {
    // Set bits whatever the value: a selection polygon only ever adds.
    const int64_t b1 = x1 >> 3, b2 = x2 >> 3;
    // first keeps the bits from x1 to the byte's end and last the bits up to x2: x1 3 and x2 12
    // give 0x1F in byte 0 and 0xF8 in byte 1, covering columns 3 to 12.
    const uint8_t first = uint8_t(0xFFu >> (x1 & 7));
    const uint8_t last = uint8_t(0xFFu << (7 - (x2 & 7)));
    if (b1 == b2) {
      row[b1] |= uint8_t(first & last);
    } else {
      row[b1] |= first;
      if (b2 > b1 + 1) std::memset(row + b1 + 1, 0xFF, size_t(b2 - b1 - 1));
      row[b2] |= last;
    }
  } else {
    std::memset(row + x1, uint8_t(value), size_t(n));
  }
  return n;
}

void TOXMask::Fill(int value) {
  // Filling a deferred mask with 255 changes nothing, so it stays deferred; another value makes
  // the bytes at once with that value instead of first writing 255s.
  if (Deferred() && value != 255) {
    Data.assign(size_t(RowLength * Height), uint8_t(value));
    fullRow_.clear();
    fullRow_.shrink_to_fit();
  } else if (!Data.empty()) {
    std::memset(Data.data(), uint8_t(value), Data.size());
  }
  Full = BitsPerPixel != 8 || value == 255;
}

void TOXMask::Clear() {
  Fill(0);
  // Fill leaves the box alone, so Clear empties it itself.
  EmptyBox();
}

void TOXMask::FillPolygons(int value, std::span<const TOXPoint> points) {
  Clear();
  size_t start = 0;
  bool cut = false, anyCut = false;
  // The loop runs one step past the end so the last polygon is filled without a trailing
  // separator; two separators in a row give i == start and no polygon.
  for (size_t i = 0; i <= points.size(); ++i) {
    if (i == points.size() || points[i].x == kPolygonSeparator) {
      if (i > start) {
        FillPolygon(value, points.subspan(start, i - start), cut);
        anyCut = anyCut || cut;
      }
      // A separator's y decides for the polygon after it; the first polygon always fills.
      cut = i < points.size() && points[i].y == kCutPolygon;
      start = i + 1;
    }
  }
  // Clearing never shrinks the box, so after any cut it is recomputed from the pixels left.
  if (anyCut) ShrinkBox();
}

void TOXMask::ClearSpan(int x1, int y, int x2) {
  if (!HasData() || y < 0 || y >= Height) return;
  x1 = std::max(x1, 0);
  x2 = std::min(x2, Width - 1);
  if (x2 < x1) return;
  // A cleared pixel means the mask is no longer all 255, whatever its depth.
  Full = false;
  uint8_t* row = Row(y);
  if (BitsPerPixel != 1) {
    std::memset(row + x1, 0, size_t(x2 - x1 + 1));
    return;
  }
  for (int x = x1; x <= x2; ++x) row[x >> 3] &= uint8_t(~(0x80u >> (x & 7)));
}

void TOXMask::ShrinkBox() {
  if (IsEmpty() || !HasData()) return;
  int nx1 = kEmptyBoxCoord, ny1 = kEmptyBoxCoord, nx2 = -1, ny2 = -1;
  // Whole bytes: no pixel outside the box is set, so the bits beside it in a byte read as clear.
  const int step = BitsPerPixel == 1 ? 8 : 1;
  for (int y = Y1; y <= Y2; ++y) {
    const uint8_t* row = Row(y);
    int first = -1, last = -1;
    for (int b = X1 / step; b <= X2 / step; ++b)
      if (row[b]) {
        if (first < 0) first = b;
        last = b;
      }
    if (first < 0) continue;
    // a and z start at the ends of the first and last non-zero bytes and walk inward to set
    // pixels: bytes 1 and 2 of a 1-bit row start them at columns 8 and 23.
    int a = first * step, z = last * step + step - 1;
    while (!IsSet(a, y)) ++a;
    while (!IsSet(z, y)) --z;
    nx1 = std::min(nx1, a), nx2 = std::max(nx2, z);
    // Rows are scanned upward, so the last row with a pixel is simply the current y.
    ny1 = std::min(ny1, y), ny2 = y;
  }
  // No set pixel remains, so the box becomes empty.
  if (nx2 < 0) {
    EmptyBox();
    return;
  }
  X1 = nx1, Y1 = ny1, X2 = nx2, Y2 = ny2;
}

int64_t TOXMask::FillPolygon(int value, std::span<const TOXPoint> poly, bool cut) {
  if (!HasData() || poly.size() < 2) return 0;
  // The box is saved so that a polygon that draws nothing can be undone from it.
  const int sx1 = X1, sy1 = Y1, sx2 = X2, sy2 = Y2;
  int ymin = kEmptyBoxCoord, ymax = -kEmptyBoxCoord;
  for (const TOXPoint& p : poly) {
    if (!cut) {
      X1 = std::min(X1, p.x);
      // Right and bottom borders are exclusive, so a point at x 10 extends the box only to column
      // 9; a cut polygon does not grow the box.
      X2 = std::max(X2, p.x - 1);
      Y1 = std::min(Y1, p.y);
      Y2 = std::max(Y2, p.y - 1);
    }
    ymin = std::min(ymin, p.y);
    ymax = std::max(ymax, p.y);
  }
  if (!cut) ClampBox();

  std::vector<TEdge> edges;
  edges.reserve(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) {
    // The index wraps so that the last point joins the first and the polygon is closed; horizontal
    // edges give no crossing on any row and are skipped.
    TOXPoint a = poly[i], b = poly[(i + 1) % poly.size()];
    if (a.y == b.y) continue;
    if (a.y > b.y) std::swap(a, b);
    edges.push_back({a.x, a.y, b.y, int64_t(b.x) - a.x, int64_t(b.y) - a.y});
  }
  // Sorting by upper end lets the scan below activate edges with one forward index.
  std::sort(edges.begin(), edges.end(), [](const TEdge& l, const TEdge& r) { return l.y0 < r.y0; });

  // x of an edge at a row is exact (no accumulated steps), so rows above the mask can be skipped outright.
  const int yFirst = std::max(ymin, 0), yEnd = std::min(ymax, Height);
  struct TCross {
    int64_t x;
    const TEdge* e;
  };
  std::vector<const TEdge*> active;
  std::vector<TCross> cross;
  size_t next = 0;
  int64_t filled = 0;
  for (int y = yFirst; y < yEnd; ++y) {
    // Edges end at y1, exclusive; an edge starting above yFirst is still taken by the while below
    // if it reaches this row.
    std::erase_if(active, [y](const TEdge* e) { return e->y1 <= y; });
    while (next < edges.size() && edges[next].y0 <= y) {
      if (edges[next].y1 > y) active.push_back(&edges[next]);
      ++next;
    }
    cross.clear();
    // Each crossing comes from the edge's upper end: edge (0, 0) to (3, 2) at row 1 gives 0 +
    // round(3 / 2) = 1, the half rounding toward zero.
    for (const TEdge* e : active) cross.push_back({e->x0 + RoundHalfTowardZero(e->dx * (y - e->y0), e->dy), e});
    std::sort(cross.begin(), cross.end(), [](const TCross& l, const TCross& r) {
      if (l.x != r.x) return l.x < r.x;
      // Equal crossings are ordered by slope dx/dy, compared by cross-multiplying since both dy
      // are positive, so edges meeting at a vertex pair up consistently.
      return l.e->dx * r.e->dy < r.e->dx * l.e->dy;
    });
    // Crossings pair up even-odd, and an odd last one stays unpaired; each span ends one column
    // before the next crossing, the right border being exclusive.
    for (size_t k = 0; k + 1 < cross.size(); k += 2) {
      // Clamping to -1 and Width keeps the values in int; a span wholly left of the mask becomes
      // -1 to -1 and clips to nothing.
      const int64_t a = std::clamp<int64_t>(cross[k].x, -1, Width);
      const int64_t b = std::clamp<int64_t>(cross[k + 1].x - 1, -1, Width);
      if (cut) ClearSpan(int(a), y, int(b));
      else filled += FillSpan(value, int(a), y, int(b));
    }
  }
  if (filled == 0 && !cut) {
    // Nothing of this polygon was drawn: the box is what the earlier polygons made it.
    X1 = sx1;
    Y1 = sy1;
    X2 = sx2;
    Y2 = sy2;
  }
  return filled;
}

void TOXMask::CopyMasked(gfx::TDib& dest, const gfx::TDib& source, bool sourceAtBoxOrigin,
                         bool destAtBoxOrigin) const {
  if (!HasData() || IsEmpty() || X2 < X1 || Y2 < Y1) return;
  const gfx::TPixelFormat f = source.PixelFormat();
  if (dest.PixelFormat() != f || (f != gfx::TPixelFormat::pf24bit && f != gfx::TPixelFormat::pf1bit)) return;
  if (source.Empty() || dest.Empty()) return;
  // Mask (x, y) reads source (x - sox, y - soy) and writes dest (x - dox, y - doy).
  const int64_t sox = sourceAtBoxOrigin ? X1 : 0, soy = sourceAtBoxOrigin ? Y1 : 0;
  const int64_t dox = destAtBoxOrigin ? X1 : 0, doy = destAtBoxOrigin ? Y1 : 0;
  // The clip keeps mask, source and destination columns in range: with sourceAtBoxOrigin and X1
  // 10, mask column 12 reads source column 2, and xlo is at least 10.
  const int64_t xlo = std::max({int64_t(X1), int64_t(0), sox, dox});
  const int64_t xhi = std::min({int64_t(X2), int64_t(Width) - 1, source.Width() - 1 + sox, dest.Width() - 1 + dox});
  const int64_t ylo = std::max({int64_t(Y1), int64_t(0), soy, doy});
  const int64_t yhi = std::min({int64_t(Y2), int64_t(Height) - 1, source.Height() - 1 + soy, dest.Height() - 1 + doy});
  if (xhi < xlo || yhi < ylo) return;
  const bool rgb = f == gfx::TPixelFormat::pf24bit;
  for (int64_t y = ylo; y <= yhi; ++y) {
    const uint8_t* m = Row(int(y));
    const uint8_t* s = source.ScanLine(int(y - soy));
    uint8_t* d = dest.ScanLine(int(y - doy));
    for (int64_t x = xlo; x <= xhi; ++x) {
      // A 1-bit mask gives weight 256, a plain copy; an 8-bit value is a blend weight out of 256.
      const int a = BitsPerPixel == 1 ? ((m[x >> 3] & kBit[x & 7]) ? 256 : 0) : m[x];
      if (a == 0) continue;
      const int64_t sx = x - sox, dx = x - dox;
      if (rgb) {
        const uint8_t* sp = s + 3 * sx;
        uint8_t* dp = d + 3 * dx;
        if (a == 256) {
          dp[0] = sp[0];
          dp[1] = sp[1];
          dp[2] = sp[2];
        } else {
          // dp + (sp - dp) * a / 256: dp 100, sp 200 and a 128 give 150.
          for (int c = 0; c < 3; ++c) dp[c] = uint8_t(dp[c] + (((sp[c] - dp[c]) * a) >> 8));
        }
      } else {
        // 1-bit pictures copy the source bit to the destination bit wherever the mask value is
        // non-zero.
        const uint8_t bit = kBit[dx & 7];
        if (s[sx >> 3] & kBit[sx & 7])
          d[dx >> 3] |= bit;
        else
          d[dx >> 3] &= uint8_t(~bit);
      }
    }
  }
}

void TOXMask::Translate(int& dx, int& dy, bool cutBorders) {
  if (!HasData() || IsEmpty()) return;
  // The box is clamped first so that the copy below stays inside the rows and columns.
  ClampBox();
  int64_t x1 = X1, y1 = Y1, x2 = X2, y2 = Y2;
  const int64_t w = Width, h = Height;
  if (cutBorders) {
    // With cutBorders the box is trimmed to the part that lands inside: Width 100, box 90 to 99
    // and dx 5 keep columns 90 to 94, which move to 95 to 99.
    if (x1 + dx < 0) x1 = -int64_t(dx);
    if (x2 + dx >= w) x2 = w - 1 - dx;
    if (y1 + dy < 0) y1 = -int64_t(dy);
    if (y2 + dy >= h) y2 = h - 1 - dy;
    if (x2 < x1 || y2 < y1) {
      // Everything leaves the image: keep no stray box around an empty mask.
      Clear();
      return;
    }
  } else {
    // Without it dx and dy shrink instead, and the caller sees the reduced values through the
    // references; a box already at the right edge gives dx 0.
    if (x1 + dx < 0) dx = int(-x1);
    if (x2 + dx >= w) dx = int(w - 1 - x2);
    if (y1 + dy < 0) dy = int(-y1);
    if (y2 + dy >= h) dy = int(h - 1 - y2);
  }
  if (dx == 0 && dy == 0) return;
  Materialize();
  // The old bytes are read from a copy while Data is zeroed and rewritten, so overlapping rows
  // cannot disturb each other; only pixels inside the box are carried over.
  const std::vector<uint8_t> old = Data;
  std::fill(Data.begin(), Data.end(), 0);
  const int64_t n = x2 - x1 + 1;
  for (int64_t y = y1; y <= y2; ++y) {
    const int64_t ty = y + dy;
    if (ty < 0 || ty >= h) continue;
    // Old rows are read straight from the copy, in the same bottom-up layout Row uses.
    const uint8_t* src = old.data() + RowLength * (h - 1 - y);
    uint8_t* dst = Row(int(ty));
    if (BitsPerPixel == 1) {
      // CopyBitRun shifts 1-bit rows by any bit count.
      CopyBitRun(dst, x1 + dx, src, x1, n);
    } else {
      // 8-bit rows are clipped again per column so neither the source nor the target column leaves
      // the row.
      const int64_t lo = std::max(x1, -int64_t(dx)), hi = std::min(x2, w - 1 - dx);
      if (hi >= lo) std::memcpy(dst + lo + dx, src + lo, size_t(hi - lo + 1));
    }
  }
  // The box moves with the content and is clamped to the mask.
  X1 = int(std::clamp<int64_t>(x1 + dx, 0, w - 1));
  X2 = int(std::clamp<int64_t>(x2 + dx, 0, w - 1));
  Y1 = int(std::clamp<int64_t>(y1 + dy, 0, h - 1));
  Y2 = int(std::clamp<int64_t>(y2 + dy, 0, h - 1));
}

void TOXMask::DrawInverted(gfx::TDib& dib, const gfx::TRect& dest, const gfx::TRect& source) const {
  if (BitsPerPixel != 1 || !HasData() || IsEmpty()) return;
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit || dib.Empty()) return;
  if (dest.IsEmpty() || source.IsEmpty()) return;
  const int64_t dw = dest.Width(), dh = dest.Height(), sw = source.Width(), sh = source.Height();
  // dest is clipped to the DIB, with Right and Bottom taken as exclusive; the stretch below still
  // uses the unclipped dest size.
  const int64_t cx1 = std::max<int64_t>(dest.Left, 0), cx2 = std::min<int64_t>(dest.Right, dib.Width());
  const int64_t cy1 = std::max<int64_t>(dest.Top, 0), cy2 = std::min<int64_t>(dest.Bottom, dib.Height());
  if (cx2 <= cx1 || cy2 <= cy1) return;
  // Nearest-pixel stretch: destination column -> mask column, -1 where it falls outside the mask.
  std::vector<int64_t> col(size_t(cx2 - cx1));
  for (int64_t x = cx1; x < cx2; ++x) {
    // Nearest-pixel mapping by integer division: a dest 200 wide over a source 100 wide maps
    // destination offset 5 to mask column 2.
    const int64_t mx = source.Left + (x - dest.Left) * sw / dw;
    col[size_t(x - cx1)] = (mx >= 0 && mx < Width) ? mx : -1;
  }
  for (int64_t y = cy1; y < cy2; ++y) {
    const int64_t my = source.Top + (y - dest.Top) * sh / dh;
    if (my < 0 || my >= Height) continue;
    const uint8_t* m = Row(int(my));
    uint8_t* d = dib.ScanLine(int(y));
    for (int64_t x = cx1; x < cx2; ++x) {
      const int64_t mx = col[size_t(x - cx1)];
      if (mx < 0 || !(m[mx >> 3] & kBit[mx & 7])) continue;
      uint8_t* p = d + 3 * x;
      // XOR with 0xFF inverts each channel, so drawing the same selection twice restores the
      // picture.
      p[0] ^= 0xFF;
      p[1] ^= 0xFF;
      p[2] ^= 0xFF;
    }
  }
}

}  // namespace ox
