// TOXPlainHolder: a picture with its alpha plane, background and resolution but no view, for loads and edits
// that keep transparency off screen (the command line, pictures decoded ahead on workers).
#pragma once

#include <algorithm>

#include "imaging/model/oxholder.h"

namespace ox {

class TOXPlainHolder : public TOXImageHolder {
 public:
  gfx::TDib Picture;
  TOXMask Alpha;
  gfx::TColor Background = 0;
  int DpiX = kDefaultScreenDpi, DpiY = kDefaultScreenDpi;
  // What a picture without a resolution of its own takes.
  int ScreenDpiX = kDefaultScreenDpi, ScreenDpiY = kDefaultScreenDpi;

  gfx::TDib* HolderBitmap() override { return &Picture; }
  TOXMask* HolderAlphaMask() override { return &Alpha; }
  gfx::TColor HolderBackground() const override { return Background; }
  void SetHolderBackground(gfx::TColor c) override { Background = c; }
  int HolderDpiX() const override { return DpiX; }
  int HolderDpiY() const override { return DpiY; }
  void SetHolderResolution(int x, int y) override { DpiX = x, DpiY = y; }
  int HolderScreenDpiX() const override { return ScreenDpiX; }
  int HolderScreenDpiY() const override { return ScreenDpiY; }
  void HolderImageChanged() override {}
  // True when some pixel is not fully opaque.
  bool HasTransparency() const {
    if (Alpha.BitsPerPixel != 8 || Alpha.Data.empty() || Alpha.Full) return false;
    for (int y = 0; y < Alpha.Height; ++y) {
      const uint8_t* row = Alpha.Row(y);
      if (std::any_of(row, row + Alpha.Width, [](uint8_t a) { return a != 255; })) return true;
    }
    return false;
  }
};

}  // namespace ox
