// TOXFtImage and the single-precision radix-2 transform it is built on.
#include "imaging/proc/oxfft.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxutils.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

using TComplex = std::complex<float>;

// An n x n buffer of T through the size guard; false (and `v` untouched) when refused or out of memory.
template <class T>
bool AllocateSquare(std::vector<T>& v, int n, const T& fill = T()) {
  // The guard is asked about n x n cells of sizeof(T) * 8 bits each, so a complex<float> plane
  // counts 64 bits a cell; a refusal returns before any allocation.
  if (!gfx::ImageSizeAllowed(n, n, int64_t(sizeof(T)) * 8)) return false;
  try {
    v.assign(size_t(n) * n, fill);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// Twiddle factors and the bit-reversal permutation for one size and direction.
struct TFftTables {
  int n = 0;
  float scale = 0;
  std::vector<TComplex> twiddle;  // exp(s 2 pi i k / n), k < n / 2
  // For each index, the same index with its log2(n) bits in reverse order; the butterflies leave
  // their outputs in that order.
  std::vector<int> reverse;

  // The scale 1 / sqrt(n) is applied both ways, so a forward then an inverse transform gives the
  // input back; n = 4 gives 0.5.
  TFftTables(int size, bool inverse) : n(size), scale(float(1 / std::sqrt(double(size)))) {
    const double s = inverse ? 1 : -1;
    twiddle.resize(n / 2);
    for (int k = 0; k < n / 2; ++k) {
      const double a = 2 * std::numbers::pi * k / n;
      twiddle[k] = TComplex(float(std::cos(a)), float(s * std::sin(a)));
    }
    // For a power of two, levels ends at log2(n); n = 8 gives 3.
    int levels = 0;
    while ((1 << levels) < n) ++levels;
    reverse.resize(n);
    for (int i = 0; i < n; ++i) {
      int r = 0;
      for (int b = 0; b < levels; ++b)
        if (i & (1 << b)) r |= (n / 2) >> b;
      reverse[i] = r;
    }
  }
};

// Decimation in frequency: butterflies, then the bit-reversal permutation, then the scale.
void Transform(TComplex* x, const TFftTables& t) {
  const int n = t.n;
  // Each stage halves the butterfly span and doubles the stride into the twiddle table: for n = 8,
  // span 8 uses twiddles 0 to 3, span 4 uses 0 and 2, span 2 only 0, which is 1.
  for (int len = n, step = 1; len >= 2; len >>= 1, step <<= 1) {
    const int half = len / 2;
    for (int start = 0; start < n; start += len) {
      TComplex* a = x + start;
      TComplex* b = a + half;
      for (int j = 0; j < half; ++j) {
        const TComplex u = a[j], v = b[j];
        a[j] = u + v;
        b[j] = (u - v) * t.twiddle[size_t(j) * step];
      }
    }
  }
  for (int i = 0; i < n; ++i)
    if (i < t.reverse[i]) std::swap(x[i], x[t.reverse[i]]);
  for (int i = 0; i < n; ++i) x[i] *= t.scale;
}

// Negative values, 0 and 1 fail the first test; n & (n - 1) clears the lowest set bit, so it is 0
// only when a single bit is set.
bool PowerOfTwo(int n) { return n >= 2 && (n & (n - 1)) == 0; }

}  // namespace

bool FFT1D(std::complex<float>* data, int n, bool inverse) {
  if (!PowerOfTwo(n)) return false;
  Transform(data, TFftTables(n, inverse));
  return true;
}

bool FFT2D(std::complex<float>* data, int n, bool inverse, const std::function<void(int column)>& afterColumn) {
  if (!PowerOfTwo(n)) return false;
  const TFftTables tables(n, inverse);
  // Rows are contiguous, so they are transformed in place.
  for (int y = 0; y < n; ++y) Transform(data + size_t(y) * n, tables);
  // Columns are gathered a block at a time, so that each row is read in runs instead of one value a row.
  constexpr int kBlock = 16;
  std::vector<TComplex> columns(size_t(kBlock) * n);
  for (int x0 = 0; x0 < n; x0 += kBlock) {
    // n is a power of two, so every block is full once n >= 16; for n = 8 the single block is 8
    // wide.
    const int b = std::min(kBlock, n - x0);
    for (int y = 0; y < n; ++y) {
      const TComplex* row = data + size_t(y) * n + x0;
      for (int j = 0; j < b; ++j) columns[size_t(j) * n + y] = row[j];
    }
    for (int j = 0; j < b; ++j) Transform(&columns[size_t(j) * n], tables);
    for (int y = 0; y < n; ++y) {
      TComplex* row = data + size_t(y) * n + x0;
      for (int j = 0; j < b; ++j) row[j] = columns[size_t(j) * n + y];
    }
    // The callback runs only after the block has been written back, so the columns it reports are
    // final in `data`.
    if (afterColumn)
      for (int j = 0; j < b; ++j) afterColumn(x0 + j);
  }
  return true;
}

void TOXFtImage::Clear() {
  mode_ = ModeNone;
  size_ = origWidth_ = origHeight_ = offsetX_ = offsetY_ = 0;
  // Swapping with an empty vector releases the memory, which clear() would keep.
  for (TPlane& p : planes_) TPlane().swap(p);
}

void TOXFtImage::Transform2D(TPlane& plane, bool inverse, int first, int planes) const {
  const int n = size_;
  std::function<void(int)> afterColumn;
  if (Progress)
    afterColumn = [&](int x) { Progress(int(int64_t(x + first * n) * 100 / (int64_t(planes) * n))); };
  FFT2D(plane.data(), n, inverse, afterColumn);
}

bool TOXFtImage::BuildFT(const gfx::TDib& dib, int mode) {
  Clear();
  if (mode != ModeColour && mode != ModeGray) return false;
  if (dib.Empty() || (dib.Width() == 1 && dib.Height() == 1)) return false;
  int n = 1;
  while (n < std::max(dib.Width(), dib.Height())) n *= 2;
  if (n > kMaxSize) return false;

  // The source in 24 bits (other formats converted) read into planes centred in the N x N square.
  gfx::TDib converted;
  const gfx::TDib* src = &dib;
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit) {
    // A converted copy is read, so the caller's picture keeps its format.
    converted = dib;
    converted.SetPixelFormat(gfx::TPixelFormat::pf24bit);
    src = &converted;
  }
  try {
    mode_ = uint8_t(mode);
    size_ = n;
    origWidth_ = dib.Width(), origHeight_ = dib.Height();
    // The picture sits centred in the square: 300 x 200 in 512 gives offsets 106 and 156.
    offsetX_ = (n - origWidth_) / 2, offsetY_ = (n - origHeight_) / 2;
    const int planes = PlaneCount();
    for (int k = 0; k < planes; ++k) {
      TPlane& plane = planes_[k];
      if (!AllocateSquare(plane, n)) {
        Clear();
        return false;
      }
      // Starting at 1 keeps the division below from being by zero on an all-black plane.
      int largest = 1;
      for (int y = 0; y < origHeight_; ++y) {
        const uint8_t* p = src->ScanLine(y);
        TComplex* row = &plane[size_t(y + offsetY_) * n + offsetX_];
        for (int x = 0; x < origWidth_; ++x, p += 3) {
          // Planes red, green, blue from bytes blue, green, red.
          const int v = mode == ModeGray ? GrayOfBgr(p) : p[2 - k];
          largest = std::max(largest, v);
          row[x] = TComplex(float(v), 0);
        }
      }
      // Values into 0 ... 1, and the zero frequency moved to the centre by the alternating sign.
      for (int y = 0; y < origHeight_; ++y) {
        TComplex* row = &plane[size_t(y + offsetY_) * n + offsetX_];
        for (int x = 0; x < origWidth_; ++x) {
          const float v = row[x].real() / float(largest);
          // The sign (-1)^(x + y), taken on square coordinates, shifts the spectrum by N / 2 both
          // ways, putting the zero frequency at (N / 2, N / 2).
          row[x] = TComplex(((x + offsetX_ + y + offsetY_) & 1) ? -v : v, 0);
        }
      }
      Transform2D(plane, false, k, planes);
    }
  } catch (const std::bad_alloc&) {
    Clear();
    return false;
  }
  return true;
}

