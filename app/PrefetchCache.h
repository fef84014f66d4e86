// TPrefetchCache: the folder's pictures beside the shown one, decoded ahead on the pool within a memory budget,
// so that stepping to them shows them at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "imaging/io/oxioparams.h"
#include "imaging/model/oxmask.h"
#include "platform/gfx/Dib.h"

namespace app {

// A picture as a load leaves it: pixels, alpha, the parameter record, the orientation it was turned from and
// the background a GIF or PNG names.
struct TDecodedPicture {
  gfx::TDib picture;
  ox::TOXMask alpha;
  ox::TIOParamsData params;
  int orientedFrom = 1;
  gfx::TColor background = 0;
  size_t Bytes() const { return picture.ByteSize() + alpha.Data.size(); }
};

// What tells a file's content apart without reading it: its size and modification time.
struct TFileStamp {
  int64_t size = -1, mtimeNs = -1;
  bool operator==(const TFileStamp&) const = default;
};
TFileStamp StampOf(const std::string& path);

class TPrefetchCache {
 public:
  // Decodes a file off the UI thread; null when it failed or `cancel` was set meanwhile.
  using TDecoder = std::function<std::shared_ptr<TDecodedPicture>(const std::string& path, const std::atomic<bool>& cancel)>;
  // Runs a task on a worker.
  using TRun = std::function<void(std::function<void()>)>;
  // Runs a function on the UI thread later.
  using TPost = std::function<void(std::function<void()>)>;
  using TStamper = std::function<TFileStamp(const std::string& path)>;

  TPrefetchCache(TDecoder decode, TRun run, TPost post, TStamper stamp = StampOf);
  ~TPrefetchCache();
  TPrefetchCache(const TPrefetchCache&) = delete;
  TPrefetchCache& operator=(const TPrefetchCache&) = delete;

  // Memory the decoded pictures may take; 0 turns prefetching off (and drops what is held).
  void SetBudget(size_t bytes);
  size_t Budget() const { return budget_; }
  // The pictures wanted now, the most wanted first (the stepping direction first). What is not among them is
  // cancelled or dropped; they are decoded one at a time, in this order.
  void Want(const std::vector<std::string>& paths);
  // The decoded picture of `path` when it is ready and its file unchanged since it was read; it leaves the
  // cache. A decode still running for it is cancelled: the caller reads the file itself.
  std::shared_ptr<TDecodedPicture> Take(const std::string& path);
  // Drops everything (memory pressure, a changed option).
  void Clear();
  size_t Bytes() const;
  // Decodes started (for the tests).
  int Started() const { return started_; }

 private:
  struct TEntry {
    std::string path;
    TFileStamp stamp;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<TDecodedPicture> picture;
    bool running = false, failed = false;
  };
  TEntry* Find(const std::string& path);
  void StartNext();
  void Finished(const std::string& path, std::shared_ptr<std::atomic<bool>> cancel, std::shared_ptr<TDecodedPicture> pic);
  // Drops the least wanted pictures until the held ones fit the budget.
  void Trim();

  TDecoder decode_;
  TRun run_;
  TPost post_;
  TStamper stamp_;
  size_t budget_ = 0;
  std::list<TEntry> entries_;  // in the order wanted
  bool busy_ = false;
  int started_ = 0;
  // Cleared when the cache goes, so that a decode finishing later posts into nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
