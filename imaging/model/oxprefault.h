// TPrefault: a worker of the pool takes the first-write page faults of a large fresh picture from its far
// end while a decoder fills it from the other, so that the decoder's core spends its time decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ox {

class TPrefault {
 public:
  // Starts on [data, data + size) from the low end when the block is large enough to be worth a worker;
  // does nothing on a system that cannot fault pages in ahead of use.
  TPrefault(uint8_t* data, size_t size);
  // Stops the worker and waits for it: the block may be freed after this.
  ~TPrefault();
  TPrefault(const TPrefault&) = delete;
  TPrefault& operator=(const TPrefault&) = delete;

  struct TState;

 private:
  std::shared_ptr<TState> state_;
};

}  // namespace ox
