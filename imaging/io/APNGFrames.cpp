// Animated PNG: chunk index in one pass, and each frame decoded by libpng from a small PNG made for it.
#include "imaging/io/APNGFrames.h"

#include <png.h>
#include <zlib.h>

#include <cstring>

#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr int64_t kHeaderBytes = 13;
constexpr int64_t kFrameControlBytes = 26;
constexpr int64_t kMaxChunk = 0x7FFFFFFF;  // chunk lengths are 31-bit
constexpr int kMillisecondsPerSecond = 1000;
constexpr int kDefaultDenominator = 100;   // a denominator of 0 means hundredths
constexpr uint8_t kColourPalette = 3;
constexpr uint8_t kAlphaBit = 4;           // colour types 4 and 6 carry alpha

bool Is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// Reads the big-endian 32-bit values PNG stores.
uint32_t BE32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
void PutBE32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}

void AppendChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t n) {
  PutBE32(out, uint32_t(n));
  const size_t at = out.size();
  out.insert(out.end(), type, type + 4);
  if (n) out.insert(out.end(), data, data + n);
  // The CRC covers the type and data but not the length, as PNG requires; e.g. an empty IEND is
  // four zero bytes, the type and the CRC of the type.
  const uLong crc = crc32(0L, out.data() + at, uInt(n + 4));
  PutBE32(out, uint32_t(crc));
}

// Chunks a frame's own picture needs besides its header and data: everything before the first image data
// except what describes the animation.
bool SharedChunk(const uint8_t* type) {
  return !Is(type, "IHDR") && !Is(type, "acTL") && !Is(type, "fcTL") && !Is(type, "IDAT") && !Is(type, "fdAT");
}

}  // namespace

TApngFrameSource::TApngFrameSource(std::unique_ptr<TOXStream> stream) : stream_(std::move(stream)) {
  // Without a stream nothing is indexed and Open gives null.
  if (stream_) Index();
}

std::unique_ptr<TApngFrameSource> TApngFrameSource::Open(std::unique_ptr<TOXStream> stream) {
  auto source = std::make_unique<TApngFrameSource>(std::move(stream));
  return source->Valid() ? std::move(source) : nullptr;
}

void TApngFrameSource::Index() {
  stream_->SetPosition(0);
  TOXReader reader(*stream_, TOXReader::Buffered);
  uint8_t sig[8];
  if (!reader.ReadInto(sig, 8) || std::memcmp(sig, kSignature, 8) != 0) return;
  uint32_t announced = 0;
  bool animated = false, seenData = false, ended = false, bad = false;
  bool opaque = true;
  TApngFrame* open = nullptr;  // the frame whose data chunks are coming
  std::vector<TApngFrame> frames;
  while (!ended && !bad) {
    uint8_t head[8];
    if (!reader.ReadInto(head, 8)) break;
    const int64_t length = BE32(head);
    const uint8_t* type = head + 4;
    // Has counts the data and its 4-byte CRC; a chunk that does not fit ends the scan.
    if (length > kMaxChunk || !reader.Has(length + 4)) break;
    const int64_t dataAt = reader.Position();
    // Only small chunks are read into memory; image data is recorded by offset and length and read
    // again when a frame is decoded.
    if (Is(type, "IHDR") || Is(type, "acTL") || Is(type, "fcTL") || (!seenData && SharedChunk(type) && !Is(type, "IEND"))) {
      std::vector<uint8_t> data = reader.ReadBytes(length);
      if (Is(type, "IHDR")) {
        if (length != kHeaderBytes || !header_.empty()) {
          bad = true;
          break;
        }
        header_ = data;
        // A width or height above int's range is held at its maximum.
        width_ = int(std::min<uint32_t>(BE32(data.data()), 0x7FFFFFFF));
        height_ = int(std::min<uint32_t>(BE32(data.data() + 4), 0x7FFFFFFF));
        // Byte 9 is the colour type.
        opaque = (data[9] & kAlphaBit) == 0;
      } else if (Is(type, "acTL")) {
        // An acTL after the first image data does not make the file animated.
        if (length >= 8 && !seenData) {
          animated = true;
          announced = BE32(data.data());
        }
      } else if (Is(type, "fcTL")) {
        if (length < kFrameControlBytes) {
          bad = true;
          break;
        }
        const uint8_t* d = data.data();
        const int64_t w = BE32(d + 4), h = BE32(d + 8), x = BE32(d + 12), y = BE32(d + 16);
        // In 64 bits x + w cannot overflow; each frame must fit the canvas: canvas 100 wide, x 90,
        // w 20 gives 110 and the file is bad.
        if (w < 1 || h < 1 || x + w > width_ || y + h > height_ || !gfx::ImageSizeAllowed(w, h, 32)) {
          bad = true;
          break;
        }
        const int num = d[20] << 8 | d[21];
        // E.g. 5 over denominator 0 is 5/100 s, 50 ms; 1/30 gives 33 ms, truncated.
        const int den = (d[22] << 8 | d[23]) != 0 ? (d[22] << 8 | d[23]) : kDefaultDenominator;
        TApngFrame f;
        f.info = TFrameInfo{int(x), int(y), int(w), int(h), int(int64_t(num) * kMillisecondsPerSecond / den),
                            d[24] == 1   ? TFrameDispose::fdBackground
                            : d[24] == 2 ? TFrameDispose::fdPrevious
                                         : TFrameDispose::fdNone,
                            d[25] == 1 ? TFrameBlend::fbOver : TFrameBlend::fbSource, false};
        // The first frame has nothing before it to put back.
        if (frames.empty() && f.info.dispose == TFrameDispose::fdPrevious) f.info.dispose = TFrameDispose::fdBackground;
        frames.push_back(std::move(f));
        // open points into the vector, which push_back may move; it is set again after each push
        // and used only until the next fcTL.
        open = &frames.back();
        // A frame control before any image data makes the default image the first frame; otherwise
        // IDAT is not part of the animation.
        if (!seenData) defaultIsFirst_ = true;
      } else {
        if (Is(type, "PLTE") && header_.size() == kHeaderBytes && header_[9] != kColourPalette) {
          // A suggested palette of a colour picture stays out of the frames' own pictures.
        } else {
          AppendChunk(shared_, reinterpret_cast<const char*>(type), data.data(), data.size());
        }
        // A tRNS chunk makes every frame non-opaque.
        if (Is(type, "tRNS")) opaque = false;
      }
      if (reader.Failed()) break;
    } else if (Is(type, "IDAT")) {
      seenData = true;
      // Several IDAT chunks become several pieces of the first frame.
      if (open && defaultIsFirst_ && frames.size() == 1) open->data.push_back({dataAt, length});
      reader.Skip(length);
    } else if (Is(type, "fdAT")) {
      // Each fdAT begins with a 4-byte sequence number, skipped, so the rest is plain image data;
      // one of 4 bytes or fewer holds none.
      if (open && (frames.size() > 1 || !defaultIsFirst_) && length > 4) open->data.push_back({dataAt + 4, length - 4});
      reader.Skip(length);
    } else {
      ended = Is(type, "IEND");
      reader.Skip(length);
    }
    // The CRC is skipped, not checked.
    reader.Skip(4);  // the CRC
  }
  if (!animated || header_.empty() || !CanvasAllowed(width_, height_)) return;
  // A frame whose data never came is left out, with everything after it.
  size_t whole = 0;
  while (whole < frames.size() && !frames[whole].data.empty() && whole < announced) ++whole;
  // E.g. 3 announced and 4 frames with data: 3 are kept, but the file is not complete.
  complete_ = !bad && ended && whole == announced && whole == frames.size();
  frames.resize(whole);
  // Opacity is judged once for the file, from the colour type and tRNS.
  for (TApngFrame& f : frames) f.info.opaque = opaque;
  frames_ = std::move(frames);
}

