// The QClipboard backend: pictures out as image/bmp, image/png and Qt's image and back, pictures other
// programs offer, untrusted image/bmp data, file lists and text, and the processing component on top.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include "imaging/model/oxholder.h"
#include "imaging/proc/oxclipdib.h"
#include "imaging/proc/oxproc.h"
#include "platform/clipboard/ClipboardQt.h"

using namespace platform;

namespace {

QClipboard* Clip() { return QGuiApplication::clipboard(); }

// Each pixel gets its own colour so that a swapped or shifted pixel shows up: (2,1) becomes red
// 81, green 72, blue 200. The uint8_t casts wrap, so at y = 4 the green is 282 - 256 = 26.
void Paint(gfx::TDib& d) {
  for (int y = 0; y < d.Height(); ++y)
    for (int x = 0; x < d.Width(); ++x) d.SetPixelColor(x, y, gfx::RGBColor(uint8_t(40 * x + 1), uint8_t(70 * y + 2), 200));
}

// The sizes are checked with ASSERT before the loop so that it never reads outside either picture;
// a failed ASSERT leaves only this helper, and the calling test goes on.
void ExpectSamePixels(const gfx::TDib& got, const gfx::TDib& want) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x) EXPECT_EQ(got.GetPixelColor(x, y), want.GetPixelColor(x, y)) << x << "," << y;
}

// QImage::pixel returns the alpha byte too, while qRgb sets it to 255, so any pixel that is not
// fully opaque fails this comparison.
void ExpectSamePixels(const QImage& got, const gfx::TDib& want) {
  ASSERT_EQ(got.width(), want.Width());
  ASSERT_EQ(got.height(), want.Height());
  for (int y = 0; y < want.Height(); ++y)
    for (int x = 0; x < want.Width(); ++x) {
      const gfx::TColor c = want.GetPixelColor(x, y);
      EXPECT_EQ(got.pixel(x, y), qRgb(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c))) << x << "," << y;
    }
}

// A failed decode is recorded but the picture is still returned, possibly empty, so later checks
// in the caller report the sizes instead of stopping the test.
gfx::TDib Decode(const std::vector<uint8_t>& block) {
  gfx::TDib dib;
  EXPECT_TRUE(ox::DecodeClipboardDib(block, dib));
  return dib;
}

// Plays another program: the clipboard is replaced by a single format, and QClipboard takes
// ownership of the QMimeData.
void Offer(const QString& format, const QByteArray& data) {
  auto* mime = new QMimeData;
  mime->setData(format, data);
  Clip()->setMimeData(mime);
}

// Reads a little-endian 32-bit field, the byte order of BMP headers; at + 4 must not pass the end
// of b.
uint32_t Get32(const QByteArray& b, int at) {
  const auto* u = reinterpret_cast<const uint8_t*>(b.constData() + at);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}
// Writes v little-endian into four bytes that must already exist in b.
void Put32(QByteArray& b, int at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = char(uint8_t(v >> (8 * i)));
}

// An 8-bit BMP file of 2 × 2 with a 2-entry table and `gap` bytes between the table and the rows.
QByteArray Bmp8(int gap) {
  // 14-byte file header, 40-byte info header, 2 table entries of 4 bytes, the gap, then 2 rows of
  // 2 one-byte pixels each padded to 4 bytes: 70 bytes when gap is 0.
  QByteArray b(14 + 40 + 8 + gap + 8, '\0');
  b[0] = 'B', b[1] = 'M';
  Put32(b, 2, uint32_t(b.size()));
  // The offset of the rows, 62 + gap, is the only thing that tells a reader to skip the gap.
  Put32(b, 10, uint32_t(14 + 40 + 8 + gap));
  Put32(b, 14, 40);
  // Width at offset 18, height at 22; a positive height means the rows are stored bottom first.
  Put32(b, 18, 2);
  Put32(b, 22, 2);
  // Planes 1 at offset 26, 8 bits per pixel at 28.
  b[26] = 1;
  b[28] = 8;
  // Colours used, at offset 46: 2 entries in the table.
  Put32(b, 46, 2);
  b[54] = 10, b[55] = 20, b[56] = 30;  // entry 0: blue 10, green 20, red 30
  // entry 1: blue 40, green 50, red 60
  b[58] = 40, b[59] = 50, b[60] = 60;
  // The gap is filled with 0xEE so that rows read from the wrong place give indices outside the
  // 2-entry table.
  for (int i = 0; i < gap; ++i) b[62 + i] = char(0xEE);
  const int rows = 62 + gap;
  // Bottom row: pixel (0,1) is entry 0 (red 30, green 20, blue 10) and (1,1) is entry 1; the top
  // row holds them the other way round.
  b[rows] = 0, b[rows + 1] = 1;      // bottom row
  b[rows + 4] = 1, b[rows + 5] = 0;  // top row
  return b;
}

}  // namespace

