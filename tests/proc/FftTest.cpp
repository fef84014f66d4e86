// The frequency-domain image: the transform's normalisation and sign, agreement with FFTW3, round trips,
// the spectrum picture and zone clearing.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "ProcTestUtil.h"
#include "imaging/proc/oxfft.h"

#ifdef VANTREL_HAVE_FFTW3
#include <fftw3.h>
#endif

using namespace ox;
using TComplex = std::complex<float>;

TEST(FftTest, ScaleAndSignOnAnImpulseAndACosine) {
  const int n = 16;
  const float root = std::sqrt(float(n));
  // An impulse at 1: X[k] = exp(-2 pi i k / n) / sqrt(n) forward, exp(+...) inverse.
  for (bool inverse : {false, true}) {
    std::vector<TComplex> x(n);
    x[1] = 1;
    ASSERT_TRUE(FFT1D(x.data(), n, inverse));
    for (int k = 0; k < n; ++k) {
      const double a = (inverse ? 2 : -2) * std::numbers::pi * k / n;
      EXPECT_NEAR(x[k].real(), std::cos(a) / root, 1e-6) << k;
      EXPECT_NEAR(x[k].imag(), std::sin(a) / root, 1e-6) << k;
    }
  }
  // cos(2 pi 3 j / n): sqrt(n) / 2 at 3 and n - 3, nothing elsewhere.
  std::vector<TComplex> c(n);
  for (int j = 0; j < n; ++j) c[j] = float(std::cos(2 * std::numbers::pi * 3 * j / n));
  ASSERT_TRUE(FFT1D(c.data(), n, false));
  for (int k = 0; k < n; ++k) {
    EXPECT_NEAR(c[k].real(), k == 3 || k == n - 3 ? root / 2 : 0, 1e-5) << k;
    EXPECT_NEAR(c[k].imag(), 0, 1e-5) << k;
  }
  std::vector<TComplex> odd(6, 1.0f);
  EXPECT_FALSE(FFT1D(odd.data(), 6, false));
  EXPECT_FALSE(FFT1D(odd.data(), 1, false));
  EXPECT_EQ(odd[0], 1.0f);
}

TEST(FftTest, AgreesWithFftw) {
#ifndef VANTREL_HAVE_FFTW3
  GTEST_SKIP() << "FFTW3 was not found at configure time (libfftw3-dev)";
#else
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> value(-1, 1);
  for (int n = 2; n <= 4096; n *= 2) {
    std::vector<TComplex> ours(n);
    for (TComplex& v : ours) v = {value(rng), value(rng)};
    for (bool inverse : {false, true}) {
      std::vector<TComplex> in(ours), out(n), mine(ours);
      fftwf_plan plan = fftwf_plan_dft_1d(n, reinterpret_cast<fftwf_complex*>(in.data()),
                                          reinterpret_cast<fftwf_complex*>(out.data()),
                                          inverse ? FFTW_BACKWARD : FFTW_FORWARD, FFTW_ESTIMATE);
      in = ours;  // planning may write its arrays
      fftwf_execute(plan);
      fftwf_destroy_plan(plan);
      ASSERT_TRUE(FFT1D(mine.data(), n, inverse));
      // FFTW leaves its result unscaled.
      const float scale = 1 / std::sqrt(float(n));
      double worst = 0;
      for (int k = 0; k < n; ++k) worst = std::max(worst, double(std::abs(mine[k] - out[k] * scale)));
      EXPECT_LT(worst, 2e-5 * std::log2(n)) << "n = " << n << (inverse ? " inverse" : " forward");
    }
  }
#endif
}

TEST(FtImageTest, RoundTripPlacementAndRefusals) {
  // Every channel spans 0 ... 255, so the stretch of the inverse leaves the values in place.
  const gfx::TDib src = proctest::Make24(3, 5, [](int x, int y) {
    const int i = y * 3 + x;
    return gfx::RGBColor(uint8_t(i * 255 / 14), uint8_t(255 - i * 17), uint8_t(i % 2 ? 255 : i * 9));
  });
  for (int mode : {TOXFtImage::ModeColour, TOXFtImage::ModeGray}) {
    TOXFtImage ft;
    ASSERT_TRUE(ft.BuildFT(src, mode));
    EXPECT_EQ(ft.Size(), 8);
    EXPECT_EQ(ft.OffsetX(), 2);
    EXPECT_EQ(ft.OffsetY(), 1);
    gfx::TDib back;
    ft.RenderInverse(back);
    ASSERT_EQ(back.Width(), 3);
    ASSERT_EQ(back.Height(), 5);
    if (mode == TOXFtImage::ModeGray) continue;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x) {
        const uint8_t* a = src.ScanLine(y) + x * 3;
        const uint8_t* b = back.ScanLine(y) + x * 3;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(b[c], a[c], 1) << x << "," << y << " channel " << c;
      }
  }
  TOXFtImage ft;
  EXPECT_FALSE(ft.BuildFT(proctest::Uniform(1, 1, 0xFFFFFF), TOXFtImage::ModeColour));
  EXPECT_FALSE(ft.BuildFT(gfx::TDib(), TOXFtImage::ModeGray));
  EXPECT_EQ(ft.Mode(), TOXFtImage::ModeNone);
  EXPECT_EQ(ft.Size(), 0);
  EXPECT_TRUE(ft.BuildFT(proctest::Uniform(1, 2, 0xFFFFFF), TOXFtImage::ModeGray));
  EXPECT_EQ(ft.Size(), 2);
}

