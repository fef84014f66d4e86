// TIFF reader (strips, tiles, planes, the sample formats and compressions) and the one-page writer.
#include "imaging/io/TIFFFilt.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "imaging/io/CCITT.h"
#include "imaging/io/JPEGFilt.h"
#include "imaging/io/TIFFDir.h"
#include "imaging/io/TIFFExifWrite.h"
#include "imaging/io/TIFFIfdWriter.h"
#include "imaging/io/TIFFJpeg.h"
#include "imaging/io/oxfailure.h"
#include "imaging/io/oxwriteprep.h"
#include "imaging/io/oxreadprep.h"
#include "imaging/model/BitRun.h"
#include "imaging/model/ChannelOrder.h"
#include "imaging/model/Rounding.h"
#include "imaging/model/oxrowbands.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/model/oxutils.h"
#include "imaging/proc/oxorient.h"
#include "platform/gfx/SizeGuard.h"

namespace ox {

namespace {

// Tag numbers of the page directory that are read or written here; EXIF tag numbers are written
// out in full where they are read.
enum TTag : uint16_t {
  tgImageWidth = 256, tgImageLength = 257, tgBitsPerSample = 258, tgCompression = 259, tgPhotometric = 262,
  tgFillOrder = 266, tgDocumentName = 269, tgImageDescription = 270, tgMake = 271, tgModel = 272,
  tgStripOffsets = 273, tgOrientation = 274, tgSamplesPerPixel = 277, tgRowsPerStrip = 278,
  tgStripByteCounts = 279, tgXResolution = 282, tgYResolution = 283, tgPlanarConfig = 284, tgPageName = 285,
  tgXPosition = 286, tgYPosition = 287, tgT4Options = 292, tgT6Options = 293, tgResolutionUnit = 296,
  tgPageNumber = 297, tgTransferFunction = 301, tgSoftware = 305, tgDateTime = 306, tgPredictor = 317,
  tgWhitePoint = 318, tgPrimaryChromaticities = 319, tgColorMap = 320, tgTileWidth = 322, tgTileLength = 323,
  tgTileOffsets = 324, tgTileByteCounts = 325, tgExtraSamples = 338, tgJPEGTables = 347, tgJPEGProc = 512,
  tgJPEGInterchangeFormat = 513, tgJPEGInterchangeFormatLength = 514, tgYCbCrCoefficients = 529,
  tgYCbCrPositioning = 531, tgReferenceBlackWhite = 532, tgExifIFD = 34665, tgIccProfile = 34675
};
// An embedded profile larger than this is not read: real ones are a few hundred bytes to a few megabytes.
constexpr uint32_t kMaxIccProfileBytes = 64u << 20;

// Raw compression tag values.
enum : int {
  cNone = 1, cHuffman = 2, cGroup3 = 3, cGroup4 = 4, cLzw = 5, cOldJpeg = 6, cJpeg = 7, cDeflate = 8,
  cPackBits = 32773, cDeflateOld = 32946
};

// PhotometricInterpretation values.
enum : int {
  pmWhiteIsZero = 0, pmBlackIsZero = 1, pmRGB = 2, pmPalette = 3, pmTransparencyMask = 4, pmSeparated = 5,
  pmYCbCr = 6, pmCIELab = 8
};

// Compressions with a decoding path in DecodeChunk or ReadOldJpegPage; a page with any other value
// fails before its pixels are read.
bool CompressionDecoded(int c) {
  switch (c) {
    case cNone: case cHuffman: case cGroup3: case cGroup4: case cLzw: case cOldJpeg: case cJpeg: case cDeflate:
    case cPackBits: case cDeflateOld: return true;
    default: return false;
  }
}

// Compressions met in the field that this reader does not decode, by name for the failure reason.
std::string CompressionName(int c) {
  struct TName { int value; const char* name; };
  static const TName names[] = {{9, "JBIG"}, {10, "JBIG colour"}, {32809, "ThunderScan"}, {34661, "JBIG"},
                                {34676, "SGI LogLuv"}, {34677, "SGI LogLuv 24"}, {34712, "JPEG 2000"},
                                {34887, "LERC"}, {34925, "LZMA"}, {50000, "Zstandard"}, {50001, "WebP"},
                                {52546, "JPEG XL"}};
  // A linear search of the table. A value that is not listed gives an empty string, so the failure
  // message shows only the number; a listed one gives text such as " (LZMA)" for 34925.
  for (const TName& n : names)
    if (n.value == c) return " (" + std::string(n.name) + ")";
  return std::string();
}

// Values the standard gives Orientation and ResolutionUnit when the tags are absent.
constexpr uint32_t kOrientationTopLeft = 1, kResolutionUnitInch = 2;

// How the rows of a page become DIB pixels.
enum TKind { kNone, kBilevel, kRGB8, kRGB16, kRGB555, kPalette, kPaletteAlpha, kGray, kGray16, kCMYK8, kCMYK16, kLab8 };

// Maps the tag value to the record's TiffCompression code, the same codes PlanTiffOutput reads
// back (1 to 4 fax, 5 LZW, 8 PackBits). For Group 3, bit 0 of T4Options (2D coding) chooses
// between 2 and 3.
uint8_t MapCompression(uint32_t c, uint32_t t4) {
  switch (c) {
    case 1: return 0;
    case 2: return 1;
    case 3: return (t4 & 1) ? 3 : 2;
    case 4: return 4;
    case 5: return 5;
    case 6: return 6;
    case 7: return 7;
    case 32773: return 8;
    default: return 9;
  }
}

// Copies the EXIF sub-directory and the page's own metadata tags into the record.
void ReadExifTags(TTiffDirReader& r, const std::vector<TTiffEntry>& ifd, const std::vector<TTiffEntry>& exif,
                  TIOParamsVals& p) {
  // Absent tags give an empty string, 0.0, or the stated default, so every field of the record is
  // overwritten and nothing is left from an earlier page.
  auto text = [&](const std::vector<TTiffEntry>& d, uint16_t tag) {
    const TTiffEntry* e = FindTag(d, tag);
    return e ? r.Text(*e) : std::string();
  };
  auto real = [&](const std::vector<TTiffEntry>& d, uint16_t tag) { return r.Real(FindTag(d, tag), 0.0); };
  auto integer = [&](const std::vector<TTiffEntry>& d, uint16_t tag, uint32_t absent = 0) {
    return int(r.Int(FindTag(d, tag), absent));
  };
  // The array is zero-filled first, so an absent tag or one with fewer values leaves zeros in the
  // unfilled places.
  auto reals = [&](const std::vector<TTiffEntry>& d, uint16_t tag, double* out, size_t n) {
    std::fill(out, out + n, 0.0);
    if (const TTiffEntry* e = FindTag(d, tag)) {
      const std::vector<double> v = r.Reals(*e, uint32_t(n));
      std::copy(v.begin(), v.end(), out);
    }
  };
  p.ExifMake = text(ifd, tgMake);
  p.ExifModel = text(ifd, tgModel);
  // The two tags' own defaults when absent: top-left, inches.
  p.ExifOrientation = integer(ifd, tgOrientation, kOrientationTopLeft);
  p.ExifXResolution = real(ifd, tgXResolution);
  p.ExifYResolution = real(ifd, tgYResolution);
  p.ExifResolutionUnit = integer(ifd, tgResolutionUnit, kResolutionUnitInch);
  p.ExifSoftware = text(ifd, tgSoftware);
  p.ExifDateTime = text(ifd, tgDateTime);
  reals(ifd, tgWhitePoint, p.ExifWhitePoint.data(), 2);
  reals(ifd, tgPrimaryChromaticities, p.ExifPrimaryChromaticities.data(), 6);
  reals(ifd, tgYCbCrCoefficients, p.ExifYCbCrCoefficients.data(), 3);
  p.ExifYCbCrPositioning = integer(ifd, tgYCbCrPositioning);
  reals(ifd, tgReferenceBlackWhite, p.ExifReferenceBlackWhite.data(), 6);

  // Copyright belongs in the page directory; some writers put it in the EXIF one.
  p.ExifCopyright = text(ifd, 33432);
  if (p.ExifCopyright.empty()) p.ExifCopyright = text(exif, 33432);
  p.ExifExposureTime = real(exif, 33434);
  p.ExifFNumber = real(exif, 33437);
  p.ExifExposureProgram = integer(exif, 34850);
  // Reset first, so a page without the tag shows no ratings. A one-value tag fills only the first
  // rating.
  p.ExifISOSpeedRatings = {0, 0};
  if (const TTiffEntry* e = FindTag(exif, 34855)) {
    const std::vector<uint32_t> v = r.Ints(*e, 2);
    for (size_t i = 0; i < v.size(); ++i) p.ExifISOSpeedRatings[i] = int(v[i]);
  }
  // Up to four bytes taken as characters; the writer's Version helper writes the value back only
  // when it has exactly four.
  auto version = [&](uint16_t tag) {
    const TTiffEntry* e = FindTag(exif, tag);
    if (!e) return std::string();
    std::vector<uint8_t> b = r.Bytes(*e, 4);
    return std::string(b.begin(), b.end());
  };
  p.ExifExifVersion = version(36864);
  p.ExifDateTimeOriginal = text(exif, 36867);
  p.ExifDateTimeDigitized = text(exif, 36868);
  p.ExifCompressedBitsPerPixel = real(exif, 37122);
  p.ExifShutterSpeedValue = real(exif, 37377);
  p.ExifApertureValue = real(exif, 37378);
  p.ExifBrightnessValue = real(exif, 37379);
  p.ExifExposureBiasValue = real(exif, 37380);
  p.ExifMaxApertureValue = real(exif, 37381);
  p.ExifSubjectDistance = real(exif, 37382);
  p.ExifMeteringMode = integer(exif, 37383);
  p.ExifLightSource = integer(exif, 37384);
  p.ExifFlash = integer(exif, 37385);
  p.ExifFocalLength = real(exif, 37386);
  p.ExifSubsecTime = text(exif, 37520);
  p.ExifSubsecTimeOriginal = text(exif, 37521);
  p.ExifSubsecTimeDigitized = text(exif, 37522);
  p.ExifFlashPixVersion = version(40960);
  p.ExifColorSpace = integer(exif, 40961);
  // The pixel dimensions are read into the record, but AddTiffExif does not write them back.
  p.ExifPixelXDimension = integer(exif, 40962);
  p.ExifPixelYDimension = integer(exif, 40963);
  p.ExifRelatedSoundFile = text(exif, 40964);
  p.ExifFocalPlaneXResolution = real(exif, 41486);
  p.ExifFocalPlaneYResolution = real(exif, 41487);
  p.ExifFocalPlaneResolutionUnit = integer(exif, 41488);
  p.ExifExposureIndex = real(exif, 41493);
  p.ExifSensingMethod = integer(exif, 41495);
  p.ExifLensModel = text(exif, 42036);
  p.ExifFileSource = integer(exif, 41728);
  p.ExifSceneType = integer(exif, 41729);
}

// Inverts rows [y0, y1) whole, padding included.
void InvertBilevelRows(gfx::TDib& dib, int64_t y0, int64_t y1) {
  // The length is read once: re-read through the DIB each step, it kept the loop from being vectorised.
  const size_t n = size_t(dib.RowLength());
  // The rows run from y0 up to but not including y1; each row is inverted over its full stored
  // length.
  for (int64_t y = y0; y < y1; ++y) {
    uint8_t* row = dib.ScanLine(int(y));
    for (size_t i = 0; i < n; ++i) row[i] = uint8_t(~row[i]);
  }
}

// PackBits into out (size bytes); returns the bytes produced.
int64_t UnpackBits(const uint8_t* in, int64_t n, uint8_t* out, int64_t size) {
  int64_t i = 0, o = 0;
  while (i < n && o < size) {
    const int h = int8_t(in[i++]);
    if (h >= 0) {
      const int64_t len = std::min<int64_t>({h + 1, n - i, size - o});
      std::memcpy(out + o, in + i, size_t(len));
      i += h + 1;
      o += len;
    } else if (h != -128) {
      if (i >= n) break;
      const int64_t len = std::min<int64_t>(1 - h, size - o);
      std::memset(out + o, in[i++], size_t(len));
      o += len;
    }
  }
  return o;
}

// Inflates into out; false when the data is unusable before any output.
bool Inflate(const uint8_t* in, int64_t n, uint8_t* out, int64_t size) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  int64_t produced = 0;
  int rc = Z_OK;
  while (produced < size && rc == Z_OK) {
    const int64_t inLeft = n - int64_t(z.total_in);
    z.next_in = const_cast<uint8_t*>(in + z.total_in);
    z.avail_in = uInt(std::min<int64_t>(inLeft, 1 << 30));
    z.next_out = out + produced;
    z.avail_out = uInt(std::min<int64_t>(size - produced, 1 << 30));
    rc = inflate(&z, Z_NO_FLUSH);
    produced = int64_t(z.total_out);
    // A buffer error with no input left means the data ended before the strip was full, so
    // decoding stops instead of looping.
    if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
  }
  inflateEnd(&z);
  // A stream that ends early leaves zero samples in the rest of the strip.
  if (produced < size) std::memset(out + produced, 0, size_t(size - produced));
  // A strip that produced any output is kept, so a damaged strip still shows its early rows. A bad
  // header with nothing produced gives false, and the page fails as undecodable.
  return produced > 0 || rc == Z_OK || rc == Z_STREAM_END;
}

// State for reading one page. ReadPageTags, ReadPalette and ClassifyPage fill it in, and then
// ReadStrips or ReadTiles decode each chunk through DecodeChunk and hand its rows to PutRows,
// which converts them into dib. comp, chunk and unpacked are reused from chunk to chunk.
struct TPage {
  TTiffDirReader& r;
  TOXStream& stream;
  TProgressRec& progress;
  gfx::TDib* dib = nullptr;
  TOXMask* mask = nullptr;

