// Side-bar places gathered from the desktop's usual sources.
#include "imaging/dialogs/oxchooserplaces.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QStringList>

namespace ox {

namespace {

// An empty path is rejected before QFileInfo is asked, so a location that comes back empty adds no
// place.
bool IsFolder(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

void AddOnce(QList<QUrl>& places, const QString& path) {
  if (!IsFolder(path)) return;
  // cleanPath makes "/home/u/" and "/home/u" the same URL, so the contains check also catches a
  // bookmark that repeats home or Pictures.
  const QUrl url = QUrl::fromLocalFile(QDir::cleanPath(path));
  if (!places.contains(url)) places.append(url);
}

}  // namespace

QList<QUrl> BookmarkedFolders(const QString& bookmarksText) {
  QList<QUrl> folders;
  for (const QString& line : bookmarksText.split('\n', Qt::SkipEmptyParts)) {
    // Only the first space-separated field is read as the URL; the label after it is dropped.
    const QUrl url(line.section(' ', 0, 0).trimmed());
    if (url.isLocalFile() && IsFolder(url.toLocalFile())) folders.append(url);
  }
  return folders;
}

QList<QUrl> ChooserPlaces(const QString& recent) {
  QList<QUrl> places;
  AddOnce(places, QDir::homePath());
  AddOnce(places, QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
  // Only ready volumes rooted under the removable-media prefixes are listed, so the system root
  // and other mounts stay out.
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
    const QString root = volume.rootPath();
    if (volume.isValid() && volume.isReady() &&
        (root.startsWith("/media/") || root.startsWith("/run/media/") || root.startsWith("/mnt")))
      AddOnce(places, root);
  }
  QFile bookmarks(QDir::homePath() + "/.config/gtk-3.0/bookmarks");
  // A missing or unreadable bookmarks file simply adds no bookmarks.
  if (bookmarks.open(QIODevice::ReadOnly | QIODevice::Text))
    for (const QUrl& url : BookmarkedFolders(QString::fromUtf8(bookmarks.readAll()))) AddOnce(places, url.toLocalFile());
  // `recent` comes last, so when it is already listed it keeps its earlier place.
  AddOnce(places, recent);
  return places;
}

}  // namespace ox
