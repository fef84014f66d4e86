// TIFF reader against libtiff's own decoding of the corpus and of pages Debian's tools generate.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "TiffTestUtil.h"
#include "imaging/io/PNGFilt.h"
#include "imaging/io/TIFFFilt.h"
#include "imaging/io/TIFFLzw.h"
#include "tests/support/Corpus.h"

using namespace ox;
using namespace tifftest;

namespace {

// Each corpus directory ends in a slash, so the tests add a bare file name to it.
const std::string kLibtiff = testsupport::CorpusDir() + "/tiff/libtiff/";
const std::string kPillow = testsupport::CorpusDir() + "/tiff/pillow/";
const std::string kMalformed = testsupport::CorpusDir() + "/tiff/malformed/";

// Reads a PNG reference into a Picture. ReadPNGStream reports failure only through the progress
// record, so an aborted read returns false and leaves pic as it was.
bool LoadPng(const std::string& path, Picture& pic) {
  TOXFileStream s(path, fmOpenRead);
  gfx::TDib dib;
  TIOParamsVals params;
  TProgressRec progress;
  ReadPNGStream(s, &dib, params, nullptr, false, progress);
  if (progress.IsAborted()) return false;
  pic = FromDib(dib);
  return true;
}

}  // namespace

// Each page is decoded twice: once by tifftopnm through Reference and once by LoadTiff. The
// largest channel difference must stay within the file's tolerance. An ASSERT failure ends the
// whole test at that file, and SCOPED_TRACE names the file.
TEST(TiffRead, CorpusMatchesLibtiff) {
  VANTREL_NEED_CORPUS();
  if (!HaveTool("tifftopnm")) GTEST_SKIP() << "tifftopnm missing";
  TempDir dir;
  // file, largest channel difference allowed
  const std::pair<const char*, int> files[] = {
      {"minisblack-1c-8b.tiff", 0},  {"minisblack-1c-16b.tiff", 0}, {"miniswhite-1c-1b.tiff", 0},
      {"palette-1c-1b.tiff", 0},     {"palette-1c-4b.tiff", 0},     {"palette-1c-8b.tiff", 0},
      {"rgb-3c-8b.tiff", 0},         {"rgb-3c-16b.tiff", 1},        {"32bpp-None-jpeg.tiff", 0},
      {"quad-lzw-compat.tiff", 0},   {"lzw-single-strip.tiff", 0},  {"testfax4.tiff", 0},
      {"deflate-last-strip-extra-data.tiff", 0},                    {"tiff_with_subifd_chain.tif", 0}};
  // A tolerance of 0 requires identical pictures. Only the 16-bit RGB page may differ, and then by
  // at most one step per channel.
  for (const auto& [name, tolerance] : files) {
    SCOPED_TRACE(name);
    Picture ref;
    ASSERT_TRUE(Reference(kLibtiff + name, dir, ref));
    gfx::TDib dib;
    TIOParamsVals params;
    ASSERT_TRUE(LoadTiff(kLibtiff + name, dib, params));
    EXPECT_LE(MaxDiff(FromDib(dib), ref), tolerance);
  }
}

// The tiled page is compared with tiff2rgba's output by mean difference, not maximum. Scattered
// small differences therefore pass as long as the average stays within 1.0.
TEST(TiffRead, JpegTilesMatchLibtiff) {
  VANTREL_NEED_CORPUS();
  if (!HaveTool("tiff2rgba")) GTEST_SKIP() << "tiff2rgba missing";
  TempDir dir;
  Picture ref;
  ASSERT_TRUE(ReferenceRgba(kLibtiff + "quad-tile.jpg.tiff", dir, ref));
  gfx::TDib dib;
  TIOParamsVals params;
  ASSERT_TRUE(LoadTiff(kLibtiff + "quad-tile.jpg.tiff", dib, params));
  // The record reports the page's compression in its own numbering, which the writer tests map to
  // tag values. This page reports 7.
  EXPECT_EQ(params.TiffCompression, 7);
  EXPECT_LE(MeanDiff(FromDib(dib), ref), 1.0);
}