  // The starting values are the ones the page keeps when its tags are absent: no compression,
  // chunky planes, first fill order, no predictor.
  int width = 0, height = 0, bps = 1, spp = 1;
  int compression = 1, photometric = 2, planar = 1, fillOrder = 1, predictor = 1, extra = 0;
  uint32_t t4 = 0;
  int64_t rowsPerStrip = 0;
  int64_t tileW = 0, tileH = 0;
  bool tiled = false;
  std::vector<uint32_t> offsets, counts;
  std::vector<gfx::TRGB> palette;
  // Set in ReadPageTags from the Software tag; 16-bit gray from such a file is shifted by 4
  // instead of 8.
  bool molli = false;
  // Set from the record only for LZW pages. It returns a pointer into a buffer of its own, or null
  // on failure. The destructor calls it once with null data to end the state it kept in lzwState.
  TTiffLzwDecoder lzw;
  std::shared_ptr<void> lzwState;
  std::vector<uint8_t> jpegTables;

  TKind kind = kNone;
  bool invert = false;
  int64_t invertedTop = 0;  // with invert: the top rows already inverted, as strips put them
  bool publish = false;  // rows are final as they are put: nothing turns the page afterwards
  bool alpha = false;
  bool alphaUsed = false;
  // The file ends inside (or before) the last strip or tile read; whole rows that strip still held.
  bool dataEnded = false;
  int64_t rowsInCutStrip = 0;
  // Maps each stored gray level of 1 to 8 bits to 0..255; ClassifyPage fills it for kGray.
  uint8_t grayLut[256] = {};

  std::vector<uint8_t> comp, chunk, plane, unpacked;

  TPage(TTiffDirReader& reader, TOXStream& s, TProgressRec& p) : r(reader), stream(s), progress(p) {}
  ~TPage() {
    if (lzw && lzwState) lzw(nullptr, 0, 0, lzwState);
  }

  // With separate planes (planar 2), each strip or tile holds one sample of each pixel.
  int ChunkSamples() const { return planar == 2 ? 1 : spp; }
  // Rows are padded to whole bytes: 1001 one-bit pixels take 126 bytes.
  int64_t ChunkRowBytes(int64_t cw) const { return (cw * bps * ChunkSamples() + 7) / 8; }

