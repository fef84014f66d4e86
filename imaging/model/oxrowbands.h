// ForRowBands: the pixel operations' parallel-for over rows, with progress reported on the calling thread
// in row order.
#pragma once

#include <cstdint>
#include <functional>

namespace ox {

struct TRowBandsState;

// Handed to a band: Done(y) after each of its rows, in order.
class TRowMarks {
 public:
  explicit TRowMarks(TRowBandsState* state, const std::function<void(int)>* afterRow)
      : state_(state), afterRow_(afterRow) {}
  // Row y is complete. Throws to end the band early when another band failed.
  void Done(int y);

 private:
  TRowBandsState* state_;  // null when the caller runs every row itself
  const std::function<void(int)>* afterRow_;
};

using TRowBand = std::function<void(int y0, int y1, TRowMarks& marks)>;

// Runs band(y0, y1, marks) over [0, rows) cut into the pool's fixed bands, or band(0, rows, marks) on the
// caller when rows * rowWork pixels are not worth splitting (or the caller is a pool worker). A band may
// write only its own rows of the output and keep any scratch of its own. afterRow(y), when given, runs on
// the calling thread for every row 0, 1, ..., rows - 1 in that order, each once its row is done, as one
// thread would call it. A band that throws (or an afterRow that throws) makes the others stop at their
// next Done; the first exception is rethrown here.
void ForRowBands(int rows, int64_t rowWork, const TRowBand& band, const std::function<void(int)>& afterRow = {});

}  // namespace ox
