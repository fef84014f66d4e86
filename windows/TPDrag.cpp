// The browser with the rest of the desktop: pictures dragged out as file URIs, files dropped in, and a picture
// made the wallpaper.
#include <QApplication>
#include <QDrag>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include "imaging/view/OrvexMView.h"
#include "platform/ui/Ui.h"
#include "windows/TP.h"

namespace app {

namespace {

// Collects the paths of a drop's local URLs that name regular files; null data, data without URLs,
// remote URLs, folders and missing paths add nothing, so an empty result means there is nothing to
// accept.
std::vector<std::string> LocalFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile()) files.push_back(url.toLocalFile().toStdString());
  return files;
}

}  // namespace

// Acts only when exactly one entry is selected and a wallpaper callback is set. A non-empty string
// from the callback is its reason for failing, and it is shown with the file name.
void TThumbnailsFrm::WallpaperItemClick(platform::TWallpaperStyle style) {
  const std::vector<int> chosen = SelectedEntries();
  if (chosen.size() != 1 || !setup_.setWallpaper) return;
  const std::string file = OrvexMView->EntryFile(chosen.front());
  const std::string why = setup_.setWallpaper(file, style);
  if (!why.empty()) ReportError("\"" + file + "\" is not the wallpaper. " + why);
}

// A drag starts only from a selected thumbnail, and then it carries every selected entry, not just
// the pressed one; -1 or an unselected entry gives an empty list.
std::vector<std::string> TThumbnailsFrm::DragFiles(int pressedIndex) const {
  std::vector<std::string> files;
  if (pressedIndex < 0 || !OrvexMView->IsSelected(pressedIndex)) return files;
  for (int i : SelectedEntries()) files.push_back(OrvexMView->EntryFile(i));
  return files;
}

void TThumbnailsFrm::DropFiles(const std::vector<std::string>& files, bool move) {
  // Files of the folder itself are already here: dropping them back does nothing.
  const QString here = QDir::cleanPath(QString::fromStdString(folder_));
  std::vector<std::string> incoming;
  for (const std::string& f : files)
    if (QDir::cleanPath(QFileInfo(QString::fromStdString(f)).absolutePath()) != here) incoming.push_back(f);
  // The transfer needs a target folder and a ui service; without them the drop is accepted but
  // does nothing.
  if (incoming.empty() || folder_.empty() || !setup_.services.ui) return;
  const TTransferResult result =
      TransferFiles(incoming, folder_, move, [this](const std::string& target) { return AskReplace(target); });
  // A partial transfer still refreshes the grid before the failure is reported.
  if (!result.done.empty()) RefreshFolder();
  if (!result.failure.empty()) ReportError(result.failure);
}

bool TThumbnailsFrm::DragDropEvent(QEvent* e) {
  switch (e->type()) {
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(e);
      // Any button but the left stores -1, so a later move never starts a drag.
      pressIndex_ = m->button() == Qt::LeftButton ? OrvexMView->IndexAt(int(m->position().x()), int(m->position().y())) : -1;
      pressAt_ = m->position().toPoint();
      return false;  // the grid selects as usual
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(e);
      // With a start distance of 10, moving 4 right and 5 down gives a length of 9, which still
      // counts as a click.
      if (!(m->buttons() & Qt::LeftButton) || pressIndex_ < 0 ||
          (m->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return false;
      const std::vector<std::string> files = DragFiles(pressIndex_);
      // Cleared before the drag runs, so one press starts at most one drag.
      pressIndex_ = -1;
      if (files.empty()) return false;
      auto* data = new QMimeData;
      QList<QUrl> urls;
      for (const std::string& f : files) urls.push_back(QUrl::fromLocalFile(QString::fromStdString(f)));
      data->setUrls(urls);
      // The drag takes the mime data, and this window is its parent.
      auto* drag = new QDrag(this);
      drag->setMimeData(data);
      // Copies only: a file manager that moved the files would take them from under the user's feet.
      drag->exec(Qt::CopyAction, Qt::CopyAction);
      // The move is consumed once the drag has run.
      return true;
    }
    // Enter and move use the same test, so a drop is accepted or refused the same way while the
    // cursor moves over the grid.
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* d = static_cast<QDropEvent*>(e);
      // Our own drag dropped back on the grid is not a drop.
      if (d->source() != this && !LocalFiles(d->mimeData()).empty() && !folder_.empty()) d->acceptProposedAction();
      else d->ignore();
      return true;
    }
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      const std::vector<std::string> files = LocalFiles(d->mimeData());
      // The event is still consumed when nothing is transferred.
      if (d->source() == this || files.empty()) return true;
      // Files are moved only when the source proposes a move; otherwise they are copied.
      const bool move = d->proposedAction() == Qt::MoveAction;
      d->acceptProposedAction();
      DropFiles(files, move);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace app
