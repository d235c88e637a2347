#pragma once
// The pixel memory of rasters. Buffers of a large raster (a 4K frame is
// 33 MB) are mapped afresh by the C library on every allocation, and
// faulting them in one 4 KiB page at a time costs more than copying the
// pixels into them; buffers from `LargeBufferBytes` on are advised for huge
// pages, which the system then faults in 2 MiB at a time. The memory is
// released with `delete[]` like any other buffer.

#include <cstddef>

namespace krel {

// `new unsigned char[bytes]`, advised for huge pages when it is large.
unsigned char* newPixelBuffer(std::size_t bytes);

} // namespace krel