  // Decoded samples of a strip or tile (in out, or in the LZW coder's own buffer), null on failure.
  const uint8_t* DecodeChunk(size_t index, int64_t cw, int64_t rows, std::vector<uint8_t>& out);
  void UndoPredictor(uint8_t* buf, int64_t cw, int64_t rows, int64_t rowBytes) const;
  void PutRows(const uint8_t* buf, int64_t cw, int64_t rows, int64_t x0, int64_t y0);
  void ConvertRow(const uint8_t* src, int64_t n, int64_t x0, int64_t y);
  bool Interleave(const std::vector<uint8_t>* planes, int64_t cw, int64_t rows);
  // One plane's samples kept in out.
  bool PlaneChunk(size_t index, int64_t cw, int64_t rows, std::vector<uint8_t>& out) {
    const uint8_t* d = DecodeChunk(index, cw, rows, out);
    // The LZW result lives in the decoder's buffer, which the next call reuses, so each plane
    // copies it into its own vector before the next plane is decoded.
    if (d && d != out.data()) out.assign(d, d + ChunkRowBytes(cw) * rows);
    return d != nullptr;
  }
  // The fax decoders handle only one-bit single-sample rows, and take the width as an int.
  bool FaxChunkOk(int64_t cw) const { return bps == 1 && ChunkSamples() == 1 && cw <= 0x7FFFFFFF; }
  // Rows of fax-coded data into out (rows * ChunkRowBytes(cw) bytes, zeroed); data is bit-reversed in place
  // first for the other fill order.
  void DecodeFax(uint8_t* data, int64_t n, int64_t cw, int64_t rows, uint8_t* out) const;
  int64_t ReadRawStrips(int64_t s, int64_t perPlane, int64_t y);
  bool ReadFaxStripsAtOnce(int64_t perPlane);
  bool ReadStrips();
  bool ReadTiles();
};

const uint8_t* TPage::DecodeChunk(size_t index, int64_t cw, int64_t rows, std::vector<uint8_t>& out) {
  // A strip or tile with no offset entry counts as undecodable, not as cut.
  if (index >= offsets.size()) return nullptr;
  const int64_t rowBytes = ChunkRowBytes(cw);
  const int64_t size = rowBytes * rows;
  // Raw strips are read over whatever the buffer held: only a short read leaves bytes to clear.
  if (compression == cNone) out.resize(size_t(size));
  else if (compression != cLzw) out.assign(size_t(size), 0);
  const int64_t pos = r.Base() + int64_t(offsets[index]);
  const int64_t total = r.StreamSize();
  // A chunk that starts at or past the end of the file marks the page as cut; the caller stops
  // there and keeps the rows already put.
  if (pos >= total) {
    dataEnded = true;
    return nullptr;
  }
  const uint32_t declared = index < counts.size() ? counts[index] : 0;
  // A byte count of 0, or a missing one, means everything up to the end of the file.
  int64_t n = declared ? std::min<int64_t>(declared, total - pos) : total - pos;
  if (declared > total - pos) {
    dataEnded = true;
    // Only raw rows can be counted whole; a cut coded strip is not trusted at all.
    rowsInCutStrip = compression == cNone && planar == 1 && rowBytes > 0 ? (total - pos) / rowBytes : 0;
  }
  // Raw reads never take more than the chunk's own size, even when the byte count is larger.
  if (compression == cNone) n = std::min(n, size);
  stream.SetPosition(pos);
  if (compression == cNone) {
    const int64_t got = std::max<int64_t>(0, stream.Read(out.data(), n));
    // A short read leaves zeros after the bytes that arrived, because the resize above kept stale
    // contents.
    std::memset(out.data() + got, 0, size_t(size - got));
    return out.data();
  }
  comp.resize(size_t(n));
  // The read may deliver fewer bytes; a negative result counts as none, and only the bytes read
  // are decoded.
  n = std::max<int64_t>(0, stream.Read(comp.data(), n));
  const uint8_t* data = comp.data();
  switch (compression) {
    case cPackBits: UnpackBits(data, n, out.data(), size); break;
    case cLzw: {
      const uint8_t* res = lzw(data, n, size, lzwState);
      if (!res) return nullptr;
      // Without a predictor, the decoder's buffer is returned as is, with no copy.
      if (predictor != 2) return res;
      out.assign(res, res + size);
      UndoPredictor(out.data(), cw, rows, rowBytes);
      break;
    }
    case cDeflate: case cDeflateOld:
      if (!Inflate(data, n, out.data(), size)) return nullptr;
      // UndoPredictor returns at once unless the predictor is 2.
      UndoPredictor(out.data(), cw, rows, rowBytes);
      break;
    case cHuffman: case cGroup3: case cGroup4:
      if (!FaxChunkOk(cw)) return nullptr;
      DecodeFax(comp.data(), n, cw, rows, out.data());
      break;
    case cJpeg: {
      // The number of components comes from the page kind. A YCbCr page is classified as 8-bit RGB
      // and needs three, and photometric is passed on to the decoder.
      const int comps = kind == kGray || kind == kBilevel ? 1 : kind == kCMYK8 ? 4 : 3;
      if (bps != 8 || ChunkSamples() != comps) return nullptr;
      if (!DecodeTiffJpeg(jpegTables.data(), jpegTables.size(), data, size_t(n), photometric, int(cw), int(rows),
                          comps, out.data(), rowBytes))
        return nullptr;
      break;
    }
    default: return nullptr;
  }
  return out.data();
}

// The bit position carries from row to row through the shared data. Modified Huffman rows begin on
// byte boundaries, so each row starts at the next whole byte, and the byte count the decoder
// returns moves the position on.
void TPage::DecodeFax(uint8_t* data, int64_t n, int64_t cw, int64_t rows, uint8_t* out) const {
  const int64_t rowBytes = ChunkRowBytes(cw);
  if (fillOrder == 2)
    for (int64_t i = 0; i < n; ++i) data[i] = uint8_t(BitReverse32(data[i]) >> 24);
  TFaxDecoder fax{int(cw)};
  int64_t bit = 0;
  for (int64_t y = 0; y < rows; ++y) {
    uint8_t* line = out + y * rowBytes;
    if (compression == cHuffman) {
      const int64_t at = std::min(bit / 8, n);
      bit = (at + fax.DecodeLineMH(line, data + at, n - at)) * 8;
    } else if (compression == cGroup4 || (t4 & 1)) {
      bit = fax.DecodeLine2D(line, data, n, bit, (t4 & 4) != 0, compression == cGroup4);
    } else {
      bit = fax.DecodeLine1D(line, data, n, bit);
    }
    // Decoding stops when the decoder reports the end of data or every bit has been used.
    if (fax.Ended() || bit >= n * 8) {
      // Rows the data does not reach stay white.
      for (int64_t k = y + 1; k < rows; ++k) std::memset(out + k * rowBytes, 0xFF, size_t(rowBytes));
      break;
    }
  }
}

// Horizontal differencing (predictor 2): each sample gets the one s samples to its left added to
// it, wrapping at the sample's width. 8-bit gray stored as 10, 5, 3 becomes 10, 15, 18. Samples of
// other sizes are left as stored.
void TPage::UndoPredictor(uint8_t* buf, int64_t cw, int64_t rows, int64_t rowBytes) const {
  if (predictor != 2) return;
  const int s = ChunkSamples();
  for (int64_t y = 0; y < rows; ++y) {
    uint8_t* row = buf + y * rowBytes;
    if (bps == 8 && s == 3) {
      // Three running sums instead of one chain through memory.
      uint8_t r = row[0], g = row[1], b = row[2];
      for (int64_t i = 3; i < cw * 3; i += 3) {
        r = uint8_t(r + row[i]), g = uint8_t(g + row[i + 1]), b = uint8_t(b + row[i + 2]);
        row[i] = r, row[i + 1] = g, row[i + 2] = b;
      }
    } else if (bps == 8) {
      for (int64_t i = s; i < cw * s; ++i) row[i] = uint8_t(row[i] + row[i - s]);
    } else if (bps == 16) {
      // 16-bit samples are summed in the file's own byte order and stored back in it, so
      // ConvertRow still finds the high byte where it expects.
      const bool be = r.BigEndian();
      for (int64_t i = s; i < cw * s; ++i) {
        uint8_t* p = row + i * 2;
        const uint8_t* q = p - s * 2;
        uint16_t v = be ? uint16_t((p[0] << 8) | p[1]) : LoadU16LE(p);
        const uint16_t u = be ? uint16_t((q[0] << 8) | q[1]) : LoadU16LE(q);
        v = uint16_t(v + u);
        if (be) p[0] = uint8_t(v >> 8), p[1] = uint8_t(v);
        else p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
      }
    }
  }
}

// Converts n pixels of one stored row into DIB row y from column x0. The 24-bit DIB holds blue,
// green, red in that order, so every kind reverses the channels.
void TPage::ConvertRow(const uint8_t* src, int64_t n, int64_t x0, int64_t y) {
  // Bilevel DIB rows are packed bits, so x0 goes to CopyBitRun as a bit offset instead of becoming
  // a byte offset here.
  uint8_t* d = dib->ScanLine(int(y)) + (kind == kBilevel ? 0 : x0 * 3);
  uint8_t* m = alpha && mask ? mask->Row(int(y)) + x0 : nullptr;
  if (kind == kBilevel) {
    CopyBitRun(d, x0, src, 0, n);
    return;
  }
  // For example, with 3-bit samples, sample 2 starts at bit 6 of byte 0. The next byte is joined
  // because 6 + 3 > 8, and the value is shifted right by 16 - 3 - 6 = 7.
  if (bps < 8) {
    // Sub-byte samples become one byte each, most significant bits first.
    const int64_t count = n * spp;
    unpacked.resize(size_t(count));
    const int mask8 = (1 << bps) - 1;
    for (int64_t i = 0; i < count; ++i) {
      // Samples of 3, 5, 6 or 7 bits may run on into the next byte of the row.
      const int64_t bit = i * bps, at = bit >> 3;
      const int offset = int(bit & 7);
      unsigned v = unsigned(src[at]) << 8;
      if (offset + bps > 8) v |= src[at + 1];
      unpacked[size_t(i)] = uint8_t((v >> (16 - bps - offset)) & unsigned(mask8));
    }
    src = unpacked.data();
  }
  const int s = spp;
  // The index of the high byte of a 16-bit sample: 0 in big-endian files, 1 in little-endian ones.
  // The 16-bit kinds keep only that byte, except kGray16.
  const int hi = r.BigEndian() ? 0 : 1;
  switch (kind) {
    case kRGB8:
      if (s == 3 && !m) {
        SwapRedBlue24(src, d, size_t(n));
      } else {
        for (int64_t i = 0; i < n; ++i, d += 3, src += s) {
          d[0] = src[2], d[1] = src[1], d[2] = src[0];
          // The fourth sample is alpha. alphaUsed turns on at the first pixel that is not fully
          // opaque, and TIFFReadStream then marks the mask as not full.
          if (m) m[i] = src[3], alphaUsed |= src[3] != 255;
        }
      }
      break;
    case kRGB16:
      for (int64_t i = 0; i < n; ++i, d += 3, src += s * 2) {
        // Red, green and blue go in reverse order, high byte only, and alpha is the fourth sample,
        // at byte 6.
        d[0] = src[4 + hi], d[1] = src[2 + hi], d[2] = src[hi];
        if (m) m[i] = src[6 + hi], alphaUsed |= src[6 + hi] != 255;
      }
      break;
    case kRGB555:
      for (int64_t i = 0; i < n; ++i, d += 3, src += 2) {
        // Five bits per channel, each scaled by 8, so 31 becomes 248. The low five bits are blue.
        const int v = hi ? LoadU16LE(src) : (src[0] << 8) | src[1];
        d[2] = uint8_t(((v >> 10) & 31) * 8), d[1] = uint8_t(((v >> 5) & 31) * 8), d[0] = uint8_t((v & 31) * 8);
      }
      break;
    case kPalette:
      for (int64_t i = 0; i < n; ++i, d += 3, src += s) {
        // The palette has 256 entries for every palette kind, so any byte index is within it.
        const gfx::TRGB& c = palette[src[0]];
        d[0] = c.b, d[1] = c.g, d[2] = c.r;
      }
      break;
    case kPaletteAlpha:
      for (int64_t i = 0; i < n; ++i, d += 3, src += 2) {
        const gfx::TRGB& c = palette[src[0]];
        d[0] = c.b, d[1] = c.g, d[2] = c.r;
        // Here the second sample is stored inverted: 0 gives a mask value of 255, and any other
        // value counts as alpha in use.
        if (mask) mask->Row(int(y))[x0 + i] = uint8_t(255 - src[1]), alphaUsed |= src[1] != 0;
      }
      break;
    case kGray:
      for (int64_t i = 0; i < n; ++i, d += 3, src += s) d[0] = d[1] = d[2] = grayLut[src[0]];
      break;
    case kGray16: {
      // From 16 bits to 8: the high byte, or 12-bit data shifted by 4 and held at 255 (4095 >> 4 =
      // 255).
      const int shift = molli ? 4 : 8;
      const bool whiteZero = photometric == pmWhiteIsZero;
      for (int64_t i = 0; i < n; ++i, d += 3, src += s * 2) {
        int v = hi ? LoadU16LE(src) : (src[0] << 8) | src[1];
        // White-is-zero levels are flipped across the whole 16-bit range before shifting.
        if (whiteZero) v = 65535 - v;
        d[0] = d[1] = d[2] = uint8_t(std::min(v >> shift, 255));
      }
      break;
    }
    case kCMYK8: case kCMYK16: {
      const int step = kind == kCMYK8 ? 1 : 2;
      const int o = kind == kCMYK8 ? 0 : hi;
      for (int64_t i = 0; i < n; ++i, d += 3, src += s * step) {
        // Ink amounts are inverted and scaled by the inverted black: with C = 0 and K = 128, k =
        // 127, so red = 255 × 127 / 255 = 127.
        const int k = 255 - src[3 * step + o];
        d[2] = uint8_t((255 - src[o]) * k / 255);
        d[1] = uint8_t((255 - src[step + o]) * k / 255);
        d[0] = uint8_t((255 - src[2 * step + o]) * k / 255);
      }
      break;
    }
    case kLab8:
      for (int64_t i = 0; i < n; ++i, d += 3, src += s) {
        // L, a and b are packed into the low three bytes, L lowest, for LabToRgb.
        const gfx::TRGB c = LabToRgb(uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16));
        d[0] = c.b, d[1] = c.g, d[2] = c.r;
      }
      break;
    default: break;
  }
}

