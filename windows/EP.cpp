// TExpressFrm: the three tabs of slots, their dialogs and decodes, the wallpaper a click sets, and the
// section that keeps the assignments (written the moment they change).
#include "windows/EP.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>

#include "imaging/dialogs/oxopensavedlg.h"
#include "imaging/model/OrvexError.h"
#include "imaging/view/OXPreviewLoader.h"
#include "platform/print/PrinterQt.h"
#include "platform/ui/QtColor.h"
#include "platform/ui/Ui.h"

namespace app {

namespace {

// Layout in pixels: tab pages hold three group boxes side by side; the buttons sit below the pages.
constexpr int kMargin = 8;
// Pages run from y = 8 to y = 326, the 30-pixel buttons sit at 342, and the window height 382
// leaves 10 pixels below them.
constexpr int kPagesHeight = 318;
// Group boxes are 281 wide at a step of 287, so they sit at x = 8, 295 and 582. The last one ends
// at 863, inside the 877-pixel tab widget (893 − 2 × 8).
constexpr int kGroupWidth = 281, kGroupHeight = 270, kGroupStep = 287;
constexpr int kPictureLeft = 16, kPictureTop = 26;
// The placement radios sit 12 pixels below the picture.
constexpr int kRadioTop = kPictureTop + TSlotPicture::kHeight + 12, kRadioGap = 0;
constexpr int kOpenSide = 22;
constexpr int kButtonWidth = 85, kButtonHeight = 30, kButtonTop = 342;
// What a failed decode of the thumbnail loader says when the file is not there.
const char* const kNotAFile = "not a readable file";

// Gives the last path component, so "/pics/a.jpg" yields "a.jpg".
std::string NameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

}  // namespace

// Slot 0 gives "Ex1" and slot 8 gives "Ex9".
std::string TExpressFrm::SlotKey(int slot) { return "Ex" + std::to_string(slot + 1); }

// Builds the slots first, which creates each slot's dialog and loader. It then reads the
// assignments into those dialogs, and finally reads the on-top flag and position.
TExpressFrm::TExpressFrm(const TExpressFrmSetup& setup)
    : QDialog(setup.owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      setup_(setup) {
  setWindowTitle("Speed Dial");
  setFixedSize(kWidth, kHeight);
  setModal(false);

  PageControl = new QTabWidget(this);
  PageControl->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kPagesHeight);
  // kSlots / kSlotsPerTab gives 3 tabs. Slot numbers run tab × 3 + k, so the second tab holds
  // slots 3, 4 and 5.
  for (int tab = 0; tab < kSlots / kSlotsPerTab; ++tab) {
    auto* page = new QWidget;
    PageControl->addTab(page, QString("Express [%1]").arg(tab + 1));
    for (int k = 0; k < kSlotsPerTab; ++k) BuildSlot(tab * kSlotsPerTab + k, page)->move(kMargin + k * kGroupStep, 6);
  }

  ch1 = new QCheckBox("Always on Top", this);
  ch1->setGeometry(kMargin + 4, kButtonTop + 4, 200, 22);
  ch1->setChecked(true);
  Button1 = new QPushButton("Reset", this);
  Button1->setGeometry(kWidth - kMargin - 2 * kButtonWidth - 10, kButtonTop, kButtonWidth, kButtonHeight);
  // With auto-default off, focus does not make Reset or Close the button that Enter presses.
  Button1->setAutoDefault(false);
  OK = new QPushButton("Close", this);
  OK->setGeometry(kWidth - kMargin - kButtonWidth, kButtonTop, kButtonWidth, kButtonHeight);
  OK->setAutoDefault(false);
  connect(ch1, &QCheckBox::clicked, this, [this] { ch1Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(OK, &QPushButton::clicked, this, [this] { OKClick(); });

  // FormCreate: the settings object lives as long as the panel.
  if (!setup_.settingsPath.empty()) ini_ = std::make_unique<TIniFile>(setup_.settingsPath);
  for (int i = 0; i < kSlots; ++i) {
    // The stored name replaces the dialog's file name, and the current one serves as the default.
    // The title shows only the file name, without decoding it.
    if (ini_) LoadWallpaperDlg[i]->FileName = ini_->ReadString(kSection, SlotKey(i), LoadWallpaperDlg[i]->FileName);
    // The pictures are decoded when the panel is first shown, not while the program starts.
    if (!Assignment(i).empty()) fr[i]->setTitle(QString::fromStdString(NameOf(Assignment(i))));
  }
  // Without a stored position, the panel opens at 100, 100.
  if (ini_) {
    ch1->setChecked(ini_->ReadBool(kSection, kOnTopKey, ch1->isChecked()));
    move(int(ini_->ReadInteger(kSection, kLeftKey, kDefaultLeft)), int(ini_->ReadInteger(kSection, kTopKey, kDefaultTop)));
  } else {
    move(kDefaultLeft, kDefaultTop);
  }
  // Before the first showing: a flag changed while shown hides the window first.
  ApplyOnTop();
}

// The loaders are released first, so no decode result reaches controls being destroyed. Then all
// nine assignments, the flag and the position are written as one batch, and every exception is
// swallowed.
TExpressFrm::~TExpressFrm() {
  // No decode may arrive while the controls go.
  for (auto& l : loaders_) l.reset();
  if (!ini_) return;
  try {
    TIniUpdate batch(*ini_);
    for (int i = 0; i < kSlots; ++i) ini_->WriteString(kSection, SlotKey(i), Assignment(i));
    ini_->WriteBool(kSection, kOnTopKey, ch1->isChecked());
    ini_->WriteInteger(kSection, kLeftKey, pos().x());
    ini_->WriteInteger(kSection, kTopKey, pos().y());
    batch.Finish();
  } catch (...) {
    // The program ends: there is no one left to tell.
  }
}

// Creates slot i's group, picture, open button, radios, dialog and loader; every callback captures
// i.
QWidget* TExpressFrm::BuildSlot(int i, QWidget* page) {
  fr[i] = new QGroupBox("Click", page);
  fr[i]->resize(kGroupWidth, kGroupHeight);
  DesktopWallPaper[i] = new TSlotPicture(fr[i]);
  DesktopWallPaper[i]->move(kPictureLeft, kPictureTop);
  DesktopWallPaper[i]->OnClick = [this, i] { DesktopWallPaperClick(i); };
  // A drop is accepted only for a regular file; other paths are ignored silently. The error_code
  // overload reports failure without throwing.
  DesktopWallPaper[i]->OnDrop = [this, i](const std::string& path) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) AssignSlot(i, path);
  };
  open[i] = new QToolButton(fr[i]);
  open[i]->setText("...");
  open[i]->setToolTip("Choose the picture of this slot");
  open[i]->setAutoRaise(true);
  // Puts the button in the group's top-right corner: x = 281 − 22 − 4 = 255.
  open[i]->setGeometry(kGroupWidth - kOpenSide - 4, 2, kOpenSide, kOpenSide);
  connect(open[i], &QToolButton::clicked, this, [this, i] { openClick(i); });
  // The radios are laid out left to right from x = 6, each at its size-hint width. Fill is always
  // created, even where it is hidden, so Placement can read it.
  const std::pair<QRadioButton**, const char*> radios[] = {
      {&center[i], "Centered"}, {&stretch[i], "Stretched"}, {&Tiled[i], "Tiled"}, {&Zoom[i], "Fill"}};
  const bool zooms = setup_.services.desktop && setup_.services.desktop->Supports(platform::TWallpaperStyle::Zoomed);
  int x = kPictureLeft - 10;
  for (const auto& [radio, caption] : radios) {
    *radio = new QRadioButton(caption, fr[i]);
    (*radio)->move(x, kRadioTop);
    (*radio)->resize((*radio)->sizeHint());
    x += (*radio)->width() + kRadioGap;
  }
  Zoom[i]->setToolTip("Fills the screen, keeping the picture's shape and cropping what overflows");
  Zoom[i]->setVisible(zooms);
  // Every slot starts Centered. The placement is not among the values this class writes to
  // settings.
  center[i]->setChecked(true);

  // The slot's dialog needs a UI service; its FileName is the slot's assignment.
  LoadWallpaperDlg[i] = std::make_unique<ox::TOpenOrvexDialog>(*setup_.services.ui);
  LoadWallpaperDlg[i]->Title = "Speed Dial: picture " + std::to_string(i + 1);
  LoadWallpaperDlg[i]->PreviewBorderStyle = ox::oxpsCropShadow;

  // One loader per slot lets the slots decode independently; each result comes back through
  // SlotLoaded.
  loaders_[i] = std::make_unique<ox::TOXPreviewLoader>(setup_.pool);
  loaders_[i]->OnLoaded = [this, i](const ox::TThumbRequest& request, ox::TThumbResult& result) {
    SlotLoaded(i, request, result);
  };
  return fr[i];
}

// Returns a reference into the dialog, so any change to FileName changes the assignment.
const std::string& TExpressFrm::Assignment(int slot) const { return LoadWallpaperDlg[slot]->FileName; }

// Stretched is checked first, then Tiled, then Fill; otherwise the placement is Centered.
platform::TWallpaperStyle TExpressFrm::Placement(int slot) const {
  if (stretch[slot]->isChecked()) return platform::TWallpaperStyle::Stretched;
  if (Tiled[slot]->isChecked()) return platform::TWallpaperStyle::Tiled;
  if (Zoom[slot]->isChecked()) return platform::TWallpaperStyle::Zoomed;
  return platform::TWallpaperStyle::Centered;
}

// Handles three cases: an empty slot, a missing file, or a file to show. The two early cases
// cancel any decode and clear shown_.
void TExpressFrm::RefreshSlot(int i) {
  const std::string& path = Assignment(i);
  TSlotPicture* picture = DesktopWallPaper[i];
  if (path.empty()) {
    loaders_[i]->Cancel();
    shown_[i] = {};
    fr[i]->setTitle("Click");
    picture->setToolTip("Click to choose a picture, or drop one here");
    picture->ShowState(TSlotPicture::TState::Empty);
    return;
  }
  TShown now{path};
  // FileStamp fills the modification time, its nanoseconds and the size; false means the file
  // cannot be found.
  if (!ox::FileStamp(path, now.mtime, now.mtimeNs, now.size)) {
    loaders_[i]->Cancel();
    shown_[i] = {};
    fr[i]->setTitle("Click");
    picture->setToolTip(QString::fromStdString(path + " no longer exists"));
    picture->ShowState(TSlotPicture::TState::Missing, QString::fromStdString(NameOf(path)));
    return;
  }
  fr[i]->setTitle(QString::fromStdString(NameOf(path)));
  const TShown& was = shown_[i];
  // "Same" means the same path and the same stamp. A file rewritten with an equal size but a new
  // time is decoded again.
  const bool same = was.file == now.file && was.mtime == now.mtime && was.mtimeNs == now.mtimeNs && was.size == now.size;
  if (same && (picture->State() == TSlotPicture::TState::Shown || picture->State() == TSlotPicture::TState::Damaged))
    return;
  // A decode of this same file is still running, so another one is not started.
  if (same && loaders_[i]->Busy()) return;
  picture->setToolTip(QString::fromStdString(path));
  picture->ShowState(TSlotPicture::TState::Loading);
  // shown_ is set before the decode starts, so a refresh during the decode sees "same" and waits.
  shown_[i] = now;
  ox::TThumbRequest request;
  request.fileName = path;
  request.boxW = TSlotPicture::kWidth;
  request.boxH = TSlotPicture::kHeight;
  request.enlarge = false;
  request.filter = ox::rfTriangle;
  // The decoder fills around the picture with the panel's window colour. Enlarge off keeps small
  // pictures at their own size within the box.
  request.background = platform::ToTColor(palette().color(QPalette::Window));
  request.sharedCache = setup_.sharedCache;
  loaders_[i]->Load(request);
}

// A result for a file the slot no longer holds, for example after a reassignment during the
// decode, is dropped.
void TExpressFrm::SlotLoaded(int i, const ox::TThumbRequest& request, ox::TThumbResult& result) {
  if (request.fileName != Assignment(i)) return;
  TSlotPicture* picture = DesktopWallPaper[i];
  if (result.ok) {
    picture->ShowPicture(platform::QImageOfDib(result.picture));
    return;
  }
  // Clearing shown_ stops RefreshSlot from treating the file as already shown, so it either shows
  // Missing or decodes again.
  if (result.failure == kNotAFile) {
    // Gone between the look and the decode.
    shown_[i] = {};
    RefreshSlot(i);
    return;
  }
  // An empty failure text gets a generic reason for the tooltip and the picture.
  const std::string reason = result.failure.empty() ? "the picture cannot be read" : result.failure;
  picture->setToolTip(QString::fromStdString(request.fileName + ": " + reason));
  picture->ShowState(TSlotPicture::TState::Damaged, QString::fromStdString(NameOf(request.fileName) + "\n" + reason));
}

// Blocks until every slot's loader has finished.
void TExpressFrm::FinishLoading() {
  for (auto& l : loaders_) l->Finish();
}

// An empty slot opens its dialog. An assigned slot asks the setWallpaper callback, and without one
// there is a non-empty reason. After a failure, the slot is refreshed, which shows Missing if the
// file has gone.
void TExpressFrm::DesktopWallPaperClick(int slot) {
  if (Assignment(slot).empty()) {
    openClick(slot);
    return;
  }
  const std::string reason =
      setup_.setWallpaper ? setup_.setWallpaper(Assignment(slot), Placement(slot)) : "No desktop to set it on.";
  if (reason.empty()) return;
  Report("Vantrel could not make " + NameOf(Assignment(slot)) + " the wallpaper.\n" + reason);
  RefreshSlot(slot);
}

// The dialog's name is restored before AssignSlot runs, so the assignment changes only there. A
// refused name keeps the old assignment.
void TExpressFrm::openClick(int slot) {
  ox::TOpenOrvexDialog& dlg = *LoadWallpaperDlg[slot];
  const std::string before = dlg.FileName;
  if (!dlg.Execute()) return;
  const std::string chosen = dlg.FileName;
  dlg.FileName = before;
  if (!AssignSlot(slot, chosen)) Report("The settings file cannot hold the name of " + chosen + ".");
}

// Empty or unholdable names are refused before anything changes. A failed write is reported, but
// the assignment stays in memory.
bool TExpressFrm::AssignSlot(int slot, const std::string& path) {
  if (path.empty() || !TIniFile::CanHold(path)) return false;
  LoadWallpaperDlg[slot]->FileName = path;
  RefreshSlot(slot);
  if (!ini_) return true;
  try {
    ini_->WriteString(kSection, SlotKey(slot), path);
  } catch (const ox::EOrvexError& e) {
    // Kept for this session; the next change or the end of the program tries again.
    Report(e.what());
  }
  return true;
}

// The flag takes effect at once and is stored at once.
void TExpressFrm::ch1Click() {
  ApplyOnTop();
  if (!ini_) return;
  try {
    ini_->WriteBool(kSection, kOnTopKey, ch1->isChecked());
  } catch (const ox::EOrvexError& e) {
    Report(e.what());
  }
}

// Clears every slot in memory and on screen, then writes nine empty names as one batch.
void TExpressFrm::Button1Click() {
  for (int i = 0; i < kSlots; ++i) {
    LoadWallpaperDlg[i]->FileName.clear();
    RefreshSlot(i);
  }
  if (!ini_) return;
  try {
    TIniUpdate batch(*ini_);
    for (int i = 0; i < kSlots; ++i) ini_->WriteString(kSection, SlotKey(i), "");
    batch.Finish();
  } catch (const ox::EOrvexError& e) {
    Report(e.what());
  }
}

// close() hides the panel; hideEvent then stores the position.
void TExpressFrm::OKClick() { close(); }

// Returns early when the flag already matches, which avoids a needless hide and show.
// setWindowFlag hides a shown window, so it is shown again.
void TExpressFrm::ApplyOnTop() {
  const bool onTop = ch1->isChecked();
  if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop) return;
  // Changing a flag hides a shown window.
  const bool visible = isVisible();
  setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
  if (visible) show();
}

