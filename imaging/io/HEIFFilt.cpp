// HEIF/HEIC and AVIF reader over libheif.
#include "imaging/io/HEIFFilt.h"

#ifdef VANTREL_HAVE_HEIF

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/HEIFCoded.h"
#include "imaging/io/oxforeign.h"
#include "imaging/io/oxnclx.h"

namespace ox {

namespace {

// The deepest luma sample this reader accepts; it also caps the clamp that sets the largest sample
// value used when deep planes are scaled to 8 bits.
constexpr int kMaxBits = 16;

// Deleters hand each libheif object to its own release call when its unique_ptr is destroyed, so
// every early return in ReadHeif frees what was made.
struct TContextFree {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct THandleFree {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct TImageFree {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct TOptionsFree {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
struct TNclxFree {
  void operator()(heif_color_profile_nclx* n) const { heif_nclx_color_profile_free(n); }
};

// A fixed text stands in when the library's error carries no message.
std::string Message(const heif_error& e) { return e.message ? e.message : "unknown error"; }

// Only the first Exif block is read. Nothing is recorded when there is none, when it is shorter
// than the four-byte offset field, or when fetching it fails.
void ReadExif(const heif_image_handle* handle, TIOParamsVals& params) {
  heif_item_id id = 0;
  if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return;
  const size_t size = heif_image_handle_get_metadata_size(handle, id);
  std::vector<uint8_t> block(size);
  if (size < 4 || heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return;
  // The block starts with the offset of the TIFF header from the end of that field.
  const uint32_t skip = uint32_t(block[0]) << 24 | uint32_t(block[1]) << 16 | uint32_t(block[2]) << 8 | block[3];
  // An offset past the block's end leaves the parameters untouched. For example, a 100-byte block
  // allows an offset of at most 96, which passes an empty remainder.
  if (skip > size - 4) return;
  ReadContainerExif(block.data() + 4 + skip, size - 4 - skip, params);
}

// The ICC profile the file carries, else one made from nclx values that are not sRGB's.
std::vector<uint8_t> ColourProfile(const heif_image_handle* handle) {
  std::vector<uint8_t> icc;
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  // An embedded profile of zero size, or one that cannot be fetched, gives an empty vector, and
  // the nclx record is then not consulted.
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    icc.resize(heif_image_handle_get_raw_color_profile_size(handle));
    if (icc.empty() || heif_image_handle_get_raw_color_profile(handle, icc.data()).code != heif_error_Ok) icc.clear();
    return icc;
  }
  heif_color_profile_nclx* raw = nullptr;
  const heif_error e = heif_image_handle_get_nclx_color_profile(handle, &raw);
  // The library may hand out the record with an error too.
  std::unique_ptr<heif_color_profile_nclx, TNclxFree> nclx(raw);
  if (e.code != heif_error_Ok || !nclx) return icc;
  return NclxProfile(int(nclx->color_primaries), int(nclx->transfer_characteristics),
                     {float(nclx->color_primary_red_x), float(nclx->color_primary_red_y),
                      float(nclx->color_primary_green_x), float(nclx->color_primary_green_y),
                      float(nclx->color_primary_blue_x), float(nclx->color_primary_blue_y),
                      float(nclx->color_primary_white_x), float(nclx->color_primary_white_y)});
}

// The file's own thumbnail of the primary image when it covers `wantW` x `wantH` and has its alpha and depth
// (a phone's HEIC carries one of some 320 pixels); null otherwise.
std::unique_ptr<heif_image_handle, THandleFree> CoveringThumbnail(const heif_image_handle* primary, int wantW,
                                                                  int wantH) {
  // At most four thumbnail ids are examined. Each rejected handle is released as its unique_ptr
  // leaves the loop iteration.
  constexpr int kMaxThumbnails = 4;
  heif_item_id ids[kMaxThumbnails] = {};
  const int n = heif_image_handle_get_list_of_thumbnail_IDs(primary, ids, kMaxThumbnails);
  for (int i = 0; i < n; ++i) {
    heif_image_handle* raw = nullptr;
    if (heif_image_handle_get_thumbnail(primary, ids[i], &raw).code != heif_error_Ok || !raw) continue;
    std::unique_ptr<heif_image_handle, THandleFree> thumb(raw);
    if (heif_image_handle_get_width(thumb.get()) >= wantW && heif_image_handle_get_height(thumb.get()) >= wantH &&
        heif_image_handle_has_alpha_channel(thumb.get()) == heif_image_handle_has_alpha_channel(primary) &&
        heif_image_handle_get_luma_bits_per_pixel(thumb.get()) == heif_image_handle_get_luma_bits_per_pixel(primary))
      return thumb;
  }
  return nullptr;
}

// libheif parses `bytes` in place without copying, so `bytes` must outlive the context and
// handles. Because it is declared first, it is destroyed after them.
void ReadHeif(TReadCall& call, bool avif) {
  const char* tag = avif ? "AVIF" : "HEIF";
  auto fail = [&](const std::string& why) { FailDamaged(call.Progress, std::string(tag) + ": " + why); };
  std::vector<uint8_t> bytes;
  if (!ReadWholeStream(call.Stream, bytes)) return fail("the file is empty or cannot be read");
  std::unique_ptr<heif_context, TContextFree> ctx(heif_context_alloc());
  if (!ctx) return fail("out of memory");
  heif_error e = heif_context_read_from_memory_without_copy(ctx.get(), bytes.data(), bytes.size(), nullptr);
  if (e.code != heif_error_Ok) return fail(Message(e));
  heif_image_handle* rawHandle = nullptr;
  e = heif_context_get_primary_image_handle(ctx.get(), &rawHandle);
  if (e.code != heif_error_Ok) return fail(Message(e));
  std::unique_ptr<heif_image_handle, THandleFree> handle(rawHandle);

  TIOParamsVals& params = call.Params;
  // A reduced read (the thumbnails ask for one as they do of a JPEG) names the size it needs.
  const bool reduced = params.JpegScaleMode == 0 && params.Width > 0 && params.Height > 0;
  // wantW and wantH keep the requested size for the thumbnail choice below, because params.Width
  // and params.Height are reassigned later.
  const int wantW = params.Width, wantH = params.Height;
  int w = heif_image_handle_get_width(handle.get()), h = heif_image_handle_get_height(handle.get());
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int bits = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  // A depth the library reports as zero or less is recorded as 8. Size, alpha, depth, EXIF and
  // profile are filled before the ParamsOnly return, so a header-only read gets them all.
  SetPictureParams(params, w, h, alpha, bits > 0 ? bits : 8);
  ReadExif(handle.get(), params);
  // The library turns the picture by its rotation and mirror boxes, which rule over the EXIF value.
  params.ExifOrientation = 1;
  params.IccProfile = ColourProfile(handle.get());
  if (call.ParamsOnly) return;
  // This depth limit is checked after the header-only return, so reading the parameters of a
  // deeper file still succeeds.
  if (bits > kMaxBits) {
    FailUnsupported(call.Progress, std::string(tag) + ": " + std::to_string(bits) + " bits per sample are not supported");
    return;
  }
  const heif_compression_format codec = avif ? heif_compression_AV1 : heif_compression_HEVC;
  if (!heif_have_decoder_for_format(codec)) {
    FailUnsupported(call.Progress, std::string(tag) + ": this system has no " + (avif ? "AV1" : "HEVC") + " decoder");
    return;
  }
  // This check reads the raw bytes before any decode. A coded picture that exceeds its image boxes
  // by more than the block padding fails here instead of being built.
  if (!HeifCodedSizesPlausible(ReadHeifDeclaredSizes(bytes.data(), bytes.size())))
    return fail("its coded picture is larger than the image it belongs to");
  // A decode of 12 megapixels costs a second, the file's thumbnail a few milliseconds.
  if (reduced && wantW < w && wantH < h) {
    // When a covering thumbnail is found, it replaces the primary handle, and its size becomes
    // both w, h and the params' size. The target is then prepared at the thumbnail's size.
    if (auto thumb = CoveringThumbnail(handle.get(), wantW, wantH)) {
      handle = std::move(thumb);
      w = params.Width = heif_image_handle_get_width(handle.get());
      h = params.Height = heif_image_handle_get_height(handle.get());
    }
  }
  if (!PrepareRgbaTarget(call, w, h, alpha, tag)) return;

  // Deep pictures are requested as little-endian 16-bit interleaved samples, and others as 8-bit.
  // A fourth channel is requested only when the primary has alpha, which the thumbnail was
  // required to match.
  const bool deep = bits > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  std::unique_ptr<heif_decoding_options, TOptionsFree> options(heif_decoding_options_alloc());
  heif_image* rawImage = nullptr;
  e = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, options.get());
  std::unique_ptr<heif_image, TImageFree> image(rawImage);
  if (e.code != heif_error_Ok || !image) return fail(Message(e));
  int stride = 0;
  const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  // The decoded plane must be exactly w x h, since each row below is read as w pixels at the
  // library's stride.
  if (!plane || heif_image_get_width(image.get(), heif_channel_interleaved) != w ||
      heif_image_get_height(image.get(), heif_channel_interleaved) != h)
    return fail("the decoded picture does not match its header");
  // depth is the bit range the decoded samples actually use, which can be below 16. max is its
  // largest value; for example, 10 bits gives 1023.
  const int depth = deep ? heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
  const uint32_t max = (1u << std::clamp(depth, 1, kMaxBits)) - 1;
  const int channels = alpha ? 4 : 3;
  std::vector<uint8_t> row(size_t(w) * 4);
  // An abort stops the loop and leaves the remaining rows unwritten. Each finished row goes to
  // PutRgbaRow and counts as one progress step.
  for (int y = 0; y < h && !call.Progress.IsAborted(); ++y) {
    const uint8_t* src = plane + size_t(y) * size_t(stride);
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        // A channel the plane lacks, namely alpha in RGB output, is written as 255, so every row
        // holds four bytes per pixel.
        uint32_t v = 255;
        if (c < channels) {
          const size_t i = size_t(x) * size_t(channels) + size_t(c);
          // Deep samples are clamped to max and scaled to 0..255 with rounding. For 10 bits, a
          // sample of 512 gives (512*255+511)/1023 = 128.
          v = deep ? (std::min<uint32_t>(uint32_t(src[2 * i]) | uint32_t(src[2 * i + 1]) << 8, max) * 255 + max / 2) / max
                   : src[i];
        }
        row[size_t(x) * 4 + size_t(c)] = uint8_t(v);
      }
    PutRgbaRow(call, y, row.data(), alpha);
    call.Progress.Step();
  }
}

}  // namespace

// The reader and the detector both capture avif by value, so this one function builds either the
// AV1 or the HEVC codec.
TBuiltInCodec HeifCodec(bool avif) {
  TBuiltInCodec c;
  c.Read = [avif](TReadCall& call) { ReadHeif(call, avif); };
  c.Detect = [avif](TOXStream& s) { return HasHeifBrand(s, avif); };
  return c;
}

}  // namespace ox

#else

namespace ox {
// Without libheif, a default-built codec is returned and neither lambda is assigned.
TBuiltInCodec HeifCodec(bool) { return {}; }
}  // namespace ox

#endif
