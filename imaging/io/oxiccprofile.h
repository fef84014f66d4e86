// Embedded ICC profiles of JPEG files: the APP2 chunks that carry one, joined and removed.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/model/oxcontainers.h"

namespace ox {

// The JPEG marker (APP2) whose chunks carry the profile, each after this 12-byte signature, its sequence
// number (from 1) and the chunk count.
constexpr uint8_t kIccMarker = 0xE2;

// The profile the markers carry, chunks joined in sequence order; empty when there is none or its chunks are
// missing, repeated or disagree on their count.
std::vector<uint8_t> JpegIccProfile(const TOXMarkerList& markers);

// Drops every profile chunk (for a file whose pixels were converted out of that profile).
void RemoveJpegIccProfile(TOXMarkerList& markers);

}  // namespace ox
