/*
 * Turns one click of a drawing into a point and a span, and lets mouse drags set the values behind
 * them. evaluateGraphic finds the active graphic, starts from the active point and temporary
 * handle left there, adds the new point with its span and, depending on the mode, clears that
 * state, passes it on or leaves it. The modifiers change the graphic only through node parameters.
 * DrawSpanModifier takes its transform on press and reuses it while dragging;
 * UpdateDrawControlModifier also takes its anchor and grab offset then, so a press has to come
 * before the moves.
 */
#include "plugins/shapes/edits/draw_span_node.h"

#include "plugins/shapes/edits/drawing_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_manager.h"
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

namespace krel::shapes {

const QByteArray DrawSpanNode::IdType = QByteArrayLiteral("krel.plugin.node.draw_span");

DrawSpanNode::DrawSpanNode() : VirudiModifierNode(IdType, 0) {}

void DrawSpanNode::init()
{
    VirudiModifierNode::init();
    addParameter(new OptionParameter(SpanTypeParameter, drawSpanTypeOptions(), DrawLine, ValueDirtyFlags));
    addParameter(new PointDParameter(InHandleParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(OutHandleParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new BoolParameter(LinkParameter, true, ValueDirtyFlags, 1, DataBool));
    addParameter(new OptionParameter(ActiveModeParameter, drawActiveModeOptions(), DrawingEnds, ValueDirtyFlags));
}

QVariant DrawSpanNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case SpanTypeParameter: return drawingText("span_type");
        case PointParameter: return drawingText("point_pos");
        case InHandleParameter: return drawingText("in_handle");
        case OutHandleParameter: return drawingText("out_handle");
        case LinkParameter: return drawingText("link");
        case ActiveModeParameter: return drawingText("active_mode");
        default: break;
        }
    } else if (role == Parameter::UnitMaskRole) {
        switch (id) {
        case PointParameter:
        case InHandleParameter:
        case OutHandleParameter: return LengthUnits;
        default: break;
        }
    } else if (role == Parameter::ChannelKindRole && id == InHandleParameter) {
        return 6;
    }
    return SceneNode::parameterData(id, role);
}

bool DrawSpanNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    const bool changed = VirudiModifierNode::setParameterValue(id, value);
    // The rows shown depend on these two values, so the layout is updated only when one of them
    // really changes.
    if (changed && (id == SpanTypeParameter || id == LinkParameter))
        updateLayout();
    return changed;
}

void DrawSpanNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (cache) {
        // The out handle is listed where evaluateGraphic reads it: for a line and for an unlinked
        // curve. A linked curve takes its outgoing handle from the in handle, so the row is left
        // out.
        if (cache->integerValue(SpanTypeParameter) != DrawCurve)
            addIdsGroup(cache, layout, IdType,
                        {SpanTypeParameter, PointParameter, ActiveModeParameter, OutHandleParameter});
        else if (cache->boolValue(LinkParameter))
            addIdsGroup(cache, layout, IdType,
                        {SpanTypeParameter, PointParameter, ActiveModeParameter, InHandleParameter, LinkParameter});
        else
            addIdsGroup(cache, layout, IdType,
                        {SpanTypeParameter, PointParameter, ActiveModeParameter, InHandleParameter, LinkParameter,
                         OutHandleParameter});
    }
    SceneNode::layoutParameters(cache, layout);
}

void DrawSpanNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, const EvaluationContext&) const
{
    Graphic& top = *graphic;
    Graphic* active = activeGraphicOf(top);
    if (!active)
        return;
    Graphic& a = *active;
    const trans_affine m = a.globalTransform() * cache->localTransform();
    // The point parameter lies outside the graphic's own space, so it is taken back through both
    // transforms before it joins the graphic's points.
    const point_d p = m.inverted().map(cache->pointValue(PointParameter));
    const point_d in = cache->pointValue(InHandleParameter);
    const bool link = cache->boolValue(LinkParameter);
    const int type = cache->integerValue(SpanTypeParameter);
    // A linked curve keeps both handles in line: an in handle of (3, 4) gives the drawn span a
    // controlIn of (-3, -4), and a continued drawing passes (3, 4) on as the outgoing handle.
    const point_d out = (!link || type == DrawLine) ? cache->pointValue(OutHandleParameter) : in;

    std::uint32_t from = a.activePointIndex();
    // An active point that names no point of the graphic starts no span.
    if (from != NoIndex && from >= a.points.size())
        from = NoIndex;
    bool atStart = false;
    const std::uint32_t segment = from == NoIndex ? NoIndex : a.extendableSegmentForPoint(from, &atStart);
    // Added before the span is made, since drawnSpan reads the positions of both ends from the
    // point list.
    const std::uint32_t n = a.addPoint(p);

    if (from != NoIndex) {
        const bool curve = type == DrawCurve;
        // The temporary handle of the start point becomes the curve's outgoing control, so it has
        // to be read before the switch below resets it.
        const Span span = drawnSpan(a, from, n, curve, curve ? a.temporaryHandle(from) : point_d(0, 0), in);
        // Joining is tried only when the span has lengthened an existing segment; mergeAtPoint
        // then acts if exactly two segments end at the new point.
        if (addDrawnSpan(a, span, segment, atStart))
            mergeAtPoint(a, n);
    }

    // A mode other than the two named here leaves the active point and its handle untouched, so
    // the next span starts from the same point again.
    switch (cache->integerValue(ActiveModeParameter)) {
    case DrawingEnds:
        a.setTemporaryHandle(point_d(0.0, 0.0));
        a.setActivePointIndex(NoIndex);
        break;
    case DrawingContinues:
        a.setTemporaryHandle(point_d(0.0, 0.0));
        a.setActivePointIndex(n);
        a.setTemporaryHandle(n, out);
        break;
    default:
        break;
    }

    top.setActiveSelection(pointSelection(top.activeGraphicId(), n));
    finishDrawing(top, a);
}

// ---- DrawSpanModifier ----

DrawSpanModifier::DrawSpanModifier(DrawSpanNode* node) : m_node(node)
{
    CacheManager* caches = core::cacheManager();
    // The scene's own cache only: a node appended while the scene evaluates
    // has none yet, and one made apart from the scene would shadow it.
    NodeCache* cache = (caches && node) ? caches->cacheForNode(node, true, false) : nullptr;
    const auto* g = cache ? static_cast<const Graphic*>(cache->defaultOutputData()) : nullptr;
    if (!g)
        return;
    const Graphic* a = nullptr;
    // A drawing whose graphic no longer exists has nothing to guide to.
    if (!g->graphicForGraphicId(g->activeGraphicId(), &a) || !a)
        return;
    if (a->activePointIndex() < a->points.size())
        m_activePosition = a->points[a->activePointIndex()];
    trans_affine m = a->globalTransform();
    if (auto* scene = dynamic_cast<SceneNodeCache*>(cache))
        m = scene->globalTransform() * a->globalTransform();
    // The anchors are stored mapped through m, while m_activePosition stays in the graphic's own
    // space.
    m_anchors.push_back(m.map(m_activePosition));
    for (const Segment& segment : a->segments) {
        if (segment.spans.empty() || segment.closed())
            continue;
        for (std::uint32_t end : {segment.firstPointIndex(), segment.lastPointIndex()}) {
            if (end >= a->points.size())
                continue;
            const point_d q = a->points[end];
            if (q.x == m_activePosition.x && q.y == m_activePosition.y)
                continue;
            m_anchors.push_back(m.map(q));
        }
    }
}

int DrawSpanModifier::mousePressEvent(const ToolContext& context)
{
    if (context.info.cache && context.info.rootGraphic) {
        // The inverse takes scene points back to the space of the parameters and is kept for the
        // whole drag. With no scene cache or root graphic the former transform stays in force.
        if (auto* scene = dynamic_cast<SceneNodeCache*>(context.info.cache))
            m_transform = (context.info.rootGraphic->m_transform * scene->globalTransform()).inverted();
    }
    if (m_node)
        m_node->setParameterValue(DrawSpanNode::PointParameter, pointVariant(placedPoint(context)));
    return 1;
}

point_d DrawSpanModifier::placedPoint(const ToolContext& context) const
{
    return m_transform.map(draggedPoint(context, m_transform.map(m_activePosition)));
}

void DrawSpanModifier::mouseMoveEvent(const ToolContext& context)
{
    if (!m_node)
        return;
    // A line has no handle to pull, so the drag moves the point itself. For a curve the point
    // stays where the press put it and the drag sets the handles.
    if (m_node->parameterValue(DrawSpanNode::SpanTypeParameter).toInt() == DrawLine) {
        const point_d p = placedPoint(context);
        m_node->setParameterValue(DrawSpanNode::PointParameter, pointVariant(p));
        showPositionFeedback(context, p);
        return;
    }
    const point_d h = pulledHandle(context, m_transform, nodePoint(m_node, DrawSpanNode::PointParameter));
    const bool alt = context.modifiers & Qt::AltModifier;
    m_node->setParameterValue(DrawSpanNode::LinkParameter, !alt);
    // Alt breaks the link: the in handle keeps its last value and only the out handle follows the
    // pointer. Without Alt both get the same offset.
    if (!alt)
        m_node->setParameterValue(DrawSpanNode::InHandleParameter, pointVariant(h));
    m_node->setParameterValue(DrawSpanNode::OutHandleParameter, pointVariant(h));
    showPositionFeedback(context, h);
}

