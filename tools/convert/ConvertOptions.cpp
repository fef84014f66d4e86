// Parsing of the vantrel-convert command line.
#include "tools/convert/ConvertOptions.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

#include "imaging/io/oxparamspages.h"

namespace vc {

namespace {

// Parses the whole of `text` with std::from_chars, so trailing characters, leading blanks or a '+'
// sign are rejected as well as values outside lo..hi. A number too large for int gives
// result_out_of_range and is rejected the same way. For example "--page 12a" stops at 'a', so
// `end` is short of the string's end and the call throws.
int ParseInt(const std::string& option, const std::string& text, int lo, int hi) {
  int v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
    throw std::invalid_argument(option + " expects a whole number from " + std::to_string(lo) + " to " +
                                std::to_string(hi) + ", not '" + text + "'");
  return v;
}

// Names are matched exactly and are case-sensitive, so "Lanczos3" is unknown and throws.
ox::TResampleFilter ParseFilter(const std::string& name) {
  static const struct { const char* name; ox::TResampleFilter f; } filters[] = {
      {"nearest", ox::rfNearest}, {"linear", ox::rfLinear},   {"fastlinear", ox::rfFastLinear},
      {"triangle", ox::rfTriangle}, {"hermite", ox::rfHermite}, {"bell", ox::rfBell},
      {"bspline", ox::rfBSpline}, {"lanczos3", ox::rfLanczos3}, {"mitchell", ox::rfMitchell},
  };
  for (const auto& f : filters)
    if (name == f.name) return f.f;
  throw std::invalid_argument("unknown resize filter '" + name + "'");
}

// Takes "800x600:mitchell" as width 800, height 600 and filter rfMitchell. Without a ':' the
// filter keeps TStep's default of rfLanczos3.
TStep ParseResize(const std::string& text) {
  TStep s{TStep::Resize};
  std::string size = text;
  // The filter is split off at the first ':' before the size is split at its first 'x'. A name
  // after the colon therefore never confuses the size parse.
  if (size_t colon = text.find(':'); colon != std::string::npos) {
    s.filter = ParseFilter(text.substr(colon + 1));
    size = text.substr(0, colon);
  }
  // Only a lowercase 'x' separates the sides, so "800X600" is refused. Each side must be from 1 to
  // 1 << 20 (1048576).
  size_t x = size.find('x');
  if (x == std::string::npos) throw std::invalid_argument("--resize expects WxH[:filter], not '" + text + "'");
  s.width = ParseInt("--resize", size.substr(0, x), 1, 1 << 20);
  s.height = ParseInt("--resize", size.substr(x + 1), 1, 1 << 20);
  return s;
}

// The quality a JPEG XL file is lossless at.
constexpr int kJxlLosslessQuality = 100;

// An empty text is refused explicitly. The check on *end refuses trailing characters. The range
// test is written negated so that a NaN, which fails every comparison, is also refused.
double ParseDistance(const std::string& text) {
  char* end = nullptr;
  const double d = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(d >= ox::kJxlDistanceMin && d <= ox::kJxlDistanceMax))
    throw std::invalid_argument("--distance expects a number from 0.1 to 25, not '" + text + "'");
  return d;
}

}  // namespace

// A raw string literal, so the pointer stays valid for the whole program.
const char* UsageText() {
  return R"(Usage: vantrel-convert [OPTIONS] INPUT OUTPUT
       vantrel-convert --info INPUT

Converts INPUT to OUTPUT; the output format follows OUTPUT's extension (.bmp .pbm .pgm .ppm .pxm .pcx
.tga .gif .tif .jpg .png .webp .jxl ...). The input format follows INPUT's extension, or its content when the
extension is unknown.

Reading:
  --page N            TIFF page to read, from 0
  --frame N           frame of an animated GIF, PNG, WebP or JPEG XL or of a video to read, from 0,
                      composed as it is shown
  --index N           icon or cursor image to read, from 0
  --scale 1|2|4|8     JPEG: decode at 1/1, 1/2, 1/4 or 1/8 size
  --square-pixels     resample a picture whose two resolutions differ (a 204 x 98 dpi fax) to
                      square pixels; by default the file's pixel size is kept
  --keep-orientation  keep the stored pixels of a picture whose EXIF orientation says it is turned or
                      mirrored; by default it is turned upright and written with orientation 1
  --to-srgb           convert the pixels out of an embedded colour profile into sRGB and drop the
                      profile; by default pixels and profile are kept as they are
