// Targa codec: corpus references, netpbm and ImageMagick files both ways, extension area, malformed headers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "PcxTgaTestUtil.h"
#include "imaging/io/TGAFilt.h"
#include "tests/support/Corpus.h"

using namespace ox;
using namespace pcxtga_test;

namespace {

const std::string kTgaDir = testsupport::CorpusDir() + "/tga/";

// Decodes from memory with a fresh progress record and reports success only by whether that record
// was aborted. The pixels land in dib and the values read from the header and footer land in p,
// which several tests inspect afterwards.
bool Decode(const std::vector<uint8_t>& bytes, gfx::TDib& dib, TIOParamsVals& p) {
  TOXMemoryStream s(bytes);
  TProgressRec pr;
  ReadTgaStream(s, &dib, p, false, pr);
  return !pr.IsAborted();
}

// Each call uses new params, so nothing carries over between files. On abort it returns false
// before converting, leaving out as it was.
bool DecodeFile(const std::string& path, TRgb& out) {
  gfx::TDib dib;
  TIOParamsVals p;
  if (!Decode(ReadBytes(path), dib, p)) return false;
  out = FromDib(dib);
  return true;
}

// Reference channels reduced to 5 bits the way the references widened them, then widened as we do (x 8).
TRgb As5Bit(TRgb img) {
  // v * 31 is an int, divided as a double, then rounded and multiplied by 8. 255 gives 31 and then
  // 248, 128 gives 15.56, then 16 and 128, and 100 gives 12.16, then 12 and 96.
  for (uint8_t& v : img.Px) v = uint8_t(std::lround(v * 31 / 255.0) * 8);
  return img;
}

// The defaults describe a 1x1, 24-bit, uncompressed true-colour image (type 2) with no ID or
// colour map. Tests name only the fields they change in designated initializers.
struct TTgaSpec {
  int IdLength = 0, MapType = 0, Type = 2, First = 0, MapLength = 0, EntrySize = 0, Width = 1, Height = 1, Depth = 24,
      Descriptor = 0;
};

// Builds the 18-byte Targa header and leaves bytes 8 to 11, the x and y origin, at zero. rest is
// appended unchanged, so it must hold the image ID, the map, the pixels and any footer in file
// order.
std::vector<uint8_t> MakeTga(const TTgaSpec& s, const std::vector<uint8_t>& rest) {
  std::vector<uint8_t> b(18, 0);
  // Little-endian, low byte first: a width of 300 becomes 44 and 1.
  auto put16 = [&b](int at, int v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); };
  b[0] = uint8_t(s.IdLength), b[1] = uint8_t(s.MapType), b[2] = uint8_t(s.Type);
  put16(3, s.First), put16(5, s.MapLength), b[7] = uint8_t(s.EntrySize);
  put16(12, s.Width), put16(14, s.Height), b[16] = uint8_t(s.Depth), b[17] = uint8_t(s.Descriptor);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

// When a stream is given, bytes already in it stay in front and are returned too; the
// extension-area test depends on this. An abort only fails the check, and the bytes are still
// returned.
std::vector<uint8_t> Write(const TRgb& img, TIOParamsVals& p, TOXMemoryStream* into = nullptr) {
  TOXMemoryStream own;
  TOXMemoryStream& s = into ? *into : own;
  TProgressRec pr;
  WriteTgaStream(s, ToDib(img), p, pr);
  EXPECT_FALSE(pr.IsAborted());
  return s.Bytes();
}

TRgb Gray(TRgb img) {
  // Copies each pixel's red byte over its green and blue, three bytes per pixel.
  for (size_t i = 0; i < img.Px.size(); i += 3) std::memset(&img.Px[i], img.Px[i], 3);
  return img;
}

}  // namespace

