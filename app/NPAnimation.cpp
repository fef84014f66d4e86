// TMainFrm's animated slide: the next pictures of the folder shown through random transitions.
#include <QRandomGenerator>
#include <QTimer>

#include "app/NP.h"
#include "imaging/view/Orvex.h"

namespace app {

namespace {
constexpr int kAnimationSteps = 4;
constexpr int kAnimationMs = 800;
constexpr int kFirstRandomEffect = 1, kLastRandomEffect = 29;
}  // namespace

void TMainFrm::ShowAnimationItemClick() {
  if (animationStepsLeft_ > 0 || currentFile_.empty()) return;
  if (!ConfirmReplace()) return;
  animationStepsLeft_ = kAnimationSteps;
  // The next step waits for the transition's end; queued, so that it does not load inside the view's tick.
  Orvex->TransitionEffects().OnFinished = [this] {
    if (animationStepsLeft_ > 0) QTimer::singleShot(0, this, [this] { ShowAnimationStep(); });
  };
  ShowAnimationStep();
}

void TMainFrm::ShowAnimationStep() {
  if (animationStepsLeft_ <= 0) return;
  --animationStepsLeft_;
  if (++AnimationCounter > 3) AnimationCounter = 0;
  // The folder's pictures after the current one, then from the first: the order wraps.
  std::vector<std::string> candidates = folderSteps_.Candidates(currentFile_, TFolderStep::Next);
  for (std::string& path : folderSteps_.Candidates(currentFile_, TFolderStep::First)) candidates.push_back(std::move(path));
  Orvex->CaptureTransitionStart();
  // Through the open sequence, so that captions, CurrentFile and the recent list follow what is shown; a
  // file that does not load is passed over.
  bool opened = false;
  for (const std::string& path : candidates)
    if ((opened = OpenFile(path, kOpenCommandSteps | osQuiet))) break;
  if (!opened) {
    animationStepsLeft_ = 0;
    return;
  }
  const auto effect = ox::TOXTransitionType(QRandomGenerator::global()->bounded(kFirstRandomEffect, kLastRandomEffect + 1));
  Orvex->PlayTransition(effect, kAnimationMs);
  // Nothing ran (a view without extent): the show goes on without waiting.
  if (!Orvex->TransitionEffects().Running() && animationStepsLeft_ > 0)
    QTimer::singleShot(0, this, [this] { ShowAnimationStep(); });
}

}  // namespace app
