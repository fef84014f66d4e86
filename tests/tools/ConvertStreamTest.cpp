// vantrel-convert writes while it reads (resizes while it reads, writes while it turns): the files it makes so
// are the bytes of the ordinary load, steps and save, and a read that fails leaves no output behind.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "imaging/io/oxio.h"
#include "imaging/proc/oxproc.h"
#include "tests/support/TempDir.h"
#include "tools/convert/ConvertOptions.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

int RunConvert(const std::string& args) {
  return std::system((std::string(VANTREL_CONVERT) + " " + args + " >/dev/null 2>&1").c_str());
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    size_t end = s.find(' ', at);
    if (end == std::string::npos) end = s.size();
    if (end > at) out.push_back(s.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

// The ordinary conversion, as the tool ran it before it wrote while reading: the whole load, the steps,
// then the save.
std::string Ordinary(const std::string& args, const std::string& in, const std::string& out) {
  std::vector<std::string> argv = Split(args);
  argv.push_back(in);
  argv.push_back(out);
  const vc::TOptions options = vc::ParseOptions(argv);
  const std::string ext = ox::LowerExtension(out);
  gfx::TDib dib;
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.AutoAdjustDPI = false;
  vc::ApplyParams(options, io.Params, ext);
  io.LoadFromFile(in);
  if (io.Aborted) return "load failed";
  for (const vc::TStep& step : options.steps) {
    ox::TOrvexProc proc;
    proc.AutoUndo = false;
    proc.SetTarget(&dib);
    if (step.kind == vc::TStep::Resize) proc.Resample(step.width, step.height, step.filter);
    if (step.kind == vc::TStep::Rotate) proc.Rotate(step.angle, true);
  }
  io.Params.Width = dib.Width();
  io.Params.Height = dib.Height();
  vc::ApplyParams(options, io.Params, ext);
  io.SaveToFile(out);
  return io.Aborted ? "save failed" : ReadAll(out);
}

// A noisy 24-bit picture, written through the library in the given form.
void WriteFixture(const std::string& file, int w, int h, const std::function<void(ox::TIOParamsVals&)>& set) {
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  std::mt19937 rng(5);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 3; ++x) dib.ScanLine(y)[x] = uint8_t((x * 7 + y * 3) / 5 + (rng() & 31));
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  set(io.Params);
  io.SaveToFile(file);
  ASSERT_FALSE(io.Aborted) << file;
}

// The photometric value of the first page of a little-endian TIFF our writer made, changed in place.
void SetPhotometric(const std::string& file, int value) {
  std::string b = ReadAll(file);
  ASSERT_GE(b.size(), 8u);
  const uint32_t ifd = uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16 | uint32_t(uint8_t(b[7])) << 24;
  const int n = uint8_t(b[ifd]) | uint8_t(b[ifd + 1]) << 8;
  for (int i = 0; i < n; ++i) {
    const size_t e = ifd + 2 + size_t(i) * 12;
    if ((uint8_t(b[e]) | uint8_t(b[e + 1]) << 8) == 262) b[e + 8] = char(value);
  }
  std::ofstream(file, std::ios::binary) << b;
}

}  // namespace

