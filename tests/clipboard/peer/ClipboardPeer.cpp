// The other program of the two-process clipboard check: puts or reads a test picture, either as plain Qt
// (QClipboard::setImage / image) or through our backend, with or without transparency (the translucent one also
// as a PNG file for another program to hand over). Exit code 0 when the picture read is the one put.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <functional>

#include "imaging/proc/oxclipdib.h"
#include "platform/clipboard/ClipboardQt.h"

namespace {

// 37 pixels × 3 bytes = 111 bytes per 24-bit row, which must be padded to 112, so any error in
// padding shows.
constexpr int kW = 37, kH = 23;

// Components wrap at 256: (36,22) gives red 252, green 286 & 255 = 30, blue 174.
QRgb Expected(int x, int y) { return qRgb((x * 7) & 255, (y * 13) & 255, ((x + y) * 3) & 255); }

QImage Pattern() {
  QImage img(kW, kH, QImage::Format_RGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) img.setPixel(x, y, Expected(x, y));
  return img;
}

// Alpha 1 to 255 (never 0, so that every colour stays to be checked).
int AlphaAt(int x, int y) { return 1 + (x * 11 + y * 5) % 255; }

QImage TranslucentPattern() {
  // Non-premultiplied ARGB32, so setPixel stores the straight colour and alpha as given.
  QImage img(kW, kH, QImage::Format_ARGB32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const QRgb c = Expected(x, y);
      img.setPixel(x, y, qRgba(qRed(c), qGreen(c), qBlue(c), AlphaAt(x, y)));
    }
  return img;
}

// Returns 1 on a size mismatch without printing anything, since Check reports sizes afterwards.
// Otherwise only the first wrong alpha is printed; on success the line is left open for Check to
// finish.
int CheckAlpha(int w, int h, const std::function<int(int, int)>& alpha) {
  if (w != kW || h != kH) return 1;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (alpha(x, y) != AlphaAt(x, y)) {
        std::printf("fail: alpha %d,%d is %d\n", x, y, alpha(x, y));
        return 1;
      }
  std::printf("alpha ok, ");
  return 0;
}

// Compares whole QRgb values, alpha byte included, so callers must hand in opaque pixels (alpha
// 0xFF); 0 means every pixel matched.
int Check(int w, int h, const std::function<QRgb(int, int)>& pixel) {
  if (w != kW || h != kH) {
    std::printf("fail: %d x %d\n", w, h);
    return 1;
  }
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (pixel(x, y) != Expected(x, y)) {
        std::printf("fail: pixel %d,%d is %08x\n", x, y, unsigned(pixel(x, y)));
        return 1;
      }
  std::printf("ok: %d x %d\n", w, h);
  return 0;
}

void PrintFormats() {
  // mimeData may be null when nothing is offered; then only the prefix and the newline are
  // printed.
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  std::printf("offered:");
  if (mime)
    for (const QString& f : mime->formats()) std::printf(" %s", qPrintable(f));
  std::printf("\n");
}

// Keeps the clipboard served for `seconds` after saying it is ready.
int Serve(QGuiApplication& app, int seconds) {
  // Flushed at once so that a reader of stdout learns the clipboard is set without waiting for the
  // buffer to fill.
  std::printf("ready\n");
  std::fflush(stdout);
  // The event loop has to run for other processes to be served the data; it stops after the given
  // time.
  QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
  return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // No mode falls through to the usage text; a non-numeric time gives 0 seconds from atoi.
  const char* mode = argc > 1 ? argv[1] : "";
  const int seconds = argc > 2 ? std::atoi(argv[2]) : 10;
  platform::TClipboardQt clipboard;
  if (!std::strcmp(mode, "qt-put")) {
    QGuiApplication::clipboard()->setImage(Pattern());
    return Serve(app, seconds);
  }
  if (!std::strcmp(mode, "our-put")) {
    const QImage img = Pattern();
    gfx::TDib dib(kW, kH, gfx::TPixelFormat::pf24bit);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QRgb c = img.pixel(x, y);
        dib.SetPixelColor(x, y, gfx::RGBColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
      }
    // An opaque 24-bit block, as the processing component copies a picture without alpha.
    clipboard.SetDib(ox::EncodeClipboardDib(dib));
    return Serve(app, seconds);
  }
  // The translucent pattern through our backend, as the processing component copies a picture with alpha.
  if (!std::strcmp(mode, "our-put-alpha")) {
    const QImage img = TranslucentPattern();
    gfx::TDib dib(kW, kH, gfx::TPixelFormat::pf24bit);
    ox::TOXMask alpha;
    // An 8-bit plane holding each pixel's alpha, from 1 to 255.
    alpha.Allocate(kW, kH, 8);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const QRgb c = img.pixel(x, y);
        dib.SetPixelColor(x, y, gfx::RGBColor(uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))));
        alpha.Row(y)[x] = uint8_t(qAlpha(c));
      }
    // The alpha plane travels with the picture.
    clipboard.SetDib(ox::EncodeClipboardDib(dib, &alpha));
    return Serve(app, seconds);
  }
  // The translucent pattern as a PNG file, for xclip to offer.
  if (!std::strcmp(mode, "write-alpha-png") && argc > 2) return TranslucentPattern().save(argv[2], "PNG") ? 0 : 1;
  // A PNG file another program read from the clipboard.
  if (!std::strcmp(mode, "check-alpha-png") && argc > 2) {
    const QImage img(argv[2]);
    if (CheckAlpha(img.width(), img.height(), [&](int x, int y) { return qAlpha(img.pixel(x, y)); })) return 1;
    // Alpha has been checked already, so it is forced to 0xFF to compare colours alone.
    return Check(img.width(), img.height(), [&](int x, int y) { return img.pixel(x, y) | 0xFF000000u; });
  }
  if (!std::strcmp(mode, "our-get-alpha")) {
    PrintFormats();
    gfx::TDib dib;
    ox::TOXMask alpha;
    // The alpha plane is decoded with the picture; a block without one fails the size check in
    // CheckAlpha.
    if (!ox::DecodeClipboardDib(clipboard.GetDib(), dib, &alpha)) {
      std::printf("fail: no picture\n");
      return 1;
    }
    if (CheckAlpha(alpha.Width, alpha.Height, [&](int x, int y) { return alpha.GetPixel(x, y); })) return 1;
    return Check(dib.Width(), dib.Height(), [&](int x, int y) {
      const gfx::TColor c = dib.GetPixelColor(x, y);
      return qRgb(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c));
    });
  }
  if (!std::strcmp(mode, "qt-get")) {
    PrintFormats();
    const QImage img = QGuiApplication::clipboard()->image();
    for (const char* format : {"image/png", "image/bmp"}) {
      // Each format is decoded on its own, with the image type guessed from its bytes; a missing
      // format gives a 0 × 0 image and fails.
      const QImage one = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data(format));
      std::printf("%s: ", format);
      if (Check(one.width(), one.height(), [&](int x, int y) { return one.pixel(x, y); })) return 1;
    }
    std::printf("image(): ");
    return Check(img.width(), img.height(), [&](int x, int y) { return img.pixel(x, y); });
  }
  if (!std::strcmp(mode, "our-get")) {
    PrintFormats();
    const std::vector<uint8_t> block = clipboard.GetDib();
    gfx::TDib dib;
    if (!ox::DecodeClipboardDib(block, dib)) {
      std::printf("fail: no picture (%zu bytes)\n", block.size());
      return 1;
    }
    // Byte 14 of the block is the header's bit count.
    std::printf("GetDib: %zu bytes, %d bits: ", block.size(), block[14]);
    return Check(dib.Width(), dib.Height(), [&](int x, int y) {
      const gfx::TColor c = dib.GetPixelColor(x, y);
      return qRgb(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c));
    });
  }
  std::fprintf(stderr,
               "usage: clipboard-peer qt-put|our-put|our-put-alpha [seconds] | qt-get|our-get|our-get-alpha |\n"
               "       write-alpha-png FILE | check-alpha-png FILE\n");
  // Exit code 2 tells a wrong call apart from a failed check, which exits with 1.
  return 2;
}
