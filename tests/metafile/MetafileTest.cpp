// The metafile player: exact pixels of small built files, damaged records, the corpus, the importer hook.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "imaging/io/oxio.h"
#include "imaging/io/oxioparams.h"
#include "platform/gfx/Dib.h"
#include "platform/metafile/Metafile.h"
#include "tests/support/Corpus.h"

using namespace platform;

namespace {

// Text needs a GUI application; the offscreen platform needs no display.
class QtEnvironment : public ::testing::Environment {
 public:
  // QT_QPA_PLATFORM is set to offscreen only when it is empty, so a value given by the caller is
  // kept. argc and argv are static because QGuiApplication needs them to stay valid for its whole
  // lifetime.
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "test_metafile";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QGuiApplication>(argc, argv);
  }
  // Destroys the application once all tests have run.
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QGuiApplication> app_;
};
// Registered during static initialisation, before the tests run; Google Test takes ownership of
// the environment object.
const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Little-endian byte builder. U16 stores the low byte first, and U32 stores the low 16 bits first;
// both return the builder so calls can be chained.
struct TBytes {
  std::vector<uint8_t> b;
  TBytes& U16(int v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); return *this; }
  TBytes& U32(uint32_t v) { U16(int(v & 0xFFFF)); return U16(int(v >> 16)); }
  size_t Size() const { return b.size(); }
};

// A WMF record: size in words, function, 16-bit parameters as stored (last argument first).
void Wmf(TBytes& out, int fn, std::initializer_list<int> words) {
  // The size counts 16-bit words: two for the size itself, one for the function and one per
  // parameter. A record with two parameters is 5 words (10 bytes); the end record, with none, is 3
  // words, the 6 bytes later tests drop.
  out.U32(uint32_t(3 + words.size())).U16(fn);
  for (int w : words) out.U16(w);
}

// The 22-byte placeable header: key, handle 0, bounding box, units per inch and a reserved dword.
// Then comes a checksum that XORs the first ten 16-bit words (20 bytes), followed by the standard
// header: type 1, header size 9 words, version 0x0300, file size 0, four objects, largest record 0
// and no parameters.
TBytes PlaceableHeader(int l, int t, int r, int b, int inch) {
  TBytes o;
  o.U32(0x9AC6CDD7).U16(0).U16(l).U16(t).U16(r).U16(b).U16(inch).U32(0);
  uint16_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(o.b[i] | o.b[i + 1] << 8);
  o.U16(sum);
  o.U16(1).U16(9).U16(0x0300).U32(0).U16(4).U32(0).U16(0);
  return o;
}

// Red filled rectangle (10,10)-(50,40) without outline, blue line along y = 70 from x 0 to 90.
TBytes RectAndLineWmf() {
  TBytes w = PlaceableHeader(0, 0, 100, 100, 96);
  // Window origin 0,0 and extent 100 x 100 give a logical space matching the placeable bounding
  // box.
  Wmf(w, 0x020B, {0, 0});
  Wmf(w, 0x020C, {100, 100});
  Wmf(w, 0x02FC, {0, 0x00FF, 0x0000, 0});  // solid red brush -> slot 0
  Wmf(w, 0x012D, {0});
  Wmf(w, 0x02FA, {5, 0, 0, 0, 0});         // null pen -> slot 1
  Wmf(w, 0x012D, {1});
  Wmf(w, 0x041B, {40, 50, 10, 10});        // bottom, right, top, left
  Wmf(w, 0x02FA, {0, 1, 0, 0x0000, 0x00FF});  // blue pen -> slot 2
  Wmf(w, 0x012D, {2});
  // Parameters are stored last argument first, so this moves to x 0, y 70, and the next record
  // draws to x 90, y 70.
  Wmf(w, 0x0214, {70, 0});
  Wmf(w, 0x0213, {70, 90});
  Wmf(w, 0x0000, {});
  return w;
}

// An EMF record: type, then size in bytes (8 for these two fields plus 4 per dword), then the
// dwords.
void Emf(TBytes& out, uint32_t type, std::initializer_list<uint32_t> dwords) {
  out.U32(type).U32(uint32_t(8 + 4 * dwords.size()));
  for (uint32_t d : dwords) out.U32(d);
}

