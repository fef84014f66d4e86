// TfPreviews: the window, its twelve pages of controls and the way their changes reach the values.
#include "imaging/dialogs/oxpreviews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "imaging/dialogs/FirstField.h"
#include "imaging/dialogs/oxhsvbox.h"
#include "imaging/dialogs/oxrulerbox.h"
#include "imaging/model/Rounding.h"
#include "imaging/proc/oxfft.h"
#include "imaging/proc/oxproc.h"
#include "imaging/view/HistogramBox.h"
#include "imaging/view/Orvex.h"
#include "platform/ui/QtColor.h"

namespace ox {

namespace {

// Cursor ids passed to SetCursorId of the source view and of the result view.
constexpr int kSourceCursor = 1782;
constexpr int kResultCursor = 1780;
// Background of both rulers and the histogram, and the threshold ruler's own colour.
constexpr gfx::TColor kSilver = 0xC0C0C0;
constexpr gfx::TColor kGripGray = 0x808080;
// Grip shape that InitPage gives both grips of the threshold ruler; the levels ruler keeps its
// default shape.
constexpr int kThresholdRulerShape = 4;
// Slider handle width in pixels, set through a style sheet on each track row and on the rotate
// bar.
constexpr int kTrackThumb = 10;
// Name filter shared by the load and save dialogs of the user filter page.
const char* const kFilterFiles = "Filter (*.flt)";

// The integer an edit holds; `otherwise` for text that is not a number.
int EditInt(const QLineEdit* e, int otherwise) {
  // Surrounding spaces are trimmed first, so " 12 " reads 12, while "", "-" or "1.5" all give
  // `otherwise`; ControlsChanged passes 1 for the divisor.
  bool ok = false;
  const int v = e->text().trimmed().toInt(&ok);
  return ok ? v : otherwise;
}

// Draws the lock button's 16-pixel icon at run time: an arc and two short lines form the shackle
// above a filled, outlined body, on a transparent pixmap.
QIcon LockIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
  p.drawLine(QPointF(4, 6), QPointF(4, 8));
  p.drawLine(QPointF(12, 6), QPointF(12, 8));
  p.fillRect(QRectF(2.5, 7.5, 11, 7.5), QColor(200, 160, 40));
  p.drawRect(QRectF(2.5, 7.5, 11, 7.5));
  return QIcon(pm);
}

// Sends the result view's presses and releases to the dialog.
class TClickFilter : public QObject {
 public:
  // The callback gets the position in the watched widget's coordinates, truncated to int, and the
  // button that changed.
  TClickFilter(QObject* parent, std::function<void(int, int, Qt::MouseButton)> onClick)
      : QObject(parent), onClick_(std::move(onClick)) {}
  // Both press and release call back, so one click reaches ResultClicked twice; the base filter's
  // result is returned so the view still gets every event.
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
      auto* m = static_cast<QMouseEvent*>(e);
      onClick_(int(m->position().x()), int(m->position().y()), m->button());
    }
    return QObject::eventFilter(o, e);
  }

 private:
  std::function<void(int, int, Qt::MouseButton)> onClick_;
};

}  // namespace

// Each preset holds nine weights in row order and a divisor. The combo on the user filter page
// lists the names in this same order, and its handler indexes this array by the combo row, so the
// two must keep the same order.
const std::array<TFilterPreset, 9>& FilterPresets() {
  static const std::array<TFilterPreset, 9> presets = {{
      {"None", {{0, 0, 0, 0, 1, 0, 0, 0, 0}, 0}},
      {"Blur", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9}},
      {"Edges", {{1, 1, 1, 1, -8, 1, 1, 1, 1}, 1}},
      {"Emboss", {{-1, 0, 1, -1, 1, 1, -1, 0, 1}, 1}},
      {"High Pass 1", {{0, -1, 0, -1, 5, -1, 0, -1, 0}, 1}},
      {"High Pass 2", {{-1, -1, -1, -1, 9, -1, -1, -1, -1}, 1}},
      {"High Pass 3", {{1, -2, 1, -2, 5, -2, 1, -2, 1}, 1}},
      {"Low Pass 1", {{1, 1, 1, 1, 1, 1, 1, 1, 1}, 10}},
      {"Low Pass 2", {{1, 2, 1, 2, 4, 2, 1, 2, 1}, 16}},
  }};
  return presets;
}

// MakeWindow creates source_, so the picture can only be assigned after it. The lock button's
// starting state is kept in lockInitially_ and applied again on each Activate.
TfPreviews::TfPreviews(const gfx::TDib& source, int pages, const TEffectsDialogOptions& options, QWidget* parent)
    : QDialog(parent), options_(options), pageSet_(pages), lockInitially_(options.DefaultLockPreview) {
  setObjectName("fPreviews");
  MakeWindow();
  source_->Assign(&source);
}

TfPreviews::~TfPreviews() = default;

// Looks up the word by number in the dialog's language; Group pads it with a space on each side
// for group box titles.
QString TfPreviews::Word(int n) const { return QString::fromStdString(GetWord(n, options_.Language)); }
QString TfPreviews::Group(int n) const { return " " + Word(n) + " "; }

