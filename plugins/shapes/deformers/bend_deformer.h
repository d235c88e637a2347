#pragma once
// The bend deformer rolls the stretch of a straight axis (from a pivot, in
// a direction, over a length) onto a circular arc whose total turning is
// the bend angle; geometry beside the axis follows, and beyond the stretch
// it runs on straight along the arc's end tangent. Reflect mirrors the
// bend to the pivot's other side. In pivot-deform mode the selected child
// graphics are carried rigidly instead. BendLayer edits the pivot, the
// length and the direction on the canvas.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/viewport/node_gizmo_layer.h"

namespace krel {
class CrosshairGizmo;
class RingGizmo;
} // namespace krel

namespace krel::shapes {

// Where the bend carries p: pivot `pivot`, rate `k` (radians per unit of
// length), radius `r` (1 / k), stretch length `length`, axis direction
// `direction` in radians.
point_d deformPoint(const point_d& p, const point_d& pivot, double k, double r, double length, double direction,
                    bool reflect);

class BendDeformer : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PivotParameter = 4,
        LengthParameter = 5,
        DirectionParameter = 6,
        ReflectParameter = 7,
        AngleParameter = 8,
        PivotDeformParameter = 9,
    };

    BendDeformer();

    void addOwnParameters() override;
    // The selection's kind follows "Pivot Deform" whenever its value is set
    // (graphics when on, spans when off), so that it names what the node
    // walks; other roles leave the selection alone.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;
    // The pivot at the middle of the upstream graphic's left edge, the
    // length its width.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// A crosshair at the pivot turned to the direction, a ring around it that
// turns the direction, and a crosshair on the turned axis at the length.
class BendLayer : public NodeGizmoLayer
{
    Q_OBJECT
public:
    explicit BendLayer(SceneNodeCache* cache);

    void layoutGizmos() override;
    // Remembers the direction at the press; the layer's snapping stays on.
    void interactionBegan(ToolGizmo* gizmo) override;
    void gizmoModified(GizmoMouseEvent* event) override;

    RingGizmo* ring = nullptr;
    CrosshairGizmo* pivot = nullptr;
    CrosshairGizmo* length = nullptr;

private:
    double m_startDirection = 0.0;
    double m_turn = 0.0;
};

} // namespace krel::shapes