TEST(ClipboardQt, PicturesGoOutInEveryFormAndComeBackAsTheSameBlock) {
  // Three pictures: 24-bit, 8-bit with a 3-entry palette, and 1-bit with an odd width, so that row
  // padding differs for each.
  gfx::TDib rgb(5, 3, gfx::TPixelFormat::pf24bit);
  Paint(rgb);
  gfx::TDib pal(4, 2, gfx::TPixelFormat::pf8bit);
  pal.SetPalette({{255, 0, 0}, {0, 128, 0}, {1, 2, 3}});
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) pal.ScanLine(y)[x] = uint8_t((x + y) % 3);
  gfx::TDib mono(11, 3, gfx::TPixelFormat::pf1bit);
  // Row 1 gets white at x = 0, 3, 6 and 9.
  for (int x = 0; x < 11; x += 3) mono.SetPixelColor(x, 1, 0xFFFFFF);

  TClipboardQt clipboard;
  for (const gfx::TDib* picture : {&rgb, &pal, &mono}) {
    SCOPED_TRACE(picture->BitsPerPixel());
    const std::vector<uint8_t> block = ox::EncodeClipboardDib(*picture);
    clipboard.SetDib(block);
    // GetDib returns exactly the block that SetDib was given.
    EXPECT_EQ(clipboard.GetDib(), block);
    ExpectSamePixels(Decode(clipboard.GetDib()), *picture);

    const QMimeData* mime = Clip()->mimeData();
    ASSERT_TRUE(mime);
    const QByteArray bmp = mime->data("image/bmp");
    // image/bmp is the block with a 14-byte file header in front of it.
    ASSERT_EQ(size_t(bmp.size()), 14 + block.size());
    EXPECT_TRUE(bmp.startsWith("BM"));
    EXPECT_EQ(Get32(bmp, 2), uint32_t(bmp.size()));
    // Only the 1-bit picture's block is expected to carry a table of 2 entries (8 bytes); in the
    // other two the rows follow the 40-byte header directly.
    EXPECT_EQ(Get32(bmp, 10), picture == &mono ? 14u + 48 : 14u + 40);
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 14, bmp.end()), block);
    // The same pixels must come out of Qt's BMP reader, the PNG form and QClipboard::image.
    ExpectSamePixels(QImage::fromData(bmp, "BMP"), *picture);
    ExpectSamePixels(QImage::fromData(mime->data("image/png"), "PNG"), *picture);
    ExpectSamePixels(Clip()->image(), *picture);
  }
  // After this, the clipboard is expected to still hold the last picture, the 11-pixel-wide mono
  // one.
  clipboard.SetDib({1, 2, 3});  // not a picture: the clipboard keeps what it had
  EXPECT_EQ(Decode(clipboard.GetDib()).Width(), 11);
}

