/*
 * Checks how a span becomes an FBBezierCurve. The conversion carries over the span's indices,
 * length and bounds, and places a control on the chord's third where the span's own offset is zero
 * or very short. The last test intersects two converted curves.
 */
#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/span.h"
#include "kernel/graphic/span_curves.h"

#include <gtest/gtest.h>

#include <memory>

namespace fb_span_curve_test {

using namespace krel;

Span curveSpan(const point_d& start, const vector_d& out, const vector_d& in, const point_d& end)
{
    Span s(0, 3, 4, start, out, in, end);
    // Differs from the point indices 3 and 4, so a mix-up between them would show.
    s.globalIndex = 9;
    return s;
}

TEST(FBBezierCurveFromSpan, KeepsIndicesAndCaches)
{
    Span s = curveSpan(point_d(0, 0), vector_d(0, 10), vector_d(0, 10), point_d(10, 0));
    FBBezierCurve c = fbCurveFromSpan(s);
    EXPECT_FALSE(c.isStraightLine());
    EXPECT_EQ(c.controlPoint1(), point_d(0, 10));
    EXPECT_EQ(c.controlPoint2(), point_d(10, 10));
    EXPECT_EQ(c.spanIndex(), 9);
    EXPECT_EQ(c.startPointIndex(), 3u);
    EXPECT_EQ(c.endPointIndex(), 4u);
    EXPECT_EQ(c.data().length, s.length);
    EXPECT_EQ(c.data().boundingRect, s.bounds);
}

TEST(FBBezierCurveFromSpan, StraightForms)
{
    Span line(0, 0, 1, point_d(0, 0), point_d(3, 0));
    FBBezierCurve a = fbCurveFromSpan(line);
    EXPECT_TRUE(a.isStraightLine());
    EXPECT_NEAR(a.controlPoint1().x, 1.0, 1e-12);
    EXPECT_NEAR(a.controlPoint2().x, 2.0, 1e-12);

    // Built with controls, but both offsets are zero, so it still counts as straight.
    FBBezierCurve b = fbCurveFromSpan(curveSpan(point_d(0, 0), vector_d(0, 0), vector_d(0, 0), point_d(3, 0)));
    EXPECT_TRUE(b.isStraightLine());
    EXPECT_NEAR(b.controlPoint2().x, 2.0, 1e-12);
}

TEST(FBBezierCurveFromSpan, ShortControlsSnapToChordThirdsSeparately)
{
    // Each control is judged alone: the short first one moves to a third of the chord, (2, 0),
    // while the second stays at (6, 0) + (-2, 4) = (4, 4).
    FBBezierCurve c = fbCurveFromSpan(curveSpan(point_d(0, 0), vector_d(0.5, -0.9), vector_d(-2, 4), point_d(6, 0)));
    EXPECT_FALSE(c.isStraightLine());
    EXPECT_NEAR(c.controlPoint1().x, 2.0, 1e-12);
    EXPECT_NEAR(c.controlPoint1().y, 0.0, 1e-12);
    EXPECT_EQ(c.controlPoint2(), point_d(4, 4));
}

TEST(FBBezierCurveFromSpan, IntersectSpans)
{
    FBBezierCurve a = fbCurveFromSpan(Span(0, 0, 1, point_d(0, 0), point_d(10, 10)));
    FBBezierCurve b = fbCurveFromSpan(Span(0, 2, 3, point_d(0, 10), point_d(10, 0)));
    int count = 0;
    a.intersectionsWithBezierCurve(&b, nullptr, [&count](FBBezierIntersection* i, bool*) {
        // The callback owns the intersection it is handed, so this frees it.
        std::unique_ptr<FBBezierIntersection> owned(i);
        owned->computeCurve2();
        EXPECT_NEAR(owned->point.x, 5.0, 1e-9);
        ++count;
    });
    // The position check runs only inside the callback, so without this count a missed crossing
    // would pass.
    EXPECT_EQ(count, 1);
}

} // namespace fb_span_curve_test
