// The preview pane: reduced decodes on the pool (only the last file asked for arrives), facts from the header.
#include "imaging/dialogs/oxpreviewpane.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "imaging/dialogs/oxpreviewinfo.h"
#include "imaging/io/oxio.h"
#include "imaging/model/oxmask.h"
#include "imaging/proc/oxresample.h"
#include "imaging/view/Orvex.h"
#include "imaging/view/OrvexMLoad.h"

namespace ox {

namespace {

constexpr gfx::TColor kWhite = 0x00FFFFFF;
constexpr int kWordPreview = 0;
constexpr int kWordAnimate = 87;
// Composed frames kept while a preview plays; the rest are composed again.
constexpr int64_t kPlayBudgetBytes = int64_t(16) << 20;
constexpr int kViewMinSide = 180;
constexpr int kPaneWidth = 260;
constexpr int kFitItem = 0;
// The zoom items after "Fit", in percent.
constexpr std::array<int, 10> kZoomSteps = {25, 50, 75, 100, 125, 150, 175, 200, 300, 400};
constexpr int kPreviewWindowMinSide = 100;

QLabel* FactLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The full-size window: Esc closes it.
class TPreviewWindow : public QDialog {
 public:
  using QDialog::QDialog;

 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape) close();
    else QDialog::keyPressEvent(e);
  }
};

}  // namespace

TOXPreviewPane::TOXPreviewPane(TMsgLanguage language, QWidget* parent) : QWidget(parent), language_(language) {
  setObjectName("PicturePanel");
  // A fixed width: files with longer facts or a play button do not push the list about.
  setFixedWidth(kPaneWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(6, 0, 0, 0);
  auto* tools = new QHBoxLayout;
  ZoomCombo = new QComboBox(this);
  ZoomCombo->setObjectName("ZoomCombo");
  ZoomCombo->setToolTip("Zoom");
  // "Fit" is item kFitItem with data 0; each zoom item carries its percent as data, which Loaded
  // reads back with itemData.
  ZoomCombo->addItem("Fit", 0);
  for (int z : kZoomSteps) ZoomCombo->addItem(QString::number(z) + "%", z);
  PreviewButton = new QToolButton(this);
  PreviewButton->setObjectName("PreviewButton");
  PreviewButton->setAutoRaise(true);
  PreviewButton->setText(QString::fromStdString(GetWord(kWordPreview, language)));
  PreviewButton->setToolTip(PreviewButton->text());
  // Disabled until a decode of the current file arrives in Loaded, which enables it.
  PreviewButton->setEnabled(false);
  PlayButton = new QToolButton(this);
  PlayButton->setObjectName("PlayButton");
  PlayButton->setAutoRaise(true);
  PlayButton->setCheckable(true);
  PlayButton->setText(QString::fromStdString(GetWord(kWordAnimate, language)));
  PlayButton->setToolTip(PlayButton->text());
  // Hidden until Loaded finds a file with several frames that is not a TIFF.
  PlayButton->hide();
  PreviewCheck = new QCheckBox(QString::fromStdString(GetWord(kWordPreview, language)), this);
  PreviewCheck->setObjectName("PreviewCheck");
  PreviewCheck->setChecked(true);
  tools->addWidget(ZoomCombo);
  tools->addWidget(PreviewButton);
  tools->addWidget(PlayButton);
  tools->addStretch(1);
  column->addLayout(tools);

  auto* view = new TOrvex(this);
  view->setObjectName("OrvexView");
  view->SetBackground(kWhite);
  view->SetBackgroundStyle(oxbsSolid);
  view->SetBorderStyle(bsSingle);
  view->SetCenter(true);
  view->SetMouseInteract(MouseBit(miScroll));
  view->setMinimumSize(kViewMinSide, kViewMinSide);
  View = view;
  column->addWidget(View, 1);
  PicLabel1 = FactLabel(this, "PicLabel1");
  PicLabel2 = FactLabel(this, "PicLabel2");
  PicLabel3 = FactLabel(this, "PicLabel3");
  InfoLabel1 = FactLabel(this, "InfoLabel1");
  InfoLabel2 = FactLabel(this, "InfoLabel2");
  for (QLabel* l : {PicLabel1, PicLabel2, PicLabel3, InfoLabel1, InfoLabel2}) column->addWidget(l);
  column->addWidget(PreviewCheck);

  loader_.OnLoaded = [this](const TThumbRequest& request, TThumbResult& result) { Loaded(request, result); };
  // QComboBox::activated fires on the user's choice only, so setting the index from code starts no
  // new decode.
  connect(ZoomCombo, &QComboBox::activated, this, [this] { ApplyZoom(); });
  connect(PreviewButton, &QToolButton::clicked, this, [this] { ShowPreviewWindow(); });
  connect(PlayButton, &QToolButton::toggled, this, [this](bool on) { SetPlaying(on); });
  // Single-shot: each ShowFrame starts it again with that frame's own delay.
  playTimer_.setSingleShot(true);
  connect(&playTimer_, &QTimer::timeout, this, [this] { NextFrame(); });
  // Unchecking drops any pending decode, blanks the view and every fact, then reads the header
  // facts alone; checking again previews the current file anew.
  connect(PreviewCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      ShowFile(file_);
      return;
    }
    loader_.Cancel();
    EmptyFacts(true);
    ReadFactsOnly();
  });
  View->installEventFilter(this);
}

