// Drawing to existing points splits the segments through them. The builder
// finds those segments through its own index; the plain way is the
// graphic's scan of every segment after each call. Seeded random drawings
// (moves, lines and curves to new and existing points, closed loops, grids,
// drawings into graphics that already hold segments) must come out the
// same both ways, to the last field and byte.

#include "graphic_equality.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDataStream>

#include <algorithm>
#include <cmath>
#include <random>

namespace graphic_builder_split_test {

using namespace krel;

// The pen operations as they were written over the graphic's scan: every
// call that reaches an existing point splits through
// `Graphic::splitSegmentsAtPoint`, which visits every segment and numbers
// every span again.
struct PlainScanBuilder
{
    explicit PlainScanBuilder(Graphic* g) : graphic(g), currentSegment(g) {}

    Graphic* graphic;
    double tolerance = 1e-6;
    Segment currentSegment;
    std::uint32_t lastIndex = NoIndex;
    point_d position {0.0, 0.0};

    bool withinTolerance(const point_d& a, const point_d& b) const
    {
        return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
    }
    bool mergesWithLastPoint(const point_d& p) const
    {
        return !graphic->points.empty() && withinTolerance(p, graphic->points.back());
    }
    Span& newSpan(Span::SpanType type) { return currentSegment.createSpan(lastIndex, type); }

