// TIFF pages generated with Debian's tools (tiffcp, pnmtotiff) read back, and our writer's files read by libtiff.
#include <gtest/gtest.h>

#include <cstring>

#include "TiffTestUtil.h"
#include "imaging/io/TIFFDir.h"
#include "imaging/io/TIFFFilt.h"
#include "imaging/io/TIFFLzw.h"
#include "imaging/model/oxthreadpool.h"

using namespace ox;
using namespace tifftest;

namespace {

// Smooth colour ramps with a little deterministic noise, so that every coder has runs and literals.
Picture Pattern(int w, int h, bool gray) {
  // Each red value ramps across x with 0 to 6 of noise. The noise is taken from bits 16 and up of
  // a linear congruential seed, so every run produces the same picture.
  Picture p;
  p.w = w, p.h = h;
  p.rgb.resize(size_t(w) * h * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const int noise = (seed >> 16) % 7;
      uint8_t* d = p.rgb.data() + (size_t(y) * w + x) * 3;
      d[0] = uint8_t(x * 255 / w + noise);
      // For a gray picture all three channels copy red, which lets a P5 file hold the same
      // picture.
      d[1] = uint8_t(gray ? d[0] : y * 255 / h);
      // Blue follows the diagonal, and every 13th column jumps by 100 to break up runs.
      d[2] = uint8_t(gray ? d[0] : (x + y) * 2 + (x % 13 == 0 ? 100 : 0));
    }
  return p;
}

// Text-like bilevel picture: blocks, thin lines and long white runs.
Picture Bilevel(int w, int h) {
  Picture p;
  p.w = w, p.h = h;
  p.rgb.assign(size_t(w) * h * 3, 255);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A pixel is black in three cases: it lies in a staggered block pattern limited to the first
      // 17 of every 29 columns, it lies on the main diagonal, or it sits on a right-half line
      // every 23 rows.
      const bool black = ((x / 7 + y / 5) % 3 == 0 && x % 29 < 17) || x == y || (y % 23 == 0 && x > w / 2);
      if (black) std::memset(p.rgb.data() + (size_t(y) * w + x) * 3, 0, 3);
    }
  return p;
}

void WritePnm(const std::string& path, const Picture& p, char kind) {
  // The PNM header is P followed by the kind, then the width and height. Only P5 and P6 carry the
  // maximum value 255.
  std::string head = std::string("P") + kind + "\n" + std::to_string(p.w) + " " + std::to_string(p.h) + "\n";
  if (kind != '4') head += "255\n";
  std::vector<uint8_t> b(head.begin(), head.end());
  for (int y = 0; y < p.h; ++y) {
    if (kind == '4') {
      // P4 packs one bit per pixel, most significant bit first, with 1 meaning black. Each row is
      // padded to whole bytes, so a width of 203 gives 26 bytes.
      std::vector<uint8_t> row(size_t((p.w + 7) / 8), 0);
      for (int x = 0; x < p.w; ++x)
        if (p.At(x, y)[0] == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
      b.insert(b.end(), row.begin(), row.end());
    } else {
      for (int x = 0; x < p.w; ++x) {
        // P5 stores only the red channel, which is enough because gray pictures have equal
        // channels.
        if (kind == '5') b.push_back(p.At(x, y)[0]);
        else b.insert(b.end(), p.At(x, y), p.At(x, y) + 3);
      }
    }
  }
  WriteFile(path, b);
}

gfx::TDib ToDib(const Picture& p) {
  gfx::TDib dib(p.w, p.h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* s = p.At(x, y);
      uint8_t* d = dib.ScanLine(y) + x * 3;
      // The Picture holds RGB and the 24-bit dib holds BGR, so the channels are swapped on the way
      // in.
      d[0] = s[2], d[1] = s[1], d[2] = s[0];
    }
  return dib;
}

bool HaveTools() { return HaveTool("tiffcp") && HaveTool("pnmtotiff") && HaveTool("tifftopnm"); }

}  // namespace