Writing (in brackets: the page and field of the viewer's parameters dialog, shown by Save As, that
sets the same value):
  --quality Q         JPEG quality 1..100 (default: the input JPEG's own, else 50) [JPEG: Quality];
                      WebP quality 1..100 of a lossy file (default 75) [WebP: Quality];
                      JPEG XL: mapped onto the distance (90 = distance 1; 100 = lossless)
  --lossless          WebP and JPEG XL: lossless file [WebP, JPEG XL: Lossless]
  --method M          WebP: encoder effort 0 (fastest) .. 6 (smallest file), default 4 [WebP: Method]
  --distance D        JPEG XL: distance of a lossy file, 0.1 .. 25 (default 1 = visually lossless)
                      [JPEG XL: Distance]
  --effort E          JPEG XL: encoder effort 1 (fastest) .. 9 (smallest file), default 7 [JPEG XL: Effort]
  --raw-preview       camera RAW: read the camera's embedded preview instead of decoding the sensor data
  --progressive       JPEG progressive file [JPEG: Progressive]
  --compression NAME  TIFF: none, huffman, g3, g3-2d, g4, lzw, packbits [TIFF: Compression]
                      BMP, PCX, Targa: rle or none [BMP, PCX: Compression; TGA: Compression]
  --interlaced        GIF and PNG interlacing [GIF: Interlaced; PNG: Advanced, Interlaced]
  --bits B            output depth: 1, 4, 8 (palette) or 24 [Colors: B/W, 16, 256, 16M]
  --bmp-version V     win3, os2v1 or os2v2 [not in the dialog]
  --png-level L       PNG deflate level 0..9 [PNG: Advanced, Compression: NONE, 1 .. 8, MAX]
Processing, applied in the order given:
  --resize WxH[:F]    resample to W x H; F = lanczos3 (default), mitchell, bspline, bell, hermite,
                      triangle, linear, fastlinear, nearest
  --rotate DEG        rotate counter-clockwise by DEG degrees (antialiased); 90, 180, 270 are exact
  --flip h|v          mirror horizontally or vertically
  --gray              gray levels
  --negative          negative
Other:
  --info              print what the file's header tells, without decoding the picture
  --help              show this text
  --version           show the version

Exit status: 0 success, 1 the input could not be read, 2 bad command line, 3 the output could not be
written.
)";
}

// Reads the arguments in a single pass, and options and file names may be mixed in any order. A
// repeated setting keeps its last value. Processing steps are appended in the order given, and
// that order is the order they run in.
TOptions ParseOptions(const std::vector<std::string>& args) {
  TOptions o;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Consumes the next argument as this option's value by advancing i, so the loop does not also
    // read it as an option or file. It throws when the option is the last argument.
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw std::invalid_argument(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") o.help = true;
    else if (a == "--version") o.version = true;
    else if (a == "--info") o.info = true;
    else if (a == "--page") o.page = ParseInt(a, value(), 0, 65535);
    else if (a == "--frame") o.frame = ParseInt(a, value(), 0, 65535);
    else if (a == "--index") o.index = ParseInt(a, value(), 0, 65535);
    else if (a == "--scale") {
      // The range test lets 1..8 through, and the set test then narrows that to powers of two. For
      // example 3 passes ParseInt but throws here.
      int s = ParseInt(a, value(), 1, 8);
      if (s != 1 && s != 2 && s != 4 && s != 8) throw std::invalid_argument("--scale expects 1, 2, 4 or 8");
      o.scale = s;
    } else if (a == "--quality") o.quality = ParseInt(a, value(), 1, 100);
    else if (a == "--lossless") o.lossless = true;
    else if (a == "--method") o.method = ParseInt(a, value(), 0, ox::kWebpMethodMax);
    else if (a == "--effort") o.effort = ParseInt(a, value(), ox::kJxlEffortMin, ox::kJxlEffortMax);
    else if (a == "--distance") o.distance = ParseDistance(value());
    else if (a == "--raw-preview") o.rawPreview = true;
    else if (a == "--square-pixels") o.squarePixels = true;
    else if (a == "--keep-orientation") o.keepOrientation = true;
    else if (a == "--to-srgb") o.toSrgb = true;
    else if (a == "--progressive") o.progressive = true;
    else if (a == "--compression") o.compression = value();
    else if (a == "--interlaced") o.interlaced = true;
    else if (a == "--bits") {
      // Narrows 1..24 to the four depths in the same way, so "16" is refused.
      int b = ParseInt(a, value(), 1, 24);
      if (b != 1 && b != 4 && b != 8 && b != 24) throw std::invalid_argument("--bits expects 1, 4, 8 or 24");
      o.bits = b;
    } else if (a == "--bmp-version") o.bmpVersion = value();
    else if (a == "--png-level") o.pngLevel = ParseInt(a, value(), 0, 9);
    else if (a == "--resize") o.steps.push_back(ParseResize(value()));
    else if (a == "--rotate") {
      // A rotation step is built from any finite angle strictly between -100000 and 100000. "nan"
      // and "inf" fail the negated range test.
      const std::string& v = value();
      char* end = nullptr;
      TStep s{TStep::Rotate};
      s.angle = std::strtod(v.c_str(), &end);
      if (v.empty() || *end != '\0' || !(s.angle > -100000 && s.angle < 100000))
        throw std::invalid_argument("--rotate expects an angle in degrees, not '" + v + "'");
      o.steps.push_back(s);
    } else if (a == "--flip") {
      const std::string& v = value();
      // Only the exact values "h" and "v" are accepted.
      if (v != "h" && v != "v") throw std::invalid_argument("--flip expects h or v");
      TStep s{TStep::Flip};
      s.horizontal = v == "h";
      o.steps.push_back(s);
    } else if (a == "--gray") o.steps.push_back(TStep{TStep::Gray});
    else if (a == "--negative") o.steps.push_back(TStep{TStep::Negative});
    else if (a.size() > 1 && a[0] == '-') throw std::invalid_argument("unknown option " + a);
    else files.push_back(a);
  }
  // Help and version return before the file count is checked, so "--help" alone works.
  if (o.help || o.version) return o;
  // With --info exactly one file is required, and `output` stays empty.
  if (o.info) {
    if (files.size() != 1) throw std::invalid_argument("--info takes exactly one file");
    o.input = files[0];
    return o;
  }
  // A lone "-" is not taken as an option (the size check above needs two characters), so it counts
  // here as a file name.
  if (files.size() != 2) throw std::invalid_argument("expected an INPUT and an OUTPUT file");
  o.input = files[0];
  o.output = files[1];
  return o;
}

