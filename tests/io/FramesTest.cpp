// Animated GIF playback frames: composition against ImageMagick's coalesced frames, the delay rule, restart
// points, the bounded frame store, cut and oversized files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/io/GIFFrames.h"
#include "imaging/io/oxframes.h"
#include "tests/io/CodecTestUtil.h"

using namespace ox;
using codectest::HaveTool;
using codectest::ReadFile;
using codectest::Shell;
using codectest::WriteFile;

namespace {

#define NEED_CONVERT() \
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick's convert is not installed"

// Runs ImageMagick's convert; the grouping parentheses of `args` are escaped for the shell.
int RunConvert(const std::string& args) {
  std::string escaped;
  for (char c : args) {
    if (c == '(' || c == ')') escaped += '\\';
    escaped += c;
  }
  return std::system(("convert " + escaped + " 2>/dev/null").c_str());
}

std::unique_ptr<TGifFrameSource> OpenBytes(const std::vector<uint8_t>& bytes) {
  return TGifFrameSource::Open(std::make_unique<TOXMemoryStream>(bytes));
}

// The coalesced frames as RGBA, one vector per frame.
std::vector<std::vector<uint8_t>> Coalesced(const std::string& gif, int width, int height) {
  bool ok = false;
  std::vector<uint8_t> all = Shell("convert '" + gif + "' -coalesce rgba:-", &ok);
  std::vector<std::vector<uint8_t>> frames;
  const size_t frameBytes = size_t(width) * height * 4;
  if (!ok || frameBytes == 0) return frames;
  for (size_t at = 0; at + frameBytes <= all.size(); at += frameBytes)
    frames.emplace_back(all.begin() + long(at), all.begin() + long(at + frameBytes));
  return frames;
}

// Equal alpha everywhere and equal colour where a pixel shows; the first difference as text.
std::string Difference(const TComposedFrame& ours, const std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i < ours.bgra.size(); ++i) {
    const uint32_t p = ours.bgra[i];
    const uint8_t mine[4] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p), uint8_t(p >> 24)};
    const uint8_t* theirs = &rgba[i * 4];
    const bool same = mine[3] == theirs[3] && (mine[3] == 0 || std::equal(mine, mine + 3, theirs));
    if (!same) {
      char text[160];
      std::snprintf(text, sizeof text, "pixel (%d, %d): ours %d,%d,%d,%d, convert's %d,%d,%d,%d",
                    int(i % size_t(ours.width)), int(i / size_t(ours.width)), mine[0], mine[1], mine[2], mine[3],
                    theirs[0], theirs[1], theirs[2], theirs[3]);
      return text;
    }
  }
  return {};
}

struct TRecipe {
  const char* name;
  const char* convertArgs;  // the frames, written to the output named after them
};

// A 16 x 12 canvas in every recipe.
const TRecipe kRecipes[] = {
    {"disposal none with frames smaller than the canvas",
     "-size 16x12 xc:red -dispose none ( -size 6x4 xc:blue -set page +3+2 ) ( -size 5x3 xc:lime -set page +9+8 )"},
    {"disposal background",
     "-size 16x12 xc:red ( -size 6x4 xc:blue -set page +3+2 -set dispose background ) "
     "( -size 4x4 xc:yellow -set page +1+1 )"},
    {"disposal previous",
     "-size 16x12 xc:red ( -size 6x4 xc:blue -set page +3+2 -set dispose previous ) "
     "( -size 4x4 xc:yellow -set page +5+3 -set dispose previous ) ( -size 2x2 xc:white -set page +0+0 )"},
    {"transparent pixels over the frames below",
     "-size 16x12 xc:none -fill red -draw \"rectangle 2,2 12,8\" -dispose none "
     "( -size 8x6 xc:none -fill blue -draw \"point 1,1 point 3,2 rectangle 4,4 6,5\" -set page +4+3 ) "
     "( -size 5x5 xc:none -fill lime -draw \"point 0,0 point 4,4\" -set page +10+6 -set dispose background ) "
     "( -size 3x3 xc:white -set page +11+7 )"},
    {"local palettes",
     "-size 16x12 gradient:red-blue ( -size 10x8 gradient:lime-yellow -set page +2+2 ) "
     "( -size 12x6 plasma:fractal -seed 7 -set page +4+6 )"},
    {"interlaced frames", "-interlace GIF -size 16x12 gradient:red-white ( -size 9x11 gradient:blue-black -set page +7+1 )"},
    {"a frame reaching past the canvas", "-size 16x12 xc:red -dispose none ( -size 20x20 gradient:blue-lime -set page +10+6 )"},
    {"an interlaced frame reaching past the canvas",
     "-interlace GIF -size 16x12 xc:red ( -size 20x20 gradient:blue-lime -set page +3+5 )"},
};

