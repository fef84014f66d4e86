// Frames and pages into grid entries: GIF, PNG, WebP and JPEG XL frames composed on their canvas from one
// index of the file, TIFF pages one by one, video frames within a budget; each entry's record follows the
// grid's inserts and deletes.
#include "imaging/view/OrvexMIO.h"

#include <algorithm>

#include "imaging/io/APNGFrames.h"
#include "imaging/io/GIFFrames.h"
#include "imaging/io/JXLFrames.h"
#include "imaging/io/TIFFFilt.h"
#include "imaging/io/VideoFrames.h"
#include "imaging/io/WebPFrames.h"
#include "imaging/io/oxmodernformats.h"
#include "imaging/io/oxregistry.h"
#include "imaging/view/OrvexMView.h"

namespace ox {

namespace {

// Codes passed by the grid to its subscribers; the kind of entry change is read separately,
// through TakeChangeKind.
constexpr int kGridDestroyed = 1;
constexpr int kEntryInserted = 1, kEntryDeleted = 2;
constexpr int kFirstGifDelayMs = 10;  // a first frame without a delay of its own
constexpr int kTiffPageDelayMs = 100;
constexpr int kCentisecond = 10;

// A stream that fails to open with an exception becomes null, which each loader turns into
// Aborted.
std::unique_ptr<TOXStream> OpenRead(const std::string& fileName) {
  try {
    return std::make_unique<TOXFileStream>(fileName, fmOpenRead);
  } catch (...) {
    return nullptr;
  }
}

// Compared against the lower-cased extension that LoadFramesFromFile passes in.
bool IsFilmExtension(const std::string& ext) {
  for (const char* film : {".avi", ".mp4", ".m4v", ".mkv", ".webm", ".mov"})
    if (ext == film) return true;
  return false;
}

}  // namespace

// Leaving the grid here keeps it from calling GridChanged on a destroyed object.
TOrvexMIO::~TOrvexMIO() { SetAttachedMView(nullptr); }

void TOrvexMIO::SetAttachedMView(TOrvexMView* grid) {
  // The old grid is left before the new one is joined, so only one grid reports changes.
  if (grid_) grid_->Unsubscribe(&TOrvexMIO::GridChanged);
  grid_ = grid;
  if (grid_) grid_->Subscribe(&TOrvexMIO::GridChanged, this);
}

void TOrvexMIO::GridChanged(void* self, int code) { static_cast<TOrvexMIO*>(self)->Follow(code); }

void TOrvexMIO::Follow(int code) {
  // A grid that is being destroyed is forgotten without unsubscribing.
  if (code == kGridDestroyed) {
    grid_ = nullptr;
    return;
  }
  if (!grid_) return;
  const int kind = grid_->TakeChangeKind();
  const int i = grid_->ChangeIndex();
  if (kind == kEntryInserted) {
    auto record = std::make_unique<TIOParamsVals>();
    // A new record copies the record now at i, or the last one when i lies beyond the end: with
    // three records, an insert at 5 copies record 2 and is placed at index 3.
    if (!params_.empty()) record->CopyParams(*params_[std::min<size_t>(size_t(std::max(i, 0)), params_.size() - 1)]);
    params_.insert(params_.begin() + std::clamp<long>(i, 0, long(params_.size())), std::move(record));
  } else if (kind == kEntryDeleted) {
    // A delete at an index without a record is ignored.
    if (i >= 0 && size_t(i) < params_.size()) params_.erase(params_.begin() + i);
  } else {
    return;
  }
  // After every insert or delete, each record's frame indices are reset to its position.
  Renumber();
}

void TOrvexMIO::Renumber() {
  for (size_t k = 0; k < params_.size(); ++k) params_[k]->TiffImageIndex = params_[k]->GifImageIndex = int(k);
}

TIOParamsVals* TOrvexMIO::FrameParams(int index) {
  return index >= 0 && size_t(index) < params_.size() ? params_[size_t(index)].get() : nullptr;
}

void TOrvexMIO::LoadFramesFromFile(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  if (ext == ".gif") LoadGifFrames(fileName);
  else if (ext == ".png") LoadApngFrames(fileName);
  else if (ext == ".webp") LoadWebPFrames(fileName);
  else if (ext == ".jxl") LoadJxlFrames(fileName);
  else if (ext == ".tif" || ext == ".tiff") LoadTiffPages(fileName);
  else if (IsFilmExtension(ext)) LoadAviFrames(fileName);
}

// Requires grid_; every caller checks it first.
bool TOrvexMIO::InsertFrame(int index, const gfx::TDib& picture, int delayMs, gfx::TColor back) {
  grid_->InsertEntryQuiet(index);
  if (!grid_->StorePicture(index, picture)) {
    // When the picture cannot be stored, the entry just inserted is deleted again, so no empty
    // cell is left behind.
    grid_->DeleteEntry(index);
    return false;
  }
  grid_->SetEntryBackColor(index, back);
  grid_->SetFrameDelay(index, delayMs);
  return true;
}

// trunc(i x (100 / count)) after frame i; a count of 0 reports nothing rather than dividing by it.
void TOrvexMIO::Progress(int i, int count) {
  // With count 8, frame 2 reports 25; the last frame reports 87, not 100.
  if (OnProgress && count > 0) OnProgress(this, int(i * (100.0 / count)));
}

void TOrvexMIO::Finish() {
  grid_->UpdateLayout();
  grid_->NotifyImageChange();
}

void TOrvexMIO::LoadGifFrames(const std::string& fileName) { LoadGifFrames(OpenRead(fileName)); }

void TOrvexMIO::LoadGifFrames(std::unique_ptr<TOXStream> stream) {
  Aborted = false;
  if (!grid_) return;
  auto source = stream ? TGifFrameSource::Open(std::move(stream)) : nullptr;
  if (!source) {
    Aborted = true;
    return;
  }
  TGifFrameSource& gif = *source;
  // A GIF frame with no delay of its own takes the previous frame's delay; the first such frame
  // gets 10 ms.
  int lastDelay = kFirstGifDelayMs;
  // The `gif` reference taken before the move still refers to the same source, which frames now
  // holds.
  TFrameSequence frames(std::move(source), 0);  // frames go to the grid's store: none kept here
  LoadComposedFrames(frames, [&](int i, const gfx::TDib&, TIOParamsVals& p) {
    gif.FrameParams(i, p);
    // GIF delays are in hundredths of a second: 5 becomes 50 ms.
    const int delay = p.GifDelayTime > 0 ? p.GifDelayTime * kCentisecond : lastDelay;
    lastDelay = delay;
    const TOXRGB b = p.GifBackgroundColor;
    return TFrameLook{delay, gfx::RGBColor(b.r, b.g, b.b)};
  });
}

void TOrvexMIO::LoadApngFrames(const std::string& fileName) {
  std::unique_ptr<TOXStream> stream = OpenRead(fileName);
  LoadPlainFrames(stream ? TApngFrameSource::Open(std::move(stream)) : nullptr, oxffPNG);
}

void TOrvexMIO::LoadWebPFrames(const std::string& fileName) {
  std::unique_ptr<TOXStream> stream = OpenRead(fileName);
  LoadPlainFrames(stream ? TWebPFrameSource::Open(std::move(stream)) : nullptr, oxffWebP);
}

void TOrvexMIO::LoadJxlFrames(const std::string& fileName) {
  std::unique_ptr<TOXStream> stream = OpenRead(fileName);
  LoadPlainFrames(stream ? TJxlFrameSource::Open(std::move(stream)) : nullptr, oxffJXL);
}

void TOrvexMIO::LoadPlainFrames(std::unique_ptr<TFrameSource> source, TOXFileFormat fileType) {
  Aborted = false;
  if (!grid_) return;
  if (!source) {
    Aborted = true;
    return;
  }
  TFrameSequence frames(std::move(source), 0);  // frames go to the grid's store: none kept here
  LoadComposedFrames(frames, [&](int i, const gfx::TDib& picture, TIOParamsVals& p) {
    p.FileType = fileType;
    p.Width = picture.Width();
    p.Height = picture.Height();
    p.BitsPerSample = 8;
    p.SamplesPerPixel = 3;
    return TFrameLook{PlaybackDelay(frames.Info(i).delayMs), grid_->Background()};
  });
}

void TOrvexMIO::LoadComposedFrames(TFrameSequence& frames, const TFrameRecord& record, int limit,
                                   const std::string& fileName) {
  // A negative limit means every frame the sequence reports.
  const int count = limit >= 0 ? limit : frames.FrameCount();
  // Frames are inserted from the selected entry onward, or from 0 when nothing is selected, one
  // index per frame.
  int index = std::max(grid_->SelectedIndex(), 0);
  gfx::TDib picture;
  TOXMask alpha;
  for (int i = 0; i < count && !Aborted; ++i, ++index) {
    std::string reason;
    const TComposedFrame* composed = frames.Frame(i, reason);
    if (!composed) {
      Aborted = true;
      break;
    }
    TFrameSequence::ToPicture(*composed, picture, alpha);
    TIOParamsVals own;
    // The callback fills a local record; it is copied into the record at `index` once the entry is
    // in the grid.
    const TFrameLook look = record(i, picture, own);
    if (!InsertFrame(index, picture, look.delayMs, look.back)) {
      Aborted = true;
      break;
    }
    // After the first frame, grid storage is reserved for the remaining count - 1 frames of the
    // same size and depth.
    if (i == 0 && count > 1) grid_->ReserveBlocks(picture.Width(), picture.Height(), count - 1, picture.BitsPerPixel());
    TIOParamsVals& p = *params_[size_t(index)];
    p.CopyParams(own);
    p.GifImageIndex = p.TiffImageIndex = index;
    p.FileName = fileName;
    Progress(i, count);
  }
  // Finish runs after a failure too, so frames inserted before it are laid out and shown.
  Finish();
}

void TOrvexMIO::LoadAviFrames(const std::string& fileName) {
  Aborted = false;
  if (!grid_) return;
  std::string reason;
  std::unique_ptr<TOXStream> stream = OpenRead(fileName);
  LoadVideoFrames(stream ? TVideoFrameSource::Open(std::move(stream), reason) : nullptr, fileName);
}

void TOrvexMIO::LoadVideoFrames(std::unique_ptr<TFrameSource> source, const std::string& fileName) {
  Aborted = false;
  if (!grid_) return;
  if (!source) {
    Aborted = true;
    return;
  }
  // The count a film's header states is not trusted for storage: the pictures read are bounded by the budget,
  // and a film that ends sooner ends the load there.
  const int stated = source->FrameCount();
  // A zero-sized canvas counts as one byte, avoiding a division by zero; 1920 x 1080 x 3 is
  // 6,220,800 bytes a frame, so a budget of 622,080,000 bytes allows 100 frames.
  const int64_t frameBytes = std::max<int64_t>(1, int64_t(source->CanvasWidth()) * source->CanvasHeight() * 3);
  const int64_t affordable = std::max<int64_t>(1, VideoBudgetBytes / frameBytes);
  // The smallest of the stated count, the fixed cap and what the budget affords.
  const int limit = int(std::min<int64_t>({stated, kMaxVideoFrames, affordable}));
  TFrameSequence frames(std::move(source), 0);
  // A film's frame time as its stream gives it; one without a rate shows each frame 100 ms.
  const int delay = limit > 0 && frames.Info(0).delayMs > 0 ? frames.Info(0).delayMs : kTinyFrameDelayMs;
  LoadComposedFrames(
      frames,
      [&](int, const gfx::TDib& picture, TIOParamsVals& p) {
        p.FileType = oxffVideo;
        p.Width = picture.Width();
        p.Height = picture.Height();
        p.BitsPerSample = 8;
        p.SamplesPerPixel = 3;
        // The DPI is set to the screen's values.
        p.DpiX = p.ScreenDpiX;
        p.DpiY = p.ScreenDpiY;
        p.FreeColorMap();
        return TFrameLook{delay, grid_->Background()};
      },
      std::max(limit, 0), fileName);
}

void TOrvexMIO::LoadTiffPages(const std::string& fileName) {
  Aborted = false;
  std::unique_ptr<TOXStream> stream = OpenRead(fileName);
  if (!stream) {
    Aborted = true;
    return;
  }
  LoadTiffPages(*stream);
}

void TOrvexMIO::LoadTiffPages(TOXStream& stream) {
  Aborted = false;
  if (!grid_) return;
  // Every page is read from the same start position, and TiffImageIndex selects the page.
  const int64_t start = stream.Position();
  const int count = TIFFGetPageCount(stream);
  int index = std::max(grid_->SelectedIndex(), 0);
  gfx::TDib picture;
  TOrvexIO io;
  io.SetAttachedBitmap(&picture);
  for (int i = 0; i < count && !Aborted; ++i, ++index) {
    stream.SetPosition(start);
    io.Params.TiffImageIndex = i;
    io.LoadFromStreamFormat(stream, oxffTIFF);
    // An empty picture counts as a failed page, just as an aborted read does.
    if (io.Aborted || picture.Empty() || !InsertFrame(index, picture, kTiffPageDelayMs, grid_->Background())) {
      Aborted = true;
      break;
    }
    TIOParamsVals& p = *params_[size_t(index)];
    p.CopyParams(io.Params);
    p.FileType = oxffTIFF;
    p.GifImageIndex = p.TiffImageIndex = index;
    // TIFF pages keep no file name, unlike the composed frames, which record it.
    p.FileName.clear();
    Progress(i, count);
  }
  Finish();
}

bool TOrvexMIO::ShowParamsDialog(int index, int pages) {
  TIOParamsVals* record = FrameParams(index);
  if (!grid_ || !record || !grid_->Image()) return false;
  // The dialog works on a copy, so the grid's picture is left as it was.
  gfx::TDib preview = *grid_->Image();
  TOrvexIO io;
  io.SetAttachedBitmap(&preview);
  io.Params.CopyParams(*record);
  io.MsgLanguage = MsgLanguage;
  io.PreviewsParams = PreviewsParams;
  io.PreviewFont = PreviewFont;
  const bool ok = io.ShowParamsDialog(pages);
  // The record changes only when the dialog is accepted; Renumber runs either way and puts back
  // position-based indices.
  if (ok) record->CopyParams(io.Params);
  Renumber();
  grid_->UpdateLayout();
  grid_->NotifyImageChange();
  return ok;
}

}  // namespace ox
