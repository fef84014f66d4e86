// TfIOPreviews: the pages and their fields, the working copy, the live preview and the write-back.
#include "imaging/dialogs/iopreviews.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "imaging/dialogs/FirstField.h"
#include "imaging/dialogs/oxpalettedlg.h"
#include "imaging/io/oxwords.h"
#include "imaging/view/OrvexView.h"

namespace ox {

namespace {

// Minimum size of the whole dialog; the views and buttons below are sized from the next two lines,
// the views as a minimum and the buttons as a fixed size.
constexpr int kClientWidth = 522, kClientHeight = 392;
constexpr int kViewWidth = 191, kViewHeight = 135;
constexpr int kButtonWidth = 87, kButtonHeight = 23;
// Width in pixels of the quality slider's handle, put in through a style sheet in MakeJpegPage.
constexpr int kThumbLength = 10;
// Tick spacing on the 0..100 quality slider: 100 / 5 gives 20 intervals, so 21 tick marks from 0
// to 100.
constexpr int kQualityTicks = 5;
// Quality the JPEG field counts as when its text is not a number: "abc" or an empty field makes
// working_.JpegQuality 50.
constexpr int kDefaultQuality = 50;
// Index of "CMYK" in the TIFF photometric list built in MakeTiffPage; ApplyTiffPhotometricRule
// compares the list's current index with it.
constexpr int kTiffCMYK = 5;

// Numbers handed to GetWord through W, Colon and Group to fetch captions in the dialog's language;
// each value must match its entry in the word table, so they cannot be renumbered here alone.
enum TWord {
  wPreview = 0, wOriginal = 1, wResult = 2, wOK = 3, wCancel = 4, wLockPreview = 5, wCaption = 37,
  wQuality = 38, wDctMethod = 39, wSmoothing = 40, wOptimalHuffman = 42, wOriginalSize = 43,
  wCompressedSize = 44, wAdvanced = 45, wProgressive = 46, wCompression = 47, wImageIndex = 48,
  wPhotometric = 49, wScannedInfo = 50, wName = 51, wDescription = 52, wPageName = 53, wPageNumber = 54,
  wOf = 55, wHorizInch = 56, wVertInch = 57, wColors = 58, wTransparent = 59, wTransparentColor = 60,
  wInterlaced = 61, wBackground = 62, wHorizPosition = 63, wVertPosition = 64, wDelayTime = 65, wFilter = 66,
  wApply = 120
};

// Tab captions by page index; the order must match pageWidgets_ in the constructor, because the
// tab index is cast straight to TParamsPage.
const char* const kPageCaptions[kParamsPageCount] = {"JPEG", "TIFF", "GIF", "BMP", "PCX", "PNG", "TGA", "WebP",
                                                     "JPEG XL"};
// The JPEG XL distance spin box moves by 0.1 per arrow step and shows one decimal.
constexpr double kDistanceStep = 0.1;
constexpr int kDistanceDecimals = 1;

// Captions of the pages of the newer formats, which the word table has no numbers for; in the dialog's
// language, English where no translation exists.
enum TNewWord { nwLossless, nwMethod, nwDistance, nwEffort };
// The row is picked by language and the column by the TNewWord value, so the enum order must
// follow the column order of every row.
QString NewWord(TNewWord word, TMsgLanguage language) {
  static const char* const kWords[][4] = {
      {"Lossless", "Method (0 fastest, 6 smallest)", "Distance (1 = visually lossless)",
       "Effort (1 fastest, 9 smallest)"},
      {"Verlustfrei", "Methode (0 schnell, 6 klein)", "Distanz (1 = visuell verlustfrei)",
       "Aufwand (1 schnell, 9 klein)"},
      {"Sans perte", "Méthode (0 rapide, 6 compact)", "Distance (1 = sans perte visible)",
       "Effort (1 rapide, 9 compact)"},
      {"Senza perdita", "Metodo (0 veloce, 6 compatto)", "Distanza (1 = senza perdita visibile)",
       "Sforzo (1 veloce, 9 compatto)"},
      {"Sin pérdida", "Método (0 rápido, 6 compacto)", "Distancia (1 = sin pérdida visible)",
       "Esfuerzo (1 rápido, 9 compacto)"}};
  // Row 0 is English, kept for any language without its own row.
  int row = 0;
  // msSystem is turned into a concrete language from the system's primary language, so "system"
  // finds the matching row too.
  switch (language == msSystem ? LanguageOfPrimary(SystemPrimaryLanguage()) : language) {
    case msGerman: row = 1; break;
    case msFrench: row = 2; break;
    case msItalian: row = 3; break;
    case msSpanish: row = 4; break;
    default: break;
  }
  // The table holds accented letters as UTF-8 literals, hence fromUtf8.
  return QString::fromUtf8(kWords[row][word]);
}

// The preview of a large picture shows its centre and scales the size up; said on the page in the dialog's
// language, English where no translation exists.
QString EstimateNote(TMsgLanguage language) {
  // Same msSystem resolution as NewWord; any other language gets the English note.
  switch (language == msSystem ? LanguageOfPrimary(SystemPrimaryLanguage()) : language) {
    case msGerman: return QStringLiteral("Vorschau: Bildmitte; Größe geschätzt");
    case msFrench: return QStringLiteral("Aperçu : centre de l'image ; taille estimée");
    case msItalian: return QStringLiteral("Anteprima: centro dell'immagine; dimensione stimata");
    case msSpanish: return QStringLiteral("Vista previa: centro de la imagen; tamaño estimado");
    default: return QStringLiteral("Preview: centre of the picture; size estimated");
  }
}

// Text that is not a number counts as `fallback`.
int NumberOf(const QString& text, int fallback) {
  // Trimmed first, so " 75 " reads as 75; an empty text, "7a", or a number beyond the int range
  // leaves ok false and gives `fallback`.
  bool ok = false;
  const int v = text.trimmed().toInt(&ok);
  return ok ? v : fallback;
}

// Plain count with no grouping or unit scaling: 12345 gives "12345 bytes".
QString SizeText(int64_t bytes) { return QString::number(bytes) + " bytes"; }

// The lock button's icon is drawn here rather than loaded: a 16×16 transparent pixmap with a
// shackle over a filled body.
QIcon LockIcon() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 1.5));
  // Qt arc angles are in sixteenths of a degree, so 0 to 180*16 draws the upper half of the
  // ellipse: the shackle's bow.
  p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, 180 * 16);
  // The two short lines carry the shackle's ends down to the top of the body at y 7.5.
  p.drawLine(QPointF(4.5, 5.5), QPointF(4.5, 7.5));
  p.drawLine(QPointF(11.5, 5.5), QPointF(11.5, 7.5));
  p.setBrush(QColor(200, 160, 40));
  // Body of the lock, 11×7 from (2.5, 7.5), filled with the gold brush and outlined with the black
  // pen.
  p.drawRect(QRectF(2.5, 7.5, 11, 7));
  return QIcon(pm);
}

}  // namespace

