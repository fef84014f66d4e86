// LinkedLibraryVersions: each library asked for its own version where it can say it at run time.
#include "imaging/io/oxlibversions.h"

#include "platform/video/VideoReader.h"

#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#ifdef VANTREL_HAVE_LCMS2
#include <lcms2.h>
#endif
#ifdef VANTREL_HAVE_WEBP
#include <webp/decode.h>
#endif
#ifdef VANTREL_HAVE_HEIF
#include <libheif/heif.h>
#endif
#ifdef VANTREL_HAVE_JXL
#include <jxl/decode.h>
#endif
#ifdef VANTREL_HAVE_LIBRAW
#include <libraw/libraw.h>
#endif

namespace ox {

namespace {

// "1.2.3" from a number holding each part in `base` steps (major * base * base + minor * base + patch).
std::string Dotted(unsigned long v, unsigned long base) {
  char s[48];
  // Each part is cut out by division and remainder, e.g. base 1000 and v = 2001005 give 2001005 /
  // 1000000 = 2, 2001 % 1000 = 1 and 2001005 % 1000 = 5, so "2.1.5".
  std::snprintf(s, sizeof s, "%lu.%lu.%lu", v / (base * base), v / base % base, v % base);
  return s;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> LinkedLibraryVersions() {
  std::vector<std::pair<std::string, std::string>> v;
#ifdef LIBJPEG_TURBO_VERSION_NUMBER
  v.emplace_back("libjpeg-turbo", Dotted(LIBJPEG_TURBO_VERSION_NUMBER, 1000));
#else
  // The tens give the major number and the last digit a letter counted from 'a', e.g. 62 gives "6"
  // and 'a' + 2 - 1, so "6b".
  v.emplace_back("libjpeg", std::to_string(JPEG_LIB_VERSION / 10) + std::string(1, char('a' + JPEG_LIB_VERSION % 10 - 1)));
#endif
  v.emplace_back("libpng", png_get_libpng_ver(nullptr));
  v.emplace_back("zlib", zlibVersion());
#ifdef VANTREL_HAVE_LCMS2
  {
    const int n = cmsGetEncodedCMMversion();
    // n / 1000 is the major and the next two digits the minor, e.g. 2160 gives "2.16"; the last
    // digit is not shown.
    v.emplace_back("Little CMS", std::to_string(n / 1000) + "." + std::to_string(n / 10 % 100));
  }
#endif
#ifdef VANTREL_HAVE_WEBP
  // The parts are packed a byte each, so 0x010203 gives "1.2.3".
  v.emplace_back("libwebp", Dotted(unsigned(WebPGetDecoderVersion()), 256));
#endif
#ifdef VANTREL_HAVE_HEIF
  v.emplace_back("libheif", heif_get_version());
#endif
#ifdef VANTREL_HAVE_JXL
  v.emplace_back("libjxl", Dotted(JxlDecoderVersion(), 1000));
#endif
#ifdef VANTREL_HAVE_LIBRAW
  v.emplace_back("LibRaw", libraw_version());
#endif
  // Both FFmpeg entries are added only when the video layer reports its versions; each is packed a
  // byte per part.
  if (unsigned format = 0, codec = 0; platform::VideoLibraryVersions(format, codec)) {
    v.emplace_back("FFmpeg libavformat", Dotted(format, 256));
    v.emplace_back("FFmpeg libavcodec", Dotted(codec, 256));
  }
  return v;
}

}  // namespace ox
