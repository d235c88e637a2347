#include "kernel/geometry/spline.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QPainterPath>

#include <cmath>
#include <vector>

namespace spline_test {

using krel::point_d;
using krel::Spline;
using krel::SplinePoint;

SplinePoint autoKey(double x, double y)
{
    SplinePoint k(x, y, SplinePoint::Curve);
    k.autoTangents = true;
    return k;
}

Spline twoCurveKeys()
{
    Spline s;
    s.insert(autoKey(0, 0));
    s.insert(autoKey(10, 10));
    s.recalculate();
    return s;
}

TEST(Spline, AutoTangentsAndRootSolvingValue)
{
    const Spline s = twoCurveKeys();
    ASSERT_EQ(s.count(), 2u);
    EXPECT_NEAR(s.points()[0].out.x, 3.3, 1e-12);
    EXPECT_EQ(s.points()[0].out.y, 0.0);
    EXPECT_NEAR(s.points()[1].in.x, -3.3, 1e-12);
    EXPECT_EQ(s.points()[1].in.y, 0.0);
    EXPECT_NEAR(s.value(5, false), 5.0, 1e-9);
    EXPECT_NEAR(s.value(1, false), 0.2839, 1e-4);
    EXPECT_NEAR(s.value(9, false), 9.7161, 1e-4);
}

TEST(Spline, ClippingValueAgreesWithRootSolving)
{
    const Spline s = twoCurveKeys();
    for (double x : {1.0, 2.5, 5.0, 7.0, 9.0})
        EXPECT_NEAR(s.value(x, true), s.value(x, false), 1e-4) << x;
}

TEST(Spline, ValuesOutsideAndAtKeys)
{
    const Spline s = twoCurveKeys();
    EXPECT_EQ(s.value(-5, false), 0.0);
    EXPECT_EQ(s.value(50, false), 10.0);
    EXPECT_EQ(s.value(10 - 1e-12, false), 10.0);
    EXPECT_EQ(Spline().value(3, false), 0.0);
}

TEST(Spline, StepHoldsUntilNextKey)
{
    Spline s;
    s.insert(SplinePoint(0, 2, SplinePoint::Step));
    s.insert(SplinePoint(10, 8, SplinePoint::Step));
    EXPECT_EQ(s.value(0, false), 2.0);
    EXPECT_EQ(s.value(5, false), 2.0);
    EXPECT_EQ(s.value(9.999, false), 2.0);
    EXPECT_EQ(s.value(10, false), 8.0);
}

TEST(Spline, LinearInterpolatesAndDegenerateSectionHoldsLeftValue)
{
    Spline s;
    s.insert(SplinePoint(0, 0, SplinePoint::Linear));
    s.insert(SplinePoint(4, 8, SplinePoint::Linear));
    EXPECT_NEAR(s.value(1, false), 2.0, 1e-12);

    // Keys so close that the interpolation cannot be formed.
    Spline tight({SplinePoint(1e-300, 0, SplinePoint::Linear), SplinePoint(3e-300, 5, SplinePoint::Linear)});
    EXPECT_EQ(tight.value(2e-300, false), 0.0);
}

TEST(Spline, InsertAtExistingXMovesOnlyPosition)
{
    Spline s;
    SplinePoint locked(5, 1);
    locked.yLocked = true;
    locked.out = point_d(1, 1);
    s.insert(SplinePoint(0, 0));
    s.insert(locked);
    EXPECT_EQ(s.insert(SplinePoint(5, 9)), 1u);
    ASSERT_EQ(s.count(), 2u);
    EXPECT_EQ(s.points()[1].y, 1.0);
    EXPECT_EQ(s.points()[1].out, point_d(1, 1));
    EXPECT_EQ(s.insert(SplinePoint(3, 3)), 1u);
    EXPECT_EQ(s.insert(SplinePoint(7, 3)), 3u);
    EXPECT_EQ(s.count(), 4u);
}

TEST(Spline, InsertPointAtX)
{
    Spline empty;
    EXPECT_EQ(empty.insertPointAtX(2), 0u);
    EXPECT_EQ(empty.points()[0].outType, SplinePoint::Linear);
    EXPECT_TRUE(empty.points()[0].tangentsLinked);
    EXPECT_TRUE(empty.points()[0].autoTangents);

    Spline s = twoCurveKeys();
    EXPECT_EQ(s.insertPointAtX(0), 0u);
    EXPECT_EQ(s.insertPointAtX(10), 0u);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.insertPointAtX(-4), 0u);
    EXPECT_EQ(s.points()[0].y, 0.0);
    EXPECT_EQ(s.insertPointAtX(14), 3u);
    EXPECT_EQ(s.points()[3].y, 10.0);
}

