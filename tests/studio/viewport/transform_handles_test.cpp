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
        EXPECT_EQ(gizmo->parentGizmo(), gizmo == handles.pivot() ? nullptr : handles.pivot());
    }
    // The axes and sides only show the box; a press goes through them.
    for (ToolGizmo* line : {handles.xAxis(), handles.yAxis(), handles.side1(), handles.side2()})
        EXPECT_FALSE(line->isInteractive());
    EXPECT_EQ(handles.boxHandles().size(), 9);
    EXPECT_FALSE(handles.boxHandles().contains(handles.pivot()));
    EXPECT_FALSE(handles.boxHandles().contains(handles.rotate()));
}

TEST(TransformHandles, LayoutKeepsTheScreenDistancesAtEveryZoom)
{
    GizmoLayer layer;
    TransformHandles handles;
    handles.addTo(&layer);
    for (double s : {1.0, 0.5, 4.0}) {
        handles.layout(s);
        EXPECT_EQ(handles.moveX()->position(), point_d(100.0 * s, 0.0));
        EXPECT_EQ(handles.moveY()->position(), point_d(0.0, 100.0 * s));
        EXPECT_EQ(handles.scaleX()->position(), point_d(30.0 * s, 0.0));
        EXPECT_EQ(handles.scaleY()->position(), point_d(0.0, 30.0 * s));
        EXPECT_EQ(handles.uniformScale()->position(), point_d(30.0 * s, 30.0 * s));
        EXPECT_EQ(handles.xAxis()->pointB(), point_d(100.0 * s, 0.0));
        EXPECT_EQ(handles.yAxis()->pointB(), point_d(0.0, 100.0 * s));
        EXPECT_EQ(handles.side1()->pointA(), point_d(30.0 * s, 30.0 * s));
        EXPECT_EQ(handles.side1()->pointB(), point_d(30.0 * s, 0.0));
        EXPECT_EQ(handles.side2()->pointB(), point_d(0.0, 30.0 * s));
    }
}

} // namespace transform_handles_test
} // namespace krel
