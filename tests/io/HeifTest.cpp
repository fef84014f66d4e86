// HEIF/HEIC and AVIF: files from heif-enc and avifenc against heif-convert and avifdec, depth reduction, the
// rotation boxes, colour profiles, damaged files.
#include <gtest/gtest.h>

#include "imaging/io/HEIFCoded.h"
#include "imaging/io/oxio.h"
#include "platform/colour/ColourTransform.h"
#include "tests/io/ModernCodecTestUtil.h"

using namespace ox;
using namespace codectest;
using namespace moderntest;

namespace {

// Colours, a gradient and an alpha ramp across; written as PNG for the encoders.
void WriteSource(const std::string& path, int w, int h, bool alpha, bool smooth = false) {
  gfx::TDib pic = smooth ? SmoothPicture(w, h) : TestPicture(w, h);
  TOXMask mask;
  mask.Allocate(w, h, 8);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) mask.Row(y)[x] = uint8_t(255 - x * 200 / w);
  TOXFileStream out(path, fmCreate);
  TIOParamsVals p;
  TProgressRec progress;
  RunCodecWrite(*BuiltInCodec(oxffPNG), oxffPNG, out, pic, p, progress, alpha ? &mask : nullptr);
}

class Heif : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Codec(oxffHEIF) || !Codec(oxffAVIF)) GTEST_SKIP() << "built without libheif";
  }
  TTempDir dir;
  std::string Path(const std::string& name) const { return dir / name; }
  bool Run(const std::string& command) {
    bool ok = false;
    Shell(command, &ok);
    return ok;
  }
  void ExpectAlphaEqual(const TDecoded& a, const TDecoded& b, int tolerance) {
    ASSERT_EQ(a.dib.Width(), b.dib.Width());
    int worst = 0;
    for (int y = 0; y < a.dib.Height(); ++y)
      for (int x = 0; x < a.dib.Width(); ++x) worst = std::max(worst, std::abs(a.mask.GetPixel(x, y) - b.mask.GetPixel(x, y)));
    EXPECT_LE(worst, tolerance);
  }
};

TEST_F(Heif, AvifFromAvifencReadsAsAvifdecShowsIt) {
  if (!HaveTool("avifenc") || !HaveTool("avifdec")) GTEST_SKIP() << "avifenc/avifdec missing (libavif-bin)";
  WriteSource(Path("src.png"), 40, 24, true);
  WriteSource(Path("smooth.png"), 40, 24, true, true);
  // Lossless 8 bits is exact; 10 and 12 bits come back within one level of rounding. Lossy 4:2:0 (of gradients):
  // near the source on average.
  struct Case { const char* options; int tolerance; } cases[] = {{"-l", 0}, {"-l -d 10", 1}, {"-l -d 12", 1},
                                                                 {"--min 20 --max 30 -y 420", 3}};
  for (const auto& c : cases) {
    const bool lossy = c.options[1] != 'l';
    const std::string src = Path(lossy ? "smooth.png" : "src.png");
    const TDecoded source = ReadPng(src);
    ASSERT_TRUE(Run(std::string("avifenc ") + c.options + " " + src + " " + Path("a.avif"))) << c.options;
    ASSERT_TRUE(Run("avifdec -d 8 " + Path("a.avif") + " " + Path("dec.png")));
    const auto file = ReadFile(Path("a.avif"));
    TOXMemoryStream s(file);
    EXPECT_EQ(DetectStreamFormat(s), oxffAVIF);
    const TDecoded d = Decode(oxffAVIF, file);
    ASSERT_FALSE(d.aborted) << d.failure.Text;
    EXPECT_EQ(d.params.SamplesPerPixel, 4);
    if (lossy) {
      // Each library converts the 4:2:0 colours its own way: the two agree within two levels on average.
      EXPECT_LE(MeanDiff(FromDib(d.dib), FromDib(source.dib)), c.tolerance);
      EXPECT_LE(MeanDiff(FromDib(d.dib), FromDib(ReadPng(Path("dec.png")).dib)), 2);
      continue;
    }
    EXPECT_LE(MaxDiff(FromDib(d.dib), FromDib(source.dib)), c.tolerance) << c.options;
    ExpectAlphaEqual(d, source, c.tolerance);
    // avifdec rounds 10 and 12 bits to 8 as we do.
    EXPECT_EQ(FromDib(d.dib), FromDib(ReadPng(Path("dec.png")).dib)) << c.options;
  }
}

