// TOXPreviewLoader: one picture at a time decoded on the worker pool, reduced to a box, and handed back on the
// user-interface thread; a new request drops the one before, so only the last picture asked for arrives.
#pragma once

#include <QTimer>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "imaging/model/oxthreadpool.h"
#include "imaging/view/OrvexMLoad.h"

namespace ox {

class TOXPreviewLoader {
 public:
  // pool: where the pictures are decoded; the program's pool when null.
  explicit TOXPreviewLoader(TOXThreadPool* pool = nullptr);
  // Drops queued work and waits for a decode that already runs.
  ~TOXPreviewLoader();
  TOXPreviewLoader(const TOXPreviewLoader&) = delete;
  TOXPreviewLoader& operator=(const TOXPreviewLoader&) = delete;

  // Starts decoding `request` in place of anything asked before.
  void Load(const TThumbRequest& request);
  // Drops the request in hand; nothing arrives for it.
  void Cancel();
  // A request is queued, runs, or its result waits for delivery.
  bool Busy() const { return busy_; }
  // Hands a finished result to OnLoaded; true when one arrived. Runs by itself on a timer while work is out.
  bool Deliver();
  // Waits for the request in hand and delivers it (for callers that must have the picture now).
  void Finish();

  // The result of the last request, on the user-interface thread.
  std::function<void(const TThumbRequest& request, TThumbResult& result)> OnLoaded;

 private:
  struct Shared {
    std::mutex mutex;
    std::condition_variable finished;
    uint64_t generation = 0;
    bool arrived = false;
    TThumbResult result;
    int running = 0;
  };
  TOXThreadPool* pool_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
  TOXThreadPool::TTaskId task_ = 0;
  TThumbRequest request_;
  bool busy_ = false;
  QTimer timer_;
};

}  // namespace ox
