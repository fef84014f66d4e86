// BMP reader and writer: hand-made fixtures, the bmpsuite corpus against ImageMagick, round trips with netpbm.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>

#include "CodecTestUtil.h"
#include "imaging/io/BMPFilt.h"
#include "imaging/model/oxstreams.h"
#include "tests/support/Corpus.h"

namespace {

using namespace ox;
using namespace codectest;
using gfx::TDib;
using gfx::TPixelFormat;
using gfx::TRGB;

// Appends the low 16 bits of x low byte first, the byte order of every BMP field; P32 does the
// same with all four bytes.
void P16(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)}); }
void P32(std::vector<uint8_t>& v, uint32_t x) { v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}); }

// Describes a test file for MakeBmp. The defaults give a 1 x 1, 24-bit, uncompressed picture with
// a 40-byte header. pixels must already hold rows padded to four bytes each, bottom row first
// unless height is negative.
struct TBmpSpec {
  uint32_t headerSize = 40;
  int32_t width = 1, height = 1;
  int bits = 24, compression = 0;
  uint32_t colorsUsed = 0;
  std::vector<TRGB> palette;
  std::vector<uint32_t> masks;  // after the header (40-byte header), or inside a longer one
  std::vector<uint8_t> pixels;
};

// Builds the info header first so its length is known, then the colour table, then puts the
// 14-byte file header in front. With the defaults and four pixel bytes, the header is 40 bytes, so
// the file size field is 14 + 40 + 4 = 58 and the pixel offset is 54.
std::vector<uint8_t> MakeBmp(const TBmpSpec& s) {
  std::vector<uint8_t> h;
  P32(h, s.headerSize);
  if (s.headerSize == 12) {
    // A headerSize of 12 gives the short layout: width, height, planes and bit count in 16 bits
    // each, so widths above 65535 cannot be written this way.
    P16(h, uint32_t(s.width)); P16(h, uint32_t(s.height)); P16(h, 1); P16(h, uint32_t(s.bits));
  } else {
    P32(h, uint32_t(s.width)); P32(h, uint32_t(s.height)); P16(h, 1); P16(h, uint32_t(s.bits));
    // The image size field is taken from the pixel bytes given, so tests can pass deliberately
    // short or long data.
    P32(h, uint32_t(s.compression)); P32(h, uint32_t(s.pixels.size())); P32(h, 3780); P32(h, 3780);
    P32(h, s.colorsUsed); P32(h, 0);
    // Longer headers carry the masks inside them, right after the 40 standard bytes; resize then
    // zero-fills up to headerSize.
    if (s.headerSize > 40) for (uint32_t m : s.masks) P32(h, m);
    h.resize(s.headerSize, 0);
    // A 40-byte header keeps its masks after it, between the header and the colour table, where
    // the pixel offset counts them.
    if (s.headerSize == 40) for (uint32_t m : s.masks) P32(h, m);
  }
  // Table entries are stored blue, green, red; the 12-byte header uses 3 bytes per entry, the
  // others add a zero fourth byte.
  for (const TRGB& c : s.palette) {
    h.insert(h.end(), {c.b, c.g, c.r});
    if (s.headerSize != 12) h.push_back(0);
  }
  std::vector<uint8_t> f = {'B', 'M'};
  // The file size and the pixel offset both count the 14-byte file header; the four bytes between
  // them are zero.
  P32(f, uint32_t(14 + h.size() + s.pixels.size()));
  P32(f, 0);
  P32(f, uint32_t(14 + h.size()));
  f.insert(f.end(), h.begin(), h.end());
  f.insert(f.end(), s.pixels.begin(), s.pixels.end());
  return f;
}

// Result of one read, kept together so tests can inspect the picture, the parameters the reader
// filled in and whether it gave up.
struct TLoad {
  TDib dib;
  TIOParamsVals params;
  bool aborted = false;
};

