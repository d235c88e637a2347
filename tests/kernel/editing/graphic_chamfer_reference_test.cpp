// The chamfer cuts every selected corner in one pass; this keeps the
// one-cut-at-a-time algorithm it replaced and checks, on a seeded corpus of
// graphics, selections and settings, that both leave byte-identical
// graphics and selections behind.

#include "kernel/editing/graphic_chamfer.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include "graphic_fixtures.h"
#include "random_outlines.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace graphic_chamfer_reference_test {

using namespace krel;
using namespace krel::test;

// Control arm of the rounded corner, as a fraction of the way back from the
// cut point to the corner.
constexpr double kRoundArm = 0.44808497551;

struct CutRecord {
    std::uint32_t current;   // graphic-wide span number, moved up as spans are inserted
    std::uint32_t collected; // the number when recorded: the key of the cut counters
    double amount;
    bool atEnd;              // the corner is the span's end point
};

// Every index at or above `at` moves up by one.
void shiftUp(std::vector<std::uint32_t>& list, std::uint32_t at)
{
    for (std::uint32_t& i : list)
        if (i >= at)
            ++i;
}

struct ShapeState {
    Graphic& g;
    std::vector<std::uint32_t>& output;
    std::vector<std::uint32_t>& corners;
};

point_d onCircle(const point_d& o, double r, double a, double k, double sign)
{
    return point_d(o.x + r * (std::cos(a) - sign * k * std::sin(a)), o.y + r * (std::sin(a) + sign * k * std::cos(a)));
}

// Shapes the span that replaced the corner at `corner`.
void shapeSpan(ShapeState& st, std::int32_t mode, std::uint32_t number, const point_d& corner)
{
    Graphic& g = st.g;
    Segment& seg = g.segmentForSpanIndex(number);
    if (&seg == &g.emptySegment)
        return;
    Span& j = seg.spanAtIndex(number);
    if (j.startPoint >= g.points.size() || j.endPoint >= g.points.size())
        return;
    const point_d a = g.points[j.startPoint];
    const point_d b = g.points[j.endPoint];
    const point_d p = corner;

    if (mode == GraphicChamfer::Rounded) {
        j.type = Span::Curve;
        j.setControlOut(vector_d((a.x - p.x) * kRoundArm + p.x - a.x, (a.y - p.y) * kRoundArm + p.y - a.y));
        j.setControlIn(vector_d((b.x - p.x) * kRoundArm + p.x - b.x, (b.y - p.y) * kRoundArm + p.y - b.y));
        st.output.push_back(j.startPoint);
        st.output.push_back(j.endPoint);
        return;
    }
    if (mode != GraphicChamfer::Arc) {
        j.type = Span::Line;
        st.output.push_back(j.startPoint);
        st.output.push_back(j.endPoint);
        return;
    }

    const point_d nA(p.y - a.y, a.x - p.x);
    const point_d nB(p.y - b.y, b.x - p.x);
    const double c = nA.x * nB.y - nA.y * nB.x;
    if (std::fabs(c) < 1e-30) {
        // Corner and cut points on one line: a straight cubic.
        j.type = Span::Curve;
        j.startPosition = a;
        j.endPosition = b;
        j.setControlOutAbsolute(point_d(a.x + 0.33 * (b.x - a.x), a.y + 0.33 * (b.y - a.y)));
        j.setControlInAbsolute(point_d(a.x + 0.66 * (b.x - a.x), a.y + 0.66 * (b.y - a.y)));
        return;
    }
    j.type = Span::Line;
    j.recalculate();
    std::uint32_t m = NoIndex;
    seg.splitSpanAtPercent(number, 0.5, &m);
    g.reindexSpans();
    if (m == NoIndex || m >= g.points.size())
        return;
    shiftUp(st.output, m);
    // A corner still to be dissolved keeps naming its own point.
    shiftUp(st.corners, m);

    const double u = ((b.x - a.x) * nB.y - (b.y - a.y) * nB.x) / c;
    const point_d o(a.x + u * nA.x, a.y + u * nA.y);
    double r = std::hypot(o.x - a.x, o.y - a.y);
    if (r < 1.0)
        r = 1.0;
    const double a0 = std::atan2(a.y - o.y, a.x - o.x);
    double a1 = std::atan2(b.y - o.y, b.x - o.x);
    if (a1 < a0)
        a1 += 2.0 * kPi;
    if (a1 - a0 > kPi)
        a1 -= 2.0 * kPi;
    const double h = (a1 - a0) / 2.0;
    const double k = 4.0 / 3.0 * std::tan(h / 4.0);
    const double am = a0 + h;
    const double e = am + h;
    const point_d mid(o.x + r * std::cos(am), o.y + r * std::sin(am));

    Span& first = seg.spanAtIndex(number);
    first.type = Span::Curve;
    first.startPosition = a;
    first.endPosition = mid;
    first.setControlOutAbsolute(onCircle(o, r, a0, k, 1.0));
    first.setControlInAbsolute(onCircle(o, r, am, k, -1.0));
    g.points[m] = mid;
    const std::uint32_t firstStart = first.startPoint;

    Span& second = seg.spanAtIndex(number + 1);
    second.type = Span::Curve;
    second.startPosition = mid;
    second.endPosition = b;
    second.setControlOutAbsolute(onCircle(o, r, am, k, 1.0));
    second.setControlInAbsolute(onCircle(o, r, e, k, -1.0));

    st.output.push_back(firstStart);
    st.output.push_back(m);
    st.output.push_back(second.endPoint);
}

