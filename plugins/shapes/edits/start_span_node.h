#pragma once
// The start span node begins a drawing: it makes sure the graphic has a
// graphic to draw in, puts the first point down and makes it the active
// point with a pending handle for the first span. Its modifier places the
// point on the press and, for curves, pulls out the handle on the drag.

#include "plugins/shapes/edits/drawing_support.h"

#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/geometry/trans_affine.h"

namespace krel::shapes {

class StartSpanNode : public WithParameterRows<VirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        SpanTypeParameter = 2,
        PointParameter = 3,
        OutHandleParameter = 4,
    };

    StartSpanNode();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, const EvaluationContext& context) const override;
};

class StartSpanModifier : public KeyedDrawingModifier
{
public:
    using KeyedDrawingModifier::KeyedDrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;

private:
    trans_affine m_transform;
};

} // namespace krel::shapes
