// Row bands over the pool with per-row completion marks, so progress stays on the caller and in order.
#include "imaging/model/oxrowbands.h"

#include <atomic>
#include <memory>

#include "imaging/model/oxthreadpool.h"

namespace ox {

struct TRowBandsState {
  std::unique_ptr<std::atomic<uint8_t>[]> done;
  int rows = 0;
  int reported = 0;  // touched by the calling thread only
  std::atomic<bool> stop{false};
  const std::function<void(int)>* afterRow = nullptr;

  // Reports the rows done from the first unreported one on; calling thread only.
  void Flush() {
    while (reported < rows && done[size_t(reported)].load(std::memory_order_acquire)) (*afterRow)(reported++);
  }
};

namespace {

// Thrown by Done to leave a band once another failed; never leaves ForRowBands.
struct TBandsStopped {};

}  // namespace

void TRowMarks::Done(int y) {
  if (!state_) {
    if (afterRow_ && *afterRow_) (*afterRow_)(y);
    return;
  }
  if (state_->stop.load(std::memory_order_relaxed)) throw TBandsStopped{};
  if (!state_->afterRow) return;
  state_->done[size_t(y)].store(1, std::memory_order_release);
  if (TOXThreadPool::CurrentWorker() < 0) state_->Flush();
}

void ForRowBands(int rows, int64_t rowWork, const TRowBand& band, const std::function<void(int)>& afterRow) {
  if (rows <= 0) return;
  TOXThreadPool& pool = TOXThreadPool::Instance();
  if (rows < 2 || pool.ThreadCount() < 2 || TOXThreadPool::CurrentWorker() >= 0 ||
      !TOXThreadPool::WorthSplitting(int64_t(rows) * rowWork)) {
    TRowMarks marks(nullptr, &afterRow);
    band(0, rows, marks);
    return;
  }
  TRowBandsState state;
  state.rows = rows;
  if (afterRow) {
    state.afterRow = &afterRow;
    state.done.reset(new std::atomic<uint8_t>[size_t(rows)]);
    for (int i = 0; i < rows; ++i) state.done[size_t(i)].store(0, std::memory_order_relaxed);
  }
  pool.ParallelFor(rows, [&](int y0, int y1) {
    if (state.stop.load(std::memory_order_relaxed)) return;
    TRowMarks marks(&state, &afterRow);
    try {
      band(y0, y1, marks);
    } catch (const TBandsStopped&) {
    } catch (...) {
      state.stop.store(true, std::memory_order_relaxed);
      throw;
    }
  });
  // Rows finished by the workers after the caller's last band.
  if (state.afterRow) state.Flush();
}

}  // namespace ox