    void closeSegment()
    {
        if (!currentSegment.spans.empty())
            graphic->addSegment(currentSegment);
        currentSegment = Segment(graphic);
        lastIndex = NoIndex;
    }
    void endGraphic()
    {
        closeSegment();
        graphic->recalculate();
    }
    std::uint32_t moveTo(const point_d& p)
    {
        closeSegment();
        lastIndex = graphic->addPoint(p);
        position = p;
        return lastIndex;
    }
    std::uint32_t moveToIndex(std::uint32_t index)
    {
        closeSegment();
        if (index >= graphic->points.size())
            return NoIndex;
        lastIndex = index;
        graphic->setActivePointIndex(index);
        graphic->splitSegmentsAtPoint(index);
        position = graphic->points[index];
        return index;
    }
    std::uint32_t lineTo(const point_d& p, std::uint32_t count)
    {
        if (lastIndex == NoIndex)
            return NoIndex;
        if (mergesWithLastPoint(p))
            return lastIndex;
        const std::uint32_t steps = std::max<std::uint32_t>(count, 1);
        const point_d from = position;
        const double f = 1.0 / double(steps);
        for (std::uint32_t i = 1; i <= steps; ++i) {
            const point_d at = steps == 1 ? p
                                          : point_d(from.x + (p.x - from.x) * (i * f), from.y + (p.y - from.y) * (i * f));
            const point_d start = graphic->points[lastIndex];
            Span& sp = newSpan(Span::Line);
            const std::uint32_t end = graphic->addPoint(at);
            sp.endPoint = end;
            sp.startPosition = start;
            sp.endPosition = at;
            lastIndex = end;
        }
        position = p;
        return lastIndex;
    }
    std::uint32_t lineToIndex(std::uint32_t k, std::uint32_t count)
    {
        if (lastIndex == NoIndex || k >= graphic->points.size())
            return NoIndex;
        const point_d target = graphic->points[k];
        if (!currentSegment.spans.empty() && withinTolerance(graphic->points[lastIndex], target)) {
            currentSegment.last().endPoint = k;
            currentSegment.last().endPosition = target;
            lastIndex = k;
            return k;
        }
        if (count < 2) {
            if (graphic->points.size() >= 2 && !currentSegment.spans.empty() && withinTolerance(position, target)) {
                currentSegment.last().endPoint = k;
                currentSegment.last().endPosition = target;
            } else {
                const point_d start = graphic->points[lastIndex];
                Span& sp = newSpan(Span::Line);
                sp.endPoint = k;
                sp.startPosition = start;
                sp.endPosition = target;
            }
        } else {
            const point_d from = graphic->points[lastIndex];
            const double f = 1.0 / double(count);
            for (std::uint32_t i = 1; i <= count; ++i) {
                const point_d start = graphic->points[lastIndex];
                Span& sp = newSpan(Span::Line);
                if (i < count) {
                    const point_d at(from.x + (target.x - from.x) * (i * f), from.y + (target.y - from.y) * (i * f));
                    sp.endPoint = graphic->addPoint(at);
                    sp.endPosition = at;
                } else {
                    sp.endPoint = k;
                    sp.endPosition = target;
                }
                sp.startPosition = start;
                lastIndex = sp.endPoint;
            }
        }
        lastIndex = k;
        graphic->splitSegmentsAtPoint(k);
        position = graphic->points[k];
        return k;
    }
    std::uint32_t curveTo(const point_d& c1, const point_d& c2, const point_d& p, std::uint32_t count)
    {
        if (lastIndex == NoIndex)
            return NoIndex;
        if (mergesWithLastPoint(p))
            return lastIndex;
        Span& sp = newSpan(Span::Curve);
        sp.startPosition = position;
        sp.endPosition = p;
        sp.setControlOutAbsolute(c1);
        sp.setControlInAbsolute(c2);
        sp.endPoint = graphic->addPoint(p);
        lastIndex = sp.endPoint;
        if (count > 1)
            lastIndex = subdivideLast(count);
        position = p;
        return lastIndex;
    }
    std::uint32_t curveTo(const point_d& c1, const point_d& c2, std::uint32_t k, std::uint32_t count)
    {
        if (lastIndex == NoIndex || k >= graphic->points.size())
            return NoIndex;
        const point_d target = graphic->points[k];
        if (!graphic->points.empty() && !currentSegment.spans.empty()
            && withinTolerance(graphic->points[lastIndex], target)) {
            currentSegment.last().endPoint = k;
            currentSegment.last().endPosition = target;
            lastIndex = k;
        } else {
            Span& sp = newSpan(Span::Curve);
            sp.startPosition = position;
            sp.endPosition = target;
            sp.setControlOutAbsolute(c1);
            sp.setControlInAbsolute(c2);
            sp.endPoint = k;
            lastIndex = k;
            if (count > 1) {
                k = subdivideLast(count);
                lastIndex = k;
            }
        }
        closeSegment();
        graphic->splitSegmentsAtPoint(k);
        graphic->reindexSpans();
        position = graphic->points[k];
        return k;
    }
    std::uint32_t subdivideLast(std::uint32_t count)
    {
        const std::size_t last = currentSegment.spans.size() - 1;
        const std::uint32_t at = currentSegment.spans[last].startPoint + 1;
        const std::uint32_t n = count - 1;
        const std::vector<Span> extra = currentSegment.spans[last].subdivide(*graphic, n);
        for (std::size_t i = 0; i < last; ++i) {
            Span& o = currentSegment.spans[i];
            if (o.startPoint >= at)
                o.startPoint += n;
            if (o.endPoint >= at)
                o.endPoint += n;
        }
        if (extra.empty())
            return currentSegment.spans[last].endPoint;
        const std::uint32_t end = extra.back().endPoint;
        currentSegment.insertSpans(extra);
        return end;
    }
};

// One random drawing, the same calls on either builder.
template <class Builder>
void draw(Builder& b, std::uint32_t seed, int steps)
{
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % std::uint32_t(n)); };
    // A small lattice of positions, so that lines meet at shared points and
    // new points sometimes merge into the last one.
    auto somewhere = [&] { return point_d(pick(9) * 10.0, pick(9) * 10.0); };
    auto existing = [&]() -> std::uint32_t {
        const std::size_t n = b.graphic->points.size();
        // Now and then one past the end, which must leave nothing drawn.
        return n == 0 || pick(40) == 0 ? std::uint32_t(n) : std::uint32_t(random() % n);
    };
    for (int step = 0; step < steps; ++step) {
        switch (pick(9)) {
        case 0: b.moveTo(somewhere()); break;
        case 1:
        case 2: b.lineTo(somewhere(), std::uint32_t(1 + pick(3))); break;
        case 3: b.moveToIndex(existing()); break;
        case 4: b.lineToIndex(existing(), std::uint32_t(1 + pick(2))); break;
        case 5: b.curveTo(somewhere(), somewhere(), somewhere(), std::uint32_t(1 + pick(2))); break;
        case 6: b.curveTo(somewhere(), somewhere(), existing(), std::uint32_t(1 + pick(2))); break;
        case 7:
            // Back to where the drawn segment began: a closed loop.
            if (!b.currentSegment.spans.empty())
                b.lineToIndex(b.currentSegment.spans.front().startPoint, 1);
            break;
        default: b.closeSegment(); break;
        }
    }
}

// The grid's pattern: rows drawn whole, then columns through their points.
template <class Builder>
void drawGrid(Builder& b, std::uint32_t rows, std::uint32_t columns)
{
    for (std::uint32_t i = 0; i <= rows; ++i) {
        b.moveTo(point_d(0, i * 10.0));
        b.lineTo(point_d(columns * 10.0, i * 10.0), columns);
    }
    b.closeSegment();
    for (std::uint32_t j = 0; j <= columns; ++j) {
        std::uint32_t index = j;
        for (std::uint32_t i = 0; i < rows; ++i) {
            b.moveToIndex(index);
            index += columns + 1;
            b.lineToIndex(index, 1);
        }
    }
}

QByteArray recordOf(const Graphic& g)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << g;
    return bytes;
}

