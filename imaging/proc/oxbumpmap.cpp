// BumpMap: the picture's relief lit by a coloured spot light, looked up in a 256 x 256 light table.
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "imaging/model/Rounding.h"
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
  // The light's column term depends on x only, its row term on y only.
  std::vector<int> colTerm(w);
  for (int x = 0; x < w; ++x) colTerm[x] = int(Trunc(double(x1 + x - lightX) / lightWidth * 128));

  const TLightTable& table = LightTable();
  const double src = sourcePercent / 100.0, dim = (100 - sourcePercent) / 100.0;
  const double kb = gfx::BlueOf(colour) / 255.0, kg = gfx::GreenOf(colour) / 255.0, kr = gfx::RedOf(colour) / 255.0;
  const double rows = Y2 - y1 + 0.5;
  for (int y = 0; y < h; ++y) {
    const uint8_t* up = &gray[size_t(std::max(y - 1, 0)) * w];
    const uint8_t* mid = &gray[size_t(y) * w];
    const uint8_t* down = &gray[size_t(std::min(y + 1, h - 1)) * w];
    const int rowTerm = int(Trunc(double(y1 + y - lightY) / lightHeight * 128));
    uint8_t* p = dib.ScanLine(y1 + y) + size_t(x1) * 3;
    for (int x = 0; x < w; ++x, p += 3) {
      const int gx = mid[std::min(x + 1, w - 1)] - mid[std::max(x - 1, 0)];
      const int gy = down[x] - up[x];
      const int i = ClampByte(gx - colTerm[x] + 128), j = ClampByte(gy - rowTerm + 128);
      const double light = table[i * 256 + j] * dim;
      p[0] = ClampByte(Round(p[0] * src + light * kb));
      p[1] = ClampByte(Round(p[1] * src + light * kg));
      p[2] = ClampByte(Round(p[2] * src + light * kr));
    }
    if (progress) progress(int(Trunc((y + 1) * 100 / rows)));
  }
  return true;
}

}  // namespace ox
