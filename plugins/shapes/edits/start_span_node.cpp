/*
 * Puts down the first point of a new drawing and prepares the graphic for the spans that follow.
 * Evaluation maps the point parameter into the graphic's coordinates, settles which graphic is
 * drawn in, adds the point there, and makes it selected and active with its pending handle. The
 * modifier only writes parameters: the press sets the point, and the drag then moves either the
 * point or its handle, depending on the span type.
 */
#include "plugins/shapes/edits/start_span_node.h"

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
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray StartSpanNode::IdType = QByteArrayLiteral("krel.plugin.node.start_span");

namespace {

const ParameterRow StartSpanRows[] = {
    {StartSpanNode::SpanTypeParameter, rows::plain("Span Type")},
    {StartSpanNode::OutHandleParameter, rows::plain("Out Handle"), LengthUnits},
    {StartSpanNode::PointParameter, rows::plain("Point Position"), LengthUnits},
};

} // namespace

StartSpanNode::StartSpanNode() : WithParameterRows(StartSpanRows, IdType, 0) {}

void StartSpanNode::init()
{
    VirudiModifierNode::init();
    addParameter(new OptionParameter(SpanTypeParameter, {QStringLiteral("Line"), QStringLiteral("Curve")}, DrawLine,
                                     ValueDirtyFlags));
    addParameter(new PointDParameter(OutHandleParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), ValueDirtyFlags));
}

void StartSpanNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache)
        addIdsGroup(cache, layout, IdType, {PointParameter, OutHandleParameter});
    SceneNode::layoutParameters(cache, layout);
}

void StartSpanNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, const EvaluationContext&) const
{
    Graphic& top = *graphic;
    const trans_affine m = top.m_transform * cache->localTransform();
    // The parameter is given outside the graphic's transform, so it is mapped back through the
    // inverse: if the combined transform moves by (10, 0), a parameter of (15, 2) adds the point
    // (5, 2).
    const point_d p = m.inverted().map(cache->pointValue(PointParameter));
    const point_d h = cache->pointValue(OutHandleParameter);

    // A drawing graphic chosen earlier is kept; without one the top graphic is drawn in.
    GraphicId drawing = top.activeGraphicId();
    if (drawing.isNull())
        drawing = top.graphicId();
    top.setActiveGraphicId(drawing);
    Graphic* a = activeGraphicOf(top);
    // When the id leads to no graphic, the top graphic takes the point, and it takes over the id
    // too if it has none of its own.
    if (!a) {
        if (top.id.isNull())
            top.id = drawing;
        a = &top;
    }
    // The index of the new point serves both the selection, which the top graphic holds, and the
    // active point, which the drawn graphic holds.
    const std::uint32_t n = a->addPoint(p);
    top.setActiveSelection(pointSelection(top.activeGraphicId(), n));
    // The point state belongs to the graphic drawn in, where the next draw
    // span node looks for it.
    a->setActivePointIndex(n);
    a->setTemporaryHandle(h);
    finishDrawing(top, *a);
}

// ---- StartSpanModifier ----

int StartSpanModifier::mousePressEvent(const ToolContext& context)
{
    if (context.info.cache && context.info.graphic)
        m_transform = context.info.graphic->m_transform.inverted();
    if (editedNode())
        editedNode()->setParameterValue(StartSpanNode::PointParameter,
                                  pointVariant(snappedPoint(context, m_transform.map(context.scenePosition))));
    return 1;
}

void StartSpanModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    // For a line the whole drag goes on moving the point and the handle parameter is left alone.
    // For a curve the point stays where the press put it.
    if (editedNode()->parameterValue(StartSpanNode::SpanTypeParameter).toInt() == DrawLine) {
        const point_d p = snappedPoint(context, m_transform.map(context.scenePosition));
        editedNode()->setParameterValue(StartSpanNode::PointParameter, pointVariant(p));
        showPositionFeedback(context, p);
        return;
    }
    // The handle is pulled from the stored point, which has been snapped, and not from the raw
    // position of the press.
    const point_d h = pulledHandle(context, m_transform, nodePoint(editedNode(), StartSpanNode::PointParameter));
    editedNode()->setParameterValue(StartSpanNode::OutHandleParameter, pointVariant(h));
    showPositionFeedback(context, h);
}

} // namespace krel::shapes