TEST(ClipboardQt, PicturesPutByPlainQtComeAsPackedDibs) {
  QImage opaque(3, 2, QImage::Format_RGB32);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) opaque.setPixel(x, y, qRgb(10 * x, 100 + y, 7));
  // Only Qt's own image format is offered here, and GetDib must still build a block from it.
  Clip()->setImage(opaque);
  TClipboardQt clipboard;
  std::vector<uint8_t> block = clipboard.GetDib();
  ASSERT_GE(block.size(), 40u);
  // Byte 14 of the block is the bit count in the info header: 24 for an opaque picture.
  EXPECT_EQ(block[14], 24);
  gfx::TDib dib = Decode(block);
  ASSERT_EQ(dib.Width(), 3);
  // Pixel (2,0) was set to red 10 × 2 = 20, green 100 + 0, blue 7.
  EXPECT_EQ(dib.GetPixelColor(2, 0), gfx::RGBColor(20, 100, 7));
  EXPECT_EQ(dib.GetPixelColor(0, 1), gfx::RGBColor(0, 101, 7));

  // A picture with alpha travels as 32 bits whose colour bytes are not premultiplied.
  QImage alpha(2, 1, QImage::Format_ARGB32_Premultiplied);
  // setPixelColor takes straight colour; the premultiplied QImage stores it scaled by alpha 128.
  alpha.setPixelColor(0, 0, QColor(200, 100, 50, 128));
  alpha.setPixelColor(1, 0, QColor(0, 0, 255, 255));
  Clip()->setImage(alpha);
  block = clipboard.GetDib();
  ASSERT_GE(block.size(), 40u + 8);
  // Here the bit count is expected to be 32.
  EXPECT_EQ(block[14], 32);
  // With the rows right after the 40-byte header, byte 47 is the fourth byte of the second pixel,
  // its alpha: 255 for the opaque blue.
  EXPECT_EQ(block[40 + 7], 255);
  dib = Decode(block);
  // Premultiplying at alpha 128 and dividing back can round, hence the tolerance of 2.
  EXPECT_NEAR(gfx::RedOf(dib.GetPixelColor(0, 0)), 200, 2);
  EXPECT_NEAR(gfx::GreenOf(dib.GetPixelColor(0, 0)), 100, 2);
  EXPECT_EQ(dib.GetPixelColor(1, 0), gfx::RGBColor(0, 0, 255));
}

TEST(ClipboardQt, ImageBmpFromOtherPrograms) {
  TClipboardQt clipboard;
  // A file written by Qt's own BMP writer.
  QImage img(5, 4, QImage::Format_RGB32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) img.setPixel(x, y, qRgb(50 * x, 60 * y, 9));
  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  // A complete BMP file, file header included, written by Qt.
  ASSERT_TRUE(img.save(&buffer, "BMP"));
  Offer("image/bmp", file);
  gfx::TDib dib = Decode(clipboard.GetDib());
  ASSERT_EQ(dib.Width(), 5);
  // (4,0) was set to red 50 × 4 = 200, green 0, blue 9; (1,3) to 50, 180, 9.
  EXPECT_EQ(dib.GetPixelColor(4, 0), gfx::RGBColor(200, 0, 9));
  EXPECT_EQ(dib.GetPixelColor(1, 3), gfx::RGBColor(50, 180, 9));

  // Rows placed after a gap: the block handed on has them right after the table.
  for (int gap : {0, 6}) {
    // With gaps of 0 and 6 bytes, the rows must be found through the offset field, not assumed to
    // follow the table.
    Offer("image/bmp", Bmp8(gap));
    const std::vector<uint8_t> block = clipboard.GetDib();
    // 40 + 8 + 8 = 56 bytes whatever the gap: the block leaves the gap out.
    EXPECT_EQ(block.size(), 40u + 8 + 8) << gap;
    dib = Decode(block);
    ASSERT_EQ(dib.Width(), 2) << gap;
    EXPECT_EQ(dib.GetPixelColor(0, 0), gfx::RGBColor(60, 50, 40)) << gap;
    EXPECT_EQ(dib.GetPixelColor(0, 1), gfx::RGBColor(30, 20, 10)) << gap;
    EXPECT_EQ(dib.GetPixelColor(1, 1), gfx::RGBColor(60, 50, 40)) << gap;
  }
  // The bare block, as some programs offer it, under either name.
  Offer("image/x-bmp", Bmp8(0).mid(14));
  // mid(14) drops the file header, leaving the bare block; pixel (1,0) of the top row is entry 0.
  EXPECT_EQ(Decode(clipboard.GetDib()).GetPixelColor(1, 0), gfx::RGBColor(30, 20, 10));
}

