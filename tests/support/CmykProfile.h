// A CMYK printer profile made with Little CMS for the CMYK JPEG tests (empty without the library): its ink
// prints lighter than the naive "255 minus ink" rule, so a reader that ignores it is caught.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#if __has_include(<lcms2.h>)
#include <lcms2.h>
#endif

namespace testsupport {

#if __has_include(<lcms2.h>)
namespace cmykdetail {

// Ink amounts (0..1) to sRGB in 0..65535: each ink absorbs 80 % of its complement at full strength.
inline void InkToRgb(const double ink[4], cmsUInt16Number rgb[3]) {
  for (int c = 0; c < 3; ++c) {
    const double v = (1 - 0.8 * ink[c]) * (1 - 0.8 * ink[3]);
    rgb[c] = cmsUInt16Number(std::lround(v * 65535));
  }
}

inline int ToLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  const double ink[4] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0};
  cmsUInt16Number rgb[3];
  InkToRgb(ink, rgb);
  cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), rgb, out, 1);
  return 1;
}

inline int FromLab(const cmsUInt16Number in[], cmsUInt16Number out[], void* cargo) {
  cmsUInt16Number rgb[3];
  cmsDoTransform(static_cast<cmsHTRANSFORM>(cargo), in, rgb, 1);
  // Inverse of InkToRgb with the black taken as the darkest channel allows.
  double v[3], lightest = 0;
  for (int c = 0; c < 3; ++c) lightest = std::max(lightest, v[c] = rgb[c] / 65535.0);
  const double k = std::clamp((1 - std::max(lightest, 0.2)) / 0.8, 0.0, 1.0);
  for (int c = 0; c < 3; ++c) {
    const double ink = std::clamp((1 - v[c] / (1 - 0.8 * k)) / 0.8, 0.0, 1.0);
    out[c] = cmsUInt16Number(std::lround(ink * 65535));
  }
  out[3] = cmsUInt16Number(std::lround(k * 65535));
  return 1;
}

}  // namespace cmykdetail
#endif

// inkPoints, labPoints: the grid of the ink-to-colour and colour-to-ink tables (small ones for fuzz seeds).
inline std::vector<uint8_t> CmykProfile(int inkPoints = 9, int labPoints = 17) {
#if __has_include(<lcms2.h>)
  using namespace cmykdetail;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile(), lab = cmsCreateLab4Profile(nullptr);
  cmsHTRANSFORM toLab = cmsCreateTransform(srgb, TYPE_RGB_16, lab, TYPE_Lab_16, INTENT_PERCEPTUAL, 0);
  cmsHTRANSFORM toRgb = cmsCreateTransform(lab, TYPE_Lab_16, srgb, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
  cmsHPROFILE p = cmsCreateProfilePlaceholder(nullptr);
  cmsSetProfileVersion(p, 2.1);
  cmsSetDeviceClass(p, cmsSigOutputClass);
  cmsSetColorSpace(p, cmsSigCmykData);
  cmsSetPCS(p, cmsSigLabData);
  cmsPipeline* a2b = cmsPipelineAlloc(nullptr, 4, 3);
  cmsStage* inkClut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(inkPoints), 4, 3, nullptr);
  cmsStageSampleCLut16bit(inkClut, ToLab, toLab, 0);
  cmsPipelineInsertStage(a2b, cmsAT_END, inkClut);
  cmsPipeline* b2a = cmsPipelineAlloc(nullptr, 3, 4);
  cmsStage* labClut = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(labPoints), 3, 4, nullptr);
  cmsStageSampleCLut16bit(labClut, FromLab, toRgb, 0);
  cmsPipelineInsertStage(b2a, cmsAT_END, labClut);
  for (cmsTagSignature t : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag}) cmsWriteTag(p, t, a2b);
  for (cmsTagSignature t : {cmsSigBToA0Tag, cmsSigBToA1Tag, cmsSigBToA2Tag}) cmsWriteTag(p, t, b2a);
  cmsWriteTag(p, cmsSigMediaWhitePointTag, cmsD50_XYZ());
  cmsMLU* text = cmsMLUalloc(nullptr, 1);
  cmsMLUsetASCII(text, "en", "US", "Test CMYK");
  cmsWriteTag(p, cmsSigProfileDescriptionTag, text);
  cmsMLUfree(text);
  cmsUInt32Number n = 0;
  cmsSaveProfileToMem(p, nullptr, &n);
  std::vector<uint8_t> bytes(n);
  cmsSaveProfileToMem(p, bytes.data(), &n);
  cmsPipelineFree(a2b);
  cmsPipelineFree(b2a);
  cmsCloseProfile(p);
  cmsDeleteTransform(toLab);
  cmsDeleteTransform(toRgb);
  cmsCloseProfile(lab);
  cmsCloseProfile(srgb);
  return bytes;
#else
  return {};
#endif
}

}  // namespace testsupport
