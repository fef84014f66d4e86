// GIF container: header, colour tables, graphic control extension, image descriptor; LZW through the hooks.
#include "imaging/io/GIFFilt.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "imaging/io/GIFBlocks.h"
#include "imaging/io/oxfailure.h"
#include "imaging/io/oxwriteprep.h"
#include "imaging/io/oxreadprep.h"
#include "imaging/proc/oxquantize.h"
#include "platform/gfx/Gray.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

using gfx::TRGB;
using namespace gif;

// Fills the DIB and the mask from the decoded indexes.
void StoreFrame(const std::vector<uint8_t>& indexes, int w, int h, const TGifPalette& pal, bool transparent,
                int transparentIndex, gfx::TDib& dib, TOXMask* mask) {
  // The frame is stored at one bit per pixel only when its table has exactly two entries, black
  // then white, so index 0 maps to a clear bit and index 1 to a set bit; any other table goes to
  // 24 bits per pixel.
  const bool bilevel = pal.bits == 1 && pal.entries[0] == TRGB{0, 0, 0} && pal.entries[1] == TRGB{255, 255, 255};
  // Every pixel is written below, so a DIB of the right shape is reused; any other is emptied first so that
  // neither the format change nor the resize converts or keeps old pixels.
  gfx::TDib& out = dib;
  const gfx::TPixelFormat format = bilevel ? gfx::TPixelFormat::pf1bit : gfx::TPixelFormat::pf24bit;
  PrepareDib(out, w, h, format);
  if (bilevel) out.SetPalette({TRGB{0, 0, 0}, TRGB{255, 255, 255}});
  // Each of the 256 possible indexes gets its colour packed as blue in the low byte, then green,
  // then red, so the pixel loop needs only a table lookup; indexes past the file's entries find
  // black through the lookup.
  uint32_t bgr[256];
  for (int i = 0; i < 256; ++i) {
    const TRGB& c = pal.lookup[size_t(i)];
    bgr[i] = uint32_t(c.b) | (uint32_t(c.g) << 8) | (uint32_t(c.r) << 16);
  }
  for (int y = 0; y < h; ++y) {
    const uint8_t* src = indexes.data() + int64_t(y) * w;
    uint8_t* dst = out.ScanLine(y);
    if (bilevel) {
      std::memset(dst, 0, size_t((w + 7) / 8));
      for (int x = 0; x < w; ++x)
        if (src[x] != 0) dst[x >> 3] |= uint8_t(0x80 >> (x & 7));
    } else {
      // Four bytes per store; the last pixel's store is kept to three so it never crosses the row.
      for (int x = 0; x + 1 < w; ++x, dst += 3) std::memcpy(dst, &bgr[src[x]], 4);
      // The last pixel takes its three bytes one at a time, low byte first, which lays down blue,
      // green and red in the same order as the four-byte stores.
      const uint32_t last = bgr[src[w - 1]];
      dst[0] = uint8_t(last);
      dst[1] = uint8_t(last >> 8);
      dst[2] = uint8_t(last >> 16);
    }
  }
  if (mask) {
    // The mask is reallocated only when its shape or depth differs or it holds no data; it is then
    // filled fully opaque with bounds covering the whole frame.
    if (mask->Width != w || mask->Height != h || mask->BitsPerPixel != 8 || mask->Data.empty()) mask->Allocate(w, h, 8);
    mask->Fill(255);
    mask->X1 = 0;
    mask->Y1 = 0;
    mask->X2 = w - 1;
    mask->Y2 = h - 1;
    // Only pixels whose index equals the transparent index become 0; the mask is marked not full
    // only when at least one such pixel exists, so a transparent index that no pixel uses leaves
    // it unchanged.
    if (transparent) {
      bool any = false;
      for (int y = 0; y < h; ++y) {
        const uint8_t* src = indexes.data() + int64_t(y) * w;
        uint8_t* m = mask->Row(y);
        for (int x = 0; x < w; ++x)
          if (src[x] == transparentIndex) {
            m[x] = 0;
            any = true;
          }
      }
      if (any) mask->Full = false;
    }
  }
}