void TfPreviews::MakeWindow() {
  // The window has a fixed size and every control below is placed at absolute pixel positions.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  setFixedSize(521, 390);
  // An empty caption falls back to Word(0), the same word the preview button shows.
  setWindowTitle(options_.Caption.empty() ? Word(0) : QString::fromStdString(options_.Caption));
  sourceLabel_ = new QLabel(Word(1) + ":", this);
  sourceLabel_->setGeometry(9, 0, 191, 16);
  resultLabel_ = new QLabel(Word(2) + ":", this);
  resultLabel_->setGeometry(233, 0, 191, 16);

  source_ = new TOrvex(this);
  source_->setObjectName("Orvex1");
  source_->setGeometry(9, 17, 191, 135);
  source_->SetCenter(true);
  source_->SetMouseInteract(MouseBit(miZoom) | MouseBit(miScroll));
  source_->SetCursorId(kSourceCursor);
  source_->SetBackground(options_.Background);
  source_->SetColourTransform(options_.Colour);
  // Zooming or scrolling the source re-renders the result, but only once the dialog is activated
  // and not inside a programmatic update; SetSourceInteraction clears activated_ around its own
  // fit for this reason.
  source_->OnViewChange = [this](TOrvexView*, int) {
    if (activated_ && ready_) RefreshPreview();
  };

  result_ = new TOrvex(this);
  result_->setObjectName("Orvex2");
  result_->setGeometry(233, 17, 191, 135);
  result_->SetCenter(true);
  result_->SetCursorId(kResultCursor);
  result_->SetBackground(options_.Background);
  result_->SetColourTransform(options_.Colour);
  // The filter is parented to the dialog, which therefore owns it.
  result_->installEventFilter(
      new TClickFilter(this, [this](int x, int y, Qt::MouseButton b) { ResultClicked(x, y, b); }));

  copy_ = new QPushButton("<<", this);
  copy_->setObjectName("Button6");
  copy_->setGeometry(206, 65, 21, 25);
  copy_->setToolTip(Word(6));
  // The "<<" button between the two views calls CopyToSource.
  connect(copy_, &QPushButton::clicked, this, [this] { CopyToSource(); });

  ok_ = new QPushButton(Word(3), this);
  ok_->setObjectName("Button1");
  ok_->setGeometry(432, 15, 87, 25);
  ok_->setDefault(true);
  connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
  cancel_ = new QPushButton(Word(4), this);
  cancel_->setObjectName("Button2");
  cancel_->setGeometry(432, 44, 87, 25);
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  preview_ = new QPushButton(Word(0), this);
  preview_->setObjectName("Button3");
  preview_->setGeometry(432, 76, 87, 25);
  connect(preview_, &QPushButton::clicked, this, [this] { ShowPreview(); });
  lock_ = new QToolButton(this);
  lock_->setObjectName("SpeedButton1");
  lock_->setGeometry(432, 109, 25, 25);
  lock_->setCheckable(true);
  lock_->setIcon(LockIcon());
  lock_->setToolTip(Word(5));
  // While the lock is down, value changes preview by themselves through ValuesChanged, so the
  // preview button is disabled; pressing the lock after activation also previews once at once.
  connect(lock_, &QToolButton::toggled, this, [this](bool down) {
    preview_->setEnabled(!down);
    if (down && activated_) ShowPreview();
  });

  tabs_ = new QTabWidget(this);
  tabs_->setObjectName("PageControl1");
  tabs_->setGeometry(8, 161, 420, 225);
  tabs_->setTabPosition(QTabWidget::South);
  // Narrow tabs, so that six pages fit without scrolling.
  tabs_->setStyleSheet("QTabBar::tab { padding: 3px 5px; }");
  // Rebuilding the tabs in Activate emits currentChanged while activated_ is false, so those
  // changes are ignored here and Activate calls PageChanged itself.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
    if (activated_) PageChanged();
  });

  // Range shared by the contrast, brightness, HSL saturation and lightness bars.
  const std::pair<int, int> hundred{-100, 100};
  pages_[ppContrast] = MakeTrackPage(ppContrast, {{Word(7) + ":", hundred}, {Word(8) + ":", hundred}});
  pages_[ppHSL] = MakeTrackPage(
      ppHSL, {{Word(9) + " (H):", {-180, 180}}, {Word(10) + " (S):", hundred}, {Word(14) + " (L):", hundred}});
  pages_[ppRGB] = MakeTrackPage(ppRGB, {{Word(15) + " (R):", {-255, 255}},
                                        {Word(16) + " (G):", {-255, 255}},
                                        {Word(17) + " (B):", {-255, 255}}});
  pages_[ppUserFilter] = MakeFilterPage();
  pages_[ppHSV] = MakeHsvPage();
  pages_[ppEqualization] = MakeEqualizationPage();
  pages_[ppBumpMap] = MakeLightPage(ppBumpMap);
  pages_[ppLens] = MakeLightPage(ppLens);
  pages_[ppWave] = MakeWavePage();
  pages_[ppMorph] = MakeMorphPage();
  pages_[ppRotate] = MakeRotatePage();
  pages_[ppFFT] = MakeFftPage();
  // Captions are indexed by tag, so slot 0 is unused and the tags run from 1 to kPageCount.
  const QString captions[kPageCount + 1] = {"",         Word(7),  "HSV",    "HSL",    "RGB",    Word(72), Word(23),
                                            Word(90), Word(35), Word(67), Word(73), Word(79), "FFT"};
  // Every page is parented to the dialog and hidden, so a page that Activate does not add as a tab
  // is still owned and never shows.
  for (int tag = 1; tag <= kPageCount; ++tag) {
    pages_[size_t(tag)]->setProperty("tag", tag);
    pages_[size_t(tag)]->setProperty("caption", captions[tag]);
    pages_[size_t(tag)]->setParent(this);
    pages_[size_t(tag)]->hide();
  }
  setTabOrder(ok_, cancel_);
}

// Rows sit 48 pixels apart, each a label over an edit and a slider. The HSV page uses 120-pixel
// bars to leave room for its two colour boxes at x 196. Rows are appended to tracks_[tag] in
// order, which is the index that Track, TrackChanged and FillPage use.
QWidget* TfPreviews::MakeTrackPage(int tag, const std::vector<std::pair<QString, std::pair<int, int>>>& rows) {
  auto* page = new QWidget;
  const int width = tag == ppHSV ? 120 : 330;
  for (size_t i = 0; i < rows.size(); ++i) {
    TTrackRow row;
    const int y = 4 + int(i) * 48;
    row.Label = new QLabel(rows[i].first, page);
    row.Label->setGeometry(8, y, 180, 18);
    row.Edit = new QLineEdit("0", page);
    row.Edit->setGeometry(8, y + 18, 50, 22);
    row.Bar = new QSlider(Qt::Horizontal, page);
    row.Bar->setGeometry(64, y + 18, width, 22);
    row.Bar->setRange(rows[i].second.first, rows[i].second.second);
    row.Bar->setStyleSheet(QString("QSlider::handle:horizontal { width: %1px; }").arg(kTrackThumb));
    row.Label->setBuddy(row.Edit);
    const int index = int(i);
    // A bar change re-reads the whole page in TrackChanged; typing in an edit goes through
    // TrackEditChanged, since textEdited fires only for user input and not for setText.
    connect(row.Bar, &QSlider::valueChanged, this, [this, tag](int) { TrackChanged(tag); });
    connect(row.Edit, &QLineEdit::textEdited, this, [this, tag, index](const QString&) { TrackEditChanged(tag, index); });
    tracks_[size_t(tag)].push_back(row);
  }
  return page;
}