bool TOXFtImage::RenderSpectrum(gfx::TDib& out) const {
  const int n = size_;
  // Every path that leaves mode_ at ModeNone also leaves size_ at 0, so this yields a 0 x 0
  // picture.
  if (mode_ == ModeNone) {
    out = gfx::TDib(n, n, gfx::TPixelFormat::pf24bit);
    return true;
  }
  std::vector<float> v;
  if (!gfx::ImageSizeAllowed(n, n, 24) || !AllocateSquare(v, n)) return false;
  gfx::TDib dib(n, n, gfx::TPixelFormat::pf24bit);
  if (dib.Empty()) return false;
  for (int k = 0; k < PlaneCount(); ++k) {
    const TPlane& plane = planes_[k];
    float lo = 0, hi = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      const float m = std::sqrt(plane[i].real() * plane[i].real() + plane[i].imag() * plane[i].imag());
      // The log of the root of the magnitude compresses the range of the spectrum; a zero
      // magnitude maps to 0.
      v[i] = m > 0 ? std::log(std::sqrt(m)) : 0.0f;
      if (i == 0 || v[i] < lo) lo = v[i];
      if (i == 0 || v[i] > hi) hi = v[i];
    }
    if (lo >= -0.00001f && lo <= 0.00001f) lo = 0;
    // A flat plane gets scale 0 and so is rendered all 0; otherwise lo maps to 0 and hi to 255.
    const double scale = hi == lo ? 0 : 255.0 / (double(hi) - lo);
    for (int y = 0; y < n; ++y) {
      uint8_t* p = dib.ScanLine(y);
      const float* row = &v[size_t(y) * n];
      for (int x = 0; x < n; ++x, p += 3) {
        const uint8_t c = ClampByte(Trunc((row[x] - lo) * scale));
        if (mode_ == ModeGray)
          p[0] = p[1] = p[2] = c;
        else
          p[2 - k] = c;
      }
    }
  }
  out = std::move(dib);
  return true;
}

