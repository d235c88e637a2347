// Trimming cuts the spans of many segments and numbers the new points once;
// this keeps the trimmer as it was, every cut moving the later point indices
// of the graphic, its ends and the points waiting for removal, and checks on
// a seeded corpus of graphics, segment lists and windows that both leave
// byte-identical graphics and the same ends behind.

#include "kernel/editing/segment_trimmer.h"
#include "kernel/geometry/fuzzy_equal.h"
#include "kernel/graphic/graphic.h"

#include "graphic_fixtures.h"
#include "kernel/graphic/graphic_equality.h"
#include "random_outlines.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace segment_trimmer_reference_test {

using namespace krel;
using namespace krel::test;

std::vector<unsigned int> sortedUnique(const std::vector<std::uint32_t>& list, std::size_t count)
{
    std::vector<unsigned int> out;
    for (std::uint32_t i : list)
        if (i < count)
            out.push_back(i);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

class ReferenceTrimmer {
public:
    using End = SegmentTrimmer::End;

    explicit ReferenceTrimmer(Graphic* graphic) : m_graphic(graphic) {}

    void addEnd(std::uint32_t point);
    void incrementEnds(std::uint32_t index);
    const std::vector<End>& ends() const { return m_ends; }
    void trimSegments(const std::vector<std::uint32_t>& segments, double start, double end);
    void trimSegments(const std::vector<std::uint32_t>& segments, Variable<double>* variable, double start,
                      double end);

private:
    bool finishedEarly(const std::vector<std::uint32_t>& segments, double& lo, double& hi);
    void cutFromStart(Segment& s, double length);
    void cutFromEnd(Segment& s, double length);
    void afterInsert(std::uint32_t point);
    void removeCollectedPoints();

    Graphic* m_graphic;
    std::vector<End> m_ends;
    std::vector<std::uint32_t> m_removal;
};

void ReferenceTrimmer::addEnd(std::uint32_t point)
{
    for (End& e : m_ends) {
        if (e.point == point) {
            ++e.count;
            return;
        }
    }
    m_ends.push_back(End {point, 1});
}

void ReferenceTrimmer::incrementEnds(std::uint32_t index)
{
    for (End& e : m_ends)
        if (e.point >= index)
            ++e.point;
}

void ReferenceTrimmer::afterInsert(std::uint32_t point)
{
    for (std::uint32_t& i : m_removal)
        if (i >= point)
            ++i;
    incrementEnds(point);
}

// Shared start of both forms: orders the window and handles the windows
// that cut nothing or everything. True when the trim is complete.
bool ReferenceTrimmer::finishedEarly(const std::vector<std::uint32_t>& segments, double& lo, double& hi)
{
    if (!m_graphic)
        return true;
    const double start = lo;
    const double end = hi;
    lo = std::min(start, end);
    hi = std::max(start, end);
    if (lo <= 0.0 && hi >= 1.0)
        return true;
    if (fuzzyEqual(lo, hi)) {
        m_graphic->removeSegments(sortedUnique(segments, m_graphic->segments.size()));
        m_graphic->removeUnusedPoints();
        m_graphic->recalculate();
        return true;
    }
    return false;
}

void ReferenceTrimmer::cutFromStart(Segment& s, double length)
{
    const std::size_t kept = m_removal.size();
    double a = 0.0;
    for (std::size_t k = 0; k < s.spans.size(); ++k) {
        Span& span = s.spans[k];
        if (k > 0)
            m_removal.push_back(span.startPoint);
        const double b = a;
        a += span.length;
        if (a < length)
            continue;
        const double t = span.tAtLength(length - b);
        const std::uint32_t m = s.insertPoint(span, t);
        // Both halves are measured again: a straight first half keeps the
        // whole span's length otherwise.
        s.spans[k].recalculate();
        if (k + 1 < s.spans.size())
            s.spans[k + 1].recalculate();
        if (k == 0)
            s.trimFront();
        else
            addEnd(s.firstPointIndex());
        if (m != NoIndex)
            afterInsert(m);
        return;
    }
    // The spans ended before the cut: nothing is cut, so nothing goes.
    m_removal.resize(kept);
}

void ReferenceTrimmer::cutFromEnd(Segment& s, double length)
{
    const std::size_t kept = m_removal.size();
    double a = 0.0;
    const std::size_t n = s.spans.size();
    for (std::size_t r = 0; r < n; ++r) {
        const std::size_t k = n - 1 - r;
        Span& span = s.spans[k];
        if (r > 0)
            m_removal.push_back(span.endPoint);
        const double b = a;
        a += span.length;
        if (a < length)
            continue;
        const double t = span.tAtLength(span.length - (length - b));
        const std::uint32_t m = s.insertPoint(span, t);
        s.spans[k].recalculate();
        if (k + 1 < s.spans.size())
            s.spans[k + 1].recalculate();
        if (r == 0)
            s.trimRear();
        else
            addEnd(s.firstPointIndex());
        if (m != NoIndex)
            afterInsert(m);
        return;
    }
    m_removal.resize(kept);
}

void ReferenceTrimmer::removeCollectedPoints()
{
    // A point inside the cut parts of two segments is listed twice but
    // removed once; removing its index again would take an unrelated point.
    const std::vector<unsigned int> list = sortedUnique(m_removal, m_graphic->points.size());
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        m_graphic->removePoint(*it, true, nullptr);
    m_removal.clear();
}

void ReferenceTrimmer::trimSegments(const std::vector<std::uint32_t>& segments, double start, double end)
{
    double lo = start;
    double hi = end;
    if (finishedEarly(segments, lo, hi))
        return;
    const bool trimStart = lo > 0.0 && lo < 1.0;
    const bool trimEnd = hi > 0.0 && hi < 1.0;
    m_removal.clear();
    for (std::uint32_t index : segments) {
        if (index >= m_graphic->segments.size())
            continue;
        Segment& s = m_graphic->segments[index];
        const double length = s.length;
        if (trimStart)
            cutFromStart(s, lo * length);
        if (trimEnd)
            cutFromEnd(s, (1.0 - hi) * length);
    }
    removeCollectedPoints();
    m_graphic->optimizeSegments();
    m_graphic->removeUnusedPoints();
    m_graphic->recalculate();
}

void ReferenceTrimmer::trimSegments(const std::vector<std::uint32_t>& segments, Variable<double>* variable,
                                  double start, double end)
{
    double lo = start;
    double hi = end;
    if (finishedEarly(segments, lo, hi))
        return;
    auto value = [variable](std::uint32_t i) {
        if (!variable)
            return 0.0;
        return i < variable->items.size() ? variable->items[i] : variable->defaultValue;
    };
    struct Window {
        std::uint32_t index;
        double u;
        double v;
    };
    std::vector<Window> windows;
    for (std::uint32_t index : segments) {
        if (index >= m_graphic->segments.size())
            continue;
        const Segment& s = m_graphic->segments[index];
        if (s.spans.empty()) {
            windows.push_back(Window {index, 1.0, 1.0});
            continue;
        }
        windows.push_back(Window {index, 1.0 - value(s.firstPointIndex()), 1.0 - value(s.lastPointIndex())});
    }

    m_removal.clear();
    std::vector<std::uint32_t> whole;
    for (const Window& w : windows) {
        const double u = w.u;
        const double v = w.v;
        double startFraction = 0.0;
        double endFraction = 1.0;
        if (u <= v) {
            if (!(u <= hi && v >= lo)) {
                whole.push_back(w.index);
                continue;
            }
            startFraction = (lo - u) / (v - u);
            endFraction = 1.0 - (v - hi) / (v - u);
        } else {
            if (!(v <= hi && u >= lo)) {
                whole.push_back(w.index);
                continue;
            }
            startFraction = 1.0 - (v - hi) / (v - u);
            endFraction = (lo - u) / (v - u);
        }
        Segment& s = m_graphic->segments[w.index];
        const double length = s.length;
        if (startFraction > 0.0 && startFraction < 1.0)
            cutFromStart(s, startFraction * length);
        if (endFraction > 0.0 && endFraction < 1.0)
            cutFromEnd(s, (1.0 - endFraction) * length);
    }
    removeCollectedPoints();
    if (!whole.empty())
        m_graphic->removeSegments(sortedUnique(whole, m_graphic->segments.size()));
    m_graphic->optimizeSegments();
    m_graphic->removeUnusedPoints();
    m_graphic->recalculate();
}

struct TrimCase {
    Graphic graphic;
    std::vector<std::uint32_t> segments;
    double start = 0.0;
    double end = 1.0;
    bool variable = false;
    bool nullVariable = false;
    std::vector<std::uint32_t> earlierEnds;
};

TrimCase randomCase(std::mt19937& rng, int maxRuns, int maxLength)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> fraction(-0.2, 1.2);
    TrimCase c;
    c.graphic = randomOutlines(rng, maxRuns, maxLength);
    const std::uint32_t n = std::uint32_t(c.graphic.segments.size());
    for (std::uint32_t i = 0; i < n; ++i)
        if (percent(rng) < 80)
            c.segments.push_back(i);
    if (percent(rng) < 30)
        std::shuffle(c.segments.begin(), c.segments.end(), rng);
    // A segment listed twice is trimmed twice; an unknown index is skipped.
    if (n && percent(rng) < 15)
        c.segments.push_back(std::uint32_t(rng() % n));
    if (percent(rng) < 10)
        c.segments.push_back(n + 3);
    const int window = percent(rng);
    if (window < 10) {
        c.start = 0.0;
        c.end = fraction(rng);
    } else if (window < 20) {
        c.start = fraction(rng);
        c.end = 1.0;
    } else if (window < 23) {
        c.start = c.end = 0.4;
    } else {
        c.start = fraction(rng);
        c.end = fraction(rng);
    }
    c.variable = percent(rng) < 40;
    c.nullVariable = c.variable && percent(rng) < 15;
    if (c.variable && !c.nullVariable) {
        Variable<double>* v = c.graphic.createVariable<double>("growth", PointComponent, 0.3);
        v->items.resize(c.graphic.points.size() - c.graphic.points.size() / 5);
        std::uniform_real_distribution<double> value(-0.3, 1.3);
        for (double& x : v->items)
            x = value(rng);
    }
    if (percent(rng) < 20)
        for (int i = 0; i < 3; ++i)
            c.earlierEnds.push_back(std::uint32_t(rng() % (c.graphic.points.size() + 1)));
    return c;
}