// Fields whose optional is set are copied across and unset ones are left alone. The plain booleans
// overwrite their fields on every call: lossless, raw preview, progressive and interlaced.
void ApplyParams(const TOptions& o, ox::TIOParamsVals& p, const std::string& ext) {
  if (o.page) p.TiffImageIndex = *o.page;
  if (o.frame) p.GifImageIndex = *o.frame;
  if (o.index) p.IcoImageIndex = p.CurImageIndex = *o.index;
  // Maps scales 1, 2, 4 and 8 onto modes 1, 2, 3 and 4.
  if (o.scale) p.JpegScaleMode = uint8_t(*o.scale == 1 ? 1 : *o.scale == 2 ? 2 : *o.scale == 4 ? 3 : 4);
  if (o.quality) p.JpegQuality = p.WebpQuality = *o.quality;
  // This assignment must come before the quality test below. Otherwise it would reset a
  // JxlLossless that a quality of 100 had just set.
  p.WebpLossless = p.JxlLossless = o.lossless;
  if (o.method) p.WebpMethod = *o.method;
  // A distance given outright wins over one the quality maps to.
  if (o.quality && *o.quality >= kJxlLosslessQuality) p.JxlLossless = true;
  // The quality's mapped distance is written first so that an explicit --distance on the next line
  // overwrites it.
  if (o.quality) p.JxlDistance = ox::JxlDistanceOfQuality(*o.quality);
  if (o.distance) p.JxlDistance = *o.distance;
  if (o.effort) p.JxlEffort = *o.effort;
  p.RawFullDecode = !o.rawPreview;
  if (o.pngLevel) p.PngCompressionLevel = *o.pngLevel;
  p.JpegProgressive = o.progressive;
  p.GifInterlaced = p.PngInterlaced = o.interlaced;
  if (o.bits) {
    // A depth of 24 becomes 8 bits in 3 samples. Depths 1, 4 and 8 become that many bits in 1
    // sample.
    p.BitsPerSample = *o.bits == 24 ? 8 : *o.bits;
    p.SamplesPerPixel = *o.bits == 24 ? 3 : 1;
  }
  if (o.bmpVersion) {
    const std::string& v = *o.bmpVersion;
    if (v == "win3") p.BmpVersion = 1;
    else if (v == "os2v1") p.BmpVersion = 2;
    else if (v == "os2v2") p.BmpVersion = 3;
    else throw std::invalid_argument("--bmp-version expects win3, os2v1 or os2v2");
  }
  if (o.compression) {
    const std::string& c = *o.compression;
    if (ext == ".tif" || ext == ".tiff" || ext == ".fax") {
      // For TIFF outputs, the position in this table is the value stored, so "lzw" gives 5.
      // "packbits" is handled separately as 8. Here "none" gives 0 from the table rather than
      // taking the rle/none branch.
      static const char* names[] = {"none", "huffman", "g3", "g3-2d", "g4", "lzw"};
      int found = -1;
      for (int i = 0; i < 6; ++i)
        if (c == names[i]) found = i;
      if (c == "packbits") found = 8;
      if (found < 0) throw std::invalid_argument("unknown TIFF compression '" + c + "'");
      p.TiffCompression = uint8_t(found);
    } else if (c == "rle" || c == "none") {
      bool rle = c == "rle";
      p.BmpCompressed = p.PcxCompressed = p.TgaCompressed = rle;
    } else {
      // An output name without an extension is reported as "this file".
      throw std::invalid_argument("unknown compression '" + c + "' for " + (ext.empty() ? "this file" : ext));
    }
  }
}

}  // namespace vc
