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
            ScanlineRun r {sl.y(), span->x, span->len, {}};
            for (int i = 0; i < span->len; ++i)
                r.covers.push_back(span->covers[i]);
            runs.push_back(std::move(r));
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
        ScanlineRun r {y, x, int(len), {}};
        for (unsigned i = 0; i < len; ++i)
            r.covers.push_back(covers[i]);
        runs.push_back(std::move(r));
    });
    return direct ? runs : sweepRuns(ras);
}

} // namespace krel_test
