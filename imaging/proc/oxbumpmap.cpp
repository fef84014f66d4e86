// BumpMap: the picture's relief lit by a coloured spot light, looked up in a 256 x 256 light table.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imaging/model/Rounding.h"
#include "imaging/model/oxrowbands.h"
#include "imaging/model/oxutils.h"
#include "imaging/proc/oxeffects.h"

namespace ox {

namespace {

using TLightTable = std::array<uint8_t, 256 * 256>;

const TLightTable& LightTable() {
  static const TLightTable table = [] {
    TLightTable t{};
    for (int i = 0; i < 256; ++i)
      for (int j = 0; j < 256; ++j) {
        const double u = (i - 128) / 128.0, v = (j - 128) / 128.0;
        const int64_t l = Trunc(std::max(1 - std::sqrt(u * u + v * v), 0.0) * 256);
        t[i * 256 + j] = uint8_t(std::min<int64_t>(l, 255));
      }
    return t;
  }();
  return table;
}

}  // namespace

bool BumpMap(gfx::TDib& dib, int x1, int y1, int x2, int y2, int lightX, int lightY, int lightWidth,
             int lightHeight, gfx::TColor colour, int sourcePercent, const TProcProgress& progress) {
  if (dib.PixelFormat() != gfx::TPixelFormat::pf24bit || lightWidth == 0 || lightHeight == 0) return false;
  // Inclusive limits, kept inside the picture so that no neighbour read leaves it.
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  const int X2 = std::min(x2, dib.Width()) - 1, Y2 = std::min(y2, dib.Height()) - 1;
  if (x1 > X2 || y1 > Y2) return false;
  const int w = X2 - x1 + 1, h = Y2 - y1 + 1;

  std::vector<uint8_t> gray(size_t(w) * h);
  for (int y = 0; y < h; ++y) {
    const uint8_t* p = dib.ScanLine(y1 + y) + size_t(x1) * 3;
    for (int x = 0; x < w; ++x, p += 3) gray[size_t(y) * w + x] = uint8_t(GrayOfBgr(p));
  }
  // The light's column term depends on x only, its row term on y only. Beyond +-4096 every index clamps
  // alike, so far lights cannot overflow the sum.
  auto term = [](double offset, int extent) { return int(std::clamp<int64_t>(Trunc(offset / extent * 128), -4096, 4096)); };
  std::vector<int> colTerm(w);
  for (int x = 0; x < w; ++x) colTerm[x] = term(double(x1 + x) - lightX, lightWidth);

  const TLightTable& table = LightTable();
  // The output of every channel for every (light level, source byte): c sp / 100 + light k / 255, rounded.
  std::vector<uint8_t> out(size_t(3) * 256 * 256);
  const uint8_t k[3] = {gfx::BlueOf(colour), gfx::GreenOf(colour), gfx::RedOf(colour)};
  for (int ch = 0; ch < 3; ++ch)
    for (int L = 0; L < 256; ++L) {
      const double light = L * (100.0 - sourcePercent) / 100.0;
      const double lit = light * k[ch] / 255;
      uint8_t* row = &out[(size_t(ch) * 256 + L) * 256];
      for (int c = 0; c < 256; ++c) row[c] = ClampByte(Round(double(c) * sourcePercent / 100.0 + lit));
    }
  const uint8_t* outB = &out[0];
  const uint8_t* outG = &out[size_t(256) * 256];
  const uint8_t* outR = &out[size_t(2) * 256 * 256];
  const double rows = Y2 - y1 + 0.5;
  std::function<void(int)> afterRow;
  if (progress) afterRow = [&](int y) { progress(int(Trunc((y + 1) * 100 / rows))); };
  ForRowBands(h, w, [&](int b0, int b1, TRowMarks& marks) {
    for (int y = b0; y < b1; ++y) {
      const uint8_t* up = &gray[size_t(std::max(y - 1, 0)) * w];
      const uint8_t* mid = &gray[size_t(y) * w];
      const uint8_t* down = &gray[size_t(std::min(y + 1, h - 1)) * w];
      const int rowTerm = term(double(y1 + y) - lightY, lightHeight);
      uint8_t* p = dib.ScanLine(y1 + y) + size_t(x1) * 3;
      for (int x = 0; x < w; ++x, p += 3) {
        const int gx = mid[std::min(x + 1, w - 1)] - mid[std::max(x - 1, 0)];
        const int gy = down[x] - up[x];
        const int i = ClampByte(gx - colTerm[x] + 128), j = ClampByte(gy - rowTerm + 128);
        const size_t L = size_t(table[i * 256 + j]) * 256;
        p[0] = outB[L + p[0]];
        p[1] = outG[L + p[1]];
        p[2] = outR[L + p[2]];
      }
      marks.Done(y);
    }
  }, afterRow);
  return true;
}

}  // namespace ox