// The chamfer as it was first written: one cut at a time, every cut
// renumbering the spans and points that follow it.
void referenceChamfer(Graphic* graphic, std::int32_t amountMode, std::int32_t mode, bool keepPoints, GraphicMask mask,
                      std::string variableName, GraphicMask* result)
{
    if (!graphic)
        return;
    mask = mask.converted(*graphic, PointComponent);
    GraphicMask out(PointComponent);
    out.maskMode = GraphicMask::CustomMask;
    out.filled = false;

    if (!variableName.empty()) {
        for (MaskComponentGraphicIterator<PointComponent> it(mask, *graphic); it.graphicValid; it.nextGraphic()) {
            Graphic& g = *it.graphic;
            const Variable<double>* var = g.variable<double>(variableName, PointComponent, 0.0);
            const std::vector<double> values = var->items;
            const double fallback = var->defaultValue;
            auto amountAt = [&](std::uint32_t i) { return i < values.size() ? values[i] : fallback; };
            out.maskForGraphic(g);

            // Spans by point, in graphic-wide order; a span starting at a
            // point is listed before the same span ending there.
            std::vector<std::vector<std::pair<std::uint32_t, bool>>> byPoint(g.points.size());
            std::vector<std::uint16_t> counters(std::size_t(g.spanCount), 0);
            std::uint32_t number = 0;
            for (const Segment& s : g.segments) {
                for (const Span& sp : s.spans) {
                    if (sp.startPoint < byPoint.size())
                        byPoint[sp.startPoint].emplace_back(number, false);
                    if (sp.endPoint < byPoint.size())
                        byPoint[sp.endPoint].emplace_back(number, true);
                    ++number;
                }
            }
            if (counters.size() < number)
                counters.resize(number, 0);

            std::vector<std::uint32_t> corners;
            std::vector<CutRecord> records;
            for (; it.componentValid; it.nextComponent()) {
                const std::uint32_t p = it.index;
                const double a = amountAt(p);
                if (!(a > 0.0))
                    continue;
                corners.push_back(p);
                for (const auto& [span, atEnd] : byPoint[p]) {
                    ++counters[span];
                    records.push_back(CutRecord {span, span, a, atEnd});
                }
            }
            std::stable_sort(records.begin(), records.end(), [](const CutRecord& x, const CutRecord& y) {
                return x.current < y.current || (x.current == y.current && !x.atEnd && y.atEnd);
            });

            std::vector<std::uint32_t> output;
            // Each cut inserts one span at or before every later record's
            // span, so a record has moved up by the number of cuts before it.
            std::uint32_t inserted = 0;
            for (CutRecord& rec : records) {
                rec.current += inserted;
                Segment& seg = g.segmentForSpanIndex(rec.current);
                if (&seg == &g.emptySegment)
                    continue;
                const Span& s = seg.spanAtIndex(rec.current);
                std::uint16_t& n = counters[rec.collected];
                const double limit = n == 2 ? 0.5 : 1.0;
                double fraction;
                if (amountMode == 1) {
                    const double at = rec.atEnd ? s.length - rec.amount : rec.amount;
                    const double t = at <= 0.0 ? 0.0 : (at >= s.length ? 1.0 : s.tAtLength(at));
                    fraction = std::min(t, limit);
                    --n;
                } else {
                    double amount = rec.amount;
                    if (n == 2) {
                        n = 3;
                    } else if (n == 3) {
                        n = 0;
                        amount = amount / (1.0 - amount);
                    } else {
                        --n;
                    }
                    const double t = std::min(amount, limit);
                    fraction = rec.atEnd ? 1.0 - t : t;
                }
                std::uint32_t newPoint = NoIndex;
                seg.splitSpanAtPercent(rec.current, fraction, &newPoint);
                ++inserted;
                g.reindexSpans();
                if (newPoint == NoIndex)
                    continue;
                shiftUp(output, newPoint);
                shiftUp(corners, newPoint);
                output.push_back(newPoint);
            }
            g.recalculateSegments();

            if (!keepPoints) {
                output.clear();
                ShapeState st {g, output, corners};
                while (!corners.empty()) {
                    const std::uint32_t c = corners.back();
                    corners.pop_back();
                    if (c >= g.points.size())
                        continue;
                    const point_d corner = g.points[c];
                    const std::vector<unsigned int> joined = g.dissolvePoint(c);
                    for (std::uint32_t& i : output)
                        if (i > c)
                            --i;
                    for (auto s = joined.rbegin(); s != joined.rend(); ++s)
                        shapeSpan(st, mode, *s, corner);
                }
            }

            ComponentMask& selected = out.maskForGraphic(g);
            for (std::uint32_t i : output)
                selected.setIndex(i, true);
            g.recalculate();
        }
    }
    if (result)
        *result = out;
}