// Reference device 1000 x 1000 px on 254 x 254 mm, frame 0..2540 (0.01 mm): 100 x 100 reference pixels.
TBytes EmfHeader() {
  TBytes e;
  e.U32(1).U32(88);
  // Bounds in pixels 0..99, then a frame of 0..2540 hundredths of a millimetre, which is one inch.
  for (uint32_t v : {0u, 0u, 99u, 99u, 0u, 0u, 2540u, 2540u}) e.U32(v);
  // Signature, version 0x10000, total bytes and record count left at 0, 4 handles, then
  // description and palette fields at 0; the header totals the 88 bytes its size field states.
  e.U32(0x464D4520).U32(0x10000).U32(0).U32(0).U16(4).U16(0).U32(0).U32(0).U32(0);
  e.U32(1000).U32(1000).U32(254).U32(254);
  return e;
}

// EMR_EOF (type 14): no palette entries, palette offset 16, and a closing size of 20, which is
// this record's own length (8 + 3 * 4).
void EmfEof(TBytes& e) { Emf(e, 14, {0, 16, 20}); }

// Green rectangle (60,10)-(90,30), blue triangle (10,50) (40,50) (10,80), both without outline.
TBytes RectAndPolygonEmf(bool withEof = true) {
  TBytes e = EmfHeader();
  Emf(e, 39, {1, 0, 0x0000FF00, 0});  // brush 1: solid green
  Emf(e, 37, {1});
  Emf(e, 37, {0x80000008});           // stock null pen
  Emf(e, 43, {60, 10, 90, 30});
  Emf(e, 39, {2, 0, 0x00FF0000, 0});  // brush 2: solid blue
  Emf(e, 37, {2});
  // Polygon16 (type 86): an empty bounds rectangle, a count of 3, then each point packed with x in
  // the low 16 bits and y in the high 16 bits.
  Emf(e, 86, {0, 0, 0, 0, 3, 10 | 50u << 16, 40 | 50u << 16, 10 | 80u << 16});
  // Leaving out the end record lets callers append records and then close the file themselves.
  if (withEof) EmfEof(e);
  return e;
}

gfx::TDib White(int w, int h) {
  // 24-bit DIB filled white pixel by pixel; this is the background every kWhite probe expects.
  gfx::TDib d(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) d.SetPixelColor(x, y, gfx::RGBColor(255, 255, 255));
  return d;
}

constexpr gfx::TColor kWhite = gfx::RGBColor(255, 255, 255), kRed = gfx::RGBColor(255, 0, 0),
                      kGreen = gfx::RGBColor(0, 255, 0), kBlue = gfx::RGBColor(0, 0, 255);

struct TProbe { int x, y; gfx::TColor c; };

void ExpectPixels(const gfx::TDib& d, std::initializer_list<TProbe> probes) {
  for (const TProbe& p : probes)
    EXPECT_EQ(d.GetPixelColor(p.x, p.y), p.c) << "at " << p.x << "," << p.y;
}

}  // namespace

// The rectangle fills x 10..49 and y 10..39 with its right and bottom edges excluded, which the
// probes at (50,39) and (49,40) check. The one-pixel line lies on y 70 from x 0 and stops before x
// 95. The natural size scales 100 units at 96 per inch to the default screen dpi.
TEST(Metafile, PlaceableWmfDrawsExactPixels) {
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromBytes(RectAndLineWmf().b));
  EXPECT_FALSE(mf.Info().Enhanced);
  EXPECT_EQ(mf.Info().NaturalWidth, 100 * ox::kDefaultScreenDpi / 96);
  EXPECT_EQ(mf.Info().NaturalHeight, 100 * ox::kDefaultScreenDpi / 96);
  gfx::TDib d = White(100, 100);
  mf.Draw(d, 100, 100);
  ExpectPixels(d, {{10, 10, kRed}, {49, 39, kRed}, {30, 25, kRed}, {9, 10, kWhite}, {50, 39, kWhite},
                   {49, 40, kWhite}, {30, 70, kBlue}, {0, 70, kBlue}, {30, 69, kWhite}, {30, 71, kWhite},
                   {95, 70, kWhite}});
  // Twice the size: every logical unit covers two pixels.
  gfx::TDib big = White(200, 200);
  mf.Draw(big, 200, 200);
  // At double size the rectangle covers 20..99 by 20..79, and the line lands on y 140.
  ExpectPixels(big, {{20, 20, kRed}, {99, 79, kRed}, {100, 79, kWhite}, {19, 20, kWhite}, {60, 140, kBlue}});
}

