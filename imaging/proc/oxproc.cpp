// TOrvexProc: attachment, undo snapshots, the selection rule and the clipboard exchange.
#include "imaging/proc/oxproc.h"

#include <algorithm>
#include <cstring>

#include "imaging/proc/oxalphafollow.h"
#include "imaging/proc/oxclipdib.h"
#include "imaging/proc/oxgeometry.h"
#include "imaging/proc/oxprocregion.h"
#include "platform/gfx/Canvas.h"

namespace ox {

// Clips r to the picture and returns on an empty overlap. 24-bit pictures get the blue, green and
// red bytes written directly; other formats go pixel by pixel through SetPixelColor.
void FillDibRect(gfx::TDib& dib, const gfx::TRect& r, gfx::TColor c) {
  const int x1 = std::max(0, r.Left), x2 = std::min(dib.Width(), r.Right);
  const int y1 = std::max(0, r.Top), y2 = std::min(dib.Height(), r.Bottom);
  if (x1 >= x2 || y1 >= y2) return;
  if (dib.PixelFormat() == gfx::TPixelFormat::pf24bit) {
    const uint8_t b = gfx::BlueOf(c), g = gfx::GreenOf(c), rd = gfx::RedOf(c);
    for (int y = y1; y < y2; ++y) {
      uint8_t* p = dib.ScanLine(y) + 3 * x1;
      for (int x = x1; x < x2; ++x, p += 3) p[0] = b, p[1] = g, p[2] = rd;
    }
    return;
  }
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) dib.SetPixelColor(x, y, c);
}

TOrvexProc::TOrvexProc() = default;

// Unregisters from the holder before dropping the snapshots.
TOrvexProc::~TOrvexProc() {
  Leave();
  ClearAllUndo();
}

// Only unregisters; holder_, target_ and mask_ keep their values until the caller resets them.
void TOrvexProc::Leave() {
  if (holder_) holder_->RemoveHolderListener(this);
}

// The picture and alpha pointers come from the holder, and a null holder clears all three.
void TOrvexProc::SetAttachedOrvex(TOXImageHolder* holder) {
  Leave();
  holder_ = holder;
  target_ = holder ? holder->HolderBitmap() : nullptr;
  mask_ = holder ? holder->HolderAlphaMask() : nullptr;
  if (holder_) holder_->AddHolderListener(this);
}

void TOrvexProc::SetTarget(gfx::TDib* dib, TOXMask* alpha) {
  // A null dib while attached is ignored and the holder link stays; otherwise the proc works on
  // dib and alpha directly, detached from any holder.
  if (!dib && holder_) return;
  Leave();
  holder_ = nullptr;
  mask_ = alpha;
  target_ = dib;
}

// Re-reads both pointers so that later edits reach the holder's current bitmap and mask.
void TOrvexProc::HolderBitmapReplaced(TOXImageHolder& holder) {
  target_ = holder.HolderBitmap();
  mask_ = holder.HolderAlphaMask();
}

void TOrvexProc::HolderDestroyed(TOXImageHolder& holder) {
  // Notices from other holders are ignored.
  if (&holder != holder_) return;
  holder_ = nullptr;
  target_ = nullptr;
  mask_ = nullptr;
}

gfx::TColor TOrvexProc::Background() const { return holder_ ? holder_->HolderBackground() : background_; }

void TOrvexProc::SetBackground(gfx::TColor c) {
  if (holder_)
    holder_->SetHolderBackground(c);
  else
    background_ = c;
}

// OnChange runs first. Then the holder is notified, or, with no holder, the target is marked
// Modified.
void TOrvexProc::Changed() {
  if (OnChange) OnChange(this);
  if (holder_)
    holder_->HolderImageChanged();
  else if (target_)
    target_->Modified = true;
}

