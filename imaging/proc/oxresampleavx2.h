// The filtered resampler's busiest loops written for AVX2, used where the processor has it.
#pragma once

#include <cstdint>

namespace ox::resample_avx2 {

// True when the processor runs AVX2 (asked once).
bool Available();

// A 24-bit row as four doubles a pixel, the fourth 0, for the horizontal pass.
void WidenRGB(const uint8_t* in, int sw, double* wide);

// The taps of one axis as the horizontal pass reads them (see TContribTable): destination pixel i reads
// source pixels index[start[i]] .. index[start[i + 1] - 1] with the weights beside them; run[i] is its
// first source pixel when they are consecutive, else -1.
struct TTaps {
  const int64_t* start;
  const int32_t* index;
  const double* weight;
  const int32_t* run;
};

// Four 24-bit rows of the horizontal pass at once. A pixel is widened to its red, green and blue as three
// vectors of the four rows, so no lane is idle, and the four rows share every weight. `wide` holds
// 12 * sw doubles. Needs Available().
void FilterFourRowsRGB(const uint8_t* const (&in)[4], int sw, double* wide, uint8_t* const (&out)[4], int dw,
                       const TTaps& taps);

// Two rows of the vertical pass at once, each reading consecutive rows of bytes `stride` apart: row A the
// `ta` rows from `base` with weights `wa`, row B the `tb` rows from `skip` rows further with `wb`. They
// share each source row's conversion; every sum adds the same products in the order a one-row pass adds
// them. `round` rounds to the nearest byte instead of truncating. Needs Available().
void FilterColumnsTwo(const uint8_t* base, int64_t stride, const double* wa, int ta, const double* wb, int skip,
                      int tb, uint8_t* outA, uint8_t* outB, int64_t n, bool round);

}  // namespace ox::resample_avx2
