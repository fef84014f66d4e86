// The open chooser's fixed filter and the save chooser's filter built from the format registry.
#include "app/FileFilters.h"

#include "imaging/io/oxio.h"
#include "imaging/io/oxregistry.h"

#include <cctype>

namespace app {

namespace {

// "*.webp" or "*.heic;*.heif" for a registered format.
std::string Patterns(const ox::TOXFileFormatInfo& f) {
  // Each extension is lowercased and given a "*." prefix, joined to the others with ';'. A format
  // with no extensions yields an empty string, which callers skip.
  std::string patterns;
  for (int k = 0; k < ox::FormatExtensionCount(f.FormatId); ++k) {
    std::string ext = ox::FormatExtension(f.FormatId, k);
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    patterns += (patterns.empty() ? "*." : ";*.") + ext;
  }
  return patterns;
}

// The fixed filter with the formats registered beyond the built-in ones: in "All graphics" and each on its own
// before "All files".
std::string WithRegisteredFormats(std::string filter) {
  const std::string allFiles = "|All files|*";
  // firstEntry is the position of the second '|', the end of the "All graphics" pattern list. It
  // points just after "*.gif" in the fixed string.
  const size_t firstEntry = filter.find('|', filter.find('|') + 1);
  for (const ox::TOXFileFormatInfo& f : ox::FileFormatRegistry()) {
    // Ids up to oxffPXM are treated as the formats already written into the fixed filter. Formats
    // without a reader are left out of an open filter.
    if (f.FormatId <= ox::oxffPXM || !f.ReadProc) continue;
    const std::string patterns = Patterns(f);
    if (patterns.empty()) continue;
    // The own entry goes just before the "All files" tail, measured from the end, and then the
    // patterns join the "All graphics" list. Both insertions lie after or at firstEntry, so
    // firstEntry stays valid for the next format.
    filter.insert(filter.size() - allFiles.size(), "|" + f.Description + " (" + f.Extensions + ")|" + patterns);
    filter.insert(firstEntry, ";" + patterns);
  }
  return filter;
}

}  // namespace

const std::string& OpenFilter() {
  // A function-local static, so it is built once, on the first call; formats registered after that
  // call do not appear.
  static const std::string filter = WithRegisteredFormats(
      "All graphics|*.tif;*.tiff;*.fax;*.jpg;*.jpeg;*.jpe;*.pcx;*.bmp;*.dib;*.rle;*.ico;*.cur;*.png;*.wmf;*.emf;*.tga;"
      "*.targa;*.vda;*.icb;*.vst;*.pix;*.pxm;*.ppm;*.pgm;*.pbm;*.avi;*.gif|TIFF Bitmap (TIF;TIFF;FAX)|*.tif;*.tiff;*.fax|"
      "JPEG Bitmap (JPG;JPEG;JPE)|*.jpg;*.jpeg;*.jpe|PaintBrush (PCX)|*.pcx|Windows Bitmap (BMP;DIB;RLE)|"
      "*.bmp;*.dib;*.rle|Windows Icon (ICO)|*.ico|Windows Cursor (CUR)|*.cur|Portable Network Graphics (PNG)|*.png|"
      "Windows Metafile (WMF)|*.wmf|Enhanced Windows Metafile (EMF)|*.emf|Targa Bitmap (TGA;TARGA;VDA;ICB;VST;PIX)|"
      "*.tga;*.targa;*.vda;*.icb;*.vst;*.pix|Portable Pixmap, GreyMap, BitMap (PXM;PPM;PGM;PBM)|*.pxm;*.ppm;*.pgm;"
      "*.pbm|Video for Windows (AVI)|*.avi|CompuServe Bitmap (GIF)|*.gif|All files|*");
  return filter;
}

std::string SaveFilter() {
  std::string filter;
  for (const ox::TOXFileFormatInfo& f : ox::FileFormatRegistry()) {
    // The first extension is dotted and lowercased for the lookups. A result shorter than 2
    // characters is only the dot, meaning no extension, and the format is skipped.
    std::string first = ox::FormatExtension(f.FormatId, 0);
    first.insert(0, 1, '.');
    first = ox::LowerExtension(first);
    if (first.size() < 2) continue;
    // A format counts as writable through its own writer, or when the save lookup knows its first
    // extension.
    bool writable = f.WriteProc || ox::SaveFormatOfExtension(first) != ox::oxffUnknown;
    if (!writable) continue;
    if (!filter.empty()) filter += "|";
    filter += f.Description + " (" + f.Extensions + ")|" + Patterns(f);
  }
  return filter;
}

}  // namespace app
