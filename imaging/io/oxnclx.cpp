// nclx code points to an ICC profile.
#include "imaging/io/oxnclx.h"

#include "platform/colour/ColourTransform.h"

namespace ox {

namespace {

// nclx code points: BT.709 primaries; the transfers that show as sRGB's curve closely enough; linear; gamma 2.2, 2.8.
constexpr int kPrimariesBt709 = 1, kPrimariesUnspecified = 2;
constexpr int kTransferLinear = 8, kTransferGamma22 = 4, kTransferGamma28 = 5;
constexpr int kTransferPq = 16, kTransferHlg = 18;
constexpr double kDefaultGamma = 2.2;

}  // namespace

std::vector<uint8_t> NclxProfile(int primaries, int transfer, const TNclxPrimaries& xy) {
  const bool srgbPrimaries = primaries == kPrimariesBt709 || primaries == kPrimariesUnspecified;
  const double gamma = transfer == kTransferLinear     ? 1.0
                       : transfer == kTransferGamma28 ? 2.8
                       : transfer == kTransferGamma22 ? 2.2
                                                      : 0.0;
  if (transfer == kTransferPq || transfer == kTransferHlg || (srgbPrimaries && gamma == 0.0)) return {};
  return platform::MakeRgbProfile({xy.WhiteX, xy.WhiteY}, {xy.RedX, xy.RedY}, {xy.GreenX, xy.GreenY},
                                  {xy.BlueX, xy.BlueY}, gamma > 0 ? gamma : kDefaultGamma);
}

}  // namespace ox
