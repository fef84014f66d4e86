// TfPreviews: the preview of the visible part, the pages' operations, the FFT page, the user filter files,
// "<<", OK and ShowEffectsDialog.
#include <QMessageBox>
#include <QProgressBar>
#include <QTabWidget>
#include <algorithm>

#include "imaging/dialogs/oxpreviews.h"
#include "imaging/model/Rounding.h"
#include "imaging/proc/oxeffects.h"
#include "imaging/proc/oxfft.h"
#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxproc.h"
#include "imaging/proc/oxresample.h"
#include "imaging/view/HistogramBox.h"
#include "imaging/view/Orvex.h"

namespace ox {

namespace {
// The longer side of the picture the preview's spectrum is built from.
constexpr int kThumbnailSide = 128;
// The two colours handed to Threshold on the Equalization page.
constexpr gfx::TColor kBlack = 0x000000, kWhite = 0xFFFFFF;
}  // namespace

// Only Ok raises useCallerProgress_ around its ApplyPage, so only OK's work reports to the
// caller's handler; previews and "<<" run the operations with an empty handler.
TProcProgress TfPreviews::OpProgress() const { return useCallerProgress_ ? options_.Progress : TProcProgress{}; }

// Reapplies the active page to the stored unprocessed visible part. Unlike RefreshPreview, it does
// not redraw that part from the source view. It does nothing until the dialog has been activated.
void TfPreviews::ShowPreview() {
  if (!activated_) return;
  result_->BeginUpdateBlock();
  result_->Picture() = previewBase_;
  ApplyPage(*result_);
  result_->EndUpdateBlock();
  result_->HolderImageChanged();
  result_->update();
}

void TfPreviews::RefreshPreview() {
  if (!activated_) return;
  result_->BeginUpdateBlock();
  const TOXViewGeometry g = source_->Geometry();
  // The base takes the size of the area the source view draws. std::max clamps a negative DrawW or
  // DrawH to 0, which leaves the base empty and skips the drawing.
  previewBase_ = gfx::TDib(std::max(0, g.DrawW), std::max(0, g.DrawH), gfx::TPixelFormat::pf24bit);
  if (!previewBase_.Empty()) {
    // The background is filled first, so any part of the drawn area the picture does not cover
    // shows the component's background colour.
    previewBase_.Canvas().Brush.Color = options_.Background;
    previewBase_.Canvas().FillRect({0, 0, previewBase_.Width(), previewBase_.Height()});
    source_->DrawVisibleTo(previewBase_.Canvas());
  }
  // The result view gets a copy, and only that copy is processed; previewBase_ stays unprocessed
  // for ShowPreview and the Equalization histogram.
  result_->Picture() = previewBase_;
  // Only the FFT page reads the spectrum: building it for the other pages would cost a pass over the source.
  if (ActivePage() == ppFFT) BuildThumbnailFT();
  ApplyPage(*result_);
  result_->EndUpdateBlock();
  result_->HolderImageChanged();
  result_->update();
  // The histogram is updated after the preview, and only while the Equalization page is active.
  if (ActivePage() == ppEqualization) histogram_->Update();
}

void TfPreviews::BuildThumbnailFT() {
  if (!ft_) {
    ft_ = std::make_unique<TOXFtImage>();
    // The spectrum object is made once, on first use; its progress is clamped to 0..100 for the
    // FFT page's bar.
    ft_->Progress = [this](int percent) { fftProgress_->setValue(std::clamp(percent, 0, 100)); };
  }
  const gfx::TDib& pic = source_->Picture();
  const int w = pic.Width(), h = pic.Height();
  if (w <= 0 || h <= 0) return;
  // At least one pixel either way, however thin the picture.
  const int tw = w >= h ? kThumbnailSide : std::max(1, w * kThumbnailSide / h);
  const int th = w >= h ? std::max(1, h * kThumbnailSide / w) : kThumbnailSide;
  gfx::TDib thumb;
  // If the resampling fails, ft_ keeps the spectrum it had, or none; ApplyFft's preview then
  // leaves the picture unchanged when the mode is ModeNone.
  if (FastLinear24(pic, thumb, tw, th)) ft_->BuildFT(thumb, values_.FftGray ? TOXFtImage::ModeGray : TOXFtImage::ModeColour);
  fftProgress_->setValue(0);
}

bool TfPreviews::ApplyPage(TOrvex& view) {
  gfx::TDib& dib = view.Picture();
  const int tag = ActivePage();
  // An empty or non-24-bit picture is left as it is and counts as applied; only the FFT page can
  // return false.
  if (dib.Empty() || dib.PixelFormat() != gfx::TPixelFormat::pf24bit) return true;
  const TProcProgress progress = OpProgress();
  const gfx::TRect all = WholeOf(dib);
  const TPreviewValues& v = values_;
  // Geometric values are source pixels; the preview shows the source at its zoom and scroll position.
  const bool preview = &view == result_;
  const TOXViewGeometry g = source_->Geometry();
  const double z = g.ZoomPercent / 100;
  // For the preview, source pixels go through the zoom and scroll: at 200% with ScrollX 50, x 100
  // maps to 100*2-50 = 150, and a width of 30 maps to 60.
  auto mx = [&](int x) { return preview ? int(Trunc(x * z - g.ScrollX)) : x; };
  auto my = [&](int y) { return preview ? int(Trunc(y * z - g.ScrollY)) : y; };
  auto len = [&](int l) { return preview ? int(Trunc(l * z)) : l; };
  // Both routines take exclusive end coordinates.
  const int x2 = dib.Width(), y2 = dib.Height();
  switch (tag) {
    case ppContrast:
      Contrast(dib, all, v.Contrast, v.Mean.r, v.Mean.g, v.Mean.b, nullptr, progress);
      // Brightness is one amount added to all three channels, after the contrast around the mean
      // colour.
      AddRGB(dib, all, v.Brightness, v.Brightness, v.Brightness, nullptr, progress);
      break;
    case ppHSL: AdjustHSL(dib, all, v.HslHue, v.HslSat, v.HslLum, nullptr, progress); break;
    case ppRGB: AddRGB(dib, all, v.Red, v.Green, v.Blue, nullptr, progress); break;
    case ppUserFilter: ApplyFilter(dib, all, v.Filter, nullptr, progress); break;
    case ppHSV: AdjustHSV(dib, all, v.HsvHue, v.HsvSat, v.HsvVal, nullptr, progress); break;
    case ppEqualization:
      // The order is threshold, then level stretch, then the optional equalization, each working
      // on the previous step's output.
      Threshold(dib, all, v.ThresholdLow, v.ThresholdHigh, kBlack, kWhite, nullptr, progress);
      StretchLevels(dib, all, v.LevelsLow, v.LevelsHigh, nullptr, progress);
      if (v.Equalize) Equalize(dib, all, nullptr, progress);
      break;
    case ppBumpMap:
      BumpMap(dib, 0, 0, x2, y2, mx(v.LightLeft), my(v.LightTop), len(v.LightWidth), len(v.LightHeight),
              v.LightColour, v.SourcePercent, progress);
      break;
    case ppLens:
      Lens(dib, mx(v.LensLeft), my(v.LensTop), len(v.LensWidth), len(v.LensHeight), v.Refraction, progress);
      break;
    // Amplitude and wave length scale with the zoom; the phase does not.
    case ppWave: Wave(dib, len(v.Amplitude), len(v.WaveLength), v.Phase, v.Reflective, progress); break;
    case ppMorph: MorphFilter(dib, v.WindowSize, v.MorphKind, 0, 0, x2, y2, progress); break;
    case ppRotate:
      // Flips come before the rotation; the corners the rotation uncovers take the view's
      // background, resolved through its colour system.
      if (v.FlipH) Flip(dib, 0);
      if (v.FlipV) Flip(dib, 1);
      if (v.Angle != 0) Rotate(dib, v.Angle, true, view.System().ResolveColor(view.Background()), progress);
      break;
    case ppFFT:
      // A refused FFT returns before the shown state is recorded, so the picture counts as
      // unchanged.
      if (!ApplyFft(view, preview)) return false;
      break;
    default: break;
  }
  // Only a preview records what it shows; ValuesChanged compares against shown_ to skip
  // recomputing identical values, and previews_ counts these runs.
  if (preview) {
    shownPage_ = tag;
    shown_ = values_;
    shownValid_ = true;
    ++previews_;
  }
  SetSourceInteraction();
  return true;
}

// The preview works on the thumbnail's spectrum. It saves a copy, clears the zone selected in the
// spectrum view, renders the spectrum and its inverse, then restores the copy, so cleared zones do
// not pile up from one preview to the next.
bool TfPreviews::ApplyFft(TOrvex& view, bool preview) {
  if (!ft_) BuildThumbnailFT();
  const int mode = values_.FftGray ? TOXFtImage::ModeGray : TOXFtImage::ModeColour;
  if (preview) {
    if (ft_->Mode() == TOXFtImage::ModeNone) return true;
    TOXFtImage kept;
    kept.Assign(*ft_);
    if (spectrum_->HasSelection())
      ft_->ClearZone(spectrum_->SelX1(), spectrum_->SelY1(), spectrum_->SelX2(), spectrum_->SelY2());
    // Drawn here rather than through the component's DrawSpectrum, which leaves an empty view empty.
    ft_->RenderSpectrum(spectrum_->Picture());
    spectrum_->HolderImageChanged();
    spectrum_->ZoomToFit();
    ft_->RenderInverse(view.Picture());
    fftProgress_->setValue(0);
    ft_->Assign(kept);
    return true;
  }
  // OK and "<<" rebuild the spectrum from the full source. The selection was made on the thumbnail
  // spectrum, so it is scaled by the ratio of sizes: 128 to 512 gives r = 4, and a selection
  // 10..20 becomes 40..80. The oldSize check keeps this from dividing by zero.
  const int oldSize = ft_->Size();
  if (!ft_->BuildFT(source_->Picture(), mode)) return false;
  if (spectrum_->HasSelection() && oldSize > 0) {
    const double r = double(ft_->Size()) / oldSize;
    // ClearZone clamps the scaled rectangle into the spectrum.
    ft_->ClearZone(int(Trunc(spectrum_->SelX1() * r)), int(Trunc(spectrum_->SelY1() * r)),
                   int(Trunc(spectrum_->SelX2() * r)), int(Trunc(spectrum_->SelY2() * r)));
  }
  // The selection is in the old spectrum's coordinates, so it is cleared once it has been used.
  spectrum_->ClearSelection();
  const bool done = ft_->RenderInverse(view.Picture());
  fftProgress_->setValue(0);
  return done;
}

void TfPreviews::CopyToSource() {
  // A refused page leaves the source untouched and only reports why.
  if (!ApplyPage(*source_)) {
    TellRefused();
    return;
  }
  source_->HolderImageChanged();
  // The preview is rebuilt from the changed source both before and after ResetPages.
  RefreshPreview();
  ResetPages();
  RefreshPreview();
}

void TfPreviews::TellRefused() {
  const gfx::TDib& pic = source_->Picture();
  // If the picture's longer side exceeds kMaxSize, the message names the size limit; otherwise the
  // refusal is put down to memory.
  const QString text =
      std::max(pic.Width(), pic.Height()) > TOXFtImage::kMaxSize
          ? QString("The frequency-domain image takes pictures up to %1 pixels a side; this one is %2 x %3.")
                .arg(TOXFtImage::kMaxSize).arg(pic.Width()).arg(pic.Height())
          : QString("There is not enough memory for the frequency-domain image of this picture.");
  // A caller's OnRefused replaces the warning box, for example in tests.
  if (options_.OnRefused)
    options_.OnRefused(*this, text);
  else
    QMessageBox::warning(this, windowTitle(), text);
}

// Only OK hands progress to the caller. A refused page returns before accept(), so the dialog
// stays open with the picture unchanged.
void TfPreviews::Ok() {
  useCallerProgress_ = true;
  const bool applied = ApplyPage(*source_);
  useCallerProgress_ = false;
  // Refused before the dialog closes, so that its caller records no undo step for an unchanged picture.
  if (!applied) {
    TellRefused();
    return;
  }
  source_->UpdateLayout();
  accept();
}

bool TfPreviews::LoadFilter(const QString& path) {
  TUserFilter kernel;
  // On failure, the current kernel and the controls stay as they are.
  if (!LoadUserFilter(path.toLocal8Bit().constData(), kernel)) return false;
  values_.Filter = kernel;
  // Writes the new kernel into the active page's controls, then refreshes the preview if the lock
  // is down and the values differ.
  FillPage();
  ValuesChanged();
  return true;
}

bool TfPreviews::SaveFilter(const QString& path) const {
  return SaveUserFilter(path.toLocal8Bit().constData(), values_.Filter);
}

bool ShowEffectsDialog(TOrvexProc& proc, int pages, const TEffectsDialogOptions& options, QWidget* parent) {
  gfx::TDib* target = proc.Target();
  // The target must exist, be non-empty and be at least 2 pixels on one side: 1 x 5 passes, 1 x 1
  // is refused.
  if (!target || target->Empty() || (target->Width() < 2 && target->Height() < 2)) return false;
  // A two-colour picture is adjusted as a colour one (as the other colour commands do): the dialog works on a
  // 24-bit copy, and OK makes the picture 24-bit, within the one undo step.
  const bool widen = target->PixelFormat() != gfx::TPixelFormat::pf24bit;
  gfx::TDib wide;
  if (widen) {
    wide = *target;
    wide.SetPixelFormat(gfx::TPixelFormat::pf24bit);
  }
  int x1, y1, x2, y2;
  TOXMask* mask = nullptr;
  proc.GetRegion(x1, y1, x2, y2, mask);
  // The mask is used only when it is non-empty and the attached view holds a selection; otherwise
  // the result is drawn back as a rectangle.
  const bool masked = mask && !mask->IsEmpty() && proc.AttachedOrvex() && proc.AttachedOrvex()->HolderHasSelection();
  const gfx::TDib box = CopyBox(widen ? wide : *target, {x1, y1, x2, y2});
  if (box.Empty()) return false;
  // The copy always takes the language and background from the component. It takes the view's
  // colour transform only if the caller gave none, and by default its progress goes to the
  // component's OnProgress.
  TEffectsDialogOptions o = options;
  o.Language = TMsgLanguage(proc.MsgLanguage);
  o.Background = proc.Background();
  if (const auto* view = dynamic_cast<const TOrvexView*>(proc.AttachedOrvex()); view && !o.Colour)
    o.Colour = view->ColourTransform();
  // The lambda captures proc by reference; it is used only while the dialog below exists, inside
  // this call.
  if (!o.Progress) o.Progress = [&proc](int percent) {
    if (proc.OnProgress) proc.OnProgress(&proc, percent);
  };
  TfPreviews dialog(box, pages, o, parent);
  if (o.OnPreview) o.OnPreview(dialog);
  const int result = o.Run ? o.Run(dialog) : dialog.exec();
  // On Cancel, nothing in the target changes, not even its pixel format.
  if (result != QDialog::Accepted) return false;
  // The undo state is saved before the target is widened or drawn on, so all of OK's changes fall
  // in one step.
  if (proc.AutoUndo) proc.SaveUndoCaptioned("Previews");
  if (widen) *target = std::move(wide);
  const gfx::TDib& edited = dialog.SourceView()->Picture();
  if (!masked) {
    // Rotation can change the edited picture's size; the target takes that size before the picture
    // is drawn at x1, y1.
    if (target->Width() != edited.Width() || target->Height() != edited.Height())
      target->SetSize(edited.Width(), edited.Height());
    target->Canvas().Draw(x1, y1, edited);
  } else {
    // With a selection, the mask copies the edited pixels into the target.
    mask->CopyMasked(*target, edited, true, false);
  }
  proc.Changed();
  return true;
}

}  // namespace ox
