// How a filtered sum becomes a byte, in every form of the resampler's loops.
#pragma once

#include <cmath>
#include <cstdint>

namespace ox {

// Rounded to the nearest (under the current rounding mode) when asked, then clamped to 0..255 and truncated.
template <bool Round>
inline uint8_t SumToByte(double v) {
  if constexpr (Round) v = std::nearbyint(v);
  if (v > 255) return 255;
  if (v < 0) return 0;
  return uint8_t(v);
}

}  // namespace ox