template <class Trimmer>
std::vector<SegmentTrimmer::End> runTrim(const TrimCase& c, Graphic& g)
{
    Trimmer t(&g);
    for (std::uint32_t p : c.earlierEnds)
        t.addEnd(p);
    if (!c.variable)
        t.trimSegments(c.segments, c.start, c.end);
    else
        t.trimSegments(c.segments, c.nullVariable ? nullptr : g.variableIfExists<double>("growth", PointComponent),
                       c.start, c.end);
    return t.ends();
}

void expectSameTrim(const TrimCase& c, int round)
{
    SCOPED_TRACE(round);
    Graphic expected = c.graphic;
    const std::vector<SegmentTrimmer::End> expectedEnds = runTrim<ReferenceTrimmer>(c, expected);
    Graphic actual = c.graphic;
    const std::vector<SegmentTrimmer::End> actualEnds = runTrim<SegmentTrimmer>(c, actual);
    ASSERT_EQ(toBytes(actual), toBytes(expected));
    expectSameGraphic(actual, expected);
    ASSERT_EQ(actual.activePointIndex(), expected.activePointIndex());
    ASSERT_EQ(actual.temporaryHandles().size(), expected.temporaryHandles().size());
    ASSERT_EQ(actualEnds.size(), expectedEnds.size());
    for (std::size_t i = 0; i < actualEnds.size(); ++i) {
        EXPECT_EQ(actualEnds[i].point, expectedEnds[i].point) << i;
        EXPECT_EQ(actualEnds[i].count, expectedEnds[i].count) << i;
    }
}