// Each strip of this page starts with an end-of-line code, which we skip and libtiff decodes as an empty
// first row of the strip; the pictures agree but for those rows.
TEST(TiffRead, Group3WithLeadingEolPerStrip) {
  VANTREL_NEED_CORPUS();
  if (!HaveTool("tifftopnm")) GTEST_SKIP() << "tifftopnm missing";
  TempDir dir;
  Picture ref;
  const std::string name = kLibtiff + "testfax3_bug54_1dnoEOL.tif";
  ASSERT_TRUE(Reference(name, dir, ref));
  gfx::TDib dib;
  TIOParamsVals params;
  ASSERT_TRUE(LoadTiff(name, dib, params));
  // The mean bound, not a maximum, lets the rows that differ in each strip through while the rest
  // of the page must still agree.
  EXPECT_LE(MeanDiff(FromDib(dib), ref), 20.0);
  // A strip libtiff cannot decode at all still loads.
  EXPECT_TRUE(LoadTiff(kLibtiff + "testfax3_bug_513.tiff", dib, params));
}

// These pages are checked against PNG files in the corpus, so no external tool is needed. Strip
// and tile, raw and LZW, and planar variants all compare against one PNG. The 16-bit pages may
// differ by one step.
TEST(TiffRead, PillowReferences) {
  VANTREL_NEED_CORPUS();
  const std::tuple<const char*, const char*, int> cases[] = {
      {"hopper_g4_500.tif", "hopper_bw_500.png", 0},
      {"g4-fillorder-test.tif", "g4-fillorder-test.png", 0},
      {"tiff_strip_planar_raw.tif", "tiff_adobe_deflate.png", 0},
      {"tiff_strip_planar_lzw.tiff", "tiff_adobe_deflate.png", 0},
      {"tiff_tiled_planar_raw.tif", "tiff_adobe_deflate.png", 0},
      {"tiff_tiled_planar_lzw.tiff", "tiff_adobe_deflate.png", 0},
      {"tiff_strip_planar_raw_with_overviews.tif", "tiff_adobe_deflate.png", 0},
      {"tiff_strip_planar_16bit_RGB.tiff", "tiff_16bit_RGB_target.png", 1},
      {"tiff_tiled_planar_16bit_RGB.tiff", "tiff_16bit_RGB_target.png", 1},
  };
  for (const auto& [tif, png, tolerance] : cases) {
    SCOPED_TRACE(tif);
    Picture ref;
    ASSERT_TRUE(LoadPng(kPillow + png, ref));
    gfx::TDib dib;
    TIOParamsVals params;
    ASSERT_TRUE(LoadTiff(kPillow + tif, dib, params));
    EXPECT_LE(MaxDiff(FromDib(dib), ref), tolerance);
  }
}

// Orientation 1 is loaded as the upright reference. Each of orientations 2 to 8 must report its
// tag value in TiffOrientation and, with auto orientation left at its default, come out close to
// the upright picture.
TEST(TiffRead, OrientationTurnsThePicture) {
  VANTREL_NEED_CORPUS();
  gfx::TDib upright;
  TIOParamsVals params;
  ASSERT_TRUE(LoadTiff(kPillow + "g4_orientation_1.tif", upright, params));
  const Picture want = FromDib(upright);
  for (int o = 2; o <= 8; ++o) {
    SCOPED_TRACE(o);
    const std::string name = kPillow + "g4_orientation_" + std::to_string(o) + ".tif";
    gfx::TDib dib;
    TIOParamsVals p;
    ASSERT_TRUE(LoadTiff(name, dib, p));
    EXPECT_EQ(p.TiffOrientation, o);
    // A loose mean bound compares the turned pictures with the upright one.
    EXPECT_LE(MeanDiff(FromDib(dib), want), 0.7 * 3);
    // A second load with TiffAutoOrient turned off keeps the pixels as stored.
    TIOParamsVals raw;
    raw.TiffAutoOrient = false;
    gfx::TDib stored;
    ASSERT_TRUE(LoadTiff(name, stored, raw));
    // TIFF orientations 5 to 8 swap the axes, so the stored width equals the upright height.
    // Orientations 2 to 4 only mirror or turn the picture by a half turn, so they are not checked
    // here.
    if (o >= 5) {
      EXPECT_EQ(stored.Width(), upright.Height());
    }
  }
}

