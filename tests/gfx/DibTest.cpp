// TDib contract: row layout, resizing with the brush colour, format conversion, Assign.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "platform/gfx/Canvas.h"
#include "platform/gfx/Dib.h"
#include "platform/gfx/SizeGuard.h"

using namespace gfx;

TEST(Dib, RowsAreBottomUpAndPadded) {
  TDib d(5, 3, TPixelFormat::pf24bit);
  // Each 24-bit row takes 5 x 3 = 15 bytes, padded up to a multiple of four, giving 16.
  EXPECT_EQ(d.RowLength(), 16);
  // Rows are stored bottom-up: row 0 sits one row length above row 1, and the last row (2) starts
  // at Bits().
  EXPECT_EQ(d.ScanLine(1) - d.ScanLine(0), -16);
  EXPECT_EQ(d.ScanLine(2), d.Bits());
  TDib m(33, 2, TPixelFormat::pf1bit);
  // 33 one-bit pixels need 5 bytes, which pads to 8.
  EXPECT_EQ(m.RowLength(), 8);
  EXPECT_TRUE(m.Monochrome());
}

TEST(Dib, ResizeKeepsTopLeftAndFillsWithBrush) {
  TDib d(2, 2, TPixelFormat::pf24bit);
  d.SetPixelColor(0, 0, RGBColor(1, 2, 3));
  d.SetPixelColor(1, 1, RGBColor(4, 5, 6));
  d.Canvas().Brush.Color = RGBColor(9, 9, 9);
  // Growing keeps old pixels at the same coordinates; the new column and row take the brush
  // colour.
  d.SetSize(3, 3);
  EXPECT_EQ(d.GetPixelColor(0, 0), RGBColor(1, 2, 3));
  EXPECT_EQ(d.GetPixelColor(1, 1), RGBColor(4, 5, 6));
  EXPECT_EQ(d.GetPixelColor(2, 0), RGBColor(9, 9, 9));
  EXPECT_EQ(d.GetPixelColor(0, 2), RGBColor(9, 9, 9));
  // A zero side empties the picture whatever the other side is.
  d.SetSize(0, 3);
  EXPECT_TRUE(d.Empty());
}

TEST(Dib, ResizeOneBitKeepsBitsAndFillsPartialByte) {
  TDib d(3, 1, TPixelFormat::pf1bit);
  d.SetPixelColor(0, 0, 0xFFFFFF);
  d.Canvas().Brush.Color = 0xFFFFFF;
  // Pixels 3 to 7 share the first byte with old pixels, so the fill must reach into that partial
  // byte as well as whole new bytes like pixel 9, while old pixel 1 stays 0.
  d.SetWidth(10);
  EXPECT_EQ(d.GetPixelColor(0, 0), 0xFFFFFFu);
  EXPECT_EQ(d.GetPixelColor(1, 0), 0u);
  EXPECT_EQ(d.GetPixelColor(3, 0), 0xFFFFFFu);
  EXPECT_EQ(d.GetPixelColor(9, 0), 0xFFFFFFu);
}

TEST(Dib, FormatChangeConvertsContent) {
  struct Case { TPixelFormat f; TColor in, out; };
  // 15 bits keep 5 bits per channel, so 255 reads back as 248; 16 bits give green 6 bits, hence
  // 252; grey 200 becomes white at one bit.
  const Case cases[] = {
      {TPixelFormat::pf15bit, RGBColor(255, 255, 255), RGBColor(248, 248, 248)},
      {TPixelFormat::pf16bit, RGBColor(255, 255, 255), RGBColor(248, 252, 248)},
      {TPixelFormat::pf32bit, RGBColor(10, 20, 30), RGBColor(10, 20, 30)},
      {TPixelFormat::pf1bit, RGBColor(200, 200, 200), RGBColor(255, 255, 255)},
      {TPixelFormat::pf8bit, RGBColor(0, 0, 0), RGBColor(0, 0, 0)},
  };
  for (const auto& c : cases) {
    TDib d(3, 2, TPixelFormat::pf24bit);
    d.SetPixelColor(2, 1, c.in);
    d.SetPixelFormat(c.f);
    EXPECT_EQ(d.PixelFormat(), c.f);
    EXPECT_EQ(d.GetPixelColor(2, 1), c.out) << BitsOf(c.f);
  }
}

