#pragma once
// The pixel memory of rasters. Buffers of a large raster (a 4K frame is
// 33 MB) are mapped afresh by the C library on every allocation, and
// faulting them in one 4 KiB page at a time costs more than copying the
// pixels into them; buffers from `LargeBufferBytes` on are advised for huge
// pages, which the system then faults in 2 MiB at a time. A pass that makes
// a frame usually lets go of one of the same size just before, so the last
// two large buffers let go of (up to 128 MiB each, an 8K RGBA8 frame) are
// kept and handed to the next requests of their exact size, whose pages are
// then in memory already. Every buffer, kept or not, comes from `new[]`.

#include <cstddef>

namespace krel {

// `new unsigned char[bytes]`, advised for huge pages when it is large, or a
// kept buffer of exactly `bytes`.
unsigned char* newPixelBuffer(std::size_t bytes);

// Lets go of `data`, a buffer from `new[]` of at least `bytes` bytes: large
// ones up to 128 MiB are kept for reuse (the oldest kept one freed in their
// place), the others freed. Null does nothing.
void deletePixelBuffer(unsigned char* data, std::size_t bytes);

} // namespace krel