TEST(TgaRead, ImageRsReferences) {
  VANTREL_NEED_CORPUS();
  struct Case {
    const char* name;
    bool fiveBit;
  } cases[] = {{"b5-attrib", true},   {"b5-cmap", true},      {"b5-noattrib", true}, {"b5-unused-cmap", true},
               {"bottom_left", false}, {"bottom_right", false}, {"top_left", false},   {"top_right", false},
               {"cbw8", false},        {"ubw8", false},         {"cmap_offset", false}, {"ctc24", false},
               {"utc24", false},       {"utc32", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRgb ours, ref;
    ASSERT_TRUE(DecodeFile(kTgaDir + "image-rs/" + c.name + ".tga", ours));
    ASSERT_TRUE(LoadPng(kTgaDir + "image-rs/reference/" + c.name + ".tga.png", ref));
    // Cases flagged fiveBit compare against the reference passed through As5Bit, so both sides are
    // multiples of 8.
    EXPECT_TRUE(ours == (c.fiveBit ? As5Bit(ref) : ref));
  }
  // Files without a reference decode like their twins.
  TRgb ccm8, ucm8, utc16, utc24;
  ASSERT_TRUE(DecodeFile(kTgaDir + "image-rs/ccm8.tga", ccm8));
  ASSERT_TRUE(DecodeFile(kTgaDir + "image-rs/ucm8.tga", ucm8));
  EXPECT_TRUE(ccm8 == ucm8);
  ASSERT_TRUE(DecodeFile(kTgaDir + "image-rs/utc16.tga", utc16));
  // This file has no reference or twin, so only its width is checked.
  EXPECT_EQ(utc16.W, 128);
  // tgatoppm is optional. Its output goes through As5Bit before the comparison with our decode.
  if (HaveTool("/usr/bin/tgatoppm")) {
    TTempDir tmp;
    TRgb ref;
    ASSERT_TRUE(RunTool("tgatoppm " + kTgaDir + "image-rs/ucm8.tga > " + tmp / "u.ppm") && LoadPnm(tmp / "u.ppm", ref));
    EXPECT_TRUE(ucm8 == As5Bit(ref));
  }
}

// Covers 5 modes times 2 origins times 2 compressions, 20 files in all. All four files of a mode
// are compared with the same PNG, so neither origin nor compression may change the pixels.
TEST(TgaRead, PillowModeOriginCompressionMatrix) {
  VANTREL_NEED_CORPUS();
  for (const char* mode : {"l", "la", "p", "rgb", "rgba"})
    for (const char* origin : {"bl", "tl"})
      for (const char* comp : {"raw", "rle"}) {
        const std::string name = std::string("200x32_") + mode + "_" + origin + "_" + comp + ".tga";
        SCOPED_TRACE(name);
        TRgb ours, ref;
        ASSERT_TRUE(DecodeFile(kTgaDir + "pillow-common/" + name, ours));
        ASSERT_TRUE(LoadPng(kTgaDir + "pillow-common/200x32_" + mode + ".png", ref));
        EXPECT_TRUE(ours == ref);
      }
  TRgb one, ref;
  ASSERT_TRUE(LoadPng(kTgaDir + "pillow-common/1x1_l.png", ref));
  // A single gray pixel in all four origin and compression forms must give the same reference.
  for (const char* name : {"1x1_l_bl_raw.tga", "1x1_l_bl_rle.tga", "1x1_l_tl_raw.tga", "1x1_l_tl_rle.tga"}) {
    ASSERT_TRUE(DecodeFile(kTgaDir + "pillow-common/" + name, one)) << name;
    EXPECT_TRUE(one == ref) << name;
  }
}

TEST(TgaRead, NetpbmAndImageMagickFiles) {
  if (!HaveTool("/usr/bin/pamtotga")) GTEST_SKIP() << "netpbm missing";
  TTempDir tmp;
  // Pattern's last argument is 0 for the full-colour picture and 16 for the sixteen-colour one.
  const TRgb photo = Pattern(61, 29, 0), sixteen = Pattern(37, 23, 16), gray = Gray(Pattern(33, 17, 0));
  // Sixteen gray levels go out as gray samples of a 16-entry palette.
  const TRgb gray16 = Gray(Pattern(33, 17, 16));
  // Black and white, white first and then black first: 1-bit pictures either way round.
  TRgb bw{29, 13, {}}, wb{29, 13, {}};
  for (int i = 0; i < 29 * 13; ++i) {
    // The value flips every three columns and on every row. For i = 0, (0 + 0) is even, giving
    // 255; for i = 3, x / 3 is 1, giving 0. bw starts white and wb is its inverse.
    const uint8_t v = (i % 29 / 3 + i / 29) % 2 ? 0 : 255;
    bw.Px.insert(bw.Px.end(), {v, v, v});
    wb.Px.insert(wb.Px.end(), {uint8_t(255 - v), uint8_t(255 - v), uint8_t(255 - v)});
  }
  struct Case {
    const char* options;
    const TRgb* image;
    int type;
  } cases[] = {{"-rgb", &photo, 10},         {"-rgb -norle", &photo, 2},   {"-cmap", &sixteen, 9},
               {"-cmap -norle", &sixteen, 1}, {"-mono", &gray, 11},         {"-mono -norle", &gray, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    SavePpm(tmp / "in.ppm", *c.image);
    ASSERT_TRUE(RunTool(std::string("pamtotga ") + c.options + " " + tmp / "in.ppm" + " > " + tmp / "out.tga"));
    const std::vector<uint8_t> bytes = ReadBytes(tmp / "out.tga");
    ASSERT_GT(bytes.size(), 18u);
    // Byte 2 is the image type. The cases expect 2 and 10 for true colour, 1 and 9 for
    // colour-mapped and 3 and 11 for gray, without and with RLE.
    ASSERT_EQ(bytes[2], c.type);
    gfx::TDib dib;
    TIOParamsVals p;
    ASSERT_TRUE(Decode(bytes, dib, p));
    EXPECT_TRUE(FromDib(dib) == *c.image);
  }
  // Returning here keeps the netpbm checks above in force when ImageMagick is absent.
  if (!HaveTool(kConvert)) return;
  for (const char* options : {"-compress RLE", "-compress None", "-type Palette -compress RLE"}) {
    SCOPED_TRACE(options);
    // Only the sixteen-colour picture is written with a palette, so it fits.
    const TRgb& image = std::strstr(options, "Palette") ? sixteen : photo;
    SavePpm(tmp / "in.ppm", image);
    // Without a stated orientation this ImageMagick writes the top row first under a bottom-up descriptor.
    ASSERT_TRUE(RunTool(std::string(kConvert) + " " + tmp / "in.ppm" + " -orient TopLeft " + options + " " + tmp / "im.tga"));
    TRgb ours;
    ASSERT_TRUE(DecodeFile(tmp / "im.tga", ours));
    EXPECT_TRUE(ours == image);
  }
}

// Each case sets depth, sample count, RLE and gray-level output, then decodes the result three
// ways.
TEST(TgaWrite, FilesReadBackByNetpbmAndImageMagick) {
  if (!HaveTool("/usr/bin/tgatoppm")) GTEST_SKIP() << "netpbm missing";
  TTempDir tmp;
  const TRgb photo = Pattern(61, 29, 0), sixteen = Pattern(37, 23, 16), gray = Gray(Pattern(33, 17, 0));
  // Sixteen gray levels go out as gray samples of a 16-entry palette.
  const TRgb gray16 = Gray(Pattern(33, 17, 16));
  // Black and white, white first and then black first: 1-bit pictures either way round.
  TRgb bw{29, 13, {}}, wb{29, 13, {}};
  for (int i = 0; i < 29 * 13; ++i) {
    const uint8_t v = (i % 29 / 3 + i / 29) % 2 ? 0 : 255;
    bw.Px.insert(bw.Px.end(), {v, v, v});
    wb.Px.insert(wb.Px.end(), {uint8_t(255 - v), uint8_t(255 - v), uint8_t(255 - v)});
  }
  struct Case {
    int bits, samples;
    bool rle, grayLevel;
    const TRgb* image;
    bool exact;
  } cases[] = {{8, 3, true, false, &photo, true},     {8, 3, false, false, &photo, true},
               {8, 1, true, false, &sixteen, false}, {8, 1, false, false, &sixteen, false},
               {8, 1, true, true, &gray, false},     {8, 1, false, true, &gray, false},
               {1, 1, false, false, &bw, true},      {1, 1, true, false, &wb, true},
               {4, 1, false, false, &gray16, true},  {4, 1, true, false, &gray16, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "x" << c.samples << (c.rle ? " rle" : " raw") << (c.grayLevel ? " gray" : ""));
    TIOParamsVals p;
    p.BitsPerSample = c.bits;
    p.SamplesPerPixel = c.samples;
    p.TgaCompressed = c.rle;
    p.TgaGrayLevel = c.grayLevel;
    WriteBytes(tmp / "ours.tga", Write(*c.image, p));
    TRgb ours, netpbm, magick;
    ASSERT_TRUE(DecodeFile(tmp / "ours.tga", ours));
    // Cases not marked exact skip the comparison with the source. They must still decode
    // identically in netpbm and ImageMagick.
    if (c.exact) {
      EXPECT_TRUE(ours == *c.image);
    }
    ASSERT_TRUE(RunTool("tgatoppm " + tmp / "ours.tga" + " > " + tmp / "n.ppm") && LoadPnm(tmp / "n.ppm", netpbm));
    EXPECT_TRUE(netpbm == ours);
    if (HaveTool(kConvert)) {
      // -depth 8 makes ImageMagick write 8-bit PPM, which compares byte for byte with our decode.
      ASSERT_TRUE(RunTool(std::string(kConvert) + " " + tmp / "ours.tga" + " -depth 8 ppm:" + tmp / "m.ppm") &&
                  LoadPnm(tmp / "m.ppm", magick));
      EXPECT_TRUE(magick == ours);
    }
  }
}

// 1 bit goes out as 8-bit gray samples of 0 and 255; 16 colours as bytes with a 16-entry map: the forms
// other readers take.
TEST(TgaWrite, BlackWhiteAndSixteenColourDepths) {
  const TRgb sixteen = Pattern(37, 23, 16);
  for (int bits : {1, 4}) {
    SCOPED_TRACE(bits);
    TIOParamsVals p;
    p.BitsPerSample = bits;
    p.SamplesPerPixel = 1;
    p.TgaCompressed = true;
    const std::vector<uint8_t> b = Write(sixteen, p);
    // The compression request survives the write unchanged.
    EXPECT_TRUE(p.TgaCompressed);
    // Byte 1 is the colour-map type and byte 2 the image type: no map and RLE gray (11) for 1 bit,
    // a map and RLE colour-mapped (9) for 4 bits. Byte 16 reports 8 bits per pixel in both.
    EXPECT_EQ(b[1], bits == 1 ? 0 : 1);
    EXPECT_EQ(b[2], bits == 1 ? 11 : 9);
    EXPECT_EQ(b[16], 8);
    if (bits == 4) {
      // The map length is the little-endian field at bytes 5 and 6.
      EXPECT_EQ(b[5] | (b[6] << 8), 16);
    }
    gfx::TDib dib;
    TIOParamsVals q;
    ASSERT_TRUE(Decode(b, dib, q));
    EXPECT_EQ(dib.Width(), 37);
    EXPECT_EQ(dib.Height(), 23);
    if (bits == 1) {
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
          const gfx::TColor c = dib.GetPixelColor(x, y);
          // TColor is compared with plain integers, 0 for black and 0xFFFFFF for white.
          EXPECT_TRUE(c == 0 || c == 0xFFFFFF) << x << "," << y;
        }
    }
    if (bits == 4) {
      // Every pixel is one of the 16 colours written into the map.
      ASSERT_EQ(q.ColorMapCount, 16);
      for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
          const gfx::TColor c = dib.GetPixelColor(x, y);
          // Each decoded colour is turned into a TOXRGB and searched for in the map the reader
          // filled in.
          EXPECT_NE(std::find(q.ColorMap.begin(), q.ColorMap.end(), TOXRGB{gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)}),
                    q.ColorMap.end());
        }
    }
  }
}