// Boxes are appended to numbers_[tag] in creation order, and ControlsChanged and FillPage address
// them by that index. valueChanged also fires on programmatic setValue, which is why FillPage
// clears ready_ first.
QSpinBox* TfPreviews::MakeNumber(QWidget* parent, int tag, int x, int y, int min, int max, int step) {
  auto* box = new QSpinBox(parent);
  box->setGeometry(x, y, 70, 22);
  box->setRange(min, max);
  box->setSingleStep(step);
  connect(box, &QSpinBox::valueChanged, this, [this](int) { ControlsChanged(); });
  numbers_[size_t(tag)].push_back(box);
  return box;
}

QWidget* TfPreviews::MakeFilterPage() {
  auto* page = new QWidget;
  auto* values = new QGroupBox(Group(18), page);
  values->setGeometry(6, 2, 230, 190);
  // Box i sits at column i % 3 and row i / 3 and holds weight i: box 5 lands at x 154, y 52.
  for (int i = 0; i < 9; ++i) MakeNumber(values, ppUserFilter, 10 + (i % 3) * 72, 22 + (i / 3) * 30, -100, 100, 1);
  auto* divisorLabel = new QLabel(Word(20), values);
  divisorLabel->setGeometry(10, 122, 80, 22);
  divisor_ = new QLineEdit("1", values);
  divisor_->setGeometry(82, 122, 70, 22);
  divisorLabel->setBuddy(divisor_);
  // Only typed text reaches ControlsChanged; FillPage's setText does not emit textEdited.
  connect(divisor_, &QLineEdit::textEdited, this, [this](const QString&) { ControlsChanged(); });
  auto* presetGroup = new QGroupBox(Group(19), page);
  presetGroup->setGeometry(244, 2, 162, 60);
  presets_ = new QComboBox(presetGroup);
  presets_->setGeometry(8, 24, 146, 24);
  for (const TFilterPreset& p : FilterPresets()) presets_->addItem(p.Name);
  // activated fires only on the user's choice. The preset's filter replaces the values, FillPage
  // writes its weights into the boxes with ready_ cleared so they do not read back, and
  // ValuesChanged previews if the lock is down.
  connect(presets_, &QComboBox::activated, this, [this](int i) {
    if (i < 0 || i >= int(FilterPresets().size())) return;
    values_.Filter = FilterPresets()[size_t(i)].Filter;
    FillPage();
    ValuesChanged();
  });
  auto* load = new QPushButton(Word(21), page);
  load->setObjectName("LoadFilter");
  load->setGeometry(244, 76, 78, 26);
  auto* save = new QPushButton(Word(22), page);
  save->setObjectName("SaveFilter");
  save->setGeometry(328, 76, 78, 26);
  connect(load, &QPushButton::clicked, this, [this] {
    const QString path = QFileDialog::getOpenFileName(this, Word(88), QString(), kFilterFiles);
    if (!path.isEmpty()) LoadFilter(path);
  });
  connect(save, &QPushButton::clicked, this, [this] {
    // A save dialog is built by hand so that a name typed without an extension gets ".flt"; a
    // cancelled dialog leaves the path empty and nothing is saved.
    QFileDialog dialog(this, Word(89), QString(), kFilterFiles);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("flt");
    const QString path = dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    if (!path.isEmpty()) SaveFilter(path);
  });
  return page;
}

QWidget* TfPreviews::MakeHsvPage() {
  // The three HSV bars come from MakeTrackPage, which narrows them for this tag, and the two
  // colour boxes are placed to their right.
  QWidget* page = MakeTrackPage(ppHSV, {{Word(9) + " (H):", {-180, 180}},
                                        {Word(10) + " (S):", {-100, 100}},
                                        {Word(11) + " (V):", {-100, 100}}});
  auto* baseLabel = new QLabel(Word(12) + ":", page);
  baseLabel->setGeometry(196, 4, 100, 18);
  baseBox_ = new THSVBox(page);
  baseBox_->setGeometry(196, 22, 100, 100);
  auto* newLabel = new QLabel(Word(13) + ":", page);
  newLabel->setGeometry(304, 4, 100, 18);
  newBox_ = new THSVBox(page);
  newBox_->setGeometry(304, 22, 100, 100);
  // Either box sets the bars to the new colour minus the base colour. Each setValue emits
  // valueChanged, so TrackChanged copies the bars into the values and edits.
  auto boxesChanged = [this](THSVBox*) {
    if (!ready_) return;
    auto& rows = tracks_[ppHSV];
    // Hue is a circle: 300 from 10 is 70 back, not a clamped 180 forward.
    const int hue = newBox_->Hue() - baseBox_->Hue();
    // C++ % keeps the sign, so +540 makes any difference from -359 to 359 positive before the
    // shift: a difference of 200 gives (200 + 540) % 360 - 180 = -160.
    rows[0].Bar->setValue((hue % 360 + 540) % 360 - 180);
    rows[1].Bar->setValue(newBox_->Sat() - baseBox_->Sat());
    rows[2].Bar->setValue(newBox_->Val() - baseBox_->Val());
  };
  baseBox_->OnChange = boxesChanged;
  newBox_->OnChange = boxesChanged;
  return page;
}