// rowBytes counts all samples because planar data has been interleaved by now. n trims tile
// columns past the right edge, and the loop drops rows below the page, as in the last strip or
// bottom tiles.
void TPage::PutRows(const uint8_t* buf, int64_t cw, int64_t rows, int64_t x0, int64_t y0) {
  const int64_t rowBytes = (cw * bps * spp + 7) / 8;
  const int64_t n = std::min<int64_t>(cw, width - x0);
  int64_t y = 0;
  for (; y < rows && y0 + y < height; ++y) {
    if (progress.IsAborted()) return;
    ConvertRow(buf + y * rowBytes, n, x0, y0 + y);
    // Strips step the progress once per row; tiles step once per finished row of tiles, in
    // ReadTiles.
    if (!tiled) progress.Step();
  }
  if (tiled) return;
  // Whole rows of a page stored with the other bit sense are inverted as they come, so that they are final
  // at once; whatever rows are left are inverted when the page ends.
  if (invert && y0 == invertedTop) {
    InvertBilevelRows(*dib, y0, y0 + y);
    invertedTop = y0 + y;
  }
  // Only rows that are final count as published: with inversion, those above invertedTop.
  if (publish) progress.Publish(invert ? invertedTop : y0 + y);
}

// Planes of one strip or tile become chunky samples in chunk.
bool TPage::Interleave(const std::vector<uint8_t>* planes, int64_t cw, int64_t rows) {
  // Only whole-byte samples can be interleaved; planar pages with smaller samples fail as
  // undecodable.
  if (bps % 8 != 0) return false;
  const int bytes = bps / 8;
  const int64_t planeRow = cw * bytes, rowBytes = planeRow * spp;
  chunk.assign(size_t(rowBytes * rows), 0);
  for (int p = 0; p < spp; ++p) {
    const uint8_t* src = planes[p].data();
    for (int64_t y = 0; y < rows; ++y) {
      uint8_t* d = chunk.data() + y * rowBytes + p * bytes;
      const uint8_t* s = src + y * planeRow;
      // With three 8-bit planes, byte p of pixel x lands at x*3 + p in the row.
      for (int64_t x = 0; x < cw; ++x, d += bytes * spp, s += bytes) std::memcpy(d, s, size_t(bytes));
    }
  }
  return true;
}

// Uncompressed strips stored one after the other, whole and inside the file, are read together up to about
// 256 KiB (writers often make a strip of each row); returns how many from strip s on, 0 when fewer than two
// qualify and the strips go the usual way.
int64_t TPage::ReadRawStrips(int64_t s, int64_t perPlane, int64_t y) {
  // Only raw chunky strips qualify, since only their bytes are already the rows.
  if (compression != cNone || planar != 1 || size_t(s) >= offsets.size()) return 0;
  constexpr int64_t kBlock = 256 << 10;
  const int64_t rowBytes = ChunkRowBytes(width), total = r.StreamSize();
  const int64_t start = r.Base() + int64_t(offsets[size_t(s)]);
  int64_t k = 0, rows = 0, bytes = 0;
  // Strips are added while each one starts right where the previous ended, has exactly its row
  // count of bytes, lies inside the file, and keeps the total within 256 KiB.
  for (; s + k < perPlane && size_t(s + k) < std::min(offsets.size(), counts.size()); ++k) {
    // The last strip of the page may hold fewer rows than rowsPerStrip.
    const int64_t n = std::min(rowsPerStrip, height - (y + rows)), size = n * rowBytes;
    if (r.Base() + int64_t(offsets[size_t(s + k)]) != start + bytes || int64_t(counts[size_t(s + k)]) != size ||
        size > total - (start + bytes) || bytes + size > kBlock)
      break;
    bytes += size;
    rows += n;
  }
  if (k < 2) return 0;
  chunk.resize(size_t(bytes));
  stream.SetPosition(start);
  // A short read gives 0, and the strips are read one by one instead, which notices where the file
  // ends.
  if (stream.Read(chunk.data(), bytes) != bytes) return 0;
  PutRows(chunk.data(), width, rows, 0, y);
  return k;
}

// Every fax strip starts afresh, so the strips of a page are decoded on the pool at once: they are read
// first (all must lie whole inside the file and add up to no more than it), each band decodes its strips
// into the bitmap, and this thread steps, inverts and publishes the rows in order as reading strip by strip
// does. False, having done nothing, when the page does not qualify.
bool TPage::ReadFaxStripsAtOnce(int64_t perPlane) {
  // Qualifying takes a fax-coded bilevel page with chunky planes, at least two strips, and at
  // least two pool threads. The call must also not come from a pool worker; otherwise it returns
  // false.
  if ((compression != cHuffman && compression != cGroup3 && compression != cGroup4) || kind != kBilevel ||
      planar != 1 || !FaxChunkOk(width) || perPlane < 2 || perPlane > 0x7FFFFFFF ||
      TOXThreadPool::Instance().ThreadCount() < 2 || TOXThreadPool::CurrentWorker() >= 0)
    return false;
  if (offsets.size() < size_t(perPlane) || counts.size() < size_t(perPlane)) return false;
  const int64_t total = r.StreamSize();
  std::vector<int64_t> at(size_t(perPlane) + 1, 0);
  for (int64_t s = 0; s < perPlane; ++s) {
    const int64_t pos = r.Base() + int64_t(offsets[size_t(s)]), n = counts[size_t(s)];
    // Each strip must be non-empty and inside the file, and the running total in at must not
    // exceed the file's size, so the buffer allocated next is never larger than the file.
    if (n == 0 || pos >= total || n > total - pos || at[size_t(s)] + n > total) return false;
    at[size_t(s) + 1] = at[size_t(s)] + n;
  }
  std::vector<uint8_t> coded(size_t(at.back()));
  for (int64_t s = 0; s < perPlane; ++s) {
    const int64_t n = at[size_t(s) + 1] - at[size_t(s)];
    stream.SetPosition(r.Base() + int64_t(offsets[size_t(s)]));
    if (stream.Read(coded.data() + at[size_t(s)], n) != n) return false;
  }
  const int64_t rps = rowsPerStrip, rowBytes = ChunkRowBytes(width);
  struct TStopped {};
  try {
    // Workers decode bands of strips, each into its own out buffer, and each strip writes only its
    // own rows of the bitmap. The second function runs on this thread once per strip, in strip
    // order.
    ForRowBands(int(perPlane), rps * width, [&](int s0, int s1, TRowMarks& marks) {
      std::vector<uint8_t> out;
      for (int s = s0; s < s1; ++s) {
        const int64_t y0 = s * rps, rows = std::min(rps, height - y0);
        out.assign(size_t(rows * rowBytes), 0);
        DecodeFax(coded.data() + at[size_t(s)], at[size_t(s) + 1] - at[size_t(s)], width, rows, out.data());
        for (int64_t y = 0; y < rows; ++y)
          CopyBitRun(dib->ScanLine(int(y0 + y)), 0, out.data() + y * rowBytes, 0, width);
        marks.Done(s);
      }
    }, [&](int s) {
      const int64_t y0 = s * rps, rows = std::min(rps, height - y0);
      for (int64_t y = 0; y < rows; ++y) {
        // Throwing is the way out of ForRowBands on a stop; the catch below swallows it, and the
        // page is still returned as read.
        if (progress.IsAborted()) throw TStopped{};
        progress.Step();
      }
      // Inverted here, in order, so that invertedTop always tells which rows are (a stop leaves the rest to
      // the inversion at the page's end, as reading strip by strip does).
      if (invert) {
        InvertBilevelRows(*dib, y0, y0 + rows);
        invertedTop = y0 + rows;
      }
      if (publish) progress.Publish(y0 + rows);
    });
  } catch (const TStopped&) {
  }
  return true;
}

bool TPage::ReadStrips() {
  const int64_t rps = rowsPerStrip;
  // The number of strips per plane rounds up: 1000 rows in strips of 64 gives 16.
  const int64_t perPlane = (height + rps - 1) / rps;
  if (ReadFaxStripsAtOnce(perPlane)) return true;
  // With separate planes, plane p's strips follow those of plane p-1, so strip s of plane p has
  // index p*perPlane + s.
  std::vector<std::vector<uint8_t>> planes(planar == 2 ? size_t(spp) : 0);
  for (int64_t s = 0, y = 0; s < perPlane; ++s, y += rps) {
    if (progress.IsAborted()) return true;
    if (const int64_t k = ReadRawStrips(s, perPlane, y)) {
      // The loop's own step adds the last of the k strips read together.
      s += k - 1;
      y += (k - 1) * rps;
      continue;
    }
    const int64_t rows = std::min(rps, height - y);
    const uint8_t* data = chunk.data();
    if (planar == 2) {
      for (int p = 0; p < spp; ++p)
        if (!PlaneChunk(size_t(p * perPlane + s), width, rows, planes[size_t(p)])) return false;
      if (!Interleave(planes.data(), width, rows)) return false;
      data = chunk.data();
    } else if (!(data = DecodeChunk(size_t(s), width, rows, chunk))) {
      return false;
    }
    PutRows(data, width, rows, 0, y);
    if (dataEnded) {
      // A cut raw strip still delivers its whole rows. A cut coded strip has rowsInCutStrip 0, so
      // only the rows before it count.
      progress.Delivered(y + std::min(rows, rowsInCutStrip));
      return false;
    }
  }
  return true;
}

