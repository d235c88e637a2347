// The ready-made gizmo shapes: their hit tests, bounds and what they paint,
// and the parts the transform gizmo assembles.

#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/gizmo_shapes.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace krel {
namespace gizmo_shapes_test {

// Checks each shape's answers against fixed numbers. The rectangle and ring run as
// value-parameterised tests: a plain struct holds the settings, a probe point and the expected
// hit, and one TEST_P body applies the settings in order before asking contains(). The remaining
// tests build a shape directly, and hand it to a GizmoLayer where bounds or painting are checked
// with a layer present. A gizmo created with new and added to a layer is not deleted by the test,
// while the parts taken from the transform gizmo are deleted by hand.
struct RectangleCase
{
    // Streamed into the failure message only. The names hold spaces, which GoogleTest does not
    // accept in test names, so the generator at the end of the instantiation builds the test name
    // from the index.
    const char* name;
    // Applied one after the other, so a case can show that an earlier thickness still has an
    // effect after a later call.
    QVector<int> thicknesses;
    point_d point;
    bool hit;
};

class RectangleHits : public ::testing::TestWithParam<RectangleCase>
{
};

// With the rectangle 0..20, the expected hits fit a band that reaches thickness / 2, in whole
// numbers, to each side of the edge. Thickness 3 gives 1: the outer box is -1..21 and the inner
// one 1..19, so x = -1 and 0.9 hit, while x = 1 already counts as the hole.
TEST_P(RectangleHits, BandAndInnerRectangleFollowTheThickness)
{
    RectangleGizmo g;
    g.setRect(bounds_d(0, 0, 20, 20));
    // The order matters: {4, 0} must set 4 first to create the hole that 0 then leaves in place.
    for (int t : GetParam().thicknesses)
        g.setThickness(t);
    EXPECT_EQ(g.contains(GetParam().point), GetParam().hit) << GetParam().name;
}

// Thickness 0 alone is solid with its edges included, so (20, 20) hits. Thickness 1 halves to 0,
// the outer and inner boxes coincide and nothing is hit, not even the edge. After 4 then 0 the
// inner box stays at 2..18, so (10, 10) misses and (1, 10) hits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleHits,
    ::testing::Values(RectangleCase {"solid centre", {0}, point_d(10, 10), true},
                      RectangleCase {"solid edge", {0}, point_d(20, 20), true},
                      RectangleCase {"solid outside", {0}, point_d(21, 10), false},
                      RectangleCase {"thickness 1 edge", {1}, point_d(0, 10), false},
                      RectangleCase {"thickness 1 centre", {1}, point_d(10, 10), false},
                      RectangleCase {"thickness 3 outer edge", {3}, point_d(-1, 10), true},
                      RectangleCase {"thickness 3 just inside", {3}, point_d(0.9, 10), true},
                      RectangleCase {"thickness 3 inner edge", {3}, point_d(1, 10), false},
                      RectangleCase {"thickness 3 beyond", {3}, point_d(-1.5, 10), false},
                      RectangleCase {"thickness 3 inside", {3}, point_d(1.5, 10), false},
                      RectangleCase {"4 then 0 keeps the hole", {4, 0}, point_d(10, 10), false},
                      RectangleCase {"4 then 0 edge", {4, 0}, point_d(1, 10), true}),
    [](const ::testing::TestParamInfo<RectangleCase>& info) { return "case" + std::to_string(info.index); });

struct RingCase
{
    // In degrees: 360 is the full ring and 90 a quarter.
    double arc;
    double offset;
    point_d point;
    bool hit;
};

class RingHits : public ::testing::TestWithParam<RingCase>
{
};

// Only arc and offset are set, so the band comes from the default radius of 26 with 4 to each
// side: 22 and 30 hit, 21.9 and 30.1 miss.
TEST_P(RingHits, BandFrom22To30PixelsAndTheArc)
{
    RingGizmo g;
    g.setArc(GetParam().arc);
    g.setOffset(GetParam().offset);
    EXPECT_EQ(g.contains(GetParam().point), GetParam().hit);
}

// An arc of 90 with offset -90 covers the quarter where x and y are both positive, its two ends
// included. (18, 18) lies about 25.5 from the centre and hits; the same distance in the other
// three quarters misses, so those cases test the angle and not the radius.
INSTANTIATE_TEST_SUITE_P(Cases, RingHits,
                         ::testing::Values(RingCase {360, 0, point_d(22, 0), true},
                                           RingCase {360, 0, point_d(30, 0), true},
                                           RingCase {360, 0, point_d(21.9, 0), false},
                                           RingCase {360, 0, point_d(0, -30.1), false},
                                           RingCase {360, 0, point_d(-26, 0), true},
                                           RingCase {90, -90, point_d(18, 18), true},
                                           RingCase {90, -90, point_d(26, 0), true},
                                           RingCase {90, -90, point_d(0, 26), true},
                                           RingCase {90, -90, point_d(-18, 18), false},
                                           RingCase {90, -90, point_d(18, -18), false},
                                           RingCase {90, -90, point_d(-18, -18), false}));

