// EXIF fields of the record back into TIFF tags, with the types the EXIF standard gives each.
#include "imaging/io/TIFFExifWrite.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>

namespace ox {

namespace {

// Tag numbers written here; all but tagMake, tagModel, tagSoftware, tagDateTime, tagCopyright and
// tagExifIfd go into the EXIF directory, and tagExifIfd is the page tag that holds that
// directory's offset.
enum : uint16_t {
  tagMake = 271, tagModel = 272, tagSoftware = 305, tagDateTime = 306, tagCopyright = 33432, tagExifIfd = 34665,
  tagExposureTime = 33434, tagFNumber = 33437, tagExposureProgram = 34850, tagIsoSpeed = 34855,
  tagExifVersion = 36864, tagDateTimeOriginal = 36867, tagDateTimeDigitized = 36868,
  tagCompressedBitsPerPixel = 37122, tagShutterSpeed = 37377, tagAperture = 37378, tagBrightness = 37379,
  tagExposureBias = 37380, tagMaxAperture = 37381, tagSubjectDistance = 37382, tagMeteringMode = 37383,
  tagLightSource = 37384, tagFlash = 37385, tagFocalLength = 37386, tagSubsecTime = 37520,
  tagSubsecTimeOriginal = 37521, tagSubsecTimeDigitized = 37522, tagFlashPixVersion = 40960, tagColorSpace = 40961,
  tagRelatedSoundFile = 40964,
  tagFocalPlaneXResolution = 41486, tagFocalPlaneYResolution = 41487, tagFocalPlaneResolutionUnit = 41488,
  tagExposureIndex = 41493, tagSensingMethod = 41495, tagFileSource = 41728, tagSceneType = 41729,
  tagLensModel = 42036
};

// Exposure times are written as cameras write them, 1/125 rather than 8/1000.
constexpr double kReciprocalTolerance = 1e-6;
// Other values are scaled by this before rounding, which keeps four decimal places: 2.8 becomes
// 28000/10000, and the gcd of 2000 reduces it to 14/5.
constexpr int64_t kDenominator = 10000;

struct TFraction {
  int64_t num, den;
};

// v as a fraction whose parts fit `limit`; the record's 0 means absent and gives none.
bool ToFraction(double v, int64_t limit, TFraction& f) {
  // NaN, infinities and 0 give no fraction, so the caller writes no tag.
  if (!std::isfinite(v) || v == 0) return false;
  const double a = std::fabs(v);
  if (a < 1) {
    const double r = 1 / a;
    // The tolerance is relative to r, so 0.008 gives r = 125 and is written as 1/125. The sign
    // goes into the numerator, and the denominator stays positive.
    if (std::fabs(r - std::round(r)) < kReciprocalTolerance * r && r <= double(limit)) {
      f = {v < 0 ? -1 : 1, int64_t(std::round(r))};
      return true;
    }
  }
  int64_t den = kDenominator;
  while (den > 1 && a * double(den) > double(limit)) den /= 10;
  // Even with a denominator of 1 the value does not fit the limit, so no tag is written.
  if (a * double(den) > double(limit)) return false;
  const int64_t num = int64_t(std::llround(a * double(den)));
  // Values that round to nothing give no tag: 0.00001 × 10000 = 0.1, which rounds to 0.
  if (num == 0) return false;
  // num is positive here and den is a power of ten, so the gcd is positive and the reduced
  // fraction keeps the sign from v.
  const int64_t g = std::gcd(num, den);
  f = {(v < 0 ? -num : num) / g, den / g};
  return true;
}

// An unsigned RATIONAL: negatives are dropped before conversion, and the parts may use the whole
// 32-bit unsigned range.
void Unsigned(TIfdWriter& d, uint16_t tag, double v) {
  TFraction f;
  if (v > 0 && ToFraction(v, std::numeric_limits<uint32_t>::max(), f)) d.Rational(tag, uint32_t(f.num), uint32_t(f.den));
}

// A signed SRATIONAL: the limit is the int32 maximum, so a negative numerator fits as well.
void Signed(TIfdWriter& d, uint16_t tag, double v) {
  TFraction f;
  if (ToFraction(v, std::numeric_limits<int32_t>::max(), f)) d.SRational(tag, int32_t(f.num), int32_t(f.den));
}

// A SHORT: 0 means absent, negatives are dropped, and values above 65535 are dropped too rather
// than cut down.
void Short(TIfdWriter& d, uint16_t tag, int v) {
  if (v > 0 && v <= 0xFFFF) d.Short(tag, uint32_t(v));
}

// A four-character version such as "0230", as stored.
void Version(TIfdWriter& d, uint16_t tag, const std::string& v) {
  // Any other length writes nothing, and the four characters go out as raw UNDEFINED bytes with no
  // terminator.
  if (v.size() == 4) d.Undefined(tag, std::vector<uint8_t>(v.begin(), v.end()));
}

// A single UNDEFINED byte, written only for values from 1 to 255.
void Byte(TIfdWriter& d, uint16_t tag, int v) {
  if (v > 0 && v <= 0xFF) d.Undefined(tag, {uint8_t(v)});
}

// Each helper writes its tag only when the record's value is set and fits the tag's type. The
// entries are added here in rising tag order, and AddTiffExif still sorts them before the
// directory is built.
void AddExifDirectory(TIfdWriter& d, const TExifData& e) {
  Unsigned(d, tagExposureTime, e.ExifExposureTime);
  Unsigned(d, tagFNumber, e.ExifFNumber);
  Short(d, tagExposureProgram, e.ExifExposureProgram);
  // The second rating is written only with the first. Each is cut to the SHORT range, so 102400
  // goes out as 65535.
  if (e.ExifISOSpeedRatings[0] > 0) {
    std::vector<uint32_t> iso{uint32_t(std::min(e.ExifISOSpeedRatings[0], 0xFFFF))};
    if (e.ExifISOSpeedRatings[1] > 0) iso.push_back(uint32_t(std::min(e.ExifISOSpeedRatings[1], 0xFFFF)));
    d.Shorts(tagIsoSpeed, iso);
  }
  Version(d, tagExifVersion, e.ExifExifVersion);
  d.Ascii(tagDateTimeOriginal, e.ExifDateTimeOriginal);
  d.Ascii(tagDateTimeDigitized, e.ExifDateTimeDigitized);
  Unsigned(d, tagCompressedBitsPerPixel, e.ExifCompressedBitsPerPixel);
  Signed(d, tagShutterSpeed, e.ExifShutterSpeedValue);
  Unsigned(d, tagAperture, e.ExifApertureValue);
  Signed(d, tagBrightness, e.ExifBrightnessValue);
  Signed(d, tagExposureBias, e.ExifExposureBiasValue);
  Unsigned(d, tagMaxAperture, e.ExifMaxApertureValue);
  Unsigned(d, tagSubjectDistance, e.ExifSubjectDistance);
  Short(d, tagMeteringMode, e.ExifMeteringMode);
  Short(d, tagLightSource, e.ExifLightSource);
  Short(d, tagFlash, e.ExifFlash);
  Unsigned(d, tagFocalLength, e.ExifFocalLength);
  d.Ascii(tagSubsecTime, e.ExifSubsecTime);
  d.Ascii(tagSubsecTimeOriginal, e.ExifSubsecTimeOriginal);
  d.Ascii(tagSubsecTimeDigitized, e.ExifSubsecTimeDigitized);
  Version(d, tagFlashPixVersion, e.ExifFlashPixVersion);
  Short(d, tagColorSpace, e.ExifColorSpace);
  d.Ascii(tagRelatedSoundFile, e.ExifRelatedSoundFile);
  Unsigned(d, tagFocalPlaneXResolution, e.ExifFocalPlaneXResolution);
  Unsigned(d, tagFocalPlaneYResolution, e.ExifFocalPlaneYResolution);
  Short(d, tagFocalPlaneResolutionUnit, e.ExifFocalPlaneResolutionUnit);
  Unsigned(d, tagExposureIndex, e.ExifExposureIndex);
  Short(d, tagSensingMethod, e.ExifSensingMethod);
  Byte(d, tagFileSource, e.ExifFileSource);
  Byte(d, tagSceneType, e.ExifSceneType);
  d.Ascii(tagLensModel, e.ExifLensModel);
}

}  // namespace

void AddTiffExif(TIfdWriter& ifd, const TExifData& exif) {
  ifd.Ascii(tagMake, exif.ExifMake);
  ifd.Ascii(tagModel, exif.ExifModel);
  ifd.Ascii(tagSoftware, exif.ExifSoftware);
  ifd.Ascii(tagDateTime, exif.ExifDateTime);
  ifd.Ascii(tagCopyright, exif.ExifCopyright);

  // The EXIF directory's own long values go first, then the directory, all among the page's out-of-line values.
  TIfdWriter sub;
  sub.extraPos = ifd.NextPlace();
  AddExifDirectory(sub, exif);
  // When no EXIF field is set, neither a directory nor the pointer tag is written.
  if (sub.entries.empty()) return;
  sub.SortByTag();
  if (!sub.extra.empty()) ifd.Place(sub.extra);
  // The directory bytes follow its own values, and the offset Place returns becomes the page's
  // pointer tag.
  ifd.Long(tagExifIfd, ifd.Place(sub.DirectoryBytes()));
}

}  // namespace ox
