// What a photo's EXIF says about how it was taken, in the words the Information dialog shows.
#pragma once

#include <string>

#include "imaging/io/oxioparams.h"

namespace ox {

struct TPhotoSummary {
  std::string Camera;    // "Maker Model", the model alone when it already names the maker
  std::string Lens;
  std::string Exposure;  // "1/125 s, f/1.8, ISO 100, 26 mm", the parts the file has
  std::string Taken;     // "2026-12-01 10:00:00"
  bool Empty() const { return Camera.empty() && Lens.empty() && Exposure.empty() && Taken.empty(); }
};

TPhotoSummary SummarizePhoto(const TExifData& exif);

}  // namespace ox
