// A film's frame source over a recording stand-in for the video reader (no FFmpeg needed): every frame stands
// alone, so stepping asks the reader for that frame only; a canvas too large to play is refused.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "imaging/io/VideoFrames.h"
#include "tests/support/RecordingVideoReader.h"

namespace ox {
namespace {

using testsupport::TRecordingVideoReader;
using testsupport::TVideoCalls;

TEST(VideoSource, EachFrameIsReadAloneForwardsAndBackWithTheStreamsDelay) {
  auto calls = std::make_shared<TVideoCalls>();
  std::string reason;
  auto source = TVideoFrameSource::FromReader(std::make_unique<TRecordingVideoReader>(6, 4, 6, 5, 40, calls), reason);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->FrameCount(), 6);  // as the header states it
  EXPECT_EQ(source->Info(3).delayMs, 40);
  {
    TFrameSequence frames(std::move(source), 0);
    for (int k : {0, 1, 4, 2}) {
      const TComposedFrame* f = frames.Frame(k, reason);
      ASSERT_TRUE(f) << reason;
      uint8_t b, g, r;
      TRecordingVideoReader::Colour(k, b, g, r);
      EXPECT_EQ(f->bgra[23], 0xFF000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | b) << k;
    }
    EXPECT_EQ(calls->frames, (std::vector<int>{0, 1, 4, 2}));
    // A frame past the film's real end fails with the reader's reason.
    reason.clear();
    EXPECT_FALSE(frames.Frame(5, reason));
    EXPECT_NE(reason.find("ends"), std::string::npos) << reason;
  }
  EXPECT_EQ(calls->destroyed, 1);
}

TEST(VideoSource, ACanvasTooLargeToPlayIsRefused) {
  auto calls = std::make_shared<TVideoCalls>();
  std::string reason;
  auto huge = std::make_unique<TRecordingVideoReader>(70000, 70000, 2, 2, 40, calls);
  EXPECT_FALSE(TVideoFrameSource::FromReader(std::move(huge), reason));
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(calls->destroyed, 1);
  EXPECT_TRUE(calls->frames.empty());
}

}  // namespace
}  // namespace ox
