/*
 * Checks Span, a straight line or cubic Bezier curve between two numbered points of a graphic. A
 * span caches its end positions, length and bounds, and keeps its control points as offsets from
 * the ends; recalculate renews the length and bounds after fields are edited directly. The tests
 * cover evaluation and searches along the curve, renumbering and transforming, then splitting,
 * which also adds points to a Graphic, and the binary record. The last group repeats the measuring
 * with extreme coordinates, where overflow and endless refinement are the concern.
 */
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/span.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace span_test {

using namespace krel;

// Builds a span between points 0 and 1 from absolute ends and relative controls. Passing the two
// vectors makes it a Curve; the constructor without them makes a Line.
Span curve(point_d a, vector_d out, vector_d in, point_d b)
{
    return Span(0, 0, 1, a, out, in, b);
}

TEST(Span, DefaultIsTheEmptySpan)
{
    // The bounds start out invalid instead of as an empty box at the origin, so a span that was
    // never measured cannot be mistaken for one lying at (0,0).
    Span s;
    EXPECT_EQ(s.index, NoIndex);
    EXPECT_EQ(s.type, Span::Line);
    EXPECT_EQ(s.length, 0.0);
    EXPECT_FALSE(s.bounds.isValid());
    EXPECT_EQ(s.startPosition, point_d(0, 0));
    EXPECT_EQ(s.controlOut, vector_d(0, 0));
}

TEST(Span, LineMeasuresChord)
{
    // The constructor measures at once: a 3 by 4 chord has length 5.
    Span s(2, 4, 5, point_d(0, 0), point_d(3, 4));
    EXPECT_EQ(s.type, Span::Line);
    EXPECT_EQ(s.index, 2u);
    EXPECT_DOUBLE_EQ(s.length, 5.0);
    EXPECT_EQ(s.bounds, bounds_d(0, 0, 3, 4));
}

TEST(Span, CurveWithCoincidingEndsHasZeroLength)
{
    // These controls would draw a loop, but equal end positions make the span count as a single
    // point: length 0 and bounds that cover just (2,3).
    Span s = curve(point_d(2, 3), vector_d(10, 10), vector_d(-7, 5), point_d(2, 3));
    EXPECT_EQ(s.length, 0.0);
    EXPECT_EQ(s.bounds, bounds_d(2, 3, 2, 3));
}

TEST(Span, CurveLengthAndBoundsFollowTheFlattening)
{
    // A quarter-circle-like arc of radius 10: length about 15.7.
    const double k = 0.5522847498 * 10;
    // The controls sit at (10, k) and (k, 10), the usual cubic approximation of a quarter circle.
    // A length summed from chords falls slightly short of the curve, hence the tolerance of 0.05.
    Span s = curve(point_d(10, 0), vector_d(0, k), vector_d(k, 0), point_d(0, 10));
    EXPECT_NEAR(s.length, M_PI * 5, 0.05);
    EXPECT_NEAR(s.bounds.x1, 0, 1e-9);
    EXPECT_NEAR(s.bounds.x2, 10, 1e-9);
    EXPECT_NEAR(s.bounds.y2, 10, 1e-9);
}

TEST(Span, RecalculateResetsNanControls)
{
    Span s = curve(point_d(0, 0), vector_d(1, 1), vector_d(1, 1), point_d(4, 0));
    // One NaN coordinate discards the whole vector, so the valid 3 is lost too. The other control
    // is finite and stays as set.
    s.controlIn = vector_d(std::nan(""), 3);
    s.controlOut = vector_d(2, 2);
    s.recalculate();
    EXPECT_EQ(s.controlIn, vector_d(0, 0));
    EXPECT_EQ(s.controlOut, vector_d(2, 2));
}

TEST(Span, PointAtPercentClampsAndEvaluates)
{
    Span s = curve(point_d(0, 0), vector_d(1, 2), vector_d(-1, 2), point_d(4, 0));
    EXPECT_EQ(s.pointAtPercent(-1), point_d(0, 0));
    EXPECT_EQ(s.pointAtPercent(2), point_d(4, 0));
    // The control points are (1,2) and (3,2), the second being the end (4,0) plus (-1,2). At 0.5
    // the weights are 1, 3, 3, 1 over 8, so x = (3 + 9 + 4) / 8 = 2 and y = (6 + 6) / 8 = 1.5.
    const point_d mid = s.pointAtPercent(0.5);
    EXPECT_NEAR(mid.x, 2.0, 1e-12);
    EXPECT_NEAR(mid.y, 1.5, 1e-12);
    Span line(0, 0, 1, point_d(0, 0), point_d(10, 0));
    line.controlOut = vector_d(5, 5); // ignored by a line
    EXPECT_EQ(line.pointAtPercent(0.25), point_d(2.5, 0));
}

TEST(Span, DirectionsAndNormals)
{
    Span line(0, 0, 1, point_d(0, 0), point_d(10, 0));
    const vector_d t = line.tangentAtPoint(0.3);
    EXPECT_NEAR(t.x, 1, 1e-12);
    EXPECT_NEAR(t.y, 0, 1e-12);
    // For a line running along +x the unit normal is (0,-1).
    const vector_d n = line.normalAtPoint(0.7);
    EXPECT_NEAR(n.x, 0, 1e-12);
    EXPECT_NEAR(n.y, -1, 1e-12);
    vector_d other;
    line.pointAtPercent(0.0, &other);
    // Unnormalised and turned the other way from normalAtPoint.
    EXPECT_GT(other.y, 0);
    EXPECT_NEAR(other.x, 0, 1e-15);
    EXPECT_NEAR(other.y, 10 * 0.00001, 1e-12);
    // There is no room to step forward from the end of the span, yet the vector must keep the side
    // it has at the start.
    line.pointAtPercent(1.0, &other);
    EXPECT_GT(other.y, 0);

    // With no length there is no direction. The tangent is a zero vector and not the NaN that
    // dividing by the length would give.
    Span dot(0, 0, 0, point_d(1, 1), point_d(1, 1));
    EXPECT_EQ(dot.tangentAtPoint(0.2), vector_d(0, 0));
}

TEST(Span, ClosestPointOnLineWithinResolution)
{
    Span line(0, 0, 1, point_d(0, 0), point_d(8, 0));
    double t = -1;
    const point_d c = line.closestPoint(point_d(3, 5), &t);
    EXPECT_NEAR(t, 3.0 / 8.0, 1.0 / 8192 + 1e-12);
    EXPECT_NEAR(c.x, 3, 8.0 / 8192);
    EXPECT_EQ(c.y, 0);
}

TEST(Span, ParameterAtLength)
{
    Span line(0, 0, 1, point_d(0, 0), point_d(10, 0));
    // Lengths at or below zero map to the start, and the full length maps to exactly 1.
    EXPECT_EQ(line.tAtLength(-2), 0.0);
    EXPECT_EQ(line.tAtLength(0), 0.0);
    EXPECT_DOUBLE_EQ(line.tAtLength(2.5), 0.25);
    EXPECT_EQ(line.tAtLength(10), 1.0);

    // The control points (0,5) and (10,5) mirror each other about x = 5, so half the length is
    // reached at the middle of the parameter range.
    Span c = curve(point_d(0, 0), vector_d(0, 5), vector_d(0, 5), point_d(10, 0));
    EXPECT_EQ(c.tAtLength(0), 0.0);
    EXPECT_EQ(c.tAtLength(c.length), 1.0);
    const double t = c.tAtLength(c.length / 2);
    EXPECT_NEAR(t, 0.5, 0.01); // symmetric curve
    // Just below the length but beyond what the 72 chords add up to: 1.
    EXPECT_EQ(c.tAtLength(c.length * (1 - 1e-9)), 1.0);
}

TEST(Span, QuadBezierIsOneCoordinate)
{
    // Despite the name this takes four control values and is cubic: at 0.5 it gives (0 + 3*1 + 3*2
    // + 3) / 8 = 1.5. A point needs one call for x and one for y.
    EXPECT_DOUBLE_EQ(Span::quadBezier(0.5, 0, 1, 2, 3), 1.5);
    EXPECT_DOUBLE_EQ(Span::quadBezier(0, 7, 1, 2, 3), 7);
    EXPECT_DOUBLE_EQ(Span::quadBezier(1, 7, 1, 2, 3), 3);
}

TEST(Span, ScanlineIntersections)
{
    Span line(0, 0, 1, point_d(0, 0), point_d(10, 10));
    auto xs = line.xIntersections(5);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_DOUBLE_EQ(xs[0], 5);
    // A horizontal line off the scanline meets nothing.
    Span flat(0, 0, 1, point_d(0, 2), point_d(10, 2));
    // A level line has no height to divide by, so it must be ruled out before solving for x.
    EXPECT_TRUE(flat.xIntersections(5).empty());
    // Ends on the scanline are reported and stop the interior search.
    Span c = curve(point_d(0, 5), vector_d(3, 10), vector_d(-3, -10), point_d(10, 5));
    // This curve also crosses y = 5 at its middle, at x = 5. That crossing is not reported,
    // because both ends already lie on the scanline.
    xs = c.xIntersections(5);
    ASSERT_EQ(xs.size(), 2u);
    EXPECT_EQ(xs[0], 0);
    EXPECT_EQ(xs[1], 10);
    // A curve that starts on the line and meets it again reports only P0.x.
    Span c2 = curve(point_d(0, 5), vector_d(3, 10), vector_d(0, -10), point_d(10, -5));
    xs = c2.xIntersections(5);
    ASSERT_EQ(xs.size(), 1u);
    EXPECT_EQ(xs[0], 0);
    // A cubic with three crossings.
    Span s3 = curve(point_d(0, -1), vector_d(3, 4), vector_d(-3, -4), point_d(10, 1));
    // The control heights are -1, 3, -3 and 1, which cross zero near t = 0.113, at 0.5 and near
    // 0.887. All three must be found, with x inside the span's extent.
    xs = s3.xIntersections(0);
    EXPECT_EQ(xs.size(), 3u);
    for (double x : xs) {
        EXPECT_GE(x, 0);
        EXPECT_LE(x, 10);
    }
}

TEST(Span, ConvertToType)
{
    Span s(0, 0, 1, point_d(0, 0), point_d(4, 0));
    // A line turned into a curve gets controls along its chord, here a quarter of the 4 units from
    // each end, so the shape stays straight.
    s.convertToType(Span::Curve);
    EXPECT_EQ(s.type, Span::Curve);
    EXPECT_EQ(s.controlOut, vector_d(1, 0));
    EXPECT_EQ(s.controlIn, vector_d(-1, 0));
    s.controlOut = vector_d(3, 3);
    s.convertToType(Span::Curve); // unchanged type: nothing happens
    EXPECT_EQ(s.controlOut, vector_d(3, 3));
    s.convertToType(Span::Line); // keeps the controls
    EXPECT_EQ(s.type, Span::Line);
    EXPECT_EQ(s.controlOut, vector_d(3, 3));
}

TEST(Span, ReverseSwapsEndsAndControls)
{
    Span s(0, 3, 7, point_d(0, 0), vector_d(1, 1), vector_d(-2, 0), point_d(5, 0));
    // Each control is an offset from its own end, so reversing swaps the two vectors and does not
    // negate them.
    s.reverse();
    EXPECT_EQ(s.startPoint, 7u);
    EXPECT_EQ(s.endPoint, 3u);
    EXPECT_EQ(s.startPosition, point_d(5, 0));
    EXPECT_EQ(s.controlOut, vector_d(-2, 0));
    EXPECT_EQ(s.controlIn, vector_d(1, 1));
}

TEST(Span, TransformMapsControlsAsPoints)
{
    Span s(0, 0, 1, point_d(1, 0), vector_d(1, 0), vector_d(0, 1), point_d(3, 0));
    // The controls are mapped as absolute points and then made relative again. Start (1,0) plus
    // (1,0) is (2,0), which maps to (9,0); less the new start (7,0) that leaves (2,0).
    // Transforming the offset directly would wrongly add the shift of 5.
    s.transform(trans_affine::scaling(2) * trans_affine::translation(5, 0));
    EXPECT_EQ(s.startPosition, point_d(7, 0));
    EXPECT_EQ(s.endPosition, point_d(11, 0));
    EXPECT_EQ(s.controlOut, vector_d(2, 0));
    EXPECT_EQ(s.controlIn, vector_d(0, 2));
}

TEST(Span, PostMergeOffsetsAndMapsCaches)
{
    Span s(0, 1, 2, point_d(0, 0), point_d(2, 2));
    s.globalIndex = 3;
    // The first number offsets the global span index, 3 + 10 = 13, and the second the point
    // numbers, 1 + 5 = 6. Positions and bounds go through the transform.
    s.postMerge(10, 5, trans_affine::translation(1, 1));
    EXPECT_EQ(s.globalIndex, 13u);
    EXPECT_EQ(s.startPoint, 6u);
    EXPECT_EQ(s.endPoint, 7u);
    EXPECT_EQ(s.startPosition, point_d(1, 1));
    EXPECT_EQ(s.bounds, bounds_d(1, 1, 3, 3));
    Span e;
    // Invalid bounds must stay invalid; transforming their coordinates could turn them into a box
    // that looks real.
    e.postMerge(0, 0, trans_affine::translation(1, 1));
    EXPECT_FALSE(e.bounds.isValid());
}

TEST(Span, RenumberingPoints)
{
    Span s(0, 2, 5, point_d(0, 0), point_d(1, 0));
    // Indices at or above the given one go up, making room for an inserted point: 5 becomes 6 and
    // 2 stays. The optional second argument is the amount, so the next call adds 4 to both ends.
    s.incrementPoint(3);
    EXPECT_EQ(s.startPoint, 2u);
    EXPECT_EQ(s.endPoint, 6u);
    s.incrementPoint(2, 4);
    EXPECT_EQ(s.startPoint, 6u);
    EXPECT_EQ(s.endPoint, 10u);
    // Here the comparison is strict: 10 drops to 9, but an end equal to the given index 6 stays.
    s.decrementPoint(6);
    EXPECT_EQ(s.startPoint, 6u);
    EXPECT_EQ(s.endPoint, 9u);
}

TEST(Span, SplitBetweenNeighboursInsertsThePoint)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(20, 0));
    Segment& seg = g.createSegment(0);
    seg.addSpan(Span(0, 0, 1, point_d(0, 0), point_d(10, 0)));
    seg.addSpan(Span(1, 1, 2, point_d(10, 0), point_d(20, 0)));
    // addSpan does not update the segment's limits, so they are worked out from the spans once
    // both are in place.
    seg.findLimits();
    std::uint32_t n = 0;
    // The span itself becomes the first half and the second half is returned without being stored.
    // Position 1 of the segment still holds the former second span, now 2->3, although the
    // returned span carries index 1; the caller has to insert it.
    Span second = g.segments[0].spans[0].splitAtPercent(g, 0.25, &n);
    EXPECT_EQ(n, 1u);
    ASSERT_EQ(g.points.size(), 4u);
    EXPECT_EQ(g.points[1], point_d(2.5, 0));
    // Every later index shifted, the split span's own end included.
    EXPECT_EQ(g.segments[0].spans[0].endPoint, 1u);
    EXPECT_EQ(g.segments[0].spans[1].startPoint, 2u);
    EXPECT_EQ(g.segments[0].spans[1].endPoint, 3u);
    EXPECT_EQ(second.startPoint, 1u);
    EXPECT_EQ(second.endPoint, 2u);
    EXPECT_EQ(second.index, 1u);
    EXPECT_EQ(second.startPosition, point_d(2.5, 0));
    EXPECT_EQ(second.endPosition, point_d(10, 0));
}