// Index must be within the frames; it is not checked.
bool TApngFrameSource::Decode(int index, TFramePixels& out, std::string& reason) {
  const TApngFrame& f = frames_[size_t(index)];
  std::vector<uint8_t> png(kSignature, kSignature + 8);
  std::vector<uint8_t> header = header_;
  // Only the size changes; depth, colour type and interlacing stay as in the file's header.
  header[0] = uint8_t(f.info.width >> 24);
  header[1] = uint8_t(f.info.width >> 16);
  header[2] = uint8_t(f.info.width >> 8);
  header[3] = uint8_t(f.info.width);
  header[4] = uint8_t(f.info.height >> 24);
  header[5] = uint8_t(f.info.height >> 16);
  header[6] = uint8_t(f.info.height >> 8);
  header[7] = uint8_t(f.info.height);
  AppendChunk(png, "IHDR", header.data(), header.size());
  // The pieces are given as consecutive IDATs, and their data forms one compressed stream, as it
  // did in the fdAT chunks.
  png.insert(png.end(), shared_.begin(), shared_.end());
  std::vector<uint8_t> data;
  for (const TPiece& piece : f.data) {
    data.resize(size_t(piece.length));
    stream_->SetPosition(piece.offset);
    if (stream_->Read(data.data(), piece.length) != piece.length) {
      reason = "PNG: the frame's data runs past the end of the file";
      return false;
    }
    AppendChunk(png, "IDAT", data.data(), data.size());
  }
  AppendChunk(png, "IEND", nullptr, 0);

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    reason = std::string("PNG: ") + image.message;
    return false;
  }
  // Every colour type comes out as 8-bit BGRA, four bytes a pixel.
  image.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> bgra(PNG_IMAGE_SIZE(image));
  // The size is checked before finishing, so the buffer sized from the header matches the frame.
  if (image.width != uint32_t(f.info.width) || image.height != uint32_t(f.info.height) ||
      !png_image_finish_read(&image, nullptr, bgra.data(), 0, nullptr)) {
    reason = std::string("PNG: ") + (image.message[0] ? image.message : "the frame cannot be read");
    png_image_free(&image);
    return false;
  }
  out.width = f.info.width;
  out.height = f.info.height;
  out.bgra.resize(size_t(int64_t(out.width) * out.height));
  for (size_t i = 0; i < out.bgra.size(); ++i) {
    const uint8_t* p = &bgra[i * 4];
    // Each pixel packs B in the low byte and A in the top: B 10, G 20, R 30, A FF in hex give
    // FF302010.
    out.bgra[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  }
  return true;
}

}  // namespace ox
