// The JPEG XL quality scale mapped onto a distance.
#include "imaging/io/JXLOptions.h"

#include <algorithm>

namespace ox {

double JxlDistanceOfQuality(int quality) {
  const double q = std::clamp(quality, 0, 100);
  // Two pieces that meet at quality 30 (distance 6.4).
  const double d = q >= 30 ? 0.1 + (100 - q) * 0.09 : 53.0 / 3000.0 * q * q - 23.0 / 20.0 * q + 25.0;
  return std::clamp(d, kJxlDistanceMin, kJxlDistanceMax);
}

}  // namespace ox