// Edits are made on working_ and reach target_, initialised from io.Params, only through
// WriteActivePage.
TfIOPreviews::TfIOPreviews(TOrvexIO& io, QWidget* parent) : QDialog(parent), io_(io), target_(io.Params) {
  setWindowTitle(W(wCaption));
  // Title bar, system menu and close button only: no minimise, maximise or help buttons.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  // Family and point size are applied independently; a non-positive size with a family set changes
  // only the family.
  if (!io.PreviewFont.Family.empty() || io.PreviewFont.PointSize > 0) {
    QFont f = font();
    if (!io.PreviewFont.Family.empty()) f.setFamily(QString::fromStdString(io.PreviewFont.Family));
    if (io.PreviewFont.PointSize > 0) f.setPointSizeF(io.PreviewFont.PointSize);
    setFont(f);
  }
  // Remembered here and applied in SelectPages, where it can be set without starting a preview.
  lockDefault_ = (io.PreviewsParams & ioppDefaultLockPreview) != 0;

  // Without a picture region_ stays empty, so RunPreview returns at once and the compressed sizes
  // keep showing "---".
  if (const gfx::TDib* dib = io.Bitmap(); dib && !dib->Empty()) {
    // Converted on a copy, so io's own bitmap keeps its pixel format.
    gfx::TDib picture = *dib;
    // 1-bit pictures stay 1-bit; FillControls checks region_ for pf1bit when it computes the
    // original size.
    if (picture.PixelFormat() != gfx::TPixelFormat::pf24bit && picture.PixelFormat() != gfx::TPixelFormat::pf1bit)
      picture.SetPixelFormat(gfx::TPixelFormat::pf24bit);
    pictureWidth_ = picture.Width();
    pictureHeight_ = picture.Height();
    // region_ is what both views show and what the previews encode; pictureWidth_ and
    // pictureHeight_ keep the full size for the size figures.
    region_ = PreviewRegion(picture);
  }

  // Preview panel: the picture, the result, the progress bar.
  auto* panel = new QWidget(this);
  // Row 0 holds the two captions, row 1 the two views, row 2 the progress bar spanning both
  // columns.
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 0, 2, 0);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(Colon(wOriginal), panel), 0, 0);
  grid->addWidget(new QLabel(Colon(wResult), panel), 0, 1);
  sourceView_ = new TOrvexView(panel);
  sourceView_->SetCenter(true);
  // Only the source view takes zoom and scroll from the mouse; the result view gets none and
  // follows it through CoupleViews.
  sourceView_->SetMouseInteract(MouseBit(miZoom) | MouseBit(miScroll));
  sourceView_->setMinimumSize(kViewWidth, kViewHeight);
  resultView_ = new TOrvexView(panel);
  resultView_->SetCenter(true);
  resultView_->SetMouseInteract(0);
  resultView_->setMinimumSize(kViewWidth, kViewHeight);
  // Both show the picture through its own profile, as the main view does.
  for (TOrvexView* v : {sourceView_, resultView_}) v->SetColourProfile(io.Params.IccProfile);
  grid->addWidget(sourceView_, 1, 0);
  grid->addWidget(resultView_, 1, 1);
  progress_ = new QProgressBar(panel);
  progress_->setRange(0, 100);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(10);
  grid->addWidget(progress_, 2, 0, 1, 2);
  // Assigned only when there is a picture, so an empty region never reaches the view.
  if (!region_.Empty()) sourceView_->Assign(&region_);
  // Every zoom or scroll in the source view is copied to the result view, keeping the two
  // comparable.
  sourceView_->OnViewChange = [this](TOrvexView*, int) { CoupleViews(); };

  pages_ = new QTabWidget(this);
  pages_->setTabPosition(QTabWidget::South);
  // Bmp and Pcx share one builder with separate control sets; this order is the TParamsPage order
  // and the kPageCaptions order.
  pageWidgets_ = {MakeJpegPage(), MakeTiffPage(), MakeGifPage(), MakeBmpPcxPage(Bmp, false),
                  MakeBmpPcxPage(Pcx, true), MakePngPage(), MakeTgaPage(), MakeWebpPage(), MakeJxlPage()};
  // AddSizes runs after each page is built because it appends a column to the page's finished
  // grid.
  for (int i = 0; i < kParamsPageCount; ++i) {
    AddSizes(pageWidgets_[i], TParamsPage(i));
    pages_->addTab(pageWidgets_[i], kPageCaptions[i]);
  }
  // Switching tabs reloads working_ from target_ in EnterPage, so edits on the tab left without
  // Apply or OK are dropped; the guard stops the switch made in SelectPages, with changes off,
  // from entering the page twice.
  connect(pages_, &QTabWidget::currentChanged, this, [this] {
    if (changesEnabled_) EnterPage();
  });
  // Single-shot and restarted by Typed on each keystroke, so a locked preview runs only
  // kTypingRestMs after the last key.
  typingRest_.setSingleShot(true);
  typingRest_.setInterval(kTypingRestMs);
  connect(&typingRest_, &QTimer::timeout, this, [this] { TypingRested(); });
  // Spin boxes take typed numbers on Enter or on leaving them; their arrows still count at once.
  for (QAbstractSpinBox* b : pages_->findChildren<QAbstractSpinBox*>()) b->setKeyboardTracking(false);
  // Enter in any line edit runs the pending preview at once instead of waiting out the rest.
  for (QLineEdit* e : pages_->findChildren<QLineEdit*>())
    connect(e, &QLineEdit::returnPressed, this, [this] {
      if (typingRest_.isActive()) TypingRested();
    });

  ok_ = new QPushButton(W(wOK), this);
  ok_->setDefault(true);
  cancel_ = new QPushButton(W(wCancel), this);
  preview_ = new QPushButton(W(wPreview), this);
  apply_ = new QPushButton(W(wApply), this);
  // Apply is shown only when the caller sets ioppApplyButton; it still works the same when hidden.
  apply_->setVisible((io.PreviewsParams & ioppApplyButton) != 0);
  for (QPushButton* b : {ok_, cancel_, preview_, apply_}) b->setFixedSize(kButtonWidth, kButtonHeight);
  lock_ = new QToolButton(this);
  lock_->setCheckable(true);
  lock_->setIcon(LockIcon());
  lock_->setAutoRaise(true);
  lock_->setFixedSize(25, 25);
  lock_->setToolTip(W(wLockPreview));
  // Only the active page is written; other tabs hold nothing unwritten, as leaving a tab discards
  // its edits.
  connect(ok_, &QPushButton::clicked, this, [this] {
    WriteActivePage();
    accept();
  });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(preview_, &QPushButton::clicked, this, [this] { RunPreview(); });
  connect(apply_, &QPushButton::clicked, this, [this] { WriteActivePage(); });
  // While the lock is down previews run by themselves, so the Preview button is disabled; pressing
  // the lock previews at once, releasing it keeps the last result.
  connect(lock_, &QToolButton::toggled, this, [this](bool down) {
    preview_->setEnabled(!down);
    if (down && changesEnabled_) RunPreview();
  });

  // Button column: OK and Cancel on top, Preview and Apply below, the lock centred between two
  // stretches.
  auto* buttons = new QVBoxLayout;
  buttons->setContentsMargins(0, 15, 0, 0);
  buttons->setSpacing(5);
  buttons->addWidget(ok_);
  buttons->addWidget(cancel_);
  buttons->addSpacing(10);
  buttons->addWidget(preview_);
  buttons->addWidget(apply_);
  buttons->addStretch();
  buttons->addWidget(lock_, 0, Qt::AlignHCenter);
  buttons->addStretch();
  auto* left = new QVBoxLayout;
  left->setSpacing(4);
  left->addWidget(panel);
  left->addWidget(pages_, 1);
  auto* all = new QHBoxLayout(this);
  all->setContentsMargins(4, 2, 4, 4);
  all->addLayout(left, 1);
  all->addLayout(buttons);
  setMinimumSize(kClientWidth, kClientHeight);
  adjustSize();
  // Centred on the available area of the dialog's screen, after adjustSize has given rect() its
  // final size.
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
}

