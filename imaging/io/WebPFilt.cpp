// WebP codec over libwebp, libwebpdemux and libwebpmux.
#include "imaging/io/WebPFilt.h"

#ifdef VANTREL_HAVE_WEBP

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "imaging/io/WebPFrames.h"
#include "imaging/io/oxforeign.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/io/oxwriteprep.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

constexpr const char* kTag = "WebP";
// WebP's own limit of a side.
constexpr int kMaxSide = 16383;

// Deleters let each libwebp handle be released by std::unique_ptr on every return path, early
// failures included.
struct TDemuxFree {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct TAnimFree {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
struct TMuxFree {
  void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// The file is taken as WebP only when ReadInto fills all twelve bytes, the first four are RIFF and
// the form type at offset 8 is WEBP.
bool DetectWebP(TOXStream& stream) {
  uint8_t b[12] = {};
  TOXReader r(stream);
  return r.ReadInto(b, sizeof b) && std::equal(b, b + 4, "RIFF") && std::equal(b + 8, b + 12, "WEBP");
}

// The ICC profile and EXIF chunks of the container.
void ReadMetadata(const WebPData& data, TIOParamsVals& params) {
  // A null demuxer leaves params untouched, so a file whose container cannot be parsed still
  // reads, just without a profile or EXIF.
  std::unique_ptr<WebPDemuxer, TDemuxFree> demux(WebPDemux(&data));
  if (!demux) return;
  WebPChunkIterator it;
  // Index 1 asks for the first chunk with that fourcc; each successful lookup releases the
  // iterator before it is reused for the next chunk.
  if (WebPDemuxGetChunk(demux.get(), "ICCP", 1, &it)) {
    params.IccProfile.assign(it.chunk.bytes, it.chunk.bytes + it.chunk.size);
    WebPDemuxReleaseChunkIterator(&it);
  }
  if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &it)) {
    ReadContainerExif(it.chunk.bytes, it.chunk.size, params);
    WebPDemuxReleaseChunkIterator(&it);
  }
}

// The first frame of an animated file as the canvas shows it, RGBA.
bool DecodeFirstFrame(const WebPData& data, std::vector<uint8_t>& rgba, int& w, int& h) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  std::unique_ptr<WebPAnimDecoder, TAnimFree> dec(WebPAnimDecoderNew(&data, &options));
  WebPAnimInfo info;
  if (!dec || !WebPAnimDecoderGetInfo(dec.get(), &info)) return false;
  uint8_t* frame = nullptr;
  int timestamp = 0;
  // Only one GetNext call is made, so only the first frame is composited; its buffer belongs to
  // the decoder and is copied before dec is deleted on return.
  if (!WebPAnimDecoderGetNext(dec.get(), &frame, &timestamp)) return false;
  // The size comes from the animation's canvas, not from the bitstream features; ReadWebP treats
  // any difference as damage.
  w = int(info.canvas_width), h = int(info.canvas_height);
  // Four bytes a pixel: a 100 by 50 canvas copies 20000 bytes.
  rgba.assign(frame, frame + size_t(w) * size_t(h) * 4);
  return true;
}

// A still picture decoded by the library straight into the rows (BGR, bottom-up); with alpha through BGRA
// rows that fill the mask.
void DecodeStill(TReadCall& call, const std::vector<uint8_t>& bytes, int w, int h, bool alpha) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) {
    FailUnsupported(call.Progress, "WebP: the decoder library does not match");
    return;
  }
  // The target must exist before its rows can be handed to the decoder as output memory below.
  if (!PrepareRgbaTarget(call, w, h, alpha, kTag)) return;
  gfx::TDib& dib = *call.Bitmap;
  // A second thread filters the rows the first has decoded.
  config.options.use_threads = 1;
  std::vector<uint8_t> bgra;
  WebPRGBABuffer& out = config.output.u.RGBA;
  // With external memory the decoder writes into bgra or the bitmap's rows rather than a buffer of
  // its own.
  config.output.is_external_memory = 1;
  if (alpha) {
    config.output.colorspace = MODE_BGRA;
    bgra.resize(size_t(w) * size_t(h) * 4);
    out.rgba = bgra.data();
    out.stride = w * 4;
    out.size = bgra.size();
  } else {
    // A negative stride walks the bottom-up rows from the top.
    config.output.colorspace = MODE_BGR;
    out.rgba = dib.ScanLine(0);
    out.stride = int(dib.RowStride());
    out.size = dib.ByteSize();
  }
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  // Called before the status check, so whatever the decoder set up is released on failure as well
  // as success.
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) {
    FailDamaged(call.Progress, "WebP: the picture's data is damaged");
    return;
  }
  // Alpha rows are passed on only after the whole decode succeeded, so a damaged file delivers
  // none of them.
  if (alpha)
    for (int y = 0; y < h; ++y) PutRgbaRow(call, y, bgra.data() + size_t(y) * size_t(w) * 4, true, true);
  // The library decodes in one call with no row hook, so every row is reported delivered at once.
  call.Progress.Delivered(h);
  call.Progress.Report(100);
}

