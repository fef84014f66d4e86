// TOrvexView's side of the transitions: capturing the start picture, playing, showing the frames.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include "imaging/view/OrvexView.h"

namespace ox {

void TOrvexView::CaptureTransitionStart() {
  const int ex = ExtentX(), ey = ExtentY();
  if (ex <= 0 || ey <= 0) return;
  transition_->SetSize(ex, ey);
  RenderFast(transition_->StartPicture(), transition_->StartRows(), {0, 0, ex, ey});
}

void TOrvexView::PlayTransition(TOXTransitionType effect, int durationMs) {
  const int ex = ExtentX(), ey = ExtentY();
  if (ex <= 0 || ey <= 0) return;
  transitionEffect_ = effect;
  transitionDuration_ = durationMs;
  TOXTransitionEffects& t = *transition_;
  t.Transition = effect;
  t.Duration = durationMs;
  t.Background = System().ResolveColor(Background());
  // The client may have changed size since the capture: only the part both share is rendered.
  RenderFast(t.EndPicture(), t.EndRows(), {0, 0, std::min(ex, t.Width()), std::min(ey, t.Height())});
  t.Run(true);
}

void TOrvexView::ShowTransitionFrame(const gfx::TDib& frame) {
  const int w = frame.Width(), h = frame.Height();
  if (backBuffer_.Width() != w || backBuffer_.Height() != h || backBuffer_.PixelFormat() != gfx::TPixelFormat::pf24bit) {
    backBuffer_ = gfx::TDib(w, h, gfx::TPixelFormat::pf24bit);
    rows_.resize(size_t(h));
    for (int y = 0; y < h; ++y) rows_[size_t(y)] = backBuffer_.ScanLine(y);
  }
  for (int y = 0; y < h; ++y) std::memcpy(backBuffer_.ScanLine(y), frame.ScanLine(y), size_t(w) * 3);
  // The picture itself is rendered again once the transition is over.
  dirty_ = true;
  overlayDirty_ = true;
  ToScreen(backBuffer_);
  if (HasParentWindow()) update(ClientRect());
}

}  // namespace ox