// Removing the 22 placeable bytes leaves no bounding box and no inch count. The natural size then
// comes from the 100 x 100 window extent, taken as pixels.
TEST(Metafile, PlainWmfTakesItsSizeFromTheWindow) {
  TBytes plain;
  const TBytes placeable = RectAndLineWmf();
  plain.b.assign(placeable.b.begin() + 22, placeable.b.end());
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromBytes(plain.b));
  EXPECT_EQ(mf.Info().NaturalWidth, 100);
  EXPECT_EQ(mf.Info().NaturalHeight, 100);
  gfx::TDib d = White(100, 100);
  mf.Draw(d, 100, 100);
  ExpectPixels(d, {{10, 10, kRed}, {49, 39, kRed}, {50, 39, kWhite}, {30, 70, kBlue}});
}

// A frame of 2540 hundredths of a millimetre is one inch, so the natural width equals the default
// screen dpi. The rectangle fills x 60..89 and y 10..29, and the triangle's slanted edge leaves
// (38,78) white.
TEST(Metafile, EmfDrawsExactPixels) {
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromBytes(RectAndPolygonEmf().b));
  EXPECT_TRUE(mf.Info().Enhanced);
  EXPECT_EQ(mf.Info().NaturalWidth, ox::kDefaultScreenDpi);  // one inch frame
  gfx::TDib d = White(100, 100);
  mf.Draw(d, 100, 100);
  ExpectPixels(d, {{60, 10, kGreen}, {89, 29, kGreen}, {90, 20, kWhite}, {75, 30, kWhite}, {59, 20, kWhite},
                   {11, 51, kBlue}, {20, 60, kBlue}, {38, 78, kWhite}, {9, 60, kWhite}, {20, 49, kWhite}});
}

// Type 33 saves the state, type 30 limits the clip to x 0..49, and type 29 cuts out x 10..19, y
// 10..19. So (50,40) and (15,15) stay white, while (20,15), just right of the cut-out, is red.
// Type 34 with -1 returns to the saved state, so the second rectangle is unclipped and reaches
// (90,65).
TEST(Metafile, ClippingAndSavedStates) {
  TBytes e = EmfHeader();
  Emf(e, 39, {1, 0, 0x000000FF, 0});
  Emf(e, 37, {1});
  Emf(e, 37, {0x80000008});
  Emf(e, 33, {});                     // save
  Emf(e, 30, {0, 0, 50, 100});        // keep the left half
  Emf(e, 29, {10, 10, 20, 20});       // but not this square
  Emf(e, 43, {0, 0, 100, 50});
  Emf(e, 34, {uint32_t(-1)});         // restore: no clip
  Emf(e, 43, {0, 60, 100, 70});
  EmfEof(e);
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromBytes(e.b));
  gfx::TDib d = White(100, 100);
  mf.Draw(d, 100, 100);
  ExpectPixels(d, {{5, 5, kRed}, {49, 40, kRed}, {50, 40, kWhite}, {15, 15, kWhite}, {20, 15, kRed},
                   {90, 65, kRed}});
}