TEST(ClipboardQt, MalformedImageBmpGivesNoPicture) {
  std::vector<std::pair<const char*, QByteArray>> bad;
  QByteArray b = Bmp8(0);
  // Each case corrupts one field of a copy of the valid 2 × 2 file; here the file size is one byte
  // more than the data.
  bad.emplace_back("file size past the data", b), Put32(bad.back().second, 2, uint32_t(b.size() + 1));
  // 30 bytes cannot even hold the 14-byte and 40-byte headers.
  bad.emplace_back("file size inside the header", b), Put32(bad.back().second, 2, 30);
  // 58 points into the table, which takes bytes 54 to 61.
  bad.emplace_back("rows inside the table", b), Put32(bad.back().second, 10, 14 + 44);
  bad.emplace_back("rows past the data", b), Put32(bad.back().second, 10, 0x7FFFFFF0);
  bad.emplace_back("rows cut short", b.left(b.size() - 1));
  // 200 entries would need an 800-byte table.
  bad.emplace_back("table past the data", b), Put32(bad.back().second, 46, 200);
  // The test expects a header size of 12 to be refused.
  bad.emplace_back("header of 12 bytes", b), Put32(bad.back().second, 14, 12);
  // A width of 2^30 pixels.
  bad.emplace_back("huge dimensions", b), Put32(bad.back().second, 18, 1 << 30);
  bad.emplace_back("signature only", QByteArray("BM"));
  bad.emplace_back("nothing", QByteArray());
  // The first field of a bare block is its header size; 64 is not accepted.
  bad.emplace_back("bare block of unknown header size", b.mid(14)), Put32(bad.back().second, 0, 64);
  // 50 bytes cannot hold the 56-byte block.
  bad.emplace_back("bare block cut short", b.mid(14, 50));
  bad.emplace_back("text", QByteArray("hello, this is no picture at all............................"));

  TClipboardQt clipboard;
  // A refused paste must leave the 2 × 2 target as it was and record no undo step.
  gfx::TDib target(2, 2, gfx::TPixelFormat::pf24bit);
  ox::TOrvexProc proc;
  proc.SetTarget(&target);
  proc.Clipboard = &clipboard;
  for (const auto& [what, data] : bad) {
    Offer("image/bmp", data);
    EXPECT_TRUE(clipboard.GetDib().empty()) << what;
    proc.PasteFromClipboard();
    EXPECT_EQ(target.Width(), 2) << what;
    EXPECT_EQ(proc.UndoCount(), 0) << what;
  }
  // A PNG signature followed by bytes that are no PNG.
  Offer("image/png", "\x89PNG\r\n\x1a\n broken");
  EXPECT_TRUE(clipboard.GetDib().empty());
  Clip()->clear();
  EXPECT_TRUE(clipboard.GetDib().empty());
}

TEST(ClipboardQt, ProcessingComponentCopiesAndPastesThroughTheClipboard) {
  TClipboardQt clipboard;
  gfx::TDib source(7, 5, gfx::TPixelFormat::pf24bit);
  Paint(source);
  ox::TOrvexProc from;
  from.SetTarget(&source);
  from.Clipboard = &clipboard;
  from.CopyToClipboard();
  ExpectSamePixels(Clip()->image(), source);

  // A 1-bit 2 × 2 target: pasting replaces its size and its pixel format.
  gfx::TDib target(2, 2, gfx::TPixelFormat::pf1bit);
  ox::TOrvexProc to;
  to.SetTarget(&target);
  to.Clipboard = &clipboard;
  to.PasteFromClipboard();
  EXPECT_EQ(target.PixelFormat(), gfx::TPixelFormat::pf24bit);
  ExpectSamePixels(target, source);
  // The paste is recorded as one undo step under this caption.
  EXPECT_EQ(to.UndoCaption(0), "PastFromClipboard");

  // What another program put through Qt pastes the same way.
  QImage img(3, 1, QImage::Format_RGB32);
  img.fill(qRgb(1, 2, 3));
  Clip()->setImage(img);
  to.PasteFromClipboard();
  EXPECT_EQ(target.Width(), 3);
  EXPECT_EQ(target.GetPixelColor(2, 0), gfx::RGBColor(1, 2, 3));
}

