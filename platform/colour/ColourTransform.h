// Colour management: transforms from a picture's embedded ICC profile to the display's, on Little CMS 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

// One profile pair's transform of 8-bit pixels; safe to use from several threads at once.
class TColourTransform {
 public:
  virtual ~TColourTransform() = default;
  // Converts `pixels` BGR triplets in place.
  virtual void ApplyBGR(uint8_t* bgr, size_t pixels) const = 0;
};

// A CMYK profile's conversions between its ink and sRGB pixels, for CMYK JPEGs. Safe to share between threads.
class TCmykTransform {
 public:
  virtual ~TCmykTransform() = default;
  virtual void ToBGR(const uint8_t* cmyk, uint8_t* bgr, size_t pixels) const = 0;
  virtual void FromBGR(const uint8_t* bgr, uint8_t* cmyk, size_t pixels) const = 0;
};

// The conversions through a CMYK profile; `inverted`: ink stored as 255 minus its amount, as Adobe's files
// hold it. Null when the profile is not a readable CMYK one or colour management is not built. Unlike the
// display transform, this does not follow the viewer's option: it is how such a file's colours are read.
std::shared_ptr<const TCmykTransform> CmykTransform(std::span<const uint8_t> profile, bool inverted);

// The viewer's option: off, TransformToDisplay gives no transform, and pictures show their numbers as sRGB.
void SetColourManagement(bool on);
bool ColourManagementOn();

// A matrix-and-curve RGB profile (ICC bytes) from a white point, red, green and blue primaries (CIE xy) and
// the gamma that decodes the pixel values; empty without colour management or for values it cannot use.
struct TChromaticity {
  double x = 0, y = 0;
};
std::vector<uint8_t> MakeRgbProfile(TChromaticity white, TChromaticity red, TChromaticity green, TChromaticity blue,
                                    double gamma);

// Whether this build manages colour (Little CMS 2 was found when it was configured).
bool ColourManagementBuilt();

// The display's profile (ICC bytes; empty for sRGB). False, leaving the one before, for bytes that are not an
// RGB profile a picture can be shown through. Transforms made for the display before are dropped: a view
// asks again for its picture's (see DisplayProfileGeneration).
bool SetDisplayProfile(std::span<const uint8_t> profile);
// Counts the changes of the display's profile.
unsigned DisplayProfileGeneration();

// The transform from an embedded profile to the display's (sRGB until a display profile is known); null when
// the profile is empty or unreadable, describes neither RGB nor gray, or colour management is not built.
// Transforms are kept per profile, so a picture's every render and thumbnail shares one.
std::shared_ptr<const TColourTransform> TransformToDisplay(std::span<const uint8_t> profile);

// The transform from an embedded profile to sRGB, whatever the display and the viewer's option: for what leaves
// the program (converted files, the shared thumbnail cache, prints). Null as TransformToDisplay is.
std::shared_ptr<const TColourTransform> TransformToSrgb(std::span<const uint8_t> profile);

}  // namespace platform
