// The library's own colour conversion and downsampling, done outside it: the same fixed-point sums, the
// same right and bottom edges, so the file is byte for byte the one the library makes from BGR rows.
#include "imaging/io/JPEGPlanes.h"

#include <algorithm>
#include <cstring>

#include "imaging/model/oxwideloop.h"

namespace ox {

namespace {

// Steps being made at once: the encoder's and two ahead.
constexpr int kSlots = 3;

// Y, and Cb and Cr before any downsampling, of the w pixels of a BGR row: 16 fraction bits, luma rounded by
// a half, chroma by a half less one so that it never reaches 256.
VANTREL_WIDE_LOOP
void ConvertRow(const uint8_t* s, int w, uint8_t* y, int32_t* cb, int32_t* cr) {
  for (int x = 0; x < w; ++x) {
    const int32_t b = s[3 * x], g = s[3 * x + 1], r = s[3 * x + 2];
    y[x] = uint8_t((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
    cb[x] = (-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16;
    cr[x] = (32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16;
  }
}

// Two chroma rows into one of half the width: each 2 x 2 square's mean, rounded by 1 and 2 in turn.
VANTREL_WIDE_LOOP
void Downsample2x2(const int32_t* a, const int32_t* b, int n, uint8_t* out) {
  for (int x = 0; x < n; ++x)
    out[x] = uint8_t((a[2 * x] + a[2 * x + 1] + b[2 * x] + b[2 * x + 1] + 1 + (x & 1)) >> 2);
}

// The last real sample repeated out to `to`, as the library widens a row to whole blocks.
template <class T>
void PadRight(T* row, int w, int to) {
  std::fill(row + w, row + std::max(w, to), row[w - 1]);
}

}  // namespace

TJpegPlanes::TJpegPlanes(const gfx::TDib& src, int samp, int yBlocks, int cBlocks, TAwaitRows awaitRows)
    : src_(src),
      samp_(samp),
      yWidth_(yBlocks * 8),
      cWidth_(cBlocks * 8),
      steps_(int((int64_t(src.Height()) + 8 * samp - 1) / (8 * samp))),
      awaitRows_(std::move(awaitRows)),
      slots_(kSlots) {
  const int rowsY = RowsPerStep();
  for (TSlot& s : slots_) {
    s.y.resize(size_t(rowsY) * size_t(yWidth_));
    s.cb.resize(size_t(8) * size_t(cWidth_));
    s.cr.resize(size_t(8) * size_t(cWidth_));
    s.rows.resize(size_t(rowsY) + 16);
    for (int i = 0; i < rowsY; ++i) s.rows[size_t(i)] = s.y.data() + size_t(i) * size_t(yWidth_);
    for (int i = 0; i < 8; ++i) {
      s.rows[size_t(rowsY + i)] = s.cb.data() + size_t(i) * size_t(cWidth_);
      s.rows[size_t(rowsY + 8 + i)] = s.cr.data() + size_t(i) * size_t(cWidth_);
    }
    s.planes[0] = s.rows.data(), s.planes[1] = s.rows.data() + rowsY, s.planes[2] = s.rows.data() + rowsY + 8;
  }
}

TJpegPlanes::~TJpegPlanes() {
  TOXThreadPool& pool = TOXThreadPool::Instance();
  std::unique_lock lock(mutex_);
  for (TSlot& s : slots_) {
    if (s.done || !s.queued) continue;
    if (pool.Cancel(s.task)) s.queued = false;
    else made_.wait(lock, [&] { return s.done; });
  }
}

void TJpegPlanes::Begin(int k) {
  TSlot& slot = slots_[size_t(k % kSlots)];
  {
    std::lock_guard lock(mutex_);
    slot.step = k;
    slot.done = slot.ok = false;
    slot.queued = true;
  }
  slot.task = TOXThreadPool::Instance().Submit([this, k, &slot] {
    const bool ok = Make(k, slot);
    std::lock_guard lock(mutex_);
    slot.ok = ok;
    slot.done = true;
    made_.notify_all();
  });
}

uint8_t** const* TJpegPlanes::Step(int k) {
  if (k < 0 || k >= steps_) return nullptr;
  for (int j = k; j < std::min(steps_, k + kSlots); ++j)
    if (slots_[size_t(j % kSlots)].step != j) Begin(j);
  TSlot& slot = slots_[size_t(k % kSlots)];
  std::unique_lock lock(mutex_);
  // A step no worker has taken yet is made here: with every worker busy (or this thread the only one)
  // waiting for it would never end.
  if (!slot.done && TOXThreadPool::Instance().Cancel(slot.task)) {
    slot.queued = false;
    lock.unlock();
    const bool ok = Make(k, slot);
    lock.lock();
    slot.ok = ok;
    slot.done = true;
  }
  made_.wait(lock, [&] { return slot.done; });
  return slot.ok ? slot.planes : nullptr;
}

bool TJpegPlanes::Make(int k, TSlot& slot) const {
  const int w = src_.Width(), h = src_.Height(), rowsY = RowsPerStep(), first = k * rowsY;
  if (awaitRows_ && !awaitRows_(std::min<int64_t>(h, int64_t(first) + rowsY))) return false;
  // Full-width chroma of two rows, widened to twice the chroma's blocks.
  const size_t span = size_t(std::max({w, 2 * cWidth_, yWidth_}));
  thread_local std::vector<int32_t> full;
  full.resize(4 * span);
  int32_t* const cb[2] = {full.data(), full.data() + span};
  int32_t* const cr[2] = {full.data() + 2 * span, full.data() + 3 * span};
  uint8_t* const* y = slot.planes[0];
  uint8_t* const* cbOut = slot.planes[1];
  uint8_t* const* crOut = slot.planes[2];
  const auto convert = [&](int row, uint8_t* yRow, int half) {
    ConvertRow(src_.ScanLine(row), w, yRow, cb[half], cr[half]);
    PadRight(yRow, w, yWidth_);
    PadRight(cb[half], w, samp_ * cWidth_);
    PadRight(cr[half], w, samp_ * cWidth_);
  };
  for (int i = 0; i < 8; ++i) {
    const int top = first + samp_ * i;  // the first picture row of chroma row i
    if (top >= h) {
      // Below the picture the library repeats the last rows it made, luma and chroma alike.
      for (int s = 0; s < samp_; ++s) std::memcpy(y[samp_ * i + s], y[samp_ * i - 1], size_t(yWidth_));
      std::memcpy(cbOut[i], cbOut[i - 1], size_t(cWidth_));
      std::memcpy(crOut[i], crOut[i - 1], size_t(cWidth_));
      continue;
    }
    if (samp_ == 1) {
      convert(top, y[i], 0);
      for (int x = 0; x < cWidth_; ++x) cbOut[i][x] = uint8_t(cb[0][x]), crOut[i][x] = uint8_t(cr[0][x]);
    } else {
      // A pair cut by the picture's end has its last row twice.
      convert(top, y[2 * i], 0);
      convert(std::min(top + 1, h - 1), y[2 * i + 1], 1);
      Downsample2x2(cb[0], cb[1], cWidth_, cbOut[i]);
      Downsample2x2(cr[0], cr[1], cWidth_, crOut[i]);
    }
  }
  return true;
}

}  // namespace ox
