// TMainFrm's lossless JPEG saving: quarter turns and flips of an opened JPEG written by turning its blocks.
#include <QStatusBar>

#include "app/NP.h"
#include "imaging/view/Orvex.h"

namespace app {

namespace {
// How long the status bar tells how a save was made.
constexpr int kSaveNoticeMs = 6000;
}  // namespace

void TMainFrm::TrackOpenedTurn() {
  const ox::TOrvexIO& io = Orvex->IOComponent();
  losslessTurn_.reset();
  if (io.Params.FileType == ox::oxffJPEG && !io.Partial && ox::LosslessJpegTurnsBuilt())
    losslessTurn_ = ox::TurnOfOrientation(io.OrientedFrom);
}

void TMainFrm::TurnCommand(ox::TJpegTurn turn, const std::function<void()>& work) {
  const std::optional<ox::TJpegTurn> before = losslessTurn_;
  const int w = Orvex->Picture().Width(), h = Orvex->Picture().Height();
  turning_ = true;
  Busy(work);
  turning_ = false;
  // A selection limits a turn to its box: only a turn of the whole picture is a turn of the file's blocks.
  const bool wholeTurned = turn == ox::TJpegTurn::FlipH || turn == ox::TJpegTurn::FlipV || turn == ox::TJpegTurn::Rotate180
                               ? Orvex->Picture().Width() == w && Orvex->Picture().Height() == h
                               : Orvex->Picture().Width() == h && Orvex->Picture().Height() == w;
  if (before && wholeTurned && !Orvex->HasSelection()) losslessTurn_ = ox::ComposeTurns(*before, turn);
  else losslessTurn_.reset();
}

bool TMainFrm::SaveLosslessly() {
  if (!losslessTurn_ || !partialFile_.empty() || currentFile_.empty()) return false;
  if (ox::SaveFormatOfExtension(ox::LowerExtension(currentFile_)) != ox::oxffJPEG) return false;
  std::string why;
  if (!ox::TurnJpegLosslessly(currentFile_, currentFile_, *losslessTurn_, why)) {
    statusBar()->showMessage(QString::fromStdString("Saved by encoding the picture anew (" + why + ")"), kSaveNoticeMs);
    return false;
  }
  // The file's blocks now lie as the picture is shown, and its EXIF block says so.
  losslessTurn_ = ox::TJpegTurn::None;
  ImageModified = false;
  statusBar()->showMessage("Saved without encoding the picture anew: no quality lost", kSaveNoticeMs);
  return true;
}

}  // namespace app
