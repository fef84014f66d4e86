// A wide-gamut RGB profile made with Little CMS for the colour tests (empty without the library).
#pragma once

#include <cstdint>
#include <vector>

#if __has_include(<lcms2.h>)
#include <lcms2.h>
#endif

namespace testsupport {

// The primaries of the common camera space, D65 white and gamma 2.2: saturated colours move on conversion.
inline std::vector<uint8_t> WideGamutProfile() {
#if __has_include(<lcms2.h>)
  cmsCIExyY white;
  cmsWhitePointFromTemp(&white, 6504);
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.21, 0.71, 1}, {0.15, 0.06, 1}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsCloseProfile(p);
  return bytes;
#else
  return {};
#endif
}

}  // namespace testsupport
