// TurnJpegLosslessly on TurboJPEG's transform, which copies every marker; the EXIF block is then corrected.
#include "imaging/io/JPEGLossless.h"

#include <array>
#include <cstring>
#include <vector>

#ifdef VANTREL_HAVE_TURBOJPEG
#include <turbojpeg.h>
#endif

#include "imaging/io/oxexif.h"
#include "imaging/model/oxstreams.h"
#include "platform/gfx/AtomicFile.h"

namespace ox {

namespace {

// The number of TJpegTurn values, so that TJpegTurn(0) to TJpegTurn(7) in ComposeTurns tries every
// enumerator.
constexpr int kTurns = 8;
// Where each turn takes pixel (x, y) of a w x h picture.
std::array<int, 2> Place(TJpegTurn t, int x, int y, int w, int h) {
  // For example, Rotate90 on a 3 x 2 picture sends (0, 0) to (1, 0). The result is 2 wide, so x =
  // 1 is its right edge: the top-left corner becomes the top-right one.
  switch (t) {
    case TJpegTurn::None: return {x, y};
    case TJpegTurn::FlipH: return {w - 1 - x, y};
    case TJpegTurn::FlipV: return {x, h - 1 - y};
    case TJpegTurn::Transpose: return {y, x};
    case TJpegTurn::Transverse: return {h - 1 - y, w - 1 - x};
    case TJpegTurn::Rotate90: return {h - 1 - y, x};
    case TJpegTurn::Rotate180: return {w - 1 - x, h - 1 - y};
    case TJpegTurn::Rotate270: return {y, w - 1 - x};
  }
  return {x, y};
}
// These four turns give a picture h wide and w tall, so ComposeTurns sizes the second turn's input
// by them.
bool SwapsSides(TJpegTurn t) {
  return t == TJpegTurn::Transpose || t == TJpegTurn::Transverse || t == TJpegTurn::Rotate90 || t == TJpegTurn::Rotate270;
}

}  // namespace

TJpegTurn ComposeTurns(TJpegTurn first, TJpegTurn then) {
  // Followed on a 3 x 2 picture's corners, which tell all eight turns apart.
  constexpr int w = 3, h = 2;
  // Trace of Rotate90 then Rotate90. Corners (0,0) and (2,0) go to (1,0) and (1,2) in a 2 x 3
  // picture. Rotate90 there sends them to (2,1) and (0,1), which is where Rotate180 puts them, so
  // the result is Rotate180.
  const auto a = Place(first, 0, 0, w, h), b = Place(first, w - 1, 0, w, h);
  const int w1 = SwapsSides(first) ? h : w, h1 = SwapsSides(first) ? w : h;
  const auto a2 = Place(then, a[0], a[1], w1, h1), b2 = Place(then, b[0], b[1], w1, h1);
  for (int i = 0; i < kTurns; ++i) {
    const auto t = TJpegTurn(i);
    if (Place(t, 0, 0, w, h) == a2 && Place(t, w - 1, 0, w, h) == b2) return t;
  }
  // Composing two of the eight always gives one of the eight, so for valid enumerators the loop
  // returns first.
  return TJpegTurn::None;
}

// Values 1, 0, negatives and anything above 8 all give None.
TJpegTurn TurnOfOrientation(int orientation) {
  switch (orientation) {
    case 2: return TJpegTurn::FlipH;
    case 3: return TJpegTurn::Rotate180;
    case 4: return TJpegTurn::FlipV;
    case 5: return TJpegTurn::Transpose;
    case 6: return TJpegTurn::Rotate90;
    case 7: return TJpegTurn::Transverse;
    case 8: return TJpegTurn::Rotate270;
    default: return TJpegTurn::None;
  }
}

#ifdef VANTREL_HAVE_TURBOJPEG

namespace {

// Every marker begins with 0xFF. A valid file starts with the start-of-image marker, and
// entropy-coded data follows the start-of-scan marker, so the marker walk stops there.
constexpr uint8_t kMarkerStart = 0xFF, kStartOfImage = 0xD8, kStartOfScan = 0xDA;
// JPEG files larger than this are not read into memory for a turn.
constexpr int64_t kMaxLosslessInput = int64_t(1) << 30;

// None, and any value not listed, map to TJXOP_NONE. A None turn still passes through tjTransform
// and still has its EXIF block corrected.
int TurboOp(TJpegTurn t) {
  switch (t) {
    case TJpegTurn::FlipH: return TJXOP_HFLIP;
    case TJpegTurn::FlipV: return TJXOP_VFLIP;
    case TJpegTurn::Transpose: return TJXOP_TRANSPOSE;
    case TJpegTurn::Transverse: return TJXOP_TRANSVERSE;
    case TJpegTurn::Rotate90: return TJXOP_ROT90;
    case TJpegTurn::Rotate180: return TJXOP_ROT180;
    case TJpegTurn::Rotate270: return TJXOP_ROT270;
    default: return TJXOP_NONE;
  }
}

// h is null when tjInitTransform fails, which TurnJpegLosslessly checks before any use; only a
// non-null handle is destroyed.
struct TTurboHandle {
  tjhandle h = tjInitTransform();
  ~TTurboHandle() {
    if (h) tjDestroy(h);
  }
};
// Owns the output buffer that tjTransform allocates, and frees it on every return path.
struct TTurboBuffer {
  unsigned char* p = nullptr;
  ~TTurboBuffer() { tjFree(p); }
};

// Sets the EXIF block's orientation to 1 and its size to the file's, in place, in the markers before the
// first scan.
void CorrectExif(unsigned char* data, size_t size, int width, int height) {
  // Without the start-of-image marker the data is left exactly as it is.
  if (size < 4 || data[0] != kMarkerStart || data[1] != kStartOfImage) return;
  size_t at = 2;
  // Each segment is 0xFF, a code, then a big-endian length that counts its own two bytes. For
  // example, a segment at offset 2 with length 256 puts the next marker at 2 + 2 + 256 = 260.
  while (at + 4 <= size && data[at] == kMarkerStart && data[at + 1] != kStartOfScan) {
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    // A length below 2, or a segment running past the end, stops the walk and changes nothing.
    if (length < 2 || at + 2 + length > size) return;
    if (data[at + 1] == kExifMarker && IsExifBlock(data + at + 4, length - 2)) {
      std::vector<uint8_t> block(data + at + 4, data + at + 2 + length);
      // The values are set on a copy, which is written back only when SetExifValues reports
      // success.
      if (SetExifValues(block, {{kExifTagOrientation, 1},
                                {kExifTagPixelXDimension, uint32_t(width)},
                                {kExifTagPixelYDimension, uint32_t(height)}}))
        std::memcpy(data + at + 4, block.data(), block.size());
      // Only the first EXIF block is looked at.
      return;
    }
    at += 2 + length;
  }
}

}  // namespace

bool LosslessJpegTurnsBuilt() { return true; }

bool TurnJpegLosslessly(const std::string& in, const std::string& out, TJpegTurn turn, std::string& why) {
  std::vector<unsigned char> source;
  try {
    TOXFileStream stream(in, fmOpenRead);
    const int64_t size = stream.Size();
    // A size of zero or less, or over 1 GiB, is refused before any memory is taken.
    if (size <= 0 || size > kMaxLosslessInput) {
      why = "the file is empty or too large";
      return false;
    }
    source.resize(size_t(size));
    if (stream.Read(source.data(), size) != size) {
      why = "the file could not be read whole";
      return false;
    }
  } catch (const std::exception& e) {
    why = e.what();
    return false;
  }
  TTurboHandle tj;
  if (!tj.h) {
    why = "the JPEG library could not start";
    return false;
  }
  // Zeroed, so there is no crop region and no custom filter.
  tjtransform xform{};
  xform.op = TurboOp(turn);
  // Partial edge blocks would be dropped by a trim, or left in place by a plain turn: neither is wanted.
  xform.options = TJXOPT_PERFECT;
  TTurboBuffer result;
  unsigned long resultSize = 0;
  // One transform, flags 0, so the library allocates result.p and sets resultSize.
  if (tjTransform(tj.h, source.data(), (unsigned long)source.size(), 1, &result.p, &resultSize, &xform, 0) != 0) {
    const std::string error = tjGetErrorStr2(tj.h);
    // The library's error about a perfect transform is reworded; any other error passes through as
    // the library gave it.
    why = error.find("perfect") != std::string::npos
              ? "its width or height is not a whole number of the file's pixel blocks, which the turn would cut"
              : error;
    return false;
  }
  int width = 0, height = 0, sampling = 0, colours = 0;
  // The turned picture's size comes from the output's own header. For side-swapping turns it is
  // the input's size swapped, and it goes into the EXIF dimensions.
  if (tjDecompressHeader3(tj.h, result.p, resultSize, &width, &height, &sampling, &colours) != 0) {
    why = tjGetErrorStr2(tj.h);
    return false;
  }
  // Done before the write, so the file written carries the corrected block.
  CorrectExif(result.p, resultSize, width, height);
  gfx::TAtomicFile file(out);
  if (!file.Ok() || !file.Write(result.p, resultSize) || !file.Commit()) {
    // The file's own error is used when it has one.
    why = file.Error().empty() ? "the file could not be written" : file.Error();
    return false;
  }
  return true;
}

#else

// Builds without TurboJPEG report that no lossless turn is available.
bool LosslessJpegTurnsBuilt() { return false; }

bool TurnJpegLosslessly(const std::string&, const std::string&, TJpegTurn, std::string& why) {
  why = "this build turns JPEG files by re-encoding them";
  return false;
}

#endif

}  // namespace ox