bool TPage::ReadTiles() {
  // Tile counts round up across and down; an edge tile holds pixels past the page, which PutRows
  // drops.
  const int64_t across = (width + tileW - 1) / tileW, down = (height + tileH - 1) / tileH;
  const int64_t perPlane = across * down;
  std::vector<std::vector<uint8_t>> planes(planar == 2 ? size_t(spp) : 0);
  for (int64_t t = 0; t < perPlane; ++t) {
    if (progress.IsAborted()) return true;
    const int64_t x0 = (t % across) * tileW, y0 = (t / across) * tileH;
    // Tiles that would start below the page are not read.
    if (y0 >= height) break;
    const uint8_t* data = chunk.data();
    if (planar == 2) {
      for (int p = 0; p < spp; ++p)
        if (!PlaneChunk(size_t(p * perPlane + t), tileW, tileH, planes[size_t(p)])) return false;
      if (!Interleave(planes.data(), tileW, tileH)) return false;
      data = chunk.data();
    } else if (!(data = DecodeChunk(size_t(t), tileW, tileH, chunk))) {
      return false;
    }
    PutRows(data, tileW, tileH, x0, y0);
    if (dataEnded) return false;  // the rows of the tile rows before are whole
    // Progress moves once a row of tiles is complete, by the page rows that tile row covers.
    if (t % across == across - 1)
      for (int64_t k = 0; k < tileH && y0 + k < height; ++k) progress.Step();
  }
  return true;
}

}  // namespace

namespace {

// The page's tags into the page and the parameters, with the orientation tag; false when the page cannot
// be read.
bool ReadPageTags(TTiffDirReader& r, const std::vector<TTiffEntry>& ifd, const std::vector<TTiffEntry>& exif, TPage& pg,
                  TIOParamsVals& p, int& orientation) {
  // Absent tags take the default given at each call.
  auto tag = [&](uint16_t t, uint32_t def) { return r.Int(FindTag(ifd, t), def); };
  auto text = [&](uint16_t t) {
    const TTiffEntry* e = FindTag(ifd, t);
    return e ? r.Text(*e) : std::string();
  };
  // Sizes are held to int range; a missing size is 0 and fails later in TIFFReadStream.
  pg.width = int(std::min<uint32_t>(tag(tgImageWidth, 0), 0x7FFFFFFF));
  pg.height = int(std::min<uint32_t>(tag(tgImageLength, 0), 0x7FFFFFFF));
  if (const TTiffEntry* e = FindTag(ifd, tgBitsPerSample)) {
    // Every sample in a pixel must have the same size; the size kept is capped at 64 bits.
    const std::vector<uint32_t> v = r.Ints(*e, 64);
    if (!v.empty()) pg.bps = int(std::min<uint32_t>(v[0], 64));
    for (uint32_t b : v)
      if (b != v[0]) {
        FailUnsupported(pg.progress, "TIFF: samples of different sizes in one pixel are not supported");
        return false;
      }
  }
  pg.compression = int(tag(tgCompression, 1));
  pg.photometric = int(tag(tgPhotometric, 2));
  pg.fillOrder = int(tag(tgFillOrder, 1));
  pg.spp = int(std::min<uint32_t>(tag(tgSamplesPerPixel, 1), 64));
  // A SamplesPerPixel of 0 is read as 1.
  if (pg.spp < 1) pg.spp = 1;
  pg.planar = tag(tgPlanarConfig, 1) == 2 ? 2 : 1;
  pg.t4 = tag(tgT4Options, 0);
  pg.predictor = int(tag(tgPredictor, 1));
  pg.extra = int(tag(tgExtraSamples, 0));
  const uint32_t rps = tag(tgRowsPerStrip, 0xFFFFFFFFu);
  // A RowsPerStrip of 0, or more than the height, gives one strip for the whole page; an absent
  // tag defaults to the largest value and so does the same.
  pg.rowsPerStrip = rps == 0 || int64_t(rps) > pg.height ? pg.height : int64_t(rps);
  // The tile tags are read as signed, so an absent tag (all ones, which is -1) or one past 2^31
  // leaves the page striped.
  const int64_t tw = int32_t(tag(tgTileWidth, 0xFFFFFFFFu)), tl = int32_t(tag(tgTileLength, 0xFFFFFFFFu));
  pg.tiled = tw > 0 && tl > 0;
  pg.tileW = tw, pg.tileH = tl;
  orientation = int(tag(tgOrientation, kOrientationTopLeft));
  const std::string software = text(tgSoftware);
  pg.molli = software.rfind("Look@Molli v1.1", 0) == 0;

  // A bilevel page without a colour interpretation of its own is white-is-zero.
  if (pg.spp == 1 && pg.bps == 1 && pg.compression >= 1 && pg.compression <= 4 && pg.photometric == pmRGB)
    pg.photometric = pmWhiteIsZero;

  p.BitsPerSample = pg.bps;
  p.SamplesPerPixel = pg.spp;
  p.Width = pg.width;
  p.Height = pg.height;
  p.TiffOrientation = orientation;
  p.TiffCompression = MapCompression(uint32_t(pg.compression), pg.t4);
  if (pg.photometric >= 0 && pg.photometric <= 6) p.TiffPhotometric = uint8_t(pg.photometric);
  else if (pg.photometric == pmCIELab) p.TiffPhotometric = 7;  // other values leave the previous one
  p.TiffPlanarConfig = pg.planar;
  p.TiffDocumentName = text(tgDocumentName);
  p.TiffImageDescription = text(tgImageDescription);
  p.TiffPageName = text(tgPageName);
  p.IccProfile.clear();
  // An oversized profile leaves the record's profile empty after the clear above.
  if (const TTiffEntry* e = FindTag(ifd, tgIccProfile); e && e->Count <= kMaxIccProfileBytes) p.IccProfile = r.Bytes(*e);
  p.TiffPageNumber = p.TiffPageCount = 0;
  if (const TTiffEntry* e = FindTag(ifd, tgPageNumber)) {
    const std::vector<uint32_t> v = r.Ints(*e, 2);
    if (v.size() > 0) p.TiffPageNumber = int(v[0]);
    if (v.size() > 1) p.TiffPageCount = int(v[1]);
  }
  // ResolutionUnit 3 is centimetres, so resolutions and positions become per inch: 118 per cm ×
  // 2.54 = 299.72, truncated to 299.
  const double f = tag(tgResolutionUnit, kResolutionUnitInch) == 3 ? 2.54 : 1.0;
  const double xres = r.Real(FindTag(ifd, tgXResolution), 0), yres = r.Real(FindTag(ifd, tgYResolution), 0);
  p.DpiX = TruncToInt(xres * f);
  p.DpiY = TruncToInt(yres * f);
  // A page with no resolution gets the screen's.
  if (p.DpiX == 0) p.DpiX = p.ScreenDpiX;
  if (p.DpiY == 0) p.DpiY = p.ScreenDpiY;
  p.TiffXPosition = TruncToInt(r.Real(FindTag(ifd, tgXPosition), 0) * f);
  p.TiffYPosition = TruncToInt(r.Real(FindTag(ifd, tgYPosition), 0) * f);
  ReadExifTags(r, ifd, exif, p);

  return true;
}

// Palette: entries the tag holds, the rest black; a gray ramp without the tag.
void ReadPalette(TTiffDirReader& r, const std::vector<TTiffEntry>& ifd, TPage& pg, TIOParamsVals& p) {
  // ColorMap holds 16-bit entries, all reds, then all greens, then all blues, n each, and the high
  // byte of each is kept. At 4 bits, n = 16 and 48 values are read. The palette is given 256
  // entries, so indexes past n read as black.
  p.FreeColorMap();
  if (pg.photometric == pmPalette && pg.bps <= 8) {
    const int n = 1 << pg.bps;
    pg.palette.assign(256, gfx::TRGB{});
    if (const TTiffEntry* e = FindTag(ifd, tgColorMap)) {
      const std::vector<uint32_t> v = r.Ints(*e, uint32_t(3 * n));
      for (int i = 0; i < n; ++i) {
        gfx::TRGB& c = pg.palette[size_t(i)];
        if (size_t(i) < v.size()) c.r = uint8_t(v[size_t(i)] >> 8);
        if (size_t(n + i) < v.size()) c.g = uint8_t(v[size_t(n + i)] >> 8);
        if (size_t(2 * n + i) < v.size()) c.b = uint8_t(v[size_t(2 * n + i)] >> 8);
      }
      // The record's colour map is set only when the tag is present; the gray ramp stays in the
      // page.
      std::vector<TOXRGB>& map = p.SetColorMapCount(n);
      std::copy_n(pg.palette.begin(), n, map.begin());
    } else {
      for (int i = 0; i < n; ++i) {
        // At 2 bits, the ramp is 0, 85, 170, 255.
        const uint8_t g = uint8_t(n > 1 ? i * 255 / (n - 1) : 0);
        pg.palette[size_t(i)] = {g, g, g};
      }
    }
  }

}

// How the page's samples become DIB pixels (kNone for layouts that are not read).
void ClassifyPage(TPage& pg) {
  // The sample layout decides how rows become pixels.
  const int ph = pg.photometric, bps = pg.bps, spp = pg.spp;
  // JPEG-coded YCbCr is classified as 8-bit RGB, and DecodeChunk passes photometric on to the JPEG
  // decoder.
  const bool jpegRgb = pg.compression == cJpeg && ph == pmYCbCr;
  if (spp == 1 && bps == 1 && (ph == pmWhiteIsZero || ph == pmBlackIsZero)) {
    pg.kind = kBilevel;
    // The fax decoders set the bits of white-coded runs; those runs hold 0 bits, which the photometric
    // value then names: white for 0, black for 1. Raw bits are set for white only with black-is-zero.
    const bool ccitt = pg.compression >= cHuffman && pg.compression <= cGroup4;
    pg.invert = ccitt ? ph == pmBlackIsZero : ph == pmWhiteIsZero;
  } else if ((ph == pmRGB || jpegRgb) && spp >= 3 && bps == 8) {
    pg.kind = kRGB8;
  } else if (ph == pmRGB && spp >= 3 && bps == 16) {
    pg.kind = kRGB16;
  } else if (ph == pmRGB && spp == 1 && bps == 16) {
    pg.kind = kRGB555;
  } else if (ph == pmPalette && spp == 2 && bps == 8) {
    pg.kind = kPaletteAlpha;
  } else if (ph == pmPalette && spp == 1 && bps >= 1 && bps <= 8) {
    pg.kind = kPalette;
  } else if ((ph == pmWhiteIsZero || ph == pmBlackIsZero) && bps >= 1 && bps <= 8) {  // 0 bits per sample: no gray scale to map
    pg.kind = kGray;
    // At 2 bits, max is 3 and the table is 0, 85, 170, 255, reversed for white-is-zero.
    const int max = (1 << bps) - 1;
    for (int v = 0; v <= max; ++v) {
      const int g = v * 255 / max;
      pg.grayLut[v] = uint8_t(ph == pmWhiteIsZero ? 255 - g : g);
    }
  } else if ((ph == pmWhiteIsZero || ph == pmBlackIsZero) && bps == 16) {
    pg.kind = kGray16;
  } else if (ph == pmSeparated && spp >= 4 && (bps == 8 || bps == 16)) {
    pg.kind = bps == 8 ? kCMYK8 : kCMYK16;
  } else if (ph == pmCIELab && spp >= 3 && bps == 8) {
    pg.kind = kLab8;
  }
}

// Old-style JPEG: only the form that stores one whole JPEG stream is decoded; false when it cannot be.
bool ReadOldJpegPage(TTiffDirReader& r, const std::vector<TTiffEntry>& ifd, TPage& pg, TOXStream& stream,
                     gfx::TDib* dib, int64_t base, TProgressRec& progress) {
  const TTiffEntry* at = FindTag(ifd, tgJPEGInterchangeFormat);
  const int64_t start = base + int64_t(r.Int(at, 0));
  // The page's JPEGProc tag marks the form that is not decoded; without JPEGInterchangeFormat
  // there is no stream to read.
  if (FindTag(ifd, tgJPEGProc) || !at) {
    FailUnsupported(progress, "TIFF: old-style JPEG without one whole JPEG stream is not supported");
    return false;
  }
  if (start >= r.StreamSize()) {
    FailDamaged(progress, "TIFF: the JPEG stream starts past the end of the file");
    return false;
  }
  const int64_t declared = r.Int(FindTag(ifd, tgJPEGInterchangeFormatLength), 0);
  const int64_t left = r.StreamSize() - start;
  // A length of 0, or a missing one, means everything up to the end of the file.
  const int64_t n = declared > 0 ? std::min(declared, left) : left;
  std::vector<uint8_t> jpeg(static_cast<size_t>(n));
  stream.SetPosition(start);
  // A short read shrinks the buffer to the bytes that arrived.
  jpeg.resize(size_t(std::max<int64_t>(0, stream.Read(jpeg.data(), n))));
  // The stream goes to the JPEG reader with a record of its own, so the page's parameters stay.
  TOXMemoryStream js(std::move(jpeg));
  TIOParamsVals jp;
  ReadJpegStream(js, dib, jp, false, progress);
  if (progress.IsAborted() || dib->Empty()) {
    FailDamaged(progress, "TIFF: the embedded JPEG stream cannot be read");
    return false;
  }
  // When the stream's size differs from the page's tags, the bitmap is sized to the tags.
  if (pg.width > 0 && pg.height > 0 && (dib->Width() != pg.width || dib->Height() != pg.height))
    dib->SetSize(pg.width, pg.height);
  return true;
}

// The strips or tiles of the page into the DIB; false when the page cannot be read (a cut one can).
bool ReadPagePixels(TTiffDirReader& r, const std::vector<TTiffEntry>& ifd, TPage& pg, gfx::TDib* dib,
                    TProgressRec& progress) {
  const int ph = pg.photometric, bps = pg.bps, spp = pg.spp;
  // Tables are shared by every strip or tile and are passed to each JPEG decode.
  if (pg.compression == cJpeg)
    if (const TTiffEntry* e = FindTag(ifd, tgJPEGTables)) pg.jpegTables = r.Bytes(*e);
  if (pg.kind == kNone) {
    FailUnsupported(progress, "TIFF: photometric " + std::to_string(ph) + " with " + std::to_string(spp) +
                                  " samples of " + std::to_string(bps) + " bits is not supported");
    return false;
  }
  const bool bilevelDib = pg.kind == kBilevel;
  // The whole bitmap is checked at the depth it will have: 1 bit for bilevel, 24 otherwise.
  if (!gfx::ImageSizeAllowed(pg.width, pg.height, bilevelDib ? 1 : 24)) {
    FailUnsupported(progress, "TIFF: " + std::to_string(pg.width) + " x " + std::to_string(pg.height) +
                                  " pixels is larger than this program reads");
    return false;
  }
  const int64_t chunkW = pg.tiled ? pg.tileW : pg.width, chunkH = pg.tiled ? pg.tileH : pg.rowsPerStrip;
  // One decoded strip or tile is checked at its stored depth, bps × spp bits per pixel.
  if (!gfx::ImageSizeAllowed(chunkW, chunkH, int64_t(bps) * spp)) {
    FailUnsupported(progress, "TIFF: a strip or tile is larger than this program reads");
    return false;
  }
  if (const TTiffEntry* e = FindTag(ifd, pg.tiled ? tgTileOffsets : tgStripOffsets)) pg.offsets = r.Ints(*e);
  if (const TTiffEntry* e = FindTag(ifd, pg.tiled ? tgTileByteCounts : tgStripByteCounts)) pg.counts = r.Ints(*e);
  // A tiled page without tile offsets falls back to the strip tags.
  if (pg.tiled && pg.offsets.empty()) {
    if (const TTiffEntry* e = FindTag(ifd, tgStripOffsets)) pg.offsets = r.Ints(*e);
    if (const TTiffEntry* e = FindTag(ifd, tgStripByteCounts)) pg.counts = r.Ints(*e);
  }
  if (pg.offsets.empty()) {
    FailDamaged(progress, "TIFF: the page has no strip or tile offsets");
    return false;
  }

  // A fresh buffer: resizing in place would fill every pixel with the brush colour first.
  *dib = gfx::TDib(pg.width, pg.height, bilevelDib ? gfx::TPixelFormat::pf1bit : gfx::TPixelFormat::pf24bit);
  progress.StartPicture(pg.height);
  const bool ok = pg.tiled ? pg.ReadTiles() : pg.ReadStrips();
  // A cut page (dataEnded) is kept with the rows it has; any other failure fails the page.
  if (!ok && !pg.dataEnded) {
    FailDamaged(progress, "TIFF: the compressed data of a strip or tile cannot be decoded");
    return false;
  }
  // Rows that PutRows did not invert, from invertedTop down, are inverted here.
  if (pg.invert) InvertBilevelRows(*dib, pg.invertedTop, pg.height);
  if (!ok) {
    // A cut page is filled before it is turned, while its rows are still the stored ones.
    progress.EndOfData();
    progress.FillMissingRows(*dib);
  }
  return true;
}

}  // namespace

