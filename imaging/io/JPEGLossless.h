// Lossless JPEG turns: quarter turns and mirrors made on the coded blocks, without decoding and re-encoding.
#pragma once

#include <string>

namespace ox {

// The eight ways a picture can lie, as the turn that sets it upright; rotations are clockwise.
enum class TJpegTurn { None, FlipH, FlipV, Transpose, Transverse, Rotate90, Rotate180, Rotate270 };

// `first`, then `then`, as one turn.
TJpegTurn ComposeTurns(TJpegTurn first, TJpegTurn then);
// The turn that shows a picture stored with this EXIF orientation upright (None for 1 and unknown values).
TJpegTurn TurnOfOrientation(int orientation);

// Whether this build can turn JPEG files losslessly (TurboJPEG was found when it was configured).
bool LosslessJpegTurnsBuilt();

// Turns the JPEG file `in` into `out` (which may be the same file: it is replaced whole or not at all),
// keeping every marker, with the EXIF orientation set to 1 and its picture size to the turned one. Only a
// perfect turn is made: false, with `why` and nothing written, when blocks at the picture's right or bottom
// edge are partial and the turn would move them (trimming would lose those pixels), when the file cannot be
// read or written, or when the build has no TurboJPEG.
bool TurnJpegLosslessly(const std::string& in, const std::string& out, TJpegTurn turn, std::string& why);

}  // namespace ox
