// JPEG XL write options: the ranges of the record's JxlDistance and JxlEffort, and the quality scale that
// other writers and the command line speak, mapped onto a distance.
#pragma once

namespace ox {

// Distance 0 is lossless, which JxlLossless says instead; 1 is visually lossless, 25 the coarsest.
constexpr double kJxlDistanceMin = 0.1, kJxlDistanceMax = 25.0, kJxlDistanceDefault = 1.0;
constexpr int kJxlEffortMin = 1, kJxlEffortMax = 9, kJxlEffortDefault = 7;

// Quality 0..99 as a distance (90 gives 1.0, 0 gives 25): linear from 30 up, steeper below; 100 and more
// mean lossless and give the smallest distance.
double JxlDistanceOfQuality(int quality);

}  // namespace ox
