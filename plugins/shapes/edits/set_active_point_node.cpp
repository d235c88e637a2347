/*
 * Sets or clears the point from which a drawing goes on, and lets a mouse drag pull out that
 * point's handle. Evaluation reads the first selected point, decides by mode whether to end the
 * drawing or go on, then makes the point's graphic the active one and stores index and handle
 * there. The modifier never touches the graphic: it writes the handle parameter, which the next
 * evaluation reads.
 */
#include "plugins/shapes/edits/set_active_point_node.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray SetActivePointNode::IdType = QByteArrayLiteral("krel.plugin.node.set_active_point");

namespace {

constexpr ParameterRow SetActivePointSheet[] = {
    {SetActivePointNode::SetPointModeParameter, kindKey(".set_point_mode")},
    {SetActivePointNode::OutHandleParameter, kindKey(".out_handle"), LengthUnits},
};

} // namespace

SetActivePointNode::SetActivePointNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, SetActivePointSheet) {}

void SetActivePointNode::addOwnParameters()
{
    addParameter(new OptionParameter(SetPointModeParameter,
                                     translatedOptions(IdType + ".modes",
                                                       {QStringLiteral("Toggle"), QStringLiteral("Set"),
                                                        QStringLiteral("Clear")}),
                                     TogglePoint, ValueDirtyFlags));
    addParameter(new PointDParameter(OutHandleParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void SetActivePointNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache)
        addIdsGroup(cache, layout, IdType, {SetPointModeParameter, OutHandleParameter});
}

void SetActivePointNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                         const EvaluationContext&) const
{
    Graphic& top = *graphic;
    // Both keep these starting values unless the input is a point selection, so a selection of
    // another component counts as no point at all.
    unsigned int j = NoIndex;
    GraphicId id;
    if (input.hasSelection() && input.component == PointComponent && !input.firstSelected(&j, &id))
        j = NoIndex;

    // Ending a drawing clears the active point where the drawing keeps it:
    // in the graphic being drawn in, or the top graphic when that is gone.
    auto endDrawing = [&top] {
        Graphic* drawn = activeGraphicOf(top);
        (drawn ? drawn : &top)->setActivePointIndex(NoIndex);
    };
    switch (cache->integerValue(SetPointModeParameter)) {
    case ClearPoint:
        endDrawing();
        return;
    case TogglePoint: {
        // Toggling compares indices: if point 3 is active in the drawn graphic, selecting 3 ends
        // the drawing, while selecting 5 leaves the switch and makes 5 active.
        const Graphic* drawn = activeGraphicOf(top);
        if (drawn && drawn->activePointIndex() == j) {
            endDrawing();
            return;
        }
        break;
    }
    case SetPoint:
        break;
    // An unknown mode leaves the graphic as it was.
    default:
        return;
    }

    // The id must be set before the lookup below, which finds the graphic through it.
    top.setActiveGraphicId(id);
    Graphic* a = activeGraphicOf(top);
    if (!a)
        return;
    // In a graphic of four points index 3 is kept, while 4 or a missing selection becomes NoIndex.
    a->setActivePointIndex(j < a->points.size() ? j : NoIndex);
    a->splitSegmentsAtPoint(j);
    a->recalculate();
    const point_d h = cache->pointValue(OutHandleParameter);
    // A handle of zero length, the parameter's default, means no handle, so none is stored.
    if (j < a->points.size() && !(h.x == 0.0 && h.y == 0.0))
        a->setTemporaryHandle(j, h);
}

// ---- SetActivePointModifier ----

int SetActivePointModifier::mousePressEvent(const ToolContext& context)
{
    // Taken once at the press and kept for the whole drag, so the anchor and the later mouse
    // positions are measured in the same coordinates.
    m_transform = sceneToPickedGraphic(context);
    m_anchor = m_transform.map(context.scenePosition);
    return 1;
}

void SetActivePointModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    const point_d h = draggedHandle(context, m_transform, m_anchor);
    editedNode()->setParameterValue(SetActivePointNode::OutHandleParameter, pointVariant(h));
    showTextFeedback(curveFeedback(h));
}

} // namespace krel::shapes