// Defaults to the whole picture, with exclusive right and bottom, and a null mask; returns false
// with no holder. Mask bounds are inclusive, so X1 10 and X2 19 give x1 10, x2 20. With a
// selection but an empty mask, the result is true and the box stays whole.
bool TOrvexProc::GetRegion(int& x1, int& y1, int& x2, int& y2, TOXMask*& mask) {
  x1 = y1 = 0;
  x2 = target_ ? target_->Width() : 0;
  y2 = target_ ? target_->Height() : 0;
  mask = nullptr;
  if (!holder_) return false;
  mask = holder_->HolderSelectionMask();
  const bool has = holder_->HolderHasSelection();
  if (has && mask && !mask->IsEmpty()) {
    x1 = mask->X1, y1 = mask->Y1, x2 = mask->X2 + 1, y2 = mask->Y2 + 1;
  }
  return has;
}

// ---------------------------------------------------------------------------------------------- undo

std::unique_ptr<TOXBitmap> TOrvexProc::TakeSnapshot() const {
  // Null means no undo entry: no target, an empty one, or a failed copy.
  if (!target_ || target_->Empty()) return nullptr;
  auto snap = std::make_unique<TOXBitmap>();
  // A temporary file that cannot be had keeps the snapshot in memory (TOXBitmap falls back itself).
  snap->SetLocation(location_);
  if (!snap->CopyFromDib(*target_)) return nullptr;
  return snap;
}

void TOrvexProc::Keep(std::unique_ptr<TOXBitmap> snapshot, const std::string& caption, TOXMask alpha) {
  if (!snapshot) return;
  while (!undo_.empty() && int(undo_.size()) >= std::max(UndoLimit, 1)) undo_.erase(undo_.begin());
  undo_.push_back(TSnapshot{std::move(snapshot), caption, std::move(alpha)});
  // Any new snapshot empties redo. A null one returns early and leaves redo alone.
  redo_.clear();
}

TOXMask TOrvexProc::AlphaSnapshot() const {
  TOXMask alpha;
  // Only an allocated 8-bit mask that is not Full is copied; anything else is stored as an empty
  // mask.
  if (mask_ && mask_->BitsPerPixel == 8 && !mask_->Data.empty() && !mask_->Full) alpha.Assign(mask_);
  return alpha;
}

void TOrvexProc::RestoreAlpha(const TOXMask& alpha) {
  if (!mask_ || !target_) return;
  // The saved mask is used only when it matches the restored picture's size. Otherwise an 8-bit or
  // allocated mask is reallocated with AllocateFull at that size.
  if (alpha.Width > 0 && alpha.Width == target_->Width() && alpha.Height == target_->Height())
    mask_->Assign(&alpha);
  else if (mask_->BitsPerPixel == 8 || mask_->Width > 0)
    mask_->AllocateFull(target_->Width(), target_->Height());
}

bool TOrvexProc::PushSnapshot() {
  auto snap = TakeSnapshot();
  if (!snap) return false;
  Keep(std::move(snap), {}, AlphaSnapshot());
  return true;
}

// When op fails, the snapshot is dropped and Changed is not called. With AutoUndo off, nothing is
// kept but Changed still runs.
void TOrvexProc::Edit(const std::string& caption, const std::function<bool()>& op) {
  if (!target_ || target_->Empty()) return;
  std::unique_ptr<TOXBitmap> before = AutoUndo ? TakeSnapshot() : nullptr;
  TOXMask alphaBefore = before ? AlphaSnapshot() : TOXMask();
  if (!op()) return;
  Keep(std::move(before), caption, std::move(alphaBefore));
  Changed();
}

gfx::TColor TOrvexProc::FillColour() const {
  const gfx::TColor c = Background();
  // Plain colours keep their low 24 bits; system colours are resolved through System, or become 0
  // without it.
  if (!platform::IsSysColor(c)) return c & 0xFFFFFF;
  return System ? System->ResolveColor(c) : 0;
}