class GifComposition : public ::testing::TestWithParam<TRecipe> {};

TEST_P(GifComposition, MatchesCoalescedFrames) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  const std::string gif = dir / "a.gif";
  ASSERT_EQ(RunConvert(std::string(GetParam().convertArgs) + " -loop 0 '" + gif + "'"), 0);
  auto source = TGifFrameSource::Open(gif);
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->Complete());
  ASSERT_EQ(source->CanvasWidth(), 16);
  ASSERT_EQ(source->CanvasHeight(), 12);
  const auto expected = Coalesced(gif, 16, 12);
  ASSERT_EQ(source->FrameCount(), int(expected.size()));
  ASSERT_GE(expected.size(), 2u);
  TFrameSequence frames(std::move(source));
  // Forward, then backward (through restarts and the store), then forward again.
  std::vector<int> order;
  for (int i = 0; i < frames.FrameCount(); ++i) order.push_back(i);
  for (int i = frames.FrameCount() - 1; i >= 0; --i) order.push_back(i);
  for (int i : order) {
    std::string reason;
    const TComposedFrame* f = frames.Frame(i, reason);
    ASSERT_NE(f, nullptr) << reason;
    EXPECT_EQ(Difference(*f, expected[size_t(i)]), "") << "frame " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Recipes, GifComposition, ::testing::ValuesIn(kRecipes),
                         [](const ::testing::TestParamInfo<TRecipe>& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c) n += std::isalnum(uint8_t(*c)) ? *c : '_';
                           return n;
                         });

TEST(GifFrames, DelaysAndTheTinyDelayRule) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  const std::string gif = dir / "d.gif";
  ASSERT_EQ(RunConvert("-delay 0 -size 4x4 xc:red -delay 1 xc:blue -delay 25 xc:lime '" + gif + "'"), 0);
  auto source = TGifFrameSource::Open(gif);
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->FrameCount(), 3);
  EXPECT_EQ(source->Info(0).delayMs, 0);
  EXPECT_EQ(source->Info(1).delayMs, 10);
  EXPECT_EQ(source->Info(2).delayMs, 250);
  EXPECT_EQ(PlaybackDelay(0), 100);
  EXPECT_EQ(PlaybackDelay(10), 100);
  EXPECT_EQ(PlaybackDelay(20), 20);
  EXPECT_EQ(PlaybackDelay(250), 250);
}

// Three whole-canvas frames of one colour each, the middle one opaque and the others with a transparent pixel.
std::string MakeThreeFrames(const testsupport::TTempDir& dir) {
  const std::string gif = dir / "three.gif";
  const std::string clearCorner = " -alpha set -fill none -draw \"color 0,0 point\" ";
  RunConvert("-size 8x8 xc:red" + clearCorner + "-dispose none -size 8x8 xc:blue ( -size 8x8 xc:lime" + clearCorner +
             ") ( -size 8x8 xc:white" + clearCorner + ") -loop 0 '" + gif + "'");
  return gif;
}

TEST(GifFrames, ACutFileEndsWithTheFramesRead) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  const std::vector<uint8_t> whole = ReadFile(MakeThreeFrames(dir));
  auto full = OpenBytes(whole);
  ASSERT_NE(full, nullptr);
  ASSERT_EQ(full->FrameCount(), 4);
  int last = 4;
  // Cut at every length from the end backwards: the count never grows, the frames kept always compose.
  for (size_t n = whole.size() - 1; n > 13; --n) {
    auto cut = OpenBytes(std::vector<uint8_t>(whole.begin(), whole.begin() + long(n)));
    if (!cut) {
      last = 0;
      continue;
    }
    EXPECT_FALSE(cut->Complete()) << n;
    EXPECT_LE(cut->FrameCount(), last) << n;
    last = cut->FrameCount();
    TFrameSequence frames(std::move(cut));
    std::string reason;
    EXPECT_NE(frames.Frame(frames.FrameCount() - 1, reason), nullptr) << n << ": " << reason;
  }
  EXPECT_EQ(last, 0);
}