// Reads the bytes through a memory stream. dataSize goes to the reader unchanged, 0 by default,
// and the abort flag is taken from the progress record once the reader returns.
std::unique_ptr<TLoad> Load(const std::vector<uint8_t>& bytes, int64_t dataSize = 0) {
  auto r = std::make_unique<TLoad>();
  TOXMemoryStream s(bytes);
  TProgressRec pr;
  BMPReadStream(s, &r->dib, dataSize, false, pr, r->params);
  r->aborted = pr.IsAborted();
  return r;
}

// Writes with the given parameters and returns whatever reached the stream, even when the writer
// aborted; pass aborted to learn which.
std::vector<uint8_t> Save(const TDib& dib, TIOParamsVals& p, bool* aborted = nullptr) {
  TOXMemoryStream s;
  TProgressRec pr;
  BMPWriteStream(s, dib, p, pr);
  if (aborted) *aborted = pr.IsAborted();
  return s.Bytes();
}

// Returns the pixel as red, green, blue whatever the picture's format, so palette and direct
// pictures compare the same way.
TRGB Px(const TDib& d, int x, int y) {
  const gfx::TColor c = d.GetPixelColor(x, y);
  return TRGB{gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)};
}

// With a 108-byte header the table starts at 14 + 108 = 122, after the whole header, not after its
// first 40 bytes. The 2-pixel row is padded to 4 bytes; pixel 0 uses index 255 and pixel 1 index
// 0.
TEST(BmpRead, LongHeaderPaletteFollowsTheHeader) {
  TBmpSpec s;
  s.headerSize = 108;
  s.width = 2;
  s.bits = 8;
  s.palette.resize(256);
  s.palette[0] = {10, 20, 30};
  s.palette[255] = {200, 100, 50};
  s.pixels = {255, 0, 0, 0};
  auto r = Load(MakeBmp(s));
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(r->params.ColorMapCount, 256);
  EXPECT_EQ(r->params.BmpVersion, 0);
  EXPECT_EQ(Px(r->dib, 0, 0), (TRGB{200, 100, 50}));
  EXPECT_EQ(Px(r->dib, 1, 0), (TRGB{10, 20, 30}));
}

// Each pair is a two-entry table and whether its entry 1 is black. The pixel byte 0x40 sets pixel
// 1 only, with the most significant bit being pixel 0, so the loaded bit shows whether the reader
// swapped the entries. Only the white-then-black table loads with a clear bit.
TEST(BmpRead, OneBitKeepsBlackBlackWhateverTheTable) {
  for (auto [pal, blackBitSet] : {std::pair{std::vector<TRGB>{{0, 0, 0}, {255, 255, 255}}, false},
                                  {std::vector<TRGB>{{255, 255, 255}, {0, 0, 0}}, true},
                                  {std::vector<TRGB>{{255, 0, 0}, {0, 0, 255}}, false}}) {
    TBmpSpec s;
    s.width = 3;
    s.bits = 1;
    s.palette = pal;
    s.pixels = {0x40, 0, 0, 0};  // pixel 1 uses entry 1
    auto r = Load(MakeBmp(s));
    ASSERT_FALSE(r->aborted);
    ASSERT_EQ(r->dib.PixelFormat(), TPixelFormat::pf1bit);
    const bool bit1 = (r->dib.ScanLine(0)[0] & 0x40) != 0;
    EXPECT_EQ(bit1, !blackBitSet);  // white, black: entry 1 (black) loads as a clear bit
    // Every table shows its own colours.
    EXPECT_EQ(r->dib.GetPixelColor(1, 0), gfx::RGBColor(pal[1].r, pal[1].g, pal[1].b));
    EXPECT_EQ(r->dib.GetPixelColor(0, 0), gfx::RGBColor(pal[0].r, pal[0].g, pal[0].b));
  }
}

// Writing a bilevel picture keeps its table and bits as they are. Red then yellow sit at offset
// 54, after the 14 + 40 header bytes, stored blue, green, red, zero. Pixel bits start at 62; 0x50
// sets pixels 1 and 3, and the mask keeps only the four pixels of the width.
TEST(BmpWrite, OneBitPictureKeepsItsTwoColours) {
  TDib d(4, 1, TPixelFormat::pf1bit);
  d.SetPalette({TRGB{255, 0, 0}, TRGB{255, 255, 0}});
  d.ScanLine(0)[0] = 0x50;
  TIOParamsVals p;
  p.BitsPerSample = 1;
  const std::vector<uint8_t> f = Save(d, p);
  EXPECT_EQ((std::vector<uint8_t>(f.begin() + 54, f.begin() + 62)), (std::vector<uint8_t>{0, 0, 255, 0, 0, 255, 255, 0}));
  EXPECT_EQ(f[62] & 0xF0, 0x50);
}