TEST(Span, SplitElsewhereAppendsThePoint)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    g.addPoint(point_d(0, 10));
    // Points 2 and 0 are not consecutive, so no number lies between them. The new point goes to
    // the end as 3, and existing numbers stay valid.
    Span closing(2, 2, 0, point_d(0, 10), vector_d(0, 0), vector_d(0, 0), point_d(0, 0));
    std::uint32_t n = 0;
    Span second = closing.splitAtPercent(g, 0.5, &n);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(g.points.size(), 4u);
    EXPECT_EQ(closing.endPoint, 3u);
    EXPECT_EQ(second.startPoint, 3u);
    EXPECT_EQ(second.endPoint, 0u);
    // Curve halves meet at the split point and keep the shape.
    const point_d mid = closing.pointAtPercent(1.0);
    EXPECT_EQ(mid, second.pointAtPercent(0.0));
    EXPECT_NEAR(mid.y, 5, 1e-12);
}

TEST(Span, SplitCurveHalvesFollowTheOriginal)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(9, 0));
    Span s(0, 0, 1, point_d(0, 0), vector_d(2, 6), vector_d(-1, 4), point_d(9, 0));
    // The split shortens s in place, so a copy is needed to compare against. Parameter u of the
    // first half matches 0.3 * u of the original, and in the second half it matches 0.3 + 0.7 * u.
    const Span original = s;
    Span second = s.splitAtPercent(g, 0.3);
    for (double u : {0.0, 0.2, 0.5, 0.9, 1.0}) {
        const point_d a = s.pointAtPercent(u);
        const point_d b = original.pointAtPercent(0.3 * u);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        const point_d c = second.pointAtPercent(u);
        const point_d d = original.pointAtPercent(0.3 + 0.7 * u);
        EXPECT_NEAR(c.x, d.x, 1e-9);
        EXPECT_NEAR(c.y, d.y, 1e-9);
    }
}

