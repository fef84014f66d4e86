// SummarizePhoto: EXIF values turned into the short texts photographers read (1/125 s, f/1.8, ISO 100).
#include "imaging/io/oxexifsummary.h"

#include <cmath>
#include <cstdio>

namespace ox {

namespace {

// Strips trailing spaces and NULs but only leading spaces.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  size_t start = 0;
  while (start < s.size() && s[start] == ' ') ++start;
  return s.substr(start);
}

std::string Number(double v, int decimals) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  return s;
}

// Shutter times under a second as the fraction cameras show.
std::string ExposureTime(double t) {
  if (t >= 1) return Number(t, 1) + " s";
  // For example, 0.008 gives 1/0.008 = 125, so "1/125 s". At one second or more, 2.5 gives "2.5
  // s".
  return "1/" + Number(std::round(1 / t), 0) + " s";
}

}  // namespace

TPhotoSummary SummarizePhoto(const TExifData& e) {
  TPhotoSummary s;
  const std::string make = Trimmed(e.ExifMake), model = Trimmed(e.ExifModel);
  // For example, make "Canon" with model "Canon EOS 5D" gives the model alone. An empty make gives
  // the model, and an empty model gives the make.
  s.Camera = make.empty() || model.rfind(make, 0) == 0 ? model : model.empty() ? make : make + " " + model;
  s.Lens = Trimmed(e.ExifLensModel);
  std::string exposure;
  auto add = [&exposure](const std::string& part) { exposure += (exposure.empty() ? "" : ", ") + part; };
  if (e.ExifExposureTime > 0 && std::isfinite(e.ExifExposureTime)) add(ExposureTime(e.ExifExposureTime));
  if (e.ExifFNumber > 0 && std::isfinite(e.ExifFNumber)) add("f/" + Number(e.ExifFNumber, 1));
  // Only the first ISO value is shown.
  if (e.ExifISOSpeedRatings[0] > 0) add("ISO " + std::to_string(e.ExifISOSpeedRatings[0]));
  if (e.ExifFocalLength > 0 && std::isfinite(e.ExifFocalLength)) add(Number(e.ExifFocalLength, 1) + " mm");
  s.Exposure = exposure;
  // "YYYY:MM:DD HH:MM:SS" in the file; the date's colons become dashes.
  std::string taken = Trimmed(e.ExifDateTimeOriginal.empty() ? e.ExifDateTime : e.ExifDateTimeOriginal);
  // Only the date's colons at positions 4 and 7 change; the time keeps its colons.
  if (taken.size() >= 10 && taken[4] == ':' && taken[7] == ':') taken[4] = taken[7] = '-';
  s.Taken = taken;
  return s;
}

}  // namespace ox