// The thickness of 2 is not the width of the hit band, which spans 8 in the cases above.
TEST(GizmoShapes, RingStartsWithoutShiftConstraint)
{
    RingGizmo g;
    EXPECT_EQ(g.constrainMode(), ToolGizmo::NoConstraint);
    EXPECT_EQ(g.radius(), 26);
    EXPECT_EQ(g.thickness(), 2);
}

// Two areas count as a hit: the arms, out to 10 from the centre, and the circle in the middle. (4,
// 4) is about 5.7 away and off both arms, so the circle takes it; (7, 2.5) is about 7.4 away and
// too far from the arm, so it misses.
TEST(GizmoShapes, CrosshairIsHitThroughItsHandleOutsideTheCircle)
{
    GizmoLayer layer;
    auto* g = new CrosshairGizmo;
    layer.addGizmo(g);
    EXPECT_TRUE(g->contains(point_d(7, 0.5)));
    EXPECT_TRUE(g->contains(point_d(0.5, -9.5)));
    EXPECT_TRUE(g->contains(point_d(4, 4)));
    EXPECT_FALSE(g->contains(point_d(7, 2.5)));
    EXPECT_FALSE(g->contains(point_d(11, 0)));
    const bounds_d b = g->boundingRect();
    EXPECT_EQ(b.x1, -10.0);
    EXPECT_EQ(b.x2, 10.0);
}

TEST(GizmoShapes, PointAndLineHits)
{
    GizmoLayer layer;
    auto* point = new PointGizmo(point_i(5, 6));
    layer.addGizmo(point);
    EXPECT_EQ(point->position().x, 5.0);
    // Hits are measured from the gizmo's own position, not from the origin of the layer: (3, 2) is
    // about 3.6 away and hits, (3, 3) about 4.2 away and misses. Measured from (5, 6) the two
    // results would be swapped.
    EXPECT_TRUE(point->contains(point_d(3, 2)));
    EXPECT_FALSE(point->contains(point_d(3, 3)));
    EXPECT_EQ(point->boundingRect().x2, 6.0);

    LineGizmo free(point_d(0, 0), point_d(100, 40));
    const bounds_d none = free.boundingRect();
    EXPECT_EQ(none.x2, 1.0) << "without a layer the box is the unit square";
    auto* line = new LineGizmo(point_d(0, 0), point_d(100, 40));
    layer.addGizmo(line);
    // At x = 90 the line itself runs at y = 36, far from the probed y = 5.
    EXPECT_TRUE(line->contains(point_d(90, 5))) << "anywhere in the box, not only near the line";
    EXPECT_FALSE(line->contains(point_d(90, 41)));
    // The bounds start 2 before the line's first point, wider than the line's own box.
    EXPECT_EQ(line->boundingRect().x1, -2.0);
}

TEST(GizmoShapes, PolygonUsesTheOddEvenRule)
{
    PolygonGizmo g;
    g.setPoints({point_d(0, 0), point_d(10, 0), point_d(10, 10), point_d(0, 10)});
    EXPECT_TRUE(g.contains(point_d(5, 5)));
    EXPECT_FALSE(g.contains(point_d(15, 5)));
    EXPECT_EQ(g.boundingRect().x2, 10.0);
}

// Follows one icon through two clicks. The first press checks it, and the release must not take it
// back to Hover; the second press unchecks it and shows Pressed until the release ends in Hover.
// The handlers are called with a null event, so they have to work without reading it.
TEST(GizmoShapes, CheckableIconCyclesThroughItsStates)
{
    QPixmap pixmap(8, 6);
    pixmap.fill(Qt::blue);
    IconGizmo g(pixmap);
    // The 8 x 6 pixmap is centred on the origin, so its half width is 4 and the bounds add 2 more.
    // Hits stop at the pixmap's own edge: (4, 3) is its corner and still counts, 4.5 does not.
    EXPECT_EQ(g.boundingRect().x1, -6.0);
    EXPECT_TRUE(g.contains(point_d(4, 3)));
    EXPECT_FALSE(g.contains(point_d(4.5, 3)));
    g.setIsCheckable(true);
    // Being checkable changes the Normal pixmap: the blue pixel is read back as an even grey.
    EXPECT_EQ(g.pixmap(IconGizmo::Normal).toImage().pixelColor(1, 1), QColor(150, 150, 150));
    g.mousePressEvent(nullptr);
    EXPECT_TRUE(g.isChecked());
    EXPECT_EQ(g.state(), IconGizmo::Checked);
    g.mouseReleaseEvent(nullptr);
    EXPECT_EQ(g.state(), IconGizmo::Checked);
    g.mousePressEvent(nullptr);
    EXPECT_FALSE(g.isChecked());
    EXPECT_EQ(g.state(), IconGizmo::Pressed);
    g.mouseReleaseEvent(nullptr);
    EXPECT_EQ(g.state(), IconGizmo::Hover);
}