void ReadWebP(TReadCall& call) {
  std::vector<uint8_t> bytes;
  // libwebp parses from one contiguous buffer, so the whole stream is read into memory first.
  if (!ReadWholeStream(call.Stream, bytes)) {
    FailDamaged(call.Progress, "WebP: the file is empty or cannot be read");
    return;
  }
  WebPBitstreamFeatures f;
  // WebPGetFeatures reads only the headers; a picture with a non-positive side is rejected here.
  if (WebPGetFeatures(bytes.data(), bytes.size(), &f) != VP8_STATUS_OK || f.width <= 0 || f.height <= 0) {
    FailDamaged(call.Progress, "WebP: damaged, or not a WebP file");
    return;
  }
  const WebPData data{bytes.data(), bytes.size()};
  TIOParamsVals& params = call.Params;
  const bool alpha = f.has_alpha != 0;
  SetPictureParams(params, f.width, f.height, alpha);
  // In WebPBitstreamFeatures a format of 2 marks a lossless bitstream.
  params.WebpLossless = f.format == 2;
  ReadMetadata(data, params);
  params.GifImageCount = f.has_animation ? WebPAnimationFrames(bytes.data(), bytes.size()) : 1;
  // Returning before the size check lets a picture too large to decode still report its dimensions
  // and metadata.
  if (call.ParamsOnly) return;
  if (!gfx::ImageSizeAllowed(f.width, f.height, 32)) {
    FailUnsupported(call.Progress, "WebP: the picture is too large");
    return;
  }
  if (f.has_animation) {
    // The first frame as the canvas shows it.
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    // The target is sized from the features, so a canvas of another size cannot be copied row by
    // row.
    if (!DecodeFirstFrame(data, rgba, w, h) || w != f.width || h != f.height) {
      FailDamaged(call.Progress, "WebP: the picture's data is damaged");
      return;
    }
    if (!PrepareRgbaTarget(call, w, h, alpha, kTag)) return;
    for (int y = 0; y < h && !call.Progress.IsAborted(); ++y) {
      PutRgbaRow(call, y, rgba.data() + size_t(y) * size_t(w) * 4, alpha);
      call.Progress.Step();
    }
    return;
  }
  DecodeStill(call, bytes, f.width, f.height, alpha);
}

// libwebp calls this for each piece of output; appending to the vector and returning 1 lets
// encoding continue.
int WriteToVector(const uint8_t* data, size_t size, const WebPPicture* picture) {
  auto* out = static_cast<std::vector<uint8_t>*>(picture->custom_ptr);
  out->insert(out->end(), data, data + size);
  return 1;
}

// Returning 0 makes WebPEncode stop, which is how an abort in progress cancels a running encode.
int ReportProgress(int percent, const WebPPicture* picture) {
  auto* progress = static_cast<TProgressRec*>(picture->user_data);
  progress->Report(percent);
  return progress->IsAborted() ? 0 : 1;
}