TfIOPreviews::~TfIOPreviews() = default;

// Every caption goes through here, so the whole dialog follows io_.MsgLanguage.
std::string TfIOPreviews::Word(int number) const { return GetWord(number, io_.MsgLanguage); }
QString TfIOPreviews::W(int number) const { return QString::fromStdString(Word(number)); }
// "Quality" becomes "Quality:" for labels; Group pads with spaces for group box titles.
QString TfIOPreviews::Colon(int number) const { return W(number) + ":"; }
QString TfIOPreviews::Group(int number) const { return " " + W(number) + " "; }

// Items are added in order, so the item index is the value the page handlers store.
QComboBox* TfIOPreviews::List(QWidget* parent, const QStringList& items) {
  auto* c = new QComboBox(parent);
  c->addItems(items);
  return c;
}

// ------------------------------------------------------------------------------------------------ pages

QWidget* TfIOPreviews::MakeJpegPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(Colon(wQuality), page), 0, 0);
  // Typed text and slider mirror each other; the text may hold values the slider cannot show.
  Jpeg.Quality = new QLineEdit(page);
  Jpeg.Quality->setFixedWidth(40);
  g->addWidget(Jpeg.Quality, 0, 1);
  Jpeg.QualityBar = new QSlider(Qt::Horizontal, page);
  Jpeg.QualityBar->setRange(0, 100);
  Jpeg.QualityBar->setTickInterval(kQualityTicks);
  Jpeg.QualityBar->setTickPosition(QSlider::TicksBelow);
  // Only the handle width is styled; the rest of the slider keeps the platform look.
  Jpeg.QualityBar->setStyleSheet(QString("QSlider::handle:horizontal { width: %1px; }").arg(kThumbLength));
  g->addWidget(Jpeg.QualityBar, 0, 2, 1, 2);
  Jpeg.OptimalHuffman = new QCheckBox(W(wOptimalHuffman), page);
  Jpeg.Progressive = new QCheckBox(W(wProgressive), page);
  g->addWidget(Jpeg.OptimalHuffman, 1, 0, 1, 2);
  g->addWidget(Jpeg.Progressive, 1, 2);

  auto* adv = new QGroupBox(Group(wAdvanced), page);
  auto* a = new QGridLayout(adv);
  a->addWidget(new QLabel(Colon(wDctMethod), adv), 0, 0);
  // The selected index is stored as JpegDctMethod as is, so the item order is the value encoding.
  Jpeg.DctMethod = List(adv, {"ISLOW", "IFAST", "FLOAT"});
  a->addWidget(Jpeg.DctMethod, 0, 1);
  a->addWidget(new QLabel(Colon(wSmoothing), adv), 0, 2);
  Jpeg.Smoothing = new QSpinBox(adv);
  Jpeg.Smoothing->setRange(0, kJpegSmoothingMax);
  a->addWidget(Jpeg.Smoothing, 0, 3);
  a->addWidget(new QLabel(Colon(wPhotometric), adv), 1, 0);
  // Index stored as JpegColorSpace, same rule as the DCT list.
  Jpeg.Photometric = List(adv, {"RGB", "GrayScale", "YCbCr", "CMYK", "YCbCrK"});
  a->addWidget(Jpeg.Photometric, 1, 1);
  g->addWidget(adv, 2, 0, 1, 4);
  g->setRowStretch(3, 1);

  // A typed "150" stores 150 in working_ but puts the slider at 100; changes are switched off
  // around setValue so the slider's handler does not rewrite the text, and Typed waits for the
  // typing rest.
  connect(Jpeg.Quality, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!changesEnabled_) return;
    working_.JpegQuality = NumberOf(t, kDefaultQuality);
    changesEnabled_ = false;
    Jpeg.QualityBar->setValue(std::clamp(working_.JpegQuality, 0, 100));
    changesEnabled_ = true;
    Typed();
  });
  // A slider move writes the value and the text, then previews at once through Changed rather than
  // waiting like typing.
  connect(Jpeg.QualityBar, &QSlider::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.JpegQuality = v;
    changesEnabled_ = false;
    Jpeg.Quality->setText(QString::number(v));
    changesEnabled_ = true;
    Changed();
  });
  // currentIndexChanged also fires when FillControls sets an index; the guard ignores those
  // because FillControls turns changes off.
  connect(Jpeg.DctMethod, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!changesEnabled_) return;
    working_.JpegDctMethod = uint8_t(i);
    Changed();
  });
  connect(Jpeg.Smoothing, &QSpinBox::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.JpegSmoothing = v;
    Changed();
  });
  connect(Jpeg.Photometric, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!changesEnabled_) return;
    working_.JpegColorSpace = uint8_t(i);
    Changed();
  });
  // clicked, not toggled: it fires only on user clicks, never on setChecked from FillControls.
  connect(Jpeg.OptimalHuffman, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.JpegOptimizeCoding = on;
    Changed();
  });
  connect(Jpeg.Progressive, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.JpegProgressive = on;
    Changed();
  });
  return page;
}