TEST(Metafile, StretchedDibRecords) {
  // 2 x 2 bottom-up 24-bit DIB: bottom row red, green; top row blue, white; drawn at 40 x 40.
  TBytes dib;
  // BITMAPINFOHEADER: 40 bytes, 2 x 2 pixels, one plane, 24 bits, uncompressed, 16 bytes of pixel
  // data; each 6-byte row is padded to 8.
  dib.U32(40).U32(2).U32(2).U16(1).U16(24).U32(0).U32(16).U32(0).U32(0).U32(0).U32(0);
  for (uint8_t v : {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0}) dib.b.push_back(v);  // BGR rows, padded

  // WMF: StretchDIB to (10,10) 40 x 40.
  TBytes w = PlaceableHeader(0, 0, 100, 100, 96);
  // StretchDIB (0x0F43): 3 header words, 11 parameter words and the 56-byte DIB as 28 words, 42 in
  // all. Its parameters follow last argument first: SRCCOPY, colour usage 0, source 2 x 2 at 0,0,
  // and destination 40 x 40 at (10,10).
  w.U32(uint32_t(3 + 11 + dib.Size() / 2)).U16(0x0F43);
  w.U32(0x00CC0020).U16(0).U16(2).U16(2).U16(0).U16(0).U16(40).U16(40).U16(10).U16(10);
  w.b.insert(w.b.end(), dib.b.begin(), dib.b.end());
  Wmf(w, 0, {});
  // EMF: StretchDIBits to the same place.
  TBytes e = EmfHeader();
  // The StretchDIBits fixed part is 80 bytes: the 8-byte record header plus 18 dwords. The bitmap
  // header therefore sits at offset 80 and the pixels at 120, right after it.
  const uint32_t fixed = 8 + 72;
  e.U32(81).U32(uint32_t(fixed + dib.Size()));
  // Empty bounds, destination (10,10), source origin 0,0 and size 2 x 2, header offset and size,
  // pixel offset and size 16, usage 0, SRCCOPY, and destination size 40 x 40.
  for (uint32_t v : {0u, 0u, 0u, 0u, 10u, 10u, 0u, 0u, 2u, 2u, fixed, 40u, fixed + 40, 16u, 0u, 0x00CC0020u, 40u, 40u})
    e.U32(v);
  e.b.insert(e.b.end(), dib.b.begin(), dib.b.end());
  EmfEof(e);

  for (const TBytes* file : {&w, &e}) {
    TMetafile mf;
    ASSERT_TRUE(mf.LoadFromBytes(file->b));
    gfx::TDib d = White(100, 100);
    mf.Draw(d, 100, 100);
    // Each source pixel covers 20 x 20 destination pixels. The bottom-up rows put red at x 10..29,
    // y 30..49, green to its right, blue above the red, and white above the green at (30,10).
    ExpectPixels(d, {{10, 30, kRed}, {29, 49, kRed}, {30, 30, kGreen}, {49, 49, kGreen}, {10, 10, kBlue},
                     {30, 10, kWhite}, {9, 30, kWhite}, {50, 30, kWhite}, {20, 50, kWhite}});
  }
}