// Each source is first written uncompressed by pnmtotiff. tiffcp then rewrites it with every
// option set: the compression and predictor, rows per strip, tiles, big-endian output,
// most-significant-bit fill order, and planar separate. Every variant must decode to the exact
// source.
TEST(TiffTools, TiffcpVariantsDecodeExactly) {
  if (!HaveTools()) GTEST_SKIP() << "libtiff-tools or netpbm missing";
  TempDir dir;
  struct Source {
    const char* name;
    Picture pic;
    char kind;
  };
  const Source sources[] = {{"rgb", Pattern(97, 61, false), '6'}, {"gray", Pattern(83, 45, true), '5'}};
  const char* options[] = {"-c none",        "-c packbits",           "-c lzw",           "-c lzw:2",
                           "-c zip",         "-c zip:2",              "-c none -r 7",     "-c lzw -r 5 -B",
                           "-c packbits -L", "-c lzw -t -w 32 -l 16", "-c none -t -w 16 -l 16 -B",
                           "-c lzw:2 -p separate", "-c none -p separate -r 9", "-c lzw -p separate -t -w 32 -l 32"};
  for (const Source& s : sources) {
    const std::string pnm = dir / (std::string(s.name) + ".pnm"), base = dir / (std::string(s.name) + ".tif");
    WritePnm(pnm, s.pic, s.kind);
    ASSERT_TRUE(ShellTo("pnmtotiff -none '" + pnm + "'", base));
    for (const char* opt : options) {
      SCOPED_TRACE(std::string(s.name) + " " + opt);
      const std::string out = dir / "variant.tif";
      ASSERT_TRUE(Shell(std::string("tiffcp ") + opt + " '" + base + "' '" + out + "'"));
      gfx::TDib dib;
      TIOParamsVals params;
      ASSERT_TRUE(LoadTiff(out, dib, params));
      EXPECT_EQ(MaxDiff(FromDib(dib), s.pic), 0);
    }
  }
}

// The 1728-wide bilevel page is rewritten with each fax and general coder. Each option is paired
// with the compression number the reader must report in the record's numbering: 0 none, 8
// PackBits, 5 LZW, 2 and 3 for the two Group 3 kinds, and 4 for Group 4.
TEST(TiffTools, FaxAndBilevelPagesDecodeBitExactly) {
  if (!HaveTools()) GTEST_SKIP() << "libtiff-tools or netpbm missing";
  TempDir dir;
  const Picture pic = Bilevel(1728, 90);
  const std::string pbm = dir / "page.pbm", base = dir / "page.tif";
  WritePnm(pbm, pic, '4');
  ASSERT_TRUE(ShellTo("pnmtotiff -miniswhite -none '" + pbm + "'", base));
  const std::pair<const char*, int> options[] = {
      {"-c none", 0},       {"-c packbits", 8},       {"-c lzw", 5},          {"-c g3", 2},
      {"-c g3:2d", 3},      {"-c g3:fill", 2},        {"-c g3:2d:fill", 3},   {"-c g4", 4},
      {"-c g4 -r 16", 4},   {"-c g3:2d -r 7 -B", 3}, {"-c g4 -f lsb2msb", 4}, {"-c g4 -r 1", 4},
      {"-c g3 -r 5 -f lsb2msb", 2}};
  for (const auto& [opt, compression] : options) {
    const std::string out = dir / "fax.tif";
    ASSERT_TRUE(Shell(std::string("tiffcp ") + opt + " '" + base + "' '" + out + "'"));
    // One worker reads strip by strip; three decode the strips at once.
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(std::string(opt) + ", threads " + std::to_string(threads));
      // The pool size holds for this iteration only, so the same file is read by one worker and
      // then by three.
      const TOXThreadPool::TScopedPool pool(threads);
      gfx::TDib dib;
      TIOParamsVals params;
      ASSERT_TRUE(LoadTiff(out, dib, params));
      EXPECT_EQ(dib.PixelFormat(), gfx::TPixelFormat::pf1bit);
      EXPECT_EQ(params.TiffCompression, compression);
      EXPECT_EQ(MaxDiff(FromDib(dib), pic), 0);
    }
  }
}

