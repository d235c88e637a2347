/*
 * Checks the plain geometry values: bounds, points, sizes, margins and rectangles, and the affine
 * matrix that maps bounds. The bounds tests fix what empty, touching, reversed and NaN boxes mean,
 * and the matrix tests build on this, since an empty box must pass through a mapping unchanged.
 * Stream tests write a value to bytes and read it back into a fresh one, checking sizes and field
 * order on the way. Expected numbers are mostly exact; a tolerance is used where a rotation brings
 * in rounding.
 */
#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QVariant>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

namespace primitives_test {

using namespace krel;

// Empty bounds hold their limits the wrong way round, the largest double as the lower side and its
// negative as the upper. Any point then lies beyond both, so the first one included becomes both
// corners: (3, 4) gives a valid box of width and height 0.
TEST(Bounds, EmptyBoundsAreInvalidAndContainNothing)
{
    bounds_d b;
    EXPECT_EQ(b.x1, DBL_MAX);
    EXPECT_EQ(b.y1, DBL_MAX);
    EXPECT_EQ(b.x2, -DBL_MAX);
    EXPECT_EQ(b.y2, -DBL_MAX);
    EXPECT_FALSE(b.isValid());
    EXPECT_FALSE(b.contains(point_d(0, 0)));
    EXPECT_FALSE(b.intersects(bounds_d(-1, -1, 1, 1)));
    EXPECT_FALSE(bounds_d(-1, -1, 1, 1).intersects(b));
    EXPECT_FALSE(bounds_d(-1, -1, 1, 1).contains(b));

    b.include(point_d(3, 4));
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_TRUE(b.contains(point_d(3, 4)));

    b.reset();
    EXPECT_FALSE(b.isValid());
}

// Ordered comparisons with NaN are false, so a box with such a side can't pass as having its sides
// in order.
TEST(Bounds, NaNMakesBoundsInvalid)
{
    EXPECT_FALSE(bounds_d(NAN, 0, 1, 1).isValid());
    EXPECT_FALSE(bounds_d(0, 0, 1, NAN).isValid());
}

TEST(Bounds, IncludeAndIntersect)
{
    bounds_d a(0, 0, 1, 1);
    EXPECT_TRUE(a.intersects(bounds_d(1, 0, 2, 1))) << "touching boxes intersect";
    EXPECT_TRUE(a.intersects(bounds_d(1, 1, 2, 2)));
    EXPECT_FALSE(a.intersects(bounds_d(1.0001, 0, 2, 1)));
    EXPECT_TRUE(a.contains(bounds_d(0, 0, 1, 1)));
    EXPECT_FALSE(a.contains(bounds_d(0, 0, 1.5, 1)));
    EXPECT_TRUE(a.contains(point_d(1, 1))) << "sides are inclusive";

    a.include(bounds_d()); // invalid: ignored
    EXPECT_EQ(a, bounds_d(0, 0, 1, 1));
    // Each side is taken on its own, and the boxes need not touch: the lower corner is min(0, -2)
    // and min(0, 3), the upper max(1, -1) and max(1, 5), giving (-2, 0) to (1, 5).
    a.include(bounds_d(-2, 3, -1, 5));
    EXPECT_EQ(a, bounds_d(-2, 0, 1, 5));
}

TEST(Bounds, NegativeExpansionReordersInsteadOfInvalidating)
{
    // Shrinking by more than half the width makes the sides cross: 0 + 3 = 3 and 2 - 3 = -1. They
    // are put back in order as -1 and 3, so the result equals an expansion by 1.
    const bounds_d b = bounds_d(0, 0, 2, 2).expanded(-3);
    EXPECT_TRUE(b.isValid());
    EXPECT_EQ(b, bounds_d(-1, -1, 3, 3));
    EXPECT_EQ(b.width(), 4);
    EXPECT_EQ(bounds_d(0, 0, 2, 2).expanded(1), bounds_d(-1, -1, 3, 3));
}

TEST(Bounds, ToStringUsesFixedNotation)
{
    EXPECT_EQ(bounds_d(1, 2.5, 3, 4).toString(),
              "( Bounds x1: 1.000000 y1: 2.500000 x2: 3.000000 y2: 4.000000 )");
    // In fixed notation the largest double runs to 309 digits before the point, so only the
    // leading ones are compared. Searching backwards from position 0 tests that the text starts
    // with the pattern.
    const std::string empty = bounds_d().toString();
    EXPECT_EQ(empty.rfind("( Bounds x1: 1797693134862315", 0), 0u) << empty;
    EXPECT_NE(empty.find(" x2: -1797693134862315"), std::string::npos) << empty;
}

TEST(Primitives, StreamForms)
{
    EXPECT_EQ(test::toBytes(point_f(1.5f, 2.f)).size(), 16) << "floats stream as 64-bit";
    EXPECT_EQ(test::toBytes(point_i(1, 2)).size(), 8);
    EXPECT_EQ(test::toBytes(point_d(1, 2)).size(), 16);
    EXPECT_EQ(test::toBytes(bounds_d(1, 2, 3, 4)).size(), 32);
    EXPECT_EQ(test::toBytes(margin_i(1, 2, 3, 4)).size(), 16);

    // Field order is the declaration order; big-endian.
    const QByteArray b = test::toBytes(size_i(1, 2));
    EXPECT_EQ(b, QByteArray::fromHex("0000000100000002"));

    // The target starts as empty bounds, so it can equal the source only if all four sides were
    // read.
    bounds_d in(1, 2, 3, 4), out;
    EXPECT_EQ(test::fromBytes(test::toBytes(in), out), QDataStream::Ok);
    EXPECT_EQ(in, out);
    margin_f mi(1, 2, 3, 4), mo;
    test::fromBytes(test::toBytes(mi), mo);
    EXPECT_EQ(mi, mo);
    rect_i ri(1, -2, 3, 4), ro;
    test::fromBytes(test::toBytes(ri), ro);
    EXPECT_EQ(ri, ro);
    // Ten bytes hold the first double and only two bytes of the second, so the read must fail.
    point_d truncated;
    EXPECT_NE(test::fromBytes(QByteArray(10, 0), truncated), QDataStream::Ok);
}

TEST(Primitives, DefaultPointsStartAtTheOrigin)
{
    // A pattern in the memory first, so an uninitialised point would show.
    alignas(point_d) unsigned char storage[sizeof(point_d)];
    std::fill(std::begin(storage), std::end(storage), 0xAB);
    // Written without parentheses on purpose for the check: point_d() could zero the members by
    // itself, while this form leaves the pattern in place unless the type sets them.
    const point_d* p = new (storage) point_d;
    EXPECT_EQ(p->x, 0.0);
    EXPECT_EQ(p->y, 0.0);
    // What QVariant hands back for a value it cannot convert.
    EXPECT_EQ(QVariant(QStringLiteral("no point")).value<point_d>(), point_d(0, 0));
    std::vector<point_d> grown(3);
    EXPECT_EQ(grown[2], point_d(0, 0));
}

TEST(Primitives, PointArithmeticAndNormalisation)
{
    const point_d a(3, 4);
    EXPECT_EQ(length(a), 5);
    EXPECT_EQ(a + point_d(1, 1), point_d(4, 5));
    EXPECT_EQ(a - point_d(1, 1), point_d(2, 3));
    EXPECT_EQ(a * 2.0, point_d(6, 8));
    EXPECT_EQ(normalized(a), point_d(0.6, 0.8));
    // A zero length has no direction, and dividing by it would give NaN. The zero vector comes
    // back unchanged, both from the free function and from the member that works in place.
    EXPECT_EQ(normalized(point_d(0, 0)), point_d(0, 0));
    vector_d v(0, 0);
    v.normalize();
    EXPECT_EQ(v, vector_d(0, 0));
    EXPECT_EQ(vector_d(0, -2).normalized(), vector_d(0, -1));
}

// A quarter turn takes (x, y) to (-y, x), so the corners become (0, 0), (0, 2), (-1, 0) and (-1,
// 2), and the box around them runs from (-1, 0) to (0, 2). The cosine of M_PI / 2 isn't exactly
// zero, hence the tolerance.
TEST(TransAffine, MapBoundsMapsTheFourCorners)
{
    const trans_affine rot = trans_affine::rotation(M_PI / 2);
    const bounds_d r = rot.mapBounds(bounds_d(0, 0, 2, 1));
    EXPECT_NEAR(r.x1, -1, 1e-12);
    EXPECT_NEAR(r.y1, 0, 1e-12);
    EXPECT_NEAR(r.x2, 0, 1e-12);
    EXPECT_NEAR(r.y2, 2, 1e-12);

    const bounds_i ri = trans_affine::translation(5, 6).mapBounds(bounds_i(0, 0, 2, 1));
    EXPECT_EQ(ri, bounds_i(5, 6, 7, 7));

    const bounds_d empty;
    EXPECT_EQ(rot.mapBounds(empty), empty) << "invalid bounds come back unchanged";
}

// Integer bounds from corners beyond the int range are held to the range;
// a matrix that puts no corner anywhere (NaN) gives the empty bounds.
struct IntegerMapCase {
    // Also used as the last part of the test's name, so it must be unique and free of spaces.
    const char* name;
    trans_affine matrix;
    bounds_i expected;
};

class IntegerMapBounds : public ::testing::TestWithParam<IntegerMapCase> {};

TEST_P(IntegerMapBounds, AreHeldToTheIntRange)
{
    // The sides have different signs and sizes, so a scale drives them to different ends of the
    // range: times 1e12, -2 goes to the lowest int and 1, 3 and 4 to the highest.
    EXPECT_EQ(GetParam().matrix.mapBounds(bounds_i(1, -2, 3, 4)), GetParam().expected);
}

constexpr int kIntMax = std::numeric_limits<int>::max();
constexpr int kIntMin = std::numeric_limits<int>::lowest();

INSTANTIATE_TEST_SUITE_P(
    Cases, IntegerMapBounds,
    ::testing::Values(
        IntegerMapCase {"InRangeTruncates", trans_affine(0.5, 0, 0, 0.5, 0.25, 0), bounds_i(0, -1, 1, 2)},
        IntegerMapCase {"HugeScale", trans_affine::scaling(1e12), bounds_i(kIntMax, kIntMin, kIntMax, kIntMax)},
        IntegerMapCase {"HugeShift", trans_affine::translation(-1e300, 1e300), bounds_i(kIntMin, kIntMax, kIntMin, kIntMax)},
        IntegerMapCase {"InfiniteScale", trans_affine::scaling(HUGE_VAL), bounds_i(kIntMax, kIntMin, kIntMax, kIntMax)},
        IntegerMapCase {"NaN", trans_affine::translation(std::nan(""), 0), bounds_i()}),
    [](const ::testing::TestParamInfo<IntegerMapCase>& info) { return std::string(info.param.name); });

TEST(TransAffine, StreamsSixDoublesInStoredOrder)
{
    // Six different values, so two swapped fields would show. The constructor takes shy second and
    // sy fourth, but the stream has them the other way round, giving 1, 4, 3, 2, 5, 6.
    const trans_affine m(1, 2, 3, 4, 5, 6); // sx, shy, shx, sy, tx, ty
    QByteArray bytes = test::toBytes(m);
    ASSERT_EQ(bytes.size(), 48);
    QDataStream in(bytes);
    double v[6];
    for (double& d : v)
        in >> d;
    EXPECT_EQ(v[0], 1); // sx
    EXPECT_EQ(v[1], 4); // sy
    EXPECT_EQ(v[2], 3); // shx
    EXPECT_EQ(v[3], 2); // shy
    EXPECT_EQ(v[4], 5);
    EXPECT_EQ(v[5], 6);
    trans_affine back;
    EXPECT_EQ(test::fromBytes(bytes, back), QDataStream::Ok);
    EXPECT_EQ(back, m);
}

// The cases place the default tolerance between 8e-15, which still counts as equal, and 2e-14,
// which does not.
TEST(TransAffine, EqualityAndIdentityUseAnAbsoluteEpsilon)
{
    trans_affine tiny;
    tiny.tx = 1e-15;
    EXPECT_TRUE(tiny.is_identity());
    EXPECT_EQ(tiny, trans_affine());
    EXPECT_FALSE(tiny != trans_affine());

    trans_affine off;
    off.ty = 2e-14;
    EXPECT_FALSE(off.is_identity());
    EXPECT_NE(off, trans_affine());

    // Large entries are not compared relative to their size.
    const trans_affine far = trans_affine::translation(1e6, 0);
    // The relative difference is only about 1e-15, but the absolute one of 1e-9 is what counts.
    // Doubles near 1e6 lie about 1e-10 apart, so the sum doesn't round back to 1e6.
    const trans_affine nearFar = trans_affine::translation(1e6 + 1e-9, 0);
    EXPECT_NE(far, nearFar);
    EXPECT_TRUE(far.is_equal(nearFar, 1e-8));

    // Values of opposite sign within epsilon are equal.
    trans_affine a, b;
    // The two entries differ by 8e-15 in all, so a comparison that looked at signs first would
    // wrongly part them.
    a.shx = 4e-15;
    b.shx = -4e-15;
    EXPECT_EQ(a, b);
    EXPECT_TRUE(trans_affine::scaling(1 + 1e-15).is_identity());
    EXPECT_FALSE(trans_affine::scaling(1 + 1e-13).is_identity());
}

} // namespace primitives_test