// Each case inserts a record between the drawn shapes and a final blue rectangle at
// (10,85)-(30,95). Bad contents inside a well-framed record must lose only that record, so the
// rectangle still draws. A record size that is zero, not a multiple of four, or past the end stops
// playback, leaving (20,90) white. The green rectangle drawn first must survive every case.
TEST(Metafile, DamagedRecordsAreSkippedOrEndPlayback) {
  struct Case {
    const char* name;
    std::function<void(TBytes&)> insert;  // written between the two rectangles
    bool secondDrawn;
  };
  const std::vector<Case> cases = {
      {"polygon count past the data", [](TBytes& e) { Emf(e, 3, {0, 0, 0, 0, 0xFFFFFFFF, 1, 2}); }, true},
      {"polypolygon counts past the data",
       [](TBytes& e) { Emf(e, 8, {0, 0, 0, 0, 0x40000000, 0x40000000, 5}); }, true},
      {"polypolygon counts not summing",
       [](TBytes& e) { Emf(e, 91, {0, 0, 0, 0, 2, 3, 0xFFFFFFFF, 4, 0, 0}); }, true},
      {"huge DIB", [](TBytes& e) {
         Emf(e, 81, {0, 0, 0, 0, 0, 0, 0, 0, 100000, 100000, 80, 40, 120, 4, 0, 0x00CC0020, 10, 10,
                     40, 100000, 100000, 0x00180001, 0, 0, 0, 0, 0, 0, 0});
       }, true},
      {"DIB offsets past the record", [](TBytes& e) {
         Emf(e, 81, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xFFFFFFF0, 40, 0xFFFFFFF8, 400, 0, 0x00CC0020, 10, 10});
       }, true},
      {"text offsets past the record", [](TBytes& e) {
         Emf(e, 84, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0xFFFFFFFF, 0xFFFFFFF0, 0, 0, 0, 0, 0, 0xFFFFFFF0});
       }, true},
      {"unknown record", [](TBytes& e) { Emf(e, 999, {1, 2, 3}); }, true},
      {"object index far out", [](TBytes& e) { Emf(e, 37, {0x7FFFFFFF}); Emf(e, 40, {0xFFFF}); }, true},
      {"restore beyond the saved states", [](TBytes& e) { Emf(e, 34, {uint32_t(-50)}); Emf(e, 34, {70}); }, true},
      {"non-finite world transform", [](TBytes& e) {
         // Float bit patterns for infinity and NaN, placed as the transform's first and fourth
         // entries.
         Emf(e, 35, {0x7F800000, 0, 0, 0x7FC00000, 0, 0});
       }, true},
      {"zero record size", [](TBytes& e) { e.U32(43).U32(0); }, false},
      {"record size not a multiple of four", [](TBytes& e) { e.U32(43).U32(26); }, false},
      {"record size past the end", [](TBytes& e) { e.U32(43).U32(0x7FFFFFF0); }, false},
  };
  for (const Case& c : cases) {
    TBytes e = RectAndPolygonEmf(false);
    c.insert(e);
    // Brush 2, solid blue, is still selected together with the null pen.
    Emf(e, 43, {10, 85, 30, 95});  // blue rectangle after the damage
    EmfEof(e);
    TMetafile mf;
    ASSERT_TRUE(mf.LoadFromBytes(e.b)) << c.name;
    gfx::TDib d = White(100, 100);
    mf.Draw(d, 100, 100);
    EXPECT_EQ(d.GetPixelColor(70, 20), kGreen) << c.name;
    EXPECT_EQ(d.GetPixelColor(20, 90), c.secondDrawn ? kBlue : kWhite) << c.name;
  }

  // WMF content damage: oversized counts for Polygon and PolyPolygon, an ExtTextOut string longer
  // than its record, a CreateRegion whose scan count runs away, and a StretchDIB whose header
  // claims a huge picture. Each must be skipped so that the record after it still draws.
  const std::vector<std::pair<const char*, std::function<void(TBytes&)>>> wmf = {
      {"polygon count past the data", [](TBytes& w) { Wmf(w, 0x0324, {32767, 1, 2}); }},
      {"polypolygon counts past the data", [](TBytes& w) { Wmf(w, 0x0538, {3, 30000, 30000, 30000}); }},
      {"text longer than its record", [](TBytes& w) { Wmf(w, 0x0A32, {5, 5, 30000, 6, 0, 0}); }},
      {"region with runaway scans", [](TBytes& w) { Wmf(w, 0x06FF, {0, 6, 0, 0, 0, 30000, 0, 0, 0, 9, 9, 40}); }},
      {"DIB claiming a huge picture",
       [](TBytes& w) { Wmf(w, 0x0F43, {0x20, 0xCC, 0, 1, 1, 0, 0, 5, 5, 0, 0, 40, 0, 0x7FFF, 0, 0x7FFF, 0, 1, 24}); }},
  };
  for (const auto& [name, insert] : wmf) {
    TBytes w = RectAndLineWmf();
    // Removes the 6-byte end record so the damage and a final rectangle can follow.
    w.b.resize(w.b.size() - 6);  // drop the end record
    insert(w);
    // The red brush is still selected, so (20,85) is red only if this record was played.
    Wmf(w, 0x041B, {90, 30, 80, 10});  // red rectangle after the damage (pen is blue now)
    Wmf(w, 0, {});
    TMetafile mf;
    ASSERT_TRUE(mf.LoadFromBytes(w.b)) << name;
    gfx::TDib d = White(100, 100);
    mf.Draw(d, 100, 100);
    EXPECT_EQ(d.GetPixelColor(20, 85), kRed) << name;
  }
  // A record whose size runs past the end stops playback there.
  TBytes w = RectAndLineWmf();
  w.b.resize(w.b.size() - 6);
  // A size of 0x7FFFFFFF words, far past the data, followed by a Rectangle function.
  w.U32(0x7FFFFFFF).U16(0x041B);
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromBytes(w.b));
  gfx::TDib d = White(100, 100);
  mf.Draw(d, 100, 100);
  // The red rectangle played before the bad record is kept.
  EXPECT_EQ(d.GetPixelColor(20, 20), kRed);
}