// A graphic of a few segments over shuffled point numbers: open and closed
// runs, some sharing points, some spans curved, so cuts land both between
// neighbouring points and at the end of the point list. Half the graphics
// keep the ordered numbering, the common case with its own rule for where
// a cut point goes.
Graphic randomGraphic(std::mt19937& rng)
{
    OutlineOdds odds;
    odds.shuffled = 50;
    odds.startJoined = 40;
    odds.endJoined = 0;
    odds.closed = 60;
    odds.curved = 30;
    odds.editing = 0;
    return randomOutlines(rng, 3, 9, odds);
}

struct ChamferCase {
    Graphic graphic;
    GraphicMask mask;
    std::int32_t amountMode = 0;
    std::int32_t mode = 0;
    bool keepPoints = false;
};

ChamferCase randomCase(std::mt19937& rng)
{
    std::uniform_int_distribution<int> percent(0, 99);
    ChamferCase c;
    c.graphic = randomGraphic(rng);
    c.amountMode = percent(rng) < 50 ? 1 : 0;
    c.mode = percent(rng) % 4; // 3 is unknown and acts as straight
    c.keepPoints = percent(rng) < 50;
    std::uniform_real_distribution<double> fraction(-0.1, 0.7);
    std::uniform_real_distribution<double> length(-2.0, 40.0);
    Variable<double>* amounts = c.graphic.variable<double>("amount", PointComponent, 0.0);
    amounts->items.resize(c.graphic.points.size());
    for (double& a : amounts->items)
        a = c.amountMode == 1 ? length(rng) : fraction(rng);
    c.mask = GraphicMask(PointComponent);
    c.mask.maskMode = GraphicMask::CustomMask;
    ComponentMask& m = c.mask.maskForGraphic(c.graphic);
    for (std::uint32_t i = 0; i < c.graphic.points.size(); ++i)
        if (percent(rng) < 60)
            m.setIndex(i, true);
    return c;
}

// Chamfers a copy of the case's graphic both ways and compares them. A
// segment owned by no graphic stays so in both copies.
void expectSameAsReference(const ChamferCase& c, int round)
{
    Graphic expected = c.graphic;
    Graphic actual = c.graphic;
    for (std::size_t i = 0; i < c.graphic.segments.size(); ++i) {
        if (!c.graphic.segments[i].graphic) {
            expected.segments[i].graphic = nullptr;
            actual.segments[i].graphic = nullptr;
        }
    }
    GraphicMask expectedResult;
    referenceChamfer(&expected, c.amountMode, c.mode, c.keepPoints, c.mask, "amount", &expectedResult);

    GraphicChamfer chamfer(actual);
    chamfer.amountMode = c.amountMode;
    chamfer.mode = c.mode;
    chamfer.keepPoints = c.keepPoints;
    GraphicMask actualResult;
    chamfer.chamfer(c.mask, "amount", &actualResult);

    ASSERT_EQ(toBytes(actual), toBytes(expected)) << "round " << round;
    ASSERT_EQ(toBytes(actualResult), toBytes(expectedResult)) << "round " << round;
    ASSERT_EQ(actual.activePointIndex(), expected.activePointIndex()) << "round " << round;
}