QWidget* TfIOPreviews::MakeTiffPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->setVerticalSpacing(3);
  g->addWidget(new QLabel(Colon(wCompression), page), 0, 0);
  // Index stored as TiffCompression through the `list` helper below, so the item order is the
  // value encoding.
  Tiff.Compression = List(page, {"UNCOMPRESSED", "CCITT1D", "G3FAX1D", "G3FAX2D", "G4FAX", "LZW", "OLDJPEG", "JPEG",
                                 "PACKBITS"});
  g->addWidget(Tiff.Compression, 0, 1);
  g->addWidget(new QLabel(Colon(wImageIndex), page), 0, 2);
  Tiff.ImageIndex = new QSpinBox(page);
  Tiff.ImageIndex->setRange(0, kImageIndexMax);
  g->addWidget(Tiff.ImageIndex, 0, 3);
  g->addWidget(new QLabel(Colon(wPhotometric), page), 1, 0);
  // The selected photometric decides which colour items are allowed; see ApplyTiffPhotometricRule.
  Tiff.Photometric = List(page, {"WHITEISZERO", "BLACKISZERO", "RGB", "RGBPALETTE", "TRANSPMASK", "CMYK", "YCBCR",
                                 "CIELAB"});
  g->addWidget(Tiff.Photometric, 1, 1);
  g->addWidget(new QLabel(Colon(wColors), page), 1, 2);
  // The colour lists write nothing into working_; their depth is read with ListDepth when
  // previewing and writing back.
  Tiff.Colors = List(page, {"B/W", "16", "256", "65536", "16M"});
  g->addWidget(Tiff.Colors, 1, 3);

  auto* info = new QGroupBox(Group(wScannedInfo), page);
  auto* f = new QGridLayout(info);
  f->setVerticalSpacing(2);
  // Every scanned-info edit is parented to the group box.
  auto edit = [info] { return new QLineEdit(info); };
  Tiff.DocumentName = edit();
  Tiff.Description = edit();
  Tiff.PageName = edit();
  Tiff.PageNumber = edit();
  Tiff.PageCount = edit();
  Tiff.XPosition = edit();
  Tiff.YPosition = edit();
  for (QLineEdit* e : {Tiff.PageNumber, Tiff.PageCount, Tiff.XPosition, Tiff.YPosition}) e->setFixedWidth(44);
  f->addWidget(new QLabel(Colon(wName), info), 0, 0);
  f->addWidget(Tiff.DocumentName, 0, 1, 1, 2);
  f->addWidget(new QLabel(Colon(wDescription), info), 0, 3);
  f->addWidget(Tiff.Description, 0, 4, 1, 2);
  f->addWidget(new QLabel(Colon(wPageName), info), 1, 0);
  f->addWidget(Tiff.PageName, 1, 1, 1, 2);
  f->addWidget(new QLabel(Colon(wPageNumber), info), 1, 3);
  auto* numbers = new QHBoxLayout;
  numbers->addWidget(Tiff.PageNumber);
  numbers->addWidget(new QLabel(W(wOf), info));
  numbers->addWidget(Tiff.PageCount);
  numbers->addStretch();
  f->addLayout(numbers, 1, 4, 1, 2);
  f->addWidget(new QLabel(Colon(wHorizInch), info), 2, 0, 1, 2);
  f->addWidget(Tiff.XPosition, 2, 2);
  f->addWidget(new QLabel(Colon(wVertInch), info), 2, 3, 1, 2);
  f->addWidget(Tiff.YPosition, 2, 5);
  g->addWidget(info, 2, 0, 1, 4);
  g->setRowStretch(3, 1);

  // Binds a combo box to one uint8_t member of the working copy through a member pointer.
  auto list = [this](QComboBox* c, uint8_t TIOParamsData::*field) {
    connect(c, &QComboBox::currentIndexChanged, this, [this, field](int i) {
      if (!changesEnabled_) return;
      working_.*field = uint8_t(i);
      Changed();
    });
  };
  list(Tiff.Compression, &TIOParamsData::TiffCompression);
  // The rule runs before Changed so a locked preview already uses the forced colour item.
  connect(Tiff.Photometric, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!changesEnabled_) return;
    working_.TiffPhotometric = uint8_t(i);
    ApplyTiffPhotometricRule();
    Changed();
  });
  // No guard needed: Changed checks changesEnabled_ itself and no field is written here.
  connect(Tiff.Colors, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(Tiff.ImageIndex, &QSpinBox::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.TiffImageIndex = v;
    Changed();
  });
  // Text fields are stored as std::string and wait for the typing rest before previewing.
  auto text = [this](QLineEdit* e, std::string TIOParamsData::*field) {
    connect(e, &QLineEdit::textChanged, this, [this, field](const QString& t) {
      if (!changesEnabled_) return;
      working_.*field = t.toStdString();
      Typed();
    });
  };
  text(Tiff.DocumentName, &TIOParamsData::TiffDocumentName);
  text(Tiff.Description, &TIOParamsData::TiffImageDescription);
  text(Tiff.PageName, &TIOParamsData::TiffPageName);
  // Numeric fields use fallback 0: clearing a field stores 0.
  auto number = [this](QLineEdit* e, int TIOParamsData::*field) {
    connect(e, &QLineEdit::textChanged, this, [this, field](const QString& t) {
      if (!changesEnabled_) return;
      working_.*field = NumberOf(t, 0);
      Typed();
    });
  };
  number(Tiff.PageNumber, &TIOParamsData::TiffPageNumber);
  number(Tiff.PageCount, &TIOParamsData::TiffPageCount);
  number(Tiff.XPosition, &TIOParamsData::TiffXPosition);
  number(Tiff.YPosition, &TIOParamsData::TiffYPosition);
  return page;
}

QWidget* TfIOPreviews::MakeGifPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(Colon(wColors), page), 0, 0);
  // Whatever depth is picked here, RunPreview and WriteActivePage keep GIF at one sample per
  // pixel.
  Gif.Colors = List(page, {"B/W", "4", "8", "16", "32", "64", "128", "256"});
  g->addWidget(Gif.Colors, 0, 1);
  g->addWidget(new QLabel(Colon(wImageIndex), page), 0, 2);
  Gif.ImageIndex = new QSpinBox(page);
  Gif.ImageIndex->setRange(0, kImageIndexMax);
  g->addWidget(Gif.ImageIndex, 0, 3);
  Gif.Transparent = new QCheckBox(Colon(wTransparent), page);
  g->addWidget(Gif.Transparent, 1, 0);
  Gif.TransparentColorLabel = new QLabel(Colon(wTransparentColor), page);
  g->addWidget(Gif.TransparentColorLabel, 1, 1, Qt::AlignRight);
  // Palette-only: with no ChooseColour callback and no colour map, clicking leaves the colour as
  // it is.
  Gif.TransparentColor = ColourPanel(page, &TIOParamsData::GifTransparentColor, true);
  g->addWidget(Gif.TransparentColor, 1, 2);
  Gif.Interlaced = new QCheckBox(Colon(wInterlaced), page);
  g->addWidget(Gif.Interlaced, 2, 0);
  g->addWidget(new QLabel(Colon(wBackground), page), 2, 1, Qt::AlignRight);
  Gif.Background = ColourPanel(page, &TIOParamsData::GifBackgroundColor, true);
  g->addWidget(Gif.Background, 2, 2);

  auto* adv = new QGroupBox(Group(wAdvanced), page);
  auto* a = new QGridLayout(adv);
  Gif.Left = new QLineEdit(adv);
  Gif.Top = new QLineEdit(adv);
  Gif.DelayTime = new QLineEdit(adv);
  for (QLineEdit* e : {Gif.Left, Gif.Top, Gif.DelayTime}) e->setFixedWidth(44);
  a->addWidget(new QLabel(Colon(wHorizPosition), adv), 0, 0);
  a->addWidget(Gif.Left, 0, 1);
  a->addWidget(new QLabel(Colon(wVertPosition), adv), 0, 2);
  a->addWidget(Gif.Top, 0, 3);
  a->addWidget(new QLabel(Colon(wDelayTime), adv), 1, 0);
  a->addWidget(Gif.DelayTime, 1, 1);
  // Unit of the delay field: a delay of 50 is half a second.
  a->addWidget(new QLabel("1/100 s", adv), 1, 2);
  g->addWidget(adv, 3, 0, 1, 4);
  g->setRowStretch(4, 1);

  connect(Gif.Colors, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(Gif.ImageIndex, &QSpinBox::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.GifImageIndex = v;
    Changed();
  });
  // The transparent colour is only selectable while transparency is on; FillControls sets the same
  // state from the record.
  connect(Gif.Transparent, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.GifTransparent = on;
    Gif.TransparentColorLabel->setEnabled(on);
    Gif.TransparentColor->setEnabled(on);
    Changed();
  });
  connect(Gif.Interlaced, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.GifInterlaced = on;
    Changed();
  });
  auto number = [this](QLineEdit* e, int TIOParamsData::*field) {
    connect(e, &QLineEdit::textChanged, this, [this, field](const QString& t) {
      if (!changesEnabled_) return;
      working_.*field = NumberOf(t, 0);
      Typed();
    });
  };
  number(Gif.Left, &TIOParamsData::GifLeft);
  number(Gif.Top, &TIOParamsData::GifTop);
  number(Gif.DelayTime, &TIOParamsData::GifDelayTime);
  return page;
}

