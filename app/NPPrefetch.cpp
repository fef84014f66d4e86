// TMainFrm's prefetching: the next and previous pictures of the folder decoded on the pool while one is shown,
// and a step to one of them shown from that decode.
#include <QApplication>
#include <algorithm>
#include <unistd.h>

#include "app/NP.h"
#include "imaging/model/oxplainholder.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/view/Orvex.h"

namespace app {

namespace {

constexpr size_t kMegabyte = size_t(1) << 20;

}  // namespace

size_t TMainFrm::PrefetchBudget() const {
  // By default the smaller of the option and a quarter of the machine's memory.
  const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
  const size_t quarter = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) / 4 : SIZE_MAX;
  return std::min(size_t(std::max(Options().PrefetchMegabytes, 0)) * kMegabyte, quarter);
}

void TMainFrm::MakePrefetchCache() {
  const gfx::TColor background = gfx::TColor(Options().BackgroundColor);
  const int dpiX = Orvex->System().LogicalDpiX(), dpiY = Orvex->System().LogicalDpiY();
  auto decode = [background, dpiX, dpiY](const std::string& path, const std::atomic<bool>& cancel) {
    auto pic = std::make_shared<TDecodedPicture>();
    ox::TOXPlainHolder holder;
    holder.Background = background;
    holder.ScreenDpiX = dpiX;
    holder.ScreenDpiY = dpiY;
    ox::TOrvexIO io;
    io.SetAttachedOrvex(&holder);
    // A step past this picture ends its decode at the next progress report.
    io.OnProgress = [&cancel](ox::TOrvexIO* sender, int) {
      if (cancel) sender->Aborted = true;
    };
    try {
      io.LoadFromFile(path);
    } catch (...) {
      return std::shared_ptr<TDecodedPicture>();
    }
    io.SetAttachedOrvex(nullptr);
    // Failed and partial pictures are left to the ordinary load, which tells the user about them.
    if (io.Aborted || io.Partial || cancel || holder.Picture.Empty()) return std::shared_ptr<TDecodedPicture>();
    pic->picture = std::move(holder.Picture);
    pic->alpha = std::move(holder.Alpha);
    pic->background = holder.Background;
    pic->params = io.Params;
    pic->orientedFrom = io.OrientedFrom;
    return pic;
  };
  auto run = [](std::function<void()> task) { ox::TOXThreadPool::Instance().Submit(std::move(task)); };
  // Posted to the application, which outlives this window: a decode may end after the window is gone, and the
  // cache's own guard then drops its result.
  auto post = [](std::function<void()> f) { QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection); };
  prefetch_ = std::make_unique<TPrefetchCache>(decode, run, post);
}

void TMainFrm::PrefetchNeighbours() {
  if (!prefetch_) MakePrefetchCache();
  prefetch_->SetBudget(PrefetchBudget());
  if (currentFile_.empty() || prefetch_->Budget() == 0) return;
  const TFolderStep back = lastStep_ == TFolderStep::Previous ? TFolderStep::Next : TFolderStep::Previous;
  const std::vector<std::string> ahead = folderSteps_.Candidates(currentFile_, lastStep_);
  const std::vector<std::string> behind = folderSteps_.Candidates(currentFile_, back);
  std::vector<std::string> wanted;
  if (!ahead.empty()) wanted.push_back(ahead.front());
  if (!behind.empty()) wanted.push_back(behind.front());
  if (ahead.size() > 1) wanted.push_back(ahead[1]);
  prefetch_->Want(wanted);
}

bool TMainFrm::ShowPrefetched(const std::string& path) {
  if (!prefetch_) return false;
  const std::shared_ptr<TDecodedPicture> pic = prefetch_->Take(path);
  if (!pic) return false;
  ox::TOrvexIO& io = Orvex->IOComponent();
  io.Aborted = io.Partial = false;
  io.Failure = {};
  static_cast<ox::TIOParamsData&>(io.Params) = pic->params;
  io.OrientedFrom = pic->orientedFrom;
  Orvex->Picture() = std::move(pic->picture);
  *Orvex->AlphaMask() = std::move(pic->alpha);
  Orvex->SetBackground(pic->background);
  Orvex->SetDpi(io.Params.DpiX, io.Params.DpiY);
  Orvex->SetColourProfile(io.Params.IccProfile);
  Orvex->HolderImageChanged();
  ++prefetchHits_;
  return true;
}

}  // namespace app