TEST(Span, SubdivideCurveAndLine)
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(12, 0));
    Span s(0, 0, 1, point_d(0, 0), vector_d(3, 6), vector_d(-3, 6), point_d(12, 0));
    const Span original = s;
    // Two new points cut the curve at 1/3 and 2/3. The span keeps the first piece and the other
    // two are returned; the new points take numbers 1 and 2, so the old end 1 becomes 3.
    std::vector<Span> parts = s.subdivide(g, 2);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(g.points.size(), 4u);
    EXPECT_EQ(s.endPoint, 1u);
    EXPECT_EQ(parts[0].startPoint, 1u);
    EXPECT_EQ(parts[0].endPoint, 2u);
    EXPECT_EQ(parts[1].startPoint, 2u);
    EXPECT_EQ(parts[1].endPoint, 3u);
    EXPECT_EQ(parts[1].index, 2u);
    // The three pieces trace thirds of the original curve.
    const Span* pieces[3] = {&s, &parts[0], &parts[1]};
    for (int k = 0; k < 3; ++k) {
        for (double u : {0.0, 0.5, 1.0}) {
            const point_d a = pieces[k]->pointAtPercent(u);
            const point_d b = original.pointAtPercent((k + u) / 3.0);
            EXPECT_NEAR(a.x, b.x, 1e-9) << k << " " << u;
            EXPECT_NEAR(a.y, b.y, 1e-9) << k << " " << u;
        }
    }
    EXPECT_NEAR(g.points[1].x, original.pointAtPercent(1.0 / 3).x, 1e-9);

    Graphic h;
    h.addPoint(point_d(0, 0));
    h.addPoint(point_d(5, 5));
    h.addPoint(point_d(10, 0));
    // The ends 2 and 0 are not neighbours, so the midpoint (5,0) is appended as point 3.
    Span closing(0, 2, 0, point_d(10, 0), point_d(0, 0));
    std::vector<Span> lp = closing.subdivide(h, 1);
    ASSERT_EQ(lp.size(), 1u);
    EXPECT_EQ(h.points.size(), 4u);
    EXPECT_EQ(h.points[3], point_d(5, 0));
    EXPECT_EQ(closing.endPoint, 3u);
    EXPECT_EQ(closing.endPosition, point_d(5, 0));
    EXPECT_EQ(lp[0].startPoint, 3u);
    EXPECT_EQ(lp[0].endPoint, 0u); // the end is not shifted by the insertion
    EXPECT_EQ(lp[0].type, Span::Line);
    EXPECT_EQ(lp[0].controlOut, vector_d(0, 0));
}