// Shows that come from the window system (spontaneous) skip all of this. The opacity is 240 / 255,
// about 0.94.
void TExpressFrm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (e->spontaneous()) return;
  setWindowOpacity(kOpacity / 255.0);
  ApplyOnTop();
  // Every slot is refreshed, and unchanged files are skipped by their stamps.
  for (int i = 0; i < kSlots; ++i) RefreshSlot(i);
  // The first slot of the tab in view, so that Space uses it and Tab walks the slot's controls.
  DesktopWallPaper[PageControl->currentIndex() * kSlotsPerTab]->setFocus(Qt::ActiveWindowFocusReason);
}

// Only a hide made by the program stores the position; the focus goes to Close.
void TExpressFrm::hideEvent(QHideEvent* e) {
  QDialog::hideEvent(e);
  if (e->spontaneous()) return;
  WritePosition();
  OK->setFocus();
}

// Escape closes the panel through OKClick; every other key goes to QDialog.
void TExpressFrm::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_Escape) {
    OKClick();
    return;
  }
  QDialog::keyPressEvent(e);
}

// Errors are ignored because the destructor writes the position again.
void TExpressFrm::WritePosition() {
  if (!ini_) return;
  try {
    TIniUpdate batch(*ini_);
    ini_->WriteInteger(kSection, kLeftKey, pos().x());
    ini_->WriteInteger(kSection, kTopKey, pos().y());
    batch.Finish();
  } catch (...) {
    // The position is written again when the program ends.
  }
}

// Warnings are dropped when there is no UI service.
void TExpressFrm::Report(const std::string& text) {
  if (setup_.services.ui)
    setup_.services.ui->MessageBox("Vantrel", text, platform::TMsgButtons::Ok, platform::TMsgKind::Warning);
}

}  // namespace app