// Each Lab page must report photometric 7. Its top-left pixel, converted to RGB, must land within
// the case's tolerance of the expected colour: 1 for white and 6 for the two colours.
TEST(TiffRead, CieLab) {
  VANTREL_NEED_CORPUS();
  const std::tuple<const char*, gfx::TRGB, int> cases[] = {
      {"lab.tif", {255, 255, 255}, 1}, {"lab-green.tif", {0, 152, 117}, 6}, {"lab-red.tif", {255, 0, 124}, 6}};
  for (const auto& [name, rgb, tolerance] : cases) {
    SCOPED_TRACE(name);
    gfx::TDib dib;
    TIOParamsVals params;
    ASSERT_TRUE(LoadTiff(kPillow + name, dib, params));
    EXPECT_EQ(params.TiffPhotometric, 7);
    const gfx::TColor c = dib.GetPixelColor(0, 0);
    EXPECT_NEAR(gfx::RedOf(c), rgb.r, tolerance);
    EXPECT_NEAR(gfx::GreenOf(c), rgb.g, tolerance);
    EXPECT_NEAR(gfx::BlueOf(c), rgb.b, tolerance);
  }
}

TEST(TiffRead, OldStyleJpeg) {
  VANTREL_NEED_CORPUS();
  Picture ref;
  ASSERT_TRUE(LoadPng(kPillow + "old-style-jpeg-compression.png", ref));
  // The second file lacks the SamplesPerPixel tag; both files must decode to the same PNG within a
  // mean difference of 2.
  for (const char* name : {"old-style-jpeg-compression.tif", "old-style-jpeg-compression-no-samplesperpixel.tif"}) {
    SCOPED_TRACE(name);
    gfx::TDib dib;
    TIOParamsVals params;
    ASSERT_TRUE(LoadTiff(kPillow + name, dib, params));
    EXPECT_LE(MeanDiff(FromDib(dib), ref), 2.0);
  }
}

TEST(TiffRead, MalformedFilesEndCleanly) {
  VANTREL_NEED_CORPUS();
  const char* names[] = {"crash-0c7e0e8e11ce787078f00b5b0ca409a167f070e0.tif", "crash-0da013a13571cc8eb457a39fee8db18f8a3c7127.tif",
                         "crash-0e16d3bfb83be87356d026d66919deaefca44dac.tif", "crash-1152ec2d1a1a71395b6f2ce6721c38924d025bf3.tif",
                         "crash-1185209cf7655b5aed8ae5e77784dfdd18ab59e9.tif", "crash-2020-10-test.tif",
                         "crash-338516dbd2f0e83caddb8ce256c22db3bd6dc40f.tif", "crash-4f085cc12ece8cde18758d42608bed6a2a2cfb1c.tif",
                         "crash-63b1dffefc8c075ddc606c0a2f5fdc15ece78863.tif", "crash-74d2a78403a5a59db1fb0a2b8735ac068a75f6e3.tif",
                         "crash-86214e58da443d2b80820cff9677a38a33dcbbca.tif", "crash-f46f5b2f43c370fe65706c11449f567ecc345e74.tif"};
  // The result of LoadTiff is ignored on purpose: a crafted file passes when it returns at all.
  // The fourth argument selects page 0, and passing a mask also exercises the mask path.
  for (const char* name : names) {
    SCOPED_TRACE(name);
    gfx::TDib dib;
    TIOParamsVals params;
    TOXMask mask;
    LoadTiff(kMalformed + name, dib, params, 0, &mask);
  }
  // Pages no decoder of ours handles are failures, not blank pictures.
  for (const char* name : {"logluv-3c-16b.tiff", "webp_lossless_rgba_alpha_fully_opaque.tif",
                           "test_float64_predictor2_le_lzw.tif", "test_float64_predictor2_be_lzw.tif"}) {
    SCOPED_TRACE(name);
    gfx::TDib dib;
    TIOParamsVals params;
    EXPECT_FALSE(LoadTiff(kLibtiff + name, dib, params));
  }
}