TEST_F(Heif, HeicFromHeifEncReadsAsHeifConvertShowsIt) {
  if (!HaveTool("heif-enc") || !HaveTool("heif-convert")) GTEST_SKIP() << "heif-enc/heif-convert missing (libheif-examples)";
  for (bool alpha : {false, true}) {
    // Sides that are no whole number of coding blocks.
    WriteSource(Path("src.png"), 61, 45, alpha);
    ASSERT_TRUE(Run("heif-enc -q 80 " + Path("src.png") + " -o " + Path("h.heic")));
    ASSERT_TRUE(Run("heif-convert " + Path("h.heic") + " " + Path("dec.png")));
    const auto file = ReadFile(Path("h.heic"));
    TOXMemoryStream s(file);
    EXPECT_EQ(DetectStreamFormat(s), oxffHEIF);
    const THeifDeclaredSizes sizes = ReadHeifDeclaredSizes(file.data(), file.size());
    // The encoder pads the image box too and crops with a clean aperture; the coded picture holds the image.
    EXPECT_GE(sizes.ImageWidth, 61);
    EXPECT_GE(sizes.ImageHeight, 45);
    EXPECT_GE(sizes.CodedWidth, 61);
    EXPECT_GE(sizes.CodedHeight, 45);
    EXPECT_TRUE(HeifCodedSizesPlausible(sizes));
    const TDecoded d = Decode(oxffHEIF, file);
    ASSERT_FALSE(d.aborted) << d.failure.Text;
    const TDecoded tool = ReadPng(Path("dec.png"));
    EXPECT_EQ(FromDib(d.dib), FromDib(tool.dib)) << alpha;
    EXPECT_EQ(d.params.SamplesPerPixel, alpha ? 4 : 3);
    EXPECT_EQ(d.mask.Full, !alpha);
    // The lossy picture stays near its source.
    EXPECT_LE(MaxDiff(FromDib(d.dib), FromDib(ReadPng(Path("src.png")).dib)), 80);
  }
}

TEST_F(Heif, RotationBoxesTurnThePictureAndProfilesAreKept) {
  if (!HaveTool("avifenc")) GTEST_SKIP() << "avifenc missing (libavif-bin)";
  WriteSource(Path("src.png"), 30, 20, false);
  const TDecoded source = ReadPng(Path("src.png"));
  const std::vector<uint8_t> icc = {0, 0, 0, 16, 'n', 'o', 't', ' ', 'r', 'e', 'a', 'l', 1, 2, 3, 4};
  WriteFile(Path("p.icc"), icc);
  // irot 1: a quarter turn anti-clockwise; stored (x, y) shows at (y, width - 1 - x).
  ASSERT_TRUE(Run("avifenc -l --irot 1 --icc " + Path("p.icc") + " " + Path("src.png") + " " + Path("r.avif")));
  gfx::TDib dib;
  TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.LoadFromFile(Path("r.avif"));
  ASSERT_FALSE(io.Aborted) << io.Failure.Text;
  ASSERT_EQ(dib.Width(), 20);
  ASSERT_EQ(dib.Height(), 30);
  for (auto [x, y] : {std::pair{0, 0}, {29, 0}, {0, 19}, {17, 5}})
    EXPECT_EQ(dib.GetPixelColor(y, 29 - x), source.dib.GetPixelColor(x, y)) << x << "," << y;
  EXPECT_EQ(io.Params.ExifOrientation, 1);  // turned by the boxes, not again by EXIF
  EXPECT_EQ(io.Params.IccProfile, icc);
  // nclx: sRGB gives no profile, Display P3 primaries one made from them (with colour management).
  ASSERT_TRUE(Run("avifenc -l --cicp 1/13/0 " + Path("src.png") + " " + Path("s.avif")));
  EXPECT_TRUE(Decode(oxffAVIF, ReadFile(Path("s.avif")), true).params.IccProfile.empty());
  ASSERT_TRUE(Run("avifenc --cicp 12/4/1 " + Path("src.png") + " " + Path("p3.avif")));
  EXPECT_EQ(Decode(oxffAVIF, ReadFile(Path("p3.avif")), true).params.IccProfile.empty(),
            !platform::ColourManagementBuilt());
}

