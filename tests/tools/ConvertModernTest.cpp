// vantrel-convert writing WebP and JPEG XL: the write options reach the file, as the formats' own tools see it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

int Sh(const std::string& cmd, std::string* output = nullptr) {
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  char buf[4096];
  size_t n;
  std::string out;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = pclose(p);
  if (output) *output = out;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

bool HaveTools(std::initializer_list<const char*> tools) {
  for (const char* t : tools)
    if (Sh(std::string("command -v ") + t) != 0) return false;
  return true;
}

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

class ConvertModern : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTools({"convert", "dwebp", "webpinfo", "djxl"}))
      GTEST_SKIP() << "ImageMagick, webp or libjxl-tools missing";
    // Plasma has sharp detail and smooth parts both: lossy coders lose some of it, at a size that follows
    // the quality.
    ASSERT_EQ(Sh("convert -seed 7 -size 96x64 plasma:fractal -depth 8 " + In()), 0);
    ASSERT_EQ(Sh("convert " + In() + " rgb:" + P("src.rgb")), 0);
  }
  testsupport::TTempDir dir;
  std::string P(const std::string& name) const { return dir / name; }
  std::string In() const { return P("src.png"); }
  // Converts src.png to `name` with `options`; the file's size, 0 when it failed.
  size_t Write(const std::string& options, const std::string& name) {
    std::string out;
    EXPECT_EQ(Sh(std::string(VANTREL_CONVERT) + " " + options + " " + In() + " " + P(name), &out), 0) << out;
    return fs::exists(P(name)) ? size_t(fs::file_size(P(name))) : 0;
  }
  // The pixels another decoder gives, compared as raw RGB with ImageMagick's.
  bool SameAsSource(const std::string& decodeCommand, const std::string& decoded) {
    return Sh(decodeCommand) == 0 && Sh("convert " + P(decoded) + " rgb:" + P("out.rgb")) == 0 &&
           Slurp(P("out.rgb")) == Slurp(P("src.rgb"));
  }
};

TEST_F(ConvertModern, WebPOptionsReachTheFile) {
  ASSERT_GT(Write("--lossless --method 6", "lossless.webp"), 0u);
  EXPECT_TRUE(SameAsSource("dwebp -quiet -ppm " + P("lossless.webp") + " -o " + P("d.ppm"), "d.ppm"));
  std::string info;
  EXPECT_EQ(Sh("webpinfo " + P("lossless.webp"), &info), 0);
  EXPECT_NE(info.find("Format: Lossless"), std::string::npos) << info;
  const size_t low = Write("--quality 10", "low.webp"), high = Write("--quality 95", "high.webp");
  EXPECT_EQ(Sh("webpinfo " + P("low.webp"), &info), 0);
  EXPECT_NE(info.find("Format: Lossy"), std::string::npos) << info;
  EXPECT_LT(low, high);
  EXPECT_FALSE(SameAsSource("dwebp -quiet -ppm " + P("high.webp") + " -o " + P("d.ppm"), "d.ppm"));
}

TEST_F(ConvertModern, JpegXlOptionsReachTheFile) {
  for (const char* options : {"--lossless", "--quality 100 --effort 1"}) {
    ASSERT_GT(Write(options, "lossless.jxl"), 0u) << options;
    EXPECT_TRUE(SameAsSource("djxl " + P("lossless.jxl") + " " + P("d.ppm"), "d.ppm")) << options;
  }
  const size_t fine = Write("--distance 0.5", "fine.jxl"), coarse = Write("--distance 4", "coarse.jxl");
  EXPECT_LT(coarse, fine);
  EXPECT_FALSE(SameAsSource("djxl " + P("fine.jxl") + " " + P("d.ppm"), "d.ppm"));
  // Quality 90 is distance 1, the encoder's default: the same bytes three ways.
  Write("--quality 90", "q90.jxl");
  Write("--distance 1", "d1.jxl");
  Write("", "default.jxl");
  EXPECT_EQ(Slurp(P("q90.jxl")), Slurp(P("d1.jxl")));
  EXPECT_EQ(Slurp(P("default.jxl")), Slurp(P("d1.jxl")));
}

}  // namespace
