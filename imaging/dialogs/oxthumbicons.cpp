// TOXThumbStore and the icon engine that asks it at paint time, so that a folder of thousands of pictures
// costs nothing until the user scrolls to them.
#include "imaging/dialogs/oxthumbicons.h"

#include <QDir>
#include <QIconEngine>
#include <QPainter>
#include <atomic>

#include "imaging/io/oxio.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/view/OrvexMLoad.h"
#include "imaging/view/OXThumbCache.h"

namespace ox {

namespace {

// Thumbnails kept per chooser: a few screens of a large icon view.
constexpr size_t kKeptThumbs = 600;
// The cache's normal size: what the list shows, at most, and what other programs find afterwards.
constexpr int kThumbSide = kThumbCacheNormalSide;

std::atomic<uint64_t> nextGroup{1ull << 40};

QImage ToQImage(const gfx::TDib& dib) {
  if (dib.Empty() || dib.PixelFormat() != gfx::TPixelFormat::pf24bit) return {};
  QImage image(dib.Width(), dib.Height(), QImage::Format_RGB888);
  for (int y = 0; y < dib.Height(); ++y) {
    const uint8_t* s = dib.ScanLine(y);
    uint8_t* d = image.scanLine(y);
    for (int x = 0; x < dib.Width(); ++x, s += 3, d += 3) d[0] = s[2], d[1] = s[1], d[2] = s[0];
  }
  return image;
}

// Draws the thumbnail once it is there, the theme's file icon until then.
class TThumbEngine : public QIconEngine {
 public:
  TThumbEngine(std::weak_ptr<TOXThumbStore> store, QString path, QIcon fallback)
      : store_(std::move(store)), path_(std::move(path)), fallback_(std::move(fallback)) {}
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const QImage thumb = Thumb();
    if (thumb.isNull()) return fallback_.paint(painter, rect, Qt::AlignCenter, mode, state);
    const QSize size = thumb.size().scaled(rect.size(), Qt::KeepAspectRatio);
    QRect target(QPoint(), size);
    target.moveCenter(rect.center());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, thumb);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    const QImage thumb = Thumb();
    if (thumb.isNull()) return fallback_.pixmap(size, mode, state);
    return QPixmap::fromImage(thumb.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    const QImage thumb = Thumb();
    return thumb.isNull() ? size : thumb.size().scaled(size, Qt::KeepAspectRatio);
  }
  QIconEngine* clone() const override { return new TThumbEngine(store_, path_, fallback_); }

 private:
  QImage Thumb() const {
    const auto store = store_.lock();
    return store ? store->Thumbnail(path_) : QImage();
  }
  std::weak_ptr<TOXThumbStore> store_;
  QString path_;
  QIcon fallback_;
};

}  // namespace

TOXThumbStore::TOXThumbStore(TOXThreadPool* pool)
    : pool_(pool ? pool : &TOXThreadPool::Instance()), group_(nextGroup++) {}

// Tasks hold the store weakly: those still queued are dropped, one running finds the store gone.
TOXThumbStore::~TOXThumbStore() { pool_->CancelGroup(group_); }

QImage TOXThumbStore::Thumbnail(const QString& path) {
  {
    std::lock_guard hold(lock_);
    if (auto it = thumbs_.find(path); it != thumbs_.end()) return it->second;
    thumbs_.emplace(path, QImage());
    order_.push_back(path);
    ++asked_;
    ++loading_;
    // The oldest go first; one asked for again is simply made again.
    while (order_.size() > kKeptThumbs) {
      thumbs_.erase(order_.front());
      order_.pop_front();
    }
  }
  std::weak_ptr<TOXThumbStore> self = weak_from_this();
  const auto id = pool_->Submit(
      [self, path] {
        const auto store = self.lock();
        if (!store) return;  // the chooser has closed
        TThumbRequest r;
        r.fileName = path.toStdString();
        r.boxW = r.boxH = kThumbSide;
        r.enlarge = false;
        r.sharedCache = true;
        TThumbResult made = LoadThumbnail(r);
        store->Arrived(path, made.ok ? ToQImage(made.picture) : QImage());
      },
      group_);
  (void)id;
  return {};
}

void TOXThumbStore::Arrived(const QString& path, QImage image) {
  {
    std::lock_guard hold(lock_);
    if (auto it = thumbs_.find(path); it != thumbs_.end() && !image.isNull()) {
      it->second = std::move(image);
      ++made_;
    }
  }
  Loaded();
  // Painting happens on the user-interface thread: the lists are asked to repaint there.
  std::lock_guard hold(lock_);
  for (const QPointer<QWidget>& w : watched_)
    if (w) QMetaObject::invokeMethod(w.data(), [w] { if (w) w->update(); }, Qt::QueuedConnection);
}

void TOXThumbStore::Loaded() {
  std::lock_guard hold(lock_);
  --loading_;
  idle_.notify_all();
}

void TOXThumbStore::Watch(QWidget* widget) {
  std::lock_guard hold(lock_);
  watched_.emplace_back(widget);
}

int TOXThumbStore::Asked() const {
  std::lock_guard hold(lock_);
  return asked_;
}

int TOXThumbStore::Made() const {
  std::lock_guard hold(lock_);
  return made_;
}

void TOXThumbStore::WaitIdle() {
  std::unique_lock hold(lock_);
  idle_.wait(hold, [this] { return loading_ == 0; });
}

QIcon TOXThumbIconProvider::icon(const QFileInfo& info) const {
  const QIcon plain = QFileIconProvider::icon(info);
  if (!info.isFile()) return plain;
  const std::string ext = "." + info.suffix().toLower().toStdString();
  if (LoadFormatOfExtension(ext) == oxffUnknown) return plain;
  return QIcon(new TThumbEngine(store_, info.absoluteFilePath(), plain));
}

}  // namespace ox