// Every prefix of both built files, from empty to one byte short, is tried. A failed load must
// leave the metafile empty, and any load that succeeds must draw.
TEST(Metafile, EveryTruncationLoadsOrFailsCleanly) {
  for (const TBytes& file : {RectAndLineWmf(), RectAndPolygonEmf()}) {
    for (size_t n = 0; n < file.Size(); ++n) {
      TMetafile mf;
      std::vector<uint8_t> part(file.b.begin(), file.b.begin() + std::ptrdiff_t(n));
      if (!mf.LoadFromBytes(part)) {
        EXPECT_TRUE(mf.Empty());
        continue;
      }
      gfx::TDib d = White(20, 20);
      mf.Draw(d, 20, 20);
    }
  }
  TMetafile mf;
  // A GIF signature is not a metafile, and a path that does not exist must also fail to load.
  EXPECT_FALSE(mf.LoadFromBytes({'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}));
  EXPECT_FALSE(mf.LoadFromFile("/nonexistent/file.wmf"));
}

namespace {

const std::string kCorpusDir = testsupport::CorpusDir() + "/wmf/pillow/";

// Mean absolute channel difference between a drawn DIB and a reference picture of the same size.
double MeanDifference(const gfx::TDib& d, const QImage& ref) {
  // ref is read at each of d's pixels, so it must be at least d's size. The result is the average
  // per channel, in 0..255.
  const QImage r = ref.convertToFormat(QImage::Format_RGB32);
  double sum = 0;
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      const gfx::TColor c = d.GetPixelColor(x, y);
      const QRgb q = r.pixel(x, y);
      sum += std::abs(gfx::RedOf(c) - qRed(q)) + std::abs(gfx::GreenOf(c) - qGreen(q)) +
             std::abs(gfx::BlueOf(c) - qBlue(q));
    }
  return sum / (3.0 * d.Width() * d.Height());
}

// Used only to dump drawings as PNG when VANTREL_METAFILE_DUMP names a directory.
QImage ToImage(const gfx::TDib& d) {
  QImage img(d.Width(), d.Height(), QImage::Format_RGB32);
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) {
      const gfx::TColor c = d.GetPixelColor(x, y);
      img.setPixel(x, y, qRgb(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)));
    }
  return img;
}

}  // namespace

// Each corpus file must load, report Enhanced only for the .emf name, and have a natural size of
// about 1.14 inch, within two pixels. At 82 and 164 pixels the corner stays white, and the disc
// centre is red: at 55 * scale for the WMF and 41 * scale for the EMF.
TEST(Metafile, CorpusFilesLoadAndDraw) {
  VANTREL_NEED_CORPUS();
  for (const char* file : {"drawing.wmf", "drawing.emf"}) {
    TMetafile mf;
    ASSERT_TRUE(mf.LoadFromFile(kCorpusDir + file)) << file;
    EXPECT_EQ(mf.Info().Enhanced, std::string(file).ends_with(".emf"));
    // Both are a little over an inch square (1369/1200 in and 28.99 mm).
    EXPECT_NEAR(mf.Info().NaturalWidth, 1.14 * ox::kDefaultScreenDpi, 2) << file;
    EXPECT_NEAR(mf.Info().NaturalHeight, 1.14 * ox::kDefaultScreenDpi, 2) << file;
    for (int scale : {1, 2}) {
      const int w = 82 * scale, h = 82 * scale;
      gfx::TDib d = White(w, h);
      mf.Draw(d, w, h);
      EXPECT_EQ(d.GetPixelColor(0, 0), kWhite) << file;
      // A red disc with a black rim: red in the middle, the rim left of it.
      const int cx = std::string(file).ends_with(".wmf") ? 55 * scale : 41 * scale;
      EXPECT_EQ(d.GetPixelColor(cx, cx), kRed) << file;
      if (const char* dump = std::getenv("VANTREL_METAFILE_DUMP"))
        ToImage(d).save(QString::fromStdString(std::string(dump) + "/" + file + "_" + std::to_string(scale) + ".png"));
    }
  }
}