TEST(Spline, InsertPointAtXOnCurveKeepsShape)
{
    Spline s = twoCurveKeys();
    std::vector<double> before;
    for (double x = 0.5; x < 10; x += 0.5)
        before.push_back(s.value(x, false));
    EXPECT_EQ(s.insertPointAtX(3), 1u);
    ASSERT_EQ(s.count(), 3u);
    EXPECT_FALSE(s.points()[1].autoTangents);
    EXPECT_TRUE(s.points()[1].tangentsLinked);
    size_t i = 0;
    for (double x = 0.5; x < 10; x += 0.5)
        EXPECT_NEAR(s.value(x, false), before[i++], 2e-3) << x;
}

TEST(Spline, InsertPointAtXOnLinearSection)
{
    Spline s({SplinePoint(0, 0, SplinePoint::Linear), SplinePoint(10, 5, SplinePoint::Linear)});
    EXPECT_EQ(s.insertPointAtX(4), 1u);
    EXPECT_NEAR(s.points()[1].y, 2.0, 1e-12);
    EXPECT_EQ(s.points()[1].outType, SplinePoint::Linear);
}

TEST(Spline, RemovalAndLookups)
{
    Spline s({SplinePoint(0, 0), SplinePoint(1, 1), SplinePoint(2, 2)});
    s.remove(0);
    s.remove(7);
    EXPECT_EQ(s.count(), 3u);
    EXPECT_TRUE(s.hasPointAtX(1));
    EXPECT_FALSE(s.hasPointAtX(1.5));
    unsigned index = 99;
    EXPECT_TRUE(s.nextPoint(0.5, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(s.nextPoint(2, &index));
    EXPECT_TRUE(s.previousPoint(1.5, &index));
    EXPECT_EQ(index, 1u);
    EXPECT_FALSE(s.previousPoint(0, &index));
    s.removePointAtX(0);
    EXPECT_EQ(s.count(), 2u);
    EXPECT_EQ(s.points()[0].x, 1.0);
    s.remove(1);
    EXPECT_EQ(s.count(), 1u);
}

TEST(Spline, SetPointPositionSwapsOnce)
{
    Spline s({SplinePoint(0, 0), SplinePoint(1, 1), SplinePoint(2, 2), SplinePoint(3, 3)});
    EXPECT_EQ(s.setPointPosition(0, point_d(2.5, 0)), 1u);
    EXPECT_EQ(s.points()[1].x, 2.5);
    EXPECT_EQ(s.points()[2].x, 2.0); // out of order until sorted
    s.sort();
    EXPECT_EQ(s.points()[1].x, 2.0);
    EXPECT_EQ(s.setPointPosition(3, point_d(0.5, 0)), 2u);
    EXPECT_EQ(s.setPointPosition(40, point_d(0.5, 0)), 40u);
}

TEST(Spline, RecalculateOnDescendingKeysClampsTangents)
{
    Spline s({autoKey(10, 0), autoKey(0, 1)});
    s.recalculate();
    EXPECT_EQ(s.points()[0].out.x, 0.0);
    EXPECT_EQ(s.points()[1].in.x, 0.0);
}

TEST(Spline, TangentSettersClampAndLink)
{
    SplinePoint k(5, 5);
    k.tangentsLinked = true;
    k.autoTangents = true;
    k.out = point_d(2, 0);
    k.setIn(point_d(6, 5), false);
    EXPECT_EQ(k.in, point_d(0, 0));
    EXPECT_FALSE(k.autoTangents);
    k.setInRelative(point_d(-1, 0));
    // Turning the in tangent down by 45 degrees turns the out tangent too.
    k.setIn(point_d(4, 4), true);
    EXPECT_NEAR(k.out.x, std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(k.out.y, std::sqrt(2.0), 1e-12);
    k.setOut(point_d(3, 5), false);
    EXPECT_EQ(k.out, point_d(0, 0));
    k.setInRelative(point_d(2, 2));
    EXPECT_EQ(k.in, point_d(0, 2));
    SplinePoint locked(1, 1);
    locked.xLocked = true;
    locked.setPosition(point_d(3, 4));
    EXPECT_EQ(locked.position(), point_d(1, 4));
}

TEST(Spline, PathAndVertexSource)
{
    Spline s({SplinePoint(0, 0, SplinePoint::Linear), SplinePoint(1, 1, SplinePoint::Curve),
              SplinePoint(2, 0, SplinePoint::Step), SplinePoint(3, 1, SplinePoint::Linear)});
    const QPainterPath path = s.path();
    EXPECT_EQ(path.elementCount(), 1 + 1 + 3 + 2);

    std::vector<unsigned> commands;
    s.rewind(0);
    double x = 0;
    double y = 0;
    for (int guard = 0; guard < 32; ++guard) {
        const unsigned cmd = s.vertex(&x, &y);
        commands.push_back(cmd);
        if (cmd == 0)
            break;
    }
    // The last key is reached by a curve whose end vertex says line_to,
    // because that key's own section is linear.
    const std::vector<unsigned> expected {1, 2, 4, 4, 4, 4, 4, 2, 0};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(Spline().path().elementCount(), 0);
}

TEST(Spline, BoundsAndMemory)
{
    Spline s({SplinePoint(0, 3), SplinePoint(4, -1)});
    EXPECT_EQ(s.bounds(), krel::bounds_d(0, -1, 4, 3));
    EXPECT_FALSE(Spline().bounds().isValid());
    EXPECT_EQ(s.memoryUsage(), sizeof(Spline) + 2 * sizeof(SplinePoint));
}

TEST(Spline, StreamRoundTrip)
{
    Spline s = twoCurveKeys();
    s.points()[1].xLocked = true;
    s.points()[0].outType = SplinePoint::Step;
    const QByteArray bytes = krel::test::toBytes(s);
    EXPECT_EQ(bytes.size(), 2 + 4 + 2 * (2 + 48 + 3 + 8 + 1));
    Spline read;
    EXPECT_EQ(krel::test::fromBytes(bytes, read), QDataStream::Ok);
    EXPECT_EQ(read, s);
}

TEST(Spline, StreamFailingPartWayLeavesNoKeys)
{
    const QByteArray bytes = krel::test::toBytes(twoCurveKeys());
    for (int cut : {0, 3, 6, 30, int(bytes.size()) - 1}) {
        Spline read({SplinePoint(1, 1)});
        krel::test::fromBytes(bytes.left(cut), read);
        EXPECT_EQ(read.count(), 0u) << cut;
    }
    // A huge stored count with no keys behind it.
    QByteArray hostile;
    QDataStream out(&hostile, QIODevice::WriteOnly);
    out << qint16(1) << quint32(0xFFFFFFFFu);
    Spline read;
    EXPECT_NE(krel::test::fromBytes(hostile, read), QDataStream::Ok);
    EXPECT_EQ(read.count(), 0u);
}

TEST(Spline, EqualityTreatsNaNAsDifferent)
{
    Spline a({SplinePoint(0, NAN)});
    EXPECT_NE(a, a);
    EXPECT_EQ(twoCurveKeys(), twoCurveKeys());
}

TEST(Spline, BisectionHelper)
{
    const double y = krel::test_calc_bezier_y(point_d(0, 0), point_d(3.3, 0), point_d(6.7, 10), point_d(10, 10), 5);
    EXPECT_TRUE(std::isfinite(y));
}

} // namespace spline_test