namespace {

// A picture with its alpha plane, as the view holds them.
class THolder : public ox::TOXImageHolder {
 public:
  gfx::TDib Dib;
  ox::TOXMask Alpha;
  // The component reads and writes Dib and Alpha directly through these pointers.
  gfx::TDib* HolderBitmap() override { return &Dib; }
  ox::TOXMask* HolderAlphaMask() override { return &Alpha; }
  // A fixed background and 96 dpi; the setters ignore what they are given.
  gfx::TColor HolderBackground() const override { return 0; }
  void SetHolderBackground(gfx::TColor) override {}
  int HolderDpiX() const override { return 96; }
  int HolderDpiY() const override { return 96; }
  void SetHolderResolution(int, int) override {}
  void HolderImageChanged() override {}
};

// Alpha 0 in the corners (as a rounded PNG icon has), half along the top row, opaque elsewhere.
int AlphaAt(int x, int y, int w, int h) {
  // In a 6 × 4 picture the four corners are (0,0), (5,0), (0,3) and (5,3).
  if ((x == 0 || x == w - 1) && (y == 0 || y == h - 1)) return 0;
  return y == 0 ? 128 : 255;
}

}  // namespace

TEST(ClipboardQt, CopyAndPasteKeepTransparency) {
  TClipboardQt clipboard;
  THolder from;
  from.Dib = gfx::TDib(6, 4, gfx::TPixelFormat::pf24bit);
  Paint(from.Dib);
  // An 8-bit alpha plane of the picture's size, filled from AlphaAt.
  from.Alpha.Allocate(6, 4, 8);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) from.Alpha.Row(y)[x] = uint8_t(AlphaAt(x, y, 6, 4));
  ox::TOrvexProc copier;
  // Attached to a holder, the component copies the bitmap together with its alpha plane.
  copier.SetAttachedOrvex(&from);
  copier.Clipboard = &clipboard;
  copier.CopyToClipboard();

  // Other programs read image/png: the corners are transparent, not black, and the colours are straight.
  const QImage png = QImage::fromData(Clip()->mimeData()->data("image/png"), "PNG");
  ASSERT_FALSE(png.isNull());
  ASSERT_TRUE(png.hasAlphaChannel());
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const gfx::TColor c = from.Dib.GetPixelColor(x, y);
      const QRgb p = png.pixel(x, y);
      EXPECT_EQ(qAlpha(p), AlphaAt(x, y, 6, 4)) << x << "," << y;
      // Colour is compared only where alpha is not 0, because a fully transparent pixel carries no
      // colour.
      if (qAlpha(p) != 0) EXPECT_EQ(qRgb(qRed(p), qGreen(p), qBlue(p)), qRgb(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c)));
    }

  // Pasted back, through the block and through a PNG another program offers, the plane comes with it.
  THolder to;
  // Pasting must replace this 2 × 2 picture with the 6 × 4 one and create the 8-bit plane.
  to.Dib = gfx::TDib(2, 2, gfx::TPixelFormat::pf24bit);
  ox::TOrvexProc paster;
  paster.SetAttachedOrvex(&to);
  paster.Clipboard = &clipboard;
  QByteArray offered;
  {
    QBuffer buffer(&offered);
    buffer.open(QIODevice::WriteOnly);
    // The PNG read back is saved again as a file's bytes, to be offered alone in the second round.
    ASSERT_TRUE(png.save(&buffer, "PNG"));
  }
  for (int round = 0; round < 2; ++round) {
    // Round 0 pastes what the copier put; round 1 replaces the clipboard with image/png only.
    if (round == 1) Offer("image/png", offered);
    paster.PasteFromClipboard();
    ExpectSamePixels(to.Dib, from.Dib);
    ASSERT_EQ(to.Alpha.Width, 6);
    ASSERT_EQ(to.Alpha.BitsPerPixel, 8);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        EXPECT_EQ(to.Alpha.GetPixel(x, y), AlphaAt(x, y, 6, 4)) << round << ": " << x << "," << y;
  }

  // An opaque picture pasted after it leaves no transparency behind.
  gfx::TDib opaque(6, 4, gfx::TPixelFormat::pf24bit);
  Paint(opaque);
  ox::TOrvexProc plain;
  plain.SetTarget(&opaque);
  plain.Clipboard = &clipboard;
  // Copied without an alpha plane, so the paste must not keep the previous plane's 0 corners.
  plain.CopyToClipboard();
  paster.PasteFromClipboard();
  // The former corner value 0 must now be 255.
  EXPECT_EQ(to.Alpha.GetPixel(0, 0), 255);
  EXPECT_FALSE(Clip()->image().hasAlphaChannel());
}

