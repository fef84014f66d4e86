// vantrel-convert as a user runs it: exit codes and one-line messages.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tests/support/TempDir.h"
#include "tests/support/Corpus.h"

namespace fs = std::filesystem;

namespace {

// Result of one run of the tool: status is the exit code, or -1 when the process did not end
// through a normal exit.
struct TRun {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// Runs the tool through the shell with args appended as written, so callers wrap each path in
// single quotes themselves; reads the combined output until fread returns 0, then waits for the
// process to end.
TRun Convert(const std::string& args) {
  TRun r;
  // 2>&1 sends stderr into the same pipe, so error messages and normal output both land in output.
  std::string cmd = std::string(VANTREL_CONVERT) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.output.append(buf.data(), n);
  // pclose returns the wait status; only a normal exit gives an exit code, and a process killed by
  // a signal shows as -1, which no test expects.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

}  // namespace

// Usage errors end with status 2, which the tests keep apart from status 1 for inputs that cannot
// be read.
TEST(Convert, HelpAndUsageErrors) {
  TRun help = Convert("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: vantrel-convert"), std::string::npos);
  // The options name the parameters dialog's fields that set the same values.
  for (const char* field : {"[JPEG: Quality]", "[TIFF: Compression]", "[PNG: Advanced, Compression", "[WebP: Method]",
                            "[JPEG XL: Distance]"})
    EXPECT_NE(help.output.find(field), std::string::npos) << field;
  // Each row is a bad command line and a substring of the message it must print; an empty args
  // string means no INPUT and no OUTPUT at all.
  struct Row { const char* args; const char* message; };
  // Bounds are probed just outside their ranges (quality 0 against 1..100, effort 10 against 1..9,
  // distance 0 against 0.1..25); since the check is a substring match, "--distance expects a
  // number" would also match the longer range message.
  const Row rows[] = {{"", "expected an INPUT and an OUTPUT"},
                      {"--bogus a b", "unknown option --bogus"},
                      {"--quality 0 a.bmp b.jpg", "--quality expects a whole number from 1 to 100"},
                      {"--resize 10y10 a b", "--resize expects WxH"},
                      {"--distance 0 a.bmp b.jxl", "--distance expects a number from 0.1 to 25"},
                      {"--distance 1x a.bmp b.jxl", "--distance expects a number"},
                      {"--effort 10 a.bmp b.jxl", "--effort expects a whole number from 1 to 9"},
                      {"--info", "--info takes exactly one file"}};
  for (const auto& r : rows) {
    TRun run = Convert(r.args);
    // Each row must exit with 2, the usage-error status.
    EXPECT_EQ(run.status, 2) << r.args;
    EXPECT_NE(run.output.find(r.message), std::string::npos) << run.output;
  }
}

// Each input fails for a different reason: absent, not a picture, a BMP signature with too little
// after it, or a directory with a picture's extension; each must exit 1 and name the path.
TEST(Convert, UnreadableInputsNameTheFile) {
  testsupport::TTempDir dir;
  // The unnamed ofstream is a temporary, so the file is written and closed by the end of the
  // statement.
  std::ofstream(dir / "garbage.bin") << "this is not a picture at all";
  std::ofstream(dir / "garbage.bmp") << "BM but too short";
  fs::create_directory(dir / "folder.png");
  struct Row { std::string in; const char* reason; };
  const Row rows[] = {{dir / "missing.bmp", "No such file"},
                      {dir / "garbage.bin", "not a picture"},
                      {dir / "garbage.bmp", "not a picture"},
                      {dir / "folder.png", "is a folder"}};
  for (const auto& r : rows) {
    // The same out.bmp path is used for every row, so the check below shows that no row leaves an
    // output file behind.
    TRun run = Convert("'" + r.in + "' '" + (dir / "out.bmp") + "'");
    EXPECT_EQ(run.status, 1) << r.in << ": " << run.output;
    EXPECT_NE(run.output.find("cannot read '" + r.in + "'"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(r.reason), std::string::npos) << run.output;
    // Exactly one newline: the whole failure is reported as a single line.
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  }
  // Asking for information about an unreadable file fails with status 1, the same as a conversion
  // would.
  TRun info = Convert("--info '" + (dir / "garbage.bin") + "'");
  EXPECT_EQ(info.status, 1);
}

namespace {

// Builds a raw byte string; each int becomes one char, so values up to 255 keep their byte
// pattern.
std::string Bytes(std::initializer_list<int> v) {
  std::string s;
  for (int b : v) s += char(b);
  return s;
}

// A little-endian TIFF of one 8 x 8 RGB page stored with `compression`.
std::string TiffWithCompression(int compression) {
  // "II" marks little-endian byte order, 42 is the TIFF magic number, and the first directory
  // starts at offset 8, right after this header.
  std::string t = Bytes({'I', 'I', 42, 0, 8, 0, 0, 0});
  // Each row is {tag, type, value}; type 3 values fit in 16 bits and type 4 values in 32 bits. The
  // strip data starts at offset 200 and is 192 = 8 * 8 * 3 bytes long.
  const int tags[][3] = {{256, 3, 8}, {257, 3, 8}, {258, 3, 8}, {259, 3, compression}, {262, 3, 2},
                         {273, 4, 200}, {277, 3, 3}, {278, 3, 8}, {279, 4, 192}};
  // Entry count of the single directory: nine tags.
  t += Bytes({9, 0});
  for (const auto& tag : tags) {
    // A 12-byte entry: tag and type as little-endian 16-bit values, then a count of 1, which keeps
    // the value inside the entry itself.
    t += Bytes({tag[0] & 255, tag[0] >> 8, tag[1], 0, 1, 0, 0, 0});
    // Only the low 16 bits of the value are written, with the upper bytes zero; 34712 still fits.
    t += Bytes({tag[2] & 255, (tag[2] >> 8) & 255, 0, 0});
  }
  // A next-directory offset of 0 makes this the only page.
  t += Bytes({0, 0, 0, 0});
  // The header and directory take 8 + 2 + 9 * 12 + 4 = 122 bytes. Resizing pads the file to offset
  // 200 and adds the 192 pixel bytes, all 0x55.
  t.resize(200 + 192, '\x55');
  return t;
}

}  // namespace

// One reason per codec family: what is unsupported is named as such, what is damaged says where.
TEST(Convert, UnreadableInputsSayWhy) {
  // Rows marked unsupported carry well-formed headers that ask for something the reader does not
  // handle; the others are cut short, and their message must say where the data ran out.
  testsupport::TTempDir dir;
  // A 54-byte BMP header: pixel offset 54, info header size 40, 2 x 2 pixels, 1 plane, 24 bits per
  // pixel, and compression field 4, which the expected message names as JPEG.
  std::string bmp = Bytes({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                           24, 0, 4, 0, 0, 0});
  // Pixel data for 2 x 2 at 24 bits: each row is 6 bytes padded to 8, and two rows make 16 bytes
  // after the 54-byte header.
  bmp.resize(54 + 16, '\0');
  // PCX header: version 5, RLE encoding, 8 bits, and a window from (0,0) to (7,7), which gives an
  // 8 x 8 picture.
  std::string pcx = Bytes({10, 5, 1, 8, 0, 0, 0, 0, 7, 0, 7, 0});
  // Zeros up to offset 65, where the plane count is stored.
  pcx.resize(65, '\0');
  pcx += Bytes({2, 8, 0});  // two planes of eight bits
  // Pads the file past the 128-byte PCX header.
  pcx.resize(128 + 64, '\0');
  // An 18-byte TGA header: image type 32 at byte 2, width 4 and height 4 at bytes 12 and 14, and
  // 24 bits per pixel at byte 16.
  std::string tga = Bytes({0, 0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 24, 0});
  // 48 = 4 * 4 * 3 pixel bytes follow the header.
  tga.resize(18 + 48, '\0');
  // unsupported rows must not mention "damaged"; all other rows must.
  struct Row { const char* name; std::string content; const char* reason; bool unsupported; };
  // The GIF's flags byte 0x87 asks for a global colour table far longer than the three bytes that
  // follow. The PNG stops two bytes into its 13-byte header chunk, and only the "PNG: " prefix is
  // checked. The ICO promises two directory entries but ends after two bytes of the first.
  const Row rows[] = {
      {"page.tif", TiffWithCompression(34712), "TIFF: compression 34712 (JPEG 2000) is not supported", true},
      {"jpeg.bmp", bmp, "BMP: compression JPEG at 24 bits per pixel is not supported", true},
      {"planes.pcx", pcx, "PCX: 2 planes of 8 bits are not supported", true},
      {"type.tga", tga, "TGA: image type 32 at 24 bits per pixel is not supported", true},
      {"cut.gif", "GIF89a" + Bytes({4, 0, 4, 0, 0x87, 0, 0, 1, 2, 3}), "GIF: the global colour table runs past the end", false},
      {"cut.ppm", "P6 10", "PXM: the header ends before the size and the maximum value", false},
      {"none.jpg", "no marker here at all", "JPEG: no start-of-image marker", false},
      {"cut.png", Bytes({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0}), "PNG: ", false},
      {"cut.ico", Bytes({0, 0, 1, 0, 2, 0, 16, 16}), "ICO: the directory runs past the end of the file", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    std::ofstream(dir / r.name, std::ios::binary) << r.content;
    TRun run = Convert("'" + (dir / r.name) + "' '" + (dir / "out.bmp") + "'");
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find(r.reason), std::string::npos) << run.output;
    // Compares two bools: "damaged" is absent exactly when the row is marked unsupported.
    EXPECT_EQ(run.output.find("damaged") == std::string::npos, r.unsupported) << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 1) << run.output;
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  }
  // --info reports the same reason as a conversion does.
  TRun info = Convert("--info '" + (dir / "cut.gif") + "'");
  EXPECT_EQ(info.status, 1);
  EXPECT_NE(info.output.find("GIF: the global colour table runs past the end"), std::string::npos) << info.output;
}

// in.bmp holds only "x", yet the status is 2 rather than 1, so the output extension is checked
// before the input is read.
TEST(Convert, OutputWithoutWriterIsAUsageError) {
  testsupport::TTempDir dir;
  std::ofstream(dir / "in.bmp") << "x";
  TRun run = Convert("'" + (dir / "in.bmp") + "' '" + (dir / "out.ico") + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("no writer for the extension '.ico'"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "out.ico"));
}

TEST(Convert, JpegRoundTripAndInfo) {
  testsupport::TTempDir dir;
  // Needs ImageMagick's convert to build the input; unlike some later tests, this one does not
  // skip when it is missing.
  ASSERT_EQ(std::system(("convert -size 64x48 gradient:red-blue '" + (dir / "in.jpg") + "'").c_str()), 0);
  TRun info = Convert("--info '" + (dir / "in.jpg") + "'");
  EXPECT_EQ(info.status, 0) << info.output;
  EXPECT_NE(info.output.find("Format: JPEG Bitmap (JPG)"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Size: 64 x 48"), std::string::npos) << info.output;

  // Halves both sides to 32 x 24; the text after the colon picks the resampling filter. The .jpeg
  // extension is also accepted for writing.
  TRun run = Convert("--quality 90 --resize 32x24:mitchell '" + (dir / "in.jpg") + "' '" + (dir / "out.jpeg") + "'");
  EXPECT_EQ(run.status, 0) << run.output;
  TRun back = Convert("--info '" + (dir / "out.jpeg") + "'");
  EXPECT_NE(back.output.find("Size: 32 x 24"), std::string::npos) << back.output;

  // A JPEG under a name the library doesn't know is read by its content.
  fs::copy_file(dir / "in.jpg", dir / "photo.data");
  // The .data extension names no format, so this conversion succeeds only if the format is found
  // from the bytes.
  EXPECT_EQ(Convert("'" + (dir / "photo.data") + "' '" + (dir / "again.jpg") + "'").status, 0);
}

// Every format the tool writes, read back by the tool, and a few read by other programs' tools.
TEST(Convert, EveryWriterRoundTrips) {
  testsupport::TTempDir dir;
  ASSERT_EQ(std::system(("convert -size 48x32 gradient:red-blue '" + (dir / "in.ppm") + "'").c_str()), 0);
  // One output per extension the tool writes; each is checked by reading its size back with
  // --info.
  const char* outputs[] = {"a.bmp", "a.pcx", "a.tga", "a.tif", "a.png", "a.gif", "a.jpg", "a.ppm", "a.pgm", "a.pbm"};
  for (const char* out : outputs) {
    TRun run = Convert("'" + (dir / "in.ppm") + "' '" + (dir / out) + "'");
    EXPECT_EQ(run.status, 0) << out << ": " << run.output;
    TRun info = Convert("--info '" + (dir / out) + "'");
    EXPECT_NE(info.output.find("Size: 48 x 32"), std::string::npos) << out << ": " << info.output;
  }
  // Netpbm converters check that the TIFF, GIF and BMP output can be read by other programs, not
  // just by the tool itself.
  EXPECT_EQ(std::system(("tifftopnm '" + (dir / "a.tif") + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(std::system(("giftopnm '" + (dir / "a.gif") + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(std::system(("bmptopnm '" + (dir / "a.bmp") + "' >/dev/null 2>&1").c_str()), 0);
  // Rotating by 90 swaps the sides, 48 x 32 to 32 x 48; the flip and gray conversion leave the
  // size as it is.
  TRun lzw = Convert("--compression lzw --rotate 90 --flip h --gray '" + (dir / "in.ppm") + "' '" + (dir / "b.tif") + "'");
  EXPECT_EQ(lzw.status, 0) << lzw.output;
  EXPECT_NE(Convert("--info '" + (dir / "b.tif") + "'").output.find("Size: 32 x 48"), std::string::npos);
}

// Every .wmf and .emf file anywhere under the corpus's wmf folder must convert to PNG; the
// extension test is case-sensitive, and m.png is overwritten each time.
TEST(Convert, MetafileCorpusImports) {
  VANTREL_NEED_CORPUS();
  testsupport::TTempDir dir;
  const std::string wmf = testsupport::CorpusDir() + "/wmf";
  int seen = 0;
  for (const auto& entry : fs::recursive_directory_iterator(wmf)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".wmf" && ext != ".emf") continue;
    ++seen;
    TRun run = Convert("'" + entry.path().string() + "' '" + (dir / "m.png") + "'");
    EXPECT_EQ(run.status, 0) << entry.path() << ": " << run.output;
  }
  // At least two metafiles must have been found, so an empty or missing folder cannot pass with
  // nothing tested.
  EXPECT_GE(seen, 2);
}

// A cut file is no conversion: exit 1, naming the file and how far its data goes; no output is made.
TEST(Convert, CutInputNamesTheMissingRows) {
  testsupport::TTempDir dir;
  // 480 rows make a height that must appear in the message.
  ASSERT_EQ(std::system(("convert -size 64x480 gradient:red-blue -quality 90 '" + (dir / "whole.jpg") + "'").c_str()), 0);
  std::ifstream in(dir / "whole.jpg", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // Keeps only the first half of the bytes, so decoding stops partway through the rows.
  std::ofstream(dir / "photo.jpg", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  TRun run = Convert("'" + (dir / "photo.jpg") + "' '" + (dir / "out.png") + "'");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("cannot read '" + (dir / "photo.jpg") + "': the data ends after row "), std::string::npos)
      << run.output;
  // Only the total, 480, is pinned down; the row where the data ends depends on the encoder.
  EXPECT_NE(run.output.find(" of 480\n"), std::string::npos) << run.output;
  EXPECT_FALSE(fs::exists(dir / "out.png"));
  // The whole file without its end marker converts.
  std::ofstream(dir / "noend.jpg", std::ios::binary) << bytes.substr(0, bytes.size() - 2);
  // Dropping just the last two bytes, the JPEG end-of-image marker, leaves every row intact, and
  // that still converts.
  EXPECT_EQ(Convert("'" + (dir / "noend.jpg") + "' '" + (dir / "out.png") + "'").status, 0);
}

// The file's pixel size is kept unless square pixels are asked for (a 204 x 98 dpi fax page).
TEST(Convert, SquarePixelsOnlyWhenAsked) {
  testsupport::TTempDir dir;
  // Horizontal density of 204 and vertical density of 98 pixels per inch: the pixels are taller
  // than they are wide.
  ASSERT_EQ(std::system(("convert -size 100x40 xc:white -density 204x98 -units PixelsPerInch '" + (dir / "fax.tif") + "'").c_str()), 0);
  EXPECT_EQ(Convert("'" + (dir / "fax.tif") + "' '" + (dir / "kept.png") + "'").status, 0);
  EXPECT_NE(Convert("--info '" + (dir / "kept.png") + "'").output.find("Size: 100 x 40"), std::string::npos);
  EXPECT_EQ(Convert("--square-pixels '" + (dir / "fax.tif") + "' '" + (dir / "square.png") + "'").status, 0);
  const TRun info = Convert("--info '" + (dir / "square.png") + "'");
  // The width is kept and the height is stretched to match: 40 * 204 / 98 = 83.27, which becomes
  // 83.
  EXPECT_NE(info.output.find("Size: 100 x 83"), std::string::npos) << info.output;
  EXPECT_NE(Convert("--help").output.find("--square-pixels"), std::string::npos);
}

// 6 x 4 canvas: red with delay 20, then a 2 x 2 blue at (1,1) and a 3 x 1 lime at (2,3), both with
// delay 0 and drawn over what is already there.
TEST(Convert, FramesOfAnAnimationComposedWithTheirDelays) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  testsupport::TTempDir dir;
  const std::string gif = dir / "a.gif";
  ASSERT_EQ(std::system(("convert -dispose none -delay 20 -size 6x4 xc:red -delay 0 \\( -size 2x2 xc:blue -set page "
                         "+1+1 \\) \\( -size 3x1 xc:lime -set page +2+3 \\) -loop 0 " + gif + " 2>/dev/null").c_str()),
            0);
  TRun info = Convert("--info " + gif);
  EXPECT_EQ(info.status, 0);
  EXPECT_NE(info.output.find("Frames: 3\n"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Canvas: 6 x 4\n"), std::string::npos) << info.output;
  // GIF delays are in hundredths of a second, so 20 is reported as 200 ms; zero delays are
  // reported as 0.
  EXPECT_NE(info.output.find("Frame delays (ms): 200 0 0\n"), std::string::npos) << info.output;
  // Each frame on the whole canvas, as ImageMagick coalesces it.
  for (int frame : {0, 1, 2}) {
    // Output goes to PPM, and each frame is then dumped as raw RGB for a byte-for-byte comparison.
    const std::string out = dir / ("f" + std::to_string(frame) + ".ppm");
    TRun run = Convert("--frame " + std::to_string(frame) + " " + gif + " " + out);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string ours = dir / "ours.rgb", theirs = dir / "theirs.rgb";
    std::system(("convert " + out + " rgb:" + ours).c_str());
    // -coalesce writes every frame on the full canvas, one after another, into a single raw file.
    std::system(("convert " + gif + " -coalesce rgb:" + theirs + " 2>/dev/null").c_str());
    // One coalesced frame is 6 * 4 * 3 = 72 bytes, so frame k starts at byte k * 72.
    const size_t frameBytes = 6 * 4 * 3;
    EXPECT_EQ(testsupport::ReadFile(ours), testsupport::ReadFile(theirs).substr(frame * frameBytes, frameBytes))
        << "frame " << frame;
  }
  // Frames are numbered from 0, so 3 is past the end of a three-frame file.
  EXPECT_NE(Convert("--frame 3 " + gif + " " + dir / "f3.ppm").status, 0);
}

TEST(Convert, FramesOfAnAnimatedWebPAndJpegXl) {
  for (const std::string tool : {"convert", "img2webp", "cjxl"})
    if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << tool << " is not installed";
  testsupport::TTempDir dir;
  const std::string r = dir / "r.ppm", b = dir / "b.ppm";
  // img2webp takes delays in milliseconds (80, 30); the GIF takes hundredths (8, 3), and cjxl
  // builds the JPEG XL from that GIF, so both files should report 80 and 30 ms.
  ASSERT_EQ(std::system(("convert -size 5x3 xc:red " + r + " && convert -size 5x3 xc:blue " + b +
                         " && img2webp -lossless -d 80 " + r + " -d 30 " + b + " -o " + (dir / "a.webp") +
                         " >/dev/null 2>&1 && convert -delay 8 " + r + " -delay 3 " + b + " " + (dir / "a.gif") +
                         " && cjxl -d 0 " + (dir / "a.gif") + " " + (dir / "a.jxl") + " >/dev/null 2>&1")
                            .c_str()),
            0);
  for (const char* name : {"a.webp", "a.jxl"}) {
    const TRun info = Convert("--info " + (dir / name));
    EXPECT_EQ(info.status, 0) << name;
    EXPECT_NE(info.output.find("Frames: 2\n"), std::string::npos) << info.output;
    EXPECT_NE(info.output.find("Frame delays (ms): 80 30\n"), std::string::npos) << info.output;
    const std::string out = dir / "f1.ppm";
    // Frame 1 is the second, blue frame, compared below with the blue source picture.
    const TRun run = Convert("--frame 1 " + (dir / name) + " " + out);
    ASSERT_EQ(run.status, 0) << name << run.output;
    // -depth 8 makes both raw dumps one byte per channel, so they can be compared byte for byte.
    std::system(("convert " + out + " -depth 8 rgb:" + (dir / "ours.rgb") + " && convert " + b + " -depth 8 rgb:" +
                 (dir / "theirs.rgb"))
                    .c_str());
    EXPECT_EQ(testsupport::ReadFile(dir / "ours.rgb"), testsupport::ReadFile(dir / "theirs.rgb")) << name;
    // Only two frames exist, so frame 2 must fail.
    EXPECT_NE(Convert("--frame 2 " + (dir / name) + " " + out).status, 0) << name;
  }
}

TEST(Convert, TransparencyFollowsThePictureIntoAFormatThatHoldsIt) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  testsupport::TTempDir dir;
  const std::string in = dir / "a.png";
  // Alpha grows with x and, three times as fast, with y (from 0 up to 10/15), so any flip or
  // quarter turn moves it to other pixels.
  ASSERT_EQ(std::system(("convert -size 5x3 gradient:red-blue -alpha set -channel A -fx '(i+3*j)/15' " + in).c_str()), 0);
  // Applies an ImageMagick edit to the file and returns its alpha channel as raw 8-bit gray; the
  // same temporary file is reused on each call.
  auto alphaOf = [&](const std::string& file, const std::string& transform) {
    const std::string out = dir / "alpha.gray";
    std::system(("convert " + file + " " + transform + " -alpha extract -depth 8 gray:" + out).c_str());
    return testsupport::ReadFile(out);
  };
  // theirs is the ImageMagick edit equal to the tool's. --rotate 90 matches -rotate -90, a
  // counter-clockwise turn, and --gray should leave alpha unchanged.
  const struct {
    const char* args;
    const char* theirs;  // the same edit by ImageMagick
  } cases[] = {{"", ""}, {"--flip h", "-flop"}, {"--flip v", "-flip"}, {"--rotate 90", "-rotate -90"},
               {"--rotate 180", "-rotate 180"}, {"--gray", ""}};
  for (const auto& c : cases) {
    const std::string out = dir / "b.png";
    const TRun run = Convert(std::string(c.args) + " " + in + " " + out);
    ASSERT_EQ(run.status, 0) << c.args << ": " << run.output;
    const std::string expected = alphaOf(in, c.theirs);
    // Guards against a failed extraction, where two empty strings would compare equal.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(alphaOf(out, ""), expected) << c.args;
  }
}
