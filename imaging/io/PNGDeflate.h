// A PNG picture's IDAT data compressed in pieces on the pool, joined into one zlib stream: each piece is
// primed with the 32 KiB of data before it, so the file comes out about as small as one compressor makes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace ox {

// The filter types this writer gives every row (PNG's own numbers).
enum TPngRowFilter : uint8_t { pfNone = 0, pfSub = 1, pfPaeth = 4 };

// Row y of the picture as the file stores it, without its filter byte, into `row` (rowBytes bytes). Called
// from several threads at once.
using TPngRowOf = std::function<void(int y, uint8_t* row)>;
// Takes the next piece of the stream; false stops.
using TPngPut = std::function<bool(const uint8_t* data, size_t size)>;
// The top `rows` rows are in the stream so far; false stops.
using TPngRowsDone = std::function<bool(int rows)>;

// Compresses rows 0 .. h - 1 of `rowBytes` bytes (pixels of `bpp` bytes), each behind its filter byte, at zlib
// `level` (0..9), and hands the stream to `put` in order. The pieces are cut by size alone, so the bytes do not
// depend on the number of threads. False when put or rowsDone stopped it, or zlib failed.
bool DeflatePngRows(int h, int64_t rowBytes, int bpp, TPngRowFilter filter, int level, const TPngRowOf& rowOf,
                    const TPngPut& put, const TPngRowsDone& rowsDone);

}  // namespace ox
