// The colour profile a HEIF or AVIF file's nclx values (primaries and transfer code points) stand for.
#pragma once

#include <cstdint>
#include <vector>

namespace ox {

// The chromaticities of an nclx record, x then y.
struct TNclxPrimaries {
  float RedX, RedY, GreenX, GreenY, BlueX, BlueY, WhiteX, WhiteY;
};

// A matrix-and-curve ICC profile for primaries and transfer that are not sRGB's; empty when they are (or
// when the transfer needs tone mapping no such profile gives, PQ and HLG).
std::vector<uint8_t> NclxProfile(int primaries, int transfer, const TNclxPrimaries& xy);

}  // namespace ox