// Reads the header and walks the directory chain to count the pages. With params, it then reads
// the chosen page's tags and, unless paramsOnly, its pixels into dib, filling alphaMask when
// given, and turns the result upright when asked.
void TIFFReadStream(gfx::TDib* dib, TOXStream& stream, int& numPages, bool relativeOffsets, TOXMask* alphaMask,
                    bool paramsOnly, TProgressRec& progress, TIOParamsVals* params) {
  numPages = 0;
  // With relative offsets, every offset in the file counts from the stream's current position.
  const int64_t base = relativeOffsets ? stream.Position() : 0;
  TTiffDirReader r(stream, base);
  if (!r.ReadHeader()) {
    FailDamaged(progress, "TIFF: the file header is not a TIFF header");
    return;
  }
  const std::vector<uint32_t> chain = r.WalkChain();
  numPages = int(chain.size());
  // Without a record, only the page count is given.
  if (!params) return;
  params->TiffImageCount = numPages;
  const int index = params->TiffImageIndex;
  std::vector<TTiffEntry> ifd, exif;
  if (index < 0 || index >= numPages) {
    FailDamaged(progress, "TIFF: the file has no page " + std::to_string(index + 1));
    return;
  }
  if (!r.ReadDirectory(chain[size_t(index)], ifd)) {
    FailDamaged(progress, "TIFF: the directory of page " + std::to_string(index + 1) + " runs past the end of the file");
    return;
  }
  // The EXIF directory's read result is not checked; the tags are then read from whatever exif
  // holds.
  if (const TTiffEntry* e = FindTag(ifd, tgExifIFD)) r.ReadDirectory(r.Int(e, 0), exif);

  TPage pg(r, stream, progress);
  TIOParamsVals& p = *params;
  int orientation = kOrientationTopLeft;
  if (!ReadPageTags(r, ifd, exif, pg, p, orientation)) return;
  ReadPalette(r, ifd, pg, p);
  if (pg.compression == cLzw) {
    pg.lzw = p.TiffDecoder();
    if (!pg.lzw) {
      FailUnsupported(progress, "TIFF: no LZW decoder is installed");
      return;
    }
  }
  // With paramsOnly, the record is filled and no pixel, mask or size check is done.
  if (paramsOnly) return;

  if (alphaMask) {
    // The mask is at least 1 × 1 and starts fully opaque.
    alphaMask->Allocate(std::max(pg.width, 1), std::max(pg.height, 1), 8);
    alphaMask->Fill(255);
  }
  if (!dib) return;
  // Old-style JPEG may lack sizes in its tags and takes them from its own stream.
  if ((pg.width <= 0 || pg.height <= 0) && pg.compression != cOldJpeg) {
    FailDamaged(progress, "TIFF: the page has no width or height");
    return;
  }
  if (!CompressionDecoded(pg.compression)) {
    FailUnsupported(progress, "TIFF: compression " + std::to_string(pg.compression) + CompressionName(pg.compression) +
                                  " is not supported");
    return;
  }

  ClassifyPage(pg);
  // Alpha is read only for ExtraSamples value 2 with RGB and at least four samples.
  pg.alpha = alphaMask && pg.extra == 2 && pg.spp >= 4 && (pg.kind == kRGB8 || pg.kind == kRGB16);
  pg.mask = alphaMask;
  pg.dib = dib;
  const bool orient = p.TiffAutoOrient && OrientationTurns(orientation);
  // Rows are published as they come only when they stay where they are put: not for tiles, which
  // fill across several bands, not with alpha, and not when the page is turned afterwards.
  pg.publish = !pg.tiled && !pg.alpha && !orient;

  const bool read = pg.compression == cOldJpeg ? ReadOldJpegPage(r, ifd, pg, stream, dib, base, progress)
                                               : ReadPagePixels(r, ifd, pg, dib, progress);
  if (!read) return;
  if (alphaMask && pg.alphaUsed) alphaMask->Full = false;
  // The page is turned only after every row has been read and any missing rows filled.
  if (orient) OrientUpright(*dib, alphaMask, orientation);
}

