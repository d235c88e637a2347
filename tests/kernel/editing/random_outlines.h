#pragma once
// Seeded random graphics for the tests that compare a batched edit with the
// one-at-a-time edit it replaced: a few open and closed runs over points
// numbered in order or shuffled (a cut point goes between neighbouring
// points or at the end of the list), some runs starting or ending where
// another does, some spans curved.

#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace krel::test {

// How often, in percent, each feature comes up. A feature at zero draws
// nothing from the generator, so a corpus made without it stays the same.
struct OutlineOdds {
    int shuffled = 40;     // point numbers shuffled
    int startJoined = 30;  // a run starts where the run before ends
    int endJoined = 15;    // a run ends where the run before starts
    int closed = 50;       // a run of three or more points closed
    int curved = 25;       // a span curved
    int editing = 30;      // an active point and a temporary handle set
};

inline Graphic randomOutlines(std::mt19937& rng, int maxRuns = 4, int maxLength = 9, const OutlineOdds& odds = {})
{
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::uniform_int_distribution<int> runs(1, maxRuns);
    std::uniform_int_distribution<int> lengths(2, maxLength);
    std::uniform_int_distribution<int> percent(0, 99);

    Graphic g;
    std::vector<std::vector<std::uint32_t>> chains;
    std::uint32_t total = 0;
    const int count = runs(rng);
    for (int i = 0; i < count; ++i) {
        std::vector<std::uint32_t> chain;
        const int n = lengths(rng);
        for (int k = 0; k < n; ++k)
            chain.push_back(total++);
        chains.push_back(chain);
    }
    std::vector<std::uint32_t> order(total);
    for (std::uint32_t i = 0; i < total; ++i)
        order[i] = i;
    if (percent(rng) < odds.shuffled)
        std::shuffle(order.begin(), order.end(), rng);
    for (std::uint32_t i = 0; i < total; ++i)
        g.addPoint(point_d(coordinate(rng), coordinate(rng)));

    for (std::size_t c = 0; c < chains.size(); ++c) {
        std::vector<std::uint32_t> chain = chains[c];
        for (std::uint32_t& p : chain)
            p = order[p];
        // Runs that meet: a point of three or four spans, or two runs
        // joined end to end into one path.
        if (c > 0 && percent(rng) < odds.startJoined)
            chain.front() = order[chains[c - 1].back()];
        if (c > 0 && odds.endJoined > 0 && percent(rng) < odds.endJoined)
            chain.back() = order[chains[c - 1].front()];
        const bool closed = chain.size() > 2 && chain.front() != chain.back() && percent(rng) < odds.closed;
        std::vector<Span> spans;
        for (std::size_t k = 0; k + 1 < chain.size(); ++k)
            spans.push_back(lineSpan(g, chain[k], chain[k + 1]));
        if (closed)
            spans.push_back(lineSpan(g, chain.back(), chain.front()));
        for (std::size_t k = 0; k < spans.size(); ++k) {
            spans[k].index = std::uint32_t(k);
            if (percent(rng) < odds.curved) {
                spans[k].type = Span::Curve;
                spans[k].setControlOut(vector_d(coordinate(rng) * 0.2, coordinate(rng) * 0.2));
                spans[k].setControlIn(vector_d(coordinate(rng) * 0.2, coordinate(rng) * 0.2));
            }
        }
        g.createSegment(spans);
    }
    g.recalculate();
    // An editing state that a point put between two others clears.
    if (total > 0 && odds.editing > 0 && percent(rng) < odds.editing) {
        g.setActivePointIndex(std::uint32_t(rng() % total));
        g.setTemporaryHandle(std::uint32_t(rng() % total), point_d(1.0, 2.0));
    }
    return g;
}

} // namespace krel::test
