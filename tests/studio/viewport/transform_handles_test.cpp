// The transform box the layer tool and the vector edit tools share: what
// it adds to a gizmo layer, in which order, and where it places the
// handles for a zoom.

#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/transform_handles.h"

#include <gtest/gtest.h>

namespace krel {
namespace transform_handles_test {

TEST(TransformHandles, AddsTheBoxBottomUpWithTheCallersRingsAndThePivotOnTop)
{
    GizmoLayer layer;
    auto* own = new RingGizmo();
    TransformHandles handles;
    // The caller's ring is passed in a list and must land directly above the rotate ring and below
    // the axes.
    handles.addTo(&layer, {own});

    const QList<ToolGizmo*> expected {handles.rotate(), own,
                                      handles.xAxis(), handles.yAxis(),
                                      handles.moveX(), handles.moveY(),
                                      handles.side1(), handles.side2(),
                                      handles.scaleX(), handles.scaleY(),
                                      handles.uniformScale(), handles.pivot()};
    EXPECT_EQ(layer.gizmos(), expected);
    for (ToolGizmo* gizmo : layer.gizmos()) {
        EXPECT_FALSE(gizmo->visible());
        // All gizmos, the caller's ring included, hang from the pivot, which has no parent itself.
        EXPECT_EQ(gizmo->parentGizmo(), gizmo == handles.pivot() ? nullptr : handles.pivot());
    }
    // The axes and sides only show the box; a press goes through them.
    for (ToolGizmo* line : {handles.xAxis(), handles.yAxis(), handles.side1(), handles.side2()})
        EXPECT_FALSE(line->isInteractive());
    // Nine is the number of axes, move handles, sides and scale handles, the uniform one included.
    // The pivot and the rotate ring are not among them.
    EXPECT_EQ(handles.boxHandles().size(), 9);
    EXPECT_FALSE(handles.boxHandles().contains(handles.pivot()));
    EXPECT_FALSE(handles.boxHandles().contains(handles.rotate()));
}

TEST(TransformHandles, LayoutKeepsTheScreenDistancesAtEveryZoom)
{
    GizmoLayer layer;
    TransformHandles handles;
    handles.addTo(&layer);
    // The factor goes down and then up again, so positions built on the previous layout would
    // show. The move handle sits at 100, then 50, then 400.
    for (double s : {1.0, 0.5, 4.0}) {
        handles.layout(s);
        EXPECT_EQ(handles.moveX()->position(), point_d(100.0 * s, 0.0));
        EXPECT_EQ(handles.moveY()->position(), point_d(0.0, 100.0 * s));
        EXPECT_EQ(handles.scaleX()->position(), point_d(30.0 * s, 0.0));
        EXPECT_EQ(handles.scaleY()->position(), point_d(0.0, 30.0 * s));
        EXPECT_EQ(handles.uniformScale()->position(), point_d(30.0 * s, 30.0 * s));
        EXPECT_EQ(handles.xAxis()->pointB(), point_d(100.0 * s, 0.0));
        EXPECT_EQ(handles.yAxis()->pointB(), point_d(0.0, 100.0 * s));
        // The first side runs from the corner of the box at (30s, 30s) to the x axis, and the
        // second ends on the y axis.
        EXPECT_EQ(handles.side1()->pointA(), point_d(30.0 * s, 30.0 * s));
        EXPECT_EQ(handles.side1()->pointB(), point_d(30.0 * s, 0.0));
        EXPECT_EQ(handles.side2()->pointB(), point_d(0.0, 30.0 * s));
    }
}

struct ScaleCase
{
    // A short name instead of a pointer, because the handles do not exist until the test body
    // creates them.
    const char* handle;
    point_d drag;
    point_d factors;
};

class TransformHandleScale : public ::testing::TestWithParam<ScaleCase>
{
};

// Each case builds a fresh box and asks for the factors of one drag, without sending any mouse
// events.
TEST_P(TransformHandleScale, DragAsksForTheFactors)
{
    const ScaleCase c = GetParam();
    GizmoLayer layer;
    TransformHandles handles;
    handles.addTo(&layer);
    const QString name = QString::fromLatin1(c.handle);
    // Any other name falls through to a move handle, which is not a scale handle and must leave
    // both factors at 1.
    ToolGizmo* handle = name == "x"         ? static_cast<ToolGizmo*>(handles.scaleX())
                        : name == "y"       ? static_cast<ToolGizmo*>(handles.scaleY())
                        : name == "uniform" ? static_cast<ToolGizmo*>(handles.uniformScale())
                                            : static_cast<ToolGizmo*>(handles.moveX());
    const point_d f = handles.scaleFactors(handle, c.drag);
    EXPECT_DOUBLE_EQ(f.x, c.factors.x);
    EXPECT_DOUBLE_EQ(f.y, c.factors.y);
}

// Taken from the class so the uniform cases stay right if that distance changes: a drag of exactly
// this length adds 1 to the factor.
constexpr double kUniform = TransformHandles::UniformHandleDistance;

// A single axis uses 1 + drag / 100 of its own component: 50 gives 1.5, and -80 gives 0.2, while
// the other component is ignored. For the uniform handle the component of larger magnitude counts,
// so kUniform beats -10 and gives 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformHandleScale,
    ::testing::Values(ScaleCase {"x", {50, 80}, {1.5, 1.0}}, ScaleCase {"y", {50, -80}, {1.0, 0.2}},
                      // The larger component of the drag wins, either way round.
                      ScaleCase {"uniform", {kUniform, -10}, {2.0, 2.0}},
                      ScaleCase {"uniform", {-kUniform, -50}, {0.0, 0.0}},
                      // Reaching the other side gives 0: the caller decides what that means.
                      ScaleCase {"x", {-100, 0}, {0.0, 1.0}},
                      ScaleCase {"move", {40, 40}, {1.0, 1.0}}));

} // namespace transform_handles_test
} // namespace krel