// `c` is Bmp or Pcx, so the same layout fills two different control sets.
QWidget* TfIOPreviews::MakeBmpPcxPage(TBmpPcxControls& c, bool pcx) {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(Colon(wCompression), page), 0, 0);
  c.Compression = List(page, {"UNCOMPRESSED", "RLE"});
  g->addWidget(c.Compression, 0, 1);
  g->addWidget(new QLabel(Colon(wColors), page), 1, 0);
  // PCX lacks the 65536 and 32-bit items, so equal indices mean different depths on the two pages.
  c.Colors = pcx ? List(page, {"B/W", "16", "256", "16M"})
                 : List(page, {"B/W", "16", "256", "65536", "16M", "16M (32bit)"});
  g->addWidget(c.Colors, 1, 1);
  g->setColumnStretch(2, 1);
  g->setRowStretch(2, 1);
  // The field is chosen once; item 1, "RLE", stores true and item 0 false.
  bool TIOParamsData::*field = pcx ? &TIOParamsData::PcxCompressed : &TIOParamsData::BmpCompressed;
  connect(c.Compression, &QComboBox::currentIndexChanged, this, [this, field](int i) {
    if (!changesEnabled_) return;
    working_.*field = i == 1;
    Changed();
  });
  connect(c.Colors, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  return page;
}

QWidget* TfIOPreviews::MakePngPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(Colon(wColors), page), 0, 0);
  Png.Colors = List(page, {"B/W", "256", "16M"});
  g->addWidget(Png.Colors, 0, 1);
  g->addWidget(new QLabel(Colon(wBackground), page), 1, 0);
  // Not palette-only, so without a callback or colour map the standard colour dialog is offered.
  Png.Background = ColourPanel(page, &TIOParamsData::PngBackground, false);
  g->addWidget(Png.Background, 1, 1);
  auto* adv = new QGroupBox(Group(wAdvanced), page);
  auto* a = new QGridLayout(adv);
  a->addWidget(new QLabel(Colon(wFilter), adv), 0, 0);
  // Index stored as PngFilter, so "PAETH" is stored as 2.
  Png.Filter = List(adv, {"NONE", "SUB", "PAETH"});
  a->addWidget(Png.Filter, 0, 1);
  a->addWidget(new QLabel(Colon(wCompression), adv), 0, 2);
  // Index stored as the level: "NONE" is 0 and "MAX" is 9.
  Png.Compression = List(adv, {"NONE", "1", "2", "3", "4", "5", "6", "7", "8", "MAX"});
  a->addWidget(Png.Compression, 0, 3);
  Png.Interlaced = new QCheckBox(W(wInterlaced), adv);
  a->addWidget(Png.Interlaced, 1, 0, 1, 2);
  g->addWidget(adv, 2, 0, 1, 3);
  g->setColumnStretch(2, 1);
  g->setRowStretch(3, 1);
  connect(Png.Colors, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(Png.Filter, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!changesEnabled_) return;
    working_.PngFilter = uint8_t(i);
    Changed();
  });
  connect(Png.Compression, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!changesEnabled_) return;
    working_.PngCompressionLevel = i;
    Changed();
  });
  connect(Png.Interlaced, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.PngInterlaced = on;
    Changed();
  });
  return page;
}

QWidget* TfIOPreviews::MakeTgaPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  g->addWidget(new QLabel(Colon(wColors), page), 0, 0);
  Tga.Colors = List(page, {"B/W", "256", "16M"});
  g->addWidget(Tga.Colors, 0, 1);
  g->addWidget(new QLabel(Colon(wBackground), page), 1, 0);
  // Its label reads Background, but the button edits TgaKeyColor.
  Tga.Background = ColourPanel(page, &TIOParamsData::TgaKeyColor, false);
  g->addWidget(Tga.Background, 1, 1);
  Tga.Compression = new QCheckBox(Colon(wCompression), page);
  g->addWidget(Tga.Compression, 2, 0, 1, 2);
  g->addWidget(new QLabel(Colon(wName), page), 3, 0);
  Tga.Name = new QLineEdit(page);
  g->addWidget(Tga.Name, 3, 1, 1, 2);
  g->addWidget(new QLabel(Colon(wDescription), page), 4, 0);
  Tga.Description = new QLineEdit(page);
  g->addWidget(Tga.Description, 4, 1, 1, 2);
  g->setColumnStretch(2, 1);
  g->setRowStretch(5, 1);
  connect(Tga.Colors, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(Tga.Compression, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.TgaCompressed = on;
    Changed();
  });
  connect(Tga.Name, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!changesEnabled_) return;
    working_.TgaJobName = t.toStdString();
    Typed();
  });
  connect(Tga.Description, &QLineEdit::textChanged, this, [this](const QString& t) {
    if (!changesEnabled_) return;
    working_.TgaImageId = t.toStdString();
    Typed();
  });
  return page;
}

QWidget* TfIOPreviews::MakeWebpPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  // The word table has no number for these captions, so NewWord supplies them.
  Webp.Lossless = new QCheckBox(NewWord(nwLossless, io_.MsgLanguage), page);
  g->addWidget(Webp.Lossless, 0, 0, 1, 2);
  g->addWidget(new QLabel(Colon(wQuality), page), 1, 0);
  Webp.Quality = new QSpinBox(page);
  // Range limits come from kWebpQualityMax and kWebpMethodMax.
  Webp.Quality->setRange(0, kWebpQualityMax);
  g->addWidget(Webp.Quality, 1, 1);
  g->addWidget(new QLabel(NewWord(nwMethod, io_.MsgLanguage) + ":", page), 2, 0);
  Webp.Method = new QSpinBox(page);
  Webp.Method->setRange(0, kWebpMethodMax);
  g->addWidget(Webp.Method, 2, 1);
  g->setRowStretch(3, 1);
  // FillControls applies the same disabling when the record is lossless.
  connect(Webp.Lossless, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.WebpLossless = on;
    // Quality only shapes lossy files; lossless ones have no loss to set.
    Webp.Quality->setEnabled(!on);
    Changed();
  });
  connect(Webp.Quality, &QSpinBox::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.WebpQuality = v;
    Changed();
  });
  connect(Webp.Method, &QSpinBox::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.WebpMethod = v;
    Changed();
  });
  return page;
}

