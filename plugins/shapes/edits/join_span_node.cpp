/*
 * Connects the active point to the first selected point of the same graphic and leaves the drawing
 * state ready for the next node. Evaluation goes in a fixed order: resolve the target, find the
 * segment to extend, adjust the handle already at the target, add the span, merge or split
 * segments, then set the active point. The handle step has to precede the new span because it
 * counts the spans touching the target. During a drag the modifier writes the incoming handle and
 * the link flag as parameters, and evaluation reads them from the cache.
 */
#include "plugins/shapes/edits/join_span_node.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/tools/tool_context.h"

#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

const QByteArray JoinSpanNode::IdType = QByteArrayLiteral("krel.plugin.node.join_span");

namespace {

// A control keeps its length and takes the direction `unit`.
vector_d reaimed(const vector_d& control, const point_d& unit)
{
    // The control (3, 4) aimed at (0, 1) becomes (0, 5). A control of zero length stays zero
    // whatever the direction.
    const double length = std::hypot(control.x, control.y);
    return vector_d(unit.x * length, unit.y * length);
}

} // namespace

JoinSpanNode::JoinSpanNode() : MaskedVirudiModifierNode(IdType, 0) {}

void JoinSpanNode::init()
{
    MaskedVirudiModifierNode::init();
    addParameter(new OptionParameter(SpanTypeParameter, drawSpanTypeOptions(), DrawLine, ValueDirtyFlags));
    addParameter(new PointDParameter(InHandleParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(OutHandleParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new BoolParameter(LinkParameter, true, ValueDirtyFlags, 1, DataBool));
    addParameter(new BoolParameter(ReplaceParameter, false, ValueDirtyFlags, 1, DataBool));
    addParameter(new OptionParameter(JoinParameter, drawActiveModeOptions(), DrawingEnds, ValueDirtyFlags));
}

QVariant JoinSpanNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case SpanTypeParameter: return drawingText("span_type");
        case InHandleParameter: return drawingText("in_handle");
        case OutHandleParameter: return drawingText("out_handle");
        case LinkParameter: return drawingText("link");
        case ReplaceParameter: return drawingText("replace");
        case JoinParameter: return drawingText("join");
        default: break;
        }
    } else if (role == Parameter::UnitMaskRole && (id == InHandleParameter || id == OutHandleParameter)) {
        return LengthUnits;
    } else if (role == Parameter::ChannelKindRole && id == InHandleParameter) {
        return 6;
    }
    return MaskedVirudiModifierNode::parameterData(id, role);
}

bool JoinSpanNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool changed = MaskedVirudiModifierNode::setParameterValue(id, value);
    // Only these two values decide which rows layoutModifierParameters shows, so other changes
    // need no new layout.
    if (changed && (id == LinkParameter || id == ReplaceParameter))
        updateLayout();
    return changed;
}

void JoinSpanNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!cache)
        return;
    // The rows open up in steps: while linked there is no replace choice, unlinking offers it, and
    // switching it on adds the outgoing handle.
    if (cache->boolValue(LinkParameter))
        addIdsGroup(cache, layout, IdType, {SpanTypeParameter, JoinParameter, InHandleParameter, LinkParameter});
    else if (!cache->boolValue(ReplaceParameter))
        addIdsGroup(cache, layout, IdType,
                    {SpanTypeParameter, JoinParameter, InHandleParameter, LinkParameter, ReplaceParameter});
    else
        addIdsGroup(cache, layout, IdType,
                    {SpanTypeParameter, JoinParameter, InHandleParameter, LinkParameter, ReplaceParameter,
                     OutHandleParameter});
}

void JoinSpanNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask&,
                                   const EvaluationContext&) const
{
    Graphic& top = *graphic;
    // The selection is not converted here: one of spans, or an empty one, leaves the graphic
    // untouched. Of several selected points only the first is joined.
    if (!input.hasSelection() || input.component != PointComponent)
        return;
    unsigned int j = 0;
    GraphicId id;
    if (!input.firstSelected(&j, &id))
        return;
    Graphic* found = nullptr;
    if (!Graphic::graphicForGraphicId(id, top, &found) || !found || j >= found->points.size())
        return;
    Graphic& a = *found;

    const point_d in = cache->pointValue(InHandleParameter);
    const bool link = cache->boolValue(LinkParameter);
    const bool replace = cache->boolValue(ReplaceParameter);
    const point_d h = link ? in : cache->pointValue(OutHandleParameter);

    // The active point is read from the graphic that holds the target, so both ends of the new
    // span index the same point list. The top graphic is told of this graphic even when no span
    // gets drawn.
    top.setActiveGraphicId(a.graphicId());
    const std::uint32_t from = a.activePointIndex();
    bool atStart = false;
    // `atStart` is filled in by this call and tells addDrawnSpan at which end of the segment the
    // new span belongs.
    const std::uint32_t segment = from == NoIndex ? NoIndex : a.extendableSegmentForPoint(from, &atStart);

    // A zero incoming handle has no direction to aim at, so the target's existing handle is then
    // left alone.
    if (!(in.x == 0.0 && in.y == 0.0)) {
        std::vector<Span*> touching = a.spansWithPoint(j);
        // Only an open end, touched by exactly one span, has its handle changed. Once the new span
        // is added it would touch the point as well, and this test would fail for such an end.
        if (touching.size() == 1) {
            Span& s = *touching.front();
            const point_d unit = unitVectorOf(in);
            // The start of a span owns controlOut and its end owns controlIn. When linked, the
            // handle turns towards `in` at its own length; as drawnSpan arrives with the negated
            // `in`, the two handles at the point then lie in line on opposite sides. Unlinked, it
            // is overwritten by the outgoing handle if replacing is on, and otherwise kept.
            if (s.startPoint == j) {
                if (link)
                    s.controlOut = reaimed(s.controlOut, unit);
                else if (replace)
                    s.controlOut = vector_d(h.x, h.y);
            } else if (s.endPoint == j) {
                if (link)
                    s.controlIn = reaimed(s.controlIn, unit);
                else if (replace)
                    s.controlIn = vector_d(h.x, h.y);
            }
        }
    }

    // Without an active point no span is drawn, but the handle change above and the join mode
    // below still apply.
    if (from != NoIndex && from < a.points.size()) {
        const bool curve = cache->integerValue(SpanTypeParameter) == DrawCurve;
        // A curve leaves with the handle pending on the active point, while a line takes none.
        // Merging is tried only if the span went into an existing segment; a span in a segment of
        // its own, or a merge that fails, leads to the split.
        const Span span = drawnSpan(a, from, j, curve, curve ? a.temporaryHandle(from) : point_d(0, 0), in);
        // Both the merge and the split leave the spans reindexed.
        if (!addDrawnSpan(a, span, segment, atStart) || !mergeAtPoint(a, j))
            a.splitSegmentsAtPoint(j);
    }

    // The default case, DrawingStays, keeps both the active point and its pending handle.
    switch (cache->integerValue(JoinParameter)) {
    case DrawingEnds:
        a.setActivePointIndex(NoIndex);
        a.setTemporaryHandle(point_d(0.0, 0.0));
        break;
    case DrawingContinues:
        // The target becomes the start of the next span, and its pending handle is cleared so that
        // the next curve does not leave with an old one.
        a.setActivePointIndex(j);
        a.setTemporaryHandle(point_d(0.0, 0.0));
        break;
    default:
        break;
    }
    finishDrawing(top, a);
}

// ---- JoinSpanModifier ----

int JoinSpanModifier::mousePressEvent(const ToolContext& context)
{
    // The transform is taken once at the press and reused by each move, so the anchor and the
    // dragged handle are measured in the same space.
    m_transform = sceneToPickedGraphic(context);
    m_anchor = m_transform.map(context.scenePosition);
    return 1;
}

void JoinSpanModifier::mouseMoveEvent(const ToolContext& context)
{
    // A straight join has no handle to pull, so the drag changes nothing.
    if (!editedNode() || editedNode()->parameterValue(JoinSpanNode::SpanTypeParameter).toInt() != DrawCurve)
        return;
    const point_d h = draggedHandle(context, m_transform, m_anchor);
    // Holding Alt breaks the link, and letting it go restores it.
    editedNode()->setParameterValue(JoinSpanNode::LinkParameter, !(context.modifiers & Qt::AltModifier));
    editedNode()->setParameterValue(JoinSpanNode::InHandleParameter, pointVariant(h));
    showTextFeedback(curveFeedback(h));
}

void JoinSpanModifier::keyPressEvent(const ToolContext& context)
{
    // Only the link follows the key at once; the handle is worked out again at the next move.
    if (editedNode())
        editedNode()->setParameterValue(JoinSpanNode::LinkParameter, !(context.modifiers & Qt::AltModifier));
}

void JoinSpanModifier::keyReleaseEvent(const ToolContext& context)
{
    // The press handler looks at the modifiers held and not at which key changed, so it serves for
    // the release too.
    keyPressEvent(context);
}

} // namespace krel::shapes