TEST(ConvertStream, SameBytesAsTheOrdinaryConversion) {
  testsupport::TTempDir dir;
  const int w = 211, h = 157;
  WriteFixture(dir / "in.ppm", w, h, [](ox::TIOParamsVals&) {});
  WriteFixture(dir / "in.jpg", w, h, [](ox::TIOParamsVals& p) { p.JpegQuality = 85; });
  WriteFixture(dir / "prog.jpg", w, h, [](ox::TIOParamsVals& p) { p.JpegProgressive = true; });
  WriteFixture(dir / "in.tif", w, h, [](ox::TIOParamsVals& p) { p.TiffCompression = 0; });
  WriteFixture(dir / "lzw.tif", w, h, [](ox::TIOParamsVals& p) { p.TiffCompression = 5; });
  WriteFixture(dir / "gray.pgm", w, h, [](ox::TIOParamsVals& p) { p.SamplesPerPixel = 1; });
  WriteFixture(dir / "g4.tif", w, h, [](ox::TIOParamsVals& p) {
    p.BitsPerSample = 1, p.SamplesPerPixel = 1, p.TiffCompression = 4;
  });
  std::filesystem::copy_file(dir / "g4.tif", dir / "g4black.tif");
  SetPhotometric(dir / "g4black.tif", 1);  // black is zero: the fax bits are inverted as they are read
  WriteFixture(dir / "in.bmp", w, h, [](ox::TIOParamsVals&) {});  // bottom-up: read whole, then written
  struct Row {
    const char* args;
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"", "in.jpg", "a.ppm"},          {"", "prog.jpg", "a.ppm"},         {"", "in.tif", "a.ppm"},
      {"", "lzw.tif", "a.ppm"},         {"", "g4.tif", "a.pbm"},           {"", "g4black.tif", "a.pbm"},
      {"", "g4black.tif", "a.tif"},     {"--quality 80", "in.ppm", "a.jpg"}, {"--progressive", "in.ppm", "a.jpg"},
      {"", "in.ppm", "a.tif"},          {"--compression lzw", "in.jpg", "a.tif"},
      {"--compression g4", "g4.tif", "a.tif"},                              {"", "gray.pgm", "a.pgm"},
      {"", "gray.pgm", "a.tif"},        {"", "in.jpg", "a.jpg"},           {"", "in.bmp", "a.ppm"},
      {"--resize 61x45:lanczos3", "in.ppm", "a.ppm"},                      {"--resize 400x333:triangle", "in.jpg", "a.ppm"},
      {"--resize 61x45:mitchell --rotate 90", "in.tif", "a.bmp"},          {"--resize 50x40:lanczos3", "g4.tif", "a.ppm"},
      {"--rotate 90", "in.ppm", "a.ppm"},  {"--rotate 180", "in.jpg", "a.jpg"},  {"--rotate -90", "lzw.tif", "a.tif"},
      {"--rotate 30", "in.ppm", "a.ppm"},  {"--rotate 90", "g4.tif", "a.pbm"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.args) + " " + r.in + " -> " + r.out);
    const std::string in = dir / r.in, streamed = dir / (std::string("s-") + r.out), plain = dir / r.out;
    ASSERT_EQ(RunConvert(std::string(r.args) + " '" + in + "' '" + streamed + "'"), 0);
    const std::string expected = Ordinary(r.args, in, plain);
    ASSERT_GT(expected.size(), 20u) << expected;
    EXPECT_TRUE(ReadAll(streamed) == expected);
  }
}

// A read that ends early while the output is being written: the tool fails as before, the file that was
// there is left as it was and nothing half-written stays in the folder.
TEST(ConvertStream, CutInputLeavesTheOutputAlone) {
  testsupport::TTempDir dir;
  WriteFixture(dir / "whole.jpg", 300, 400, [](ox::TIOParamsVals& p) { p.JpegQuality = 90; });
  WriteFixture(dir / "whole.ppm", 300, 400, [](ox::TIOParamsVals&) {});
  for (const char* name : {"whole.jpg", "whole.ppm"}) {
    const std::string bytes = ReadAll(dir / name);
    std::ofstream(dir / "cut", std::ios::binary) << bytes.substr(0, bytes.size() * 3 / 5);
    const std::string in = dir / (std::string("cut.") + (name + 6));
    fs::rename(dir / "cut", in);
    for (const char* args : {"", "--resize 100x90:lanczos3"}) {
      SCOPED_TRACE(std::string(name) + " " + args);
      std::ofstream(dir / "out.ppm") << "keep";
      EXPECT_NE(RunConvert(std::string(args) + " '" + in + "' '" + (dir / "out.ppm") + "'"), 0);
      EXPECT_EQ(ReadAll(dir / "out.ppm"), "keep");
    }
    fs::remove(in);
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) files += e.is_regular_file();
  EXPECT_EQ(files, 3);  // the two inputs and out.ppm: no temporary file left
}
