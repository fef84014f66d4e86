// The main window's moving pictures: an animated GIF played in place with View > "Animation", and the pages
// of a multi-page TIFF stepped with Ctrl+Page Down and Ctrl+Page Up.
#include <QAction>
#include <QMenu>
#include <algorithm>
#include <chrono>
#include <string_view>

#include "app/NP.h"
#include "imaging/io/oxframes.h"
#include "imaging/io/TIFFFilt.h"
#include "imaging/io/oxmodernformats.h"
#include "imaging/view/Orvex.h"

namespace app {

namespace {

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

int TiffPages(const std::string& path) {
  try {
    ox::TOXFileStream stream(path, ox::fmOpenRead);
    return ox::TIFFGetPageCount(stream);
  } catch (...) {
    return 0;
  }
}

}  // namespace

void TMainFrm::BuildAnimationItems(QMenu* view) {
  QMenu* menu = view->addMenu("Animation");
  AddItem(menu, "PlayPauseItem", "Play/Pause", Qt::Key_K, [this] { PlayPauseItemClick(); });
  AddItem(menu, "NextFrameItem", "Next Frame", Qt::Key_Period, [this] { FrameStepItemClick(+1); });
  AddItem(menu, "PrevFrameItem", "Previous Frame", Qt::Key_Comma, [this] { FrameStepItemClick(-1); });
  menu->addSeparator();
  AddItem(menu, "NextPageItem", "Next Page", Qt::CTRL | Qt::Key_PageDown, [this] { PageStepItemClick(+1); });
  AddItem(menu, "PrevPageItem", "Previous Page", Qt::CTRL | Qt::Key_PageUp, [this] { PageStepItemClick(-1); });
  frameTimer_.setSingleShot(true);
  connect(&frameTimer_, &QTimer::timeout, this, [this] { FrameTimerTick(); });
  RefreshAnimationItems();
}

// Disabled items leave their keys to the view.
void TMainFrm::RefreshAnimationItems() {
  for (const char* name : {"PlayPauseItem", "NextFrameItem", "PrevFrameItem"})
    if (QAction* a = Item(name)) a->setEnabled(player_ != nullptr);
  for (const char* name : {"NextPageItem", "PrevPageItem"})
    if (QAction* a = Item(name)) a->setEnabled(pageCount_ > 1);
}

void TMainFrm::OpenFrames() {
  DropFrames();
  pageIndex_ = pageCount_ = picturesInFile_ = 0;
  ox::TOrvexIO& io = Orvex->IOComponent();
  const ox::TOXFileFormat type = io.Params.FileType;
  const bool animated = type == ox::oxffGIF || type == ox::oxffPNG || type == ox::oxffVideo ||
                        ((type == ox::oxffWebP || type == ox::oxffJXL) && ox::FrameCountOf(io.Params) > 1);
  if (!io.Aborted && animated) {
    if (auto source = ox::OpenFrameSource(currentFile_)) {
      picturesInFile_ = source->FrameCount();
      player_ = std::make_unique<TFramePlayer>(std::make_unique<ox::TFrameSequence>(std::move(source)),
                                               FrameClock ? FrameClock : SteadyMs);
      ShowPlayerFrame();
      if (player_) {
        player_->Play();
        frameTimer_.start(int(player_->MsToNextFrame()));
      }
    }
  } else if (type == ox::oxffTIFF) {
    const int pages = TiffPages(currentFile_);
    if (pages > 1) {
      pageCount_ = picturesInFile_ = pages;
      pageIndex_ = std::clamp(io.Params.TiffImageIndex, 0, pages - 1);
    }
  }
  RefreshAnimationItems();
}

void TMainFrm::DropFrames() {
  frameTimer_.stop();
  player_.reset();
  RefreshAnimationItems();
}

// The frame goes into the view as a picture of its own, without the change notice an edit sends.
void TMainFrm::ShowPlayerFrame() {
  std::string reason;
  const ox::TComposedFrame* frame = player_->ShownFrame(reason);
  if (!frame) {
    // What is on screen stays, as a still picture.
    DropFrames();
    return;
  }
  showingFrame_ = true;
  ox::TFrameSequence::ToPicture(*frame, Orvex->Picture(), *Orvex->AlphaMask());
  // A save writes the whole canvas, not the first frame's place in it, with any colours its frames had.
  ox::TIOParamsVals& params = Orvex->IOComponent().Params;
  params.GifLeft = params.GifTop = 0;
  params.BitsPerSample = 8;
  params.SamplesPerPixel = 3;
  params.Width = frame->width;
  params.Height = frame->height;
  Orvex->UpdateLayout();
  Orvex->update();
  shownStamp_ = ShownStamp();
  showingFrame_ = false;
}

// Asked only at a change notice while a film is shown, whose frames are small.
uint64_t TMainFrm::ShownStamp() {
  gfx::TDib& dib = Orvex->Picture();
  const ox::TOXMask& mask = *Orvex->AlphaMask();
  const size_t pixels = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(dib.Bits()), size_t(dib.RowLength()) * size_t(dib.Height())));
  const size_t alpha = std::hash<std::string_view>{}(
      std::string_view(reinterpret_cast<const char*>(mask.Data.data()), mask.Data.size()));
  return uint64_t(pixels) * 31 + alpha + uint64_t(dib.Width()) * 7 + uint64_t(dib.Height());
}

void TMainFrm::FrameTimerTick() {
  if (!player_) return;
  if (player_->Advance()) ShowPlayerFrame();
  if (player_ && player_->Playing()) frameTimer_.start(int(player_->MsToNextFrame()));
}

void TMainFrm::PlayPauseItemClick() {
  if (!player_) return;
  if (player_->Playing()) {
    player_->Pause();
    frameTimer_.stop();
  } else {
    player_->Play();
    frameTimer_.start(int(player_->MsToNextFrame()));
  }
}

void TMainFrm::FrameStepItemClick(int delta) {
  if (!player_) return;
  frameTimer_.stop();
  player_->Step(delta);
  ShowPlayerFrame();
}

void TMainFrm::PageStepItemClick(int delta) {
  if (pageCount_ < 2) return;
  const int target = pageIndex_ + delta;
  if (target < 0 || target >= pageCount_) {
    StepPicture(delta > 0 ? TFolderStep::Next : TFolderStep::Previous);
    return;
  }
  if (!ConfirmReplace()) return;
  ox::TIOParamsVals& params = Orvex->IOComponent().Params;
  params.TiffImageIndex = target;
  OpenFile(currentFile_, osLoad | osFit | osClearModified);
  // The next file opened starts at its first page.
  params.TiffImageIndex = 0;
}

}  // namespace app