// Reported whenever the writer says a write fell short, both after the head and after the trailer.
constexpr const char* kShortWrite = "GIF: the output took fewer bytes than were written";
// It is the same byte as ';', which NextIntroducer also returns when a read fails.
constexpr uint8_t kTrailer = 0x3B;  // the byte that ends the file

// What the reader's stages share.
struct TGifRead {
  // The reader wraps the same stream the LZW decoder later reads directly, so a stream position
  // check can tell whether the decoder consumed anything.
  TGifRead(TOXStream& s, TProgressRec& p, TIOParamsVals& v) : stream(s), reader(s), progress(p), params(v) {}
  TOXStream& stream;
  TOXReader reader;
  TProgressRec& progress;
  TIOParamsVals& params;
  TGifPalette global;
  uint8_t backgroundIndex = 0;
};

// The header, the logical screen and its global colour table; false (with the reason) when they cannot be read.
bool ReadGifScreen(TGifRead& c) {
  TIOParamsVals& params = c.params;
  // The 13 bytes hold a 6-byte signature and version, screen width and height (16-bit
  // little-endian), the flags byte, the background index and the aspect byte.
  uint8_t header[13];
  if (!c.reader.ReadInto(header, 13) || std::memcmp(header, "GIF", 3) != 0) {
    FailDamaged(c.progress, "GIF: the file does not start with a GIF header");
    return false;
  }
  params.GifVersion.assign(reinterpret_cast<const char*>(header), 6);
  params.GifScreenWidth = LoadU16LE(header + 6);
  params.GifScreenHeight = LoadU16LE(header + 8);
  params.GifAspectRatio = header[12];
  params.DpiX = params.ScreenDpiX;
  params.DpiY = params.ScreenDpiY;
  params.SamplesPerPixel = 1;
  const uint8_t screenFlags = header[10];
  c.backgroundIndex = header[11];
  // The low three flag bits give the table size: for example flags 0xF7 give bits 8, so 3 << 8 =
  // 768 bytes of colour entries are read.
  if ((screenFlags & 0x80) && !ReadTable(c.reader, screenFlags, c.global)) {
    FailDamaged(c.progress, "GIF: the global colour table runs past the end of the file");
    return false;
  }
  // Without a global table there is no background colour in the file: black rather than the last file's.
  params.GifBackgroundColor = c.global.lookup[c.backgroundIndex];
  return true;
}

