#include "kernel/raster/pixel_buffer.h"

#include "kernel/geometry/large_buffer.h"

#include <mutex>

namespace krel {

namespace {

// The large buffers let go of last, oldest first; never destroyed, so that
// rasters that outlive static destruction can still let go of theirs.
struct KeptBuffers {
    static constexpr int Capacity = 2;
    // Larger buffers are freed: idle memory stays bounded by twice this.
    static constexpr std::size_t LargestKept = std::size_t(128) << 20;
    std::mutex mutex;
    unsigned char* data[Capacity] = {};
    std::size_t bytes[Capacity] = {};
    int count = 0;
};

KeptBuffers& kept()
{
    static KeptBuffers* buffers = new KeptBuffers();
    return *buffers;
}

} // namespace

unsigned char* newPixelBuffer(std::size_t bytes)
{
    if (bytes >= LargeBufferBytes) {
        KeptBuffers& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        for (int i = k.count - 1; i >= 0; --i) {
            if (k.bytes[i] != bytes)
                continue;
            unsigned char* reused = k.data[i];
            for (int j = i + 1; j < k.count; ++j) {
                k.data[j - 1] = k.data[j];
                k.bytes[j - 1] = k.bytes[j];
            }
            --k.count;
            return reused;
        }
    }
    auto* data = new unsigned char[bytes];
    if (bytes >= LargeBufferBytes)
        adviseHugePages(data, bytes);
    return data;
}

void deletePixelBuffer(unsigned char* data, std::size_t bytes)
{
    if (!data)
        return;
    if (bytes < LargeBufferBytes || bytes > KeptBuffers::LargestKept) {
        delete[] data;
        return;
    }
    unsigned char* dropped = nullptr;
    {
        KeptBuffers& k = kept();
        std::lock_guard<std::mutex> lock(k.mutex);
        if (k.count == KeptBuffers::Capacity) {
            dropped = k.data[0];
            for (int j = 1; j < k.count; ++j) {
                k.data[j - 1] = k.data[j];
                k.bytes[j - 1] = k.bytes[j];
            }
            --k.count;
        }
        k.data[k.count] = data;
        k.bytes[k.count] = bytes;
        ++k.count;
    }
    delete[] dropped;
}

} // namespace krel
