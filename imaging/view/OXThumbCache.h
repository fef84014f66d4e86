// The desktop's shared thumbnail cache (~/.cache/thumbnails): finding, reading and writing its PNG files.
#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

namespace ox {

// The two sizes of the cache, by the longest side they hold.
enum class TThumbCacheSize { Normal, Large };
constexpr int kThumbCacheNormalSide = 128;
constexpr int kThumbCacheLargeSide = 256;

constexpr int ThumbCacheSide(TThumbCacheSize s) {
  return s == TThumbCacheSize::Normal ? kThumbCacheNormalSide : kThumbCacheLargeSide;
}

// The cache's root: $XDG_CACHE_HOME/thumbnails, or ~/.cache/thumbnails.
QString ThumbCacheRoot();
// file:// URI of an absolute path, as the cache names it.
QByteArray ThumbCacheUri(const QString& absolutePath);
// <root>/<normal|large>/<MD5 of the URI in lower-case hex>.png
QString ThumbCachePath(const QString& absolutePath, TThumbCacheSize size);

// The cached thumbnail of a file whose modification time (seconds) is mtime; null when there is none, it
// belongs to another file or the file changed since.
QImage ReadThumbCache(const QString& absolutePath, int64_t mtime, TThumbCacheSize size);
// Writes `thumb` (at most the size's side) for the file, with its URI, time, size and the picture's size,
// replacing the cache file at once, readable by the user only. False when it could not be written or the file
// lies inside the cache itself.
bool WriteThumbCache(const QString& absolutePath, int64_t mtime, int64_t fileSize, int imageWidth, int imageHeight,
                     const QImage& thumb, TThumbCacheSize size);

}  // namespace ox
