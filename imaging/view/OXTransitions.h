// TOXTransitionEffects: the animated change from the picture a view showed to the one it shows next.
#pragma once

#include <QTimer>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "platform/gfx/Dib.h"

namespace ox {

class TOrvexView;

enum TOXTransitionType : int {
  oxttNone, oxttCrossDissolve, oxttFadeOut, oxttFadeIn, oxttFadeOutIn, oxttLeftRight1, oxttLeftRight2,
  oxttRightLeft1, oxttRightLeft2, oxttUpDown1, oxttUpDown2, oxttDownUp1, oxttDownUp2, oxttFromUpLeft,
  oxttFromUpRight, oxttFromBottomLeft, oxttFromBottomRight, oxttMoveLeftRight1, oxttMoveLeftRight2,
  oxttMoveRightLeft1, oxttMoveRightLeft2, oxttMoveUpDown1, oxttMoveUpDown2, oxttMoveDownUp1, oxttMoveDownUp2,
  oxttRandomPoints, oxttRandomBoxes, oxttCenter1, oxttCenter2, oxttCenterZoom1, oxttCenterZoom2
};
constexpr int kLastTransition = int(oxttCenterZoom2);
constexpr int kProgressFull = 1024;

class TOXTransitionEffects {
 public:
  // `view` may be null: frames are then composed but shown nowhere.
  explicit TOXTransitionEffects(TOrvexView* view);
  TOXTransitionEffects(const TOXTransitionEffects&) = delete;
  TOXTransitionEffects& operator=(const TOXTransitionEffects&) = delete;

  TOXTransitionType Transition = oxttNone;
  int Duration = 1000;  // milliseconds
  // The fade colour, already resolved to red, green and blue (0x00BBGGRR).
  gfx::TColor Background = 0;
  // Milliseconds of a monotonic clock; a test puts its own here.
  std::function<uint32_t()> Clock;
  // After a transition has stopped and the view has repainted.
  std::function<void()> OnFinished;

  // Stops a running transition, then gives the three pictures this size.
  void SetSize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  gfx::TDib& StartPicture() { return start_; }
  gfx::TDib& EndPicture() { return end_; }
  const gfx::TDib& Frame() const { return frame_; }
  // Row y (0 = top) of the start and end pictures, for rendering into them.
  uint8_t* const* StartRows() const { return startRows_.data(); }
  uint8_t* const* EndRows() const { return endRows_.data(); }

  void Run(bool updateAfter);
  void Stop();
  // One frame: compose it for Progress, show it, then stop at the duration or advance Progress from the clock.
  void Tick();
  bool Running() const { return running_; }
  int Progress() const { return progress_; }
  // Random elements placed so far by the random points and boxes.
  int64_t DrawnCount() const { return drawnCount_; }
  // Composes Frame for progress p (0 ... 1024), as the tick does; for effects that draw only what is new,
  // p = 0 starts again from the start picture.
  void ComposeFrame(int p);

 private:
  void BuildRows();
  void CopyBlock(const gfx::TDib& src, int x, int y, int w, int h);
  void DrawAt(const gfx::TDib& src, int x, int y);
  void RedColumn(int x);
  void RedRow(int y);
  // Columns [0, c) from `left` starting at column la, the rest from `right` starting at column ra.
  void SplitColumns(const gfx::TDib& left, int la, const gfx::TDib& right, int ra, int c);
  void SplitRows(const gfx::TDib& top, int ta, const gfx::TDib& bottom, int ba, int r);

  TOrvexView* view_;
  gfx::TDib start_, end_, frame_;
  std::vector<uint8_t*> startRows_, endRows_;
  int width_ = 1, height_ = 1;
  bool running_ = false, updateAfter_ = false;
  uint32_t startTick_ = 0;
  int progress_ = 0;
  int64_t drawnCount_ = 0;
  std::minstd_rand random_;
  QTimer timer_;
};

}  // namespace ox