// The current state is captured first so the step can be reversed; if that fails, nothing moves.
// The popped entry is restored, and the replaced state goes onto to with the popped caption,
// trimmed like Keep.
void TOrvexProc::StepSnapshot(std::vector<TSnapshot>& from, std::vector<TSnapshot>& to) {
  if (!target_ || target_->Empty() || from.empty()) return;
  auto replaced = TakeSnapshot();
  if (!replaced) return;
  TOXMask replacedAlpha = AlphaSnapshot();
  TSnapshot back = std::move(from.back());
  from.pop_back();
  back.bitmap->CopyToDib(*target_);
  RestoreAlpha(back.alpha);
  while (!to.empty() && int(to.size()) >= std::max(UndoLimit, 1)) to.erase(to.begin());
  to.push_back(TSnapshot{std::move(replaced), std::move(back.caption), std::move(replacedAlpha)});
  Changed();
}

void TOrvexProc::Redo() {
  if (UndoSteps) StepSnapshot(redo_, undo_);
}

void TOrvexProc::SaveUndo() { PushSnapshot(); }

void TOrvexProc::SaveUndoCaptioned(const std::string& caption) {
  // The caption is set only after a successful push, so it never lands on an older entry.
  if (PushSnapshot()) undo_.back().caption = caption;
}

void TOrvexProc::Undo() {
  // Without UndoSteps, the newest snapshot is restored but kept, so repeating Undo restores the
  // same state and nothing reaches redo.
  if (UndoSteps)
    StepSnapshot(undo_, redo_);
  else
    UndoAt(0);
}

// n counts back from the newest entry, which is 0. The entry stays in the list.
void TOrvexProc::UndoAt(int n) {
  if (!target_ || n < 0 || n >= int(undo_.size())) return;
  const TSnapshot& snap = undo_[undo_.size() - 1 - size_t(n)];
  snap.bitmap->CopyToDib(*target_);
  RestoreAlpha(snap.alpha);
  Changed();
}

// Removes only the newest entry.
void TOrvexProc::ClearUndo() {
  if (!undo_.empty()) undo_.pop_back();
}

void TOrvexProc::ClearAllUndo() {
  undo_.clear();
  redo_.clear();
}

std::string TOrvexProc::UndoCaption(int n) const {
  if (n < 0 || n >= int(undo_.size())) return {};
  return undo_[undo_.size() - 1 - size_t(n)].caption;
}

// ---------------------------------------------------------------------------------------------- selection rule

gfx::TDib TOrvexProc::SelectionCopy(const TOXMask* mask, int x1, int y1, int x2, int y2) {
  // With a non-empty mask, a new picture of the box's size filled by CopyMasked from the target
  // replaces the plain box copy.
  gfx::TDib box = CopyBox(*target_, gfx::TRect{x1, y1, x2, y2});
  if (mask && !mask->IsEmpty()) {
    gfx::TDib fresh(box.Width(), box.Height(), target_->PixelFormat());
    mask->CopyMasked(fresh, *target_, false, true);
    return fresh;
  }
  return box;
}

void TOrvexProc::FillSelected(const TOXMask* mask, int x1, int y1, int x2, int y2) {
  if (mask && !mask->IsEmpty())
    ox::ClearSel(*target_, mask, FillColour());
  else
    FillDibRect(*target_, gfx::TRect{x1, y1, x2, y2}, FillColour());
}

// The rectangle is always filled in; the mask is returned only when a selection exists.
TOXMask* TOrvexProc::SelectionFor(int& x1, int& y1, int& x2, int& y2) {
  TOXMask* mask = nullptr;
  const bool has = GetRegion(x1, y1, x2, y2, mask);
  return has ? mask : nullptr;
}

void TOrvexProc::ApplyToSelection(const std::string& caption,
                                  const std::function<void(gfx::TDib&, const gfx::TRect&)>& op, bool bilevelToo) {
  if (!target_ || target_->Empty()) return;
  const gfx::TPixelFormat f = target_->PixelFormat();
  // Other formats return before any snapshot or Changed. The snapshot is taken before op runs.
  if (f != gfx::TPixelFormat::pf24bit && !(bilevelToo && f == gfx::TPixelFormat::pf1bit)) return;
  if (AutoUndo) SaveUndoCaptioned(caption);
  int x1, y1, x2, y2;
  TOXMask* mask = SelectionFor(x1, y1, x2, y2);
  ApplyOnSelection(*target_, gfx::TRect{x1, y1, x2, y2}, mask, op);
  Changed();
}