void DrawSpanModifier::snap(const point_d& point, QVector<SnapResult>& results, ViewportController*)
{
    // The anchors date from the constructor, so the guides do not follow changes made to the
    // graphic since.
    appendAngleGuides(m_anchors, point, results);
}

// ---- UpdateDrawControlModifier ----

int UpdateDrawControlModifier::mousePressEvent(const ToolContext& context)
{
    const Graphic* g = context.info.graphic;
    const trans_affine m = g ? pickedGraphicToScene(context) : trans_affine();
    // These defaults hold when no graphic is picked or the span index is out of range: anchor and
    // handle then both sit at the origin.
    point_d handle(0.0, 0.0);
    m_anchor = point_d(0.0, 0.0);
    m_kind = OutgoingHandle;
    if (g) {
        const bool spanKnown = context.info.spanIndex >= 0 && std::uint64_t(context.info.spanIndex) < g->spanCount;
        switch (context.selectionType) {
        case 2:
            if (spanKnown) {
                const Span& span = g->spanAtIndex(std::uint32_t(context.info.spanIndex));
                m_anchor = m.map(span.startPosition);
                handle = m.map(span.p1());
            }
            break;
        case 3:
            if (spanKnown) {
                const Span& span = g->spanAtIndex(std::uint32_t(context.info.spanIndex));
                m_anchor = m.map(span.endPosition);
                handle = m.map(span.p2());
                m_kind = IncomingHandle;
            }
            break;
        case 4:
            if (g->activePointIndex() < g->points.size()) {
                const point_d p = g->points[g->activePointIndex()];
                const point_d h = g->temporaryHandle();
                m_anchor = m.map(p);
                // The temporary handle is an offset, so it is added to its point before mapping:
                // (10, 5) and (3, 4) give (13, 9).
                handle = m.map(point_d(p.x + h.x, p.y + h.y));
            }
            break;
        default:
            break;
        }
    }
    // Pressing 2 units beside the handle gives an offset of length 2, which draggedPoint subtracts
    // again, so the handle does not jump to the pointer.
    m_grabOffset = point_d(context.scenePosition.x - handle.x, context.scenePosition.y - handle.y);
    m_transform = m;
    // Needs the anchor, offset, transform and kind set above, and writes the parameters already on
    // press, before any move.
    processMouseEvent(context);
    return 1;
}

void UpdateDrawControlModifier::mouseMoveEvent(const ToolContext& context)
{
    processMouseEvent(context);
}

void UpdateDrawControlModifier::processMouseEvent(const ToolContext& context)
{
    if (!editedNode())
        return;
    const bool alt = context.modifiers & Qt::AltModifier;
    editedNode()->setParameterValue(DrawSpanNode::LinkParameter, !alt);
    const point_d t = draggedPoint(context, m_anchor, m_grabOffset);
    const point_d p0 = context.pressScenePosition;
    const point_d mt = m_transform.map(t);
    const point_d mp0 = m_transform.map(p0);
    const point_d moved(p0.x + (mt.x + m_grabOffset.x) - mp0.x, p0.y + (mt.y + m_grabOffset.y) - mp0.y);
    const point_d at(moved.x - m_grabOffset.x, moved.y - m_grabOffset.y);
    if (m_kind == IncomingHandle) {
        // Stored reversed, because drawnSpan negates it again: with the end at (10, 0) and the
        // handle at (7, 0), the parameter is (3, 0) and controlIn is (-3, 0).
        editedNode()->setParameterValue(DrawSpanNode::InHandleParameter,
                                  pointVariant(point_d(m_anchor.x - at.x, m_anchor.y - at.y)));
    } else if (alt) {
        editedNode()->setParameterValue(DrawSpanNode::OutHandleParameter,
                                  pointVariant(point_d(at.x - m_anchor.x, at.y - m_anchor.y)));
    } else {
        // With the link on, evaluateGraphic takes a curve's outgoing handle from the in handle, so
        // that is the one to write.
        editedNode()->setParameterValue(DrawSpanNode::InHandleParameter,
                                  pointVariant(point_d(at.x - m_anchor.x, at.y - m_anchor.y)));
    }
}

} // namespace krel::shapes
