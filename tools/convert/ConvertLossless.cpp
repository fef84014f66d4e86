// LosslessTurn: which command lines may turn a JPEG's coded blocks instead of decoding and encoding it.
#include "tools/convert/ConvertLossless.h"

#include <cmath>

namespace vc {

namespace {

bool IsJpegExtension(const std::string& ext) { return ext == ".jpg" || ext == ".jpeg" || ext == ".jpe"; }

// A step as a turn (rotations on the command line are counter-clockwise); nothing for other steps.
std::optional<ox::TJpegTurn> TurnOfStep(const TStep& s) {
  if (s.kind == TStep::Flip) return s.horizontal ? ox::TJpegTurn::FlipH : ox::TJpegTurn::FlipV;
  if (s.kind != TStep::Rotate || !std::isfinite(s.angle) || std::fmod(s.angle, 90.0) != 0) return std::nullopt;
  switch (((int(std::fmod(s.angle, 360.0)) / 90) % 4 + 4) % 4) {
    case 1: return ox::TJpegTurn::Rotate270;
    case 2: return ox::TJpegTurn::Rotate180;
    case 3: return ox::TJpegTurn::Rotate90;
    default: return ox::TJpegTurn::None;
  }
}

}  // namespace

std::optional<ox::TJpegTurn> LosslessTurn(const TOptions& o, const std::string& inExt, const std::string& outExt,
                                          int orientation) {
  if (!IsJpegExtension(inExt) || !IsJpegExtension(outExt) || o.steps.empty()) return std::nullopt;
  if (o.keepOrientation || o.toSrgb || o.squarePixels || o.interlaced || o.progressive || o.quality || o.bits ||
      o.scale || o.compression || o.pngLevel || o.bmpVersion)
    return std::nullopt;
  ox::TJpegTurn turn = ox::TurnOfOrientation(orientation);
  for (const TStep& s : o.steps) {
    const auto t = TurnOfStep(s);
    if (!t) return std::nullopt;
    turn = ox::ComposeTurns(turn, *t);
  }
  return turn;
}

}  // namespace vc
