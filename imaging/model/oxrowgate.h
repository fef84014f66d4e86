// TRowGate: hands the finished top rows of a picture from the thread decoding it to one encoding it, so
// that a conversion writes while it still reads instead of holding the whole picture first.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

namespace ox {

class TRowGate {
 public:
  // Runs on the decoding thread just before the first rows are handed over: the picture's size, format and
  // parameters are settled by then, and the decoder is not touching them.
  std::function<void()> OnOpen;

  // Decoder side. The top `rows` of `total` rows are final: the decoder will not write them again. The last
  // row is held back until Finish(true), so nothing the encoder writes can be complete before the decoder is.
  void Publish(int64_t rows, int64_t total);
  // The rows handed over so far cannot be trusted (the decoder will change them after all): the encoder
  // stops, and this returns once it has let go of the picture.
  void Spoil();
  // Decoding ended: with `whole`, every row of the picture is final; otherwise the encoder stops.
  void Finish(bool whole);

  // Encoder side. Waits until the decoder opens the gate or ends; true when there are rows to come, and
  // then Leave() must follow once the encoder no longer reads the picture.
  bool AwaitOpen();
  void Leave();
  // Waits until the top `rows` rows are final; false when the decoding ended, failed or was spoilt first.
  // Several threads of the encoder may wait at once.
  bool Await(int64_t rows);
  // Whether the rows handed over were spoilt.
  bool Spoilt() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int64_t done_ = 0, total_ = -1;
  std::multiset<int64_t> wanted_;  // the rows each waiting thread waits for
  bool opened_ = false, ended_ = false, spoilt_ = false, inside_ = false;
};

}  // namespace ox
