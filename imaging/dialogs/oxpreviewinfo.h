// The facts the open and save dialogs show beside a previewed file: size, colours, resolution, sizes, format.
#pragma once

#include <cstdint>
#include <string>

#include "imaging/io/oxioparams.h"
#include "imaging/io/oxwords.h"

namespace ox {

struct TPreviewTexts {
  std::string size;        // "640 x 480 pixel", ", 3 frames" added for several
  std::string colors;      // "16777216 Colors (24 bit)"
  std::string resolution;  // "72 x 72 dpi"
  std::string format;      // DescribeParams
  std::string sizes;       // "File: 50 Kb   Mem: 900 Kb"
};

// "1000 bytes" below 1024, else whole kilobytes ("50 Kb").
std::string SizeText(int64_t bytes);
// The memory a frame of w x h takes as the view holds it (1 bit for bilevel, else 24), times the frames.
int64_t PreviewMemorySize(int w, int h, int samplesPerPixel, int bitsPerSample, int frameCount);
TPreviewTexts PreviewTexts(const TIOParamsVals& p, int frameCount, int64_t fileSize, TMsgLanguage language);

}  // namespace ox