// The frame asked for: its parameters, and its pixels unless only those are wanted. False ends the reading.
bool ReadGifFrame(TGifRead& c, const TImageDescriptor& d, const TGraphicControl& gc, bool paramsOnly, gfx::TDib* dib,
                  TOXMask* alphaMask) {
  TIOParamsVals& params = c.params;
  TProgressRec& progress = c.progress;
  progress.Report(30);
  if (progress.IsAborted()) return false;
  // A local table wins over the global one; with neither, the 256-level gray ramp is used so that
  // every index still has a colour.
  const TGifPalette& pal = d.local.Present() ? d.local : c.global.Present() ? c.global : GrayRamp();
  // The lookup covers all 256 indexes, so any transparent index yields a colour even when it lies
  // past the table's entries.
  params.GifTransparentColor = pal.lookup[gc.transparentIndex];
  params.GifLeft = d.left;
  params.GifTop = d.top;
  params.Width = d.width;
  params.Height = d.height;
  params.GifDelayTime = gc.delay;
  params.GifTransparent = (gc.flags & 1) != 0;
  params.GifInterlaced = (d.flags & 0x40) != 0;
  // The size is checked at 24 bits per pixel before any index buffer of width times height is
  // allocated.
  if (!gfx::ImageSizeAllowed(d.width, d.height, 24)) {
    FailUnsupported(progress, "GIF: a frame of " + std::to_string(d.width) + " x " + std::to_string(d.height) +
                                  " pixels is larger than this program reads");
    return false;
  }

  std::vector<uint8_t> indexes;
  if (!paramsOnly) {
    // Pixels the data does not reach stay the background.
    indexes.assign(size_t(int64_t(d.width) * d.height), c.backgroundIndex);
    const int64_t before = c.stream.Position();
    const TGifLzwDecoder& decode = params.GifDecoder();
    if (!decode) {
      FailUnsupported(progress, "GIF: no LZW decoder is installed");
      return false;
    }
    decode(c.stream, d.height, d.width, indexes.data(), params.GifInterlaced);
    // The decoder reports no error itself; a stream position that did not move is taken to mean
    // the data could not be read.
    if (c.stream.Position() == before) {
      FailDamaged(progress, "GIF: the frame's compressed data cannot be read");
      return false;
    }
    progress.Report(70);
    if (progress.IsAborted()) return false;
  } else {
    // With only parameters wanted, the minimum code size byte and then the data sub-blocks are
    // passed over without decoding.
    c.reader.ReadU8();
    SkipSubBlocks(c.reader);
  }

  params.BitsPerSample = pal.bits;
  params.SetColorMapCount(pal.Count()) = pal.entries;
  params.ColorMapCount = pal.Count();
  if (!paramsOnly && dib != nullptr)
    StoreFrame(indexes, d.width, d.height, pal, params.GifTransparent, gc.transparentIndex, *dib, alphaMask);
  return true;
}

}  // namespace

void ReadGifStream(TOXStream& stream, gfx::TDib* dib, int* imageCount, TOXMask* alphaMask, bool paramsOnly,
                   TProgressRec& progress, TIOParamsVals& params) {
  progress.Report(0);
  if (progress.IsAborted()) return;
  TGifRead c(stream, progress, params);
  if (!ReadGifScreen(c)) return;
  TOXReader& reader = c.reader;

  // After this the loop meets the end of the stream at once, which reads as the trailer, so the
  // count stays 0.
  if (reader.Remaining() == 0) FailDamaged(progress, "GIF: the file ends after its header");
  int frames = 0;
  TGraphicControl gc;
  while (!progress.IsAborted()) {
    const uint8_t introducer = NextIntroducer(reader);
    if (introducer == ';') break;
    if (introducer == '!') {
      const uint8_t label = reader.ReadU8();
      // A graphic control extension is kept only while the requested frame is the next image;
      // frames counts the images already passed, so the one just before image GifImageIndex is
      // read and others are skipped.
      if (label == 0xF9 && frames == params.GifImageIndex)
        ReadGraphicControl(reader, gc);
      else
        SkipSubBlocks(reader);
      continue;
    }
    // Any byte other than the three known introducers is passed over one at a time.
    if (introducer != ',') continue;

    TImageDescriptor d;
    if (!ReadDescriptor(reader, d)) break;  // cut off inside the descriptor: the end of the data
    // Images other than the requested one are skipped but still counted, so after the requested
    // frame is read the loop goes on and GifImageCount ends as the total number of images, unless
    // reading stops early.
    if (frames != params.GifImageIndex) {
      reader.ReadU8();
      SkipSubBlocks(reader);
      ++frames;
      continue;
    }
    if (!ReadGifFrame(c, d, gc, paramsOnly, dib, alphaMask)) break;
    ++frames;
  }
  params.GifImageCount = frames;
  if (imageCount) *imageCount = frames;
  if (!progress.IsAborted()) progress.Report(100);
}

void ReadGifFile(const std::string& fileName, gfx::TDib* dib, int* imageCount, TOXMask* alphaMask, bool paramsOnly,
                 TProgressRec& progress, TIOParamsVals& params) {
  // The stream is opened for reading and handed on unchanged; the file version adds nothing else.
  TOXFileStream stream(fileName, fmOpenRead);
  ReadGifStream(stream, dib, imageCount, alphaMask, paramsOnly, progress, params);
}

