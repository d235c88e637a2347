// The grid, point disk and point grid generators evaluated in a graph on
// the evaluation pool: their point and span counts, the order of their
// points, and the lattices that would not fit the point budget.

#include "shapes_fixture.h"

#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/generators/point_disk_node.h"
#include "plugins/shapes/generators/point_grid_node.h"

#include <gtest/gtest.h>

#include <QMutex>

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace lattice_generators_test {

// Sums over all segments, because the lattice may be split into any number of them and the tests
// care only about the total. A graphic without segments gives 0.
std::size_t spanCount(const Graphic& g)
{
    std::size_t n = 0;
    for (const Segment& s : g.segments)
        n += s.spans.size();
    return n;
}

// A lattice of c by r cells has (c + 1)(r + 1) points and c(r + 1) + r(c + 1) spans. Four by four
// gives 5 * 5 = 25 and 20 + 20 = 40; one cell gives 4 and 4. Neighbouring cells therefore share
// their corners and edges instead of repeating them.
TEST(Grid, TheDefaultHas25PointsAnd40SpansAndOneCellIsARectangle)
{
    ShapesGraph g;
    Node* grid = g.add(GridNode::IdType);
    Node* cell = g.add(GridNode::IdType);
    cell->setParameterValue(GridNode::ColumnsParameter, 1);
    cell->setParameterValue(GridNode::RowsParameter, 1);
    ASSERT_TRUE(g.run());
    EXPECT_EQ(g.output(grid)->points.size(), 25u);
    EXPECT_EQ(spanCount(*g.output(grid)), 40u);
    EXPECT_EQ(g.output(cell)->points.size(), 4u);
    EXPECT_EQ(spanCount(*g.output(cell)), 4u);
    EXPECT_NEAR(g.output(grid)->bounds.x2, 250.0, 1e-9);
    EXPECT_NEAR(g.output(grid)->bounds.y2, 75.0, 1e-9);
}

TEST(Grid, NoWidthEndsTheVerticalSpansOnTheFirstPointWithoutACrash)
{
    ShapesGraph g;
    Node* grid = g.add(GridNode::IdType);
    grid->setParameterValue(GridNode::WidthParameter, 0.0);
    ASSERT_TRUE(g.run());
    ASSERT_NE(g.output(grid), nullptr);
    // With no width the five columns fall on the same x, and of the default's 25 points only five
    // remain.
    EXPECT_EQ(g.output(grid)->points.size(), 5u);
}

Node* disk(ShapesGraph& g, int offset, int count, bool reverse)
{
    Node* node = g.add(PointDiskNode::IdType);
    node->setParameterValue(PointDiskNode::OffsetParameter, offset);
    node->setParameterValue(PointDiskNode::PointCountParameter, count);
    node->setParameterValue(PointDiskNode::ReverseParameter, reverse);
    return node;
}

// The count is inclusive of the offset: offset 10 and count 5 select indices 10 to 15, which is
// six points.
TEST(PointDisk, AnOffsetAndACountChooseTheIndicesInEitherOrder)
{
    ShapesGraph g;
    Node* forward = disk(g, 10, 5, false);
    Node* backward = disk(g, 10, 5, true);
    Node* standard = g.add(PointDiskNode::IdType);
    ASSERT_TRUE(g.run());
    const Graphic* f = g.output(forward);
    const Graphic* b = g.output(backward);
    ASSERT_EQ(f->points.size(), 6u);
    ASSERT_EQ(b->points.size(), 6u);
    EXPECT_TRUE(f->segments.empty());
    for (int k = 0; k < 6; ++k) {
        const int index = 10 + k;
        const point_d expected = describeFermatPoint(point_d(0, 0), index, 3.0, 1.0);
        EXPECT_DOUBLE_EQ(f->points[std::size_t(k)].x, expected.x);
        EXPECT_DOUBLE_EQ(f->points[std::size_t(k)].y, expected.y);
        // Checks the reference itself against the spiral's formula, so the test does not rest on
        // describeFermatPoint alone. Index 10 lies about 9.487 from the centre, since 3 * sqrt(10)
        // is that.
        EXPECT_NEAR(std::hypot(expected.x, expected.y), 3.0 * std::sqrt(double(index)), 1e-9);
        // Reversing changes only the order: index 10 is at slot 0 going forward and at slot 5
        // going backward.
        EXPECT_DOUBLE_EQ(b->points[std::size_t(5 - k)].x, expected.x);
        EXPECT_DOUBLE_EQ(b->points[std::size_t(5 - k)].y, expected.y);
    }
    // By the same inclusive rule, 65 points correspond to a count of 64. The first has x = 0, as
    // index 0 does with a radius of 3 * sqrt(0).
    EXPECT_EQ(g.output(standard)->points.size(), 65u);
    EXPECT_DOUBLE_EQ(g.output(standard)->points[0].x, 0.0);
}

Node* pointGrid(ShapesGraph& g, point_d a, point_d b)
{
    Node* node = g.add(PointGridNode::IdType);
    node->setParameterValue(PointGridNode::TopLeftParameter, QVariant::fromValue(a));
    node->setParameterValue(PointGridNode::BottomRightParameter, QVariant::fromValue(b));
    return node;
}

TEST(PointGrid, TheDefaultIsTenByTenWhicheverWayTheCornersLie)
{
    ShapesGraph g;
    Node* a = pointGrid(g, {0, 0}, {300, 300});
    Node* b = pointGrid(g, {300, 300}, {0, 0});
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(a);
    ASSERT_EQ(out->points.size(), 100u);
    EXPECT_TRUE(out->segments.empty());
    // Column by column, top to bottom within a column.
    EXPECT_NEAR(out->points[1].y - out->points[0].y, 300.0 / 9, 1e-9);
    EXPECT_NEAR(out->points[10].x - out->points[0].x, 300.0 / 9, 1e-9);
    // Compares in order, so swapping the corners must not turn the sequence round either.
    EXPECT_TRUE(samePoints(out->points, g.output(b)->points));
}

TEST(PointGrid, OneRowOrColumnStaysOnTheFirstEdge)
{
    ShapesGraph g;
    Node* row = pointGrid(g, {10, 20}, {110, 220});
    row->setParameterValue(PointGridNode::RowsParameter, 1);
    row->setParameterValue(PointGridNode::ColumnsParameter, 3);
    Node* column = pointGrid(g, {10, 20}, {110, 220});
    column->setParameterValue(PointGridNode::ColumnsParameter, 1);
    ASSERT_TRUE(g.run());
    ASSERT_EQ(g.output(row)->points.size(), 3u);
    for (const point_d& p : g.output(row)->points) {
        // A single row has no gap to divide the height by; a step computed as height / (rows - 1)
        // would divide by zero and could put infinities or NaN into the points.
        EXPECT_TRUE(std::isfinite(p.x));
        EXPECT_DOUBLE_EQ(p.y, 20.0);
    }
    ASSERT_EQ(g.output(column)->points.size(), 10u);
    for (const point_d& p : g.output(column)->points)
        EXPECT_DOUBLE_EQ(p.x, 10.0);
}

TEST(PointGrid, TheHoneycombShiftsOddColumnsByOneRadius)
{
    ShapesGraph g;
    Node* node = pointGrid(g, {0, 0}, {300, 300});
    node->setParameterValue(PointGridNode::ModeParameter, PointGridNode::HoneycombMode);
    node->setParameterValue(PointGridNode::ReverseParameter, true);
    Node* none = pointGrid(g, {0, 0}, {300, 300});
    none->setParameterValue(PointGridNode::ModeParameter, PointGridNode::HoneycombMode);
    none->setParameterValue(PointGridNode::RadiusParameter, 0.0);
    Node* flat = pointGrid(g, {5, 0}, {5, 300});
    flat->setParameterValue(PointGridNode::ModeParameter, PointGridNode::HoneycombMode);
    ASSERT_TRUE(g.run());
    const Graphic* out = g.output(node);
    // With a radius of 20, columns lie 2 * 0.866 * 20 = 34.64 apart, so nine fit into 300; points
    // in a column lie 40 apart, so eight fit, from 0 to 280 or, shifted, from 20 to 300. That
    // makes 9 * 8 = 72.
    ASSERT_EQ(out->points.size(), 72u);
    // Reversed: the last column comes first.
    const point_d first = out->points.back();
    EXPECT_DOUBLE_EQ(first.x, 0.0);
    EXPECT_DOUBLE_EQ(first.y, 0.0);
    // Counting back from the end undoes the reversal: the last eight points are the even column at
    // x = 0, and the one before them is the top of the first shifted column.
    const point_d odd = out->points[out->points.size() - 1 - 8];
    EXPECT_NEAR(odd.x, 2 * 0.8660254037844387 * 20, 1e-9);
    EXPECT_NEAR(odd.y, 20.0, 1e-9);
    // A zero radius leaves no spacing to step by, and corners with equal x enclose no width; both
    // must end in an empty graphic, not in an endless or undefined loop.
    EXPECT_TRUE(g.output(none)->points.empty());
    EXPECT_TRUE(g.output(flat)->points.empty());
}

// The log lines written while in scope.
class Log
{
public:
    Log()
    {
        // The lines are static and outlive each Log, so those of an earlier one are dropped before
        // the new handler can add any. Two Logs at once would share them.
        lines().clear();
        // Qt takes a plain function pointer here, so the lambda cannot capture and reaches its
        // state through static functions. The handler serves the whole process and can be called
        // from evaluation threads, hence the lock.
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            QMutexLocker lock(&mutex());
            lines() << text;
        });
    }
    ~Log() { qInstallMessageHandler(m_previous); }
    QStringList taken() const
    {
        // The copy is made under the lock, so the caller can walk it while other threads go on
        // logging.
        QMutexLocker lock(&mutex());
        return lines();
    }

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QStringList& lines()
    {
        static QStringList l;
        return l;
    }
    QtMessageHandler m_previous = nullptr;
};

