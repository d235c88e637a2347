#pragma once
// The join span node ends a span on a point that already exists: it draws
// the span from the active point to the selected point (closing a path or
// joining two open ends), can re-aim the handle the point already has, and
// then sets the active point by its join mode. Its modifier pulls out the
// incoming handle of a curved join.

#include "plugins/shapes/edits/drawing_support.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

namespace krel::shapes {

class JoinSpanNode : public MaskedVirudiModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SpanTypeParameter = 4,
        InHandleParameter = 5,
        OutHandleParameter = 6,
        LinkParameter = 7,
        ReplaceParameter = 8,
        JoinParameter = 9,
    };

    JoinSpanNode();

    void init() override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class JoinSpanModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    void keyPressEvent(const ToolContext& context) override;
    void keyReleaseEvent(const ToolContext& context) override;

private:
    trans_affine m_transform;
    point_d m_anchor {0.0, 0.0};
};

} // namespace krel::shapes