TEST(FtImageTest, UniformSpectrumHasOnlyTheCentre) {
  TOXFtImage ft;
  ASSERT_TRUE(ft.BuildFT(proctest::Uniform(8, 8, 0x305070), TOXFtImage::ModeColour));
  gfx::TDib spectrum;
  ft.RenderSpectrum(spectrum);
  ASSERT_EQ(spectrum.Width(), 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      EXPECT_EQ(spectrum.GetPixelColor(x, y), x == 4 && y == 4 ? 0xFFFFFFu : 0u) << x << "," << y;
}

TEST(FtImageTest, ClearedZoneRemovesExactlyThatBand) {
  // 128 + 60 cos(pi x / 2) + 40 cos(pi y): a grating of 4 cycles across and one at the row Nyquist rate.
  const gfx::TDib grating = proctest::Make24(16, 16, [](int x, int y) {
    const int v = 128 + (x % 4 == 0 ? 60 : x % 4 == 2 ? -60 : 0) + (y % 2 ? -40 : 40);
    return gfx::RGBColor(uint8_t(v), uint8_t(v), uint8_t(v));
  });
  struct Case {
    std::vector<std::array<int, 4>> zones;
    int (*expected)(int x, int y);
  } cases[] = {
      // The row-rate grating sits on row 0 (its frequency wraps there); the across one stays.
      {{{0, 0, 15, 0}}, [](int x, int) { return x % 4 == 0 ? 255 : x % 4 == 2 ? 0 : 127; }},
      // The across grating at columns 4 and 12 of the centre row; the row-rate one stays.
      {{{0, 7, 7, 9}, {9, 7, 15, 9}}, [](int, int y) { return y % 2 ? 0 : 255; }},
      // A rectangle reaching past the square is clamped into it: everything goes.
      {{{-9, -9, 99, 99}}, [](int, int) { return 0; }},
  };
  for (const Case& c : cases) {
    TOXFtImage ft;
    ASSERT_TRUE(ft.BuildFT(grating, TOXFtImage::ModeGray));
    TOXFtImage kept;
    kept.Assign(ft);
    for (const auto& z : c.zones) ft.ClearZone(z[0], z[1], z[2], z[3]);
    gfx::TDib out;
    ft.RenderInverse(out);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) EXPECT_NEAR(out.ScanLine(y)[x * 3], c.expected(x, y), 1) << x << "," << y;
    // The copy taken before keeps the whole spectrum.
    kept.RenderInverse(out);
    EXPECT_NEAR(out.ScanLine(0)[0], 255, 1);
    EXPECT_NEAR(out.ScanLine(1)[2 * 3], 0, 1);
  }
}

// A colour transform of 4 x 4 reports after each column of each plane trunc((column + plane x 4) x 100 / 12):
// 0, 8, 16, 25 for red, 33 ... 58 for green, 66 ... 91 for blue.
TEST(FtImageTest, ProgressCountsTheColumnsOfEveryPlane) {
  gfx::TDib d(4, 4, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) d.SetPixelColor(x, y, gfx::RGBColor(uint8_t(x * 60), uint8_t(y * 50), 90));
  TOXFtImage ft;
  std::vector<int> reported;
  ft.Progress = [&](int percent) { reported.push_back(percent); };
  ASSERT_TRUE(ft.BuildFT(d, TOXFtImage::ModeColour));
  EXPECT_EQ(reported, (std::vector<int>{0, 8, 16, 25, 33, 41, 50, 58, 66, 75, 83, 91}));
  reported.clear();
  ASSERT_TRUE(ft.BuildFT(d, TOXFtImage::ModeGray));
  EXPECT_EQ(reported, (std::vector<int>{0, 25, 50, 75}));
}