TEST(Lattices, PastTheBudgetGiveAnEmptyGraphicAndALogLine)
{
    // Declared before the graph so that it is destroyed after it, and messages logged while the
    // graph is torn down are still captured.
    Log log;
    ShapesGraph g;
    Node* points = pointGrid(g, {0, 0}, {300, 300});
    // The product, 10^10, does not fit a 32-bit int, so the size has to be judged in a wider type
    // or it could wrap to something small.
    points->setParameterValue(PointGridNode::RowsParameter, 100000);
    points->setParameterValue(PointGridNode::ColumnsParameter, 100000);
    Node* honeycomb = pointGrid(g, {0, 0}, {1e9, 1e9});
    honeycomb->setParameterValue(PointGridNode::ModeParameter, PointGridNode::HoneycombMode);
    // 1e9 / 2e-300 is about 5e308, beyond the largest double, so the number of points comes out
    // infinite and must be rejected before it is converted to an integer.
    honeycomb->setParameterValue(PointGridNode::RadiusParameter, 1e-300);
    Node* grid = g.add(GridNode::IdType);
    grid->setParameterValue(GridNode::RowsParameter, 100000);
    grid->setParameterValue(GridNode::ColumnsParameter, 100000);
    // Two thousand million still fits an int, whose limit is 2147483647, so here it is the size
    // alone that is refused.
    Node* many = disk(g, 0, 2000000000, false);
    ASSERT_TRUE(g.run());
    for (Node* node : {points, honeycomb, grid, many}) {
        ASSERT_NE(g.output(node), nullptr);
        EXPECT_TRUE(g.output(node)->isEmpty());
        EXPECT_EQ(g.output(node)->id.uuid, node->uniqueId());
    }
    const QStringList lines = log.taken();
    // Two of the four nodes are point grids, so three kinds are looked for, and one line ending in
    // the kind's id is enough for each.
    for (const QByteArray& kind : {PointGridNode::IdType, GridNode::IdType, PointDiskNode::IdType}) {
        bool logged = false;
        for (const QString& line : lines)
            logged = logged || line.endsWith(QString::fromLatin1(kind));
        EXPECT_TRUE(logged) << kind.constData();
    }
}

} // namespace lattice_generators_test
} // namespace krel::test
