// The places of the choosers' side bar: home, Pictures, the mounted volumes and the GTK bookmarks.
#pragma once

#include <QList>
#include <QString>
#include <QUrl>

namespace ox {

// Folders listed one a line as "file:///path [label]", the form of ~/.config/gtk-3.0/bookmarks; other
// schemes and folders that no longer exist are left out.
QList<QUrl> BookmarkedFolders(const QString& bookmarksText);
// Home, Pictures, the volumes mounted under /media, /run/media and /mnt, the bookmarks, then `recent`, each
// once and only while it exists.
QList<QUrl> ChooserPlaces(const QString& recent);

}  // namespace ox
