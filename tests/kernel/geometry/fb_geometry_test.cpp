/*
 * Checks the small helpers for points, tolerant comparison, ranges, angles and rectangles that
 * curve code builds on. Most checks are rows of a table: each pairs a name with a callable that
 * returns whether the rule holds, and one parameterised test runs them, named after their rows. A
 * second table feeds pairs of tangent directions to the crossing test. Two plain tests at the end
 * cover ambiguous tangents and growing a box point by point.
 */
#include "kernel/geometry/fb_geometry.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <ostream>
#include <string>

namespace fb_geometry_test {

using namespace krel;

// A row of the table. The name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores. As check returns only a bool, a failure shows the row's name but
// not the values that were computed.
struct PrimitiveCase {
    std::string name;
    std::function<bool()> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type; without it a failing row would be printed as raw bytes.
void PrintTo(const PrimitiveCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveTable : public ::testing::TestWithParam<PrimitiveCase> {};

TEST_P(PrimitiveTable, Holds) { EXPECT_TRUE(GetParam().check()); }

bool samePoint(point_d a, point_d b) { return a.x == b.x && a.y == b.y; }

const double kPi = 3.141592653589793;

// Rows sit at the edge of each rule. Adding 0.5 to 0.49999999999999994 gives 1 in double
// arithmetic, so rounding by adding a half and taking the floor would fail there. Convergence
// compares the ends cut to the given number of decimals, not their difference: 0.1234564 and
// 0.1234569 both become 0.123456 and have converged, while 0.1234569 and 0.1234571 are closer
// together but differ in the sixth place and have not. A new row needs its own name.
INSTANTIATE_TEST_SUITE_P(
    FB, PrimitiveTable,
    ::testing::Values(
        PrimitiveCase {"RoundHalvesAwayFromZero", [] { return samePoint(FBRoundPoint(point_d(0.5, -0.5)), point_d(1, -1)); }},
        PrimitiveCase {"RoundJustBelowHalf",
                       [] { return samePoint(FBRoundPoint(point_d(0.49999999999999994, 2.4999999999999996)), point_d(0, 2)); }},
        PrimitiveCase {"ValuesCloseAtTolerance", [] { return FBAreValuesClose(0, 1e-10); }},
        PrimitiveCase {"ValuesNotCloseBeyondTolerance", [] { return !FBAreValuesClose(0, 2e-10); }},
        PrimitiveCase {"NaNNeverClose", [] { return !FBAreValuesClose(NAN, NAN); }},
        PrimitiveCase {"RangeConvergedSixPlaces", [] { return FBRangeHasConverged(FBRangeMake(0.5, 0.5000001), 6); }},
        PrimitiveCase {"RangeNotConvergedSixPlaces", [] { return !FBRangeHasConverged(FBRangeMake(0.5, 0.5000011), 6); }},
        PrimitiveCase {"RangeConvergedTruncation",
                       [] { return FBRangeHasConverged(FBRangeMake(0.1234564, 0.1234569), 6); }},
        PrimitiveCase {"RangeNotConvergedAcrossDigit",
                       [] { return !FBRangeHasConverged(FBRangeMake(0.1234569, 0.1234571), 6); }},
        PrimitiveCase {"RangeWithNaNNeverConverges", [] { return !FBRangeHasConverged(FBRangeMake(NAN, NAN), 6); }},
        PrimitiveCase {"HugeRangeSaturatesWithoutOverflow",
                       [] { return FBRangeHasConverged(FBRangeMake(1e300, 2e300), 6); }},
        PrimitiveCase {"GreaterThanIgnoresTinyDifference", [] { return !FBIsValueGreaterThan(1 + 1e-13, 1); }},
        PrimitiveCase {"GreaterThanEqualAcceptsTinyDifference", [] { return FBIsValueGreaterThanEqual(1 - 1e-13, 1); }},
        PrimitiveCase {"LessThanBeyondTolerance", [] { return FBIsValueLessThan(1, 1 + 1e-11); }},
        PrimitiveCase {"LessThanEqualTiny", [] { return FBIsValueLessThanEqual(1 + 1e-13, 1); }},
        PrimitiveCase {"NormalizeZero", [] { return samePoint(FBNormalizePoint(point_d(0, 0)), point_d(0, 0)); }},
        PrimitiveCase {"UnitScaleZero", [] { return samePoint(FBUnitScalePoint(point_d(0, 0), 5), point_d(0, 0)); }},
        PrimitiveCase {"UnitScaleLength", [] { return samePoint(FBUnitScalePoint(point_d(3, 4), 10), point_d(6, 8)); }},
        PrimitiveCase {"LineNormalOfPointIsZero",
                       [] { return samePoint(FBLineNormal(point_d(2, 3), point_d(2, 3)), point_d(0, 0)); }},
        PrimitiveCase {"LineNormalTurnsLeft", [] { return samePoint(FBLineNormal(point_d(0, 0), point_d(2, 0)), point_d(-0.0, 1)); }},
        PrimitiveCase {"MidpointOfPointIsPoint",
                       [] { return samePoint(FBLineMidpoint(point_d(2, 3), point_d(2, 3)), point_d(2, 3)); }},
        PrimitiveCase {"Midpoint", [] { return samePoint(FBLineMidpoint(point_d(0, 0), point_d(4, 0)), point_d(2, 0)); }},
        PrimitiveCase {"DistanceToDegenerateLine",
                       [] { return FBDistancePointToLine(point_d(5, 5), point_d(1, 1), point_d(1, 1)) == 0.0; }},
        PrimitiveCase {"DistanceToExtendedLine",
                       [] { return FBDistancePointToLine(point_d(10, 3), point_d(0, 0), point_d(1, 0)) == 3.0; }},
        PrimitiveCase {"NegateZeroGivesNegativeZero",
                       [] { return std::signbit(FBNegatePoint(point_d(0, 1)).x); }},
        PrimitiveCase {"DotAndLengths",
                       [] {
                           // The dot product is 1 * 3 + 2 * 4 = 11 and the rest are 3-4-5
                           // triangles, (1, 1) to (4, 5) differing by (3, 4). These values are
                           // exact in a double, so == is enough.
                           return FBDotMultiplyPoint(point_d(1, 2), point_d(3, 4)) == 11.0
                               && FBPointLength(point_d(3, 4)) == 5.0 && FBPointSquaredLength(point_d(3, 4)) == 25.0
                               && FBDistanceBetweenPoints(point_d(1, 1), point_d(4, 5)) == 5.0;
                       }},
        PrimitiveCase {"UnionWithEmptyKeepsA",
                       [] {
                           // A default box stands for no area at all, and uniting with it changes
                           // nothing.
                           const bounds_d a(0, 0, 1, 1);
                           return FBUnionRect(a, bounds_d()) == a;
                       }},
        PrimitiveCase {"EmptyUnionWithBGivesB",
                       [] {
                           // This box keeps clear of the origin on purpose: if the default box
                           // counted as the point (0, 0), the union would start at (0, 0) and not
                           // at (2, 3).
                           const bounds_d b(2, 3, 4, 5);
                           return FBUnionRect(bounds_d(), b) == b;
                       }},
        PrimitiveCase {"TouchingBoundsOverlap",
                       [] { return FBLineBoundsMightOverlap(bounds_d(0, 0, 1, 1), bounds_d(1, 1, 2, 2)); }},
        PrimitiveCase {"InvalidBoundsNeverOverlap",
                       [] { return !FBLineBoundsMightOverlap(bounds_d(), bounds_d(0, 0, 1, 1)); }},
        PrimitiveCase {"DisjointBoundsDoNotOverlap",
                       [] { return !FBLineBoundsMightOverlap(bounds_d(0, 0, 1, 1), bounds_d(1.5, 0, 2, 1)); }},
        PrimitiveCase {"CornerGetters",
                       [] {
                           // The arguments are x1, y1, x2, y2, and top means the smaller y, so the
                           // top left corner is (1, 2) and the bottom left is (1, 4).
                           const bounds_d r(1, 2, 3, 4);
                           return samePoint(FBRectGetTopLeft(r), point_d(1, 2)) && samePoint(FBRectGetTopRight(r), point_d(3, 2))
                               && samePoint(FBRectGetBottomLeft(r), point_d(1, 4))
                               && samePoint(FBRectGetBottomRight(r), point_d(3, 4));
                       }},
        PrimitiveCase {"RangeHelpers",
                       [] {
                           // Scaling maps 0..1 onto the range: 0.25 + 0.5 * 0.5 = 0.5. The union
                           // takes the smaller minimum, 0.1, and the larger maximum, 0.75.
                           const FBRange r = FBRangeMake(0.25, 0.75);
                           const FBRange u = FBRangeUnion(r, FBRangeMake(0.1, 0.5));
                           return FBRangeGetSize(r) == 0.5 && FBRangeAverage(r) == 0.5
                               && FBRangeScaleNormalizedValue(r, 0.5) == 0.5 && u.minimum == 0.1 && u.maximum == 0.75;
                       }},
        PrimitiveCase {"WrappingAngleRangeContainsZero",
                       [] { return FBAngleRangeContainsAngle(FBAngleRangeMake(3 * kPi / 2, kPi / 2), 0.0); }},
        PrimitiveCase {"AngleRangeExcludesEnds",
                       [] {
                           // Both ends are outside the range, so a direction lying exactly on a
                           // border does not count as between. In the row above, a range whose
                           // start is greater than its end runs on through zero.
                           const FBAngleRange r = FBAngleRangeMake(0, kPi);
                           return !FBAngleRangeContainsAngle(r, 0) && !FBAngleRangeContainsAngle(r, kPi);
                       }},
        PrimitiveCase {"AngleRangeInside",
                       [] { return FBAngleRangeContainsAngle(FBAngleRangeMake(kPi / 2, kPi), 3 * kPi / 4); }},
        PrimitiveCase {"PolarAngleOfZero", [] { return PolarAngle(point_d(0, 0)) == 0.0; }},
        PrimitiveCase {"PolarAngleFourthQuadrant",
                       [] { return std::fabs(PolarAngle(point_d(1, -1)) - 7 * kPi / 4) < 1e-12; }},
        PrimitiveCase {"PolarAngleDown", [] { return std::fabs(PolarAngle(point_d(0, -1)) - 3 * kPi / 2) < 1e-12; }},
        PrimitiveCase {"PolarAngleLeft", [] { return std::fabs(PolarAngle(point_d(-1, 0)) - kPi) < 1e-12; }},
        PrimitiveCase {"NormalizeHugeAngleEnds", [] {
                           // Neighbouring doubles near 1e300 are much further apart than a full
                           // turn, so subtracting 2 pi again and again would change nothing and
                           // not end. The result must still fall in the half-open turn from 0 to 2
                           // pi.
                           const double a = NormalizeAngle(1e300);
                           return a >= 0.0 && a < 6.283185307179586;
                       }},
        PrimitiveCase {"NormalizeInfiniteAngleEnds", [] { return std::isinf(NormalizeAngle(INFINITY)); }}),
    [](const ::testing::TestParamInfo<PrimitiveCase>& info) { return info.param.name; });

// Each edge holds the two directions in which one curve leaves the common point. The curves cross
// there only if the directions of one separate those of the other.
struct TangentCase {
    std::string name;
    point_d edge1[2];
    point_d edge2[2];
    bool cross;
};

void PrintTo(const TangentCase& c, std::ostream* os) { *os << c.name; }

class TangentsCrossTable : public ::testing::TestWithParam<TangentCase> {};

TEST_P(TangentsCrossTable, CrossOrTouch)
{
    const TangentCase& c = GetParam();
    EXPECT_EQ(FBTangentsCross(c.edge1, c.edge2), c.cross);
}

// With edge1 pointing left and right, edge2 going down and up is split by it and crosses.
// Directions (0, 1) and (1, 1) both lie above, so the curves only touch. A direction shared with
// edge1 lies on the border and is not strictly between, so that pair does not cross either.
INSTANTIATE_TEST_SUITE_P(
    FB, TangentsCrossTable,
    ::testing::Values(TangentCase {"Perpendicular", {point_d(-1, 0), point_d(1, 0)}, {point_d(0, -1), point_d(0, 1)}, true},
                      TangentCase {"BothOnOneSide", {point_d(-1, 0), point_d(1, 0)}, {point_d(0, 1), point_d(1, 1)}, false},
                      TangentCase {"SharedDirection", {point_d(-1, 0), point_d(1, 0)}, {point_d(-1, 0), point_d(0, 1)}, false}),
    [](const ::testing::TestParamInfo<TangentCase>& info) { return info.param.name; });

TEST(FBTangents, AmbiguousWhenDirectionsCoincideAfterNormalising)
{
    // (2, 0) and (1, 0) differ in length only and become the same unit vector, which is enough for
    // ambiguity although the second directions are opposite.
    const point_d e1[2] = {point_d(2, 0), point_d(0, 1)};
    const point_d e2[2] = {point_d(1, 0), point_d(0, -1)};
    EXPECT_TRUE(FBAreTangentsAmbigious(e1, e2));
    // Neither (-1, 0) nor (0, -1) matches a direction of e1; an opposite direction is not the same
    // one.
    const point_d e3[2] = {point_d(-1, 0), point_d(0, -1)};
    EXPECT_FALSE(FBAreTangentsAmbigious(e1, e3));
}

TEST(FBBounds, ExpandByPointTestsEachCoordinate)
{
    // The two corners are changed in place, so they have to hold a starting box before the first
    // call.
    point_d mn(0, 0);
    point_d mx(1, 1);
    // Only the smaller x moves, from 0 to -1, as 0.5 lies within the y extent. The next point in
    // turn moves only the larger y, from 1 to 3.
    FBExpandBoundsByPoint(&mn, &mx, point_d(-1, 0.5));
    FBExpandBoundsByPoint(&mn, &mx, point_d(0.5, 3));
    EXPECT_EQ(mn.x, -1);
    EXPECT_EQ(mn.y, 0);
    EXPECT_EQ(mx.x, 1);
    EXPECT_EQ(mx.y, 3);
}

} // namespace fb_geometry_test
