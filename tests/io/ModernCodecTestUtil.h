// Helpers of the tests of the codecs over outside libraries: running a registered codec on bytes in memory.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/io/oxcodecs.h"
#include "imaging/io/oxfailure.h"
#include "imaging/io/oxmodernformats.h"
#include "imaging/model/oxmask.h"
#include "tests/io/CodecTestUtil.h"

namespace moderntest {

// The registered codec of a format over an outside library, else the built-in one; null when neither is there.
inline const ox::TBuiltInCodec* Codec(ox::TOXFileFormat f) {
  const ox::TOXFileFormatInfo* rec = ox::FindFormatById(f);
  return rec && rec->Codec ? rec->Codec.get() : ox::BuiltInCodec(f);
}

struct TDecoded {
  TDecoded() = default;
  TDecoded(TDecoded&& o) noexcept : dib(std::move(o.dib)), failure(std::move(o.failure)), aborted(o.aborted) {
    mask.Assign(&o.mask);
    params.CopyParams(o.params);
  }
  gfx::TDib dib;
  ox::TOXMask mask;
  ox::TIOParamsVals params;
  ox::TCodecFailure failure;
  bool aborted = false;
};

// Reads bytes with the format's codec into a DIB and an alpha mask.
inline TDecoded Decode(ox::TOXFileFormat f, const std::vector<uint8_t>& bytes, bool paramsOnly = false) {
  TDecoded d;
  ox::TOXMemoryStream s(bytes);
  ox::TProgressRec progress;
  ox::TReadCall call{s, paramsOnly ? nullptr : &d.dib, d.params, progress};
  call.ParamsOnly = paramsOnly;
  call.AlphaMask = &d.mask;
  d.failure = ox::RunCodecRead(*Codec(f), f, call);
  d.aborted = progress.IsAborted();
  return d;
}

inline std::vector<uint8_t> Encode(ox::TOXFileFormat f, gfx::TDib& dib, ox::TOXMask* mask, ox::TIOParamsVals& params,
                                   bool* ok = nullptr) {
  ox::TOXMemoryStream s;
  ox::TProgressRec progress;
  const auto failure = ox::RunCodecWrite(*Codec(f), f, s, dib, params, progress, mask);
  if (ok) *ok = !failure && !progress.IsAborted();
  s.SetPosition(0);
  std::vector<uint8_t> out(size_t(s.Size()));
  s.Read(out.data(), s.Size());
  return out;
}

// Gradients alone: what a lossy coder keeps well, so that a stated tolerance means something.
inline gfx::TDib SmoothPicture(int w, int h) {
  gfx::TDib d(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      d.SetPixelColor(x, y, gfx::RGBColor(uint8_t(40 + x * 160 / w), uint8_t(200 - y * 150 / h), uint8_t(60 + (x + y) * 100 / (w + h))));
  return d;
}

// A PNG the tools wrote, read by our PNG codec with its alpha.
inline TDecoded ReadPng(const std::string& path) {
  return Decode(ox::oxffPNG, codectest::ReadFile(path));
}

// Mean channel difference, for lossy coders whose sharp edges differ between decoders; 256 when the sizes differ.
inline double MeanDiff(const codectest::TRgbImage& a, const codectest::TRgbImage& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 256;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
  return sum / double(a.rgb.size());
}

}  // namespace moderntest