// Fax pages at both photometric values look as libtiff shows them: pnmtotiff writes black-is-zero by
// default, and tiffcp codes the 0 bits (black there) with the white run codes.
TEST(TiffTools, FaxPagesOfBothPhotometricValuesMatchLibtiff) {
  if (!HaveTools()) GTEST_SKIP() << "libtiff-tools or netpbm missing";
  TempDir dir;
  const Picture pic = Bilevel(203, 41);
  const std::string pbm = dir / "page.pbm";
  WritePnm(pbm, pic, '4');
  // With no flag pnmtotiff writes photometric 1; -miniswhite gives 0.
  const std::pair<const char*, int> sources[] = {{"", 1}, {"-miniswhite", 0}};
  for (const auto& [flag, photometric] : sources) {
    const std::string base = dir / "base.tif";
    ASSERT_TRUE(ShellTo(std::string("pnmtotiff -none ") + flag + " '" + pbm + "'", base));
    for (const char* opt : {"-c g3", "-c g3:2d", "-c g4", "-c none", "-c g4 -r 3"}) {
      const std::string out = dir / "fax.tif";
      ASSERT_TRUE(Shell(std::string("tiffcp ") + opt + " '" + base + "' '" + out + "'"));
      Picture ref;
      ASSERT_TRUE(Reference(out, dir, ref));
      // tifftopnm must reproduce the source exactly before its output is trusted as the reference
      // for our reader.
      ASSERT_EQ(MaxDiff(ref, pic), 0) << "tifftopnm disagrees with the source picture";
      for (const int threads : {1, 3}) {  // strip by strip, and the strips decoded at once
        SCOPED_TRACE(std::string(opt) + " photometric " + std::to_string(photometric) + ", threads " +
                     std::to_string(threads));
        const TOXThreadPool::TScopedPool pool(threads);
        gfx::TDib dib;
        TIOParamsVals params;
        ASSERT_TRUE(LoadTiff(out, dib, params));
        EXPECT_EQ(params.TiffPhotometric, photometric);
        EXPECT_EQ(MaxDiff(FromDib(dib), ref), 0);
      }
    }
  }
}

TEST(TiffTools, MultiPageSelection) {
  if (!HaveTools()) GTEST_SKIP() << "libtiff-tools or netpbm missing";
  TempDir dir;
  const Picture a = Pattern(40, 30, false), b = Pattern(23, 17, true);
  WritePnm(dir / "a.ppm", a, '6');
  WritePnm(dir / "b.pgm", b, '5');
  ASSERT_TRUE(ShellTo("pnmtotiff -none '" + (dir / "a.ppm") + "'", dir / "a.tif"));
  ASSERT_TRUE(ShellTo("pnmtotiff -none '" + (dir / "b.pgm") + "'", dir / "b.tif"));
  const std::string multi = dir / "multi.tif";
  // tiffcp joins the RGB page and the gray page, in that order, into one PackBits file.
  ASSERT_TRUE(Shell("tiffcp -c packbits '" + (dir / "a.tif") + "' '" + (dir / "b.tif") + "' '" + multi + "'"));
  {
    TOXFileStream s(multi, fmOpenRead);
    EXPECT_EQ(TIFFGetPageCount(s), 2);
    // Counting the pages must leave the stream back at position 0.
    EXPECT_EQ(s.Position(), 0);
  }
  gfx::TDib dib;
  TIOParamsVals params;
  // The fourth argument is a zero-based page index, so 1 selects the gray page.
  ASSERT_TRUE(LoadTiff(multi, dib, params, 1));
  EXPECT_EQ(params.TiffImageCount, 2);
  EXPECT_EQ(MaxDiff(FromDib(dib), b), 0);
  ASSERT_TRUE(LoadTiff(multi, dib, params, 0));
  EXPECT_EQ(MaxDiff(FromDib(dib), a), 0);
  // Index 3 is past the two pages and fails, yet the record still reports 2 pages.
  EXPECT_FALSE(LoadTiff(multi, dib, params, 3));
  EXPECT_EQ(params.TiffImageCount, 2);
}

namespace {

// compression and photometric use the record's numbering. wantCompressionTag is the Compression
// tag value the file must carry; for example, 8 is written as tag 32773.
struct WriteCase {
  const char* name;
  int bits, samples, compression, photometric;
  bool bilevelSource;
  int wantCompressionTag;
};

// Entries of the first directory of a file we wrote; checks their order and alignment on the way.
std::vector<TTiffEntry> WrittenDirectory(TTiffDirReader& r) {
  std::vector<TTiffEntry> entries;
  EXPECT_TRUE(r.ReadHeader());
  EXPECT_EQ(r.FirstOffset() % 2, 0u);
  EXPECT_TRUE(r.ReadDirectory(r.FirstOffset(), entries));
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].Tag, entries[i].Tag);
  for (const TTiffEntry& e : entries)
    if (int64_t(e.Count) * TiffTypeSize(e.Type) > 4) {
      EXPECT_EQ(r.U32(e.Value) % 2, 0u) << "tag " << e.Tag;
    }
  return entries;
}

}  // namespace

