// The conversion that writes while it reads.
#include "tools/convert/ConvertStream.h"

#include <exception>


#include "imaging/io/oxcodecs.h"
#include "imaging/io/oxregistry.h"
#include "imaging/model/oxthreadpool.h"
#include "imaging/proc/oxresample.h"

namespace vc {

namespace {

bool WriterAwaitsRows(const std::string& outExt) {
  const ox::TOXFileFormat f = ox::SaveFormatOfExtension(outExt);
  const ox::TBuiltInCodec* codec = f != ox::oxffUnknown ? ox::BuiltInCodec(f) : nullptr;
  return codec && codec->Write && codec->WriterAwaitsRows;
}

}  // namespace

bool CanStreamSave(const TOptions& options, const std::string& outExt) {
  return options.steps.empty() && !options.squarePixels && !options.toSrgb && !options.frame &&
         WriterAwaitsRows(outExt);
}

bool CanStreamRotation(const TOptions& options, const std::string& outExt) {
  return options.steps.size() == 1 && options.steps.front().kind == TStep::Rotate && !options.squarePixels &&
         !options.toSrgb && !options.frame && WriterAwaitsRows(outExt);
}

bool CanStreamResize(const TOptions& options) {
  // A frame of an animation is composed after the load, so nothing can be done while it loads.
  if (options.steps.empty() || options.squarePixels || options.toSrgb || options.frame) return false;
  const TStep& step = options.steps.front();
  return step.kind == TStep::Resize && step.width > 0 && step.height > 0 && step.filter >= ox::rfTriangle &&
         step.filter <= ox::rfLinear;
}

bool LoadAndResize(ox::TOrvexIO& io, gfx::TDib& dib, const TStep& step, const std::function<void()>& load,
                   gfx::TDib& out) {
  ox::TRowGate gate;
  bool fits = false;
  gate.OnOpen = [&] { fits = dib.PixelFormat() == gfx::TPixelFormat::pf24bit; };
  io.RowGate = &gate;
  std::exception_ptr error;
  auto task = std::make_shared<std::packaged_task<void()>>([&] {
    try {
      load();
    } catch (...) {
      error = std::current_exception();
    }
    gate.Finish(!error && !io.Partial && !io.Aborted && !dib.Empty());
  });
  std::future<void> loaded = task->get_future();
  ox::TOXThreadPool::Instance().Submit([task] { (*task)(); });
  bool ok = false;
  if (gate.AwaitOpen()) {
    // The resample's bands share the pool with the load: this thread and the workers the load leaves.
    if (fits)
      ok = ox::ResampleFiltered(dib, out, step.width, step.height, step.filter, {},
                                [&](int rows) { return gate.Await(rows); });
    gate.Leave();
  }
  loaded.wait();
  io.RowGate = nullptr;
  if (error) std::rethrow_exception(error);
  return ok && !gate.Spoilt();
}

TStreamedSave::TStreamedSave(ox::TOrvexIO& load, gfx::TDib& dib, const TOptions& options, const std::string& outExt,
                             bool publishedByLoad)
    : load_(load), dib_(dib), options_(options), outExt_(outExt) {
  save_.SetAttachedBitmap(&dib_);
  save_.AutoAdjustDPI = false;
  // On the reading thread, before the first row is handed over: the parameters are those the reader has
  // settled by then, as the ordinary save would find them after the load.
  gate_.OnOpen = [this] {
    save_.Params.CopyParams(load_.Params);
    rowsFit_ = dib_.PixelFormat() == gfx::TPixelFormat::pf24bit || dib_.PixelFormat() == gfx::TPixelFormat::pf1bit;
  };
  if (publishedByLoad) load_.RowGate = &gate_;
  auto task = std::make_shared<std::packaged_task<bool()>>([this] {
    if (!gate_.AwaitOpen()) return false;
    bool ok = false;
    if (rowsFit_) {
      try {
        save_.Params.Width = dib_.Width();
        save_.Params.Height = dib_.Height();
        ApplyParams(options_, save_.Params, outExt_);
        save_.RowGate = &gate_;
        save_.SaveToFile(options_.output);
        ok = !save_.Aborted;
      } catch (...) {
        ok = false;  // the ordinary save runs again and says what went wrong
      }
    }
    gate_.Leave();
    return ok;
  });
  written_ = task->get_future();
  ox::TOXThreadPool::Instance().Submit([task] { (*task)(); });
}

TStreamedSave::~TStreamedSave() {
  if (!finished_) Finish(false);
}

bool TStreamedSave::Finish(bool whole) {
  if (finished_) return false;
  finished_ = true;
  gate_.Finish(whole);
  const bool ok = written_.get();
  load_.RowGate = nullptr;
  return whole && ok && !gate_.Spoilt();
}

}  // namespace vc
