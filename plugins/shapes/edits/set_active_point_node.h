#pragma once
// The set active point node chooses the point a drawing continues from: it
// makes the selected point active, toggles it off again or ends the
// drawing, and can give the point a pending handle, which its modifier
// pulls out while the mouse is dragged.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

namespace krel::shapes {

class SetActivePointNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        OutHandleParameter = 4,
        SetPointModeParameter = 5,
    };
    enum SetPointMode : int { TogglePoint = 0, SetPoint = 1, ClearPoint = 2 };

    SetActivePointNode();

    void addOwnParameters() override;
    void layoutModifierParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class SetActivePointModifier : public DrawingModifier
{
public:
    using DrawingModifier::DrawingModifier;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;

private:
    trans_affine m_transform;
    point_d m_anchor {0.0, 0.0};
};

} // namespace krel::shapes
