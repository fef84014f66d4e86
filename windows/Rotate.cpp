// TRotateFrm: the preview is recomputed from the reduced copy at each change of the angle or smoothing.
#include "windows/Rotate.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>

#include "imaging/proc/oxresample.h"
#include "imaging/view/Orvex.h"

namespace app {

namespace {

constexpr gfx::TColor kWhite = 0xFFFFFF;
constexpr int kPreviewWidth = 281, kPreviewHeight = 217;

}  // namespace

TRotateFrm::TRotateFrm(const TRotateFrmSetup& setup) : TSmallDialog(setup.owner, "Rotate", 345, 357) {
  auto* fr1 = new QGroupBox(this);
  fr1->setGeometry(8, 4, 329, 301);
  OrvexView = new ox::TOrvex(fr1);
  OrvexView->setGeometry(24, 16, kPreviewWidth, kPreviewHeight);
  OrvexView->SetBackground(kWhite);
  OrvexView->SetCenter(true);
  OrvexView->setFocusPolicy(Qt::NoFocus);
  // Corners uncovered by the turn are white until the owner gives its colour; the preview keeps no undo.
  OrvexView->ProcComponent().SetBackground(kWhite);
  OrvexView->ProcComponent().AutoUndo = false;

  auto* cornerLabel = new QLabel("Angle:", fr1);
  cornerLabel->setGeometry(24, 248, 60, 25);
  CornerEdit = new QLineEdit("0", fr1);
  CornerEdit->setGeometry(88, 246, 64, 27);
  CornerEdit->installEventFilter(this);
  Up = new QToolButton(fr1);
  Up->setArrowType(Qt::UpArrow);
  Up->setGeometry(153, 246, 18, 13);
  Down = new QToolButton(fr1);
  Down->setArrowType(Qt::DownArrow);
  Down->setGeometry(153, 260, 18, 13);
  Up->setAutoRepeat(true);
  Down->setAutoRepeat(true);
  ch1 = new QCheckBox("Smoothing", fr1);
  ch1->setGeometry(190, 247, 120, 25);

  AddOkCancel(160, 317, OK, Cancel);
  // Typing, the smoothing box and the arrows all end in CornerEditChange. The arrows get there by
  // setting the text, which fires textChanged.
  connect(CornerEdit, &QLineEdit::textChanged, this, [this] { CornerEditChange(); });
  connect(ch1, &QCheckBox::clicked, this, [this] { CornerEditChange(); });
  // The arrows step from the last valid position, not from the text. With 359 shown, Up asks for
  // 360, which is clamped back to 359 and leaves the text unchanged.
  connect(Up, &QToolButton::clicked, this, [this] { SetPosition(position_ + 1); });
  connect(Down, &QToolButton::clicked, this, [this] { SetPosition(position_ - 1); });
}

void TRotateFrm::SetPicture(const gfx::TDib& picture) {
  const int w = picture.Width(), h = picture.Height();
  if (w <= kPreviewWidth && h <= kPreviewHeight) {
    source_.Assign(picture);
  } else {
    // Reduced to fit the preview while keeping proportions: 800 × 600 gives a scale of
    // min(0.35125, 0.3617) = 0.35125, and so 281 × 210.
    const double scale = std::min(double(kPreviewWidth) / w, double(kPreviewHeight) / h);
    // At least one pixel each way, so a 10000 × 1 picture still gets a height of 1.
    const int rw = std::max(1, int(w * scale)), rh = std::max(1, int(h * scale));
    // If resampling fails, the full picture is used for the preview instead.
    if (!ox::Resample(picture, source_, rw, rh, ox::rfTriangle)) source_.Assign(picture);
  }
  CornerEditChange();
}

void TRotateFrm::SetCorners(gfx::TColor colour) {
  OrvexView->SetBackground(colour);
  OrvexView->ProcComponent().SetBackground(colour);
}

void TRotateFrm::SetPosition(int degrees) {
  // Out-of-range requests are pinned to the limits: 400 gives 359 and -500 gives -359.
  CornerEdit->setText(QString::number(std::clamp(degrees, kMinAngle, kMaxAngle)));
}

bool TRotateFrm::Smoothing() const { return ch1->isChecked(); }

void TRotateFrm::FormActivate() {
  ch1->setChecked(false);
  position_ = 0;
  // setText with the text the edit already holds emits no textChanged. In that case the preview is
  // refreshed directly.
  if (CornerEdit->text() == "0")
    CornerEditChange();
  else
    CornerEdit->setText("0");
}

void TRotateFrm::CornerEditChange() {
  const int angle = IntOf(CornerEdit->text());
  if (angle >= kMinAngle && angle <= kMaxAngle) {
    bool whole = false;
    // position_ follows only text that is a plain whole number and lies in range. Any other text
    // still drives the preview but leaves position_ as it was.
    CornerEdit->text().trimmed().toInt(&whole);
    if (whole) position_ = angle;
  }
  // Each change restarts from the reduced copy, so turns never add up. An empty picture is not
  // turned.
  OrvexView->Assign(&source_);
  if (angle != 0 && source_.Width() > 0) OrvexView->ProcComponent().Rotate(angle, ch1->isChecked());
  OrvexView->ZoomToFit();
}

bool TRotateFrm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == CornerEdit && e->type() == QEvent::KeyPress) {
    const QString text = static_cast<QKeyEvent*>(e)->text();
    // Only single printable characters other than signs and digits are swallowed. Backspace,
    // arrows and other non-printing keys pass through.
    if (text.size() == 1 && text[0].isPrint() && !QString("+-0123456789").contains(text[0])) return true;
  }
  return TSmallDialog::eventFilter(watched, e);
}

}  // namespace app
