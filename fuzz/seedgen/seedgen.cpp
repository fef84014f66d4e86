// Writes small pictures of every built-in format through the library's writers, with the options that
// change the written structure (compression, versions, progressive, metadata, header blocks), and a sample
// DNG: fuzz seeds.
// Usage: fuzz_seedgen <folder>; files go to <folder>/<target>/.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include "imaging/io/GIFLzw.h"
#include "imaging/io/TIFFLzw.h"
#include "imaging/io/oxio.h"
#include "imaging/proc/oxclipdib.h"
#include "imaging/io/oxiccprofile.h"
#include "tests/support/CmykProfile.h"
#include "tests/support/DngSample.h"

namespace {

namespace fs = std::filesystem;

// Draws a w by h 24-bit pattern whose three bytes per pixel follow x, y and x^y, wrapping in
// uint8_t (at x = 7 the first byte is 259, stored as 3), so neighbouring pixels differ and palette
// and compressed writers get varied input.
gfx::TDib Picture(gfx::TPixelFormat format, int w, int h) {
  gfx::TDib dib(w, h, gfx::TPixelFormat::pf24bit);
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dib.ScanLine(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = uint8_t(x * 37), row[3 * x + 1] = uint8_t(y * 53), row[3 * x + 2] = uint8_t((x ^ y) * 29);
    }
  }
  // The lower depths are made from the 24-bit pattern by converting it, so each depth's seed shows
  // the same picture.
  if (format != gfx::TPixelFormat::pf24bit) dib.SetPixelFormat(format);
  return dib;
}