namespace {

// The picture as the file stores it: a palette and one index per pixel.
struct TGifIndexed {
  std::vector<TRGB> palette;
  std::vector<uint8_t> indexes;
  int backgroundIndex = 0, transparentIndex = 0;
};

// A two-colour picture keeps its two colours (or black and white of the dither) in the order of the bits.
bool IndexTwoColours(const gfx::TDib& dib, const TIOParamsVals& params, TProgressRec& progress, TGifIndexed& g) {
  const int w = dib.Width(), h = dib.Height();
  gfx::TDib holder;
  const gfx::TDib& src = PrepareSource1(dib, holder);
  // Black and white serve when the prepared source has fewer than two palette entries; otherwise
  // its first two entries keep the bit order.
  g.palette = {TRGB{0, 0, 0}, TRGB{255, 255, 255}};
  if (src.Palette().size() >= 2) g.palette.assign(src.Palette().begin(), src.Palette().begin() + 2);
  for (int y = 0; y < h; ++y) {
    if (progress.IsAborted()) return false;
    const uint8_t* row = src.ScanLine(y);
    uint8_t* out = g.indexes.data() + int64_t(y) * w;
    // Bits are read most significant first, so pixel x is bit 7 - (x & 7) of byte x >> 3.
    for (int x = 0; x < w; ++x) out[x] = uint8_t((row[x >> 3] >> (7 - (x & 7))) & 1);
  }
  // Background and transparent colours map to the nearer of the two palette entries.
  g.backgroundIndex = NearestIndex(g.palette.data(), 2, params.GifBackgroundColor);
  g.transparentIndex = NearestIndex(g.palette.data(), 2, params.GifTransparentColor);
  return true;
}

// Other pictures through the quantizer; with clear pixels (keyed) one index is kept for them alone.
bool IndexByQuantizer(const gfx::TDib& dib, const TOXMask* alpha, bool keyed, int colours, const TIOParamsVals& params,
                      TProgressRec& progress, TGifIndexed& g) {
  const int w = dib.Width(), h = dib.Height();
  auto clear = [alpha](int x, int y) { return alpha->Row(y)[x] < kHalfOpaque; };
  gfx::TDib holder, opaque;
  const gfx::TDib* src = &PrepareSource24(dib, holder);
  if (keyed) {
    // Clear pixels take an opaque pixel's colour, so they add none to the palette.
    opaque = *src;
    const uint8_t* fill = nullptr;
    for (int y = 0; y < h && !fill; ++y)
      for (int x = 0; x < w && !fill; ++x)
        if (!clear(x, y)) fill = src->ScanLine(y) + 3 * x;
    for (int y = 0; fill && y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (clear(x, y)) std::memcpy(opaque.ScanLine(y) + 3 * x, fill, 3);
    src = &opaque;
  }
  g.palette.assign(size_t(colours), TRGB{});
  // When keyed, one palette slot is held back from the quantizer (at least one colour is still
  // requested), and the palette is then resized to the full table size the header declares.
  TOXQuantizer quantizer(*src, -1, keyed ? std::max(colours - 1, 1) : colours, g.palette);
  g.palette.resize(size_t(colours));
  if (keyed) {
    // The transparent index is the first slot past the quantizer's colours, capped at the last
    // slot: with bits 1 and one quantized colour it is index 1.
    g.transparentIndex = std::min(quantizer.Count(), colours - 1);
    g.palette[size_t(g.transparentIndex)] =
        TRGB{params.GifTransparentColor.r, params.GifTransparentColor.g, params.GifTransparentColor.b};
  } else {
    g.transparentIndex = quantizer.IndexOf(params.GifTransparentColor);
  }
  for (int y = 0; y < h; ++y) {
    if (progress.IsAborted()) return false;
    const uint8_t* p = src->ScanLine(y);
    uint8_t* out = g.indexes.data() + int64_t(y) * w;
    // The 24-bit source stores blue, green, red, so bytes 2, 1, 0 are packed as red, green, blue
    // for the quantizer lookup; clear pixels skip the lookup and take the reserved index.
    for (int x = 0; x < w; ++x, p += 3)
      out[x] = keyed && clear(x, y) ? uint8_t(g.transparentIndex)
                                    : uint8_t(quantizer.IndexOf((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0]));
  }
  g.backgroundIndex = quantizer.IndexOf(params.GifBackgroundColor);
  return true;
}

// Header, logical screen, global table, graphic control extension and image descriptor.
void WriteGifHead(TOXWriter& out, const TIOParamsVals& params, const TGifIndexed& g, int w, int h, int bits) {
  // A version shorter than six characters is completed from "GIF89a": "GIF8" gains "9a", and an
  // empty one becomes "GIF89a".
  std::string version = params.GifVersion.substr(0, 6);
  if (version.size() < 6) version += std::string("GIF89a").substr(version.size());
  out.Write(version.data(), 6);
  out.WriteU16LE(uint16_t(w));
  out.WriteU16LE(uint16_t(h));
  // The flag byte sets the global-table bit, colour resolution bits - 1 in bits 4 to 6 and table
  // size bits - 1 in bits 0 to 2: bits 8 give 0x80 + 112 + 7 = 0xF7.
  out.WriteU8(uint8_t(0x80 + (bits - 1) * 16 + (bits - 1)));
  out.WriteU8(uint8_t(g.backgroundIndex));
  out.WriteU8(0);
  for (const TRGB& e : g.palette) {
    const uint8_t rgb[3] = {e.r, e.g, e.b};
    out.Write(rgb, 3);
  }
  // Graphic control extension, written for GIF87a too.
  const uint8_t control[4] = {0x21, 0xF9, 0x04, uint8_t(8 + (params.GifTransparent ? 1 : 0))};
  // The packed byte is 8, disposal value 2, plus 1 when transparent; block size 4 is followed by
  // delay, transparent index and the zero terminator.
  out.Write(control, 4);
  out.WriteU16LE(uint16_t(params.GifDelayTime));
  out.WriteU8(uint8_t(g.transparentIndex));
  out.WriteU8(0);
  out.WriteU8(0x2C);
  out.WriteU16LE(uint16_t(params.GifLeft));
  out.WriteU16LE(uint16_t(params.GifTop));
  out.WriteU16LE(uint16_t(w));
  out.WriteU16LE(uint16_t(h));
  // Bit 0x40 marks interlacing; no local table flag is set, so every frame uses the global table
  // written above.
  out.WriteU8(params.GifInterlaced ? 64 : 0);
}

}  // namespace

void WriteGifStream(TOXStream& stream, const gfx::TDib& dib, TIOParamsVals& params, TProgressRec& progress,
                    const TOXMask* mask) {
  progress.Report(0);
  if (progress.IsAborted()) return;
  const int w = dib.Width(), h = dib.Height();
  // Width and height go into 16-bit header fields, so anything above 65535 cannot be described.
  if (dib.Empty() || w > 65535 || h > 65535) {
    FailUnsupported(progress, "GIF: the header cannot describe this picture");
    return;
  }
  // BitsPerSample outside 1..8 is clamped; the table then has 1 << bits entries, for example 256
  // for 8 bits.
  const int bits = std::clamp(params.BitsPerSample, 1, 8);
  const int colours = 1 << bits;

  TGifIndexed g;
  g.indexes.resize(size_t(int64_t(w) * h));
  // Pixels below half opacity share one index of their own, so no opaque colour is ever keyed out.
  const TOXMask* alpha = AlphaOf(mask, dib);
  bool keyed = false;
  // The scan stops at the first pixel below half opacity.
  for (int y = 0; alpha && y < h && !keyed; ++y)
    for (int x = 0; x < w && !keyed; ++x) keyed = alpha->Row(y)[x] < kHalfOpaque;
  // With a mask given, transparency follows the pixels alone; without one the caller's setting is
  // kept.
  const bool transparent = mask ? keyed : params.GifTransparent;
  // The two-colour path is used only for one bit per pixel without clear pixels, since it has no
  // slot to spare for a transparent index.
  const bool indexed = bits == 1 && !keyed ? IndexTwoColours(dib, params, progress, g)
                                           : IndexByQuantizer(dib, alpha, keyed, colours, params, progress, g);
  if (!indexed) return;
  // It must be set before WriteGifHead, which reads it for the graphic control flag.
  params.GifTransparent = transparent;

  progress.Report(30);
  if (progress.IsAborted()) return;
  TOXWriter out(stream);
  WriteGifHead(out, params, g, w, h, bits);
  if (out.Failed()) {
    FailOutput(progress, kShortWrite);
    return;
  }

  progress.Report(70);
  if (progress.IsAborted()) return;
  const TGifLzwEncoder& encode = params.GifEncoder();
  if (!encode) {
    FailUnsupported(progress, "GIF: no LZW encoder is installed");
    return;
  }
  const int64_t before = stream.Position();
  // As with decoding, a stream position that did not advance is the only failure signal from the
  // encoder.
  encode(out.Checked(), h, w, bits, g.indexes.data(), params.GifInterlaced);
  if (stream.Position() == before) {
    FailOutput(progress, "GIF: the output took none of the compressed data");
    return;
  }
  out.WriteU8(kTrailer);
  if (out.Failed()) {
    FailOutput(progress, kShortWrite);
    return;
  }
  // The palette actually written is recorded back into the parameters.
  params.SetColorMapCount(colours) = g.palette;
  progress.Report(100);
}

void WriteGifFile(const std::string& fileName, const gfx::TDib& dib, TIOParamsVals& params, TProgressRec& progress,
                  const TOXMask* mask) {
  TOXFileStream stream(fileName, fmCreate);
  WriteGifStream(stream, dib, params, progress, mask);
}

int GifFrameCount(TOXStream& stream) {
  TOXReader reader(stream);
  uint8_t header[13];
  if (!reader.ReadInto(header, 13) || std::memcmp(header, "GIF", 3) != 0) return 0;
  // The global table is skipped by its size from the flags, no further than the remaining bytes.
  if (header[10] & 0x80) reader.Skip(std::min<int64_t>(int64_t(3) << ((header[10] & 7) + 1), reader.Remaining()));
  int frames = 0;
  for (;;) {
    const uint8_t introducer = NextIntroducer(reader);
    if (introducer == ';') break;
    // Every extension is skipped by its label byte and sub-blocks; other stray bytes are passed
    // over.
    if (introducer == '!') {
      reader.ReadU8();
      SkipSubBlocks(reader);
    } else if (introducer == ',') {
      TImageDescriptor d;
      if (!ReadDescriptor(reader, d)) break;
      // A frame counts once its descriptor is fully read; a descriptor cut short ends the count.
      ++frames;
      reader.ReadU8();
      SkipSubBlocks(reader);
    }
  }
  return frames;
}

int GifFrameCount(const std::string& fileName) {
  // A file that cannot be opened counts as having no frames.
  try {
    TOXFileStream stream(fileName, fmOpenRead);
    return GifFrameCount(stream);
  } catch (...) {
    return 0;
  }
}

bool IsGIFStream(TOXStream& stream) {
  uint8_t b[3];
  // Three bytes are peeked and compared with the "GIF" signature.
  return PeekBytes(stream, b, 3, 13) && std::memcmp(b, "GIF", 3) == 0;
}
}  // namespace ox