// The delta escape adds its offsets to the current position. After the run of two, x is 2, so +2
// right and +1 up lands on x 4 of the middle row. The file is bottom-up, so the bottom row is y 2
// and the middle one y 1, and pixel (3, 1), skipped over, stays black.
TEST(BmpRead, RleDeltaMovesFromTheCurrentPosition) {
  TBmpSpec s;
  s.width = 6;
  s.height = 3;
  s.bits = 8;
  s.compression = 1;
  s.colorsUsed = 3;
  s.palette = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}};
  // bottom row: 2 red, delta (+2, +1), 1 green, end of line, end of bitmap
  s.pixels = {2, 1, 0, 2, 2, 1, 1, 2, 0, 0, 0, 1};
  auto r = Load(MakeBmp(s));
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(Px(r->dib, 1, 2), (TRGB{255, 0, 0}));
  EXPECT_EQ(Px(r->dib, 4, 1), (TRGB{0, 255, 0}));
  EXPECT_EQ(Px(r->dib, 3, 1), (TRGB{0, 0, 0}));
}

// Each 16-bit pixel is little-endian, so bytes 00 F8 give 0xF800, all red bits. The 5-bit red
// value 31 becomes 248 and the 6-bit green 63 becomes 252: the value moves to the top of the byte
// with zero low bits, and BitsPerSample reports the 5-bit field.
TEST(BmpRead, BitFields565AndZeroMasks) {
  TBmpSpec s;
  s.width = 2;
  s.bits = 16;
  s.compression = 3;
  s.masks = {0xF800, 0x07E0, 0x001F};
  s.pixels = {0x00, 0xF8, 0xE0, 0x07};  // pure red, pure green
  auto r = Load(MakeBmp(s));
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(Px(r->dib, 0, 0), (TRGB{248, 0, 0}));
  EXPECT_EQ(Px(r->dib, 1, 0), (TRGB{0, 252, 0}));
  EXPECT_EQ(r->params.BitsPerSample, 5);

  // A zero mask gives 0 for its channel, and a 16-bit green mask keeps its top 8 bits: 0xFFFF
  // becomes 255 and 0x8000 becomes 128.
  s.masks = {0, 0xFFFF, 0};
  s.pixels = {0xFF, 0xFF, 0x00, 0x80};
  r = Load(MakeBmp(s));
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(Px(r->dib, 0, 0), (TRGB{0, 255, 0}));
  EXPECT_EQ(Px(r->dib, 1, 0), (TRGB{0, 128, 0}));
}

// A negative height makes the first stored row the top one, y 0. Only two entries are declared, so
// index 200 in the second row falls outside the table and reads as black.
TEST(BmpRead, TopDownAndPaletteBounds) {
  TBmpSpec s;
  s.width = 1;
  s.height = -2;
  s.bits = 8;
  s.colorsUsed = 2;
  s.palette = {{1, 1, 1}, {2, 2, 2}};
  s.pixels = {1, 0, 0, 0, 200, 0, 0, 0};  // top row first; index 200 is not in the table
  auto r = Load(MakeBmp(s));
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(Px(r->dib, 0, 0), (TRGB{2, 2, 2}));
  EXPECT_EQ(Px(r->dib, 0, 1), (TRGB{0, 0, 0}));
}