TEST(GizmoShapes, SolidRectangleWithoutThicknessIsFilledWithoutOutline)
{
    GizmoLayer layer;
    auto* g = new RectangleGizmo;
    g->setRect(bounds_d(-10, -10, 10, 10));
    g->setDefaultColor(QColor(255, 0, 0));
    layer.addGizmo(g);
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    // A transparent start is needed for the alpha checks below to tell the shadow from untouched
    // pixels.
    image.fill(Qt::transparent);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // pixels are read.
        QPainter painter(&image);
        // Moves the rectangle from -10..10 to pixels 20..40, which puts its shadow at 22..42.
        // Pixel 41 therefore shows shadow alone and pixel 45 nothing.
        painter.translate(30, 30);
        layer.paint(&painter, row_accessor<unsigned char>(), trans_affine(), bounds_d());
    }
    EXPECT_EQ(image.pixelColor(30, 30), QColor(255, 0, 0));
    // One pixel in from the corner is still the plain fill colour, which rules out an outline
    // there.
    EXPECT_EQ(image.pixelColor(21, 21), QColor(255, 0, 0));
    // The shadow shows 2 pixels down and right of the shape.
    EXPECT_EQ(image.pixelColor(41, 41).red(), 0);
    EXPECT_GT(image.pixelColor(41, 41).alpha(), 0);
    EXPECT_EQ(image.pixelColor(45, 45).alpha(), 0);
}

// The list order is part of what is checked: the pivot comes first, and the tooltips are collected
// in list order. Seven of the eleven parts have a tooltip; the others are left out of the
// comparison. The transform gizmo has no valid bounds and no hit of its own, so hits have to come
// from its parts. It is destroyed after the parts have been deleted, so its destructor must not
// use them.
TEST(GizmoShapes, TransformGizmoBuildsElevenPartsAroundThePivot)
{
    TransformGizmo t;
    const QVector<ToolGizmo*> parts = t.parts();
    ASSERT_EQ(parts.size(), 11);
    ToolGizmo* pivot = parts.first();
    EXPECT_NE(dynamic_cast<CrosshairGizmo*>(pivot), nullptr);
    EXPECT_EQ(pivot->coordinateSpace(), ToolGizmo::ZoomSpace);
    EXPECT_EQ(pivot->parentGizmo(), nullptr);
    for (int i = 1; i < parts.size(); ++i)
        EXPECT_EQ(parts[i]->parentGizmo(), pivot) << i;

    QStringList tips;
    for (ToolGizmo* part : parts) {
        if (!part->tooltip().isEmpty())
            tips.append(part->tooltip());
    }
    EXPECT_EQ(tips, (QStringList {"Move Pivot", "Rotate", "Move X", "Move Y", "Scale X", "Scale Y", "Uniform Scale"}));

    auto* ring = dynamic_cast<RingGizmo*>(t.part(TransformGizmo::RotationPart));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring->radius(), 80);
    EXPECT_EQ(ring->arc(), 90.0);
    EXPECT_EQ(ring->offset(), -90.0);
    EXPECT_EQ(ring->defaultColor(), QColor(Qt::blue));
    EXPECT_FALSE(t.part(TransformGizmo::XAxisPart)->isInteractive());
    EXPECT_FALSE(t.part(TransformGizmo::ScaleSide2Part)->isInteractive());
    EXPECT_EQ(t.part(TransformGizmo::YHandlePart)->position().y, 100.0);
    EXPECT_EQ(t.part(TransformGizmo::YHandlePart)->cursor().shape(), Qt::SizeFDiagCursor);
    EXPECT_EQ(t.part(TransformGizmo::UniformScalePart)->defaultColor(), QColor(Qt::gray));
    EXPECT_FALSE(t.boundingRect().isValid());
    EXPECT_FALSE(t.contains(point_d(0, 0)));

    // Parts never added to a layer belong to the owner.
    qDeleteAll(parts);
}

} // namespace gizmo_shapes_test
} // namespace krel