TEST(TgaWrite, ExtensionAreaAndFooterRoundTrip) {
  TIOParamsVals p;
  p.TgaImageId = "abcd";
  p.TgaAuthor = std::string(50, 'a');
  p.TgaJobName = "job";
  std::tm tm{};
  // tm_mon is zero-based, and tm_isdst = -1 lets mktime decide daylight saving. The round trip
  // compares the resulting time_t.
  tm.tm_year = 2021 - 1900, tm.tm_mon = 6, tm.tm_mday = 14, tm.tm_hour = 13, tm.tm_min = 5, tm.tm_sec = 9;
  tm.tm_isdst = -1;
  p.TgaDate = std::mktime(&tm);
  p.TgaKeyColor = {10, 20, 30};
  p.TgaAspectRatio = 10.0;  // 100000 / 10000 does not fit 16 bits
  p.TgaGamma = 2.2;
  p.TgaXOrigin = 7;
  TOXMemoryStream s;
  const std::vector<uint8_t> lead(1000, 0xEE);
  // 1000 filler bytes placed before the Targa data make the offset check below meaningful.
  s.Write(lead.data(), 1000);
  const std::vector<uint8_t> all = Write(Pattern(5, 3, 0), p, &s);
  const std::vector<uint8_t> b(all.begin() + 1000, all.end());
  EXPECT_EQ(b[0], 5);
  // The ID length is 5 because "abcd" is written with a terminating zero.
  EXPECT_EQ(std::memcmp(&b[18], "abcd\0", 5), 0);
  // The footer is the last 26 bytes. Its first field is the extension offset, read here from the
  // low two bytes only, and it ends with the 18-byte signature.
  const size_t ext = b[b.size() - 26] | (b[b.size() - 25] << 8);
  ASSERT_EQ(ext, b.size() - 26 - 495);  // counted from the start of the Targa data, not of the stream
  EXPECT_EQ(std::memcmp(&b[b.size() - 18], "TRUEVISION-XFILE.\0", 18), 0);
  auto u16 = [&](size_t at) { return b[ext + at] | (b[ext + at + 1] << 8); };
  // The extension area opens with its own size and sits directly before the footer.
  EXPECT_EQ(u16(0), 495);
  EXPECT_EQ(b[ext + 2 + 40], 0);  // author cut to 40 characters
  // Aspect ratio is stored as numerator and denominator, 10000 / 1000 = 10. Gamma is stored the
  // same way, 22000 / 10000 = 2.2.
  EXPECT_EQ(u16(474), 10000);
  EXPECT_EQ(u16(476), 1000);
  EXPECT_EQ(u16(478), 22000);
  EXPECT_EQ(u16(480), 10000);
  // The key colour field starts with a zero byte followed by red, 10.
  EXPECT_EQ(b[ext + 470], 0);
  EXPECT_EQ(b[ext + 471], 10);

  TOXMemoryStream in(all);
  // Reading starts at 1000. The extension offset counts from here, so the reader has to add its
  // starting position.
  in.SetPosition(1000);
  gfx::TDib dib;
  TIOParamsVals q;
  TProgressRec pr;
  ReadTgaStream(in, &dib, q, false, pr);
  ASSERT_FALSE(pr.IsAborted());
  EXPECT_EQ(q.TgaImageId, "abcd");
  EXPECT_EQ(q.TgaAuthor, std::string(40, 'a'));
  EXPECT_EQ(q.TgaJobName, "job");
  EXPECT_EQ(q.TgaDate, p.TgaDate);
  EXPECT_EQ(q.TgaKeyColor, (TOXRGB{10, 20, 30}));
  EXPECT_DOUBLE_EQ(q.TgaAspectRatio, 10.0);
  EXPECT_DOUBLE_EQ(q.TgaGamma, 2.2);
  EXPECT_EQ(q.TgaXOrigin, 7);
  EXPECT_TRUE(FromDib(dib) == Pattern(5, 3, 0));
}