TEST(BmpRead, MalformedHeadersAbort) {
  // Builds the file, applies the optional byte edit, and reports whether reading aborted.
  auto aborts = [](TBmpSpec s, std::function<void(std::vector<uint8_t>&)> edit = {}) {
    std::vector<uint8_t> f = MakeBmp(s);
    if (edit) edit(f);
    return Load(f)->aborted;
  };
  TBmpSpec ok;
  ok.pixels = {1, 2, 3, 0};
  // The unedited spec must load, so each refusal below comes from the one change made to it.
  EXPECT_FALSE(aborts(ok));
  // Breaks the two-byte signature.
  EXPECT_TRUE(aborts(ok, [](auto& f) { f[0] = 'X'; }));
  TBmpSpec s = ok;
  s.width = 0;
  EXPECT_TRUE(aborts(s));
  s = ok;
  s.height = 0;
  EXPECT_TRUE(aborts(s));
  s = ok;
  s.bits = 2;
  EXPECT_TRUE(aborts(s));
  s = ok;
  s.compression = 4;  // embedded JPEG
  EXPECT_TRUE(aborts(s));
  s = ok;
  s.width = 100000;
  s.height = 100000;
  EXPECT_TRUE(aborts(s));  // the size guard, before any allocation
  s.width = 50000;
  s.height = 5000;
  EXPECT_TRUE(aborts(s));  // allowed size, but a few bytes cannot hold it: refused before allocating
  // Removing two of the four pixel bytes leaves the single row incomplete.
  EXPECT_TRUE(aborts(ok, [](auto& f) { f.resize(f.size() - 2); }));  // truncated pixels
  // Byte 14 is the low byte of the header size field, and 66 is not a size the reader accepts.
  EXPECT_TRUE(aborts(ok, [](auto& f) { f[14] = 66; }));              // header size
  s = ok;
  s.bits = 8;
  s.compression = 1;
  // A run of one pixel of index 0, then end of bitmap: a valid one-pixel RLE8 file that the
  // following edits spoil one at a time.
  s.pixels = {1, 0, 0, 1};
  s.colorsUsed = 2;
  s.palette.resize(2);
  EXPECT_FALSE(aborts(s));
  s.height = -1;
  EXPECT_TRUE(aborts(s));  // top-down RLE
  // Back to bottom-up, so only the pixel data differs in the next two cases.
  s.height = 1;
  s.pixels = {0, 2, 9, 0, 0, 1};  // delta beyond the right edge
  EXPECT_TRUE(aborts(s));
  s.pixels = {0, 5, 1, 1};  // literal cut by the end of the data
  EXPECT_TRUE(aborts(s));
}

// An 8-bit RLE file has a 40-byte header and a full 256-entry table of 1024 bytes, so pixel data
// starts at 54 + 1024. Offset 30 is the compression field, 46 colours used, 2 the file size (only
// its low three bytes are compared) and 10 the pixel offset.
TEST(BmpWrite, CompressedEightBitLayout) {
  TDib d = TestPicture(13, 5);
  TIOParamsVals p;
  p.BitsPerSample = 8;
  p.SamplesPerPixel = 1;
  p.BmpCompressed = true;
  const std::vector<uint8_t> f = Save(d, p);
  ASSERT_GT(f.size(), 54u + 1024u);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[30], 1);                                       // compression RLE8
  EXPECT_EQ(f[46] | (f[47] << 8), 256);                      // colours used
  EXPECT_EQ(uint32_t(f[2] | (f[3] << 8) | (f[4] << 16)), f.size());  // file size from the "B"
  EXPECT_EQ(f[10] | (f[11] << 8), 54 + 1024);                // pixel data right after the table
  // The final two bytes are the end-of-bitmap escape 0, 1.
  EXPECT_EQ(f[f.size() - 2], 0);
  EXPECT_EQ(f[f.size() - 1], 1);
  EXPECT_EQ(f[f.size() - 3], 0);  // the last row ended with 0, 0
  EXPECT_EQ(f[f.size() - 4], 0);
  // Reading the file back reports the compression in BmpCompressed.
  auto r = Load(f);
  ASSERT_FALSE(r->aborted);
  EXPECT_EQ(r->dib.Width(), 13);
  EXPECT_TRUE(r->params.BmpCompressed);
}