// For each case the writer gets DPI, a document name, a description and page numbers. tiffinfo
// must accept the file. The directory is then read back for the compression tag, XResolution 300
// and the description, and the pixels are compared with libtiff and with the source.
TEST(TiffTools, WriterFilesReadByLibtiff) {
  if (!HaveTool("tiffinfo") || !HaveTool("tifftopnm")) GTEST_SKIP() << "libtiff-tools missing";
  TempDir dir;
  const Picture colour = Pattern(75, 41, false), bilevel = Bilevel(203, 37);
  const WriteCase cases[] = {
      {"rgb none", 8, 3, 0, 2, false, 1},       {"rgb lzw", 8, 3, 5, 2, false, 5},
      {"rgb packbits", 8, 3, 8, 2, false, 32773}, {"rgb g4 falls back", 8, 3, 4, 2, false, 1},
      {"bilevel none", 1, 1, 0, 0, true, 1},    {"bilevel huffman", 1, 1, 1, 0, true, 2},
      {"bilevel g3", 1, 1, 2, 0, true, 3},      {"bilevel g3 2d", 1, 1, 3, 0, true, 3},
      {"bilevel g4", 1, 1, 4, 0, true, 4},      {"bilevel lzw", 1, 1, 5, 0, true, 5},
      {"bilevel packbits", 1, 1, 8, 0, true, 32773}, {"palette 8", 8, 1, 0, 2, false, 1},
      {"palette 4 lzw", 4, 1, 5, 2, false, 5},  {"palette 2 packbits", 2, 1, 8, 2, false, 32773},
      {"cmyk", 8, 3, 0, 5, false, 1},            {"16 bits become rgb", 16, 3, 0, 2, false, 1}};
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Picture& src = c.bilevelSource ? bilevel : colour;
    gfx::TDib dib = ToDib(src);
    // Bilevel sources are reduced to a 1-bit dib before writing.
    if (c.bilevelSource) dib.SetPixelFormat(gfx::TPixelFormat::pf1bit);
    TIOParamsVals params;
    params.BitsPerSample = c.bits;
    params.SamplesPerPixel = c.samples;
    params.TiffCompression = uint8_t(c.compression);
    params.TiffPhotometric = uint8_t(c.photometric);
    params.DpiX = 300, params.DpiY = 150;
    params.TiffDocumentName = "doc";
    params.TiffImageDescription = "a description";
    params.TiffPageNumber = 1, params.TiffPageCount = 3;
    const std::string path = dir / "written.tif";
    {
      TOXFileStream s(path, fmCreate);
      TProgressRec progress;
      // TIFFWriteStream returns 1 for a written page.
      EXPECT_EQ(TIFFWriteStream(s, dib, progress, params), 1);
      EXPECT_FALSE(progress.IsAborted());
    }
    ASSERT_TRUE(Shell("tiffinfo -D '" + path + "'"));
    TOXMemoryStream ms(ReadFile(path));
    TTiffDirReader dirReader(ms, 0);
    TTiffDirReader* r = &dirReader;
    const std::vector<TTiffEntry> entries = WrittenDirectory(dirReader);
    // Int(entry, 0) reads the entry's first value. "rgb g4 falls back" must carry tag 1, because
    // an RGB page is written uncompressed instead.
    EXPECT_EQ(r->Int(FindTag(entries, 259), 0), uint32_t(c.wantCompressionTag));
    EXPECT_EQ(r->Real(FindTag(entries, 282), 0), 300.0);
    EXPECT_EQ(r->Text(*FindTag(entries, 270)), "a description");
    // Our reader and libtiff agree on every written page, and lossless kinds give back the source.
    Picture ref;
    ASSERT_TRUE(Reference(path, dir, ref));
    gfx::TDib back;
    TIOParamsVals rp;
    ASSERT_TRUE(LoadTiff(path, back, rp));
    EXPECT_EQ(rp.TiffPageNumber, 1);
    EXPECT_EQ(rp.TiffPageCount, 3);
    EXPECT_EQ(rp.DpiY, 150);
    const Picture got = FromDib(back);
    // CMYK pages skip the libtiff comparison; they are checked against the source below with a
    // bound of 2.
    if (c.photometric != 5) {
      EXPECT_LE(MaxDiff(got, ref), 1);
    }
    // 8-bit and 16-bit RGB cases must come back exact, including the ones whose compression fell
    // back.
    if (c.samples == 3 && c.photometric == 2) {
      EXPECT_EQ(MaxDiff(got, src), 0);
    }
    if (c.bilevelSource) {
      EXPECT_EQ(MaxDiff(got, src), 0);
    }
    if (c.photometric == 5) {
      EXPECT_LE(MaxDiff(got, src), 2);
    }
    // For 2-, 4- and 8-bit single-sample pages the writer rewrites the params passed in. It sets
    // photometric 3 and a colour map of 1 << bits entries, for example 16 for 4 bits, and the
    // directory says 3 too.
    if (c.samples == 1 && c.bits > 1) {
      EXPECT_EQ(params.TiffPhotometric, 3);
      EXPECT_EQ(params.ColorMapCount, 1 << c.bits);
      EXPECT_EQ(r->Int(FindTag(entries, 262), 0), 3u);
    }
  }
}