// The encoded picture with the record's ICC profile, in a VP8X container when there is one.
bool AddProfile(const std::vector<uint8_t>& bitstream, const std::vector<uint8_t>& icc, std::vector<uint8_t>& out) {
  // With the copy flag 0 the mux refers to bitstream and icc without copying them; both are caller
  // vectors that outlive mux.
  std::unique_ptr<WebPMux, TMuxFree> mux(WebPMuxNew());
  const WebPData image{bitstream.data(), bitstream.size()};
  const WebPData profile{icc.data(), icc.size()};
  if (!mux || WebPMuxSetImage(mux.get(), &image, 0) != WEBP_MUX_OK ||
      WebPMuxSetChunk(mux.get(), "ICCP", &profile, 0) != WEBP_MUX_OK)
    return false;
  WebPData assembled;
  WebPDataInit(&assembled);
  if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) return false;
  // The assembled bytes belong to the caller of WebPMuxAssemble, so they are copied out and then
  // cleared.
  out.assign(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  return true;
}

void WriteWebP(TOXStream& stream, gfx::TDib& dib, TIOParamsVals& params, TProgressRec& progress, TOXMask* mask) {
  gfx::TDib holder;
  const gfx::TDib& source = PrepareSource24(dib, holder);
  const int w = source.Width(), h = source.Height();
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) {
    FailUnsupported(progress, "WebP: a side is larger than 16383 pixels");
    return;
  }
  const TOXMask* alpha = AlphaOf(mask, source);
  // Rows are interleaved into BGRA for the importer; with no mask every alpha byte is 255, fully
  // opaque.
  std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
  progress.StartPicture(h);
  for (int y = 0; y < h; ++y) {
    // When AwaitRow returns false the function stops here and nothing is written to the stream.
    if (!progress.AwaitRow(y, h)) return;
    const uint8_t* s = source.ScanLine(y);
    const uint8_t* a = alpha ? alpha->Row(y) : nullptr;
    uint8_t* d = bgra.data() + size_t(y) * size_t(w) * 4;
    for (int x = 0; x < w; ++x, s += 3, d += 4) d[0] = s[0], d[1] = s[1], d[2] = s[2], d[3] = a ? a[x] : 255;
  }
  WebPConfig config;
  if (!WebPConfigInit(&config)) {
    FailUnsupported(progress, "WebP: the encoder library does not match");
    return;
  }
  config.lossless = params.WebpLossless ? 1 : 0;
  config.quality = float(std::clamp(params.WebpQuality, 0, kWebpQualityMax));
  config.method = std::clamp(params.WebpMethod, 0, kWebpMethodMax);
  // Lossless keeps the colour under transparent pixels too, so a file read back equals what was written.
  config.exact = config.lossless;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) return progress.Abort();
  picture.width = w;
  picture.height = h;
  picture.use_argb = 1;
  std::vector<uint8_t> encoded;
  // A failed import is folded into ok below rather than returned at once, so the picture is still
  // freed.
  const bool imported = WebPPictureImportBGRA(&picture, bgra.data(), w * 4) != 0;
  picture.writer = WriteToVector;
  picture.custom_ptr = &encoded;
  picture.progress_hook = ReportProgress;
  picture.user_data = &progress;
  const bool ok = imported && WebPEncode(&config, &picture) != 0;
  // The error code is read before WebPPictureFree, because the picture cannot be relied on after
  // it.
  const int error = picture.error_code;
  WebPPictureFree(&picture);
  if (!ok) {
    // An abort from the progress hook also makes WebPEncode fail; only a failure without abort
    // reports the encoder's error code.
    if (!progress.IsAborted()) FailUnsupported(progress, "WebP: the encoder failed (error " + std::to_string(error) + ")");
    return;
  }
  std::vector<uint8_t> file;
  // If the profile cannot be added the plain bitstream is written instead, so the picture is kept
  // and only the profile is lost.
  if (!params.IccProfile.empty() && !AddProfile(encoded, params.IccProfile, file)) file.clear();
  const std::vector<uint8_t>& out = file.empty() ? encoded : file;
  TOXWriter writer(stream);
  if (!writer.Write(out.data(), int64_t(out.size())))
    FailOutput(progress, "WebP: the file could not be written whole");
}

}  // namespace

// Read, write and detection are all given, so the registry can both open and save WebP files.
TBuiltInCodec WebPCodec() {
  TBuiltInCodec c;
  c.Read = ReadWebP;
  c.Write = WriteWebP;
  c.Detect = DetectWebP;
  return c;
}

}  // namespace ox

#else

namespace ox {
// A build without libwebp gets an empty codec: no Read, Write or Detect.
TBuiltInCodec WebPCodec() { return {}; }
}  // namespace ox

#endif
