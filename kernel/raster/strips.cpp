#include "kernel/raster/strips.h"

#include <QThread>

#include <atomic>

namespace krel {

namespace {
std::atomic<int> g_threadOverride {-1};
} // namespace

int stripThreadCount()
{
    const int fixed = g_threadOverride.load(std::memory_order_relaxed);
    if (fixed >= 0)
        return fixed;
    return std::max(0, QThread::idealThreadCount());
}

void setStripThreadCount(int threads)
{
    g_threadOverride.store(threads < 0 ? -1 : threads, std::memory_order_relaxed);
}

} // namespace krel
