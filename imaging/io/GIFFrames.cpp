// GIF frame index and per-frame decoding for playback: one pass over the blocks, then a seek per frame.
#include "imaging/io/GIFFrames.h"

#include <algorithm>
#include <cstring>

#include "imaging/io/GIFBlocks.h"
#include "imaging/io/GIFLzw.h"
#include "imaging/io/oxioparams.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

using namespace gif;

constexpr uint8_t kGraphicControlLabel = 0xF9;
constexpr uint8_t kTransparentFlag = 0x01;
constexpr uint8_t kInterlacedFlag = 0x40;
constexpr int kDisposalShift = 2, kDisposalMask = 7;
constexpr int kCentisecond = 10;  // GIF delays are in hundredths of a second

TFrameDispose DisposalOf(uint8_t flags) {
  switch ((flags >> kDisposalShift) & kDisposalMask) {
    case 2: return TFrameDispose::fdBackground;
    case 3: return TFrameDispose::fdPrevious;
    default: return TFrameDispose::fdNone;  // unspecified, "leave", and the undefined values
  }
}

// The minimum code size byte and the sub-blocks, counting their bytes; false when the data ends before the
// terminator.
bool SkipImageData(TOXReader& reader, uint8_t& minCodeSize, int64_t& bytes) {
  minCodeSize = reader.ReadU8();
  bytes = 0;
  while (!reader.Failed()) {
    const uint8_t n = reader.ReadU8();
    if (reader.Failed()) return false;
    if (n == 0) return true;
    if (!reader.Skip(n)) return false;
    bytes += n;
  }
  return false;
}

uint32_t Word(const gfx::TRGB& c, uint32_t alpha) {
  return uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16 | alpha << 24;
}

}  // namespace

TGifFrameSource::TGifFrameSource(std::unique_ptr<TOXStream> stream) : stream_(std::move(stream)) {
  if (stream_) Index();
}

std::unique_ptr<TGifFrameSource> TGifFrameSource::Open(std::unique_ptr<TOXStream> stream) {
  auto source = std::make_unique<TGifFrameSource>(std::move(stream));
  return source->Valid() ? std::move(source) : nullptr;
}

std::unique_ptr<TGifFrameSource> TGifFrameSource::Open(const std::string& fileName) {
  try {
    return Open(std::make_unique<TOXFileStream>(fileName, fmOpenRead));
  } catch (...) {
    return nullptr;
  }
}

void TGifFrameSource::Index() {
  stream_->SetPosition(0);
  TOXReader reader(*stream_, TOXReader::Buffered);
  uint8_t header[13];
  if (!reader.ReadInto(header, 13) || std::memcmp(header, "GIF", 3) != 0) return;
  canvasWidth_ = screenWidth_ = LoadU16LE(header + 6);
  canvasHeight_ = screenHeight_ = LoadU16LE(header + 8);
  version_.assign(reinterpret_cast<const char*>(header), 6);
  aspect_ = header[12];
  backgroundIndex_ = header[11];
  TGifPalette global;
  if ((header[10] & 0x80) && !ReadTable(reader, header[10], global)) return;
  global_ = global.entries;
  clearColour_ = Word(global.lookup[backgroundIndex_], 0);

  TGraphicControl gc;
  bool cut = false;
  for (;;) {
    const uint8_t introducer = NextIntroducer(reader);
    if (introducer == ';') break;
    if (introducer == '!') {
      if (reader.ReadU8() == kGraphicControlLabel)
        ReadGraphicControl(reader, gc);
      else
        SkipSubBlocks(reader);
      continue;
    }
    if (introducer != ',') continue;
    TImageDescriptor d;
    if (!ReadDescriptor(reader, d)) {
      cut = true;
      break;
    }
    TGifFrame f;
    f.width = d.width;
    f.height = d.height;
    f.info = TFrameInfo{d.left, d.top, d.width, d.height, gc.delay * kCentisecond, DisposalOf(gc.flags),
                        TFrameBlend::fbOver, (gc.flags & kTransparentFlag) == 0};
    f.dataOffset = reader.Position();
    f.interlaced = (d.flags & kInterlacedFlag) != 0;
    f.transparent = (gc.flags & kTransparentFlag) != 0;
    f.transparentIndex = gc.transparentIndex;
    f.local = std::move(d.local.entries);
    gc = TGraphicControl{};  // a graphic control extension belongs to the one image after it
    if (!SkipImageData(reader, f.minCodeSize, f.dataBytes)) {
      cut = true;
      break;
    }
    // A frame too large to hold is left out, with the ones after it still played.
    if (d.width > 0 && d.height > 0 && !gfx::ImageSizeAllowed(d.width, d.height, 32)) {
      cut = true;
      continue;
    }
    frames_.push_back(std::move(f));
  }
  complete_ = !cut && !reader.Failed();
  // A screen of no size is read as the frames' extent.
  if (canvasWidth_ == 0 || canvasHeight_ == 0) {
    for (const TGifFrame& f : frames_) {
      canvasWidth_ = std::max(canvasWidth_, std::min(f.info.left + f.info.width, 65535));
      canvasHeight_ = std::max(canvasHeight_, std::min(f.info.top + f.info.height, 65535));
    }
  }
  if (!CanvasAllowed(canvasWidth_, canvasHeight_)) frames_.clear();
  // Only what falls on the canvas is ever shown, so only that is decoded and composed.
  for (TGifFrame& f : frames_) {
    TFrameInfo& r = f.info;
    r.left = std::min(r.left, canvasWidth_);
    r.top = std::min(r.top, canvasHeight_);
    r.width = std::min(r.width, canvasWidth_ - r.left);
    r.height = std::min(r.height, canvasHeight_ - r.top);
    if (r.width == 0 || r.height == 0) r.width = r.height = 0;
  }
}