namespace {

// One row PackBits-coded: runs of 4 to 128 equal bytes, literal groups of up to 128 bytes.
void PackBitsRow(const uint8_t* row, int64_t n, std::vector<uint8_t>& out) {
  out.clear();
  int64_t i = 0, lit = 0;  // literal group starts at lit
  auto flush = [&](int64_t end) {
    while (lit < end) {
      const int64_t len = std::min<int64_t>(end - lit, 128);
      out.push_back(uint8_t(len - 1));
      out.insert(out.end(), row + lit, row + lit + len);
      lit += len;
    }
  };
  while (i < n) {
    int64_t run = 1;
    while (i + run < n && run < 128 && row[i + run] == row[i]) ++run;
    if (run >= 4) {
      flush(i);
      out.push_back(uint8_t(1 - run));
      out.push_back(row[i]);
      i += run;
      // The next literal group begins after the run.
      lit = i;
    } else {
      i += run;
      // Literal groups longer than 128 bytes go out in 128-byte pieces as they grow.
      if (i - lit >= 128) flush(lit + 128);
    }
  }
  flush(n);
}

enum TOutKind { okBilevel, okRGB, okPalette, okCMYK, okLab };

// What the writer puts out for the parameters: the sample layout, its palette, and the compression.
struct TTiffPlan {
  TOutKind kind = okRGB;
  int bits = 8, samples = 3;
  std::vector<gfx::TRGB> palette;
  std::vector<uint8_t> indexes;
  bool grayPalette = false;
  int compression = 1;
  uint32_t t4 = 0;
  TFaxScheme scheme = fsGroup4;
  bool ccitt = false, predictor = false;
};

// Decides the written layout and compression, and updates p to match, so that p describes the file
// as written: photometric, bits, samples, compression and colour map.
TTiffPlan PlanTiffOutput(const gfx::TDib& src, TIOParamsVals& p, bool bilevel) {
  TTiffPlan plan;
  std::vector<gfx::TRGB>& palette = plan.palette;
  std::vector<uint8_t>& indexes = plan.indexes;
  bool& grayPalette = plan.grayPalette;
  TOutKind& kind = plan.kind;
  int& compression = plan.compression;
  uint32_t& t4 = plan.t4;
  TFaxScheme& scheme = plan.scheme;
  // A single sample of 1 to 8 bits is quantised to 2^bits colours. Fax codes do not apply to a
  // palette, so the compression becomes none unless LZW (5) or PackBits (8) was asked for.
  if (p.SamplesPerPixel == 1 && !bilevel && p.BitsPerSample >= 1 && p.BitsPerSample <= 8) {
    p.TiffPhotometric = 3;
    QuantizeSource(src, 1 << p.BitsPerSample, palette, indexes);
    palette.resize(size_t(1) << p.BitsPerSample);
    grayPalette = GrayPalette(palette, p.BitsPerSample);
    if (p.TiffCompression != 5 && p.TiffCompression != 8) p.TiffCompression = 0;
  }
  if (p.TiffPhotometric == 3 && p.SamplesPerPixel > 1) p.TiffPhotometric = 2;
  // Samples over 8 bits are not written; the page goes out as 8-bit RGB.
  if (p.BitsPerSample > 8) {
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 3;
    p.TiffPhotometric = 2;
  }
  if (bilevel) kind = okBilevel;
  else if (p.TiffPhotometric == 3 && !palette.empty()) kind = okPalette;
  else if (p.TiffPhotometric == 5) kind = okCMYK, p.SamplesPerPixel = 4;
  else if (p.TiffPhotometric == 7) kind = okLab;
  // A palette of evenly spaced grays goes out as black-is-zero gray levels.
  if (kind == okPalette && grayPalette) p.TiffPhotometric = 1;
  const int bits = plan.bits = kind == okPalette ? p.BitsPerSample : kind == okBilevel ? 1 : 8;
  const int samples = plan.samples = kind == okCMYK ? 4 : kind == okPalette || kind == okBilevel ? 1 : 3;

  const TTiffLzwEncoder& lzw = p.TiffEncoder();
  switch (p.TiffCompression) {
    case 1: case 2: case 3: case 4:
      if (kind == okBilevel) {
        // Record codes become tag values: 1 is Huffman, 2 and 3 are Group 3 (3 with 2D coding in
        // T4Options), and 4 is Group 4. Non-bilevel pages asking for these stay uncompressed.
        compression = p.TiffCompression == 1 ? cHuffman : p.TiffCompression == 4 ? cGroup4 : cGroup3;
        t4 = p.TiffCompression == 3 ? 1 : 0;
        scheme = p.TiffCompression == 1 ? fsModifiedHuffman : p.TiffCompression == 2 ? fsGroup3_1D
                 : p.TiffCompression == 3 ? fsGroup3_2D : fsGroup4;
      }
      break;
    // Without an installed LZW encoder, the page is written uncompressed.
    case 5: if (lzw) compression = cLzw; break;
    case 8: compression = cPackBits; break;
    default: break;
  }
  plan.ccitt = compression >= cHuffman && compression <= cGroup4;
  // The predictor is used only for LZW-coded 8-bit three-sample rows, the only layout PackTiffRow
  // differences.
  plan.predictor = compression == cLzw && bits == 8 && samples == 3 && kind != okPalette;

  return plan;
}

// One row of the picture in the file's sample layout.
void PackTiffRow(const TTiffPlan& plan, const uint8_t* s, int y, int w, int64_t rowBytes, uint8_t* row) {
  const TOutKind kind = plan.kind;
  const int bits = plan.bits;
  const bool ccitt = plan.ccitt, grayPalette = plan.grayPalette;
  const std::vector<gfx::TRGB>& palette = plan.palette;
  const std::vector<uint8_t>& indexes = plan.indexes;
  switch (kind) {
    case okBilevel:
      std::memcpy(row, s, size_t(rowBytes));
      if (ccitt)
        for (int64_t i = 0; i < rowBytes; ++i) row[i] = uint8_t(~row[i]);
      break;
    case okRGB:
      SwapRedBlue24(s, row, size_t(w));
      break;
    case okCMYK:
      for (int x = 0; x < w; ++x) {
        // The source is BGR. K is 255 minus the strongest channel, and C, M and Y compare each
        // channel to that strongest one: pure red 128 gives C 0, M 255, Y 255, K 127. Black would
        // divide by zero, so m becomes 1 and every ink is 255.
        const int b = s[x * 3], g = s[x * 3 + 1], r = s[x * 3 + 2];
        int m = std::max({r, g, b});
        if (m == 0) m = 1;
        uint8_t* d = row + size_t(x) * 4;
        d[0] = uint8_t(255 - r * 255 / m), d[1] = uint8_t(255 - g * 255 / m), d[2] = uint8_t(255 - b * 255 / m);
        d[3] = uint8_t(255 - std::max({r, g, b}));
      }
      break;
    case okLab:
      for (int x = 0; x < w; ++x) {
        // The packed result holds L in its low byte, then a, then b, stored in that order.
        const uint32_t lab = RgbToLab((uint32_t(s[x * 3 + 2]) << 16) | (uint32_t(s[x * 3 + 1]) << 8) | s[x * 3]);
        row[size_t(x) * 3] = uint8_t(lab), row[size_t(x) * 3 + 1] = uint8_t(lab >> 8), row[size_t(x) * 3 + 2] = uint8_t(lab >> 16);
      }
      break;
    case okPalette: {
      // QuantizeSource produced one index per pixel, w per row.
      const uint8_t* ix = indexes.data() + size_t(y) * w;
      // With a gray palette, each pixel's gray level is written instead of its index.
      auto sample = [&](int x) { return grayPalette ? GraySample(palette[ix[x]].r, bits) : ix[x]; };
      if (bits == 8 && !grayPalette) {
        std::memcpy(row, ix, size_t(w));
      } else {
        std::fill(row, row + rowBytes, 0);
        for (int x = 0; x < w; ++x) {
          const int64_t bit = int64_t(x) * bits;
          // Samples are packed high bits first: at 4 bits, pixel 1 starts at bit 4 and is shifted
          // by 8 - 4 - 4 = 0.
          row[size_t(bit >> 3)] |= uint8_t((sample(x) & ((1 << bits) - 1)) << (8 - bits - (bit & 7)));
        }
      }
      break;
    }
  }
  if (plan.predictor)
    for (int64_t i = rowBytes - 1; i >= 3; --i) row[i] = uint8_t(row[i] - row[i - 3]);
}

// The directory after the strip (and the values that do not fit in it), then its offset in the header.
void WriteTiffDirectory(TOXWriter& out, const TTiffPlan& plan, TIOParamsVals& p, int w, int h, int64_t start,
                        int64_t stripPos, int64_t stripEnd) {
  const TOutKind kind = plan.kind;
  const int bits = plan.bits, samples = plan.samples, compression = plan.compression;
  const bool ccitt = plan.ccitt, predictor = plan.predictor, grayPalette = plan.grayPalette;
  const std::vector<gfx::TRGB>& palette = plan.palette;
  const uint32_t t4 = plan.t4;
  TIfdWriter ifd;
  ifd.extraPos = stripEnd + ((stripEnd - start) & 1);
  ifd.Long(tgImageWidth, uint32_t(w));
  ifd.Long(tgImageLength, uint32_t(h));
  ifd.Shorts(tgBitsPerSample, std::vector<uint32_t>(size_t(samples), uint32_t(bits)));
  ifd.Short(tgCompression, uint32_t(compression));
  int photometric = pmRGB;
  if (kind == okBilevel) photometric = ccitt ? pmWhiteIsZero : pmBlackIsZero;
  else if (kind == okPalette) photometric = grayPalette ? pmBlackIsZero : pmPalette;  // a gray palette goes out as gray levels
  else if (kind == okCMYK) photometric = pmSeparated;
  else if (kind == okLab) photometric = pmCIELab;
  ifd.Short(tgPhotometric, uint32_t(photometric));
  ifd.Ascii(tgDocumentName, p.TiffDocumentName);
  ifd.Ascii(tgImageDescription, p.TiffImageDescription);
  // One strip holds the whole picture, so one offset and one byte count are written.
  ifd.Long(tgStripOffsets, uint32_t(stripPos));
  ifd.Short(tgSamplesPerPixel, uint32_t(samples));
  ifd.Long(tgRowsPerStrip, uint32_t(h));
  ifd.Long(tgStripByteCounts, uint32_t(stripEnd - stripPos));
  ifd.Rational(tgXResolution, uint32_t(std::max(p.DpiX, 0)), 1);
  ifd.Rational(tgYResolution, uint32_t(std::max(p.DpiY, 0)), 1);
  ifd.Ascii(tgPageName, p.TiffPageName);
  // Positions keep four decimals over a denominator of 10000; negative ones become 0.
  ifd.Rational(tgXPosition, uint32_t(std::max<int64_t>(int64_t(p.TiffXPosition) * 10000, 0)), 10000);
  ifd.Rational(tgYPosition, uint32_t(std::max<int64_t>(int64_t(p.TiffYPosition) * 10000, 0)), 10000);
  if (compression == cGroup3) ifd.Long(tgT4Options, t4);
  ifd.Short(tgResolutionUnit, 2);
  if (p.TiffPageNumber || p.TiffPageCount)
    ifd.Shorts(tgPageNumber, {uint32_t(p.TiffPageNumber), uint32_t(p.TiffPageCount)});
  if (predictor) ifd.Short(tgPredictor, 2);
  if (kind == okPalette && !grayPalette) {
    std::vector<uint32_t> map;
    for (int c = 0; c < 3; ++c)
      for (const gfx::TRGB& e : palette) map.push_back(uint32_t(c == 0 ? e.r : c == 1 ? e.g : e.b) * 257);  // 255 -> 65535
    ifd.Shorts(tgColorMap, map);
    std::vector<TOXRGB>& out = p.SetColorMapCount(int(palette.size()));
    std::copy(palette.begin(), palette.end(), out.begin());
  }
  AddTiffExif(ifd, p);
  // The picture's own profile goes back with it when it describes the samples written.
  constexpr size_t kIccHeaderSize = 128, kSpaceAt = 16;
  if (p.IccProfile.size() >= kIccHeaderSize && p.IccProfile.size() <= kMaxIccProfileBytes) {
    // The colour space signature sits at byte 16 of the profile header.
    const bool rgb = std::memcmp(p.IccProfile.data() + kSpaceAt, "RGB ", 4) == 0;
    const bool gray = std::memcmp(p.IccProfile.data() + kSpaceAt, "GRAY", 4) == 0;
    if ((kind == okRGB && rgb) || (kind == okPalette && grayPalette && gray)) ifd.Undefined(tgIccProfile, p.IccProfile);
  }

  TOXStream& stream = out.Stream();
  if ((stripEnd - start) & 1) out.WriteU8(0);
  // Padding keeps the directory at an even offset.
  if (ifd.extra.size() & 1) ifd.extra.push_back(0);
  out.Write(ifd.extra.data(), int64_t(ifd.extra.size()));
  const int64_t ifdPos = stream.Position();
  ifd.SortByTag();
  const std::vector<uint8_t> directory = ifd.DirectoryBytes();
  out.Write(directory.data(), int64_t(directory.size()));
  const int64_t end = stream.Position();
  stream.SetPosition(start + 4);
  out.WriteU32LE(uint32_t(ifdPos));
  stream.SetPosition(end);
}

}  // namespace

