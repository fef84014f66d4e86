// Texts of the open and save dialogs' information panel, computed in 64 bits.
#include "imaging/dialogs/oxpreviewinfo.h"

#include <algorithm>

#include "imaging/io/oxio.h"

namespace ox {

namespace {

constexpr int kWordColors = 58;
constexpr int kBytesPerKb = 1024;
constexpr int kFullColourBits = 24;

std::string ColourCount(int spp, int bps) {
  const int bits = spp * bps;
  // Four 8-bit samples are reported with the same count as 24 bits, not as 2^32.
  if (spp == 4 && bps == 8) return "16777216";
  if (bits <= 0) return "0";
  // Past 32 bits the count is written as a power: its digits would say nothing.
  if (bits >= 32) return "2^" + std::to_string(bits);
  // Three samples of 8 bits give 1 << 24 = 16777216; one sample of 1 bit gives 2.
  return std::to_string(uint64_t(1) << bits);
}

}  // namespace

std::string SizeText(int64_t bytes) {
  // Division is whole: 1536 bytes shows "1 Kb", 1023 shows "1023 bytes".
  return bytes >= kBytesPerKb ? std::to_string(bytes / kBytesPerKb) + " Kb" : std::to_string(bytes) + " bytes";
}

int64_t PreviewMemorySize(int w, int h, int samplesPerPixel, int bitsPerSample, int frameCount) {
  const int64_t b = samplesPerPixel == 1 && bitsPerSample == 1 ? 1 : kFullColourBits;
  // Rows are rounded up to 32 bits: a width of 100 at 24 bits gives (2400 + 31) / 32 * 4 = 300
  // bytes, and at 1 bit (131 / 32) * 4 = 16 bytes.
  const int64_t row = (b * std::max(w, 0) + 31) / 32 * 4;
  // Negative sizes count as 0 and a frame count below 1 counts as one frame.
  return row * std::max(h, 0) * std::max(frameCount, 1);
}

TPreviewTexts PreviewTexts(const TIOParamsVals& p, int frameCount, int64_t fileSize, TMsgLanguage language) {
  TPreviewTexts t;
  const int spp = p.SamplesPerPixel, bps = p.BitsPerSample;
  t.size = std::to_string(p.Width) + " x " + std::to_string(p.Height) + " pixel";
  if (frameCount > 1) t.size += " , " + std::to_string(frameCount) + " frames";
  t.resolution = std::to_string(p.DpiX) + " x " + std::to_string(p.DpiY) + " dpi";
  t.colors = ColourCount(spp, bps) + " " + GetWord(kWordColors, language) + " (" + std::to_string(spp * bps) + " bit)";
  t.sizes = "File: " + SizeText(fileSize) + "   Mem: " +
            SizeText(PreviewMemorySize(p.Width, p.Height, spp, bps, frameCount));
  t.format = DescribeParams(p);
  return t;
}

}  // namespace ox