TEST(Span, RecordIsExactly126BytesAndRoundTrips)
{
    Span s(3, 4, 5, point_d(1, 2), vector_d(3, 4), vector_d(5, 6), point_d(7, 8));
    s.globalIndex = 11;
    const QByteArray bytes = test::toBytes(s);
    // The size is part of the format: the segment's record test counts on 126 bytes a span as
    // well. A new field would change both.
    EXPECT_EQ(bytes.size(), 126);
    // QDataStream writes big-endian by default, so the 16-bit version 1 appears as 00 01.
    EXPECT_EQ(bytes.left(2), QByteArray::fromHex("0001"));
    Span r;
    ASSERT_EQ(test::fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_EQ(r.startPosition, s.startPosition);
    EXPECT_EQ(r.controlOut, s.controlOut);
    EXPECT_EQ(r.controlIn, s.controlIn);
    EXPECT_EQ(r.endPosition, s.endPosition);
    EXPECT_EQ(r.startPoint, 4u);
    EXPECT_EQ(r.endPoint, 5u);
    EXPECT_EQ(r.bounds, s.bounds);
    EXPECT_EQ(r.length, s.length);
    EXPECT_EQ(r.index, 3u);
    EXPECT_EQ(r.globalIndex, 11u);
    EXPECT_EQ(r.type, Span::Curve);
}

TEST(Span, ReaderAcceptsAnyVersionAndRejectsTruncation)
{
    Span s(3, 4, 5, point_d(1, 2), point_d(7, 8));
    QByteArray bytes = test::toBytes(s);
    // Byte 1 is the low half of the big-endian version number, so this changes 1 to 9. The version
    // does not decide whether a record is accepted.
    bytes[1] = 9; // version 9
    Span r;
    EXPECT_EQ(test::fromBytes(bytes, r), QDataStream::Ok);
    EXPECT_EQ(r.index, 3u);
    Span untouched;
    // With 100 of the 126 bytes the read must fail, and the target keeps its default index.
    EXPECT_NE(test::fromBytes(bytes.left(100), untouched), QDataStream::Ok);
    EXPECT_EQ(untouched.index, NoIndex);
}

// Curves far beyond any drawing's size, or with coordinates that are not
// numbers, are measured in bounded time and give bounds around their ends.
class SpanHugeCurve : public ::testing::TestWithParam<double> {};

// Measures a curve whose size is the test parameter and checks the results relative to that size,
// since an absolute tolerance means nothing at 1e300. Infinity has no meaningful bounds to
// compare, so there it is enough that the calls return.
TEST_P(SpanHugeCurve, RecalculateStaysBounded)
{
    const double e = GetParam();
    Span s(0, 0, 1, point_d(-e, 0), point_d(e, e));
    // The span is built as a line and its fields are then set directly, which leaves the cached
    // length and bounds out of date until recalculate runs.
    s.type = Span::Curve;
    s.controlOut = vector_d(e, -e);
    s.controlIn = vector_d(-e, e);
    s.recalculate();
    if (std::isfinite(e)) {
        ASSERT_TRUE(s.bounds.isValid());
        EXPECT_LE(s.bounds.x1, -e * (1 - 1e-9));
        EXPECT_GE(s.bounds.x2, e * (1 - 1e-9));
        // A curve is never shorter than its chord, which here measures 2e by e.
        EXPECT_GE(s.length, std::hypot(2 * e, e) * (1 - 1e-9));
        // Squaring coordinates beyond about 1e153 approaches the limit of a double, near 1.8e308,
        // so an infinite length is accepted for the largest extents.
        EXPECT_TRUE(std::isfinite(s.length) || e > 1e153);
    }
    // The results are not compared; these calls have to finish even when the coordinates are
    // infinite.
    s.pointAtPercent(0.5);
    s.closestPoint(point_d(0, 0));
}

// A quarter of the largest double keeps the chord's width of 2e, and its length, representable, so
// the expected values stay finite.
INSTANTIATE_TEST_SUITE_P(Extents, SpanHugeCurve,
                         ::testing::Values(1e8, 1e12, 1e300, std::numeric_limits<double>::max() / 4,
                                           std::numeric_limits<double>::infinity()));

TEST(SpanHugeCurve, NanControlPointsAreReset)
{
    Span s(0, 0, 1, point_d(0, 0), point_d(10, 0));
    s.type = Span::Curve;
    // The huge y value shares a vector with a NaN, and the reset must leave geometry that can
    // still be measured.
    s.controlOut = vector_d(std::nan(""), 1e300);
    s.recalculate();
    EXPECT_TRUE(s.bounds.isValid());
}

TEST(SpanHugeCurve, ModerateCurvesKeepFullPrecision)
{
    // Below the size limit nothing changes: an arc of radius 1e6 is
    // measured to well under a unit.
    const double r = 1e6;
    const double k = 0.55191502449 * r;
    Span s(0, 0, 1, point_d(r, 0), point_d(0, r));
    s.type = Span::Curve;
    s.controlOut = vector_d(0, k);
    s.controlIn = vector_d(k, 0);
    s.recalculate();
    // The reference length is the sum of 100000 short chords taken independently of recalculate.
    // The arc is about 1.57 million units long, so a tolerance of 1 allows an error below one part
    // in a million.
    double sampled = 0.0;
    point_d prev = s.pointAtPercent(0.0);
    for (int i = 1; i <= 100000; ++i) {
        const point_d p = s.pointAtPercent(i / 100000.0);
        sampled += std::hypot(p.x - prev.x, p.y - prev.y);
        prev = p;
    }
    EXPECT_NEAR(s.length, sampled, 1.0);
}

} // namespace span_test