QWidget* TfPreviews::MakeEqualizationPage() {
  auto* page = new QWidget;
  // Makes one of the four small labels that show a ruler end's value.
  auto endLabel = [page](int x, int y, Qt::Alignment align) {
    auto* l = new QLabel(page);
    l->setGeometry(x, y, 40, 16);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
  };
  auto* eqLabel = new QLabel(Word(23), page);
  eqLabel->setGeometry(60, 0, 180, 16);
  // rulerEnds_ holds the levels low and high ends at 0 and 1 and the threshold ends at 2 and 3;
  // RulerMoved indexes it as (levels ? 0 : 2) + grip.
  rulerEnds_[0] = endLabel(8, 0, Qt::AlignLeft);
  rulerEnds_[1] = endLabel(262, 0, Qt::AlignRight);
  auto* panel = new QWidget(page);
  panel->setGeometry(6, 17, 293, 123);
  levelsRuler_ = new TRulerBox(panel);
  levelsRuler_->setGeometry(2, 2, 289, 13);
  thresholdRuler_ = new TRulerBox(panel);
  thresholdRuler_->setGeometry(2, 86, 289, 32);
  histogram_ = new THistogramBox(panel);
  histogram_->setGeometry(2, 17, 289, 67);
  histogram_->SetBackground(kSilver);
  histogram_->SetLabels(0);
  // The histogram draws from previewBase_ through its own processor, which the dialog owns.
  histogramProc_ = std::make_unique<TOrvexProc>();
  histogramProc_->SetTarget(&previewBase_);
  histogram_->SetAttachedOrvexProc(histogramProc_.get());
  // The scale before the range: setting the range adjusts the view position by the scale.
  thresholdRuler_->SetRulerColor(kSilver);
  // 289 pixels over 255 units, about 1.13 pixels a unit, makes the ruler span the histogram's
  // width.
  thresholdRuler_->SetDotPerUnit(289.0 / 255);
  thresholdRuler_->SetFrequency(16);
  thresholdRuler_->SetLabelFreq(32);
  levelsRuler_->SetRuler(false);
  levelsRuler_->SetGripsDir(gdDown);
  levelsRuler_->SetFitInView(true);
  // Both rulers run from 0 to 255 with two grips, and any grip move goes to RulerMoved.
  for (TRulerBox* r : {levelsRuler_, thresholdRuler_}) {
    r->SetBackground(kSilver);
    r->SetViewMax(255);
    r->SetGripsCount(2);
    r->OnRulerPosChange = [this](TRulerBox* sender, int grip) { RulerMoved(sender, grip); };
  }
  auto* thLabel = new QLabel(Word(24), page);
  thLabel->setGeometry(60, 142, 180, 16);
  rulerEnds_[2] = endLabel(8, 142, Qt::AlignLeft);
  rulerEnds_[3] = endLabel(262, 142, Qt::AlignRight);
  auto* group = new QGroupBox(Group(26), page);
  group->setGeometry(306, 2, 100, 124);
  channels_ = new QListWidget(group);
  channels_->setGeometry(6, 20, 88, 96);
  // Item i stands for bit i of values_.Channels, as ChannelsChanged and FillPage read them; in
  // RulerMoved the fourth item's bit 8 applies the grips to all three colour bytes.
  for (int w : {15, 16, 17, 27}) {
    auto* item = new QListWidgetItem(Word(w), channels_);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  // itemChanged also fires when FillPage sets the check states; ready_ is false then, so the mask
  // is not read back.
  connect(channels_, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    if (ready_) ChannelsChanged();
  });
  equalize_ = new QPushButton(Word(25), page);
  equalize_->setCheckable(true);
  equalize_->setGeometry(306, 132, 100, 26);
  // Only a user toggle with ready_ set changes Equalize; FillPage's setChecked is ignored.
  connect(equalize_, &QPushButton::toggled, this, [this](bool down) {
    if (!ready_) return;
    values_.Equalize = down;
    ValuesChanged();
  });
  return page;
}

// The bump map and the lens share this page layout: boxes 0 to 3 hold left, top, width and height,
// and box 4 holds the source percent for the bump map or the refraction for the lens.
QWidget* TfPreviews::MakeLightPage(int tag) {
  auto* page = new QWidget;
  auto* group = new QGroupBox(Group(tag == ppBumpMap ? 28 : 35), page);
  group->setGeometry(6, 2, 190, 150);
  for (int i = 0; i < 4; ++i) {
    auto* label = new QLabel(Word(29 + i) + ":", group);
    label->setGeometry(10, 24 + i * 30, 80, 22);
    label->setBuddy(MakeNumber(group, tag, 100, 24 + i * 30, 0, 32767, 10));
  }
  if (tag == ppBumpMap) {
    auto* colourLabel = new QLabel(Word(33) + ":", page);
    colourLabel->setGeometry(206, 2, 100, 18);
    lightBox_ = new THSVBox(page);
    lightBox_->setGeometry(206, 20, 90, 90);
    // The light colour goes straight into the values and previews when the lock is down.
    lightBox_->OnChange = [this](THSVBox* box) {
      if (!ready_) return;
      values_.LightColour = box->Color();
      ValuesChanged();
    };
    auto* percentLabel = new QLabel(Word(34) + " (%):", page);
    percentLabel->setGeometry(206, 116, 200, 18);
    percentLabel->setBuddy(MakeNumber(page, tag, 206, 136, 0, 100, 10));
  } else {
    auto* refractionLabel = new QLabel(Word(36) + ":", page);
    refractionLabel->setGeometry(206, 8, 150, 18);
    // The lens's fifth box holds the refraction as tenths above 1, so a refraction of 1.5 shows as
    // 5.
    refractionLabel->setBuddy(MakeNumber(page, tag, 206, 28, 0, 32767, 1));
  }
  return page;
}

QWidget* TfPreviews::MakeWavePage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(Group(67), page);
  group->setGeometry(6, 2, 260, 150);
  // The third box, read as Phase, is capped at 359; amplitude and wave length go up to 32767.
  const int maxima[3] = {32767, 32767, 359};
  for (int i = 0; i < 3; ++i) {
    auto* label = new QLabel(Word(68 + i), group);
    label->setGeometry(10, 24 + i * 30, 120, 22);
    label->setBuddy(MakeNumber(group, ppWave, 140, 24 + i * 30, 0, maxima[i], 1));
  }
  reflective_ = new QCheckBox(Word(71), group);
  reflective_->setGeometry(10, 116, 200, 22);
  // The checkbox is read with the boxes in ControlsChanged, so a toggle updates the whole wave
  // page.
  connect(reflective_, &QCheckBox::toggled, this, [this](bool) { ControlsChanged(); });
  return page;
}

QWidget* TfPreviews::MakeMorphPage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(Group(73), page);
  group->setGeometry(6, 2, 260, 96);
  auto* filterLabel = new QLabel(Word(66) + ":", group);
  filterLabel->setGeometry(10, 24, 120, 22);
  morphList_ = new QComboBox(group);
  morphList_->setGeometry(130, 24, 120, 24);
  for (int w : {75, 76, 77, 78}) morphList_->addItem(Word(w));
  filterLabel->setBuddy(morphList_);
  // currentIndexChanged also fires on FillPage's setCurrentIndex; ControlsChanged returns while
  // ready_ is false.
  connect(morphList_, &QComboBox::currentIndexChanged, this, [this](int) { ControlsChanged(); });
  auto* sizeLabel = new QLabel(Word(74) + ":", group);
  sizeLabel->setGeometry(10, 58, 120, 22);
  // The only number on the morph page, read as WindowSize.
  sizeLabel->setBuddy(MakeNumber(group, ppMorph, 130, 58, 1, 64, 1));
  return page;
}

