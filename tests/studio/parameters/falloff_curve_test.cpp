/*
 * Checks a curve that maps an input range to an output range through spline keys: its default
 * shape, bounds, construction, equality and stream record.
 */
#include "studio/parameters/falloff_curve.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace krel {
namespace falloff_curve_test {
TEST(FalloffCurve, DefaultCurveIsAnSFromZeroToOne)
{
    const FalloffCurve c;
    ASSERT_EQ(c.count(), 2u);
    EXPECT_EQ(c.points()[0].out, point_d(0.5, 0));
    EXPECT_EQ(c.points()[1].in, point_d(-0.5, 0));
    EXPECT_EQ(c.valueBounds(), bounds_d(0, 0, 1, 1));
    EXPECT_DOUBLE_EQ(c.value(0.0), 0.0);
    EXPECT_DOUBLE_EQ(c.value(1.0), 1.0);
    EXPECT_NEAR(c.value(0.5), 0.5, 1e-9);
}

TEST(FalloffCurve, BoundsMapInputAndOutput)
{
    FalloffCurve c;
    // The bounds read as x1, y1, x2, y2: inputs 0 to 1 map to outputs 10 to 20, and inputs outside
    // are clamped, so -3 gives 10.
    c.setValueBounds(bounds_d(0, 10, 1, 20));
    EXPECT_DOUBLE_EQ(c.value(0.0), 10.0);
    EXPECT_DOUBLE_EQ(c.value(1.0), 20.0);
    EXPECT_DOUBLE_EQ(c.value(-3.0), 10.0);
    EXPECT_DOUBLE_EQ(c.value(7.0), 20.0);

    // Zero-width input: below gives the first key, at or above the last.
    c.setValueBounds(bounds_d(2, 10, 2, 20));
    EXPECT_DOUBLE_EQ(c.value(1.0), 10.0);
    EXPECT_DOUBLE_EQ(c.value(3.0), 20.0);

    // With no keys to evaluate, the lower output bound 4 is the answer.
    FalloffCurve none{Spline()};
    none.setValueBounds(bounds_d(0, 4, 1, 9));
    EXPECT_DOUBLE_EQ(none.value(0.3), 4.0);
}

TEST(FalloffCurve, LinesAndCopiesOfKeyCurves)
{
    const FalloffCurve line(point_d(1, 0), point_d(0, 1));
    ASSERT_EQ(line.count(), 2u);
    // The end points were given right to left; the keys are stored by rising x.
    EXPECT_EQ(line.points()[0].x, 0.0);
    EXPECT_EQ(line.points()[0].outType, SplinePoint::Linear);
    EXPECT_NEAR(line.value(0.25), 0.75, 1e-12);

    FalloffCurve wide;
    wide.setValueBounds(bounds_d(0, 0, 2, 2));
    // The cast selects the constructor from Spline, which takes the keys and resets the bounds; a
    // plain copy would keep them.
    const FalloffCurve rebuilt(static_cast<const Spline&>(wide));
    EXPECT_EQ(rebuilt.valueBounds(), bounds_d(0, 0, 1, 1));
    EXPECT_NE(rebuilt, wide);
    EXPECT_EQ(rebuilt, FalloffCurve());

    FalloffCurve nan;
    nan.setValueBounds(bounds_d(0, std::numeric_limits<double>::quiet_NaN(), 1, 1));
    EXPECT_NE(nan, nan);
}

TEST(FalloffCurve, RecordRoundTripsAndDamageKeepsTheCurve)
{
    FalloffCurve c(point_d(0, 0.2), point_d(1, 0.9));
    c.setValueBounds(bounds_d(-1, 2, 3, 4));
    const QByteArray bytes = test::toBytes(c);
    // Four bounds first, then the key curve with its version 1.
    QDataStream head(bytes);
    double x0 = 0;
    head >> x0;
    EXPECT_EQ(x0, -1.0);
    EXPECT_EQ(bytes.mid(32, 2).toHex(), QByteArray("0001"));

    FalloffCurve back;
    ASSERT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, c);

    // Cuts inside the first bound, the third bound, the two-byte version and just before the last
    // byte; each must leave the target at its default.
    for (int cut : {3, 20, 33, int(bytes.size()) - 1}) {
        FalloffCurve victim;
        EXPECT_NE(test::fromBytes(bytes.left(cut), victim), QDataStream::Ok) << cut;
        EXPECT_EQ(victim, FalloffCurve()) << cut;
    }
}

} // namespace falloff_curve_test

} // namespace krel