// A phone's HEIC carries its EXIF orientation beside the boxes (or, from an older encoder, instead of them):
// the boxes alone turn the picture, once, when it opens and when it is saved again as a JPEG.
TEST_F(Heif, AnExifOrientationBesideTheBoxesTurnsNothingAgain) {
  if (!HaveTool("avifenc") || !HaveTool("heif-enc") || !HaveTool("exiftool") || !HaveTool("convert"))
    GTEST_SKIP() << "avifenc, heif-enc, exiftool or ImageMagick missing";
  WriteSource(Path("src.png"), 30, 20, false);
  // Orientation 6 (turn a quarter clockwise) in a little-endian EXIF block of one entry.
  WriteFile(Path("exif.bin"),
            std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 0});
  ASSERT_TRUE(Run("avifenc -l --irot 1 --exif " + Path("exif.bin") + " " + Path("src.png") + " " + Path("r.avif")));
  ASSERT_TRUE(Run("convert " + Path("src.png") + " " + Path("src.jpg") + " && exiftool -q -overwrite_original " +
                  "-Orientation#=6 " + Path("src.jpg") + " && heif-enc -q 90 " + Path("src.jpg") + " -o " +
                  Path("e.heic")));
  // The AVIF's box turns it a quarter anti-clockwise; the HEIC has no box and stays as stored.
  struct Case { const char* file; int width, height; } cases[] = {{"r.avif", 20, 30}, {"e.heic", 30, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EQ(Decode(c.file[0] == 'r' ? oxffAVIF : oxffHEIF, ReadFile(Path(c.file)), true).params.ExifOrientation, 1);
    gfx::TDib dib;
    TOrvexIO io;
    io.SetAttachedBitmap(&dib);
    ASSERT_TRUE(io.OrientsLoads());
    io.LoadFromFile(Path(c.file));
    ASSERT_FALSE(io.Aborted) << io.Failure.Text;
    EXPECT_EQ(dib.Width(), c.width);
    EXPECT_EQ(dib.Height(), c.height);
    io.SaveToFile(Path("again.jpg"));
    ASSERT_FALSE(io.Aborted) << io.Failure.Text;
    gfx::TDib back;
    TOrvexIO reader;
    reader.SetAttachedBitmap(&back);
    reader.LoadFromFile(Path("again.jpg"));
    EXPECT_EQ(back.Width(), c.width);
    EXPECT_EQ(back.Height(), c.height);
  }
}

// The thumbnails' reduced read takes the file's own thumbnail when it covers the size asked for.
TEST_F(Heif, AReducedReadTakesTheFilesThumbnailWhenItCovers) {
  if (!HaveTool("heif-enc")) GTEST_SKIP() << "heif-enc missing (libheif-examples)";
  WriteSource(Path("src.png"), 160, 120, false, true);
  ASSERT_TRUE(Run("heif-enc -q 90 -t 64 " + Path("src.png") + " -o " + Path("t.heic")));
  const auto file = ReadFile(Path("t.heic"));
  struct Case { int wantW, wantH, scaleMode, width, height; } cases[] = {
      {40, 30, 0, 64, 48}, {64, 48, 0, 64, 48}, {100, 75, 0, 160, 120}, {40, 30, 1, 160, 120}};
  for (const auto& c : cases) {
    TDecoded d;
    d.params.JpegScaleMode = uint8_t(c.scaleMode);
    d.params.Width = c.wantW, d.params.Height = c.wantH;
    TOXMemoryStream s(file);
    TProgressRec progress;
    TReadCall call{s, &d.dib, d.params, progress};
    call.AlphaMask = &d.mask;
    RunCodecRead(*Codec(oxffHEIF), oxffHEIF, call);
    ASSERT_FALSE(progress.IsAborted()) << c.wantW;
    EXPECT_EQ(d.dib.Width(), c.width) << c.wantW << " mode " << c.scaleMode;
    EXPECT_EQ(d.dib.Height(), c.height) << c.wantW << " mode " << c.scaleMode;
    // The thumbnail is the same picture, smaller: its centre has the source's colour there.
    const TDecoded source = ReadPng(Path("src.png"));
    const gfx::TColor a = d.dib.GetPixelColor(c.width / 2, c.height / 2), b = source.dib.GetPixelColor(80, 60);
    int diff = 0;
    for (int shift : {0, 8, 16}) diff += std::abs(int((a >> shift) & 255) - int((b >> shift) & 255));
    EXPECT_LE(diff, 24) << c.wantW;
  }
}

TEST_F(Heif, DamagedFilesEndWithAReason) {
  if (!HaveTool("avifenc")) GTEST_SKIP() << "avifenc missing (libavif-bin)";
  WriteSource(Path("src.png"), 30, 20, true);
  ASSERT_TRUE(Run("avifenc " + Path("src.png") + " " + Path("a.avif")));
  const auto file = ReadFile(Path("a.avif"));
  std::vector<uint8_t> cut(file.begin(), file.begin() + long(file.size() * 2 / 3));
  std::vector<uint8_t> zeroBox = file;
  zeroBox[32] = zeroBox[33] = zeroBox[34] = 0, zeroBox[35] = 8;  // the meta box after the file type box: empty
  std::vector<uint8_t> ftypOnly(file.begin(), file.begin() + 32);
  for (const auto& bad : {cut, zeroBox, ftypOnly, std::vector<uint8_t>{}}) {
    const TDecoded d = Decode(oxffAVIF, bad);
    EXPECT_TRUE(d.aborted);
    EXPECT_EQ(d.failure.Text.rfind("AVIF: ", 0), 0u) << d.failure.Text;
  }
}

}  // namespace