// The angle bar counts hundredths of a degree, so -18000 to 18000 covers -180 to 180 degrees.
QWidget* TfPreviews::MakeRotatePage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(Group(80), page);
  group->setGeometry(6, 2, 260, 62);
  for (int i = 0; i < 2; ++i) {
    flips_[size_t(i)] = new QPushButton(Word(81 + i), group);
    flips_[size_t(i)]->setCheckable(true);
    flips_[size_t(i)]->setGeometry(10 + i * 122, 24, 116, 26);
    connect(flips_[size_t(i)], &QPushButton::toggled, this, [this, i](bool down) {
      if (!ready_) return;
      (i == 0 ? values_.FlipH : values_.FlipV) = down;
      ValuesChanged();
    });
  }
  auto* label = new QLabel(Word(79) + ":", page);
  label->setGeometry(8, 74, 200, 18);
  TTrackRow row;
  row.Label = label;
  row.Bar = new QSlider(Qt::Horizontal, page);
  row.Bar->setGeometry(8, 96, 320, 22);
  row.Bar->setRange(-18000, 18000);
  row.Bar->setStyleSheet(QString("QSlider::handle:horizontal { width: %1px; }").arg(kTrackThumb));
  angleEdit_ = new QLineEdit("0", page);
  angleEdit_->setGeometry(336, 96, 70, 22);
  row.Edit = angleEdit_;
  label->setBuddy(angleEdit_);
  // A bar position of 4550 becomes an angle of 45.5, which the edit then shows.
  connect(row.Bar, &QSlider::valueChanged, this, [this](int pos) {
    if (!ready_) return;
    values_.Angle = pos / 100.0;
    angleEdit_->setText(QString::number(values_.Angle));
    ValuesChanged();
  });
  connect(angleEdit_, &QLineEdit::textEdited, this, [this](const QString&) { AngleEdited(); });
  // Stored as the rotate page's only track row so Track(ppRotate, 0) finds it; TrackChanged has no
  // case for this tag.
  tracks_[ppRotate].push_back(row);
  return page;
}

QWidget* TfPreviews::MakeFftPage() {
  auto* page = new QWidget;
  auto* group = new QGroupBox(Group(84), page);
  group->setGeometry(6, 2, 270, 190);
  // The spectrum view allows zooming and a selection measured in bitmap pixels.
  spectrum_ = new TOrvex(group);
  spectrum_->setObjectName("SpectrumView");
  spectrum_->setGeometry(8, 20, 254, 148);
  spectrum_->SetScrollBars(ssBoth);
  spectrum_->SetCenter(true);
  spectrum_->SetMouseInteract(MouseBit(miZoom) | MouseBit(miSelect));
  spectrum_->SelectionBase = oxsbBitmap;
  spectrum_->SetBackground(platform::ToTColor(palette().color(QPalette::Button)));
  fftProgress_ = new QProgressBar(group);
  fftProgress_->setGeometry(8, 172, 254, 12);
  fftProgress_->setRange(0, 100);
  fftProgress_->setValue(0);
  fftProgress_->setTextVisible(false);
  auto* clear = new QPushButton(Word(85), page);
  clear->setObjectName("FftClear");
  clear->setGeometry(286, 10, 110, 26);
  // The clear button previews again through ShowPreview, ignoring the lock.
  connect(clear, &QPushButton::clicked, this, [this] { ShowPreview(); });
  auto* reset = new QPushButton(Word(86), page);
  reset->setObjectName("FftReset");
  reset->setGeometry(286, 42, 110, 26);
  // Reset drops the spectrum selection and refreshes the preview.
  connect(reset, &QPushButton::clicked, this, [this] {
    spectrum_->ClearSelection();
    RefreshPreview();
  });
  fftGray_ = new QCheckBox(Word(41), page);
  fftGray_->setGeometry(286, 80, 120, 22);
  // The gray option refreshes the preview directly, whether or not the lock is down.
  connect(fftGray_, &QCheckBox::toggled, this, [this](bool on) {
    if (!ready_) return;
    values_.FftGray = on;
    RefreshPreview();
  });
  return page;
}

// ------------------------------------------------------------------------------------------- activation

void TfPreviews::showEvent(QShowEvent* e) {
  // Activate runs on the first show only, since it leaves activated_ set; the first field gets
  // focus on every show.
  QDialog::showEvent(e);
  if (!activated_) Activate();
  FocusFirstField(tabs_->currentWidget());
}

// activated_ stays false while the tabs are rebuilt and the source is fitted, so neither the tab
// handler nor OnViewChange acts. Setting the lock here emits toggled only when its state changes
// and cannot preview yet, so the preview button is also set directly.
void TfPreviews::Activate() {
  activated_ = false;
  useCallerProgress_ = false;
  ready_ = true;
  lock_->setChecked(lockInitially_);
  preview_->setEnabled(!lockInitially_);
  // The tab widget is hidden while its tabs are removed and added again.
  tabs_->hide();
  while (tabs_->count() > 0) tabs_->removeTab(0);
  // The ppAll bit shows every page whatever the other bits say.
  const bool all = pageSet_ & PageBit(ppAll);
  // The order of the tabs: Contrast, HSL, RGB, User filter, HSV, then the rest by tag.
  const int order[kPageCount] = {ppContrast, ppHSL, ppRGB, ppUserFilter, ppHSV, ppEqualization,
                                 ppBumpMap,  ppLens, ppWave, ppMorph,     ppRotate, ppFFT};
  for (int tag : order) {
    // Only pages in the set get a tab, in the order above; the rest stay hidden children of the
    // dialog.
    if (all || (pageSet_ & PageBit(TPreviewPage(tag)))) tabs_->addTab(pages_[size_t(tag)], pages_[size_t(tag)]->property("caption").toString());
  }
  tabs_->setCurrentIndex(0);
  tabs_->show();
  source_->ZoomToFit();
  activated_ = true;
  // ResetPages initialises the current page, so PageChanged finds it ready and only sets the
  // interaction and refreshes.
  ResetPages();
  PageChanged();
}

// Lists the tags of the shown tabs in tab order.
std::vector<int> TfPreviews::ShownPages() const {
  std::vector<int> tags;
  for (int i = 0; i < tabs_->count(); ++i) tags.push_back(tabs_->widget(i)->property("tag").toInt());
  return tags;
}

// Gives 0 when there is no tab, which PageChanged, ResetPages and FillPage take to mean no page.
int TfPreviews::ActivePage() const {
  QWidget* w = tabs_->currentWidget();
  return w ? w->property("tag").toInt() : 0;
}

void TfPreviews::SelectPage(int tag) {
  if (tag >= 1 && tag <= kPageCount) tabs_->setCurrentWidget(pages_[size_t(tag)]);
}

