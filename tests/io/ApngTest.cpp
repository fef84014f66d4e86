// Animated PNG frames from files laid out chunk by chunk: blend and dispose rules, a default image that
// stands apart, what a plain read still sees, cut and malformed files.
#include <gtest/gtest.h>
#include <zlib.h>

#include <array>
#include <string>
#include <vector>

#include "imaging/io/APNGFrames.h"
#include "imaging/io/PNGFilt.h"

using namespace ox;

namespace {

using TRgba = std::array<uint8_t, 4>;
constexpr TRgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255},
    kClear{0, 0, 0, 0};

void BE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

struct TApngWriter {
  std::vector<uint8_t> bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  uint32_t sequence = 0;

  void Chunk(const char* type, const std::vector<uint8_t>& data) {
    BE32(bytes, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), body.begin(), body.end());
    BE32(bytes, uint32_t(crc32(0, body.data(), uInt(body.size()))));
  }
  void Header(int w, int h, uint8_t colourType) {
    std::vector<uint8_t> d;
    BE32(d, uint32_t(w));
    BE32(d, uint32_t(h));
    d.insert(d.end(), {8, colourType, 0, 0, 0});
    Chunk("IHDR", d);
  }
  void Animation(uint32_t frames) {
    std::vector<uint8_t> d;
    BE32(d, frames);
    BE32(d, 0);
    Chunk("acTL", d);
  }
  void Control(int w, int h, int x, int y, uint16_t num, uint16_t den, uint8_t dispose, uint8_t blend) {
    std::vector<uint8_t> d;
    BE32(d, sequence++);
    for (int v : {w, h, x, y}) BE32(d, uint32_t(v));
    d.insert(d.end(), {uint8_t(num >> 8), uint8_t(num), uint8_t(den >> 8), uint8_t(den), dispose, blend});
    Chunk("fcTL", d);
  }
  // Rows of `bytesPerPixel` samples, each with filter 0, compressed.
  static std::vector<uint8_t> Compressed(const std::vector<uint8_t>& pixels, int w, int bytesPerPixel) {
    std::vector<uint8_t> raw;
    const size_t row = size_t(w * bytesPerPixel);
    for (size_t at = 0; at < pixels.size(); at += row) {
      raw.push_back(0);
      raw.insert(raw.end(), pixels.begin() + long(at), pixels.begin() + long(at + row));
    }
    uLongf n = compressBound(uLong(raw.size()));
    std::vector<uint8_t> out(n);
    compress(out.data(), &n, raw.data(), uLong(raw.size()));
    out.resize(n);
    return out;
  }
  void ImageData(const std::vector<uint8_t>& pixels, int w, int bytesPerPixel) {
    Chunk("IDAT", Compressed(pixels, w, bytesPerPixel));
  }
  void FrameData(const std::vector<uint8_t>& pixels, int w, int bytesPerPixel) {
    std::vector<uint8_t> d;
    BE32(d, sequence++);
    const std::vector<uint8_t> z = Compressed(pixels, w, bytesPerPixel);
    d.insert(d.end(), z.begin(), z.end());
    Chunk("fdAT", d);
  }
  void End() { Chunk("IEND", {}); }
};

std::vector<uint8_t> Pixels(std::initializer_list<TRgba> px) {
  std::vector<uint8_t> out;
  for (const TRgba& p : px) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A 4 x 3 RGBA canvas; the first frame is the default image.
//   0: red everywhere, 100 ms;
//   1: 2 x 2 at (1, 1) drawn over: blue, clear / blue at half alpha, green; cleared afterwards; 0 ms;
//   2: one white pixel at (0, 0) replacing; put back afterwards; 3/0 s (hundredths: 30 ms);
//   3: a clear row at the bottom drawn over (changes nothing).
std::vector<uint8_t> FourFrames(uint32_t announced = 4) {
  TApngWriter w;
  w.Header(4, 3, 6);
  w.Animation(announced);
  w.Control(4, 3, 0, 0, 1, 10, 0, 0);
  w.ImageData(Pixels({kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed, kRed}), 4, 4);
  w.Control(2, 2, 1, 1, 0, 0, 1, 1);
  w.FrameData(Pixels({kBlue, kClear, TRgba{0, 0, 255, 128}, kGreen}), 2, 4);
  w.Control(1, 1, 0, 0, 3, 0, 2, 0);
  w.FrameData(Pixels({kWhite}), 1, 4);
  w.Control(4, 1, 0, 2, 1, 10, 0, 1);
  w.FrameData(Pixels({kClear, kClear, kClear, kClear}), 4, 4);
  w.End();
  return w.bytes;
}

std::unique_ptr<TApngFrameSource> Open(const std::vector<uint8_t>& bytes) {
  return TApngFrameSource::Open(std::make_unique<TOXMemoryStream>(bytes));
}

// Alpha everywhere, colour where a pixel shows.
void ExpectCanvas(const TComposedFrame& f, const std::vector<TRgba>& expected, int frame) {
  ASSERT_EQ(f.bgra.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const uint32_t p = f.bgra[i];
    const TRgba ours{uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
    if (expected[i][3] == 0)
      EXPECT_EQ(ours[3], 0) << "frame " << frame << " pixel " << i;
    else
      EXPECT_EQ(ours, expected[i]) << "frame " << frame << " pixel " << i;
  }
}

TEST(Apng, FramesComposeByTheirBlendAndDisposeRules) {
  auto source = Open(FourFrames());
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->Complete());
  EXPECT_TRUE(source->DefaultImageIsFirstFrame());
  ASSERT_EQ(source->FrameCount(), 4);
  EXPECT_EQ(source->CanvasWidth(), 4);
  EXPECT_EQ(source->CanvasHeight(), 3);
  EXPECT_EQ(source->Info(0).delayMs, 100);
  EXPECT_EQ(source->Info(1).delayMs, 0);
  EXPECT_EQ(source->Info(2).delayMs, 30);
  const TRgba R = kRed, C = kClear;
  const std::vector<std::vector<TRgba>> expected = {
      {R, R, R, R, R, R, R, R, R, R, R, R},
      {R, R, R, R, R, kBlue, R, R, R, TRgba{127, 0, 128, 255}, kGreen, R},
      {kWhite, R, R, R, R, C, C, R, R, C, C, R},
      {R, R, R, R, R, C, C, R, R, C, C, R},
  };
  TFrameSequence frames(std::move(source));
  for (int i : {0, 1, 2, 3, 1, 0, 3}) {
    std::string reason;
    const TComposedFrame* f = frames.Frame(i, reason);
    ASSERT_NE(f, nullptr) << reason;
    ExpectCanvas(*f, expected[size_t(i)], i);
  }
}

// A palette picture whose default image (red) is not part of the animation; blue is transparent.
std::vector<uint8_t> PaletteWithDefaultApart() {
  TApngWriter w;
  w.Header(2, 2, 3);
  w.Animation(2);
  w.Chunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255});
  w.Chunk("tRNS", {255, 255, 0});
  w.ImageData({0, 0, 0, 0}, 2, 1);
  w.Control(2, 2, 0, 0, 5, 100, 0, 0);
  w.FrameData({1, 2, 2, 1}, 2, 1);
  w.Control(1, 1, 1, 0, 5, 100, 0, 1);
  w.FrameData({1}, 1, 1);
  w.End();
  return w.bytes;
}

