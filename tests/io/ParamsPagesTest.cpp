// The parameters dialog's plain rules: page selection, colour lists, writer ranges, the preview, the hook.
#include <gtest/gtest.h>

#include <climits>

#include "imaging/io/oxio.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/io/oxparamspreview.h"
#include "tests/io/CodecTestUtil.h"

using namespace ox;
using namespace codectest;

// SelectedPages gives one flag per page, and this lambda writes them as a string of '1' and '0' in
// page order, so each expectation below reads as a bit pattern; the ninth place in the patterns is
// the JXL page.
TEST(ParamsPages, SelectionByFlagsAndFileType) {
  auto shown = [](int flags, TOXFileFormat type) {
    std::string s;
    const auto pages = SelectedPages(flags, type);
    for (int i = 0; i < kParamsPageCount; ++i) s += pages[i] ? '1' : '0';
    return s;
  };
  // The newer formats' pages come only with their writers.
  auto writable = [](TOXFileFormat f) {
    const TOXFileFormatInfo* rec = FindFormatById(f);
    return rec && rec->WriteProc ? '1' : '0';
  };
  const char webp = writable(oxffWebP), jxl = writable(oxffJXL);
  // With every flag, the first seven pages are always shown and the last two follow the writers
  // found above.
  EXPECT_EQ(shown(ppfAllPages, oxffUnknown), std::string("1111111") + webp + jxl);
  // The file-type flag alone shows nothing for a type with no page, whether the type is unknown
  // or, like ICO, has no page.
  EXPECT_EQ(shown(ppfFileTypePage, oxffUnknown), "000000000");
  EXPECT_EQ(shown(ppfFileTypePage, oxffICO), "000000000");
  EXPECT_EQ(shown(ppfFileTypePage, oxffTIFF), "010000000");
  // Flags add as well as they OR: the PNG page comes from the file type and the JPEG page from its
  // own flag, which gives two '1's.
  EXPECT_EQ(shown(ppfFileTypePage + ppfJPEG, oxffPNG), "100001000");
  EXPECT_EQ(shown(ppfTGA | ppfPCX, oxffJPEG), "000010100");
  EXPECT_EQ(shown(ppfFileTypePage, oxffJXL), std::string("00000000") + jxl);
  EXPECT_EQ(shown(ppfWebP, oxffUnknown), std::string("0000000") + webp + '0');
  // Formats that are read but never written have no page.
  EXPECT_EQ(PageOfFormat(oxffHEIF), -1);
  EXPECT_EQ(PageOfFormat(oxffJXL), jxl == '1' ? ppgJXL : -1);
  // A save's name finds the page of the format it writes, built in or registered.
  const struct { const char* ext; int page; } names[] = {
      {".jpeg", ppgJPEG}, {".fax", ppgTIFF}, {".jxl", jxl == '1' ? ppgJXL : -1}, {".webp", webp == '1' ? ppgWebP : -1},
      {".ppm", -1},       {".ico", -1},      {".heic", -1},                        {"", -1}};
  // The stream label puts the failing extension into the message.
  for (const auto& n : names) EXPECT_EQ(PageOfExtension(n.ext), n.page) << n.ext;
}