// Each graphic is made with an id of its own; the records compare apart
// from it.
void expectSame(const Graphic& fast, Graphic& plain)
{
    test::expectSameGraphic(fast, plain);
    plain.id = fast.id;
    EXPECT_EQ(recordOf(fast), recordOf(plain));
}

TEST(GraphicBuilderSplit, RandomDrawingsComeOutAsWithThePlainScan)
{
    for (std::uint32_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        Graphic fast;
        Graphic plain;
        {
            GraphicBuilder b(&fast);
            b.startGraphic();
            draw(b, seed, 40 + int(seed % 7) * 20);
            b.endGraphic();
        }
        PlainScanBuilder p(&plain);
        draw(p, seed, 40 + int(seed % 7) * 20);
        p.endGraphic();
        expectSame(fast, plain);
        if (HasFailure())
            return;
    }
}

// Drawn into graphics that already hold segments (a drawing of another
// builder), and with a builder that is left without `endGraphic`: its end
// numbers the spans, so the graphic reads as the plain one once measured.
TEST(GraphicBuilderSplit, DrawingsIntoFilledGraphicsAndUnendedBuildersAgree)
{
    for (std::uint32_t seed = 100; seed < 120; ++seed) {
        SCOPED_TRACE(seed);
        Graphic fast;
        Graphic plain;
        {
            GraphicBuilder first(&fast);
            draw(first, seed, 30);
            first.endGraphic();
        }
        {
            PlainScanBuilder first(&plain);
            draw(first, seed, 30);
            first.endGraphic();
        }
        {
            GraphicBuilder second(&fast);
            draw(second, seed * 7, 50);
            second.closeSegment();
        }
        PlainScanBuilder second(&plain);
        draw(second, seed * 7, 50);
        second.closeSegment();
        // Before the graphic is measured, the segments hold the same spans
        // and the builder's end has numbered them as the plain scan did.
        ASSERT_EQ(fast.segments.size(), plain.segments.size());
        EXPECT_EQ(fast.spanCount, plain.spanCount);
        for (std::size_t i = 0; i < fast.segments.size(); ++i) {
            const Segment& s = fast.segments[i];
            const Segment& t = plain.segments[i];
            EXPECT_EQ(s.startIndex(), t.startIndex()) << i;
            ASSERT_EQ(s.spans.size(), t.spans.size()) << i;
            for (std::size_t k = 0; k < s.spans.size(); ++k) {
                EXPECT_EQ(s.spans[k].startPoint, t.spans[k].startPoint) << i << "/" << k;
                EXPECT_EQ(s.spans[k].endPoint, t.spans[k].endPoint) << i << "/" << k;
            }
        }
        fast.recalculate();
        plain.recalculate();
        expectSame(fast, plain);
        if (HasFailure())
            return;
    }
}

TEST(GraphicBuilderSplit, GridsComeOutAsWithThePlainScan)
{
    for (const auto& [rows, columns] : {std::pair<std::uint32_t, std::uint32_t> {1, 1}, {4, 4}, {1, 9}, {13, 2}, {40, 3}}) {
        SCOPED_TRACE(testing::Message() << rows << " x " << columns);
        Graphic fast;
        Graphic plain;
        GraphicBuilder b(&fast);
        b.startGraphic();
        drawGrid(b, rows, columns);
        b.endGraphic();
        PlainScanBuilder p(&plain);
        drawGrid(p, rows, columns);
        p.endGraphic();
        expectSame(fast, plain);
    }
}

// A wide grid cuts each row at every crossing; the pieces must not each
// keep the storage of the row they were cut from (a 1000 x 1000 grid held
// tens of gigabytes).
TEST(GraphicBuilderSplit, PiecesOfACutRowKeepOnlyTheirOwnStorage)
{
    Graphic g;
    GraphicBuilder b(&g);
    b.startGraphic();
    drawGrid(b, 2, 600);
    b.endGraphic();
    std::size_t spans = 0;
    std::size_t held = 0;
    for (const Segment& s : g.segments) {
        spans += s.spans.size();
        held += s.spans.capacity();
    }
    EXPECT_EQ(spans, 3u * 600u + 2u * 601u);
    EXPECT_LE(held, 2 * spans + 16 * g.segments.size());
}

// A graphic whose segments are out of their numbered places, or whose
// segments change behind the builder's back, is split the plain way.
TEST(GraphicBuilderSplit, GraphicsTheIndexCannotFollowAreSplitThePlainWay)
{
    auto start = [](Graphic& g) {
        GraphicBuilder b(&g);
        drawGrid(b, 3, 3);
        b.endGraphic();
    };
    Graphic fast;
    Graphic plain;
    start(fast);
    start(plain);
    for (Graphic* g : {&fast, &plain})
        std::swap(g->segments[0].index, g->segments[1].index);
    auto edit = [](auto& b) {
        b.moveToIndex(5);
        b.lineToIndex(10, 1);
        // Taken away behind the builder: it must not use what it knew.
        b.graphic->segments.pop_back();
        b.moveToIndex(6);
        b.lineToIndex(1, 1);
        b.endGraphic();
    };
    {
        GraphicBuilder b(&fast);
        edit(b);
    }
    PlainScanBuilder p(&plain);
    edit(p);
    expectSame(fast, plain);
}