// A photometric value without a number of ours (LogLuv, 32845) leaves the record's previous one.
TEST(TiffRead, UnknownPhotometricLeavesThePreviousValue) {
  VANTREL_NEED_CORPUS();
  // Two different starting values, 3 and 0, show that the field is left untouched rather than set
  // to some fixed default.
  for (uint8_t previous : {uint8_t(3), uint8_t(0)}) {
    gfx::TDib dib;
    TIOParamsVals params;
    params.TiffPhotometric = previous;
    LoadTiff(kLibtiff + "logluv-3c-16b.tiff", dib, params);
    EXPECT_EQ(params.TiffPhotometric, previous);
    // A positive width shows the header was parsed, so the photometric value was skipped, not left
    // unread because loading stopped early.
    EXPECT_GT(params.Width, 0);
  }
}

// Each directory chain must stop at its first repeat. A loop to itself counts 1 page, a loop back
// to the first counts 2, and the SubIFD loop counts 5. TIFFGetPageCount and the count in
// TiffImageCount must agree, and the load must succeed.
TEST(TiffRead, DirectoryChainsEndAtLoops) {
  VANTREL_NEED_CORPUS();
  const std::pair<const char*, int> files[] = {{"test_ifd_loop_to_self.tif", 1}, {"test_ifd_loop_to_first.tif", 2},
                                               {"test_two_ifds.tif", 2}, {"test_ifd_loop_subifd.tif", 5}};
  for (const auto& [name, pages] : files) {
    SCOPED_TRACE(name);
    TOXFileStream s(kLibtiff + name, fmOpenRead);
    EXPECT_EQ(TIFFGetPageCount(s), pages);
    gfx::TDib dib;
    TIOParamsVals params;
    EXPECT_TRUE(LoadTiff(kLibtiff + name, dib, params));
    EXPECT_EQ(params.TiffImageCount, pages);
  }
}

TEST(TiffRead, LzwWithoutHookAborts) {
  VANTREL_NEED_CORPUS();
  // With NoLzwCoders in scope, a record that names no LZW decoder of its own cannot read the LZW
  // page.
  NoLzwCoders none;
  gfx::TDib dib;
  TIOParamsVals params;
  EXPECT_FALSE(LoadTiff(kLibtiff + "quad-lzw-compat.tiff", dib, params));
  // The record's own hook is enough.
  TIOParamsVals own;
  // Setting TiffLzwDecode as the record's own hook lets the same page load.
  own.TiffLzwDecoder = TiffLzwDecode;
  EXPECT_TRUE(LoadTiff(kLibtiff + "quad-lzw-compat.tiff", dib, own));
  // A hook that fails aborts the page.
  TIOParamsVals failing;
  // A hook that returns nullptr reports failure for the strip.
  failing.TiffLzwDecoder = [](const uint8_t*, int64_t, int64_t, std::shared_ptr<void>&) -> const uint8_t* {
    return nullptr;
  };
  EXPECT_FALSE(LoadTiff(kLibtiff + "quad-lzw-compat.tiff", dib, failing));
}

TEST(TiffRead, EmptyAndForeignStreams) {
  // The streams are: empty, a BMP signature, a little-endian TIFF header whose first directory
  // offset is 0, and one whose offset points past the end.
  for (const std::vector<uint8_t>& bytes :
       {std::vector<uint8_t>{}, std::vector<uint8_t>{'B', 'M', 0, 0, 0, 0, 0, 0},
        std::vector<uint8_t>{'I', 'I', 42, 0, 0, 0, 0, 0},          // no directory
        std::vector<uint8_t>{'I', 'I', 42, 0, 0xF0, 0xFF, 0, 0}}) {  // directory outside the stream
    TOXMemoryStream s(bytes);
    gfx::TDib dib;
    TIOParamsVals params;
    TProgressRec progress;
    // Pages starts at -1, so the check below shows the reader itself wrote 0.
    int pages = -1;
    TIFFReadStream(&dib, s, pages, true, nullptr, false, progress, &params);
    EXPECT_TRUE(progress.IsAborted());
    EXPECT_EQ(pages, 0);
  }
}

