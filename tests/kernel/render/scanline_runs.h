#pragma once
// A rasteriser's scanlines as plain values, for tests that fill the same
// cells two ways and compare every row's runs and covers.

#include <agg_scanline_u.h>

#include <vector>

namespace krel_test {

struct ScanlineRun {
    int y;
    int x;
    int len;
    std::vector<unsigned> covers;
    bool operator==(const ScanlineRun& o) const
    {
        return y == o.y && x == o.x && len == o.len && covers == o.covers;
    }
};

template <class Rasterizer>
std::vector<ScanlineRun> sweepRuns(Rasterizer& ras)
{
    std::vector<ScanlineRun> runs;
    agg::scanline_u8 sl;
    if (!ras.rewind_scanlines())
        return runs;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n; --n, ++span) {
            runs.push_back(ScanlineRun {sl.y(), span->x, span->len,
                                        std::vector<unsigned>(span->covers, span->covers + span->len)});
        }
    }
    return runs;
}

// The same runs handed straight from a dense grid (sweepDenseRuns), or
// through a scanline where the rasteriser has no grid.
template <class Rasterizer>
std::vector<ScanlineRun> directRuns(Rasterizer& ras)
{
    std::vector<ScanlineRun> runs;
    if (!ras.rewind_scanlines())
        return runs;
    const bool direct = ras.sweepDenseRuns([&](int y, int x, unsigned len, const agg::int8u* covers) {
        runs.push_back(ScanlineRun {y, x, int(len), std::vector<unsigned>(covers, covers + len)});
    });
    return direct ? runs : sweepRuns(ras);
}

} // namespace krel_test