bool TGifFrameSource::Decode(int index, TFramePixels& out, std::string& reason) {
  const TGifFrame& f = frames_[size_t(index)];
  const int w = f.info.width, h = f.info.height;
  out.width = w;
  out.height = h;
  out.bgra.clear();
  if (w == 0 || h == 0) return true;
  const TGifLzwDecoder& decode = DefaultGifLzwDecoder;
  if (!decode) {
    reason = "GIF: no LZW decoder is installed";
    return false;
  }
  TGifPalette pal;
  if (!f.local.empty() || !global_.empty()) {
    pal.entries = f.local.empty() ? global_ : f.local;
    pal.Build();
  } else {
    pal = GrayRamp();
  }
  uint32_t words[256];
  for (int i = 0; i < 256; ++i) words[i] = Word(pal.lookup[size_t(i)], 255);
  if (f.transparent) words[f.transparentIndex] &= 0x00FFFFFFu;
  // Pixels the data does not reach are left out of the frame when it has a transparent index.
  const uint8_t fill = f.transparent ? f.transparentIndex : backgroundIndex_;
  out.bgra.assign(size_t(int64_t(w) * h), words[fill]);

  // The rows are decoded in the order the data holds them, no more of them than the data can fill and, when
  // not interlaced, none below the canvas.
  const int64_t reachable = GifLzwMaxPixels(f.dataBytes, f.minCodeSize);
  const int64_t reachableRows = std::min<int64_t>(f.height, (reachable + f.width - 1) / f.width);
  const int rows = int(f.interlaced ? reachableRows : std::min<int64_t>(h, reachableRows));
  indexes_.assign(size_t(int64_t(f.width) * rows), fill);
  stream_->SetPosition(f.dataOffset);
  decode(*stream_, rows, f.width, indexes_.data(), false);
  if (stream_->Position() == f.dataOffset) {
    reason = "GIF: the frame's compressed data cannot be read";
    return false;
  }
  const std::vector<int> order = f.interlaced ? InterlacedRows(f.height) : std::vector<int>();
  for (int i = 0; i < rows; ++i) {
    const int y = f.interlaced ? order[size_t(i)] : i;
    if (y >= h) continue;
    const uint8_t* src = indexes_.data() + int64_t(i) * f.width;
    uint32_t* dst = out.bgra.data() + int64_t(y) * w;
    for (int x = 0; x < w; ++x) dst[x] = words[src[x]];
  }
  return true;
}

void TGifFrameSource::FrameParams(int index, TIOParamsVals& params) const {
  const TGifFrame& f = frames_[size_t(index)];
  TGifPalette pal;
  if (!f.local.empty() || !global_.empty()) {
    pal.entries = f.local.empty() ? global_ : f.local;
    pal.bits = 1;
    while ((1 << pal.bits) < int(pal.entries.size())) ++pal.bits;
    pal.Build();
  } else {
    pal = GrayRamp();
  }
  TGifPalette global;
  global.entries = global_;
  global.Build();
  params.FileType = oxffGIF;
  params.GifVersion = version_;
  params.GifScreenWidth = screenWidth_;
  params.GifScreenHeight = screenHeight_;
  params.GifAspectRatio = aspect_;
  params.GifBackgroundColor = global.lookup[backgroundIndex_];
  params.GifImageCount = FrameCount();
  params.SamplesPerPixel = 1;
  params.GifLeft = f.info.left;
  params.GifTop = f.info.top;
  params.Width = f.width;
  params.Height = f.height;
  params.GifDelayTime = f.info.delayMs / kCentisecond;
  params.GifTransparent = f.transparent;
  params.GifTransparentColor = pal.lookup[f.transparentIndex];
  params.GifInterlaced = f.interlaced;
  params.BitsPerSample = pal.bits;
  params.SetColorMapCount(pal.Count()) = pal.entries;
  params.ColorMapCount = pal.Count();
}

}  // namespace ox