void TOrvexProc::Clear() {
  if (!target_ || target_->Empty()) return;
  if (AutoUndo) SaveUndoCaptioned("Clear");
  ox::Clear(*target_, FillColour());
  Changed();
}

void TOrvexProc::ClearSel() {
  if (!target_ || target_->Empty()) return;
  if (AutoUndo) SaveUndoCaptioned("ClearSel");
  int x1, y1, x2, y2;
  ox::ClearSel(*target_, SelectionFor(x1, y1, x2, y2), FillColour());
  Changed();
}

void TOrvexProc::CropSel() {
  if (!target_ || target_->Empty()) return;
  if (AutoUndo) SaveUndoCaptioned("CropSel");
  int x1, y1, x2, y2;
  const TOXMask* selection = SelectionFor(x1, y1, x2, y2);
  // The box origin is read before ox::CropSel runs. The alpha is cropped from there to the new
  // size only when the crop reports success.
  const int boxX = selection ? selection->X1 : 0, boxY = selection ? selection->Y1 : 0;
  if (ox::CropSel(*target_, selection) && mask_) CropAlpha(*mask_, boxX, boxY, target_->Width(), target_->Height());
  Changed();
}

// ---------------------------------------------------------------------------------------------- clipboard

void TOrvexProc::CopyToClipboard() {
  if (!Clipboard || !target_ || target_->Empty()) return;
  Clipboard->SetDib(EncodeClipboardDib(*target_, mask_));
}

void TOrvexProc::CopySelToClip() {
  if (!Clipboard || !target_ || target_->Empty()) return;
  int x1, y1, x2, y2;
  TOXMask* mask;
  // Without a selection, the whole picture is copied along with its alpha.
  if (!GetRegion(x1, y1, x2, y2, mask)) return CopyToClipboard();
  Clipboard->SetDib(EncodeClipboardDib(SelectionCopy(mask, x1, y1, x2, y2)));
}

void TOrvexProc::SelCutToClip() {
  if (!Clipboard || !target_ || target_->Empty()) return;
  int x1, y1, x2, y2;
  TOXMask* mask;
  // Without a selection, nothing is cut, unlike CopySelToClip.
  if (!GetRegion(x1, y1, x2, y2, mask)) return;
  if (AutoUndo) SaveUndoCaptioned("SelCutToClip");
  Clipboard->SetDib(EncodeClipboardDib(SelectionCopy(mask, x1, y1, x2, y2)));
  FillSelected(mask, x1, y1, x2, y2);
  Changed();
}

void TOrvexProc::PasteFromClipboard() {
  if (!Clipboard || !target_) return;
  gfx::TDib pasted;
  TOXMask alpha;
  // A failed decode leaves the picture and the undo list untouched.
  if (!DecodeClipboardDib(Clipboard->GetDib(), pasted, &alpha)) return;
  if (AutoUndo) SaveUndoCaptioned("PastFromClipboard");
  target_->Assign(pasted);
  // The pasted picture's own transparency, or none: the previous picture's must not stay behind.
  if (mask_) mask_->Assign(&alpha);
  Changed();
}

void TOrvexProc::PasteIntoSelection() {
  if (!Clipboard || !target_) return;
  int x1, y1, x2, y2;
  TOXMask* mask;
  // Without a selection, this falls back to a whole-picture paste. Otherwise the pasted picture is
  // stretched into the selection box, and its alpha is not read.
  if (!GetRegion(x1, y1, x2, y2, mask)) return PasteFromClipboard();
  gfx::TDib pasted;
  if (!DecodeClipboardDib(Clipboard->GetDib(), pasted)) return;
  if (AutoUndo) SaveUndoCaptioned("SelPasteFromClipStretch");
  target_->Canvas().StretchDraw(gfx::TRect{x1, y1, x2, y2}, pasted);
  Changed();
}

}  // namespace ox
