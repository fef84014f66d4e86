// QClipboard backend: pictures out as image/png (alpha kept), image/bmp and Qt's image; a paste prefers PNG.
#include "platform/clipboard/ClipboardQt.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <cstring>

#include "imaging/proc/oxclipdib.h"
#include "platform/gfx/SizeGuard.h"

namespace platform {

namespace {

const QString kBmp = QStringLiteral("image/bmp");
const QString kPng = QStringLiteral("image/png");
const QString kQtImage = QStringLiteral("application/x-qt-image");

// Assembles a 32-bit value from four bytes, least significant first, which is the byte order of
// the BMP header fields read here.
uint32_t Get32(const char* p) {
  const auto* u = reinterpret_cast<const uint8_t*>(p);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
// Writes `v` as four bytes, least significant first, the inverse of Get32.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The picture on offer, kept as the packed block; the other forms are made only when a program asks.
class TDibMimeData : public QMimeData {
 public:
  // Takes ownership of an already validated packed block; no PNG, BMP file or QImage is built
  // until retrieveData is asked for one.
  explicit TDibMimeData(std::vector<uint8_t> packed) : packed_(std::move(packed)) {}
  const std::vector<uint8_t>& Packed() const { return packed_; }

  // PNG is listed first, ahead of the BMP file and Qt's own image type.
  QStringList formats() const override { return {kPng, kBmp, kQtImage}; }
  // Only these three names are answered yes; any other type falls through to QMimeData's own data,
  // which this object never sets.
  bool hasFormat(const QString& mimeType) const override { return formats().contains(mimeType); }

 protected:
  QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
    // A fresh 14-byte file header is prefixed on every request; an empty QByteArray comes back if
    // the block no longer reads as a layout.
    if (mimeType == kBmp) return BmpFileOfDib(packed_);
    // A null QImage comes back when the block cannot be decoded.
    if (mimeType == kQtImage) return ImageOfDib(packed_);
    if (mimeType == kPng) {
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      // Quality 80 is the lightest zlib level: a large picture must not stall the program it goes to.
      if (!ImageOfDib(packed_).save(&buffer, "PNG", 80)) return QVariant();
      return png;
    }
    // Leaves any other type to QMimeData, which holds nothing of its own here.
    return QMimeData::retrieveData(mimeType, type);
  }

 private:
  std::vector<uint8_t> packed_;
};

// Turns a path in the local 8-bit file name encoding into a QString, so names that are not UTF-8
// still reach QUrl intact.
QString FileNameOf(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

// Builds a .bmp file from a packed block by prefixing the 14-byte file header: "BM", the total
// size at offset 2 and the pixel offset at 10.
QByteArray BmpFileOfDib(const std::vector<uint8_t>& packed) {
  ox::TClipDibLayout l;
  // Blocks longer than 0x7FFFFFFF minus 14 are refused, so the file size written at offset 2 fits
  // in 32 bits and in qsizetype.
  if (!ox::ReadClipboardDibLayout(packed, l) || packed.size() > 0x7FFFFFFF - 14) return {};
  QByteArray file(qsizetype(14 + packed.size()), '\0');
  auto* p = reinterpret_cast<uint8_t*>(file.data());
  p[0] = 'B', p[1] = 'M';
  Put32(p + 2, uint32_t(file.size()));
  // The pixel offset counts from the start of the file; for example, a block whose rows start at
  // byte 40 gives 54.
  Put32(p + 10, uint32_t(14 + l.pixelOffset));
  std::memcpy(p + 14, packed.data(), packed.size());
  return file;
}

// Accepts either a whole .bmp file or a bare packed block and returns a packed block, or empty for
// anything that does not validate.
std::vector<uint8_t> DibOfBmpData(const QByteArray& data) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
  const size_t size = size_t(data.size());
  ox::TClipDibLayout l;
  if (size >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    // The file size may be 0 (unknown) or shorter than the data; never longer than what arrived.
    const uint32_t fileSize = Get32(data.constData() + 2);
    const uint32_t pixels = Get32(data.constData() + 10);
    // The size field is trusted only to shorten the data. A value of 0 means all that arrived, and
    // one larger than the data is refused.
    const size_t total = fileSize == 0 ? size : size_t(fileSize);
    // Anything smaller than a file header plus a 40-byte info header is refused.
    if (total < 14 + 40 || total > size) return {};
    const std::span<const uint8_t> block(bytes + 14, total - 14);
    if (!ox::ReadClipboardDibHeader(block, l)) return {};
    // A packed block has its rows right after the colour table; a file may put them further on.
    const size_t rows = pixels == 0 ? l.pixelOffset : size_t(pixels) < 14 ? 0 : size_t(pixels) - 14;
    // The rows must start no earlier than the end of the colour table and within the data.
    if (rows < l.pixelOffset || rows > block.size()) return {};
    std::vector<uint8_t> packed(block.begin(), block.begin() + ptrdiff_t(l.pixelOffset));
    packed.insert(packed.end(), block.begin() + ptrdiff_t(rows), block.end());
    // The rebuilt block is checked once more as a whole before it is returned.
    if (!ox::ReadClipboardDibLayout(packed, l)) return {};
    return packed;
  }
  // Some programs offer the bare block under the same name.
  if (size < 4 || !ox::IsClipboardDibHeaderSize(Get32(data.constData()))) return {};
  const std::span<const uint8_t> block(bytes, size);
  if (!ox::ReadClipboardDibLayout(block, l)) return {};
  return std::vector<uint8_t>(block.begin(), block.end());
}

// Builds a bottom-up packed block with a 40-byte info header. Pictures with alpha get 32 bits per
// pixel and the rest get 24; null or over-large images give empty.
std::vector<uint8_t> DibOfImage(const QImage& image) {
  if (image.isNull() || !gfx::ImageSizeAllowed(image.width(), image.height(), 32)) return {};
  const bool alpha = image.hasAlphaChannel();
  // Straight alpha: the B, G, R bytes of each pixel are its colour whatever the reader does with A.
  const QImage img = image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  if (img.isNull()) return {};
  const int w = img.width(), h = img.height(), bits = alpha ? 32 : 24;
  const size_t row = size_t(gfx::RowBytes(w, bits));
  // The block is zero-filled, so compression (offset 16), the colour counts and each row's padding
  // stay 0.
  std::vector<uint8_t> block(40 + row * size_t(h) + 4, 0);
  Put32(&block[0], 40);
  Put32(&block[4], uint32_t(w));
  Put32(&block[8], uint32_t(h));
  // In the info header, offset 12 holds the plane count (1) and offset 14 the bits per pixel.
  block[12] = 1;
  block[14] = uint8_t(bits);
  const size_t used = size_t(w) * size_t(bits / 8);
  uint8_t* out = block.data() + 40;
  // A positive height means bottom-up rows, so the image's last line is written first. Only `used`
  // bytes are copied per row and the zeroed padding up to `row` is left.
  for (int y = h - 1; y >= 0; --y, out += row) std::memcpy(out, img.constScanLine(y), used);
  return block;
}

// Decodes a packed block into a QImage. It is straight-alpha ARGB32 when any pixel is translucent,
// one-bit with the block's palette for one-bit blocks, and 24-bit BGR otherwise.
QImage ImageOfDib(const std::vector<uint8_t>& packed) {
  gfx::TDib dib;
  ox::TOXMask alpha;
  if (!ox::DecodeClipboardDib(packed, dib, &alpha)) return {};
  if (ox::HasTranslucency(dib, &alpha)) {
    // Straight alpha, so that image/png carries the transparency on to other programs.
    QImage img(dib.Width(), dib.Height(), QImage::Format_ARGB32);
    if (img.isNull()) return {};
    for (int y = 0; y < dib.Height(); ++y) {
      const uint8_t* src = dib.ScanLine(y);
      const uint8_t* a = alpha.Row(y);
      auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
      // The decoded pixels are read as blue, green, red triplets, with alpha taken from the mask's
      // row.
      for (int x = 0; x < dib.Width(); ++x) out[x] = qRgba(src[3 * x + 2], src[3 * x + 1], src[3 * x], a[x]);
    }
    return img;
  }
  const bool mono = dib.PixelFormat() == gfx::TPixelFormat::pf1bit;
  QImage img(dib.Width(), dib.Height(), mono ? QImage::Format_Mono : QImage::Format_BGR888);
  if (img.isNull()) return {};
  if (mono) {
    QList<QRgb> table;
    for (const gfx::TRGB& c : dib.Palette()) table.push_back(qRgb(c.r, c.g, c.b));
    img.setColorTable(table);
  }
  // Each line copies only the shorter of the two row lengths, so neither buffer is overrun when
  // their paddings differ.
  const size_t bytes = size_t(std::min<int64_t>(img.bytesPerLine(), dib.RowLength()));
  for (int y = 0; y < dib.Height(); ++y) std::memcpy(img.scanLine(y), dib.ScanLine(y), bytes);
  return img;
}

// Returns a packed block for whatever the clipboard holds, or empty. This program's own offer is
// handed back as stored, without a round trip through PNG.
std::vector<uint8_t> TClipboardQt::GetDib() {
  QClipboard* clip = QGuiApplication::clipboard();
  const QMimeData* mime = clip->mimeData();
  if (!mime) return {};
  if (const auto* ours = dynamic_cast<const TDibMimeData*>(mime)) return ours->Packed();
  // PNG first: of the forms programs offer it is the one that keeps transparency.
  if (mime->hasFormat(kPng)) {
    const QImage png = QImage::fromData(mime->data(kPng), "PNG");
    if (!png.isNull()) return DibOfImage(png);
  }
  // The first BMP name present decides the result; if its data does not parse, the result is empty
  // and clip->image() is not tried.
  for (const char* name : {"image/bmp", "image/x-bmp", "image/x-MS-bmp"})
    if (mime->hasFormat(QLatin1String(name))) return DibOfBmpData(mime->data(QLatin1String(name)));
  return DibOfImage(clip->image());
}

void TClipboardQt::SetDib(std::vector<uint8_t> packed) {
  ox::TClipDibLayout l;
  // A block that does not read as a layout leaves the clipboard as it was.
  if (!ox::ReadClipboardDibLayout(packed, l)) return;
  // The clipboard takes ownership of the new QMimeData and deletes the one it held before.
  QGuiApplication::clipboard()->setMimeData(new TDibMimeData(std::move(packed)));
}

void TClipboardQt::SetFiles(const std::vector<std::string>& paths, bool cut) {
  QList<QUrl> urls;
  // The GNOME file-copy format is the word "cut" or "copy" followed by one encoded file URI per
  // line.
  QByteArray gnome = cut ? "cut" : "copy";
  QStringList text;
  for (const std::string& path : paths) {
    const QUrl url = QUrl::fromLocalFile(FileNameOf(path));
    urls.push_back(url);
    gnome += '\n' + url.toEncoded();
    text.push_back(FileNameOf(path));
  }
  auto* mime = new QMimeData;
  mime->setUrls(urls);
  mime->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
  // KDE's file managers treat the files as moved only when this flag is present, so a copy leaves
  // it out.
  if (cut) mime->setData(QStringLiteral("application/x-kde-cutselection"), "1");
  mime->setText(text.join('\n'));
  QGuiApplication::clipboard()->setMimeData(mime);
}

void TClipboardQt::SetText(const std::string& text) {
  QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

std::string TClipboardQt::GetText() { return QGuiApplication::clipboard()->text().toStdString(); }

void TClipboardQt::Clear() { QGuiApplication::clipboard()->clear(); }

}  // namespace platform