TEST(TgaWrite, LongImageIdAndHugeFractions) {
  TIOParamsVals p;
  // A 300-character ID and a gamma of 1e9 both exceed their 16-bit or 255-byte fields.
  p.TgaImageId = std::string(300, 'x');
  p.TgaGamma = 1e9;
  p.TgaAspectRatio = 0;
  const std::vector<uint8_t> b = Write(Pattern(2, 2, 0), p);
  // The ID length field is capped at 255 and holds 254 characters plus a zero.
  EXPECT_EQ(b[0], 255);
  EXPECT_EQ(b[18 + 254], 0);
  const size_t ext = b.size() - 26 - 495;
  // The gamma is clamped to 65535 / 1. The aspect ratio of 0 is written with zero low bytes in
  // both of its fields.
  EXPECT_EQ(b[ext + 478] | (b[ext + 479] << 8), 65535);
  EXPECT_EQ(b[ext + 480] | (b[ext + 481] << 8), 1);
  EXPECT_EQ(b[ext + 474] | (b[ext + 476]), 0);
  gfx::TDib dib;
  TIOParamsVals q;
  ASSERT_TRUE(Decode(b, dib, q));
  EXPECT_EQ(q.TgaImageId, std::string(254, 'x'));
  EXPECT_DOUBLE_EQ(q.TgaAspectRatio, 1.0);  // 0 / 0 keeps the default
}

