/*
 * Checks how far a graphic's box reaches once strokes are counted, and the rectangle drawn for a
 * raster. The extent tests mostly start from a flat polyline on the x axis, set the reach by the
 * material's stroke or a per-point thickness variable, and compare the grown box with the expected
 * corners.
 */
#include "graphic_fixtures.h"

#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

namespace graphic_extent_test {

using namespace krel;

Material strokeless()
{
    Material m;
    m.setStrokeFill(NoFill);
    return m;
}

Material stroked(double thickness, double miter)
{
    Material m;
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(thickness);
    s.setMiterLimit(miter);
    s.setOffset(0);
    m.setStroke(s);
    return m;
}

TEST(GraphicExtent, NoStrokeFillAndNoThicknessGiveZero)
{
    Graphic g = test::polyline(2);
    g.material = strokeless();
    EXPECT_DOUBLE_EQ(g.maxStrokeWidth(), 0.0);
    EXPECT_EQ(g.boundsWithStroke(), g.bounds);
}

TEST(GraphicExtent, TheStrokeReachGrowsTheBounds)
{
    Graphic g = test::polyline(2); // (0,0)..(20,0)
    g.material = stroked(4, 1);
    // Taken from the stroke itself, so the test does not fix how thickness and miter limit make up
    // the reach.
    const double w = g.material.stroke().boundsOffset();
    EXPECT_DOUBLE_EQ(g.maxStrokeWidth(), w);
    EXPECT_EQ(g.boundsWithStroke(), bounds_d(-w, -w, 20 + w, w));
    EXPECT_EQ(g.selfBoundsWithStroke(), bounds_d(-w, -w, 20 + w, w));
    EXPECT_FALSE(Graphic().boundsWithStroke().isValid());
}

TEST(GraphicExtent, ThicknessVariableWins)
{
    Graphic g = test::polyline(2);
    g.material = strokeless();
    auto* thickness = g.variable<double>("thickness", PointComponent, 0.0);
    EXPECT_NE(g.flags & HasThicknessVariable, 0u);
    // One value for each of the three points; the largest, 6, is applied in full on every side
    // although the material has no stroke fill.
    thickness->items = {1.0, 6.0, 2.0};
    EXPECT_DOUBLE_EQ(g.maxStrokeWidth(), 6.0);
    EXPECT_EQ(g.boundsWithStroke(), bounds_d(-6, -6, 26, 6));

    // A negative reach turns the box inside out; the axes are reordered.
    thickness->items = {-15.0, -15.0, -15.0};
    // From (0,0)..(20,0), a reach of -15 gives x 15..5 and y 15..-15, which are then swapped into
    // order.
    EXPECT_EQ(g.boundsWithStroke(), bounds_d(5, -15, 15, 15));
}

TEST(GraphicExtent, ChildrenContributeWithTheirOwnStroke)
{
    Graphic root = test::polyline(1); // (0,0)..(10,0)
    root.material = strokeless();
    Graphic child = test::polyline(1);
    child.material = strokeless();
    child.variable<double>("thickness", PointComponent, 2.0);
    root.addChild(child, trans_affine::translation(100, 0));
    // The child's box grows to (-2,-2)..(12,2) and moves 100 to the right, ending at 112; the left
    // edge 0 comes from the root's own strokeless line.
    EXPECT_EQ(root.childrenBoundsWithStroke(), bounds_d(0, -2, 112, 2));
}

TEST(GraphicExtent, AddRasterDrawsAPatternFilledRectangle)
{
    Graphic g;
    Raster null;
    g.addRaster(null, point_d(3, 4));
    EXPECT_TRUE(g.points.empty());
    EXPECT_TRUE(g.inheritFillTransform);

    Raster r(8, 5, RGBA8, Color(false));
    g.addRaster(r, point_d(3, 4));
    ASSERT_EQ(g.points.size(), 4u);
    // The far corner is the position plus the raster's size: 3 + 8 = 11 and 4 + 5 = 9.
    EXPECT_EQ(g.selfBounds, bounds_d(3, 4, 11, 9));
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_EQ(g.material.fill(), PatternFill);
    EXPECT_EQ(g.material.strokeFill(), NoFill);
    EXPECT_EQ(g.material.fillPattern().wrapMode(), Pattern::Repeat);
    EXPECT_EQ(g.material.fillPattern().scaleMode(), Pattern::Object);
    EXPECT_EQ(g.material.fillPattern().raster().width(), 8u);
    EXPECT_FALSE(g.inheritFillTransform);
}

} // namespace graphic_extent_test