namespace {

// An uncompressed RGB file with one strip per row, the directory and the strip tables before the rows.
std::vector<uint8_t> RowStripTiff(const Picture& p) {
  std::vector<uint8_t> b;
  auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const uint32_t h = uint32_t(p.h), rowBytes = uint32_t(p.w) * 3;
  // bps = 8+2+9*12+4 = 122. The three BitsPerSample SHORTs fill 6 bytes, so offsets = 128, counts
  // = 128+4h and data = counts+4h. For h = 70 these are 408 and 688.
  const uint32_t bps = 8 + 2 + 9 * 12 + 4, offsets = bps + 6, counts = offsets + 4 * h, data = counts + 4 * h;
  b = {'I', 'I', 42, 0};
  u32(8);
  u16(9);
  auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) { u16(tag), u16(type), u32(count), u32(value); };
  entry(256, 4, 1, uint32_t(p.w));
  entry(257, 4, 1, h);
  // Three SHORTs take 6 bytes, more than the 4-byte value field, so the entry points at offset
  // bps.
  entry(258, 3, 3, bps);
  entry(259, 3, 1, 1);
  entry(262, 3, 1, 2);
  entry(273, 4, h, offsets);
  entry(277, 3, 1, 3);
  entry(278, 4, 1, 1);
  entry(279, 4, h, counts);
  u32(0);
  // The three 8s are written at offset 122, just after the next-directory offset of 0.
  u16(8), u16(8), u16(8);
  // Each row is its own strip of w*3 bytes, laid out back to back after the tables.
  for (uint32_t y = 0; y < h; ++y) u32(data + y * rowBytes);
  for (uint32_t y = 0; y < h; ++y) u32(rowBytes);
  b.insert(b.end(), p.rgb.begin(), p.rgb.end());
  return b;
}

}  // namespace

