// A stand-in for the platform's video reader: frames made in memory, each a flat colour from its number, and
// every call recorded, so films can be tested without FFmpeg.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/video/VideoReader.h"

namespace testsupport {

struct TVideoCalls {
  std::vector<int> frames;  // the frame numbers asked for, in order
  int destroyed = 0;
};

class TRecordingVideoReader : public platform::TVideoReader {
 public:
  // `stated` frames claimed by the header, `real` of them there; `delayMs` per frame.
  TRecordingVideoReader(int width, int height, int stated, int real, int delayMs, std::shared_ptr<TVideoCalls> calls)
      : width_(width), height_(height), stated_(stated), real_(real), delayMs_(delayMs), calls_(std::move(calls)) {}
  ~TRecordingVideoReader() override { ++calls_->destroyed; }

  // Frame k: blue k, green 2k, red 255 - k.
  static void Colour(int k, uint8_t& b, uint8_t& g, uint8_t& r) {
    b = uint8_t(k), g = uint8_t(2 * k), r = uint8_t(255 - k);
  }

  int Width() const override { return width_; }
  int Height() const override { return height_; }
  int FrameCount() const override { return stated_; }
  int FrameDelayMs() const override { return delayMs_; }
  bool Frame(int index, platform::TVideoFrame& out, std::string& reason) override {
    calls_->frames.push_back(index);
    if (index < 0 || index >= real_) {
      reason = "the stream ends before frame " + std::to_string(index + 1);
      return false;
    }
    out.width = width_;
    out.height = height_;
    out.bgr.resize(size_t(width_) * size_t(height_) * 3);
    uint8_t b, g, r;
    Colour(index, b, g, r);
    for (size_t i = 0; i < out.bgr.size(); i += 3) out.bgr[i] = b, out.bgr[i + 1] = g, out.bgr[i + 2] = r;
    return true;
  }

 private:
  int width_, height_, stated_, real_, delayMs_;
  std::shared_ptr<TVideoCalls> calls_;
};

}  // namespace testsupport
