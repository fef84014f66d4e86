// Animated GIF, PNG, WebP and JPEG XL playback: the frame index of each, every frame composed forwards (at most 64),
// then the first again through the restart points, in a frame store of a few frames.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/APNGFrames.h"
#include "imaging/io/GIFFrames.h"
#include "imaging/io/JXLFrames.h"
#include "imaging/io/WebPFrames.h"
#include "imaging/io/oxframes.h"

namespace {

constexpr int kMaxFrames = 64;
// Each composed frame costs its whole canvas; a player spends that once per frame delay, the run does not.
constexpr int64_t kCanvasPixelsPerRun = int64_t(1) << 25;
constexpr int64_t kStoreBytes = int64_t(4) << 20;

void Play(std::unique_ptr<ox::TFrameSource> source) {
  if (!source) return;
  ox::TFrameSequence frames(std::move(source), kStoreBytes);
  std::string reason;
  const int64_t canvas = std::max<int64_t>(1, int64_t(frames.Source().CanvasWidth()) * frames.Source().CanvasHeight());
  const int n = int(std::min<int64_t>({frames.FrameCount(), kMaxFrames, std::max<int64_t>(1, kCanvasPixelsPerRun / canvas)}));
  for (int i = 0; i < n; ++i)
    if (!frames.Frame(i, reason)) return;
  if (n > 1) frames.Frame(0, reason);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  Play(ox::TGifFrameSource::Open(std::make_unique<ox::TOXMemoryStream>(bytes)));
  Play(ox::TApngFrameSource::Open(std::make_unique<ox::TOXMemoryStream>(bytes)));
  Play(ox::TWebPFrameSource::Open(std::make_unique<ox::TOXMemoryStream>(bytes)));
  Play(ox::TJxlFrameSource::Open(std::make_unique<ox::TOXMemoryStream>(bytes)));
  return 0;
}