// Uncompressed rows go out a block at a time, and strips of one row each come in a block of strips at a time:
// a picture of several blocks (the last one short) comes back whole through libtiff and through our reader,
// and a copy cut inside a row of the second block gives the rows before that row.
TEST(TiffTools, UncompressedRowsAcrossBlocks) {
  if (!HaveTool("tifftopnm")) GTEST_SKIP() << "libtiff-tools missing";
  TempDir dir;
  // A width of 3001 gives 9003-byte rows, and 70 rows span several blocks with the last one short.
  const int w = 3001, h = 70, cutRow = 40;
  const Picture src = Pattern(w, h, false);
  const std::string path = dir / "blocks.tif", rowStrips = dir / "rows.tif";
  {
    TOXFileStream s(path, fmCreate);
    TProgressRec progress;
    TIOParamsVals params;
    params.BitsPerSample = 8;
    params.SamplesPerPixel = 3;
    EXPECT_EQ(TIFFWriteStream(s, ToDib(src), progress, params), 1);
  }
  Picture ref;
  ASSERT_TRUE(Reference(path, dir, ref));
  EXPECT_EQ(MaxDiff(ref, src), 0);
  WriteFile(rowStrips, RowStripTiff(src));
  for (const std::string& file : {path, rowStrips}) {
    SCOPED_TRACE(file);
    gfx::TDib back;
    TIOParamsVals rp;
    ASSERT_TRUE(LoadTiff(file, back, rp));
    EXPECT_EQ(MaxDiff(FromDib(back), src), 0);
  }

  // A file whose directory comes first, cut inside row 40: the rows before it are delivered.
  std::vector<uint8_t> bytes = RowStripTiff(src);
  // The pixel rows are the tail of the buffer, so their start is the size minus w*3*h.
  const size_t dataStart = bytes.size() - size_t(w) * 3 * h;
  // The buffer ends 100 bytes into row 40, so rows 0 to 39 are whole.
  bytes.resize(dataStart + size_t(w) * 3 * cutRow + 100);
  TOXMemoryStream cut(bytes);
  gfx::TDib part;
  TIOParamsVals cp;
  TProgressRec progress;
  int pages = 0;
  TIFFReadStream(&part, cut, pages, true, nullptr, false, progress, &cp);
  // The cut read is marked partial and must deliver exactly the 40 whole rows.
  EXPECT_TRUE(progress.PartialPicture());
  EXPECT_EQ(progress.RowsDelivered, cutRow);
  const Picture got = FromDib(part);
  for (int y = 0; y < cutRow; ++y)
    EXPECT_EQ(std::memcmp(got.At(0, y), src.At(0, y), size_t(w) * 3), 0) << "row " << y;
}

TEST(TiffTools, WriterWithoutLzwEncoderWritesUncompressed) {
  // With NoLzwCoders in scope, a request for LZW (5) is written with Compression tag 1 and no
  // Predictor tag (317).
  NoLzwCoders none;
  const Picture colour = Pattern(20, 10, false);
  gfx::TDib dib = ToDib(colour);
  TIOParamsVals params;
  params.TiffCompression = 5;
  TOXMemoryStream s;
  TProgressRec progress;
  ASSERT_EQ(TIFFWriteStream(s, dib, progress, params), 1);
  s.SetPosition(0);
  TTiffDirReader r(s, 0);
  ASSERT_TRUE(r.ReadHeader());
  std::vector<TTiffEntry> entries;
  ASSERT_TRUE(r.ReadDirectory(r.FirstOffset(), entries));
  EXPECT_EQ(r.Int(FindTag(entries, 259), 0), 1u);
  EXPECT_EQ(FindTag(entries, 317), nullptr);
  // Round trip through our own reader, Lab included.
  params.TiffCompression = 0;
  // An uncompressed Lab page must read back as photometric 7 within 4 steps of the source.
  params.TiffPhotometric = 7;
  TOXMemoryStream lab;
  ASSERT_EQ(TIFFWriteStream(lab, dib, progress, params), 1);
  lab.SetPosition(0);
  gfx::TDib back;
  TIOParamsVals rp;
  int pages = 0;
  TIFFReadStream(&back, lab, pages, true, nullptr, false, progress, &rp);
  ASSERT_FALSE(progress.IsAborted());
  EXPECT_EQ(rp.TiffPhotometric, 7);
  EXPECT_LE(MaxDiff(FromDib(back), colour), 4);
}

TEST(TiffTools, ShortWriteAborts) {
  // The stream refuses to grow past 100 bytes. Once it is full, Write returns fewer bytes than
  // asked, and 0 after that.
  struct Full : TOXMemoryStream {
    int64_t Write(const void* b, int64_t n) override {
      const int64_t room = std::max<int64_t>(0, 100 - Size());
      return TOXMemoryStream::Write(b, std::min(n, room));
    }
  } s;
  gfx::TDib dib = ToDib(Pattern(30, 30, false));
  TIOParamsVals params;
  TProgressRec progress;
  // A short write makes the writer return 0 and mark the progress record aborted.
  EXPECT_EQ(TIFFWriteStream(s, dib, progress, params), 0);
  EXPECT_TRUE(progress.IsAborted());
}