TEST(GraphicChamferReference, SameGraphicsAndSelectionsAsCuttingOneAtATime)
{
    std::mt19937 rng(20261214);
    for (int round = 0; round < 400; ++round) {
        expectSameAsReference(randomCase(rng), round);
        if (HasFatalFailure())
            return;
    }
}

// What keeps a case of the one-pass chamfer below from taking it.
enum Spoiler {
    NoSpoiler = -1,
    OpenEndSelected,
    ThirdSpan,
    CornerPassedTwice,
    SpansOutOfOrder,
    NumberNotPlace,
    UnownedSegment,
    EmptySegment,
    RunsMeet,
    SpoilerCount
};

// Straight and rounded corners that are each the plain join of two spans
// of one segment, the case cut and dissolved in one pass, but for a spoiler
// now and then that takes the two steps: closed runs down to one span from
// a point back to itself, open runs with their ends left alone, points
// numbered in order, backwards or shuffled (a cut point goes between
// neighbouring points or at the end of the list), positions repeated so
// that spans have no length, amounts that reach the middle or the far end
// of a span cut at both ends, limits wider than the spans, an editing
// state. The spoilers: a selected open end, a third span at a corner, a run
// passing a corner twice, spans numbered out of order, a span whose number
// is not its place, a segment owned by no graphic, an empty segment, a
// corner where one open run ends and the next starts.
ChamferCase joinedCornersCase(std::mt19937& rng)
{
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    ChamferCase c;
    Graphic& g = c.graphic;

    struct Run {
        std::vector<std::uint32_t> points;
        bool closed = false;
    };
    const Spoiler spoiler = percent(rng) < 40 ? Spoiler(rng() % SpoilerCount) : NoSpoiler;
    // Runs meet where the first of two open runs ends and the second starts.
    std::vector<Run> runs(std::size_t(spoiler == RunsMeet ? 2 + rng() % 3 : 1 + rng() % 4));
    std::uint32_t total = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        Run& run = runs[i];
        run.closed = !(spoiler == RunsMeet && i < 2) && percent(rng) < 65;
        const std::uint32_t length = run.closed ? 1 + rng() % 7 : 2 + rng() % 7;
        for (std::uint32_t k = 0; k < length; ++k)
            run.points.push_back(total++);
    }
    std::vector<std::uint32_t> order(total);
    for (std::uint32_t i = 0; i < total; ++i)
        order[i] = i;
    const int numbering = percent(rng);
    if (numbering < 30)
        std::shuffle(order.begin(), order.end(), rng);
    else if (numbering < 50)
        std::reverse(order.begin(), order.end());
    for (std::uint32_t i = 0; i < total; ++i) {
        if (i > 0 && percent(rng) < 15)
            g.addPoint(g.points.back());
        else
            g.addPoint(point_d(coordinate(rng), coordinate(rng)));
    }

    std::size_t twice = runs.size();
    if (spoiler == CornerPassedTwice)
        for (std::size_t i = 0; i < runs.size() && twice == runs.size(); ++i)
            if (runs[i].closed)
                twice = i;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::vector<std::uint32_t> chain = runs[i].points;
        for (std::uint32_t& p : chain)
            p = order[p];
        if (spoiler == RunsMeet && i == 1)
            chain.front() = order[runs[0].points.back()];
        if (runs[i].closed)
            chain.push_back(chain.front());
        if (i == twice) {
            // Out to a new point and back before closing.
            g.addPoint(point_d(coordinate(rng), coordinate(rng)));
            chain.push_back(std::uint32_t(g.points.size() - 1));
            chain.push_back(chain.front());
        }
        std::vector<Span> spans;
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            spans.push_back(lineSpan(g, chain[k], chain[k + 1]));
            // A span from a point back to itself is a loop only when curved.
            if (chain[k] == chain[k + 1] || percent(rng) < 30) {
                spans.back().type = Span::Curve;
                spans.back().setControlOut(vector_d(coordinate(rng) * 0.3, coordinate(rng) * 0.3));
                spans.back().setControlIn(vector_d(coordinate(rng) * 0.3, coordinate(rng) * 0.3));
            }
        }
        g.createSegment(spans);
    }
    // A third span at the first run's first point that is not an open end, if any.
    const std::vector<std::uint32_t>& firstRun = runs[0].points;
    const std::uint32_t met = order[firstRun[runs[0].closed || firstRun.size() < 3 ? 0 : 1]];
    if (spoiler == ThirdSpan) {
        g.addPoint(point_d(coordinate(rng), coordinate(rng)));
        g.createSegment(std::vector<Span> {lineSpan(g, met, std::uint32_t(g.points.size() - 1))});
    }
    g.recalculate();

    if (percent(rng) < 25) {
        Segment& seg = g.segments[rng() % g.segments.size()];
        seg.lowestPoint = 0;
        seg.highestPoint = std::uint32_t(g.points.size() - 1);
    }
    if (percent(rng) < 40) {
        g.setActivePointIndex(std::uint32_t(rng() % g.points.size()));
        g.setTemporaryHandle(std::uint32_t(rng() % g.points.size()), point_d(1.0, 2.0));
    }
    if (spoiler == SpansOutOfOrder && g.segments.size() > 1)
        g.segments[1].setStartIndex(g.segments[1].startIndex() + 1);
    if (spoiler == NumberNotPlace) {
        Segment& seg = g.segments[rng() % g.segments.size()];
        seg.spans[rng() % seg.spans.size()].index += 1;
    }
    if (spoiler == UnownedSegment)
        g.segments[rng() % g.segments.size()].graphic = nullptr;
    if (spoiler == EmptySegment) {
        g.segments.insert(g.segments.begin() + std::ptrdiff_t(rng() % g.segments.size()), Segment(&g));
        g.reindexSpans();
    }

    c.amountMode = percent(rng) < 50 ? 1 : 0;
    const std::int32_t modes[] = {GraphicChamfer::Straight, GraphicChamfer::Rounded, 3};
    c.mode = modes[rng() % 3];
    c.keepPoints = false;
    std::uniform_real_distribution<double> fraction(0.02, 0.7);
    std::uniform_real_distribution<double> length(0.5, 40.0);
    const double fractions[] = {0.5, 1.0, 1.5};
    Variable<double>* amounts = g.variable<double>("amount", PointComponent, 0.0);
    amounts->items.resize(g.points.size());
    for (double& a : amounts->items) {
        const int pick = percent(rng);
        if (c.amountMode == 1)
            a = pick < 10 ? 1000.0 : length(rng);
        else
            a = pick < 30 ? fractions[pick % 3] : fraction(rng);
    }

    c.mask = GraphicMask(PointComponent);
    c.mask.maskMode = GraphicMask::CustomMask;
    ComponentMask& m = c.mask.maskForGraphic(g);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::vector<std::uint32_t>& points = runs[i].points;
        for (std::size_t k = 0; k < points.size(); ++k) {
            const bool end = !runs[i].closed && (k == 0 || k + 1 == points.size());
            if (!end && percent(rng) < 85)
                m.setIndex(order[points[k]], true);
        }
    }
    if (spoiler == OpenEndSelected) {
        for (const Run& run : runs) {
            if (!run.closed) {
                m.setIndex(order[run.points.back()], true);
                break;
            }
        }
    }
    if (spoiler == ThirdSpan)
        m.setIndex(met, true);
    if (spoiler == CornerPassedTwice && twice < runs.size())
        m.setIndex(order[runs[twice].points.front()], true);
    if (spoiler == RunsMeet)
        m.setIndex(order[runs[0].points.back()], true);
    return c;
}