// Values placed in p beforehand do not survive. A file without a footer resets author and job to
// empty and the date to the time of reading. It also resets aspect to 1.0, gamma to 2.2 and DPI to
// the screen default.
TEST(TgaRead, WithoutFooterTheDefaultsStay) {
  VANTREL_NEED_CORPUS();
  TIOParamsVals p;
  p.TgaAuthor = "old";
  p.TgaGamma = 1.0;
  gfx::TDib dib;
  const std::time_t before = std::time(nullptr);
  ASSERT_TRUE(Decode(ReadBytes(kTgaDir + "image-rs/b5-attrib.tga"), dib, p));
  EXPECT_EQ(p.TgaAuthor, "");
  EXPECT_EQ(p.TgaJobName, "");
  EXPECT_GE(p.TgaDate, before);
  EXPECT_DOUBLE_EQ(p.TgaAspectRatio, 1.0);
  EXPECT_DOUBLE_EQ(p.TgaGamma, 2.2);
  EXPECT_EQ(p.DpiX, kDefaultScreenDpi);
  // This file's pixels are reported as 3 samples of 5 bits.
  EXPECT_EQ(p.BitsPerSample, 5);
  EXPECT_EQ(p.SamplesPerPixel, 3);
}

TEST(TgaDetect, HeaderTestAndAnymapExclusion) {
  VANTREL_NEED_CORPUS();
  // The ASCII newline at offset 2 reads as image type 10, and byte 16 set to 32 is a valid depth.
  // Detection must still refuse it because it starts like an anymap.
  std::vector<uint8_t> pgm = {'P', '5', '\n', '4', ' ', '4', '\n', '2', '5', '5', '\n'};
  pgm.resize(11 + 16, 0);
  pgm[16] = 32;  // passes the type (10) and depth tests
  TOXMemoryStream s(pgm);
  EXPECT_FALSE(TryTGA(s));
  TOXMemoryStream t(ReadBytes(kTgaDir + "image-rs/ctc24.tga"));
  t.SetPosition(0);
  EXPECT_TRUE(TryTGA(t));
  // Detection leaves the stream where it found it.
  EXPECT_EQ(t.Position(), 0);
  // Ten bytes cannot hold the 18-byte header.
  TOXMemoryStream shortStream(std::vector<uint8_t>(10, 2));
  EXPECT_FALSE(TryTGA(shortStream));
  TOXMemoryStream badDepth(MakeTga({.Depth = 7}, {0}));
  EXPECT_FALSE(TryTGA(badDepth));
}