TEST(Metafile, EmfMatchesItsReferenceRendering) {
  VANTREL_NEED_CORPUS();
  // Drawn at 72 x 144 dpi: 82 x 164 pixels; the reference comes from another rasteriser, so edges differ.
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromFile(kCorpusDir + "drawing.emf"));
  const QImage ref(QString::fromStdString(kCorpusDir + "drawing_emf_ref_72_144.png"));
  ASSERT_EQ(ref.size(), QSize(82, 164));
  gfx::TDib d = White(82, 164);
  mf.Draw(d, 82, 164);
  // The comparison uses the mean absolute channel difference over the whole picture, below 6 of
  // 255, rather than checking pixel by pixel.
  EXPECT_LT(MeanDifference(d, ref), 6.0);
}

TEST(Metafile, ImporterHookLoadsThroughTheIOComponent) {
  VANTREL_NEED_CORPUS();
  // Registers the hook the I/O component uses for metafile formats. The checks below compare its
  // result with a TMetafile loaded directly.
  InstallMetafileImporter();
  gfx::TDib dib;
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.SetBackground(kWhite);
  io.LoadFromFileFormat(kCorpusDir + "drawing.wmf", ox::oxffWMF);
  ASSERT_FALSE(io.Aborted);
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromFile(kCorpusDir + "drawing.wmf"));
  // The loaded picture is one pixel smaller than the natural size in each direction.
  EXPECT_EQ(dib.Width(), mf.Info().NaturalWidth - 1);
  EXPECT_EQ(dib.Height(), mf.Info().NaturalHeight - 1);
  EXPECT_EQ(io.Params.FileType, ox::oxffWMF);
  EXPECT_EQ(dib.GetPixelColor(0, 0), kWhite);
  int drawn = 0;
  for (int y = 0; y < dib.Height(); ++y)
    for (int x = 0; x < dib.Width(); ++x) drawn += dib.GetPixelColor(x, y) != kWhite;
  EXPECT_GT(drawn, dib.Width() * dib.Height() / 10);
  // Asked for a width of 300 with -1 for the height, the square EMF comes out 299 x 299, again one
  // less, and the file type changes to EMF.
  io.ImportMetafile(kCorpusDir + "drawing.emf", 300, -1);
  ASSERT_FALSE(io.Aborted);
  EXPECT_EQ(io.Params.FileType, ox::oxffEMF);
  EXPECT_EQ(dib.Width(), 299);
  EXPECT_EQ(dib.Height(), 299);
  // A plain text file is not a metafile, so the import must abort.
  io.ImportMetafile(kCorpusDir + "LICENSE.pillow.txt");
  EXPECT_TRUE(io.Aborted);
}