TOXPreviewPane::~TOXPreviewPane() = default;

bool TOXPreviewPane::eventFilter(QObject* watched, QEvent* event) {
  if (watched == View && event->type() == QEvent::MouseButtonDblClick) {
    ShowPreviewWindow();
    // The double-click is consumed, so the view does not also handle it.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TOXPreviewPane::SetBorderStyle(TOXDBorderStyle style) {
  View->SetBackgroundStyle(style == oxpsCropped ? oxbsCropped : style == oxpsCropShadow ? oxbsCropShadow : oxbsSolid);
  // Only the default style draws a border; the cropped styles use the matching background and no
  // border.
  View->SetBorderStyle(style == oxpsDefault ? bsSingle : bsNone);
}

void TOXPreviewPane::SetPlaying(bool on) {
  // Every call first stops the timer and drops the frame sequence, so SetPlaying(false) is a full
  // stop and SetPlaying(true) always restarts at frame 0.
  playTimer_.stop();
  frames_.reset();
  frame_ = 0;
  if (on && !file_.empty()) {
    std::unique_ptr<TFrameSource> source = OpenFrameSource(file_);
    if (source && source->FrameCount() > 1) {
      frames_ = std::make_unique<TFrameSequence>(std::move(source), kPlayBudgetBytes);
      // When the first frame cannot be composed the sequence is dropped and the pane stays
      // stopped.
      if (!ShowFrame(0)) frames_.reset();
    }
  }
  // The button is brought in line with the real state under a signal blocker, since its toggled
  // signal would call SetPlaying again.
  if (PlayButton->isChecked() != Playing()) {
    const QSignalBlocker quiet(PlayButton);
    PlayButton->setChecked(Playing());
  }
}

void TOXPreviewPane::NextFrame() {
  // The index wraps: with 5 frames, frame 4 is followed by 0; a frame that fails to compose stops
  // playback.
  if (frames_ && !ShowFrame((frame_ + 1) % frames_->FrameCount())) SetPlaying(false);
}

// Composes one frame, fits it to the view and sets the timer for the next.
bool TOXPreviewPane::ShowFrame(int index) {
  std::string reason;
  const TComposedFrame* frame = frames_->Frame(index, reason);
  if (!frame) return false;
  gfx::TDib picture;
  TOXMask mask;
  TFrameSequence::ToPicture(*frame, picture, mask);
  // The view's size is taken in device pixels, so high-density screens get a sharper frame.
  const qreal ratio = View->devicePixelRatioF();
  int fw = 0, fh = 0;
  gfx::TDib reduced;
  // A frame is resampled only when it fits the view at a smaller size; one already inside the view
  // is shown at its own size.
  if (FitInto(picture.Width(), picture.Height(), int(View->width() * ratio), int(View->height() * ratio), fw, fh) &&
      (fw < picture.Width() || fh < picture.Height()) && Resample(picture, reduced, fw, fh, rfFastLinear))
    picture = std::move(reduced);
  View->Assign(&picture);
  // frame_ moves only after a frame is shown, so NextFrame goes on from the last frame seen.
  frame_ = index;
  playTimer_.start(PlaybackDelay(frames_->Info(index).delayMs));
  return true;
}

void TOXPreviewPane::EmptyFacts(bool pictureToo) {
  InfoLabel1->clear();
  InfoLabel2->clear();
  // With pictureToo false, the size, colour and resolution labels keep their text.
  if (pictureToo)
    for (QLabel* l : {PicLabel1, PicLabel2, PicLabel3}) l->clear();
  PreviewButton->setEnabled(false);
  View->MakeBlank();
}

void TOXPreviewPane::Clear() {
  // Clear drops playback, the pending decode, the path and the size, so a late result for the old
  // file is ignored in Loaded.
  SetPlaying(false);
  PlayButton->hide();
  loader_.Cancel();
  file_.clear();
  fileSize_ = 0;
  EmptyFacts(true);
}

void TOXPreviewPane::ShowFile(const std::string& path) {
  // Any playback stops and the play button hides before the new file is looked at, since it may
  // not be animated.
  SetPlaying(false);
  PlayButton->hide();
  file_ = path;
  const QFileInfo info(QString::fromStdString(path));
  // For an empty path or a folder, the pending decode is cancelled and the view blanked, while the
  // picture labels keep their text.
  if (path.empty() || !info.isFile()) {
    loader_.Cancel();
    EmptyFacts(false);
    return;
  }
  // The size is read before both branches, since the facts in either branch report it.
  fileSize_ = info.size();
  if (!PreviewCheck->isChecked()) {
    ReadFactsOnly();
    return;
  }
  // The view stays blank and the preview button disabled until Loaded takes the decode.
  View->MakeBlank();
  PreviewButton->setEnabled(false);
  Request();
}

void TOXPreviewPane::Request() {
  TThumbRequest r;
  r.fileName = file_;
  r.keepParams = true;
  r.enlarge = false;
  r.background = kWhite;
  r.filter = rfFastLinear;
  // Fitted, a decode reduced to the view will do; a chosen zoom shows the picture's own pixels.
  r.reduce = ZoomCombo->currentIndex() <= kFitItem;
  const qreal ratio = View->devicePixelRatioF();
  // At least 1 pixel each way, so a view not yet laid out still gives the loader a box.
  r.boxW = std::max(1, int(View->width() * ratio));
  r.boxH = std::max(1, int(View->height() * ratio));
  loader_.Load(r);
}

void TOXPreviewPane::ReadFactsOnly() {
  if (file_.empty() || !QFileInfo(QString::fromStdString(file_)).isFile()) return;
  TOrvexIO io;
  try {
    // Only the header is read; a thrown error's message stands in the first info label.
    io.ReadParamsFromFile(file_);
  } catch (const std::exception& e) {
    InfoLabel1->setText(QString::fromStdString(e.what()));
    return;
  }
  // An aborted read, or a type the registry does not know, shows the reader's own failure text, or
  // a fixed one when that is empty.
  if (io.Aborted || io.Params.FileType == oxffUnknown) {
    InfoLabel1->setText(QString::fromStdString(io.Failure.Text.empty() ? "not a picture format this program reads"
                                                                        : io.Failure.Text));
    return;
  }
  const TPreviewTexts t = PreviewTexts(io.Params, FrameCountOf(io.Params), fileSize_, language_);
  PicLabel1->setText(QString::fromStdString(t.size));
  PicLabel2->setText(QString::fromStdString(t.colors));
  PicLabel3->setText(QString::fromStdString(t.resolution));
  InfoLabel1->setText(QString::fromStdString(t.format));
  InfoLabel2->setText(QString::fromStdString(t.sizes));
}

void TOXPreviewPane::Loaded(const TThumbRequest& request, TThumbResult& result) {
  // A result for a file other than the current one is dropped: the user has moved on and a newer
  // request is on its way.
  if (request.fileName != file_) return;
  ++shown_;
  // Facts come from the decode's parameters; without them all fact labels are cleared.
  if (result.params) {
    const TPreviewTexts t = PreviewTexts(*result.params, FrameCountOf(*result.params), fileSize_, language_);
    PicLabel1->setText(QString::fromStdString(t.size));
    PicLabel2->setText(QString::fromStdString(t.colors));
    PicLabel3->setText(QString::fromStdString(t.resolution));
    InfoLabel1->setText(QString::fromStdString(t.format));
    InfoLabel2->setText(QString::fromStdString(t.sizes));
  } else {
    EmptyFacts(true);
  }
  if (!result.ok) {
    View->MakeBlank();
    // The reason stands where the format would: the dialog goes on with the next file.
    InfoLabel1->setText(QString::fromStdString(result.failure));
    return;
  }
  View->Assign(&result.picture);
  PreviewButton->setEnabled(true);
  // The first frame shows at once; the others are composed only when played. A TIFF's pages are not a film.
  const bool animated =
      result.params && result.params->FileType != oxffTIFF && FrameCountOf(*result.params) > 1;
  // With AlwaysAnimate the button stays hidden and playback starts at once.
  PlayButton->setVisible(animated && !AlwaysAnimate);
  if (animated && AlwaysAnimate) SetPlaying(true);
  const int item = ZoomCombo->currentIndex();
  if (item <= kFitItem) {
    // A reduced picture smaller than the view stays at its size; a larger one is fitted.
    if (result.picture.Width() > View->width() || result.picture.Height() > View->height()) View->ZoomToFit();
    else View->SetZoomPercent(100);
  } else {
    // A chosen zoom reads its percent back from the item's data.
    View->SetZoomPercent(ZoomCombo->itemData(item).toInt());
  }
}

void TOXPreviewPane::ApplyZoom() {
  // A negative index means nothing is selected in the combo, and with no file there is nothing to
  // decode again.
  if (ZoomCombo->currentIndex() < 0 || file_.empty()) return;
  // The picture in the view was made for the zoom asked before: decode again for the new one.
  if (PreviewCheck->isChecked() && QFileInfo(QString::fromStdString(file_)).isFile()) Request();
}

void TOXPreviewPane::ShowPreviewWindow() {
  // The window opens only once a decode of the current file has enabled the preview button.
  if (file_.empty() || !PreviewButton->isEnabled()) return;
  // A stack window run modally by exec below; it goes when this method returns.
  TPreviewWindow preview(window());
  preview.setObjectName("PreviewForm");
  preview.setWindowFlag(Qt::Tool);
  preview.setWindowTitle(": " + QString::fromStdString(file_));
  auto* layout = new QVBoxLayout(&preview);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* view = new TOrvex(&preview);
  view->setObjectName("OrvexView");
  view->SetBackground(kWhite);
  view->SetCenter(true);
  view->SetScrollBars(ssBoth);
  view->SetMouseInteract(MouseBit(miZoom) | MouseBit(miScroll));
  layout->addWidget(view);
  // The wait cursor covers the full-size load and is restored after it, whether the load succeeded
  // or threw.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    view->LoadFromFile(file_);
  } catch (const std::exception&) {
    // Removed since it was previewed: the window shows nothing rather than a stale picture.
    view->MakeBlank();
  }
  QApplication::restoreOverrideCursor();
  // Without a screen there is no area to size or centre on, so the window is not shown.
  if (!preview.screen()) return;
  const QRect screen = preview.screen()->availableGeometry();
  const int w = view->Picture().Width(), h = view->Picture().Height();
  // Each side is at least 100 and at most the screen's: an 80x3000 picture on a 1920x1080 area
  // gives a 100x1080 window.
  const int cw = w <= kPreviewWindowMinSide ? kPreviewWindowMinSide : std::min(w, screen.width());
  const int ch = h <= kPreviewWindowMinSide ? kPreviewWindowMinSide : std::min(h, screen.height());
  preview.resize(cw, ch);
  // The window is centred on the screen's available area.
  preview.move(screen.center() - QPoint(cw / 2, ch / 2));
  preview.exec();
}

}  // namespace ox
