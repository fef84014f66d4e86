// TJpegPlanes: the Y, Cb and Cr rows a JPEG encoder takes raw, made from a BGR picture exactly as the
// library converts and downsamples them itself, by pool workers a few steps ahead of the encoder.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "imaging/model/oxthreadpool.h"
#include "platform/gfx/Dib.h"

namespace ox {

class TJpegPlanes {
 public:
  // Waits until the top `rows` rows of the picture may be read, from any thread; false when they never will
  // be. Empty: the picture is all there.
  using TAwaitRows = std::function<bool(int64_t rows)>;

  // `src` is 24-bit; `samp` is the luma's sampling factor on both axes (1 or 2, the chroma's being 1);
  // yBlocks and cBlocks are the luma's and the chroma's widths in blocks as the library counts them.
  TJpegPlanes(const gfx::TDib& src, int samp, int yBlocks, int cBlocks, TAwaitRows awaitRows);
  // Drops the steps not begun and waits for the ones running.
  ~TJpegPlanes();
  TJpegPlanes(const TJpegPlanes&) = delete;
  TJpegPlanes& operator=(const TJpegPlanes&) = delete;

  // Luma rows of a step (one row of MCUs), and the steps of the picture.
  int RowsPerStep() const { return 8 * samp_; }
  int Steps() const { return steps_; }
  // The three components' rows of step k, steps taken in order; null when the picture's rows never came.
  // Valid until the next call.
  uint8_t** const* Step(int k);

 private:
  struct TSlot {
    std::vector<uint8_t> y, cb, cr;
    std::vector<uint8_t*> rows;  // luma rows, then the two chroma components' rows
    uint8_t** planes[3] = {};
    int step = -1;
    TOXThreadPool::TTaskId task = 0;
    bool queued = false, done = false, ok = false;
  };

  void Begin(int k);
  // Makes step k into its slot; false when the rows never came.
  bool Make(int k, TSlot& slot) const;

  const gfx::TDib& src_;
  const int samp_, yWidth_, cWidth_, steps_;
  TAwaitRows awaitRows_;
  std::vector<TSlot> slots_;
  std::mutex mutex_;
  std::condition_variable made_;
};

}  // namespace ox
