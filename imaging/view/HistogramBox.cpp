// THistogramBox: labels, axes, the colour bar and the plot drawn into the box's own picture.
#include "imaging/view/HistogramBox.h"

#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

#include "imaging/model/Rounding.h"
#include "imaging/proc/oxproc.h"
#include "platform/ui/QtColor.h"

namespace ox {

// The cached picture is as large as the widget and covers it completely, so the widget is marked
// opaque.
THistogramBox::THistogramBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(256, 105);
}

void THistogramBox::SetAttachedOrvexProc(TOrvexProc* proc) {
  proc_ = proc;
  // A weak lifetime token makes AttachedOrvexProc return null after the component is gone, instead
  // of a stale pointer.
  procAlive_ = proc ? proc->Lifetime() : std::weak_ptr<const void>();
  Update();
}

void THistogramBox::SetBackground(gfx::TColor c) {
  background_ = c;
  Update();
}

void THistogramBox::SetHistogramKind(THistogramKind k) {
  // This setter and the following ones skip the redraw when the value is unchanged, while
  // SetBackground and SetAttachedOrvexProc always redraw.
  if (k == kind_) return;
  kind_ = k;
  Update();
}

void THistogramBox::SetLabels(THistogramLabels l) {
  if (l == labels_) return;
  labels_ = l;
  Update();
}

void THistogramBox::SetCompBar(bool on) {
  if (on == compBar_) return;
  compBar_ = on;
  Update();
}

void THistogramBox::SetHistogramStyle(THistogramStyle s) {
  if (s == style_) return;
  style_ = s;
  Update();
}

void THistogramBox::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Update();
}

void THistogramBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, image_);
}

// A fresh background-filled picture and zeroed counts are the result whenever there is no
// component, no target, a target of zero width, or no histogram.
void THistogramBox::Update() {
  image_ = QImage(std::max(1, width()), std::max(1, height()), QImage::Format_RGB32);
  image_.fill(platform::ToQColor(background_));
  counts_ = THistogram{};
  plotLeft_ = x();
  update();
  TOrvexProc* proc = AttachedOrvexProc();
  if (!proc || !proc->Target() || proc->Target()->Width() <= 0 || !proc->GetHistogram(counts_)) return;

  struct TChannel {
    THistogramKindItem kind;
    const std::array<uint32_t, 256>* counts;
    QColor colour;
  };
  const TChannel channels[] = {{hkRed, &counts_.Red, QColor(255, 0, 0)},
                               {hkGreen, &counts_.Green, QColor(0, 128, 0)},
                               {hkBlue, &counts_.Blue, QColor(0, 0, 255)},
                               {hkGray, &counts_.Gray, QColor(0, 0, 0)}};
  // Only the selected channels set the vertical scale. When they are all zero the picture stays
  // blank.
  uint32_t max = 0;
  for (const TChannel& c : channels)
    if (kind_ & c.kind) max = std::max(max, *std::max_element(c.counts->begin(), c.counts->end()));
  if (max == 0) return;

  QPainter p(&image_);
  p.setFont(font());
  const QFontMetrics fm(font());
  int w = width(), h = height(), m = 0;
  const int fh = fm.height();
  const int barH = int(Trunc(fh * 1.2));
  if (compBar_) h -= barH + 2;
  p.setPen(palette().color(QPalette::WindowText));
  // Space is reserved for the width of the largest label, max, and max / 2 is drawn at mid height.
  // m is the plot's left margin from then on.
  if (labels_ & hlVertical) {
    const QString top = QString::number(max);
    const int tw = fm.horizontalAdvance(top);
    p.drawText(QRect(0, h / 2, tw, fh), Qt::AlignLeft | Qt::AlignTop, QString::number(max / 2));
    p.drawText(QRect(0, 0, tw, fh), Qt::AlignLeft | Qt::AlignTop, top);
    w -= tw + 2;
    m += tw + 2;
  }
  // The ticks 0, 64, 128 and 192 fall at i / 4 of the plot width; with w = 200 they sit at 0, 50,
  // 100 and 150 plus m.
  if ((labels_ & hlHorizontal) && w > 0) {
    const int y = h - fh - 1;
    for (int i = 0; i < 4; ++i)
      p.drawText(QPoint(int(Round(i * 64.0 / 256 * w)) + m, y + fm.ascent()), QString::number(i * 64));
    p.drawText(QRect(m, y, w, fh), Qt::AlignRight | Qt::AlignTop, "255");
    h -= fh + 2;
    p.drawLine(m - 1, 0, m - 1, h);
    p.drawLine(m - 1, h, m + w, h);
  }
  plotLeft_ = x() + m;
  if (w <= 0 || h <= 0) return;

  if (compBar_) {
    // Gray lights all three channels, so the bar runs from black to white, while red alone runs
    // from black to red.
    const bool r = kind_ & (hkRed | hkGray), g = kind_ & (hkGreen | hkGray), b = kind_ & (hkBlue | hkGray);
    for (int e = 0; e < w; ++e) {
      // With w = 200, column 100 gets round(128) = 128, and the last columns are capped at 255.
      const int v = int(std::min<int64_t>(255, Round(double(e) / w * 256)));
      const QRgb px = qRgb(r ? v : 0, g ? v : 0, b ? v : 0);
      // The bar fills the bottom barH rows of the whole picture, below the plot height h, which
      // was reduced for it.
      for (int row = std::max(0, image_.height() - barH); row < image_.height(); ++row)
        if (m + e < image_.width()) image_.setPixel(m + e, row, px);
    }
  }

  // Maps a count to a row. With h = 80, max = 1000 and count = 500, the result is 80 - 40 - 1 =
  // 39, and a count of 0 gives h - 1.
  auto top = [&](uint32_t count) { return h - int(Round(double(count) / max * h)) - 1; };
  for (const TChannel& c : channels) {
    if (!(kind_ & c.kind)) continue;
    p.setPen(c.colour);
    if (style_ == hsBars) {
      // Column i shows bin trunc(i / w * 256). With w = 200, column 100 reads bin 128, so some
      // bins are passed over, while widths above 256 repeat bins.
      for (int i = 0; i < w; ++i) p.drawLine(m + i, h - 1, m + i, top((*c.counts)[size_t(Trunc(double(i) / w * 256))]));
    } else {
      // The line starts at the bottom left corner of the plot.
      QPoint last(m, h - 1);
      for (int i = 0; i < w; ++i) {
        const QPoint next(m + i, top((*c.counts)[size_t(Trunc(double(i) / w * 256))]));
        p.drawLine(last, next);
        last = next;
      }
    }
  }
}

}  // namespace ox
