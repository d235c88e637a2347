/*
 * Fills the four handle members in one loop through their addresses, each starting at (0, 0).
 */
#include "plugins/shapes/generators/corner_handles_layer.h"

#include "studio/viewport/gizmo_shapes.h"

namespace krel::shapes {

CornerHandlesLayer::CornerHandlesLayer(SceneNodeCache* cache) : NodeGizmoLayer(cache)
{
    for (PointGizmo** handle : {&a, &b, &c, &d}) {
        *handle = new PointGizmo(point_i(0, 0));
        addGizmo(*handle, OnTop);
    }
}

} // namespace krel::shapes
