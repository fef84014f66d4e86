// The view's frames are the same bytes with one worker as with several, filtered or not, with and without
// alpha, at every picture size.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "ViewTestUtil.h"
#include "imaging/model/oxthreadpool.h"

using namespace vt;

namespace {

enum TKind { kRgb, kBits, kRgbAlpha, kRgbAlphaChess, kBitsAlpha };

struct TRenderCase {
  std::string name;
  TKind kind;
  int picW, picH;
  double zoom;
  ox::TResampleFilter filter;
  bool delayed;  // the filter delay still running: the nearest stretch draws
  ox::TOXBackgroundStyle style = ox::oxbsSolid;
  bool center = true;
};

gfx::TDib Picture(const TRenderCase& c) {
  const bool bits = c.kind == kBits || c.kind == kBitsAlpha;
  gfx::TDib d(c.picW, c.picH, bits ? gfx::TPixelFormat::pf1bit : gfx::TPixelFormat::pf24bit);
  std::mt19937 rng(unsigned(c.picW * 977 + c.picH));
  for (int y = 0; y < c.picH; ++y)
    for (int64_t b = 0; b < d.RowLength(); ++b) d.ScanLine(y)[b] = uint8_t((b * 7 + y * 13 + (rng() >> 26)) & 0xFF);
  return d;
}

class ParallelRender : public ViewFixture, public ::testing::WithParamInterface<TRenderCase> {
 protected:
  // The back buffer of a 41 x 29 view showing the case's picture.
  gfx::TDib Frame(const TRenderCase& c, const gfx::TDib& pic, int threads) {
    const ox::TOXThreadPool::TScopedPool pool(threads);
    // A new view each time, so that no zoom or scroll of the other run carries over.
    view.reset();
    SetUp();
    // Another frame first, so that a band reading a row not made yet finds other bytes there.
    Make(41, 29, Numbered(5, 3));
    Render();
    Make(41, 29, pic);
    view->SetCenter(c.center);
    view->SetBackgroundStyle(c.style);
    view->SetZoomFilter(c.filter);
    const bool alpha = c.kind == kRgbAlpha || c.kind == kRgbAlphaChess || c.kind == kBitsAlpha;
    view->SetEnableAlphaChannel(alpha);
    if (alpha) {
      view->SetAlphaBackground(c.kind == kRgbAlphaChess ? ox::oxabChessboard : ox::oxabBackground);
      ox::TOXMask& m = *view->AlphaMask();
      m.Allocate(pic.Width(), pic.Height(), 8);
      for (int y = 0; y < pic.Height(); ++y)
        for (int x = 0; x < pic.Width(); ++x) m.SetPixel(x, y, (x * 53 + y * 29) % 256);
      m.Full = false;
    }
    // From a zoom other than 100, so that the filter delay starts.
    view->SetZoomPercent(c.zoom + 1);
    view->SetZoomPercent(c.zoom);
    if (c.delayed) {
      EXPECT_GT(view->FilterDelay(), 0);
    }
    while (!c.delayed && view->FilterDelay() > 0) view->TimerTick();
    view->UpdateLayout();
    return Render();
  }
};

TEST_P(ParallelRender, OneWorkerAndSeveralPaintTheSameFrame) {
  const TRenderCase c = GetParam();
  const gfx::TDib pic = Picture(c);
  const gfx::TDib one = Frame(c, pic, 1), several = Frame(c, pic, 3);
  ASSERT_EQ(one.Width(), several.Width());
  ASSERT_EQ(one.Height(), several.Height());
  for (int y = 0; y < one.Height(); ++y)
    ASSERT_EQ(std::memcmp(one.ScanLine(y), several.ScanLine(y), size_t(one.Width()) * 3), 0) << "row " << y;
}

std::vector<TRenderCase> Cases() {
  using ox::rfLanczos3, ox::rfNone, ox::rfTriangle;
  std::vector<TRenderCase> cases;
  // Sizes: ordinary, one column, one row, and larger than the view so that only a part shows.
  constexpr int kPics[][2] = {{23, 17}, {1, 31}, {37, 1}, {90, 70}};
  constexpr double kZooms[] = {25, 50, 100, 175, 300};
  for (const auto& p : kPics)
    for (double z : kZooms) {
      const std::string at = std::to_string(p[0]) + "x" + std::to_string(p[1]) + "_" + std::to_string(int(z));
      cases.push_back({"Fast_" + at, kRgb, p[0], p[1], z, rfNone, false});
      cases.push_back({"Lanczos3_" + at, kRgb, p[0], p[1], z, rfLanczos3, false});
      cases.push_back({"Delayed_" + at, kRgb, p[0], p[1], z, rfLanczos3, true});
      cases.push_back({"BitsBox_" + at, kBits, p[0], p[1], z, rfTriangle, false});
      cases.push_back({"BitsFast_" + at, kBits, p[0], p[1], z, rfNone, false});
      cases.push_back({"Alpha_" + at, kRgbAlpha, p[0], p[1], z, rfNone, false});
      cases.push_back({"AlphaFiltered_" + at, kRgbAlpha, p[0], p[1], z, rfTriangle, false});
      cases.push_back({"AlphaChess_" + at, kRgbAlphaChess, p[0], p[1], z, rfNone, false});
      cases.push_back({"AlphaChessFiltered_" + at, kRgbAlphaChess, p[0], p[1], z, rfLanczos3, false});
      cases.push_back({"BitsAlpha_" + at, kBitsAlpha, p[0], p[1], z, rfNone, false});
      cases.push_back({"HatchedNotCentred_" + at, kRgb, p[0], p[1], z, rfNone, false, ox::oxbsDiagCross, false});
    }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Frames, ParallelRender, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TRenderCase>& i) { return i.param.name; });

}  // namespace