void Put(const fs::path& file, const std::vector<uint8_t>& bytes) {
  // Each target's subfolder is created on the first file written to it.
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// One save through the I/O component; `tune` sets the writer's options.
std::vector<uint8_t> Save(ox::TOXFileFormat format, gfx::TPixelFormat pf, bool headers,
                          const std::function<void(ox::TIOParamsVals&)>& tune = {}) {
  // The odd width 13 gives 24-bit rows of 39 bytes and 1-bit rows of 13 bits, neither a whole
  // multiple of four bytes, so the writers' row padding is exercised.
  gfx::TDib dib = Picture(pf, 13, 7);
  ox::TOrvexIO io;
  io.SetAttachedBitmap(&dib);
  io.StreamHeaders = headers;
  io.Params.Width = dib.Width(), io.Params.Height = dib.Height();
  // A 1-bit picture is described as one sample of one bit; `tune` runs after these defaults and
  // may override them, as the gray JPEG does with SamplesPerPixel.
  if (pf == gfx::TPixelFormat::pf1bit) io.Params.BitsPerSample = 1, io.Params.SamplesPerPixel = 1;
  if (tune) tune(io.Params);
  ox::TOXMemoryStream s;
  io.SaveToStreamFormat(s, format);
  // A refused save yields no bytes; `put` skips empty results, so a format that cannot take a
  // depth writes no seed and is not counted.
  return io.Aborted ? std::vector<uint8_t>() : s.Bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: fuzz_seedgen <folder>\n";
    return 2;
  }
  // The LZW coders must be in place before the first save: the GIF and TIFF writes below may rely
  // on them.
  ox::InstallTiffLzwCoders();
  ox::InstallGifLzwCoders();
  const fs::path root = argv[1];
  using PF = gfx::TPixelFormat;
  int written = 0;
  auto put = [&](const std::string& target, const std::string& name, const std::vector<uint8_t>& bytes) {
    // Empty byte vectors come from aborted saves or an empty profile and are dropped here.
    if (bytes.empty()) return;
    Put(root / target / name, bytes);
    ++written;
  };
  const std::pair<const char*, PF> depths[] = {{"1", PF::pf1bit}, {"8", PF::pf8bit}, {"24", PF::pf24bit}};
  // Every format in this loop is written at 1, 8 and 24 bits, the depth tag carried in the file
  // name.
  for (auto [tag, pf] : depths) {
    const std::string d = tag;
    put("fuzz_bmp", "gen-" + d + ".bmp", Save(ox::oxffBMP, pf, false));
    put("fuzz_bmp", "gen-" + d + "-rle.bmp", Save(ox::oxffBMP, pf, false, [](auto& p) { p.BmpCompressed = true; }));
    put("fuzz_bmp", "gen-" + d + "-core.bmp", Save(ox::oxffBMP, pf, false, [](auto& p) { p.BmpVersion = 2; }));
    put("fuzz_ico", "gen-" + d + ".ico", Save(ox::oxffICO, pf, false));
    put("fuzz_cur", "gen-" + d + ".cur", Save(ox::oxffCUR, pf, false, [](auto& p) { p.CurHotSpotX = 3, p.CurHotSpotY = 2; }));
    put("fuzz_pnm", "gen-" + d + ".pnm", Save(ox::oxffPXM, pf, false));
    put("fuzz_gif", "gen-" + d + ".gif", Save(ox::oxffGIF, pf, false));
    put("fuzz_gif", "gen-" + d + "-interlaced.gif", Save(ox::oxffGIF, pf, false, [](auto& p) { p.GifInterlaced = true; }));
    // Only PCX and TIFF are also written behind the header block, marked "-block" in the name.
    for (bool headers : {false, true}) {
      const std::string h = headers ? "-block" : "";
      put("fuzz_pcx", "gen-" + d + h + ".pcx", Save(ox::oxffPCX, pf, headers));
      put("fuzz_pcx", "gen-" + d + h + "-raw.pcx", Save(ox::oxffPCX, pf, headers, [](auto& p) { p.PcxCompressed = false; }));
      for (int c : {0, 5, 8})
        put("fuzz_tiff", "gen-" + d + h + "-c" + std::to_string(c) + ".tif",
            Save(ox::oxffTIFF, pf, headers, [c](auto& p) { p.TiffCompression = uint8_t(c); }));
    }
    put("fuzz_tga", "gen-" + d + ".tga", Save(ox::oxffTGA, pf, false));
    put("fuzz_tga", "gen-" + d + "-raw.tga", Save(ox::oxffTGA, pf, false, [](auto& p) { p.TgaCompressed = false; }));
    put("fuzz_png", "gen-" + d + ".png", Save(ox::oxffPNG, pf, false));
    put("fuzz_png", "gen-" + d + "-interlaced.png", Save(ox::oxffPNG, pf, false, [](auto& p) { p.PngInterlaced = true; }));
    put("fuzz_clipdib", "gen-" + d + ".dib", ox::EncodeClipboardDib(Picture(pf, 13, 7)));
  }
  // JPEG: baseline, progressive, gray, behind the header block, and with EXIF (a TIFF structure) and IPTC.
  const std::vector<uint8_t> exifTiff = Save(ox::oxffTIFF, PF::pf24bit, false);
  // Builds a JPEG APP1 (0xE1) Exif segment: the six-byte "Exif" identifier followed by a TIFF file
  // the library itself wrote, plus an IPTC record 2, dataset 120 caption.
  auto withMetadata = [&](ox::TIOParamsVals& p) {
    std::vector<uint8_t> app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), exifTiff.begin(), exifTiff.end());
    p.JpegMarkers.Add(0xE1, app1.data(), app1.size());
    const std::string caption = "A caption";
    p.IptcRecords.Add(2, 120, caption.data(), caption.size());
    p.IptcRecords.UserChanged = true;
  };
  put("fuzz_jpeg", "gen-baseline.jpg", Save(ox::oxffJPEG, PF::pf24bit, false));
  put("fuzz_jpeg", "gen-progressive.jpg", Save(ox::oxffJPEG, PF::pf24bit, false, [](auto& p) { p.JpegProgressive = true; }));
  put("fuzz_jpeg", "gen-gray.jpg", Save(ox::oxffJPEG, PF::pf8bit, false, [](auto& p) { p.SamplesPerPixel = 1; }));
  put("fuzz_jpeg", "gen-block.jpg", Save(ox::oxffJPEG, PF::pf24bit, true));
  put("fuzz_jpeg", "gen-exif-iptc.jpg", Save(ox::oxffJPEG, PF::pf24bit, false, withMetadata));
  // CMYK with its printer profile (a small one), read and written through the profile.
  const std::vector<uint8_t> cmyk = testsupport::CmykProfile(3, 5);
  // The CMYK seed is written only when a profile could be built.
  if (!cmyk.empty())
    put("fuzz_jpeg", "gen-cmyk-profile.jpg", Save(ox::oxffJPEG, PF::pf24bit, false, [&](ox::TIOParamsVals& p) {
          p.JpegColorSpace = 3;
          // JPEG carries an ICC profile under the "ICC_PROFILE" identifier followed by the chunk
          // number and chunk count; here it is chunk 1 of 1, as the small profile fits one marker.
          std::vector<uint8_t> chunk = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
          chunk.insert(chunk.end(), cmyk.begin(), cmyk.end());
          p.JpegMarkers.Add(ox::kIccMarker, chunk.data(), chunk.size());
        }));
  // Camera RAW: a DNG mosaic alone (full decode), and behind a JPEG preview as cameras write them.
  put("fuzz_raw", "gen-mosaic.dng", dngsample::MakeDng({}, 0, 0, 6));
  // The preview is a JPEG from Save, so 13 and 7 match that picture's size.
  put("fuzz_raw", "gen-preview.dng", dngsample::MakeDng(Save(ox::oxffJPEG, PF::pf24bit, false), 13, 7, 1));
  // Settings files: sections, keys, comments, odd spacing and line ends.
  const std::string ini =
      "; comment\n[View]\nZoom=100\n  Fit = 1 \r\n[ Recent ]\nFile0=/tmp/a b.jpg\n#x\n=novalue\nnoequals\n[Empty]\n";
  put("fuzz_settings", "gen.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
  // `written` counts only the files actually put, after empty results were skipped.
  std::cout << "fuzz_seedgen: " << written << " files under " << root << "\n";
  return 0;
}
