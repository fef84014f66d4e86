// TAppContext: the windows, each created once (the settings and background windows at start, the others on
// first use), and the modal round trips to them.
#include "app/AppContext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

#include "app/NP.h"
#include "imaging/view/Orvex.h"
#include "windows/ATP.h"
#include "windows/CP.h"
#include "windows/EP.h"
#include "windows/Histogram.h"
#include "windows/RF.h"
#include "windows/SP.h"
#include "windows/Send.h"
#include "windows/TP.h"
#include "windows/Rotate.h"
#include "windows/resres.h"

namespace app {

// setup_ is declared before ownOptions_ and options_, so it is moved in first and the other two
// read from it. With lentOptions set, ownOptions_ still holds a copy, but every window reads and
// writes the lent record through options_.
TAppContext::TAppContext(TAppSetup setup)
    : setup_(std::move(setup)), ownOptions_(setup_.options),
      options_(setup_.lentOptions ? setup_.lentOptions : &ownOptions_) {
  TMainFrmSetup mainSetup;
  mainSetup.services = setup_.services;
  mainSetup.options = options_;
  mainSetup.settingsPath = setup_.settingsPath;
  mainSetup.args = setup_.args;
  mainSetup.startFolder = setup_.startFolder;
  mainSetup.homePage = setup_.homePage;
  mainSetup.recentlyUsedPath = setup_.recentlyUsedPath;
  mainSetup.halt = setup_.halt;
  // Gives the main window a pointer back to this context, which is how it reaches the other
  // windows.
  mainSetup.context = this;
  // The main window is created before common_ is filled, because common_.owner points at it.
  mainFrm_ = std::make_unique<TMainFrm>(mainSetup);

  common_.services = setup_.services;
  common_.options = options_;
  common_.settingsPath = setup_.settingsPath;
  // Every later window is given the main window as owner through this field, which is why the
  // destructor resets the others before mainFrm_.
  common_.owner = mainFrm_.get();
  // The settings window loads the options before the main window is first shown, and the background
  // window its colours; the others wait until they are first asked for, in the order the user asks.
  TMainFrm* main = mainFrm_.get();
  TSetFrmSetup settings;
  // Assigns only the TWindowSetup base part, leaving the settings-specific callbacks for the lines
  // below.
  static_cast<TWindowSetup&>(settings) = common_;
  // These lambdas keep the raw main-window pointer, which stays valid because the destructor
  // resets setFrm_ before mainFrm_.
  settings.currentFile = [main] { return main->CurrentFile(); };
  settings.applyOptions = [main] { main->ApplySettings(); };
  settings.clearRecent = [main] { main->DeleteRecentItemClick(); };
  settings.clearBookmarks = [main] { main->DeleteAllItemClick(); };
  setFrm_ = std::make_unique<TSetFrm>(settings);
  // The background window gives the view its stored colour and style as it is made.
  BackgroundFrm();
}

// Built on the first call and kept until the context is destroyed; each later call returns the
// same window.
TSendFrm& TAppContext::SendFrm() {
  if (!sendFrm_) {
    TSendFrmSetup send;
    static_cast<TWindowSetup&>(send) = common_;
    send.currentFile = [main = mainFrm_.get()] { return main->CurrentFile(); };
    sendFrm_ = std::make_unique<TSendFrm>(send);
  }
  return *sendFrm_;
}

TThumbnailsFrm& TAppContext::ThumbnailsFrm() {
  if (!thumbnailsFrm_) {
    TMainFrm* main = mainFrm_.get();
    TThumbnailsFrmSetup thumbnails;
    static_cast<TWindowSetup&>(thumbnails) = common_;
    thumbnails.startFolder = setup_.startFolder;
    thumbnails.currentFile = [main] { return main->CurrentFile(); };
    // Captures this rather than the main window, so a picture chosen there goes through
    // OpenPicture with its question and bring-to-front steps.
    thumbnails.openPicture = [this](const std::string& path) { OpenPicture(path); };
    thumbnails.confirmTrash = [main](const std::vector<std::string>& paths) { return main->ConfirmTrash(paths); };
    // Without a desktop service the setWallpaper callback is left empty.
    if (setup_.services.desktop)
      thumbnails.setWallpaper = [main](const std::string& path, platform::TWallpaperStyle style) {
        return main->ApplyWallpaper(path, style);
      };
    thumbnailsFrm_ = std::make_unique<TThumbnailsFrm>(thumbnails);
  }
  return *thumbnailsFrm_;
}

TAttrForm& TAppContext::AttrForm() {
  // Built from common_ alone, since this setup takes no callbacks.
  if (!attrForm_) attrForm_ = std::make_unique<TAttrForm>(TAttrFormSetup{common_});
  return *attrForm_;
}

TResizeFrm& TAppContext::ResizeFrm() {
  if (!resizeFrm_) resizeFrm_ = std::make_unique<TResizeFrm>(TResizeFrmSetup{common_});
  return *resizeFrm_;
}

TRotateFrm& TAppContext::RotateFrm() {
  if (!rotateFrm_) rotateFrm_ = std::make_unique<TRotateFrm>(TRotateFrmSetup{common_});
  return *rotateFrm_;
}

THistogramFrm& TAppContext::HistogramFrm() {
  if (!histogramFrm_) histogramFrm_ = std::make_unique<THistogramFrm>(THistogramFrmSetup{common_});
  return *histogramFrm_;
}

TBackgroundFrm& TAppContext::BackgroundFrm() {
  if (!backgroundFrm_) {
    TBackgroundFrmSetup background{common_};
    // Reads the main window's view, so this must not run before the constructor has created
    // mainFrm_.
    background.mainView = mainFrm_->Orvex;
    backgroundFrm_ = std::make_unique<TBackgroundFrm>(background);
  }
  return *backgroundFrm_;
}

TFavouritesFrm& TAppContext::FavouritesFrm() {
  if (!favouritesFrm_) favouritesFrm_ = std::make_unique<TFavouritesFrm>(TFavouritesFrmSetup{common_});
  return *favouritesFrm_;
}

TExpressFrm& TAppContext::ExpressFrm() {
  if (!expressFrm_) {
    TExpressFrmSetup express;
    static_cast<TWindowSetup&>(express) = common_;
    // The panel's wallpaper request goes through the main window's ApplyWallpaper, like the
    // thumbnails window's.
    express.setWallpaper = [main = mainFrm_.get()](const std::string& file, platform::TWallpaperStyle style) {
      return main->ApplyWallpaper(file, style);
    };
    expressFrm_ = std::make_unique<TExpressFrm>(express);
  }
  return *expressFrm_;
}

// The dialogs go before the main window that parents them.
TAppContext::~TAppContext() {
  // Every window reset here is owned by mainFrm_, which is reset last; the callbacks these windows
  // hold also point into the main window.
  expressFrm_.reset();
  favouritesFrm_.reset();
  backgroundFrm_.reset();
  histogramFrm_.reset();
  rotateFrm_.reset();
  resizeFrm_.reset();
  attrForm_.reset();
  setFrm_.reset();
  sendFrm_.reset();
  thumbnailsFrm_.reset();
  mainFrm_.reset();
}

// The reused dialog is seeded with the current size on every call. Its fields are read only after
// Accepted, so Cancel gives nullopt. For example, AskNewSize(800, 600) accepted with 400 by 300
// and filter index 2 gives {400, 300, 2}.
std::optional<TAppContext::TSize> TAppContext::AskNewSize(int width, int height) {
  TResizeFrm& f = ResizeFrm();
  f.InitialWidth = width;
  f.InitialHeight = height;
  if (RunModal(f) != QDialog::Accepted) return std::nullopt;
  return TSize{f.NewWidth(), f.NewHeight(), f.FilterBox->currentIndex()};
}

// Colour and picture are set on every call because the dialog is reused. Position and Smoothing
// are read only after Accepted.
std::optional<TAppContext::TTurn> TAppContext::AskTurn(const gfx::TDib& picture, gfx::TColor corners) {
  TRotateFrm& f = RotateFrm();
  f.SetCorners(corners);
  f.SetPicture(picture);
  if (RunModal(f) != QDialog::Accepted) return std::nullopt;
  return TTurn{f.Position(), f.Smoothing()};
}

// The view is attached before the modal run. The dialog's result is not used, since the caller
// gets nothing back.
void TAppContext::ShowHistogram(ox::TOXImageHolder* view) {
  THistogramFrm& f = HistogramFrm();
  f.Attach(view);
  RunModal(f);
}

void TAppContext::ShowBackground() { RunModal(BackgroundFrm()); }

// Non-modal: show, raise and activateWindow bring the window forward whether it was hidden, behind
// the main window or already open. ShowFile first points it at the main window's current file.
void TAppContext::ShowThumbnails() {
  TThumbnailsFrm& f = ThumbnailsFrm();
  f.ShowFile(mainFrm_->CurrentFile());
  f.show();
  f.raise();
  f.activateWindow();
}

void TAppContext::OpenPicture(const std::string& path) {
  TMainFrm& m = *mainFrm_;
  // ConfirmReplace runs before OpenFile, so a refusal leaves the open picture untouched. If either
  // step fails, the main window is not brought forward.
  if (!m.ConfirmReplace() || !m.OpenFile(path, kOpenCommandSteps)) return;
  // Clears only the minimized bit, so a maximized or full-screen state comes back as it was.
  if (m.isMinimized()) m.setWindowState(m.windowState() & ~Qt::WindowMinimized);
  m.show();
  m.raise();
  m.activateWindow();
}

void TAppContext::ShowExpress() {
  TExpressFrm& f = ExpressFrm();
  f.show();
  f.raise();
  f.activateWindow();
}

void TAppContext::ShowSettings() {
  // Resets to the first page on every call, since the same window may have been left on another
  // page, for example by ShowExternalEditors.
  setFrm_->PageControl->setCurrentIndex(0);
  RunModal(*setFrm_);
}

void TAppContext::ShowExternalEditors() {
  QTabWidget* pages = setFrm_->PageControl;
  // Selects the tab whose page contains the first external-editor field, whatever its index. With
  // no match, the window keeps its current page.
  for (int i = 0; i < pages->count(); ++i)
    if (pages->widget(i)->isAncestorOf(setFrm_->ExternalEditors[0])) pages->setCurrentIndex(i);
  RunModal(*setFrm_);
}

std::optional<bool> TAppContext::ShowInformation(const std::string& path) {
  // Width and height come from the picture loaded in the main view, not from the file at path. The
  // photo summary comes from the I/O component's parameters for that picture.
  const gfx::TDib& picture = mainFrm_->Orvex->Picture();
  AttrForm().ShowFile(path, picture.Width(), picture.Height());
  AttrForm().ShowPhoto(ox::SummarizePhoto(mainFrm_->Orvex->IOComponent().Params));
  // Only an accepted dialog yields a value. Otherwise the caller gets nullopt and no read-only
  // state.
  if (RunModal(AttrForm()) != QDialog::Accepted) return std::nullopt;
  return AttrForm().ChReadOnly->isChecked();
}

void TAppContext::ShowSend() { RunModal(SendFrm()); }

// Empty slots are dropped before editing, so gaps close up. With entries in slots 0 and 5, the
// organizer shows two lines; after OK they land in slots 0 and 1, and slots 2 to 29 become empty.
bool TAppContext::OrganizeBookmarks(std::array<std::string, 30>& list) {
  TFavouritesFrm& f = FavouritesFrm();
  f.resize(TFavouritesFrm::kClientWidth, TFavouritesFrm::kClientHeight);
  std::vector<std::string> lines;
  for (const std::string& s : list)
    if (!s.empty()) lines.push_back(s);
  f.SetLines(lines);
  if (RunModal(f) != QDialog::Accepted) return false;
  lines = f.Lines();
  // Lines beyond the 30th are not kept, since only list.size() slots are written.
  for (size_t i = 0; i < list.size(); ++i) list[i] = i < lines.size() ? lines[i] : std::string();
  return true;
}

}  // namespace app
