// QPrinter backend: the page geometry from its layout, tiles drawn as images, PDF files written whole.
#include "platform/print/PrinterQt.h"

#include <QFileDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

// The draw target that the draw callback gets for one page. Each tile becomes a QImage and is
// stretched into the destination rectangle on the page painter, so scaling is left to QPainter.
class TPainterTarget : public ox::TOXDrawTarget {
 public:
  explicit TPainterTarget(QPainter& painter) : painter_(painter) {}
  void StretchDib(const gfx::TRect& dest, const gfx::TDib& tile) override {
    painter_.drawImage(QRect(dest.Left, dest.Top, dest.Width(), dest.Height()), QImageOfDib(tile));
  }

 private:
  QPainter& painter_;
};

}  // namespace

QImage QImageOfDib(const gfx::TDib& source) {
  const gfx::TDib* dib = &source;
  gfx::TDib converted;
  // Only 1-, 8- and 24-bit DIBs map straight onto a QImage format. Any other depth is copied and
  // converted to 24 bits first. For example, a 4-bit or 32-bit tile is drawn from its pf24bit
  // copy, and the source is left untouched.
  const int bits = source.BitsPerPixel();
  if (bits != 1 && bits != 8 && bits != 24) {
    converted = source;
    converted.SetPixelFormat(gfx::TPixelFormat::pf24bit);
    dib = &converted;
  }
  const int w = dib->Width(), h = dib->Height();
  const QImage::Format format = dib->BitsPerPixel() == 1   ? QImage::Format_Mono
                                : dib->BitsPerPixel() == 8 ? QImage::Format_Indexed8
                                                           : QImage::Format_BGR888;
  QImage img(w, h, format);
  if (img.isNull()) return img;
  // The colour table is padded with black to 2 entries for mono or 256 for indexed. This gives it
  // the full count for its format even when the DIB's palette is shorter.
  if (format != QImage::Format_BGR888) {
    QList<QRgb> table;
    for (const gfx::TRGB& c : dib->Palette()) table.push_back(qRgb(c.r, c.g, c.b));
    while (table.size() < (format == QImage::Format_Mono ? 2 : 256)) table.push_back(qRgb(0, 0, 0));
    img.setColorTable(table);
  }
  // Only the pixel bytes of a row are copied, not the DIB's 4-byte padding. For example, w = 10
  // gives (10 + 7) / 8 = 2 bytes at 1 bit and 30 bytes at 24 bits. ScanLine(y) counts from the
  // top, so the bottom-up rows come out upright.
  const qsizetype bytes = (qsizetype(w) * dib->BitsPerPixel() + 7) / 8;
  for (int y = 0; y < h; ++y) std::memcpy(img.scanLine(y), dib->ScanLine(y), size_t(bytes));
  return img;
}

TPrinterQt::TPrinterQt(QWidget* (*parent)()) : parent_(parent) {}

// Whether the machine has any print queue is decided once, on first use. With none, the printer
// starts in PDF format.
QPrinter& TPrinterQt::Printer() const {
  if (!printer_) {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdfOnly_ = QPrinterInfo::availablePrinters().isEmpty();
    if (pdfOnly_) printer_->setOutputFormat(QPrinter::PdfFormat);
  }
  return *printer_;
}

TPrinterQt::~TPrinterQt() = default;

void TPrinterQt::UseQueue(const std::string& queue) {
  if (queue.empty()) {
    Printer().setOutputFormat(QPrinter::PdfFormat);
    pdfOnly_ = true;
  } else {
    Printer().setOutputFormat(QPrinter::NativeFormat);
    Printer().setPrinterName(QString::fromStdString(queue));
    pdfOnly_ = false;
  }
}

ox::TPrintDevice TPrinterQt::Device() {
  const int dpi = Printer().resolution();
  // The paint rectangle is measured in device pixels at the printer's own resolution, and the same
  // dpi is reported for both axes.
  const QRect paint = Printer().pageLayout().paintRectPixels(dpi);
  return {dpi, dpi, paint.width(), paint.height()};
}

bool TPrinterQt::Setup() {
  QPrintDialog dialog(&Printer(), Parent());
  return dialog.exec() == QDialog::Accepted;
}

bool TPrinterQt::PrintPage(const std::function<void(ox::TOXDrawTarget&)>& draw) {
  error_.clear();
  // Without a queue the user names the PDF file; it is written beside it and renamed when whole.
  std::string pdf;
  const bool toPdf = Printer().outputFormat() == QPrinter::PdfFormat;
  if (toPdf) {
    pdf = Printer().outputFileName().toStdString();
    // The user is asked for a name when none is set yet, or whenever the machine has no queue, so
    // each page there gets its own file.
    if (pdf.empty() || pdfOnly_) {
      pdf = AskPdfFile ? AskPdfFile()
                       : QFileDialog::getSaveFileName(Parent(), "Print to PDF file", QString(), "PDF (*.pdf)")
                             .toStdString();
      if (pdf.empty()) return false;
    }
    Printer().setOutputFileName(QString::fromStdString(pdf + ".part"));
  }
  QPainter painter;
  bool ok = painter.begin(&Printer());
  if (ok) {
    TPainterTarget target(painter);
    draw(target);
    // Success needs all three: the painter began, it ended, and the printer is not left in an
    // error state.
    ok = painter.end() && Printer().printerState() != QPrinter::Error;
  }
  if (toPdf) {
    const std::string part = pdf + ".part";
    // An empty name would switch the printer back to its native format.
    Printer().setOutputFileName(QString::fromStdString(pdf));
    // The .part file is renamed only on success. On any failure, including a failed rename, it is
    // removed so no half-written PDF stays under either name.
    if (ok && std::rename(part.c_str(), pdf.c_str()) != 0) ok = false;
    if (!ok) std::remove(part.c_str());
  }
  if (!ok) error_ = toPdf ? "The PDF file " + pdf + " could not be written." : "The printer did not accept the job.";
  return ok;
}

}  // namespace platform
