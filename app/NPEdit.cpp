// The main window's picture commands: saving, the Edit menu and the Image menu.
#include <QAction>
#include <QMenu>

#include "app/AppContext.h"
#include "app/NP.h"
#include "imaging/io/oxparamspages.h"
#include "imaging/dialogs/oxpreviews.h"
#include "imaging/proc/oxresample.h"
#include "imaging/view/Orvex.h"

namespace app {

std::string TMainFrm::WritePicture(const std::string& path) {
  Orvex->IOComponent().Partial = false;
  return RunIO([&] { Orvex->SaveToFile(path); },
               "Cannot save \"" + path + "\": this format cannot hold the picture, or the file cannot be written.");
}

bool TMainFrm::SaveItemClick() {
  if (currentFile_.empty()) {
    SaveAsItemClick();
    return !ImageModified;
  }
  if (!partialFile_.empty() && partialFile_ == currentFile_) {
    const std::string name = currentFile_.substr(currentFile_.find_last_of('/') + 1);
    if (setup_.services.ui->MessageBox("Vantrel",
                                       "\"" + name + "\" was read only in part. Replace the file with the part "
                                       "shown?",
                                       platform::TMsgButtons::YesNo,
                                       platform::TMsgKind::Warning) != platform::TMsgAnswer::Yes)
      return false;
  }
  if (picturesInFile_ > 1) {
    const std::string name = currentFile_.substr(currentFile_.find_last_of('/') + 1);
    if (setup_.services.ui->MessageBox("Vantrel",
                                       "\"" + name + "\" holds " + std::to_string(picturesInFile_) +
                                           " pictures. Replace the file with the one shown?",
                                       platform::TMsgButtons::YesNo,
                                       platform::TMsgKind::Warning) != platform::TMsgAnswer::Yes)
      return false;
  }
  if (SaveLosslessly()) return true;
  const std::string error = WritePicture(currentFile_);
  if (!error.empty()) {
    ReportError(error);
    return false;
  }
  ImageModified = false;
  partialFile_.clear();
  // The file now holds the one picture shown.
  picturesInFile_ = pageCount_ = 0;
  DropFrames();
  losslessTurn_.reset();
  return true;
}

// The format's options (JPEG quality, TIFF compression, ...) in the parameters dialog, with the result and
// its size, before the file is written; Cancel there cancels the save. Formats without options, and a
// program without the dialog, go on at once.
bool TMainFrm::AskSaveOptions(const std::string& path) {
  const int page = ox::PageOfExtension(ox::LowerExtension(path));
  if (page < 0 || !ox::ParamsDialogHook) return true;
  ox::TOrvexIO& io = Orvex->IOComponent();
  io.PreviewsParams |= ox::ioppDefaultLockPreview;
  return io.ShowParamsDialog(ox::kPageFlag[page]);
}

// The saved file becomes the current one, as in every editor, so that a later "Save..." never writes to
// the file the user has left.
void TMainFrm::SaveAsItemClick() {
  SaveOrvexDlg->FileName = currentFile_;
  SaveOrvexDlg->AskOverwrite = Options().AskToOverwriteFileForSaveDialog;
  SaveOrvexDlg->ExOptions = ox::sdShowAdvanced | (Options().PreviewButtonInSaveDialog ? ox::sdShowPreview : 0);
  if (!ExecuteInPlace(*SaveOrvexDlg, "Save")) return;
  const std::string path = AbsolutePath(SaveOrvexDlg->FileName);
  // Options confirmed with the dialog's Advanced button for this very format are not asked again.
  if (!SaveOrvexDlg->AdvancedConfirmed() && !AskSaveOptions(path)) return;
  const std::string error = WritePicture(path);
  if (!error.empty()) {
    ReportError(error);
    return;
  }
  UpdateCaptions(path);
  AddToRecent();
  ImageModified = false;
  partialFile_.clear();
}

void TMainFrm::BuildEditMenu(QMenu* menu) {
  auto proc = [this](void (ox::TOrvexProc::*op)()) {
    return [this, op] { Busy([this, op] { (Orvex->ProcComponent().*op)(); }); };
  };
  AddItem(menu, "UndoItem", "Undo", Qt::CTRL | Qt::Key_Z, proc(&ox::TOrvexProc::Undo));
  AddItem(menu, "RedoItem", "Redo", Qt::CTRL | Qt::Key_Y, proc(&ox::TOrvexProc::Redo));
  AddItem(menu, "ClearUndoItem", "Clear Undo", {}, [this] {
    Orvex->ProcComponent().ClearUndo();
    RefreshUndoItems();
  });
  connect(menu, &QMenu::aboutToShow, this, [this] { RefreshUndoItems(); });
  menu->addSeparator();
  AddItem(menu, "CutItem", "Cut", Qt::CTRL | Qt::Key_X, proc(&ox::TOrvexProc::SelCutToClip));
  AddItem(menu, "CopyItem", "Copy", Qt::CTRL | Qt::Key_C, proc(&ox::TOrvexProc::CopyToClipboard));
  AddItem(menu, "PasteItem", "Paste", Qt::CTRL | Qt::Key_V, proc(&ox::TOrvexProc::PasteFromClipboard));
  menu->addSeparator();
  QMenu* sel = menu->addMenu("Selected Object");
  AddItem(sel, "SelCopyToClipItem", "Copy", Qt::CTRL | Qt::ALT | Qt::Key_C, proc(&ox::TOrvexProc::CopySelToClip));
  AddItem(sel, "PasteInSelItem", "Paste", Qt::CTRL | Qt::ALT | Qt::Key_V,
          proc(&ox::TOrvexProc::PasteIntoSelection));
  AddItem(sel, "ClearSelItem", "Clear", Qt::CTRL | Qt::ALT | Qt::Key_D, proc(&ox::TOrvexProc::ClearSel));
  AddItem(sel, "CropSelItem", "Crop", Qt::CTRL | Qt::ALT | Qt::Key_S, proc(&ox::TOrvexProc::CropSel));
}

void TMainFrm::FitAfterTurn() {
  if (QAction* a = Item("AutoResizeItem"); a && a->isChecked()) Orvex->ZoomToFit();
}

void TMainFrm::BuildImageMenu(QMenu* menu) {
  auto p = [this]() -> ox::TOrvexProc& { return Orvex->ProcComponent(); };
  // The turning commands (and Change Size) fit the picture again afterwards when AutoResize is on.
  auto op = [this](std::function<void()> work, bool turns = false) {
    return [this, work = std::move(work), turns] {
      Busy(work);
      if (turns) FitAfterTurn();
    };
  };
  // Quarter turns and flips of a JPEG can be saved by turning its blocks, without a new encoding.
  auto turn = [this](ox::TJpegTurn t, std::function<void()> work) {
    return [this, t, work = std::move(work)] {
      TurnCommand(t, work);
      FitAfterTurn();
    };
  };
  AddItem(menu, "RotateLeftItem", "Rotate Left", Qt::Key_L, turn(ox::TJpegTurn::Rotate270, [p] { p().Rotate(90, true); }));
  AddItem(menu, "RotateRightItem", "Rotate Right", Qt::Key_R, turn(ox::TJpegTurn::Rotate90, [p] { p().Rotate(-90, true); }));
  // V belongs to the thumbnails window once that exists; until then it flips.
  // V belongs to "Thumbnails", which comes first in the menus.
  AddItem(menu, "VerticalItem", "Vertical Flip", {}, turn(ox::TJpegTurn::FlipV, [p] { p().Flip(1); }));
  AddItem(menu, "HorizomtalItem", "Horizontal Flip", Qt::Key_H, turn(ox::TJpegTurn::FlipH, [p] { p().Flip(0); }));
  AddItem(menu, "RotateItem", "Custom/Fine Rotate...", Qt::CTRL | Qt::Key_U, [this] { RotateItemClick(); });
  AddItem(menu, "ChangeSizeItem", "Change Size...", Qt::CTRL | Qt::Key_R, [this] { ChangeSizeItemClick(); });
  menu->addSeparator();
  AddItem(menu, "GrayItem", "Gray", Qt::Key_G, op([p] { p().ConvertToGray(); }));
  AddItem(menu, "NegativeItem", "Negative", Qt::Key_N, op([p] { p().Negative(); }));
  // Both commands open the same dialog; its title says which one the user chose.
  auto effects = [this, p](int pages, const char* title) {
    return [this, p, pages, title] {
      ox::TEffectsDialogOptions o;
      o.Caption = title;
      ox::ShowEffectsDialog(p(), pages, o, this);
    };
  };
  AddItem(menu, "ColorCorItem", "Color Adjust...", Qt::SHIFT | Qt::Key_G, effects(ox::kColourPages, "Color Adjust"));
  AddItem(menu, "EdgeItem", "Edge", {}, op([p] { p().EdgeDetect(7, 0, true, 0.9, 0.99); }));
  AddItem(menu, "HistogramItem", "Histogram...", Qt::SHIFT | Qt::Key_H, [this] { HistogramItemClick(); });
  menu->addSeparator();
  AddItem(menu, "CenterItem", "By Center", {}, [this] { Orvex->SetCenter(!Orvex->Center()); }, 1);
  AddItem(menu, "WidthItem", "Width", Qt::Key_W, [this] { Orvex->ZoomToFit(); });
  AddItem(menu, "AutoResizeItem", "AutoResize", {}, {}, 1);
  menu->addSeparator();
  AddItem(menu, "ClearItem", "Clear", Qt::CTRL | Qt::Key_Delete, op([p] { p().Clear(); }));
  AddItem(menu, "EffectsItem", "Effects...", Qt::Key_E, effects(ox::kEffectsPages, "Effects"));
}

// Non-numeric text counts as 0; only a positive size changes the picture: its canvas without a filter,
// the picture resampled with one.
void TMainFrm::ChangeSizeItemClick() {
  if (!setup_.context) return;
  const auto size = setup_.context->AskNewSize(Orvex->Picture().Width(), Orvex->Picture().Height());
  if (!size || size->width <= 0 || size->height <= 0) return;
  Busy([&] {
    if (size->filter > ox::rfNone && size->filter <= ox::rfMitchell)
      Orvex->ProcComponent().Resample(size->width, size->height, ox::TResampleFilter(size->filter));
    else
      Orvex->ProcComponent().ImageResize(size->width, size->height);
  });
  FitAfterTurn();
}

void TMainFrm::RotateItemClick() {
  if (!setup_.context) return;
  if (const auto turn = setup_.context->AskTurn(Orvex->Picture(), Orvex->Background())) {
    Busy([&] { Orvex->ProcComponent().Rotate(turn->angle, turn->smoothing); });
    // A turn by any angle but a quarter makes the picture larger.
    FitAfterTurn();
  }
}

void TMainFrm::HistogramItemClick() {
  if (setup_.context) setup_.context->ShowHistogram(Orvex);
}

}  // namespace app