TEST(SegmentTrimmerReference, SameGraphicsAndEndsAsCuttingOneAtATime)
{
    std::mt19937 rng(20261216);
    for (int round = 0; round < 1500; ++round) {
        expectSameTrim(randomCase(rng, 5, 9), round);
        if (HasFatalFailure())
            return;
    }
}

// Many segments of many spans: cuts land deep inside segments, so ends are
// counted and inner points removed.
TEST(SegmentTrimmerReference, ManyLongSegments)
{
    std::mt19937 rng(2026121602);
    for (int round = 0; round < 80; ++round) {
        expectSameTrim(randomCase(rng, 12, 30), round);
        if (HasFatalFailure())
            return;
    }
}

// Ends counted earlier past the point list move up with every new point; one
// near the top of the range wraps around, and the trim cuts one at a time.
TEST(SegmentTrimmerReference, EndsCountedEarlierPastTheList)
{
    std::mt19937 rng(2026121603);
    for (int round = 0; round < 100; ++round) {
        TrimCase c = randomCase(rng, 4, 9);
        c.earlierEnds.push_back(std::uint32_t(c.graphic.points.size() + 7));
        c.earlierEnds.push_back(std::uint32_t(c.graphic.points.size()));
        if (round % 3 == 0)
            c.earlierEnds.push_back(NoIndex - 2);
        expectSameTrim(c, round);
        if (HasFatalFailure())
            return;
    }
}