TEST(GraphicChamferReference, CornersThatArePlainJoins)
{
    std::mt19937 rng(2026121601);
    for (int round = 0; round < 600; ++round) {
        expectSameAsReference(joinedCornersCase(rng), round);
        if (HasFatalFailure())
            return;
    }
}

// Closed outlines whose corners are rounded into arcs, some selected, with
// points numbered in order or shuffled, so the arcs' middle points go both
// between neighbouring points and at the end.
TEST(GraphicChamferReference, ArcsOnClosedOutlines)
{
    std::mt19937 rng(2026121561);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    for (int round = 0; round < 200; ++round) {
        Graphic source;
        const int outlines = 1 + int(rng() % 4);
        std::vector<int> sizes;
        int total = 0;
        for (int i = 0; i < outlines; ++i) {
            sizes.push_back(3 + int(rng() % 12));
            total += sizes.back();
        }
        std::vector<std::uint32_t> order(static_cast<std::size_t>(total));
        for (int i = 0; i < total; ++i)
            order[std::size_t(i)] = std::uint32_t(i);
        if (percent(rng) < 40)
            std::shuffle(order.begin(), order.end(), rng);
        for (int i = 0; i < total; ++i)
            source.addPoint(point_d(coordinate(rng), coordinate(rng)));
        int at = 0;
        for (int size : sizes) {
            std::vector<Span> spans;
            for (int k = 0; k < size; ++k)
                spans.push_back(lineSpan(source, order[std::size_t(at + k)], order[std::size_t(at + (k + 1) % size)]));
            for (std::size_t k = 0; k < spans.size(); ++k)
                spans[k].index = std::uint32_t(k);
            source.createSegment(spans);
            at += size;
        }
        source.recalculate();
        GraphicMask mask(PointComponent);
        mask.maskMode = GraphicMask::CustomMask;
        ComponentMask& m = mask.maskForGraphic(source);
        for (std::uint32_t i = 0; i < source.points.size(); ++i)
            if (percent(rng) < 70)
                m.setIndex(i, true);
        const std::int32_t amountMode = percent(rng) < 50 ? 1 : 0;
        Variable<double>* amounts = source.variable<double>("amount", PointComponent, 0.0);
        amounts->items.resize(source.points.size());
        std::uniform_real_distribution<double> amount(0.0, amountMode == 1 ? 30.0 : 0.6);
        for (double& a : amounts->items)
            a = amount(rng);

        Graphic expected = source;
        GraphicMask expectedResult;
        referenceChamfer(&expected, amountMode, GraphicChamfer::Arc, false, mask, "amount", &expectedResult);
        Graphic actual = source;
        GraphicChamfer chamfer(actual);
        chamfer.amountMode = amountMode;
        chamfer.mode = GraphicChamfer::Arc;
        GraphicMask actualResult;
        chamfer.chamfer(mask, "amount", &actualResult);
        ASSERT_EQ(toBytes(actual), toBytes(expected)) << "round " << round;
        ASSERT_EQ(toBytes(actualResult), toBytes(expectedResult)) << "round " << round;
        ASSERT_EQ(actual.activePointIndex(), expected.activePointIndex()) << "round " << round;
    }
}

