// SwapRedBlue24: rows of 3-byte pixels between the DIB's BGR order and the RGB order most formats store.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox {

// Writes the `pixels` 3-byte pixels of src to dst with the first and third byte of each exchanged. src and
// dst may be the same row (in place); otherwise they must not overlap.
void SwapRedBlue24(const uint8_t* src, uint8_t* dst, size_t pixels);

}  // namespace ox
