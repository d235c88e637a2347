#pragma once
// Four corner handles A, B, C and D, made and added on top in that order.
// The rectangle and the grid lay them out and read their drags each in
// their own way.
//
// Threading: GUI thread only.

#include "studio/viewport/node_gizmo_layer.h"

namespace krel {
class PointGizmo;
} // namespace krel

namespace krel::shapes {

class CornerHandlesLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    PointGizmo* a = nullptr;
    PointGizmo* b = nullptr;
    PointGizmo* c = nullptr;
    PointGizmo* d = nullptr;

protected:
    explicit CornerHandlesLayer(SceneNodeCache* cache);
};

} // namespace krel::shapes