// Large closed polygons with every corner selected, as the benchmarks cut
// them: the cut points all go between neighbouring points, and so do the
// middle points of the arcs.
TEST(GraphicChamferReference, EveryCornerOfALargePolygon)
{
    const std::pair<bool, std::int32_t> settings[] = {{true, GraphicChamfer::Straight},
                                                      {false, GraphicChamfer::Straight},
                                                      {false, GraphicChamfer::Rounded},
                                                      {false, GraphicChamfer::Arc}};
    for (const auto& [keep, mode] : settings) {
        std::vector<point_d> pts;
        for (int i = 0; i < 300; ++i) {
            const double a = 2.0 * M_PI * i / 300;
            const double r = (i % 2) ? 90.0 : 100.0;
            pts.emplace_back(r * std::cos(a), r * std::sin(a));
        }
        const Graphic source = polyline(pts, true);
        const GraphicMask all = selection(PointComponent, source, {{0, 299}});
        Graphic expected = source;
        expected.createVariable<double>("amount", PointComponent, 2.0);
        Graphic actual = expected;
        GraphicMask expectedResult;
        referenceChamfer(&expected, 1, mode, keep, all, "amount", &expectedResult);
        GraphicChamfer chamfer(actual);
        chamfer.amountMode = 1;
        chamfer.keepPoints = keep;
        chamfer.mode = mode;
        GraphicMask actualResult;
        chamfer.chamfer(all, "amount", &actualResult);
        EXPECT_EQ(toBytes(actual), toBytes(expected)) << "mode " << mode << " keep " << keep;
        EXPECT_EQ(toBytes(actualResult), toBytes(expectedResult)) << "mode " << mode << " keep " << keep;
    }
}

} // namespace graphic_chamfer_reference_test