TEST(Dib, AssignCopiesEverything) {
  TDib a(4, 3, TPixelFormat::pf8bit);
  a.Palette()[7] = {1, 2, 3};
  a.ScanLine(2)[3] = 7;
  TDib b;
  b.Assign(a);
  EXPECT_EQ(b.Width(), 4);
  EXPECT_EQ(b.PixelFormat(), TPixelFormat::pf8bit);
  // Palette entry 7 placed at column 3 of row 2 reads back as its colour only if both palette and
  // pixels were copied.
  EXPECT_EQ(b.GetPixelColor(3, 2), RGBColor(1, 2, 3));
}

TEST(SizeGuard, RefusesEmptyAndHugePictures) {
  EXPECT_FALSE(ImageSizeAllowed(0, 10, 24));
  EXPECT_FALSE(ImageSizeAllowed(10, -1, 24));
  EXPECT_FALSE(ImageSizeAllowed(100000, 100000, 24));
  EXPECT_TRUE(ImageSizeAllowed(6000, 4000, 24));
  // The constructor applies the same size check, throwing rather than allocating.
  EXPECT_THROW(TDib(70000, 70000, TPixelFormat::pf24bit), std::length_error);
}

TEST(Dib, ResizeFillsNewAreaInEveryFormat) {
  const TPixelFormat formats[] = {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit,
                                  TPixelFormat::pf15bit, TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                  TPixelFormat::pf32bit};
  for (TPixelFormat f : formats) {
    TDib d(3, 2, f);
    d.SetPixelColor(2, 1, 0xFFFFFF);
    d.Canvas().Brush.Color = 0xFFFFFF;
    d.SetSize(7, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 7; ++x) {
        const bool old = x < 3 && y < 2;
        // White may not survive every format exactly, so the new area and the one set pixel are
        // compared with what that pixel reads back as; other old pixels stay 0.
        const TColor want = !old || (x == 2 && y == 1) ? d.GetPixelColor(2, 1) : 0u;
        EXPECT_EQ(d.GetPixelColor(x, y), want) << BitsOf(f) << " at " << x << "," << y;
      }
    // Guards against white having become 0, which would make the loop above pass trivially.
    EXPECT_NE(d.GetPixelColor(6, 2), 0u) << BitsOf(f);
  }
}

// New pixels are zero however their storage was found: a fresh block (large ones are mapped, not filled) or
// a block freed by an earlier picture.
TEST(Dib, NewPicturesStartZero) {
  for (int w : {16, 1500}) {  // 1500 x 1000 at 24 bits is past the size mapped on its own
    SCOPED_TRACE(w);
    auto allZero = [](TDib& d) { return std::all_of(d.Bits(), d.Bits() + d.ByteSize(), [](uint8_t b) { return b == 0; }); };
    {
      TDib used(w, 1000, TPixelFormat::pf24bit);
      EXPECT_TRUE(allZero(used));
      // Dirty the block so that a reused block would show through in the next picture.
      std::memset(used.Bits(), 0xAB, used.ByteSize());
    }
    TDib again(w, 1000, TPixelFormat::pf24bit);
    EXPECT_TRUE(allZero(again));
    std::memset(again.Bits(), 0xCD, again.ByteSize());
    // Assigning frees the larger block first, so the smaller picture may land in freed storage.
    again = TDib(w, 500, TPixelFormat::pf24bit);
    EXPECT_TRUE(allZero(again));
  }
}