bool TfPreviews::LockPreview() const { return lock_->isChecked(); }
// Goes through setChecked, so the toggled handler runs as for a click.
void TfPreviews::SetLockPreview(bool down) { lock_->setChecked(down); }

// The page is clamped to 0..kPageCount so the tracks_ index stays in bounds; pages without track
// rows, and any row out of range, give nullptr.
QSlider* TfPreviews::Track(int page, int i) const {
  const auto& rows = tracks_[size_t(std::clamp(page, 0, kPageCount))];
  return i >= 0 && i < int(rows.size()) ? rows[size_t(i)].Bar : nullptr;
}

QLineEdit* TfPreviews::TrackEdit(int page, int i) const {
  const auto& rows = tracks_[size_t(std::clamp(page, 0, kPageCount))];
  return i >= 0 && i < int(rows.size()) ? rows[size_t(i)].Edit : nullptr;
}

// Same clamping and nullptr rule as Track, over the spin boxes made by MakeNumber.
QSpinBox* TfPreviews::Number(int page, int i) const {
  const auto& boxes = numbers_[size_t(std::clamp(page, 0, kPageCount))];
  return i >= 0 && i < int(boxes.size()) ? boxes[size_t(i)] : nullptr;
}

// A page is reset to its defaults on its first visit after ResetPages only; later visits keep the
// values set on it.
void TfPreviews::PageChanged() {
  const int tag = ActivePage();
  if (tag == 0) return;
  if (!initialised_[size_t(tag)]) InitPage(tag);
  SetSourceInteraction();
  RefreshPreview();
}

// Source zooming is allowed from ppContrast through ppEqualization by tag value and on the morph
// page; the other pages fit the source and remove the zoom, which keeps the source geometry
// ResultClicked relies on for light and lens positions fixed.
void TfPreviews::SetSourceInteraction() {
  const int tag = ActivePage();
  const bool zoom = (tag >= ppContrast && tag <= ppEqualization) || tag == ppMorph;
  TOXMouseInteract m = source_->MouseInteract();
  if (zoom) {
    source_->SetMouseInteract(m | MouseBit(miZoom));
  } else {
    source_->SetMouseInteract(TOXMouseInteract(m & ~MouseBit(miZoom)));
    const bool was = activated_;
    activated_ = false;  // the fit is no view change of the user's
    source_->ZoomToFit();
    activated_ = was;
  }
}

// Clears every page's flag so each is reset on its next visit, and resets the current page now.
void TfPreviews::ResetPages() {
  initialised_.fill(false);
  if (ActivePage() != 0) InitPage(ActivePage());
}

// ready_ stays false throughout so that FillPage's control updates and the rulers' signals neither
// write back into the values nor preview. Only the fields of this page return to those of a
// default TPreviewValues; other pages keep theirs.
void TfPreviews::InitPage(int tag) {
  ready_ = false;
  const TPreviewValues d;
  const gfx::TDib& pic = source_->Picture();
  switch (tag) {
    case ppContrast:
      // The contrast page also takes the source picture's mean colour again on each reset.
      values_.Mean = MeanColour(pic);
      values_.Contrast = d.Contrast, values_.Brightness = d.Brightness;
      break;
    case ppHSL: values_.HslHue = d.HslHue, values_.HslSat = d.HslSat, values_.HslLum = d.HslLum; break;
    case ppRGB: values_.Red = d.Red, values_.Green = d.Green, values_.Blue = d.Blue; break;
    case ppUserFilter:
      values_.Filter = d.Filter;
      presets_->setCurrentIndex(0);
      break;
    case ppHSV:
      values_.HsvHue = d.HsvHue, values_.HsvSat = d.HsvSat, values_.HsvVal = d.HsvVal;
      break;
    case ppEqualization:
      values_.ThresholdLow = d.ThresholdLow, values_.ThresholdHigh = d.ThresholdHigh;
      values_.LevelsLow = d.LevelsLow, values_.LevelsHigh = d.LevelsHigh;
      values_.Channels = d.Channels;
      values_.Equalize = d.Equalize;
      // Both rulers go back to grips at 0 and 255 in gray; any OnRulerPosChange this emits reaches
      // RulerMoved while ready_ is false and is ignored.
      for (TRulerBox* r : {levelsRuler_, thresholdRuler_}) {
        r->SetGripPosition(0, 0);
        r->SetGripPosition(1, 255);
        r->SetGripColor(0, kGripGray);
        r->SetGripColor(1, kGripGray);
      }
      thresholdRuler_->SetGripShape(0, kThresholdRulerShape);
      thresholdRuler_->SetGripShape(1, kThresholdRulerShape);
      histogram_->SetHistogramKind(hkGray);
      break;
    case ppBumpMap:
    case ppLens: {
      // The light or lens is centred with half the larger side as its width and height: a 640 by
      // 480 picture gives left 320, top 240, width and height 320.
      const int w = pic.Width(), h = pic.Height();
      (tag == ppBumpMap ? values_.LightLeft : values_.LensLeft) = w / 2;
      (tag == ppBumpMap ? values_.LightTop : values_.LensTop) = h / 2;
      (tag == ppBumpMap ? values_.LightWidth : values_.LensWidth) = std::max(w, h) / 2;
      (tag == ppBumpMap ? values_.LightHeight : values_.LensHeight) = std::max(w, h) / 2;
      if (tag == ppBumpMap) values_.LightColour = d.LightColour, values_.SourcePercent = d.SourcePercent;
      else values_.Refraction = d.Refraction;
      break;
    }
    case ppWave:
      values_.Amplitude = d.Amplitude, values_.WaveLength = d.WaveLength, values_.Phase = d.Phase;
      values_.Reflective = d.Reflective;
      break;
    case ppMorph: values_.MorphKind = d.MorphKind, values_.WindowSize = d.WindowSize; break;
    case ppRotate: values_.Angle = d.Angle, values_.FlipH = d.FlipH, values_.FlipV = d.FlipV; break;
    case ppFFT: values_.FftGray = d.FftGray; break;
    default: break;
  }
  // The flag is set before FillPage so that a nested PageChanged would not reset the page again.
  initialised_[size_t(tag)] = true;
  FillPage();
  ready_ = true;
}

