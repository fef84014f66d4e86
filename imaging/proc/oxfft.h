// The frequency-domain image: a picture's two-dimensional transform, its spectrum picture, zone clearing and
// the inverse back to pixels.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <vector>

#include "imaging/proc/oxprocregion.h"
#include "platform/gfx/Dib.h"

namespace ox {

class TOXFtImage {
 public:
  enum : uint8_t { ModeNone = 0, ModeColour = 1, ModeGray = 2 };

  // False (object left empty) when the source is 1 x 1 or empty, or too large to transform.
  bool BuildFT(const gfx::TDib& dib, int mode);
  // 24-bit N x N and OrigWidth x OrigHeight. False, and `dib` unchanged, when the size guard or the memory
  // refuses a buffer.
  bool RenderSpectrum(gfx::TDib& dib) const;
  bool RenderInverse(gfx::TDib& dib) const;
  void ClearZone(int x1, int y1, int x2, int y2);  // inclusive, clamped into 0 ... N-1
  void Assign(const TOXFtImage& source);

  uint8_t Mode() const { return mode_; }
  int Size() const { return size_; }
  int OrigWidth() const { return origWidth_; }
  int OrigHeight() const { return origHeight_; }
  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }

  TProcProgress Progress;  // may be empty

  // Largest side transformed: a colour transform of it takes three planes of 512 MiB, and the inverse one more.
  static constexpr int kMaxSize = 8192;

 private:
  using TPlane = std::vector<std::complex<float>>;
  void Clear();
  int PlaneCount() const { return mode_ == ModeColour ? 3 : mode_ == ModeGray ? 1 : 0; }
  // Rows then columns; `first` counts the planes already transformed in this call, for progress.
  void Transform2D(TPlane& plane, bool inverse, int first, int planes) const;

  uint8_t mode_ = ModeNone;
  int size_ = 0, origWidth_ = 0, origHeight_ = 0, offsetX_ = 0, offsetY_ = 0;
  TPlane planes_[3];  // red, green, blue (gray: only the first); row y from the top, N values a row
};

// One-dimensional in-place radix-2 transform of n = 2^k values, both ways scaled by 1 / sqrt(n):
// X[k] = sum x[j] exp(s 2 pi i j k / n) / sqrt(n), s = -1 forward, +1 inverse. False (data unchanged)
// when n is not a power of two of at least 2.
bool FFT1D(std::complex<float>* data, int n, bool inverse);
// The same on an n x n plane (rows of n values): every row, then every column; `afterColumn` (may be
// empty) hears of each column done.
bool FFT2D(std::complex<float>* data, int n, bool inverse, const std::function<void(int column)>& afterColumn = {});

}  // namespace ox