TEST(TgaRead, ColourMapEntriesAreAllConsumed) {
  // Entries 250..269: only those below 256 are kept, the rest are still skipped before the pixels.
  std::vector<uint8_t> map;
  // Entries are stored blue, green, red. Pixel 251 is entry 1 and reads as (201, 101, 1); pixel
  // 255 is entry 5 and reads as (205, 105, 5).
  for (int i = 0; i < 20; ++i) map.insert(map.end(), {uint8_t(i), uint8_t(i + 100), uint8_t(i + 200)});
  std::vector<uint8_t> rest = map;
  rest.insert(rest.end(), {251, 255, 0});
  std::vector<uint8_t> b = MakeTga({.MapType = 1, .Type = 1, .First = 250, .MapLength = 20, .EntrySize = 24, .Width = 3, .Depth = 8}, rest);
  gfx::TDib dib;
  TIOParamsVals p;
  ASSERT_TRUE(Decode(b, dib, p));
  EXPECT_EQ(p.ColorMapCount, 20);
  EXPECT_FALSE(p.TgaGrayLevel);
  EXPECT_EQ(dib.GetPixelColor(0, 0), gfx::RGBColor(201, 101, 1));
  EXPECT_EQ(dib.GetPixelColor(1, 0), gfx::RGBColor(205, 105, 5));
  EXPECT_EQ(dib.GetPixelColor(2, 0), gfx::RGBColor(28, 28, 60));  // untouched 3-3-2 entry
  // A map longer than 256 entries: ColorMap keeps 256, the pixels still start after the whole map.
  std::vector<uint8_t> big(300 * 3, 9);
  big.push_back(3);
  b = MakeTga({.MapType = 1, .Type = 1, .MapLength = 300, .EntrySize = 24, .Depth = 8}, big);
  ASSERT_TRUE(Decode(b, dib, p));
  EXPECT_EQ(p.ColorMapCount, 256);
  EXPECT_EQ(dib.GetPixelColor(0, 0), gfx::RGBColor(9, 9, 9));
}