// Writes values_ into the controls of the active page only. ready_ is saved and restored rather
// than set to true, so a call from inside InitPage leaves it false.
void TfPreviews::FillPage() {
  const bool wasReady = ready_;
  ready_ = false;
  auto setTracks = [this](int tag, std::initializer_list<int> v) {
    auto& rows = tracks_[size_t(tag)];
    size_t i = 0;
    for (int x : v) {
      rows[i].Bar->setValue(x);
      // The edit shows the bar's value after the slider has clamped it to its range, so a Red of
      // 300 shows 255 on both.
      rows[i].Edit->setText(QString::number(rows[i].Bar->value()));
      ++i;
    }
  };
  auto setNumbers = [this](int tag, std::initializer_list<int> v) {
    size_t i = 0;
    for (int x : v) numbers_[size_t(tag)][i++]->setValue(x);
  };
  switch (ActivePage()) {
    case ppContrast: setTracks(ppContrast, {values_.Contrast, values_.Brightness}); break;
    case ppHSL: setTracks(ppHSL, {values_.HslHue, values_.HslSat, values_.HslLum}); break;
    case ppRGB: setTracks(ppRGB, {values_.Red, values_.Green, values_.Blue}); break;
    case ppUserFilter:
      for (size_t i = 0; i < 9; ++i) numbers_[ppUserFilter][i]->setValue(values_.Filter.Weights[i]);
      divisor_->setText(QString::number(values_.Filter.Divisor));
      break;
    case ppHSV: setTracks(ppHSV, {values_.HsvHue, values_.HsvSat, values_.HsvVal}); break;
    case ppEqualization:
      for (int i = 0; i < channels_->count(); ++i)
        channels_->item(i)->setCheckState((values_.Channels >> i) & 1 ? Qt::Checked : Qt::Unchecked);
      equalize_->setChecked(values_.Equalize);
      // Even slots are low ends and show 0, odd slots are high ends and show 255.
      for (int i = 0; i < 4; ++i) rulerEnds_[size_t(i)]->setText(i % 2 ? "255" : "0");
      break;
    case ppBumpMap:
      setNumbers(ppBumpMap, {values_.LightLeft, values_.LightTop, values_.LightWidth, values_.LightHeight,
                             values_.SourcePercent});
      lightBox_->SetRGB(gfx::RedOf(values_.LightColour), gfx::GreenOf(values_.LightColour),
                        gfx::BlueOf(values_.LightColour));
      break;
    case ppLens:
      setNumbers(ppLens, {values_.LensLeft, values_.LensTop, values_.LensWidth, values_.LensHeight,
                          int(Round((values_.Refraction - 1) * 10))});
      break;
    case ppWave:
      setNumbers(ppWave, {values_.Amplitude, values_.WaveLength, values_.Phase});
      reflective_->setChecked(values_.Reflective);
      break;
    case ppMorph:
      morphList_->setCurrentIndex(values_.MorphKind);
      setNumbers(ppMorph, {values_.WindowSize});
      break;
    case ppRotate:
      // The angle is truncated to hundredths for the bar, so 45.678 sets 4567, while the edit
      // shows the full value.
      tracks_[ppRotate][0].Bar->setValue(int(Trunc(values_.Angle * 100)));
      angleEdit_->setText(QString::number(values_.Angle));
      flips_[0]->setChecked(values_.FlipH);
      flips_[1]->setChecked(values_.FlipV);
      break;
    case ppFFT: fftGray_->setChecked(values_.FftGray); break;
    default: break;
  }
  ready_ = wasReady;
}

// ---------------------------------------------------------------------------------------------- changes

void TfPreviews::TrackChanged(int tag) {
  // Every bar of the page is read, not only the moved one. Tags without track values, the rotate
  // page among them, return before any preview.
  if (!ready_) return;
  auto& rows = tracks_[size_t(tag)];
  auto v = [&](size_t i) { return rows[i].Bar->value(); };
  switch (tag) {
    case ppContrast: values_.Contrast = v(0), values_.Brightness = v(1); break;
    case ppHSL: values_.HslHue = v(0), values_.HslSat = v(1), values_.HslLum = v(2); break;
    case ppRGB: values_.Red = v(0), values_.Green = v(1), values_.Blue = v(2); break;
    case ppHSV: values_.HsvHue = v(0), values_.HsvSat = v(1), values_.HsvVal = v(2); break;
    default: return;
  }
  for (TTrackRow& row : rows) {
    // An edit is rewritten only when its number differs from its bar or it is empty, so typed text
    // such as "05" for 5 is left alone.
    if (EditInt(row.Edit, 0) != row.Bar->value() || row.Edit->text().trimmed().isEmpty())
      row.Edit->setText(QString::number(row.Bar->value()));
  }
  ValuesChanged();
}

// The bar is set with ready_ cleared so that TrackChanged runs once, below, and not from
// valueChanged. Text that is not a number sets 0, and the slider clamps the rest: typing 400 on
// the HSL hue sets the bar to 180.
void TfPreviews::TrackEditChanged(int tag, int i) {
  if (!ready_) return;
  TTrackRow& row = tracks_[size_t(tag)][size_t(i)];
  const bool wasReady = ready_;
  ready_ = false;
  row.Bar->setValue(EditInt(row.Edit, 0));
  ready_ = wasReady;
  // The edit keeps what the user typed; the others show their bars.
  const QString typed = row.Edit->text();
  TrackChanged(tag);
  row.Edit->setText(typed);
}

// Reads the active page's spin boxes by creation index; tags with no boxes read here return
// without previewing.
void TfPreviews::ControlsChanged() {
  if (!ready_) return;
  const int tag = ActivePage();
  auto n = [&](size_t i) { return numbers_[size_t(tag)][i]->value(); };
  switch (tag) {
    case ppUserFilter:
      for (size_t i = 0; i < 9; ++i) values_.Filter.Weights[i] = n(i);
      // A divisor that is not a number reads as 1.
      values_.Filter.Divisor = EditInt(divisor_, 1);
      break;
    case ppBumpMap:
      values_.LightLeft = n(0), values_.LightTop = n(1), values_.LightWidth = n(2), values_.LightHeight = n(3);
      values_.SourcePercent = n(4);
      break;
    case ppLens: {
      values_.LensLeft = n(0), values_.LensTop = n(1), values_.LensWidth = n(2), values_.LensHeight = n(3);
      // The edit shows the refraction rounded to tenths above 1; while it still reads the same, the
      // refraction keeps its exact value.
      if (n(4) != int(Round((values_.Refraction - 1) * 10))) values_.Refraction = n(4) / 10.0 + 1;
      break;
    }
    case ppWave:
      values_.Amplitude = n(0), values_.WaveLength = n(1), values_.Phase = n(2);
      values_.Reflective = reflective_->isChecked();
      break;
    case ppMorph:
      // An empty combo gives index -1, stored as 0.
      values_.MorphKind = std::max(0, morphList_->currentIndex());
      values_.WindowSize = n(0);
      break;
    default: return;
  }
  ValuesChanged();
}

