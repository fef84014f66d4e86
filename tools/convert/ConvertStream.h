// Writing the output while the input is still being read: the reader hands over each row as it finishes
// it, the writer runs on a worker of the pool and waits for the rows it reads. On two cores a conversion
// then takes about as long as the slower of its two halves instead of both.
#pragma once

#include <functional>
#include <future>
#include <string>

#include "imaging/io/oxio.h"
#include "imaging/model/oxrowgate.h"
#include "tools/convert/ConvertOptions.h"

namespace vc {

class TStreamedSave {
 public:
  // Starts the writer of `dib`, which `load` fills and publishes the rows of. With `publishedByLoad` false
  // the caller publishes them through Gate() instead, after the load (as a step fills `dib`); the parameters
  // are still those of `load`.
  TStreamedSave(ox::TOrvexIO& load, gfx::TDib& dib, const TOptions& options, const std::string& outExt,
                bool publishedByLoad = true);
  // Stops a writer still waiting and waits for it.
  ~TStreamedSave();
  TStreamedSave(const TStreamedSave&) = delete;
  TStreamedSave& operator=(const TStreamedSave&) = delete;

  // The load ended (`whole`: it gave the complete picture, which nothing changes any more). True when the
  // output file was written completely from it; false when it has to be written the ordinary way.
  bool Finish(bool whole);
  ox::TRowGate& Gate() { return gate_; }

 private:
  ox::TOrvexIO& load_;
  gfx::TDib& dib_;
  const TOptions& options_;
  std::string outExt_;
  ox::TRowGate gate_;
  ox::TOrvexIO save_;
  bool rowsFit_ = false;  // the picture is in a form the writers take as it stands
  std::future<bool> written_;
  bool finished_ = false;
};

// Whether the first step is a resize that can start on the rows read so far: a filtered filter to a size
// given in full, with nothing changing the picture after it is read.
bool CanStreamResize(const TOptions& options);
// Runs `load` (which loads `dib` through `io`) on a worker of the pool while this thread resamples the rows
// it has read, as `step` says, into `out`. True when `out` holds the whole resampled picture; false when the
// resize must run the ordinary way after the load (a picture not in 24 bits, a load that failed or was cut).
// What `load` throws is thrown here once it has ended.
bool LoadAndResize(ox::TOrvexIO& io, gfx::TDib& dib, const TStep& step, const std::function<void()>& load,
                   gfx::TDib& out);

// Whether the steps and options leave the picture as it was read, and the output format's writer can wait
// for rows: then the output can be written while the input is read.
bool CanStreamSave(const TOptions& options, const std::string& outExt);
// Whether the only step is a rotation the output can be written during (a whole number of quarter turns is
// tried; any other angle falls back), to a format whose writer can wait for rows.
bool CanStreamRotation(const TOptions& options, const std::string& outExt);

}  // namespace vc
