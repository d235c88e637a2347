/*
 * Checks how a SnapManager turns the candidates of its sources into one point, without a scene or
 * a view. A fake source offers prepared lines and points, the manager is queried, and the result
 * is read from the output point, the last snaps and the emitted signals. The cases cover
 * intersection, nearest choice, offsets and the registering of sources, followed by the static
 * constrain helpers and the equality of results. Sources are registered by address and stay owned
 * by the tests. Distances are set by hand and need not match the geometry, because they decide
 * which candidate is preferred.
 */
#include "studio/viewport/snap_manager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace krel {
namespace snap_manager_test {

// Hands out a fixed list of candidates, each placed relative to the query.
class FixedSource : public SnapSource
{
public:
    void snap(const point_d p, QVector<SnapResult>& results, ViewportController*) override
    {
        // Counted even when there is nothing to offer, so a test can tell a source that was asked
        // from one that was left out.
        ++asked;
        // Works on a copy, so that moving a candidate to the query leaves the prepared list
        // unchanged for the next call.
        for (SnapResult r : offers) {
            // A vertical line keeps its x and takes the query's y; a horizontal one keeps its y
            // and takes the query's x. The line x = 53 asked at (50, 40) thus offers (53, 40).
            // Point candidates pass through unchanged.
            if (r.kind == SnapResult::LineKind && r.angle == 90)
                r.point = point_d(r.point.x, p.y);
            else if (r.kind == SnapResult::LineKind && r.angle == 0)
                r.point = point_d(p.x, r.point.y);
            results.append(r);
        }
    }
    QVector<SnapResult> offers;
    int asked = 0;
};

// Builds a line candidate unless another kind is given. Label, tolerance and the remaining fields
// keep their defaults.
SnapResult line(double x, double y, double angle, double distance, qint32 kind = SnapResult::LineKind)
{
    SnapResult r;
    r.kind = kind;
    r.point = point_d(x, y);
    r.angle = angle;
    r.distance = distance;
    return r;
}

TEST(SnapManagerQueries, AnEmptyListReturnsFalseWritesNothingAndEmitsNothing)
{
    SnapManager manager(nullptr);
    // Both signals feed one counter, so 0 at the end rules out either of them.
    int emitted = 0;
    QObject::connect(&manager, &SnapManager::snapCleared, [&] { ++emitted; });
    QObject::connect(&manager, &SnapManager::snapped, [&] { ++emitted; });
    // A recognisable start value, so that any write to the output would show.
    point_d out(4, 4);
    EXPECT_FALSE(manager.snap(QVector<SnapQuery>(), &out));
    EXPECT_EQ(out, point_d(4, 4));
    EXPECT_EQ(emitted, 0);
}

TEST(SnapManagerQueries, NoCandidateGivesThePointLessItsOffsetAndClears)
{
    SnapManager manager(nullptr);
    FixedSource source;
    manager.addSnapSource(&source);
    QSignalSpy cleared(&manager, &SnapManager::snapCleared);
    point_d out;
    // The output is written although the call returns false: (10, 20) less (3, 4) gives (7, 16).
    EXPECT_FALSE(manager.snap(QVector<SnapQuery>{SnapQuery{point_d(10, 20), point_d(3, 4)}}, &out));
    EXPECT_EQ(out, point_d(7, 16));
    EXPECT_EQ(cleared.count(), 1);
    EXPECT_TRUE(manager.lastSnaps().isEmpty());
}

TEST(SnapManagerQueries, TwoLinesOfDifferentDirectionsMeetAtTheirIntersection)
{
    SnapManager manager(nullptr);
    FixedSource grid;
    FixedSource guide;
    grid.offers = {line(53, 0, 90, 3)};  // vertical grid line 3 away
    guide.offers = {line(0, 41, 0, 1)};  // horizontal guide 1 away
    manager.addSnapSource(&grid);
    manager.addSnapSource(&guide);
    const SnapManager* announcer = nullptr;
    point_d announced;
    QObject::connect(&manager, &SnapManager::snapped, [&](point_d pt, const SnapManager* m) {
        announced = pt;
        announcer = m;
    });
    point_d out;
    EXPECT_TRUE(manager.snap(point_d(50, 40), &out));
    EXPECT_NEAR(out.x, 53, 1e-9);
    EXPECT_NEAR(out.y, 41, 1e-9);
    ASSERT_EQ(manager.lastSnaps().size(), 2);
    // The guide comes first because it is nearer, 1 against 3, although the grid was registered
    // before it.
    EXPECT_EQ(manager.lastSnaps()[0].angle, 0);
    EXPECT_EQ(manager.lastSnaps()[1].angle, 90);
    EXPECT_EQ(announcer, &manager);
    EXPECT_EQ(announced, out);
}

TEST(SnapManagerQueries, ParallelLinesAreNotIntersected)
{
    SnapManager manager(nullptr);
    FixedSource source;
    // The farther line is offered first, so taking the first candidate would give x = 60. The
    // nearer one wins, y stays at the query's 40, and one snap is recorded.
    source.offers = {line(60, 0, 90, 10), line(53, 0, 90, 3)};
    manager.addSnapSource(&source);
    point_d out;
    EXPECT_TRUE(manager.snap(point_d(50, 40), &out));
    EXPECT_EQ(out, point_d(53, 40));
    EXPECT_EQ(manager.lastSnaps().size(), 1);
}

TEST(SnapManagerQueries, AnExactPointWinsOnlyWhenNearest)
{
    SnapManager manager(nullptr);
    FixedSource source;
    // The point's distance of 1 is less than the lines' 2 and 3, so it is used alone and the lines
    // are not recorded.
    source.offers = {line(53, 0, 90, 3), line(49, 39, 0, 1, SnapResult::PointKind), line(0, 42, 0, 2)};
    manager.addSnapSource(&source);
    point_d out;
    EXPECT_TRUE(manager.snap(point_d(50, 40), &out));
    EXPECT_EQ(out, point_d(49, 39));
    EXPECT_EQ(manager.lastSnaps().size(), 1);

    // Further away it is skipped and the two lines meet.
    source.offers[1].distance = 5;
    EXPECT_TRUE(manager.snap(point_d(50, 40), &out));
    EXPECT_NEAR(out.x, 53, 1e-9);
    EXPECT_NEAR(out.y, 42, 1e-9);
}

TEST(SnapManagerQueries, TheOffsetComesOffThePointButNotTheSnapPoint)
{
    SnapManager manager(nullptr);
    FixedSource source;
    source.offers = {line(100, 0, 90, 2)};
    manager.addSnapSource(&source);
    point_d out;
    // The line pulls x from 98 to 100, then the offset of 10 comes off and leaves 90. The snap
    // record keeps both values: 100 as the snap point and 90 as the point.
    EXPECT_TRUE(manager.snap(QVector<SnapQuery>{SnapQuery{point_d(98, 5), point_d(10, 0)}}, &out));
    EXPECT_EQ(out, point_d(90, 5));
    ASSERT_EQ(manager.lastSnaps().size(), 1);
    EXPECT_EQ(manager.lastSnaps()[0].snapPoint.x, 100);
    EXPECT_EQ(manager.lastSnaps()[0].point.x, 90);
}

TEST(SnapManagerSources, RegisteringTwiceKeepsOneAndRemovingAStrangerChangesNothing)
{
    SnapManager manager(nullptr);
    FixedSource source;
    FixedSource stranger;
    manager.addSnapSource(&source);
    manager.addSnapSource(&source);
    manager.removeSnapSource(&stranger);
    point_d out;
    manager.snap(point_d(0, 0), &out);
    // One query asks the source once, although it was registered twice and a stranger was removed
    // in between.
    EXPECT_EQ(source.asked, 1);
    manager.removeSnapSource(&source);
    manager.snap(point_d(0, 0), &out);
    // Still 1 after another query, so a single removal is enough even after registering twice.
    EXPECT_EQ(source.asked, 1);
}

TEST(SnapManagerConstrain, StepsRoundHalvesAwayFromZero)
{
    // 7.5 / 5 is 1.5 and rounds to 2 steps, -1.5 rounds to -2 steps, and 7.4 / 5 is 1.48 and
    // rounds to 1.
    EXPECT_EQ(SnapManager::constrain(7.5, 5), 10);
    EXPECT_EQ(SnapManager::constrain(-7.5, 5), -10);
    EXPECT_EQ(SnapManager::constrain(7.4, 5), 5);
}

TEST(SnapManagerConstrain, PointsBendOntoTheNearestOfFourDirections)
{
    // (10, 1) points about 6 degrees up, nearest to the horizontal. The point is projected onto
    // that direction, so x stays 10 and the length is not preserved.
    point_d p = SnapManager::constrain(point_d(0, 0), point_d(10, 1), 0);
    EXPECT_NEAR(p.x, 10, 1e-9);
    EXPECT_NEAR(p.y, 0, 1e-9);
    // (10, 9) points about 42 degrees up, nearest to the diagonal, where the projection gives (10
    // + 9) / 2 = 9.5 for both coordinates.
    p = SnapManager::constrain(point_d(0, 0), point_d(10, 9), 0);
    EXPECT_NEAR(p.x, 9.5, 1e-9);
    EXPECT_NEAR(p.y, 9.5, 1e-9);
    // Two equal points have no direction to choose from, and the point comes back unchanged.
    p = SnapManager::constrain(point_d(3, 4), point_d(3, 4), 0);
    EXPECT_EQ(p, point_d(3, 4));
}

TEST(SnapResultEquality, ComparesKindPointsAndAnglesOnly)
{
    SnapResult a = line(1, 2, 90, 3);
    SnapResult b = a;
    b.label = QStringLiteral("Grid");
    b.distance = 9;
    b.snapPoint = point_d(5, 5);
    EXPECT_TRUE(a == b);
    // The angles differ by about 1e-12 here, which still counts as equal, while the 0.001 below
    // does not.
    b.angle = 90 * (1 + 1e-14);
    EXPECT_TRUE(a == b);
    b.angle = 90.001;
    EXPECT_FALSE(a == b);
    // At zero a relative tolerance shrinks to nothing, so equality of all-zero results is checked
    // separately.
    EXPECT_TRUE(line(0, 0, 0, 0) == line(0, 0, 0, 0));
}

} // namespace snap_manager_test
} // namespace krel