TEST(Metafile, CurvedShapesAndText) {
  // Filled with the red brush, no outline: ellipse, pie (upper-right quarter, counter-clockwise from 3 to 12
  // o'clock), round rectangle; then black text on an opaque yellow box.
  TBytes w = PlaceableHeader(0, 0, 100, 100, 96);
  Wmf(w, 0x020C, {100, 100});
  Wmf(w, 0x02FC, {0, 0x00FF, 0x0000, 0});
  Wmf(w, 0x012D, {0});
  Wmf(w, 0x02FA, {5, 0, 0, 0, 0});
  Wmf(w, 0x012D, {1});
  Wmf(w, 0x0418, {40, 40, 0, 0});                      // ellipse (0,0)-(40,40)
  Wmf(w, 0x081A, {50, 80, 70, 100, 100, 100, 50, 50});  // pie in (50,50)-(100,100), from (100,70) to (80,50)
  Wmf(w, 0x061C, {10, 10, 40, 100, 0, 60});            // round rect (60,0)-(100,40), corners 10
  // CreateFontIndirect: height -20, weight 700, and a face name packed two characters per word,
  // low byte first, ending in zero. It takes object slot 2, after the brush and the pen.
  Wmf(w, 0x02FB, {uint16_t(-20), 0, 0, 0, 700, 0, 0, 0, 'D' | 'e' << 8, 'j' | 'a' << 8, 'V' | 'u' << 8,
                  ' ' | 'S' << 8, 'a' | 'n' << 8, 's', 0});
  Wmf(w, 0x012D, {2});
  Wmf(w, 0x0102, {2});                   // opaque background
  // Low word 0xFFFF and high word 0 make the COLORREF 0x0000FFFF, full red and green.
  Wmf(w, 0x0201, {0xFFFF, 0x0000});      // yellow
  // TextOut: length 2, the string "HH" in one word, then y 80 and x 5.
  Wmf(w, 0x0521, {2, 'H' | 'H' << 8, 80, 5});
  Wmf(w, 0, {});
  TMetafile mf;
  ASSERT_TRUE(mf.LoadFromBytes(w.b));
  gfx::TDib d = White(100, 100);
  mf.Draw(d, 100, 100);
  // The ellipse's centre and top edge are red but its bounding-box corners are white. Only the
  // pie's upper-right quarter around (75,75) is red. The round rectangle is red inside but white
  // at its rounded corners (60,0) and (99,39).
  ExpectPixels(d, {{20, 20, kRed}, {2, 2, kWhite}, {37, 37, kWhite}, {20, 1, kRed},
                   {85, 60, kRed}, {60, 85, kWhite}, {60, 60, kWhite}, {85, 85, kWhite},
                   {80, 20, kRed}, {60, 0, kWhite}, {99, 39, kWhite}, {60, 20, kRed}});
  if (const char* dump = std::getenv("VANTREL_METAFILE_DUMP"))
    ToImage(d).save(QString::fromStdString(std::string(dump) + "/shapes.png"));
  // Text is counted in the box x 5..39, y 80..99. It needs more than 20 dark pixels for the glyphs
  // and more than 50 exactly yellow pixels for the opaque background.
  int dark = 0, yellow = 0;
  for (int y = 80; y < 100; ++y)
    for (int x = 5; x < 40; ++x) {
      const gfx::TColor c = d.GetPixelColor(x, y);
      dark += gfx::RedOf(c) < 100 && gfx::GreenOf(c) < 100;
      yellow += c == gfx::RGBColor(255, 255, 0);
    }
  EXPECT_GT(dark, 20);
  EXPECT_GT(yellow, 50);
}

// A fixed seed makes the mutations the same on every run: 300 rounds per file, each setting 1 to 6
// bytes at random places to a random value, 0xFF or 0x00. Only mutants that still load are drawn,
// at 40 x 40.
TEST(Metafile, MutatedCorpusFilesNeverCrash) {
  VANTREL_NEED_CORPUS();
  // Deterministic byte mutations of both corpus files: whatever loads must draw without fault or hang.
  uint32_t seed = 12345;
  // Linear congruential step; the uint32_t arithmetic wraps modulo 2^32.
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (const char* file : {"drawing.wmf", "drawing.emf"}) {
    TMetafile good;
    ASSERT_TRUE(good.LoadFromFile(kCorpusDir + file));
    std::ifstream in(kCorpusDir + file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> m = bytes;
      const int edits = 1 + int(next() % 6);
      for (int e = 0; e < edits; ++e) {
        const size_t at = next() % m.size();
        const uint32_t kind = next() % 3;
        m[at] = kind == 0 ? uint8_t(next()) : kind == 1 ? 0xFF : 0x00;
      }
      TMetafile mf;
      if (!mf.LoadFromBytes(m)) continue;
      gfx::TDib d = White(40, 40);
      mf.Draw(d, 40, 40);
    }
  }
}