QWidget* TfIOPreviews::MakeJxlPage() {
  auto* page = new QWidget;
  auto* g = new QGridLayout(page);
  Jxl.Lossless = new QCheckBox(NewWord(nwLossless, io_.MsgLanguage), page);
  g->addWidget(Jxl.Lossless, 0, 0, 1, 2);
  g->addWidget(new QLabel(NewWord(nwDistance, io_.MsgLanguage) + ":", page), 1, 0);
  Jxl.Distance = new QDoubleSpinBox(page);
  // Distance limits come from kJxlDistanceMin and kJxlDistanceMax.
  Jxl.Distance->setRange(kJxlDistanceMin, kJxlDistanceMax);
  Jxl.Distance->setSingleStep(kDistanceStep);
  Jxl.Distance->setDecimals(kDistanceDecimals);
  g->addWidget(Jxl.Distance, 1, 1);
  g->addWidget(new QLabel(NewWord(nwEffort, io_.MsgLanguage) + ":", page), 2, 0);
  Jxl.Effort = new QSpinBox(page);
  Jxl.Effort->setRange(kJxlEffortMin, kJxlEffortMax);
  g->addWidget(Jxl.Effort, 2, 1);
  g->setRowStretch(3, 1);
  // Lossless makes distance meaningless, so its box is disabled, as quality is on the WebP page.
  connect(Jxl.Lossless, &QCheckBox::clicked, this, [this](bool on) {
    if (!changesEnabled_) return;
    working_.JxlLossless = on;
    Jxl.Distance->setEnabled(!on);
    Changed();
  });
  // With keyboard tracking off this fires on Enter, focus loss or an arrow step.
  connect(Jxl.Distance, &QDoubleSpinBox::valueChanged, this, [this](double v) {
    if (!changesEnabled_) return;
    working_.JxlDistance = v;
    Changed();
  });
  connect(Jxl.Effort, &QSpinBox::valueChanged, this, [this](int v) {
    if (!changesEnabled_) return;
    working_.JxlEffort = v;
    Changed();
  });
  return page;
}

// Every page ends with the two sizes, each label above its value.
void TfIOPreviews::AddSizes(QWidget* page, TParamsPage which) {
  // Each page builder sets a QGridLayout on its page, which this relies on.
  auto* outer = qobject_cast<QGridLayout*>(page->layout());
  auto* column = new QVBoxLayout;
  column->setSpacing(1);
  column->addWidget(new QLabel(Colon(wOriginalSize), page));
  // "---" stays until a preview or FillControls sets a figure.
  originalSize_[which] = new QLabel("---", page);
  column->addWidget(originalSize_[which]);
  column->addSpacing(6);
  column->addWidget(new QLabel(Colon(wCompressedSize), page));
  compressedSize_[which] = new QLabel("---", page);
  column->addWidget(compressedSize_[which]);
  // Hidden until a preview reports an estimated size.
  sizeNote_[which] = new QLabel(EstimateNote(io_.MsgLanguage), page);
  sizeNote_[which]->setWordWrap(true);
  sizeNote_[which]->setMaximumWidth(110);
  QFont small = sizeNote_[which]->font();
  // 85 % of the label's font: a 9 pt font becomes 7.65 pt.
  small.setPointSizeF(small.pointSizeF() * 0.85);
  sizeNote_[which]->setFont(small);
  sizeNote_[which]->setVisible(false);
  column->addWidget(sizeNote_[which]);
  column->addStretch();
  // Added as a new column to the right of the page's columns, spanning all its rows.
  outer->addLayout(column, 0, outer->columnCount(), outer->rowCount(), 1);
}

// The choice is tried in order: the ChooseColour callback, the palette dialog over
// private_.ColorMap, then for non-palette fields the system colour dialog; the button is repainted
// and Changed runs after each click.
QPushButton* TfIOPreviews::ColourPanel(QWidget* parent, TOXRGB TIOParamsData::*field, bool paletteOnly) {
  auto* panel = new QPushButton(parent);
  panel->setFixedSize(40, 20);
  connect(panel, &QPushButton::clicked, this, [this, panel, field, paletteOnly] {
    std::optional<TOXRGB> chosen;
    if (ChooseColour) {
      chosen = ChooseColour(paletteOnly, working_.*field);
    } else if (!private_.ColorMap.empty()) {
      // The cancel caption gets a leading "&" as its keyboard accelerator.
      TOrvexPaletteDialog picker(private_.ColorMap, "&" + W(wCancel), this);
      if (picker.exec() == QDialog::Accepted) chosen = picker.Chosen();
    } else if (!paletteOnly) {
      const TOXRGB c = working_.*field;
      // A cancelled colour dialog returns an invalid colour, so nothing is chosen.
      const QColor q = QColorDialog::getColor(QColor(c.r, c.g, c.b), this);
      if (q.isValid()) chosen = TOXRGB{uint8_t(q.red()), uint8_t(q.green()), uint8_t(q.blue())};
    }
    if (chosen) working_.*field = *chosen;
    ShowColour(panel, working_.*field);
    Changed();
  });
  return panel;
}

void TfIOPreviews::ShowColour(QPushButton* panel, const TOXRGB& c) {
  // The chosen colour fills the button, with a grey border so pale colours stay visible.
  panel->setStyleSheet(QString("background-color: rgb(%1, %2, %3); border: 1px solid gray;").arg(c.r).arg(c.g).arg(c.b));
}

// ------------------------------------------------------------------------------------------- behaviour

bool TfIOPreviews::SelectPages(int flags) {
  // One flag per page, from the caller's flags and the target file type.
  const auto selected = SelectedPages(flags, target_.FileType);
  int first = -1;
  // Off while tabs and the lock are set, so neither the tab handler nor the lock handler enters
  // the page or previews early.
  changesEnabled_ = false;
  for (int i = 0; i < kParamsPageCount; ++i) {
    pages_->setTabVisible(i, selected[i]);
    if (selected[i] && first < 0) first = i;
  }
  // With no page selected changes stay off and ShowParamsDialog returns false without showing the
  // dialog.
  if (first < 0) return false;
  pages_->setCurrentIndex(first);
  // The preview button is set as well, because toggled fires only on a change: a default of false
  // on an unchecked lock sends no signal.
  lock_->setChecked(lockDefault_);
  preview_->setEnabled(!lockDefault_);
  changesEnabled_ = true;
  // One EnterPage, with changes on, fills the controls and runs the first preview.
  EnterPage();
  return true;
}

// Tab index and TParamsPage share numbering through the page order in the constructor.
TParamsPage TfIOPreviews::ActivePage() const { return TParamsPage(pages_->currentIndex()); }

void TfIOPreviews::SetActivePage(TParamsPage page) { pages_->setCurrentIndex(page); }

bool TfIOPreviews::PageVisible(TParamsPage page) const { return pages_->isTabVisible(page); }

bool TfIOPreviews::LockPreview() const { return lock_->isChecked(); }

void TfIOPreviews::SetLockPreview(bool down) { lock_->setChecked(down); }

// working_ is refilled from target_, so Apply starts disabled: nothing differs yet.
void TfIOPreviews::EnterPage() {
  working_.CopyParams(target_);
  FillControls();
  RunPreview();
  apply_->setEnabled(false);
}