// Writes one little-endian page: header, one strip of rows packed by PackTiffRow and coded as
// PlanTiffOutput chose, then WriteTiffDirectory. Returns 1 on success and 0 on failure or a stop.
int TIFFWriteStream(TOXStream& target, const gfx::TDib& dib, TProgressRec& progress, TIOParamsVals& params) {
  TOXWriter out(target);
  TOXStream& stream = out.Checked();
  if (dib.Empty()) {
    FailUnsupported(progress, "TIFF: an empty picture cannot be written");
    return 0;
  }
  TIOParamsVals& p = params;
  bool bilevel = p.BitsPerSample == 1 && p.SamplesPerPixel == 1;
  const bool faxCoding = p.TiffCompression >= 1 && p.TiffCompression <= 4;
  // A converted copy, or a palette made from every pixel, needs the whole picture before the first row.
  const bool rowByRow = bilevel ? dib.PixelFormat() == gfx::TPixelFormat::pf1bit && (faxCoding || BlackWhite(dib))
                                : dib.PixelFormat() == gfx::TPixelFormat::pf24bit && p.SamplesPerPixel != 1;
  // Otherwise every row must have arrived before the first one is packed.
  if (!rowByRow && !progress.AwaitRows(dib.Height())) return 0;
  gfx::TDib holder;
  const gfx::TDib& src = bilevel ? PrepareSource1(dib, holder) : PrepareSource24(dib, holder);
  const int w = src.Width(), h = src.Height();
  // Two colours other than black and white keep them in a 1-bit palette, unless fax coding was asked for.
  if (bilevel && !BlackWhite(src) && !faxCoding) bilevel = false;
  const TTiffPlan plan = PlanTiffOutput(src, p, bilevel);
  const TTiffLzwEncoder& lzw = p.TiffEncoder();

  const int64_t start = stream.Position();
  // A little-endian header, with the directory offset at bytes 4 to 7 still 0.
  const uint8_t header[8] = {'I', 'I', 42, 0, 0, 0, 0, 0};
  stream.Write(header, 8);
  const int64_t stripPos = stream.Position();

  const int64_t rowBytes = (int64_t(w) * plan.bits * plan.samples + 7) / 8;
  // Uncompressed rows are packed a block at a time and written at once; coded rows go one by one.
  const bool raw = !plan.ccitt && plan.compression != cLzw && plan.compression != cPackBits;
  // Raw blocks hold about 256 KiB of rows: 1000 RGB pixels take 3000 bytes, so 87 rows go in each
  // block.
  const int64_t perBlock = raw ? std::clamp<int64_t>((256 << 10) / std::max<int64_t>(rowBytes, 1), 1, h) : 1;
  std::vector<uint8_t> block(static_cast<size_t>(rowBytes * perBlock)), packed;
  uint8_t* const row = block.data();
  std::shared_ptr<void> lzwState;
  std::unique_ptr<TFaxEncoder> fax;
  if (plan.ccitt) fax = std::make_unique<TFaxEncoder>(plan.scheme, w, stream);
  progress.SetRows(h);
  for (int y = 0; y < h && !progress.IsAborted(); ++y) {
    progress.Report(int(double(y) * progress.Per1));
    const int64_t k = y % perBlock;
    if (!progress.AwaitRow(y, h)) break;
    // Raw rows fill slot k of the block; coded rows always use slot 0, since perBlock is 1 for
    // them.
    PackTiffRow(plan, src.ScanLine(y), y, w, rowBytes, row + k * rowBytes);
    if (plan.ccitt) {
      fax->EncodeRow(row);
    } else if (plan.compression == cLzw) {
      lzw(row, rowBytes, stream, lzwState);
    } else if (plan.compression == cPackBits) {
      PackBitsRow(row, rowBytes, packed);
      stream.Write(packed.data(), int64_t(packed.size()));
    } else if (k == perBlock - 1 || y == h - 1 || progress.IsAborted()) {
      stream.Write(row, rowBytes * (k + 1));
    }
    if (out.Failed()) FailOutput(progress, "TIFF: the output took fewer bytes than were written");
  }
  if (plan.ccitt) fax->Finish();
  // A call with null data lets the LZW encoder finish its coded data.
  if (plan.compression == cLzw) lzw(nullptr, 0, stream, lzwState);
  if (out.Failed()) FailOutput(progress, "TIFF: the output took fewer bytes than were written");
  // A stopped write leaves no directory and returns 0.
  if (progress.IsAborted()) return 0;
  WriteTiffDirectory(out, plan, p, w, h, start, stripPos, stream.Position());
  if (out.Failed()) {
    FailOutput(progress, "TIFF: the output took fewer bytes than were written");
    return 0;
  }
  return 1;
}

// Counting pages only walks the directory chain, with offsets relative to the current position;
// the position is restored afterwards.
int TIFFGetPageCount(TOXStream& stream) {
  const int64_t pos = stream.Position();
  TProgressRec progress;
  int pages = 0;
  TIFFReadStream(nullptr, stream, pages, true, nullptr, true, progress, nullptr);
  stream.SetPosition(pos);
  return pages;
}

bool IsTIFFStream(TOXStream& stream) {
  const int64_t pos = stream.Position();
  uint8_t h[4] = {};
  // Only the classic header with 42 is recognised, in either byte order; the position is restored
  // either way.
  const bool ok = stream.Read(h, 4) == 4 &&
                  ((h[0] == 'I' && h[1] == 'I' && h[2] == 42 && h[3] == 0) ||
                   (h[0] == 'M' && h[1] == 'M' && h[2] == 0 && h[3] == 42));
  stream.SetPosition(pos);
  return ok;
}

bool HasTIFFByteOrderMark(TOXStream& stream) {
  uint8_t b[2];
  return PeekBytes(stream, b, 2, 8) && b[0] == b[1] && (b[0] == 'I' || b[0] == 'M');
}
}  // namespace ox