// A 24-bit picture saved at 1 bit gets a two-entry table built from its own colours, darker first.
// Dark blue is stored as 128, 0, 0, 0, then white follows.
TEST(BmpWrite, OneBitUsesTheTwoColoursDarkerFirst) {
  TDib d(5, 2, TPixelFormat::pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 5; ++x) d.SetPixelColor(x, y, x == 2 ? gfx::RGBColor(0, 0, 128) : gfx::RGBColor(255, 255, 255));
  TIOParamsVals p;
  p.BitsPerSample = 1;
  const std::vector<uint8_t> f = Save(d, p);
  EXPECT_EQ((std::vector<uint8_t>(f.begin() + 54, f.begin() + 62)), (std::vector<uint8_t>{128, 0, 0, 0, 255, 255, 255, 0}));
  EXPECT_EQ(f[62] & 0xF8, 0xD8);  // 1, 1, 0, 1, 1: only the dark blue pixel has a clear bit
}

// BmpVersion 2 selects the core header, whose 16-bit width field cannot hold 70000, so the writer
// must abort.
TEST(BmpWrite, CoreHeaderRefusesWideSizesAndShortWritesAbort) {
  TDib d(70000, 1, TPixelFormat::pf1bit);
  TIOParamsVals p;
  p.BmpVersion = 2;
  p.BitsPerSample = 1;
  bool aborted = false;
  Save(d, p, &aborted);
  EXPECT_TRUE(aborted);

  // A stream that takes only 100 bytes.
  struct TShort : TOXMemoryStream {
    // Reports nothing written once the stream would pass 100 bytes. A 40 x 40 picture needs far
    // more, so the writer meets the short write partway and must abort.
    int64_t Write(const void* b, int64_t n) override { return Position() + n > 100 ? 0 : TOXMemoryStream::Write(b, n); }
  } s;
  TProgressRec pr;
  TIOParamsVals q;
  BMPWriteStream(s, TestPicture(40, 40), q, pr);
  EXPECT_TRUE(pr.IsAborted());
}

// In RLE8, 3, 7 is a run of three 7s. Then 0, 3 starts an absolute piece of three bytes, followed
// by a zero pad byte so the piece has an even length. Then 2, 4 is the run of two 4s, and 0, 0
// ends the line.
TEST(BmpWrite, RleEncodersFollowTheirPieces) {
  std::vector<uint8_t> out;
  const uint8_t row8[] = {7, 7, 7, 1, 2, 3, 4, 4};
  BMPEncodeRLE8(row8, 8, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{3, 7, 0, 3, 1, 2, 3, 0, 2, 4, 0, 0}));
  out.clear();
  const uint8_t row4[] = {5, 5, 1, 2, 3, 9};
  // RLE4 packs two indexes per byte: 2, 0x55 is two pixels of index 5, and 0, 4 is an absolute
  // piece of four pixels held in 0x12, 0x39. That is already an even byte count, so there is no
  // pad.
  BMPEncodeRLE4(row4, 6, out);
  EXPECT_EQ(out, (std::vector<uint8_t>{2, 0x55, 0, 4, 0x12, 0x39, 0, 0}));
  out.clear();
  // 600 distinct values hold no runs, and an absolute piece counts at most 255 pixels in its one
  // byte, so the first piece is 0, 255.
  std::vector<uint8_t> ramp(600);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
  BMPEncodeRLE8(ramp.data(), 600, out);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 255);
}

// ---------------------------------------------------------------------------------------------------------
// bmpsuite against ImageMagick.

std::string Corpus(const std::string& sub) { return testsupport::CorpusDir() + "/bmp/" + sub; }

// Collects the .bmp files of one corpus subfolder, sorted because directory iteration order is
// unspecified and failures should list files in a repeatable order.
std::vector<std::string> Files(const std::string& sub) {
  std::vector<std::string> v;
  for (auto& e : std::filesystem::directory_iterator(Corpus(sub)))
    if (e.path().extension() == ".bmp") v.push_back(e.path().string());
  std::sort(v.begin(), v.end());
  return v;
}