TEST(Apng, ADefaultImageApartIsNoFrameAndAPlainReadStillSeesIt) {
  const std::vector<uint8_t> bytes = PaletteWithDefaultApart();
  auto source = Open(bytes);
  ASSERT_NE(source, nullptr);
  EXPECT_FALSE(source->DefaultImageIsFirstFrame());
  EXPECT_FALSE(source->Info(0).opaque);
  ASSERT_EQ(source->FrameCount(), 2);
  TFrameSequence frames(std::move(source));
  std::string reason;
  const TComposedFrame* first = frames.Frame(0, reason);
  ASSERT_NE(first, nullptr) << reason;
  ExpectCanvas(*first, {kGreen, kClear, kClear, kGreen}, 0);
  const TComposedFrame* second = frames.Frame(1, reason);
  ASSERT_NE(second, nullptr) << reason;
  ExpectCanvas(*second, {kGreen, kGreen, kClear, kGreen}, 1);

  // The PNG reader sees the default image and nothing of the animation.
  TOXMemoryStream stream(bytes);
  gfx::TDib dib;
  TIOParamsVals params;
  TOXMask mask;
  TProgressRec progress;
  ReadPNGStream(stream, &dib, params, &mask, false, progress);
  ASSERT_FALSE(progress.IsAborted());
  ASSERT_EQ(dib.Width(), 2);
  dib.SetPixelFormat(gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      const uint8_t* p = dib.ScanLine(y) + 3 * x;
      EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{0, 0, 255}));
    }
}

TEST(Apng, CutAndMalformedFilesKeepTheWholeFramesBeforeTheFault) {
  const std::vector<uint8_t> whole = FourFrames();
  int last = 4;
  for (size_t n = whole.size() - 1; n > 8; --n) {
    auto cut = Open(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
    const int count = cut ? cut->FrameCount() : 0;
    EXPECT_LE(count, last) << n;
    last = count;
    if (!cut) continue;
    EXPECT_FALSE(cut->Complete()) << n;
    TFrameSequence frames(std::move(cut));
    std::string reason;
    // A frame whose data is cut inside is told as a failure, never read past the end.
    frames.Frame(count - 1, reason);
  }
  EXPECT_EQ(last, 0);

  // More frames announced than there are; fewer announced than there are.
  auto more = Open(FourFrames(10));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->FrameCount(), 4);
  EXPECT_FALSE(more->Complete());
  auto fewer = Open(FourFrames(2));
  ASSERT_NE(fewer, nullptr);
  EXPECT_EQ(fewer->FrameCount(), 2);

  // A frame reaching outside the canvas ends the animation before it.
  TApngWriter w;
  w.Header(2, 2, 6);
  w.Animation(2);
  w.Control(2, 2, 0, 0, 1, 10, 0, 0);
  w.ImageData(Pixels({kRed, kRed, kRed, kRed}), 2, 4);
  w.Control(2, 2, 1, 0, 1, 10, 0, 0);
  w.FrameData(Pixels({kRed, kRed, kRed, kRed}), 2, 4);
  w.End();
  auto outside = Open(w.bytes);
  ASSERT_NE(outside, nullptr);
  EXPECT_EQ(outside->FrameCount(), 1);
  EXPECT_FALSE(outside->Complete());

  // A plain PNG is no animation.
  TApngWriter still;
  still.Header(1, 1, 6);
  still.ImageData(Pixels({kRed}), 1, 4);
  still.End();
  EXPECT_EQ(Open(still.bytes), nullptr);
}

}  // namespace