// Uncompressed bilevel strips stored white-is-zero are inverted strip by strip as they are read: every row
// once, a whole page and the rows a cut page keeps alike.
TEST(TiffRead, WhiteIsZeroStripsInvertEachRowOnce) {
  // With 1-bit samples a 16-pixel row takes 2 bytes. Ten rows in strips of 3 give 4 strips, and
  // the last strip holds one row.
  const int w = 16, h = 10, rowsPerStrip = 3, strips = 4;
  std::vector<uint8_t> b(8, 0);
  // Writes the low n bytes of v little-endian at offset at, growing the buffer with zeros as
  // needed.
  auto put = [&](size_t at, uint32_t v, int n) {
    if (b.size() < at + size_t(n)) b.resize(at + size_t(n), 0);
    for (int i = 0; i < n; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // 'II' marks little-endian byte order, 42 is the TIFF magic number, and the first directory
  // starts at offset 8.
  b[0] = b[1] = 'I', b[2] = 42;
  put(4, 8, 4);
  const int entries = 9;
  // The directory takes a 2-byte count, 9 entries of 12 bytes and a 4-byte next offset. So offsets
  // = 8+2+108+4 = 122, counts = 122+16 = 138, and the rows start at data = 154.
  const size_t offsets = 8 + 2 + entries * 12 + 4, counts = offsets + 4 * strips, data = counts + 4 * strips;
  put(8, entries, 2);
  // The tags are: width, length, 1 bit per sample, compression 1 (none), photometric 0 (white is
  // zero), strip offsets, 1 sample, rows per strip, and strip byte counts. Type 3 is SHORT and
  // type 4 is LONG.
  const uint32_t table[entries][4] = {{256, 3, 1, w}, {257, 3, 1, h},  {258, 3, 1, 1},
                                      {259, 3, 1, 1}, {262, 3, 1, 0},  {273, 4, strips, uint32_t(offsets)},
                                      {277, 3, 1, 1}, {278, 3, 1, rowsPerStrip}, {279, 4, strips, uint32_t(counts)}};
  for (int i = 0; i < entries; ++i) {
    const size_t e = 10 + size_t(i) * 12;
    put(e, table[i][0], 2), put(e + 2, table[i][1], 2), put(e + 4, table[i][2], 4);
    // A SHORT value fills 2 bytes of the 4-byte value field and a LONG fills all 4. Both strip
    // tables are stored out of line.
    put(e + 8, table[i][3], table[i][1] == 3 ? 2 : 4);
  }
  for (int k = 0; k < strips; ++k) {
    put(offsets + size_t(k) * 4, uint32_t(data + size_t(k) * rowsPerStrip * 2), 4);
    // The byte counts come out as 6, 6, 6 and 2, because the fourth strip holds the single row
    // left.
    put(counts + size_t(k) * 4, uint32_t(std::min(rowsPerStrip, h - k * rowsPerStrip) * 2), 4);
  }
  // Each of the 20 row bytes gets a distinct pattern, truncated to 8 bits, so a row read twice or
  // inverted twice would show.
  for (int i = 0; i < h * 2; ++i) put(data + size_t(i), uint32_t(i * 37 + 5), 1);
  TempDir dir;
  for (const int keep : {h, 7}) {  // the whole page, and one cut inside its third strip
    SCOPED_TRACE(keep);
    // With keep = 7 the file ends at data+14. The third strip, rows 6 to 8 at bytes 12 to 17, is
    // then incomplete, and only the first two strips are whole.
    std::vector<uint8_t> file(b.begin(), b.begin() + long(data + size_t(keep) * 2));
    WriteFile(dir / "bw.tif", file);
    gfx::TDib dib;
    TIOParamsVals params;
    // The load counts as a success only for the whole page. The cut copy must still deliver a
    // 1-bit picture.
    EXPECT_EQ(LoadTiff(dir / "bw.tif", dib, params), keep == h);
    ASSERT_EQ(dib.PixelFormat(), gfx::TPixelFormat::pf1bit);
    // Only rows 0 to 5 are checked; they belong to the two whole strips. Each byte must be the
    // stored byte inverted exactly once; inverting it twice would give back the raw byte.
    for (int y = 0; y < std::min(keep, 6); ++y)
      for (int i = 0; i < 2; ++i) EXPECT_EQ(dib.ScanLine(y)[i], uint8_t(~((y * 2 + i) * 37 + 5))) << y;
  }
}
