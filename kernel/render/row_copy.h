#pragma once
// Copies of one row of pixels into other rows, as a fill that repeats its
// row down a block does. The library's copy takes the processor's string
// move for rows of a few kilobytes, which on some processors writes them
// at well below the rate of plain 32-byte stores; the vector route writes
// the same bytes with those stores.

#include <cstddef>

namespace krel::render_detail {

// Copies `bytes` bytes; the two ranges do not overlap.
void copyPixelRow(unsigned char* to, const unsigned char* from, std::size_t bytes);

// Which route copyPixelRow takes on this processor: 0 the library's copy,
// 3 AVX2. Tests force a route to compare it with the library's; -1
// returns to the automatic choice.
int pixelRowCopyRoute();
void forcePixelRowCopyRoute(int route);

} // namespace krel::render_detail