TEST(ParamsPages, ColourListsBothWays) {
  struct TCase {
    TParamsPage page;
    int index, photometric;
    TColourDepth written;
  };
  // Each case is a page, a list item, a photometric value and the depth that item writes; the {3,
  // 8} passed below is the depth the picture has now. TIFF item 0 writes different depths for
  // photometric 2 and 5.
  const TCase cases[] = {
      {ppgTIFF, 0, 2, {1, 1}}, {ppgTIFF, 3, 2, {1, 16}}, {ppgTIFF, 4, 2, {3, 8}}, {ppgTIFF, 0, 5, {4, 8}},
      {ppgGIF, 3, 0, {3, 4}},  {ppgBMP, 3, 0, {3, 5}},   {ppgBMP, 5, 0, {3, 8}},  {ppgPCX, 3, 0, {3, 8}},
      {ppgPNG, 1, 0, {1, 8}},  {ppgTGA, 0, 0, {1, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " item " << c.index);
    EXPECT_EQ(DepthOfColourItem(c.page, c.index, c.photometric, {3, 8}), c.written);
  }
  // Reading: depths a list cannot show leave it where it was.
  EXPECT_EQ(ColourItemOfDepth(ppgTIFF, {1, 3}, 0), 1);
  EXPECT_EQ(ColourItemOfDepth(ppgTIFF, {4, 8}, 2), 2);
  EXPECT_EQ(ColourItemOfDepth(ppgBMP, {3, 16}, 1), 1);
  // A round trip with the table above: BMP item 3 writes {3, 5}, and {3, 5} reads back as item 3.
  EXPECT_EQ(ColourItemOfDepth(ppgBMP, {3, 5}, 0), 3);
  EXPECT_EQ(ColourItemOfDepth(ppgPCX, {3, 1}, 0), 3);
  EXPECT_EQ(ColourItemOfDepth(ppgPNG, {4, 8}, 0), 2);
  EXPECT_EQ(ColourItemOfDepth(ppgGIF, {1, 12}, 5), 5);
}

// ColourCount takes bits per sample, then samples, and returns 2 to the power bits × samples in 64
// bits, e.g. 8 × 3 = 24 gives 16777216, while 16 × 4 = 64 bits saturates at INT64_MAX.
TEST(ParamsPages, ColourCountDoesNotOverflow) {
  EXPECT_EQ(ColourCount(1, 1), 2);
  EXPECT_EQ(ColourCount(8, 1), 256);
  EXPECT_EQ(ColourCount(8, 3), int64_t(1) << 24);
  EXPECT_EQ(ColourCount(8, 4), int64_t(1) << 32);  // wrapped to 0 in 32 bits, and counted as a palette
  EXPECT_EQ(ColourCount(16, 4), INT64_MAX);
  EXPECT_GT(ColourCount(8, 4), 256);
}

TEST(ParamsPages, ValuesOutsideTheWritersRangesAreBroughtIn) {
  TIOParamsData p;
  p.JpegQuality = 0;
  p.PngCompressionLevel = 12;
  p.JpegSmoothing = -3;
  p.GifDelayTime = 70000;
  p.TiffCompression = 9;
  p.PngFilter = 5;  // the library's own choice: a value of its own, kept
  p.WebpMethod = 7;
  p.JxlDistance = 0;  // lossless is its own switch, never a distance of 0
  p.JxlEffort = 0;
  // Each field out of range moves to the nearest end of its writer's range: 0 to 1, 12 to 9, -3 to
  // 0, 70000 to 65535, 9 to 8, 7 to 6, and the JXL fields up to their minimum constants.
  ClampWriterRanges(p);
  EXPECT_EQ(p.JpegQuality, 1);
  EXPECT_EQ(p.PngCompressionLevel, 9);
  EXPECT_EQ(p.JpegSmoothing, 0);
  EXPECT_EQ(p.GifDelayTime, 65535);
  EXPECT_EQ(p.TiffCompression, 8);
  EXPECT_EQ(p.PngFilter, 5);
  EXPECT_EQ(p.WebpMethod, 6);
  EXPECT_EQ(p.JxlDistance, kJxlDistanceMin);
  EXPECT_EQ(p.JxlEffort, kJxlEffortMin);
  // The upper side of the quality range: 101 comes down to 100.
  p.JpegQuality = 101;
  ClampWriterRanges(p);
  EXPECT_EQ(p.JpegQuality, 100);
}

TEST(ParamsPreview, SmallPicturesWholeLargeOnesTheirCentre) {
  EXPECT_EQ(UncompressedSize(100, 10, true), 160);
  EXPECT_EQ(UncompressedSize(3, 2, false), 24);

  gfx::TDib small = TestPicture(40, 30);
  // A picture below the crop size goes to the preview whole.
  EXPECT_EQ(PreviewRegion(small).Width(), 40);

  gfx::TDib large(2000, 1000, gfx::TPixelFormat::pf24bit);
  large.SetPixelColor(1000, 500, gfx::RGBColor(9, 8, 7));
  // A large picture is cut to its centre. The left edge is at (2000 - kPreviewCropWidth) / 2, so
  // the marked pixel at (1000, 500) must appear at that offset inside the region.
  gfx::TDib region = PreviewRegion(large);
  ASSERT_EQ(region.Width(), kPreviewCropWidth);
  ASSERT_EQ(region.Height(), kPreviewCropHeight);
  EXPECT_EQ(region.GetPixelColor(1000 - (2000 - kPreviewCropWidth) / 2, 500 - (1000 - kPreviewCropHeight) / 2),
            gfx::RGBColor(9, 8, 7));

  TIOParamsVals p;
  p.PngCompressionLevel = 1;
  gfx::TDib result;
  // The full size is passed beside the cropped region. Estimated is true here, where the encoder
  // saw only a crop, and false below, where it sees the whole picture.
  TPreviewResult r = RunParamsPreview(region, 2000, 1000, oxffPNG, p, result);
  EXPECT_TRUE(r.Estimated);
  EXPECT_FALSE(r.Aborted);
  EXPECT_EQ(result.Width(), kPreviewCropWidth);
}

// The preview is what the writer makes of the picture: the same bytes, decoded the same way.
TEST(ParamsPreview, EqualsTheWritersOutput) {
  gfx::TDib picture = TestPicture(37, 23);
  struct TCase {
    TOXFileFormat format;
    std::function<void(TIOParamsVals&)> set;
  };
  const TCase cases[] = {
      {oxffJPEG, [](TIOParamsVals& p) { p.JpegQuality = 20; }},
      {oxffGIF, [](TIOParamsVals& p) { p.SamplesPerPixel = 1; p.BitsPerSample = 3; }},
      {oxffTIFF, [](TIOParamsVals& p) { p.TiffCompression = 5; p.SamplesPerPixel = 1; p.BitsPerSample = 4; }},
      {oxffBMP, [](TIOParamsVals& p) { p.SamplesPerPixel = 3; p.BitsPerSample = 5; }},
      {oxffPNG, [](TIOParamsVals& p) { p.SamplesPerPixel = 1; p.BitsPerSample = 1; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.format);
    TIOParamsVals params;
    c.set(params);
    gfx::TDib preview;
    // The preview runs first. The lines after it then save and load the same picture with the same
    // settings through TOrvexIO, so that the two results can be compared.
    TPreviewResult r = RunParamsPreview(picture, picture.Width(), picture.Height(), c.format, params, preview);

    gfx::TDib source = picture, decoded;
    TOrvexIO writer, reader;
    // The settings are applied to the writer's own parameters as well, or the writer would use its
    // defaults.
    c.set(writer.Params);
    writer.SetAttachedBitmap(&source);
    TOXMemoryStream stream;
    writer.SaveToStreamFormat(stream, c.format);
    ASSERT_FALSE(writer.Aborted);
    // The byte count the preview reports must equal the real file's size.
    EXPECT_EQ(r.EncodedBytes, stream.Size());
    EXPECT_FALSE(r.Estimated);
    stream.SetPosition(0);
    reader.SetAttachedBitmap(&decoded);
    reader.LoadFromStreamFormat(stream, c.format);
    ASSERT_FALSE(reader.Aborted);
    // The pixels must match exactly, even at JPEG quality 20.
    EXPECT_EQ(MaxDiff(FromDib(preview), FromDib(decoded)), 0);
    // The palette pickers offer what a palette file holds, and nothing from a deeper one.
    if (c.format == oxffGIF) {
      // One sample of 3 bits gives 2^3 = 8 colours, and the preview writes that count back into
      // params.
      EXPECT_EQ(params.ColorMapCount, 8);
    }
    // BMP at 3 × 5 = 15 bits gives 32768 colours, over 256, so no colour map may be left in the
    // parameters.
    if (ColourCount(params.BitsPerSample, params.SamplesPerPixel) > 256) {
      EXPECT_TRUE(params.ColorMap.empty());
    }
  }
}

TEST(ParamsDialogHook, ShownOnlyWithAPictureAndTheHook) {
  // The hook is a global, so the destructor clears it at scope exit and later tests do not call
  // this lambda.
  struct TRestore {
    ~TRestore() { ParamsDialogHook = nullptr; }
  } restore;
  TOrvexIO io;
  int calls = 0;
  EXPECT_FALSE(io.ShowParamsDialog(ppfAllPages));  // no picture, no hook
  // The hook returns true only for ppfJPEG, so the results below show that ShowParamsDialog passes
  // the hook's answer on.
  ParamsDialogHook = [&](TOrvexIO& sender, int pages) {
    ++calls;
    EXPECT_EQ(sender.Bitmap()->PixelFormat(), gfx::TPixelFormat::pf24bit);
    return pages == ppfJPEG;
  };
  // A hook without an attached picture still gives false, and the hook is never called.
  EXPECT_FALSE(io.ShowParamsDialog(ppfAllPages));
  EXPECT_EQ(calls, 0);
  // The picture is 8-bit, but the hook asserts 24-bit: the bitmap is converted before the hook
  // sees it, and stays converted afterwards.
  gfx::TDib dib(4, 4, gfx::TPixelFormat::pf8bit);
  io.SetAttachedBitmap(&dib);
  EXPECT_TRUE(io.ShowParamsDialog(ppfJPEG));
  EXPECT_FALSE(io.ShowParamsDialog(ppfPNG));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(dib.PixelFormat(), gfx::TPixelFormat::pf24bit);  // the two depths the dialog shows
}