TEST(GifFrames, RestartPointsAndTheBoundedStore) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  const std::string gif = MakeThreeFrames(dir);
  auto source = TGifFrameSource::Open(gif);
  ASSERT_NE(source, nullptr);
  ASSERT_FALSE(source->Info(0).opaque);
  ASSERT_TRUE(source->Info(1).opaque);
  TFrameComposer composer(*source);
  EXPECT_EQ(composer.RestartPoint(0), 0);
  EXPECT_EQ(composer.RestartPoint(1), 1);  // an opaque frame over the whole canvas
  EXPECT_EQ(composer.RestartPoint(3), 1);  // the frames after it draw over it

  const int64_t oneFrame = 8 * 8 * 4;
  TFrameSequence frames(std::move(source), oneFrame * 2);
  std::string reason;
  for (int i : {0, 1, 2, 3, 2, 0, 3}) {
    ASSERT_NE(frames.Frame(i, reason), nullptr) << reason;
    EXPECT_LE(frames.CachedBytes(), oneFrame * 2);
  }
  EXPECT_EQ(frames.CachedFrames(), 2);
  // The transparent corner shows the frame below: white over lime over blue.
  const TComposedFrame* f = frames.Frame(3, reason);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->bgra[0], 0xFF0000FFu);
  EXPECT_EQ(f->bgra[1], 0xFFFFFFFFu);
}

TEST(GifFrames, PicturesHaveTheCanvasAndItsTransparency) {
  NEED_CONVERT();
  testsupport::TTempDir dir;
  const std::string gif = dir / "t.gif";
  ASSERT_EQ(RunConvert("-size 6x4 xc:none ( -size 2x2 xc:red -set page +1+1 ) -loop 0 '" + gif + "'"), 0);
  TFrameSequence frames(TGifFrameSource::Open(gif));
  std::string reason;
  const TComposedFrame* f = frames.Frame(1, reason);
  ASSERT_NE(f, nullptr) << reason;
  gfx::TDib dib;
  TOXMask mask;
  TFrameSequence::ToPicture(*f, dib, mask);
  EXPECT_EQ(dib.Width(), 6);
  EXPECT_EQ(dib.Height(), 4);
  EXPECT_EQ(dib.PixelFormat(), gfx::TPixelFormat::pf24bit);
  EXPECT_EQ(mask.GetPixel(0, 0), 0);
  EXPECT_EQ(mask.GetPixel(1, 1), 255);
  EXPECT_EQ(dib.ScanLine(1)[3 * 1 + 2], 255);  // red
}

// Header, no global table, one image descriptor of the given size with a one-pixel LZW stream.
std::vector<uint8_t> HandMadeGif(uint16_t screenW, uint16_t screenH, uint16_t frameW, uint16_t frameH) {
  std::vector<uint8_t> b = {'G', 'I', 'F', '8', '9', 'a', uint8_t(screenW), uint8_t(screenW >> 8), uint8_t(screenH),
                            uint8_t(screenH >> 8), 0, 0, 0};
  const uint8_t frame[] = {',', 0, 0, 0, 0, uint8_t(frameW), uint8_t(frameW >> 8), uint8_t(frameH),
                           uint8_t(frameH >> 8), 0, 2, 2, 0x4C, 0x01, 0};
  b.insert(b.end(), frame, frame + sizeof frame);
  b.push_back(';');
  return b;
}

TEST(GifFrames, SizesBeyondTheGuardAreRefused) {
  // A canvas too large to hold: nothing to play.
  EXPECT_EQ(OpenBytes(HandMadeGif(65535, 65535, 1, 1)), nullptr);
  // One that could be held as a still, but not composed a few times over: shown as a still.
  EXPECT_EQ(OpenBytes(HandMadeGif(16000, 8000, 1, 1)), nullptr);
  // A frame too large is left out; the file is then not whole.
  auto source = OpenBytes(HandMadeGif(4, 4, 65535, 65535));
  EXPECT_EQ(source, nullptr);
  // A frame far larger than a small screen is decoded no further than the screen.
  auto huge = OpenBytes(HandMadeGif(2, 2, 12000, 12000));
  ASSERT_NE(huge, nullptr);
  EXPECT_EQ(huge->Info(0).width, 2);
  EXPECT_EQ(huge->Info(0).height, 2);
  TFramePixels pixels;
  std::string reason;
  ASSERT_TRUE(huge->Decode(0, pixels, reason)) << reason;
  EXPECT_EQ(pixels.bgra.size(), 4u);
  auto small = OpenBytes(HandMadeGif(4, 4, 1, 1));
  ASSERT_NE(small, nullptr);
  EXPECT_TRUE(small->Complete());
  EXPECT_EQ(small->FrameCount(), 1);
  // A screen of no size takes the frames' extent.
  auto zero = OpenBytes(HandMadeGif(0, 0, 3, 2));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(zero->CanvasWidth(), 3);
  EXPECT_EQ(zero->CanvasHeight(), 2);
}

}  // namespace
