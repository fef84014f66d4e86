// The conversion that writes while it reads.
#include "tools/convert/ConvertStream.h"


#include "imaging/io/oxcodecs.h"
#include "imaging/io/oxregistry.h"
#include "imaging/model/oxthreadpool.h"

namespace vc {

bool CanStreamSave(const TOptions& options, const std::string& outExt) {
  if (!options.steps.empty() || options.squarePixels) return false;
  const ox::TOXFileFormat f = ox::SaveFormatOfExtension(outExt);
  const ox::TBuiltInCodec* codec = f != ox::oxffUnknown ? ox::BuiltInCodec(f) : nullptr;
  return codec && codec->Write && codec->WriterAwaitsRows;
}

TStreamedSave::TStreamedSave(ox::TOrvexIO& load, gfx::TDib& dib, const TOptions& options, const std::string& outExt)
    : load_(load), dib_(dib), options_(options), outExt_(outExt) {
  save_.SetAttachedBitmap(&dib_);
  save_.AutoAdjustDPI = false;
  // On the reading thread, before the first row is handed over: the parameters are those the reader has
  // settled by then, as the ordinary save would find them after the load.
  gate_.OnOpen = [this] {
    save_.Params.CopyParams(load_.Params);
    rowsFit_ = dib_.PixelFormat() == gfx::TPixelFormat::pf24bit || dib_.PixelFormat() == gfx::TPixelFormat::pf1bit;
  };
  load_.RowGate = &gate_;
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
  load_.RowGate = nullptr;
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
