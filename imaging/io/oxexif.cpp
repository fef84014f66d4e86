// EXIF: the TIFF structure of an APP1 block read with the TIFF reader into the EXIF fields and the thumbnail.
#include "imaging/io/oxexif.h"

#include <cstring>
#include <vector>

#include "imaging/io/TIFFFilt.h"

namespace ox {

// Thumbnails are a few hundred pixels across; 4 Mi pixels leaves room for large previews.
constexpr int64_t kMaxExifThumbnailPixels = int64_t(1) << 22;

bool ReadExifData(const uint8_t* data, size_t length, TIOParamsVals& params) {
  if (!data || length < 8) return false;
  TOXMemoryStream stream(std::vector<uint8_t>(data, data + length));
  TIOParamsVals tmp;
  tmp.TiffImageIndex = 0;
  int pages = 0;
  {
    TProgressRec progress;
    TIFFReadStream(nullptr, stream, pages, true, nullptr, true, progress, &tmp);
    if (progress.IsAborted()) return false;
  }
  static_cast<TExifData&>(params) = tmp;
  // The block's own description tag is read as the TIFF one.
  params.ExifImageDescription = tmp.TiffImageDescription;

  // The second directory holds the thumbnail (usually an embedded JPEG stream).
  if (pages > 1) {
    tmp.TiffImageIndex = 1;
    tmp.TiffAutoOrient = false;
    // A directory claiming a picture far beyond thumbnail size is not decoded: every load and every
    // parameters-only read of the JPEG would pay for it.
    TProgressRec sizing;
    stream.SetPosition(0);
    TIFFReadStream(nullptr, stream, pages, true, nullptr, true, sizing, &tmp);
    if (!sizing.IsAborted() && int64_t(tmp.Width) * tmp.Height <= kMaxExifThumbnailPixels) {
      gfx::TDib thumb;
      TProgressRec progress;
      stream.SetPosition(0);
      TIFFReadStream(&thumb, stream, pages, true, nullptr, false, progress, &tmp);
      if (!progress.IsAborted() && !thumb.Empty()) params.ExifThumbnail = thumb;
    }
  }
  return true;
}

namespace {

constexpr size_t kExifSignatureLength = 6, kTiffHeaderLength = 8, kIfdEntryLength = 12;
constexpr uint16_t kTypeShort = 3, kTypeLong = 4, kTagExifIfd = 0x8769;

// Little- or big-endian access to the TIFF structure after the signature; every access is bounds-checked.
struct TExifBytes {
  uint8_t* base;
  size_t size;
  bool big;
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint32_t Get(size_t at, int n) const {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint32_t(base[at + size_t(big ? n - 1 - i : i)]) << (8 * i);
    return v;
  }
  void Put(size_t at, int n, uint32_t v) {
    for (int i = 0; i < n; ++i) base[at + size_t(big ? n - 1 - i : i)] = uint8_t(v >> (8 * i));
  }
};

// Patches one directory; returns the EXIF directory's offset when it points to one, else 0.
uint32_t PatchDirectory(TExifBytes& b, uint32_t offset, std::initializer_list<TExifValue> values) {
  if (!b.Has(offset, 2)) return 0;
  const uint32_t count = b.Get(offset, 2);
  uint32_t exifIfd = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const size_t at = offset + 2 + size_t(i) * kIfdEntryLength;
    if (!b.Has(at, kIfdEntryLength)) break;
    const uint32_t tag = b.Get(at, 2), type = b.Get(at + 2, 2), n = b.Get(at + 4, 4);
    if (tag == kTagExifIfd && n == 1) exifIfd = b.Get(at + 8, 4);
    if (n != 1 || (type != kTypeShort && type != kTypeLong)) continue;
    for (const TExifValue& v : values)
      if (v.Tag == tag) {
        if (type == kTypeShort) b.Put(at + 8, 2, v.Value & 0xFFFFu);
        else b.Put(at + 8, 4, v.Value);
      }
  }
  return exifIfd;
}

}  // namespace

bool IsExifBlock(const uint8_t* data, size_t length) {
  return data && length >= kExifSignatureLength + kTiffHeaderLength && std::memcmp(data, "Exif\0", 5) == 0;
}

bool SetExifValues(std::vector<uint8_t>& block, std::initializer_list<TExifValue> values) {
  if (!IsExifBlock(block.data(), block.size())) return false;
  TExifBytes b{block.data() + kExifSignatureLength, block.size() - kExifSignatureLength, false};
  if (b.base[0] == 'M' && b.base[1] == 'M') b.big = true;
  else if (!(b.base[0] == 'I' && b.base[1] == 'I')) return false;
  if (b.Get(2, 2) != 42) return false;
  const uint32_t ifd0 = b.Get(4, 4);
  if (!b.Has(ifd0, 2)) return false;
  const uint32_t exifIfd = PatchDirectory(b, ifd0, values);
  // A pointer back to the first directory would patch nothing new; any other is read once.
  if (exifIfd && exifIfd != ifd0) PatchDirectory(b, exifIfd, values);
  return true;
}

}  // namespace ox