// Runs whose spans do not all start where the span before ends: a point
// that only such a span starts at is not counted as used, and dropping it
// takes the span along, so the unused points go one at a time.
TEST(SegmentTrimmerReference, BrokenRuns)
{
    std::mt19937 rng(2026121604);
    for (int round = 0; round < 150; ++round) {
        TrimCase c = randomCase(rng, 4, 9);
        Graphic& g = c.graphic;
        for (Segment& s : g.segments) {
            if (s.spans.size() < 2 || rng() % 2)
                continue;
            const std::size_t k = 1 + rng() % (s.spans.size() - 1);
            s.spans[k].startPoint = g.addPoint(point_d(double(rng() % 50), double(rng() % 50)));
            s.findLimits();
        }
        g.recalculate();
        expectSameTrim(c, round);
        if (HasFatalFailure())
            return;
    }
}

// The removal of the points a trim leaves inside its cut parts, all at once,
// against the graphic's removal of one point after another from the highest
// down. Seeded graphics of open and closed segments that pass their points
// once or more, with limits, start numbers and span counts that may be
// stale, and now and then a span numbered out of its place.
Graphic removalCase(std::mt19937& rng)
{
    Graphic g;
    const int pointCount = 2 + int(rng() % 25);
    for (int i = 0; i < pointCount; ++i)
        g.addPoint(point_d(double(rng() % 100), double(rng() % 100)));
    const int segmentCount = int(rng() % 7);
    for (int k = 0; k < segmentCount; ++k) {
        std::vector<Span> list;
        const int length = int(rng() % 10);
        std::uint32_t from = std::uint32_t(rng() % std::uint32_t(pointCount));
        const std::uint32_t first = from;
        for (int i = 0; i < length; ++i) {
            std::uint32_t to = std::uint32_t(rng() % std::uint32_t(pointCount));
            if (i + 1 == length && rng() % 2)
                to = first;
            list.emplace_back(std::uint32_t(i), from, to, g.points[from], g.points[to]);
            from = to;
        }
        g.createSegment(std::move(list));
        Segment& s = g.segments.back();
        const unsigned odd = unsigned(rng() % 10);
        if (odd == 0 && !s.spans.empty())
            s.lowestPoint += 1 + std::uint32_t(rng() % 3);
        else if (odd == 1)
            s.highestPoint += 2;
        else if (odd == 2 && s.spans.size() > 1)
            s.spans[rng() % s.spans.size()].index += 1 + std::uint32_t(rng() % 2);
    }
    if (rng() % 2)
        g.reindexSpans();
    else if (rng() % 2)
        g.spanCount += 3;
    return g;
}

TEST(SegmentTrimmerReference, RemovingPointsAtOnceMatchesRemovingThemOneAtATime)
{
    std::mt19937 rng(2026121605);
    for (int round = 0; round < 3000; ++round) {
        SCOPED_TRACE(round);
        const Graphic start = removalCase(rng);
        std::vector<std::uint32_t> picked;
        const int count = int(rng() % (start.points.size() + 1));
        for (int i = 0; i < count; ++i)
            picked.push_back(std::uint32_t(rng() % start.points.size()));
        const std::vector<unsigned int> list = sortedUnique(picked, start.points.size());
        Graphic expected = start;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            expected.removePoint(*it, true, nullptr);
        Graphic actual = start;
        removePointsSplitting(actual, list);
        expectSameGraphic(actual, expected, false);
        ASSERT_EQ(toBytes(actual), toBytes(expected));
    }
}

// Lists that are not rising, or name points the graphic lacks, are removed
// one point at a time from the back, as before.
TEST(SegmentTrimmerReference, RemovingAnUnorderedListGoesOnePointAtATime)
{
    std::mt19937 rng(2026121606);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        const Graphic start = removalCase(rng);
        std::vector<unsigned int> list;
        for (int i = 0; i < 4; ++i)
            list.push_back(unsigned(rng() % (start.points.size() + 2)));
        Graphic expected = start;
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            expected.removePoint(*it, true, nullptr);
        Graphic actual = start;
        removePointsSplitting(actual, list);
        ASSERT_EQ(toBytes(actual), toBytes(expected));
    }
}

} // namespace segment_trimmer_reference_test