bool TOXFtImage::RenderInverse(gfx::TDib& out) const {
  if (mode_ == ModeNone) {
    out = gfx::TDib(origWidth_, origHeight_, gfx::TPixelFormat::pf24bit);
    return true;
  }
  // Nothing is written to `out` until every buffer is there: a refused inverse leaves the picture as it was.
  const int n = size_;
  TPlane work;
  std::vector<float> v;
  if (!AllocateSquare(work, n) || !AllocateSquare(v, n)) return false;
  gfx::TDib dib(origWidth_, origHeight_, gfx::TPixelFormat::pf24bit);
  if (dib.Empty()) return false;
  for (int k = 0; k < PlaneCount(); ++k) {
    // The inverse runs on a copy, so the stored transform stays for later zone clearing and
    // renders.
    std::copy(planes_[k].begin(), planes_[k].end(), work.begin());
    Transform2D(work, true, k, PlaneCount());
    float lo = 0, hi = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      // The absolute value removes the alternating sign put in by BuildFT; the imaginary part is
      // dropped.
      v[i] = std::abs(work[i].real());
      if (i == 0 || v[i] < lo) lo = v[i];
      if (i == 0 || v[i] > hi) hi = v[i];
    }
    // Each plane is stretched over its own minimum and maximum, so the output spans 0 to 255 per
    // channel rather than the source's levels.
    const double scale = hi == lo ? 0 : 255.0 / (double(hi) - lo);
    for (int y = 0; y < origHeight_; ++y) {
      uint8_t* p = dib.ScanLine(y);
      // Only the original picture's area is read back out of the padded square.
      const float* row = &v[size_t(y + offsetY_) * n + offsetX_];
      for (int x = 0; x < origWidth_; ++x, p += 3) {
        const uint8_t c = ClampByte(Trunc((row[x] - lo) * scale));
        if (mode_ == ModeGray)
          p[0] = p[1] = p[2] = c;
        else
          p[2 - k] = c;
      }
    }
  }
  out = std::move(dib);
  return true;
}

void TOXFtImage::ClearZone(int x1, int y1, int x2, int y2) {
  if (mode_ == ModeNone) return;
  const int last = size_ - 1;
  // After clamping, a zone with x1 > x2 or y1 > y2 clears nothing.
  x1 = std::clamp(x1, 0, last), x2 = std::clamp(x2, 0, last);
  y1 = std::clamp(y1, 0, last), y2 = std::clamp(y2, 0, last);
  for (int k = 0; k < PlaneCount(); ++k)
    for (int y = y1; y <= y2; ++y)
      for (int x = x1; x <= x2; ++x) planes_[k][size_t(y) * size_ + x] = TComplex();
}

void TOXFtImage::Assign(const TOXFtImage& source) {
  // Progress is not copied; the object keeps its own.
  if (&source == this) return;
  mode_ = source.mode_;
  size_ = source.size_;
  origWidth_ = source.origWidth_, origHeight_ = source.origHeight_;
  offsetX_ = source.offsetX_, offsetY_ = source.offsetY_;
  // All three planes are copied, so for a gray source planes 1 and 2 end up empty here too.
  for (int k = 0; k < 3; ++k) planes_[k] = source.planes_[k];
}

}  // namespace ox
