/*
 * Checks the conversion between spans and Bezier curves in both directions, where a span keeps its
 * controls as offsets from its ends and a curve holds absolute points.
 */
#include "kernel/geometry/bezier.h"
#include "kernel/graphic/span.h"
#include "kernel/graphic/span_curves.h"

#include <gtest/gtest.h>

namespace bezier_span_test {

using krel::point_d;
using krel::Span;
using krel::vector_d;
using krel::arcwise::Bezier;

TEST(BezierSpan, FromCurveAndLineSpans)
{
    const Span curve(0, 0, 1, point_d(0, 0), vector_d(1, 2), vector_d(-1, 2), point_d(4, 0));
    const Bezier b = krel::bezierFromSpan(curve);
    ASSERT_EQ(b.points.size(), 4u);
    // Each offset is added to its own end: (0, 0) + (1, 2) gives (1, 2), and (4, 0) + (-1, 2)
    // gives (3, 2).
    EXPECT_EQ(b.points[1], point_d(1, 2));
    EXPECT_EQ(b.points[2], point_d(3, 2));
    EXPECT_EQ(b.order, 3u);
    const Span line(0, 0, 1, point_d(0, 0), point_d(4, 0));
    const Bezier l = krel::bezierFromSpan(line);
    EXPECT_EQ(l.points.size(), 2u);
    EXPECT_TRUE(l.intersects(krel::bezierFromSpan(line)).empty());
}

TEST(BezierSpan, ToSpanWritesPointsAndOptionallySwapsControls)
{
    const Bezier b({point_d(0, 0), point_d(1, 2), point_d(3, 2), point_d(4, 0)});
    Span s(0, 0, 1, point_d(9, 9), point_d(9, 9));
    krel::writeBezierToSpan(b, s, false);
    EXPECT_EQ(s.startPosition, point_d(0, 0));
    EXPECT_EQ(s.endPosition, point_d(4, 0));
    EXPECT_EQ(s.controlOut, vector_d(1, 2));
    EXPECT_EQ(s.controlIn, vector_d(-1, 2));
    EXPECT_EQ(s.type, Span::Line);
    // Swapped, each control takes the other curve point but is still measured from its own end:
    // (3, 2) - (0, 0) and (1, 2) - (4, 0).
    krel::writeBezierToSpan(b, s, true);
    EXPECT_EQ(s.controlOut, vector_d(3, 2));
    EXPECT_EQ(s.controlIn, vector_d(-3, 2));
    // A line has no controls to write.
    Span untouched = s;
    krel::writeBezierToSpan(Bezier({point_d(0, 0), point_d(1, 1)}), s, false);
    EXPECT_EQ(s.startPosition, untouched.startPosition);
}

} // namespace bezier_span_test