// Changes preview by themselves only while the lock is down, and nothing is redone when the
// recorded shown state is valid for the active page and equals values_.
void TfPreviews::ValuesChanged() {
  if (!ready_ || !activated_ || !LockPreview()) return;
  if (shownValid_ && shownPage_ == ActivePage() && shown_ == values_) return;
  ShowPreview();
}

// A C-locale parse is tried first. If it fails, the first comma becomes a dot, or failing that the
// first dot becomes a comma, and the text is parsed again, then with the system locale, and
// finally the angle is 0: "12,5" becomes "12.5", which is 12.5.
void TfPreviews::AngleEdited() {
  if (!ready_) return;
  QString text = angleEdit_->text().trimmed();
  bool ok = false;
  double angle = text.toDouble(&ok);
  if (!ok) {
    const int comma = text.indexOf(','), dot = text.indexOf('.');
    if (comma >= 0) text[comma] = '.';
    else if (dot >= 0) text[dot] = ',';
    angle = text.toDouble(&ok);
    if (!ok) angle = QLocale().toDouble(text, &ok);
    if (!ok) angle = 0;
  }
  // The angle keeps what was typed, while the bar is clamped to ±180: typing 200 keeps 200 and
  // puts the bar at 18000.
  values_.Angle = angle;
  // With ready_ cleared, the bar's handler does not overwrite the angle and rewrite the edit.
  ready_ = false;
  tracks_[ppRotate][0].Bar->setValue(int(Trunc(std::clamp(angle, -180.0, 180.0) * 100)));
  ready_ = true;
  ValuesChanged();
}

// ready_ is cleared while the other grip is pushed, so the OnRulerPosChange that push causes
// returns at once.
void TfPreviews::RulerMoved(TRulerBox* ruler, int grip) {
  if (!ready_) return;
  // A grip pushed past the other drags it along.
  ready_ = false;
  const int other = 1 - grip;
  if ((grip == 0 && ruler->GripPosition(0) > ruler->GripPosition(1)) ||
      (grip == 1 && ruler->GripPosition(1) < ruler->GripPosition(0)))
    ruler->SetGripPosition(other, ruler->GripPosition(grip));
  ready_ = true;
  const bool levels = ruler == levelsRuler_;
  // Both end labels are set, since the other grip may have been pushed along.
  rulerEnds_[size_t((levels ? 0 : 2) + grip)]->setText(QString::number(Trunc(ruler->GripPosition(grip))));
  rulerEnds_[size_t((levels ? 0 : 2) + other)]->setText(QString::number(Trunc(ruler->GripPosition(other))));
  const int low = int(Trunc(ruler->GripPosition(0))), high = int(Trunc(ruler->GripPosition(1)));
  gfx::TColor& lo = levels ? values_.LevelsLow : values_.ThresholdLow;
  gfx::TColor& hi = levels ? values_.LevelsHigh : values_.ThresholdHigh;
  // Replaces one byte of a colour: a shift of 8 with 200 clears bits 8 to 15 and puts 0xC8 there.
  auto put = [](gfx::TColor& c, int shift, int v) { c = (c & ~(0xFFu << shift)) | (uint32_t(v & 0xFF) << shift); };
  const int ch = values_.Channels;
  // Bits 0 to 2 of Channels pick colour bytes 0 to 2, and bit 8 picks all three; with no item
  // checked the colours stay as they were and only the labels change.
  for (int i = 0; i < 3; ++i) {
    if ((ch >> i & 1) || (ch & 8)) {
      put(lo, 8 * i, low);
      put(hi, 8 * i, high);
    }
  }
  ValuesChanged();
}

// Builds the mask from the checked items, bit i for item i, and hands the same mask to the
// histogram as its kind.
void TfPreviews::ChannelsChanged() {
  int ch = 0;
  for (int i = 0; i < channels_->count(); ++i)
    if (channels_->item(i)->checkState() == Qt::Checked) ch |= 1 << i;
  values_.Channels = ch;
  histogram_->SetHistogramKind(THistogramKind(ch));
  histogram_->Update();
  const int left = histogram_->PlotLeft();
  // The threshold ruler is realigned to start at the histogram's plot and end at the histogram's
  // right edge: with the histogram at x 2, 289 wide and a plot left of 30, the ruler is 261 wide.
  thresholdRuler_->setGeometry(left, thresholdRuler_->y(), histogram_->width() - left + histogram_->x(),
                               thresholdRuler_->height());
}

// Called for both press and release. On the HSV page a left click takes the result picture's
// colour under the cursor as the base colour; clicks outside the picture are ignored.
void TfPreviews::ResultClicked(int x, int y, Qt::MouseButton button) {
  const int tag = ActivePage();
  if (tag == ppHSV && button == Qt::LeftButton) {
    const int px = result_->ClientToImageX(x), py = result_->ClientToImageY(y);
    const gfx::TDib& pic = result_->Picture();
    if (px < 0 || py < 0 || px >= pic.Width() || py >= pic.Height()) return;
    const gfx::TColor c = pic.GetPixelColor(px, py);
    baseBox_->SetRGB(gfx::RedOf(c), gfx::GreenOf(c), gfx::BlueOf(c));
    // SetRGB is followed by an explicit OnChange call so that the bars become the new colour minus
    // this base.
    if (baseBox_->OnChange) baseBox_->OnChange(baseBox_);
  } else if (tag == ppBumpMap || tag == ppLens) {
    // On the bump map and lens pages any button moves the centre, mapping the click through the
    // source view's offset, scroll and zoom: x 100, offset 10, scroll 0 at 50% zoom gives 180.
    const TOXViewGeometry g = source_->Geometry();
    // A zero or negative zoom returns, which keeps the division below defined.
    if (g.ZoomPercent <= 0) return;
    const int sx = int(Trunc((x - g.OffsetX + g.ScrollX) * 100 / g.ZoomPercent));
    const int sy = int(Trunc((y - g.OffsetY + g.ScrollY) * 100 / g.ZoomPercent));
    (tag == ppBumpMap ? values_.LightLeft : values_.LensLeft) = sx;
    (tag == ppBumpMap ? values_.LightTop : values_.LensTop) = sy;
    // FillPage shows the new centre in the boxes with ready_ cleared, and ValuesChanged previews
    // it if the lock is down.
    FillPage();
    ValuesChanged();
  }
}

}  // namespace ox