// Every file under g must load without aborting and match ImageMagick's 8-bit PPM conversion;
// dataSize is the file length here.
TEST(BmpCorpus, GoodFilesMatchImageMagick) {
  VANTREL_NEED_CORPUS();
  if (!HaveTool("convert")) GTEST_SKIP() << "ImageMagick missing";
  for (const std::string& path : Files("g")) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = ReadFile(path);
    auto r = Load(bytes, int64_t(bytes.size()));
    ASSERT_FALSE(r->aborted);
    // The path is quoted for the shell, and ImageMagick writes binary PPM to standard output.
    const TRgbImage ref = ParsePnm(Shell("convert '" + path + "' -depth 8 ppm:-"));
    ASSERT_GT(ref.width, 0);
    TRgbImage ours = FromDib(r->dib);
    int tolerance = 0;
    // Bilevel pictures keep their own two colours, so they compare like the others.
    if (r->params.BitsPerSample == 5) tolerance = 7;  // 5- and 6-bit fields keep zero low bits here
    EXPECT_LE(MaxDiff(ours, ref), tolerance);
  }
}

// Files under b must abort except the listed ones. Files under q and x only need to return: whole,
// without a data size, and cut to 20 bytes, 60 bytes and half their length (min keeps shorter
// files whole).
TEST(BmpCorpus, BadFilesAbortAndQuestionableOnesNeverCrash) {
  VANTREL_NEED_CORPUS();
  // Wrong but harmless fields (densities, sizes the data does not need, palette indexes outside the
  // table, a 16-bit picture with one empty mask) still give a picture.
  const std::set<std::string> decodable = {"badbitssize.bmp", "baddens1.bmp",      "baddens2.bmp",   "badfilesize.bmp",
                                           "badpalettesize.bmp", "pal8badindex.bmp", "rgb16-880.bmp"};
  for (const std::string& path : Files("b")) {
    SCOPED_TRACE(path);
    const std::vector<uint8_t> bytes = ReadFile(path);
    auto r = Load(bytes, int64_t(bytes.size()));
    // count is 1 for a listed name, so a listed file must load and any other must abort.
    EXPECT_EQ(r->aborted, !decodable.count(std::filesystem::path(path).filename().string()));
  }
  for (const char* sub : {"q", "x"})
    for (const std::string& path : Files(sub)) {
      const std::vector<uint8_t> bytes = ReadFile(path);
      Load(bytes, int64_t(bytes.size()));
      Load(bytes, 0);
      // Every prefix of a file must end cleanly too.
      for (size_t cut : {size_t(20), size_t(60), bytes.size() / 2}) Load(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::min(cut, bytes.size())));
    }
}

// ---------------------------------------------------------------------------------------------------------
// Round trips through netpbm and ImageMagick.

struct TWriteCase {
  // Writer settings for one round trip: BmpVersion, total bits per pixel, and whether RLE is asked
  // for.
  int version, bits;
  bool compressed;
};

// Writes a 37 x 21 test picture in each combination and compares our reading of our file with the
// source for 24-bit, and with an external tool's reading.
TEST(BmpRoundTrip, OurFilesReadByNetpbm) {
  if (!HaveTool("bmptopnm")) GTEST_SKIP() << "netpbm missing";
  TTempDir tmp;
  const TDib src = TestPicture(37, 21);
  for (const TWriteCase c : {TWriteCase{1, 24, false}, {3, 24, false}, {2, 24, false}, {1, 8, false}, {1, 8, true},
                             {2, 8, false}, {3, 8, true}, {1, 4, false}, {1, 4, true}, {2, 4, false}, {1, 1, false},
                             {2, 1, false}, {3, 1, false}}) {
    SCOPED_TRACE("version " + std::to_string(c.version) + " bits " + std::to_string(c.bits) + (c.compressed ? " rle" : ""));
    TIOParamsVals p;
    p.BmpVersion = uint8_t(c.version);
    p.BmpCompressed = c.compressed;
    // 24 bits means three 8-bit samples; the palette depths use one sample of that many bits.
    p.BitsPerSample = c.bits == 24 ? 8 : c.bits;
    p.SamplesPerPixel = c.bits == 24 ? 3 : 1;
    const std::vector<uint8_t> f = Save(src, p);
    // Netpbm reads neither RLE nor the 64-byte header; ImageMagick reads both but takes 3-byte table
    // entries after a 64-byte header, where the format has 4.
    WriteFile(tmp / "w.bmp", f);
    const bool magick = c.compressed || c.version == 3;
    const TRgbImage theirs =
        ParsePnm(Shell(magick ? "convert " + tmp / "w.bmp" + " -depth 8 ppm:-" : "bmptopnm " + tmp / "w.bmp"));
    auto back = Load(f);
    ASSERT_FALSE(back->aborted);
    EXPECT_EQ(back->dib.Width(), 37);
    EXPECT_EQ(back->params.BmpVersion, c.version);
    TRgbImage ours = FromDib(back->dib);
    // Only 24-bit keeps every colour of the source; palette depths reduce the colours, so those
    // are checked against the tools instead.
    if (c.bits == 24) {
      EXPECT_EQ(ours, FromDib(src));
    }
    // Version 3 palette files are left out for the table entry reason given above; 24-bit ones
    // have no table.
    if (c.version != 3 || c.bits == 24) {
      EXPECT_EQ(MaxDiff(ours, theirs), 0);
    }
  }
}

