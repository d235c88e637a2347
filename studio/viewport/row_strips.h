#pragma once
// Runs a row kernel of the viewport's layers over horizontal strips on the
// global thread pool, by the system's one strip rule (no cut under 10 000
// pixels or on one hardware thread; else max(1, T - 2) strips, the last
// taking the remainder). The call blocks until every strip is done; each
// call of `fn(firstRow, endRow)` owns its rows alone.

#include "kernel/raster/strips.h"

#include <QVector>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace krel {

template <class Fn>
void forEachRowStrip(int width, int height, Fn fn)
{
    if (width <= 0 || height <= 0)
        return;
    const int threads = stripThreadCount();
    if (std::int64_t(width) * height <= 9999 || threads <= 1) {
        fn(0, height);
        return;
    }
    const int n = std::max(1, threads - 2);
    const int rows = height / n;
    QVector<std::pair<int, int>> strips;
    for (int k = 0; k < n; ++k) {
        const int top = k * rows;
        const int end = k + 1 < n ? top + rows : height;
        if (end > top)
            strips.append({top, end});
    }
    blockingStripMap(strips, [&fn](std::pair<int, int>& s) { fn(s.first, s.second); });
}

} // namespace krel