TEST(ClipboardQt, FileListsAndText) {
  TClipboardQt clipboard;
  // One path with a space, one with "ü" and "#", which a URI must percent-encode.
  clipboard.SetFiles({"/tmp/a b.png", "/tmp/\xC3\xBC#1.jpg"}, false);
  const QMimeData* mime = Clip()->mimeData();
  ASSERT_TRUE(mime);
  // text/uri-list ends each URI with CRLF, the trailing one included.
  EXPECT_EQ(mime->data("text/uri-list"), "file:///tmp/a%20b.png\r\nfile:///tmp/%C3%BC%231.jpg\r\n");
  // The GNOME list starts with "copy" and separates URIs with single newlines, with none at the
  // end.
  EXPECT_EQ(mime->data("x-special/gnome-copied-files"), "copy\nfile:///tmp/a%20b.png\nfile:///tmp/%C3%BC%231.jpg");
  // Only a cut carries the KDE mark.
  EXPECT_FALSE(mime->hasFormat("application/x-kde-cutselection"));
  // As text, the plain paths joined by newlines.
  EXPECT_EQ(clipboard.GetText(), "/tmp/a b.png\n/tmp/\xC3\xBC#1.jpg");
  EXPECT_TRUE(clipboard.GetDib().empty());

  clipboard.SetFiles({"/srv/x.tif"}, true);
  mime = Clip()->mimeData();
  EXPECT_EQ(mime->data("x-special/gnome-copied-files"), "cut\nfile:///srv/x.tif");
  // A cut is marked "1" in the KDE format.
  EXPECT_EQ(mime->data("application/x-kde-cutselection"), "1");

  // An empty list still replaces the clipboard's content.
  clipboard.SetText("old");
  // An empty list still replaces "old": "copy" alone, an empty URI list and no text.
  clipboard.SetFiles({}, false);
  mime = Clip()->mimeData();
  EXPECT_EQ(mime->data("x-special/gnome-copied-files"), "copy");
  EXPECT_TRUE(mime->hasFormat("text/uri-list"));
  EXPECT_EQ(clipboard.GetText(), "");

  clipboard.SetText("/home/\xC3\xA9t\xC3\xA9/pic.png");
  EXPECT_EQ(clipboard.GetText(), "/home/\xC3\xA9t\xC3\xA9/pic.png");
  // Bytes passed to SetText are read as UTF-8 by QClipboard.
  EXPECT_EQ(Clip()->text(), QString::fromUtf8("/home/été/pic.png"));
  clipboard.Clear();
  EXPECT_EQ(clipboard.GetText(), "");
}