// JPEG, WebP and JPEG XL have no colour list and give nullptr.
QComboBox* TfIOPreviews::ColourList(TParamsPage page) const {
  switch (page) {
    case ppgTIFF: return Tiff.Colors;
    case ppgGIF: return Gif.Colors;
    case ppgBMP: return Bmp.Colors;
    case ppgPCX: return Pcx.Colors;
    case ppgPNG: return Png.Colors;
    case ppgTGA: return Tga.Colors;
    default: return nullptr;
  }
}

// With no list or no selected item the working depth is returned unchanged; otherwise the item is
// converted, TIFF through its photometric.
TColourDepth TfIOPreviews::ListDepth(TParamsPage page) const {
  const TColourDepth current{working_.SamplesPerPixel, working_.BitsPerSample};
  QComboBox* list = ColourList(page);
  if (!list || list->currentIndex() < 0) return current;
  return DepthOfColourItem(page, list->currentIndex(), working_.TiffPhotometric, current);
}

// CMYK, YCBCR and CIELAB force "16M", WHITEISZERO and BLACKISZERO force "B/W", both locking the
// list; any other value unlocks it and swaps "B/W" for "16M", so going from BLACKISZERO to RGB
// lands on 16M.
void TfIOPreviews::ApplyTiffPhotometricRule() {
  const int ph = Tiff.Photometric->currentIndex();
  // The previous guard state is restored because this runs both from the photometric handler, with
  // changes on, and from FillControls, with changes off.
  const bool wasEnabled = changesEnabled_;
  changesEnabled_ = false;
  if (ph == kTiffCMYK || ph == 6 || ph == 7) {
    Tiff.Colors->setCurrentIndex(4);
    Tiff.Colors->setEnabled(false);
  } else if (ph == 0 || ph == 1) {
    Tiff.Colors->setCurrentIndex(0);
    Tiff.Colors->setEnabled(false);
  } else {
    Tiff.Colors->setEnabled(true);
    if (Tiff.Colors->currentIndex() == 0) Tiff.Colors->setCurrentIndex(4);
  }
  changesEnabled_ = wasEnabled;
}

// Changes stay off while filling, so setting values does not write back into working_ or preview.
void TfIOPreviews::FillControls() {
  const bool wasEnabled = changesEnabled_;
  changesEnabled_ = false;
  const TIOParamsVals& w = working_;
  const TParamsPage page = ActivePage();
  // Out-of-range values clear the selection: a DCT method of 7 on the three-item list shows no
  // item rather than a wrong one.
  auto index = [](QComboBox* c, int v) { c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1); };
  switch (page) {
    case ppgJPEG:
      Jpeg.Quality->setText(QString::number(w.JpegQuality));
      // The text shows the stored value as is, while the slider is clamped to its range.
      Jpeg.QualityBar->setValue(std::clamp(w.JpegQuality, 0, 100));
      index(Jpeg.DctMethod, w.JpegDctMethod);
      Jpeg.Smoothing->setValue(w.JpegSmoothing);
      index(Jpeg.Photometric, w.JpegColorSpace);
      Jpeg.OptimalHuffman->setChecked(w.JpegOptimizeCoding);
      Jpeg.Progressive->setChecked(w.JpegProgressive);
      break;
    case ppgTIFF:
      index(Tiff.Compression, w.TiffCompression);
      Tiff.ImageIndex->setValue(w.TiffImageIndex);
      index(Tiff.Photometric, w.TiffPhotometric);
      Tiff.DocumentName->setText(QString::fromStdString(w.TiffDocumentName));
      Tiff.Description->setText(QString::fromStdString(w.TiffImageDescription));
      Tiff.PageName->setText(QString::fromStdString(w.TiffPageName));
      Tiff.PageNumber->setText(QString::number(w.TiffPageNumber));
      Tiff.PageCount->setText(QString::number(w.TiffPageCount));
      Tiff.XPosition->setText(QString::number(w.TiffXPosition));
      Tiff.YPosition->setText(QString::number(w.TiffYPosition));
      break;
    case ppgGIF:
      Gif.ImageIndex->setValue(w.GifImageIndex);
      Gif.Transparent->setChecked(w.GifTransparent);
      Gif.TransparentColorLabel->setEnabled(w.GifTransparent);
      Gif.TransparentColor->setEnabled(w.GifTransparent);
      ShowColour(Gif.TransparentColor, w.GifTransparentColor);
      Gif.Interlaced->setChecked(w.GifInterlaced);
      ShowColour(Gif.Background, w.GifBackgroundColor);
      Gif.Left->setText(QString::number(w.GifLeft));
      Gif.Top->setText(QString::number(w.GifTop));
      Gif.DelayTime->setText(QString::number(w.GifDelayTime));
      break;
    // The compression flag maps to item 0 or 1.
    case ppgBMP: index(Bmp.Compression, w.BmpCompressed ? 1 : 0); break;
    case ppgPCX: index(Pcx.Compression, w.PcxCompressed ? 1 : 0); break;
    case ppgPNG:
      ShowColour(Png.Background, w.PngBackground);
      index(Png.Filter, w.PngFilter);
      index(Png.Compression, w.PngCompressionLevel);
      Png.Interlaced->setChecked(w.PngInterlaced);
      break;
    case ppgTGA:
      ShowColour(Tga.Background, w.TgaKeyColor);
      Tga.Compression->setChecked(w.TgaCompressed);
      Tga.Name->setText(QString::fromStdString(w.TgaJobName));
      Tga.Description->setText(QString::fromStdString(w.TgaImageId));
      break;
    case ppgWebP:
      Webp.Lossless->setChecked(w.WebpLossless);
      Webp.Quality->setValue(w.WebpQuality);
      Webp.Quality->setEnabled(!w.WebpLossless);
      Webp.Method->setValue(w.WebpMethod);
      break;
    case ppgJXL:
      Jxl.Lossless->setChecked(w.JxlLossless);
      Jxl.Distance->setValue(w.JxlDistance);
      Jxl.Distance->setEnabled(!w.JxlLossless);
      Jxl.Effort->setValue(w.JxlEffort);
      break;
  }
  if (QComboBox* list = ColourList(page)) {
    const TColourDepth d{w.SamplesPerPixel, w.BitsPerSample};
    // A depth the list has no item for (16 bits a sample, say) shows the richest colours the format
    // keeps, never the first item: B/W there would dither a colour picture away on OK.
    const int richest = ColourItemOfDepth(page, {3, 8}, list->count() - 1);
    // GIF falls back to its last item, "256", the rest to the 3×8-bit item or their last item.
    list->setCurrentIndex(ColourItemOfDepth(page, d, page == ppgGIF ? list->count() - 1 : richest));
    // The photometric rule may override the depth just set, as a CMYK TIFF is always shown at 16M.
    if (page == ppgTIFF) ApplyTiffPhotometricRule();
  }
  // The depth as the list shows it after filling; WriteActivePage writes a depth only when the
  // list differs from this.
  filledDepth_ = ListDepth(page);
  // Counted from the full picture size, not the preview region; 1-bit pictures are counted as
  // such.
  originalSize_[page]->setText(SizeText(
      UncompressedSize(pictureWidth_, pictureHeight_, region_.PixelFormat() == gfx::TPixelFormat::pf1bit)));
  changesEnabled_ = wasEnabled;
}

