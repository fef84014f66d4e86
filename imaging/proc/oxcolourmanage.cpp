// ApplyColourTransform and ConvertFromProfile: a transform shared by the pool's bands, row by row.
#include "imaging/proc/oxcolourmanage.h"

#include "imaging/model/oxrowbands.h"

namespace ox {

bool ApplyColourTransform(gfx::TDib& dib, const platform::TColourTransform* transform) {
  if (!transform || dib.Empty() || dib.PixelFormat() != gfx::TPixelFormat::pf24bit) return false;
  const int w = dib.Width();
  // Each band converts its rows in place, one row at a time, and marks each row done.
  ForRowBands(dib.Height(), w, [&](int y0, int y1, TRowMarks& marks) {
    for (int y = y0; y < y1; ++y) {
      transform->ApplyBGR(dib.ScanLine(y), size_t(w));
      marks.Done(y);
    }
  });
  return true;
}

bool ConvertFromProfile(gfx::TDib& dib, std::span<const uint8_t> profile) {
  // When the option is off, no transform is built. A null transform from TransformToSrgb also ends
  // in false.
  if (!platform::ColourManagementOn()) return false;
  const auto transform = platform::TransformToSrgb(profile);
  return ApplyColourTransform(dib, transform.get());
}

}  // namespace ox