// Has netpbm and ImageMagick write the same test picture in many BMP forms and checks our reading
// of each against ImageMagick's. pnmquant gives 200- and 12-colour versions for palette files, and
// a gray threshold gives a bilevel one.
TEST(BmpRoundTrip, FilesOfTheToolsReadBack) {
  if (!HaveTool("ppmtobmp") || !HaveTool("convert")) GTEST_SKIP() << "netpbm or ImageMagick missing";
  TTempDir tmp;
  WriteFile(tmp / "src.ppm", ToPpm(TestPicture(29, 17)));
  Shell("pnmquant 200 " + tmp / "src.ppm" + " > " + tmp / "q200.ppm");
  Shell("pnmquant 12 " + tmp / "src.ppm" + " > " + tmp / "q12.ppm");
  Shell("ppmtopgm " + tmp / "src.ppm" + " | pamthreshold | pamtopnm > " + tmp / "bw.pbm");
  const std::vector<std::string> commands = {
      "ppmtobmp -windows " + tmp / "src.ppm",
      "ppmtobmp -os2 " + tmp / "src.ppm",
      "ppmtobmp -windows " + tmp / "q200.ppm",
      "ppmtobmp -os2 " + tmp / "q200.ppm",
      "ppmtobmp -windows " + tmp / "q12.ppm",
      "ppmtobmp -os2 -bpp=4 " + tmp / "q12.ppm",
      "ppmtobmp -windows " + tmp / "bw.pbm",
      "ppmtobmp -os2 " + tmp / "bw.pbm",
      "convert " + tmp / "q200.ppm" + " -compress RLE bmp3:-",
      "convert " + tmp / "q12.ppm" + " -type Palette -compress RLE bmp3:-",
      "convert " + tmp / "src.ppm" + " bmp:-",
      "convert " + tmp / "src.ppm" + " -define bmp:subtype=RGB565 bmp:-",
  };
  for (const std::string& cmd : commands) {
    SCOPED_TRACE(cmd);
    bool ok = false;
    // Shell reports through ok whether the command succeeded, so a failed tool stops the case
    // before empty bytes reach the reader.
    const std::vector<uint8_t> f = Shell(cmd, &ok);
    ASSERT_TRUE(ok);
    // The bytes go to disk so ImageMagick builds the reference from the very same file.
    WriteFile(tmp / "t.bmp", f);
    auto r = Load(f, int64_t(f.size()));
    ASSERT_FALSE(r->aborted);
    const TRgbImage ref = ParsePnm(Shell("convert " + tmp / "t.bmp" + " -depth 8 ppm:-"));
    if (r->dib.PixelFormat() == TPixelFormat::pf1bit) {
      EXPECT_EQ(MaxDiff(FromDib(r->dib), ref), 0);  // netpbm writes black, white
      continue;
    }
    // 5-bit fields come back with zero low bits, up to 7 levels below ImageMagick's values; all
    // other forms must match exactly.
    EXPECT_LE(MaxDiff(FromDib(r->dib), ref), r->params.BitsPerSample == 5 ? 7 : 0);
  }
}

}  // namespace
