// The shared thumbnail cache: file names from the MD5 of the URI, PNG text keys checked on read.
#include "imaging/view/OXThumbCache.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QUrl>

#include "platform/gfx/AtomicFile.h"

namespace ox {

namespace {

const char kKeyUri[] = "Thumb::URI";
const char kKeyMTime[] = "Thumb::MTime";
const char kKeySize[] = "Thumb::Size";
const char kKeyWidth[] = "Thumb::Image::Width";
const char kKeyHeight[] = "Thumb::Image::Height";
const char kKeySoftware[] = "Software";
constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;

// Any size other than Normal maps to the "large" folder.
QString SizeFolder(TThumbCacheSize size) { return size == TThumbCacheSize::Normal ? "normal" : "large"; }

}  // namespace

QString ThumbCacheRoot() {
  QString base = qEnvironmentVariable("XDG_CACHE_HOME");
  // An empty or relative XDG_CACHE_HOME is ignored and the home directory's .cache is used
  // instead, as the XDG base-directory rules ask.
  if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + "/.cache";
  return base + "/thumbnails";
}

QByteArray ThumbCacheUri(const QString& absolutePath) { return QUrl::fromLocalFile(absolutePath).toEncoded(); }

QString ThumbCachePath(const QString& absolutePath, TThumbCacheSize size) {
  // The hash is taken over the encoded URI bytes, not the path, so the file name depends on how
  // QUrl encodes the path; the hex digest is 32 lower-case characters.
  const QByteArray md5 = QCryptographicHash::hash(ThumbCacheUri(absolutePath), QCryptographicHash::Md5).toHex();
  return ThumbCacheRoot() + "/" + SizeFolder(size) + "/" + QString::fromLatin1(md5) + ".png";
}

QImage ReadThumbCache(const QString& absolutePath, int64_t mtime, TThumbCacheSize size) {
  QImage img;
  if (!img.load(ThumbCachePath(absolutePath, size), "PNG")) return {};
  // A cache file whose stored URI differs, for example one written for another path with the same
  // hash, counts as a miss.
  if (img.text(kKeyUri).toUtf8() != ThumbCacheUri(absolutePath)) return {};
  bool ok = false;
  const qlonglong stored = img.text(kKeyMTime).toLongLong(&ok);
  // A missing or unparsable time key fails the toLongLong check and is treated like a changed
  // file.
  if (!ok || stored != mtime) return {};
  return img;
}

bool WriteThumbCache(const QString& absolutePath, int64_t mtime, int64_t fileSize, int imageWidth, int imageHeight,
                     const QImage& thumb, TThumbCacheSize size) {
  const QString root = ThumbCacheRoot();
  // Paths inside the cache are refused, so the cache's own PNG files never get thumbnails of their
  // own.
  if (thumb.isNull() || absolutePath.startsWith(root + "/")) return false;
  const QString folder = root + "/" + SizeFolder(size);
  if (!QDir().mkpath(folder)) return false;
  ::chmod(QFile::encodeName(root).constData(), kDirMode);
  ::chmod(QFile::encodeName(folder).constData(), kDirMode);
  // The picture is brought to a plain 32-bit layout before encoding, keeping an alpha channel only
  // when the source has one.
  QImage out = thumb.convertToFormat(thumb.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  out.setText(kKeyUri, QString::fromLatin1(ThumbCacheUri(absolutePath)));
  out.setText(kKeyMTime, QString::number(mtime));
  out.setText(kKeySize, QString::number(fileSize));
  out.setText(kKeyWidth, QString::number(imageWidth));
  out.setText(kKeyHeight, QString::number(imageHeight));
  out.setText(kKeySoftware, "Vantrel");
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // The PNG is encoded in memory first, so a failed encode leaves any existing cache file
  // untouched.
  if (!out.save(&buffer, "PNG")) return false;
  gfx::TAtomicFile file(ThumbCachePath(absolutePath, size).toStdString());
  if (!file.Ok() || !file.Write(bytes.constData(), size_t(bytes.size()))) return false;
  ::chmod(file.TempPath().c_str(), kFileMode);
  return file.Commit();
}

}  // namespace ox
