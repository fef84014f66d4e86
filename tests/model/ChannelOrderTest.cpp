// Tests of SwapRedBlue24: every row width around the five-pixel steps, into another row and in place.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "imaging/model/ChannelOrder.h"

TEST(ChannelOrder, SwapsFirstAndThirdByteOfEveryPixel) {
  for (size_t pixels : {0, 1, 2, 4, 5, 6, 7, 10, 11, 12, 16, 17, 31, 100, 6001}) {
    std::vector<uint8_t> src(pixels * 3);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 7 + 3);
    std::vector<uint8_t> ref(src);
    for (size_t p = 0; p < pixels; ++p) std::swap(ref[3 * p], ref[3 * p + 2]);
    // Guard bytes after the row show a write past its end.
    std::vector<uint8_t> dst(src.size() + 16, 0xEE);
    ox::SwapRedBlue24(src.data(), dst.data(), pixels);
    EXPECT_EQ(std::vector<uint8_t>(dst.begin(), dst.begin() + long(src.size())), ref) << pixels << " pixels";
    EXPECT_EQ(std::vector<uint8_t>(dst.begin() + long(src.size()), dst.end()), std::vector<uint8_t>(16, 0xEE))
        << pixels << " pixels";
    std::vector<uint8_t> same(src);
    ox::SwapRedBlue24(same.data(), same.data(), pixels);
    EXPECT_EQ(same, ref) << pixels << " pixels, in place";
  }
}
