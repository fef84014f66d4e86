// Opening files in the main window: the open sequence, its commands, drops and further instances.
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include "app/NP.h"
#include "imaging/view/Orvex.h"

namespace app {

namespace {

// Long enough for the picture's first frame to reach the screen.
constexpr int kPrefetchAfterMs = 150;

}  // namespace

std::string TMainFrm::AbsolutePath(const std::string& path) const {
  if (path.empty() || path.front() == '/') return path;
  QString base = setup_.startFolder.empty() ? QDir::currentPath() : QString::fromStdString(setup_.startFolder);
  return QDir::cleanPath(QDir(base).absoluteFilePath(QString::fromStdString(path))).toStdString();
}

std::string TMainFrm::RunIO(const std::function<void()>& op, const std::string& failure) {
  TProgressScope scope(*progress_);
  try {
    op();
  } catch (const std::exception& e) {
    return e.what();
  }
  // A picture whose data ended after some rows is shown: the caller tells the user.
  const ox::TOrvexIO& io = Orvex->IOComponent();
  return io.Aborted && !io.Partial ? failure : std::string();
}

bool TMainFrm::OpenFile(const std::string& path, unsigned steps) {
  const std::string previous = currentFile_;
  currentFile_ = path;
  bool partial = false;
  if (steps & osLoad) {
    // A failed load may have left part of the new picture behind; the previous one stays on screen, so
    // that nothing ever saves a half-read picture over the file it came from.
    const bool wasModified = ImageModified;
    // Moved, not copied: every load replaces the picture whole.
    gfx::TDib keepPicture = std::move(Orvex->Picture());
    ox::TOXMask keepAlpha = std::move(*Orvex->AlphaMask());
    *Orvex->AlphaMask() = ox::TOXMask();
    const gfx::TColor keepBackground = Orvex->Background();
    // A GIF's or PNG's own background belongs to that picture only: every load starts from the user's.
    Orvex->SetBackground(gfx::TColor(Options().BackgroundColor));
    Orvex->IOComponent().Partial = false;
    std::string error = RunIO([&] {
                                if (!ShowPrefetched(currentFile_)) Orvex->LoadFromFile(currentFile_);
                              },
                              "Cannot load \"" + path + "\": the file is damaged or its format is not known.");
    // The codec's own reason says which: what is damaged, or what this program does not read.
    if (const ox::TCodecFailure& why = Orvex->IOComponent().Failure; !error.empty() && why)
      error = "Cannot load \"" + path + "\": " + why.Text + ".";
    if (!error.empty()) {
      currentFile_ = previous;
      Orvex->Picture() = std::move(keepPicture);
      *Orvex->AlphaMask() = std::move(keepAlpha);
      Orvex->SetBackground(keepBackground);
      Orvex->HolderImageChanged();
      ImageModified = wasModified;
      lastLoadError_ = error;
      if (!(steps & osQuiet)) ReportError(error);
      return false;
    }
    partial = Orvex->IOComponent().Partial;
    partialFile_ = partial ? currentFile_ : std::string();
    // The snapshots belong to the picture that was replaced: undoing into another file's window loses data.
    Orvex->ProcComponent().ClearAllUndo();
    RefreshUndoItems();
    OpenFrames();
    TrackOpenedTurn();
  }
  const ViewerOptions& o = Options();
  if (steps & osCaptions) UpdateCaptions(currentFile_);
  if (steps & osRecent) AddToRecent();
  if ((steps & osClipboard) && o.CopyOpenFileToClipboard) CopyFileToClipboard(currentFile_);
  if ((steps & osHomeCatalog) && o.CopyOpenFileToHomeCatalog) CopyToHomeCatalog();
  if ((steps & osFit) && o.AutoWidthWhenOpeningFile) Orvex->ZoomToFit();
  // A new picture comes on screen at once, unfiltered; the filtered frame follows.
  if (steps & osLoad) Orvex->ArmFilterDelay(true);
  if (steps & osClearModified) ImageModified = false;
  if ((steps & osFullScreen) && o.OnOpenFileFullScreen && !fullScreenActive_) ToggleFullScreen();
  // The neighbours are decoded once this picture is on screen: started at once, their decodes would take
  // the processors from its first frame.
  if (steps & osLoad) QTimer::singleShot(kPrefetchAfterMs, this, [this] { PrefetchNeighbours(); });
  if (partial) {
    // At start-up the window is not on screen yet: the notice waits until it is, so it has the picture behind.
    if (!inFirstShow_)
      ReportPartial(currentFile_);
    else
      QTimer::singleShot(0, this, [this, file = currentFile_] { ReportPartial(file); });
  }
  return true;
}

void TMainFrm::ReportPartial(const std::string& path) {
  setup_.services.ui->MessageBox("Vantrel",
                                 "\"" + path + "\" is incomplete: the picture ends where its data ends, and only "
                                 "that part is shown.",
                                 platform::TMsgButtons::Ok, platform::TMsgKind::Warning);
}

// The dialog starts on the current file: its folder, its name selected.
void TMainFrm::OpenItemClick() {
  OpenOrvexDlg->FileName = currentFile_;
  OpenOrvexDlg->Title = "Open";
  if (!ExecuteInPlace(*OpenOrvexDlg, "Open")) return;
  if (!ConfirmReplace()) return;
  OpenFile(OpenOrvexDlg->FileName, kOpenCommandSteps);
}

void TMainFrm::OpenInNewWindowItemClick() {
  OpenOrvexDlg->FileName = currentFile_;
  OpenOrvexDlg->Title = "Open in new Window";
  if (!ExecuteInPlace(*OpenOrvexDlg, "Open")) return;
  setup_.services.shell->StartNewInstance({OpenOrvexDlg->FileName});
}

void TMainFrm::NewWindowItemClick() { setup_.services.shell->StartNewInstance({""}); }

void TMainFrm::ReloadFileItemClick() {
  if (!ConfirmReplace()) return;
  if (currentFile_.empty()) {
    UpdateCaptions(currentFile_);
    ImageModified = false;
    return;
  }
  OpenFile(currentFile_, kReloadSteps);
}

// The recent list is left as it is.
void TMainFrm::ShowDesktopImageItemClick() {
  if (!ConfirmReplace()) return;
  const std::string path = setup_.services.desktop ? setup_.services.desktop->ReadWallpaper() : std::string();
  if (path.empty()) {
    UpdateCaptions(path);
    ImageModified = false;
    return;
  }
  OpenFile(path, kDesktopImageSteps);
}

void TMainFrm::OpenFolderItemClick() {
  if (!currentFile_.empty()) setup_.services.shell->ShowInFolder(currentFile_);
}

void TMainFrm::DragDropItemClick() { setAcceptDrops(Item("DragDropItem")->isChecked()); }

void TMainFrm::dragEnterEvent(QDragEnterEvent* e) {
  if (acceptDrops() && e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TMainFrm::dropEvent(QDropEvent* e) {
  std::vector<std::string> paths;
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty()) return;
  e->acceptProposedAction();
  OpenDroppedFiles(paths);
}

void TMainFrm::OpenDroppedFiles(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    // Only the first file can meet a modified picture: every open clears the flag.
    if (Options().AskToSaveChangesOnExit && ImageModified && !AskToSaveChanges()) return;
    OpenFile(AbsolutePath(path), kDropSteps);
  }
}

// The home catalog is the folder named by the program's own first argument when that is a folder, else the
// user's pictures folder. Only into an existing folder, and never over a file without asking.
void TMainFrm::CopyToHomeCatalog() {
  QString folder;
  if (!setup_.args.empty() && QFileInfo(QString::fromStdString(AbsolutePath(setup_.args.front()))).isDir())
    folder = QString::fromStdString(AbsolutePath(setup_.args.front()));
  else
    folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
  CopyFileToFolder(currentFile_, folder.toStdString());
}

// Without a file the clipboard is still replaced, by an empty list.
void TMainFrm::CopyFileToClipboard(const std::string& path) {
  if (setup_.services.clipboard)
    setup_.services.clipboard->SetFiles(path.empty() ? std::vector<std::string>{} : std::vector<std::string>{path}, false);
}

QString TMainFrm::StatusPanel(int index) const {
  if (index == 0) {
    const gfx::TDib& picture = Orvex->Picture();
    return QString("%1/%2").arg(picture.Width()).arg(picture.Height());
  }
  int32_t size = -1;
  if (!currentFile_.empty() && setup_.services.fs) {
    platform::TFileFacts facts = setup_.services.fs->Stat(currentFile_);
    if (facts.Exists && !facts.IsFolder) size = int32_t(uint32_t(uint64_t(facts.Size) & 0xFFFFFFFFu));
  }
  const std::string name = currentFile_.substr(currentFile_.find_last_of('/') + 1);
  QString text = QString::fromStdString(name) + " / " + QString::number(size) + " bytes";
  if (player_)
    text += QString(" / frame %1/%2").arg(player_->Shown() + 1).arg(player_->FrameCount());
  else if (pageCount_ > 1)
    text += QString(" / page %1/%2").arg(pageIndex_ + 1).arg(pageCount_);
  // A polygon still open has no box yet (its mask is made when it closes).
  if (const int x1 = Orvex->SelX1(), y1 = Orvex->SelY1(); Orvex->HasSelection() && x1 <= Orvex->SelX2()) {
    text += QString(" / selection %1 x %2 at %3, %4")
                .arg(int64_t(Orvex->SelX2()) - x1 + 1)
                .arg(int64_t(Orvex->SelY2()) - y1 + 1)
                .arg(x1)
                .arg(y1);
  }
  return text;
}

}  // namespace app
