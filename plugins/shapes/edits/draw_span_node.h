#pragma once
// The draw span node: one click of a drawing. It adds a point and the span
// that reaches it from the active point, and leaves the drawing state for
// the next node of the chain. Its tool modifiers write its parameters while
// the mouse is dragged: the draw span modifier places the point and pulls
// out curve handles, the update modifier reshapes the handles of the span
// it drew.

#include "plugins/shapes/edits/drawing_support.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

#include <vector>

namespace krel::shapes {

class DrawSpanNode : public VirudiModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SpanTypeParameter = 2,
        PointParameter = 3,
        InHandleParameter = 4,
        OutHandleParameter = 5,
        LinkParameter = 6,
        ActiveModeParameter = 7,
    };

    DrawSpanNode();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, const EvaluationContext& context) const override;
};

class DrawSpanModifier : public KeyedDrawingModifier
{
public:
    explicit DrawSpanModifier(DrawSpanNode* node);

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    void snap(const point_d& point, QVector<SnapResult>& results, ViewportController* controller) override;

    point_d activePosition() const { return m_activePosition; }
    const std::vector<point_d>& anchors() const { return m_anchors; }

private:
    // The new point under the pointer, snapped, and with Shift held on an
    // angle line through the active point.
    point_d placedPoint(const ToolContext& context) const;

    DrawSpanNode* m_node;
    trans_affine m_transform;
    point_d m_activePosition {0.0, 0.0};
    std::vector<point_d> m_anchors;
};

class UpdateDrawControlModifier : public KeyedDrawingModifier
{
public:
    enum HandleKind : int { IncomingHandle = 1, OutgoingHandle = 2 };

    using KeyedDrawingModifier::KeyedDrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    void processMouseEvent(const ToolContext& context);

private:
    // The pressed graphic's space into the scene.
    trans_affine m_transform;
    point_d m_anchor {0.0, 0.0};
    point_d m_grabOffset {0.0, 0.0};
    int m_kind = OutgoingHandle;
};

} // namespace krel::shapes
