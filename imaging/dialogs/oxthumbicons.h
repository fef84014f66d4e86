// Thumbnails as the file chooser's icons: each picture's icon is drawn from the desktop's thumbnail cache,
// made on the pool (and put in the cache) the first time the list paints it.
#pragma once

#include <QFileIconProvider>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace ox {

class TOXThreadPool;

// The thumbnails of one chooser: made once per file, only for files a list painted, a few at a time.
class TOXThumbStore : public std::enable_shared_from_this<TOXThumbStore> {
 public:
  explicit TOXThumbStore(TOXThreadPool* pool = nullptr);
  ~TOXThumbStore();

  // The thumbnail when it is ready; otherwise asks for it (once) and gives a null image.
  QImage Thumbnail(const QString& path);
  // Repainted when a thumbnail arrives (the chooser's lists).
  void Watch(QWidget* widget);
  // Files asked for so far and thumbnails made, for the tests.
  int Asked() const;
  int Made() const;
  // Blocks until nothing is loading (tests).
  void WaitIdle();

 private:
  void Arrived(const QString& path, QImage image);
  void Loaded();
  TOXThreadPool* pool_;
  uint64_t group_;
  mutable std::mutex lock_;
  std::map<QString, QImage> thumbs_;  // a null image: asked for, not there yet (or none can be made)
  std::list<QString> order_;          // oldest first, for the bound on what is kept
  int asked_ = 0, made_ = 0, loading_ = 0;
  std::condition_variable idle_;
  std::list<QPointer<QWidget>> watched_;
};

// QFileIconProvider whose pictures' icons come from a TOXThumbStore; other files keep the theme's icons.
class TOXThumbIconProvider : public QFileIconProvider {
 public:
  explicit TOXThumbIconProvider(std::shared_ptr<TOXThumbStore> store) : store_(std::move(store)) {}
  QIcon icon(const QFileInfo& info) const override;
  using QFileIconProvider::icon;

 private:
  std::shared_ptr<TOXThumbStore> store_;
};

}  // namespace ox