TEST(TgaRead, PacketsCrossingTheRowEndStayInTheRow) {
  // One run packet of 6 pixels and one raw packet of 3 pixels over rows of 2.
  std::vector<uint8_t> rest = {0x85, 1, 2, 3, 0x02, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  gfx::TDib dib;
  TIOParamsVals p;
  // Descriptor 0x20 stores rows top first.
  ASSERT_TRUE(Decode(MakeTga({.Type = 10, .Width = 2, .Height = 4, .Descriptor = 0x20}, rest), dib, p));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(dib.GetPixelColor(x, y), gfx::RGBColor(3, 2, 1));
  EXPECT_EQ(dib.GetPixelColor(0, 3), gfx::RGBColor(6, 5, 4));
  EXPECT_EQ(dib.GetPixelColor(1, 3), gfx::RGBColor(9, 8, 7));
  EXPECT_TRUE(p.TgaCompressed);
}

TEST(TgaRead, TruncatedPictureClearsTheRowsNotReached) {
  TIOParamsVals p;
  // p is reused: the decode below overwrites whatever the writer left in it.
  std::vector<uint8_t> bytes = Write(Pattern(40, 20, 0), p);
  gfx::TDib dib;
  ASSERT_TRUE(Decode(bytes, dib, p));
  bytes.resize(bytes.size() / 2);
  EXPECT_FALSE(Decode(bytes, dib, p));
  const TRgb got = FromDib(dib);
  // The first 5 rows of the half-length file match the source, and the last row is all zero.
  EXPECT_TRUE(std::equal(got.Px.begin(), got.Px.begin() + 40 * 3 * 5, Pattern(40, 20, 0).Px.begin()));
  EXPECT_TRUE(std::all_of(got.Px.end() - 40 * 3, got.Px.end(), [](uint8_t v) { return v == 0; }));
}

TEST(TgaRead, FifteenAndSixteenBitPixels) {
  for (int depth : {15, 16}) {
    SCOPED_TRACE(depth);
    // Little-endian 16-bit pixels: 0x7C00 is red 31, 0x03E0 green 31, and 0x801F blue 31 with the
    // top bit set. 31 times 8 gives 248.
    const std::vector<uint8_t> b = MakeTga({.Width = 3, .Depth = depth}, {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x80});
    TOXMemoryStream s(b);
    EXPECT_TRUE(TryTGA(s));
    gfx::TDib dib;
    TIOParamsVals p;
    ASSERT_TRUE(Decode(b, dib, p));
    EXPECT_EQ(dib.GetPixelColor(0, 0), gfx::RGBColor(248, 0, 0));
    EXPECT_EQ(dib.GetPixelColor(1, 0), gfx::RGBColor(0, 248, 0));
    EXPECT_EQ(dib.GetPixelColor(2, 0), gfx::RGBColor(0, 0, 248));  // the attribute bit is ignored
  }
}

TEST(TgaRead, DescriptorBitsFlipAndMirror) {
  // Pixels in file order: a b / c d.
  const std::vector<uint8_t> px = {1, 0, 0, 2, 0, 0, 3, 0, 0, 4, 0, 0};
  struct Case {
    int descriptor;
    int order[4];  // blue values at (0,0) (1,0) (0,1) (1,1)
  } cases[] = {{0x00, {3, 4, 1, 2}}, {0x20, {1, 2, 3, 4}}, {0x10, {4, 3, 2, 1}}, {0x30, {2, 1, 4, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    gfx::TDib dib;
    TIOParamsVals p;
    ASSERT_TRUE(Decode(MakeTga({.Width = 2, .Height = 2, .Descriptor = c.descriptor}, px), dib, p));
    EXPECT_EQ(gfx::BlueOf(dib.GetPixelColor(0, 0)), c.order[0]);
    EXPECT_EQ(gfx::BlueOf(dib.GetPixelColor(1, 0)), c.order[1]);
    EXPECT_EQ(gfx::BlueOf(dib.GetPixelColor(0, 1)), c.order[2]);
    EXPECT_EQ(gfx::BlueOf(dib.GetPixelColor(1, 1)), c.order[3]);
  }
}

TEST(TgaRead, MalformedFilesAbort) {
  // The footer's extension offset 0xFFFFFFF0 points far past the end, yet the case must still
  // decode.
  std::vector<uint8_t> farFooter = MakeTga({}, {1, 2, 3});
  const uint8_t footer[26] = {0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-',
                              'X', 'F', 'I', 'L', 'E', '.', 0};
  farFooter.insert(farFooter.end(), footer, footer + 26);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
  } cases[] = {
      {"width 0", MakeTga({.Width = 0}, {1, 2, 3}), false},
      {"height 0", MakeTga({.Height = 0}, {1, 2, 3}), false},
      {"type 4", MakeTga({.Type = 4}, {1, 2, 3}), false},
      {"depth 12", MakeTga({.Depth = 12}, {1, 2, 3}), false},
      {"above the size limit", MakeTga({.Width = 65535, .Height = 65535}, {1, 2, 3}), false},
      {"colour map cut short", MakeTga({.MapType = 1, .Type = 1, .MapLength = 10, .EntrySize = 24, .Depth = 8}, {1, 2}), false},
      {"image id cut short", MakeTga({.IdLength = 40}, {1, 2, 3}), false},
      {"raw pixels cut short", MakeTga({.Width = 4, .Height = 4}, std::vector<uint8_t>(20, 1)), false},
      {"packets cut short", MakeTga({.Type = 10, .Width = 50, .Height = 50}, {0xFF, 1, 2, 3, 0x05, 1}), false},
      {"shorter than a footer", MakeTga({}, {1, 2, 3}), true},
      {"extension offset past the end", farFooter, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gfx::TDib dib;
    TIOParamsVals p;
    EXPECT_EQ(Decode(c.bytes, dib, p), c.ok);
  }
}