// A change previews at once only while the lock is down; either way there is now something to
// apply.
void TfIOPreviews::Changed() {
  if (!changesEnabled_) return;
  if (LockPreview()) RunPreview();
  apply_->setEnabled(true);
}

// Like Changed, but the preview waits until typing pauses.
void TfIOPreviews::Typed() {
  if (!changesEnabled_) return;
  if (LockPreview()) typingRest_.start();
  apply_->setEnabled(true);
}

// Stops the timer too, because returnPressed calls this while it is still running.
void TfIOPreviews::TypingRested() {
  typingRest_.stop();
  if (LockPreview()) RunPreview();
}

void TfIOPreviews::RunPreview() {
  // Whatever was typed is in the working copy: this run shows it.
  typingRest_.stop();
  // No picture: nothing to encode, and the sizes keep "---".
  if (region_.Empty()) return;
  const TParamsPage page = ActivePage();
  // private_ gets the working values plus the depth from the list, so working_ itself keeps the
  // record's depth.
  private_.CopyParams(working_);
  const TColourDepth d = ListDepth(page);
  // GIF is always previewed with one sample per pixel.
  private_.SamplesPerPixel = page == ppgGIF ? 1 : d.samples;
  private_.BitsPerSample = d.bits;
  gfx::TDib result;
  // The encoder for the page comes from kPageFormat; the callback moves the progress bar from 0 to
  // 100.
  last_ = RunParamsPreview(region_, pictureWidth_, pictureHeight_, kPageFormat[page], private_, result,
                           [this](int percent) { progress_->setValue(percent); });
  ++previews_;
  // Estimated sizes get a "~": "~48213 bytes", with the note shown beneath.
  compressedSize_[page]->setText((last_.Estimated ? "~" : "") + SizeText(last_.EncodedBytes));
  sizeNote_[page]->setVisible(last_.Estimated);
  resultView_->Assign(&result);
  // The fresh result takes the source's zoom and scroll before it is painted.
  CoupleViews();
  resultView_->update();
}

// Zoom and scroll are applied between the update block calls, so the result view repaints once.
void TfIOPreviews::CoupleViews() {
  resultView_->BeginUpdateBlock();
  resultView_->SetZoomPercent(sourceView_->ZoomPercent());
  resultView_->SetScrollXY(sourceView_->ScrollX(), sourceView_->ScrollY());
  resultView_->EndUpdateBlock();
}

// Only the active page's fields reach target_; fields of other formats in target_ keep their
// values.
void TfIOPreviews::WriteActivePage() {
  // ClampWriterRanges works on a copy, so working_ and the controls keep what was typed.
  TIOParamsData w = working_;
  ClampWriterRanges(w);
  TIOParamsVals& t = target_;
  const TParamsPage page = ActivePage();
  switch (page) {
    case ppgJPEG:
      t.JpegQuality = w.JpegQuality;
      t.JpegColorSpace = w.JpegColorSpace;
      t.JpegDctMethod = w.JpegDctMethod;
      t.JpegOptimizeCoding = w.JpegOptimizeCoding;
      t.JpegSmoothing = w.JpegSmoothing;
      t.JpegProgressive = w.JpegProgressive;
      break;
    case ppgTIFF:
      t.TiffCompression = w.TiffCompression;
      t.TiffImageIndex = w.TiffImageIndex;
      t.TiffPhotometric = w.TiffPhotometric;
      t.TiffXPosition = w.TiffXPosition;
      t.TiffYPosition = w.TiffYPosition;
      t.TiffDocumentName = w.TiffDocumentName;
      t.TiffImageDescription = w.TiffImageDescription;
      t.TiffPageName = w.TiffPageName;
      t.TiffPageNumber = w.TiffPageNumber;
      t.TiffPageCount = w.TiffPageCount;
      break;
    case ppgGIF:
      t.GifImageIndex = w.GifImageIndex;
      t.GifLeft = w.GifLeft;
      t.GifTop = w.GifTop;
      t.GifDelayTime = w.GifDelayTime;
      t.GifTransparent = w.GifTransparent;
      t.GifTransparentColor = w.GifTransparentColor;
      t.GifInterlaced = w.GifInterlaced;
      t.GifBackgroundColor = w.GifBackgroundColor;
      break;
    case ppgBMP: t.BmpCompressed = w.BmpCompressed; break;
    case ppgPCX: t.PcxCompressed = w.PcxCompressed; break;
    case ppgPNG:
      t.PngBackground = w.PngBackground;
      t.PngInterlaced = w.PngInterlaced;
      t.PngFilter = w.PngFilter;
      t.PngCompressionLevel = w.PngCompressionLevel;
      break;
    case ppgTGA:
      t.TgaKeyColor = w.TgaKeyColor;
      t.TgaCompressed = w.TgaCompressed;
      t.TgaJobName = w.TgaJobName;
      t.TgaImageId = w.TgaImageId;
      break;
    case ppgWebP:
      t.WebpLossless = w.WebpLossless;
      t.WebpQuality = w.WebpQuality;
      t.WebpMethod = w.WebpMethod;
      break;
    case ppgJXL:
      t.JxlLossless = w.JxlLossless;
      t.JxlDistance = w.JxlDistance;
      t.JxlEffort = w.JxlEffort;
      break;
  }
  // The depth only when the list was changed: a record whose depth the list cannot show keeps it.
  if (ColourList(page)) {
    const TColourDepth d = ListDepth(page);
    // With the depth unchanged the record keeps its own, even one the list has no item for, such
    // as 16 bits a sample.
    if (!(d == filledDepth_)) {
      // GIF keeps the record's sample count; only its bits are written.
      if (page != ppgGIF) t.SamplesPerPixel = d.samples;
      t.BitsPerSample = d.bits;
      // Updated so a second Apply compares with what was just written.
      filledDepth_ = d;
    }
  }
  // target_ now matches working_ for this page.
  apply_->setEnabled(false);
}

// Focus goes to the first field on every show; zoom to fit runs only on the first show, when the
// views have their final size.
void TfIOPreviews::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  FocusFirstField(pages_->currentWidget());
  if (activated_) return;
  activated_ = true;
  sourceView_->ZoomToFit();
  CoupleViews();
}

// Returns false without a picture, when no page is selected, or on Cancel.
bool ShowParamsDialog(TOrvexIO& io, int pages, QWidget* parent) {
  const gfx::TDib* dib = io.Bitmap();
  if (!dib || dib->Empty()) return false;
  TfIOPreviews form(io, parent);
  if (!form.SelectPages(pages)) return false;
  // The caller's hook sees the form after the pages are chosen and before it opens.
  if (io.OnIOPreview) io.OnIOPreview(&io, &form);
  return form.exec() == QDialog::Accepted;
}

// Makes ParamsDialogHook open this dialog over the active window.
void InstallParamsDialog() {
  ParamsDialogHook = [](TOrvexIO& io, int pages) { return ShowParamsDialog(io, pages, QApplication::activeWindow()); };
}

}  // namespace ox
