#include "kernel/raster/pixel_buffer.h"

#include "kernel/geometry/large_buffer.h"

namespace krel {

unsigned char* newPixelBuffer(std::size_t bytes)
{
    auto* data = new unsigned char[bytes];
    if (bytes >= LargeBufferBytes)
        adviseHugePages(data, bytes);
    return data;
}

} // namespace krel
