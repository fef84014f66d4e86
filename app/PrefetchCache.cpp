// TPrefetchCache: one decode at a time, most wanted first; results kept while they fit the budget and their
// files are unchanged.
#include "app/PrefetchCache.h"

#include <sys/stat.h>

#include <algorithm>

namespace app {

TFileStamp StampOf(const std::string& path) {
  struct stat st {};
  // A file that cannot be stat'ed gets the default stamp, which equals any other failed stamp but
  // never a real one.
  if (::stat(path.c_str(), &st) != 0) return {};
  // Seconds and the nanosecond part are combined, so two writes within the same second still give
  // different stamps.
  return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

TPrefetchCache::TPrefetchCache(TDecoder decode, TRun run, TPost post, TStamper stamp)
    : decode_(std::move(decode)), run_(std::move(run)), post_(std::move(post)), stamp_(std::move(stamp)) {}

TPrefetchCache::~TPrefetchCache() {
  *alive_ = false;
  for (TEntry& e : entries_) *e.cancel = true;
}

void TPrefetchCache::SetBudget(size_t bytes) {
  budget_ = bytes;
  // A zero budget cancels and drops every entry. Want and StartNext then do nothing until a budget
  // is set again.
  if (budget_ == 0) Clear();
  else Trim();
}

TPrefetchCache::TEntry* TPrefetchCache::Find(const std::string& path) {
  for (TEntry& e : entries_)
    if (e.path == path) return &e;
  return nullptr;
}

void TPrefetchCache::Want(const std::vector<std::string>& paths) {
  if (budget_ == 0) return;
  std::list<TEntry> wanted;
  for (const std::string& p : paths) {
    // A path repeated in the request keeps only its first place.
    if (std::any_of(wanted.begin(), wanted.end(), [&](const TEntry& e) { return e.path == p; })) continue;
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& e) { return e.path == p; });
    // An entry already held keeps its picture, stamp, cancel flag and running or failed state.
    // splice moves the list node without copying it.
    if (it != entries_.end()) wanted.splice(wanted.end(), entries_, it);
    else wanted.push_back({p, {}, std::make_shared<std::atomic<bool>>(false), nullptr});
  }
  // Pictures passed by a burst of key presses are never decoded to the end.
  for (TEntry& e : entries_) *e.cancel = true;
  // From here entries_ holds only wanted paths, in the requested order. Trim drops from the end
  // and StartNext starts from the front.
  entries_ = std::move(wanted);
  Trim();
  StartNext();
}

void TPrefetchCache::StartNext() {
  // busy_ keeps at most one decode in flight for the whole cache.
  if (busy_ || budget_ == 0) return;
  for (TEntry& e : entries_) {
    // failed stays set while a path keeps being wanted. Only a path missing from one Want call
    // comes back as a fresh entry.
    if (e.picture || e.running || e.failed) continue;
    e.running = true;
    // The stamp is taken before decoding starts, so a write during the decode shows up in Take as
    // a mismatch.
    e.stamp = stamp_(e.path);
    busy_ = true;
    ++started_;
    // Copies are captured instead of the entry, which Want, Take or Clear may erase before the
    // task runs.
    auto cancel = e.cancel;
    const std::string path = e.path;
    std::weak_ptr<bool> alive = alive_;
    run_([this, path, cancel, alive, decode = decode_, post = post_] {
      // A decode cancelled while still queued on the worker is never begun.
      std::shared_ptr<TDecodedPicture> pic = *cancel ? nullptr : decode(path, *cancel);
      post([this, path, cancel, alive, pic] {
        if (auto a = alive.lock(); a && *a) Finished(path, cancel, pic);
      });
    });
    return;
  }
}

void TPrefetchCache::Finished(const std::string& path, std::shared_ptr<std::atomic<bool>> cancel,
                              std::shared_ptr<TDecodedPicture> pic) {
  // busy_ is cleared even for a stale result, because the one decode that set it has ended.
  busy_ = false;
  TEntry* e = Find(path);
  // The matching cancel pointer proves this entry started this decode. An entry dropped and wanted
  // again gets a new flag, so an old result cannot fill it.
  if (e && e->cancel == cancel && !*cancel) {
    e->running = false;
    e->picture = pic;
    // A null picture marks the entry failed, so it is not decoded again.
    e->failed = !pic;
    Trim();
  }
  StartNext();
}

std::shared_ptr<TDecodedPicture> TPrefetchCache::Take(const std::string& path) {
  auto it = std::find_if(entries_.begin(), entries_.end(), [&](const TEntry& e) { return e.path == path; });
  if (it == entries_.end()) return nullptr;
  std::shared_ptr<TDecodedPicture> pic = it->picture;
  // A file written since it was read is read again: the cached copy would show what is gone.
  if (pic && !(stamp_(path) == it->stamp)) pic = nullptr;
  *it->cancel = true;
  entries_.erase(it);
  return pic;
}

void TPrefetchCache::Clear() {
  for (TEntry& e : entries_) *e.cancel = true;
  entries_.clear();
}

size_t TPrefetchCache::Bytes() const {
  size_t n = 0;
  for (const TEntry& e : entries_)
    if (e.picture) n += e.picture->Bytes();
  return n;
}

void TPrefetchCache::Trim() {
  size_t held = Bytes();
  // Walks from the least wanted end. Example: budget 100 and pictures of 60, 50 and 40 in wanted
  // order hold 150. The 40 goes (110), then the 50 (60), and the 60 stays.
  for (auto it = entries_.rbegin(); it != entries_.rend() && held > budget_; ++it)
    if (it->picture) {
      held -= it->picture->Bytes();
      it->picture.reset();
      it->failed = true;  // not decoded again while the same pictures are wanted
    }
}

}  // namespace app