// Splitting at a whole list of points is done in one pass over windows of
// the spans; the reference is the builder's split at one point after
// another (what `moveToIndex` does), numbered when its builder goes.
// Seeded graphics of open and closed segments that pass their points once
// or more, sharing ends or not, some with limits narrower than their spans,
// are split at seeded lists with repeats and points past the end.
Graphic walkGraphic(std::mt19937& random)
{
    Graphic g;
    const int pointCount = 3 + int(random() % 30);
    for (int i = 0; i < pointCount; ++i)
        g.addPoint(point_d(double(random() % 1000), double(random() % 1000)));
    const int segmentCount = int(random() % 7);
    for (int k = 0; k < segmentCount; ++k) {
        std::vector<Span> list;
        const int length = int(random() % 12);
        std::uint32_t from = std::uint32_t(random() % std::uint32_t(pointCount));
        const std::uint32_t first = from;
        for (int i = 0; i < length; ++i) {
            std::uint32_t to = std::uint32_t(random() % std::uint32_t(pointCount));
            if (i + 1 == length && random() % 2)
                to = first; // closed
            list.emplace_back(std::uint32_t(i), from, to, g.points[from], g.points[to]);
            from = to;
        }
        g.createSegment(std::move(list));
        Segment& s = g.segments.back();
        if (!s.spans.empty() && random() % 5 == 0) {
            // Limits that leave some of its points out: the split must not
            // look for them there.
            if (random() % 2)
                s.lowestPoint += 1 + std::uint32_t(random() % 4);
            else if (s.highestPoint > 0)
                s.highestPoint -= 1;
        }
    }
    g.reindexSpans();
    return g;
}

TEST(GraphicBuilderSplit, SplittingAtAListMatchesSplittingAtEachPointInTurn)
{
    for (std::uint32_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const Graphic start = walkGraphic(random);
        std::vector<std::uint32_t> points;
        const int count = int(random() % 20);
        for (int i = 0; i < count; ++i)
            points.push_back(std::uint32_t(random() % (start.points.size() + 2)));
        Graphic fast(start);
        Graphic plain(start);
        {
            GraphicBuilder b(&fast);
            b.splitSegmentsAtPoints(points);
        }
        {
            GraphicBuilder b(&plain);
            for (std::uint32_t p : points)
                b.moveToIndex(p);
        }
        plain.setActivePointIndex(NoIndex);
        fast.setActivePointIndex(NoIndex);
        test::expectSameGraphic(fast, plain, false);
        plain.id = fast.id;
        EXPECT_EQ(recordOf(fast), recordOf(plain));
        if (HasFailure())
            return;
    }
}

// Long outlines cut at many of their points, in rising, falling and mixed
// order, and a closed outline nothing else touches (turned, not cut).
TEST(GraphicBuilderSplit, LongOutlinesCutAtManyPointsMatchCuttingInTurn)
{
    for (const bool closed : {false, true}) {
        for (const int order : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << closed << " " << order);
            Graphic start;
            const std::uint32_t n = 300;
            for (std::uint32_t i = 0; i < n; ++i)
                start.addPoint(point_d(double(i), double(i % 7)));
            std::vector<Span> list;
            for (std::uint32_t i = 0; i + (closed ? 0 : 1) < n; ++i)
                list.emplace_back(i, i, (i + 1) % n, start.points[i], start.points[(i + 1) % n]);
            start.createSegment(std::move(list));
            start.reindexSpans();
            std::vector<std::uint32_t> points;
            for (std::uint32_t i = 3; i < n; i += 3)
                points.push_back(i);
            if (order == 1)
                std::reverse(points.begin(), points.end());
            if (order == 2)
                std::shuffle(points.begin(), points.end(), std::mt19937(7));
            Graphic fast(start);
            Graphic plain(start);
            {
                GraphicBuilder b(&fast);
                b.splitSegmentsAtPoints(points);
            }
            {
                GraphicBuilder b(&plain);
                for (std::uint32_t p : points)
                    b.moveToIndex(p);
            }
            plain.setActivePointIndex(NoIndex);
            fast.setActivePointIndex(NoIndex);
            test::expectSameGraphic(fast, plain, false);
            plain.id = fast.id;
            EXPECT_EQ(recordOf(fast), recordOf(plain));
            EXPECT_EQ(fast.segments.size(), closed ? 1u : points.size() + 1);
        }
    }
}

} // namespace graphic_builder_split_test
