/*
 * Holds the steps that drawing nodes and tools share: making a span and hooking it into a graphic,
 * turning pointer positions into points and handles, showing feedback and offering guide lines at
 * fixed angles. A drawn span goes through drawnSpan, addDrawnSpan, mergeAtPoint where a join is
 * possible, and finishDrawing, in that order. The drag helpers combine grab offset, snapping,
 * mapping and the Shift constraint, and keep no state between calls. Feedback is skipped when
 * there is no interface to show it in.
 */
#include "plugins/shapes/edits/drawing_support.h"

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/evaluation/snap_source.h"
#include "studio/graph/node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/trans_affine.h"
#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel::shapes {

namespace {

const QByteArray DrawCommonKey = QByteArrayLiteral("krel.plugin.node.draw_common");

} // namespace

QStringList drawSpanTypeOptions()
{
    return translatedOptions(DrawCommonKey + ".span_types", {QStringLiteral("Line"), QStringLiteral("Curve")});
}

QStringList drawActiveModeOptions()
{
    return translatedOptions(DrawCommonKey + ".modes",
                             {QStringLiteral("End"), QStringLiteral("Stay"), QStringLiteral("Continue")});
}

QString drawingText(const char* name)
{
    return translateString(DrawCommonKey + '.' + name);
}

Graphic* activeGraphicOf(Graphic& top)
{
    Graphic* found = nullptr;
    if (!Graphic::graphicForGraphicId(top.activeGraphicId(), top, &found))
        return nullptr;
    return found;
}

GraphicMask pointSelection(const GraphicId& id, std::uint32_t index)
{
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    mask.maskForGraphicId(id).setIndex(index, true);
    return mask;
}

Span drawnSpan(const Graphic& g, std::uint32_t from, std::uint32_t to, bool curve, const point_d& out,
               const point_d& in)
{
    Span span(0, from, to, g.points[from], g.points[to]);
    if (curve) {
        span.type = Span::Curve;
        // out is used as it is, but in is given on the far side of the end point and is negated to
        // lie before it.
        span.controlOut = vector_d(out.x, out.y);
        span.controlIn = vector_d(-in.x, -in.y);
    }
    return span;
}

bool addDrawnSpan(Graphic& g, Span span, std::uint32_t segment, bool atStart)
{
    // An index past the list stands for no segment to extend; false tells the caller that a new
    // one was started.
    if (segment >= g.segments.size()) {
        g.insertSegment(Segment(std::vector<Span> {span}, &g));
        return false;
    }
    Segment& s = g.segments[segment];
    // Prepending needs the span turned round: for a segment from 4 to 5 and a new point 9, the
    // span 4 to 9 becomes 9 to 4, and the segment runs 9, 4, 5.
    if (atStart) {
        span.reverse();
        s.prependSpan(span);
    } else {
        s.appendSpan(span);
    }
    g.reindexSpans();
    return true;
}

bool mergeAtPoint(Graphic& g, std::uint32_t point)
{
    const std::vector<unsigned int> ends = g.segmentsWithEndPoint(point, false);
    // A single end has nothing to join, and with three or more it is open which pair belongs
    // together, so those cases change nothing.
    if (ends.size() != 2)
        return false;
    g.mergeSegments(ends[0], ends[1], point);
    g.reindexSpans();
    return true;
}

void finishDrawing(Graphic& top, Graphic& drawn)
{
    // The drawn graphic is brought up to date first, then the top one that contains it; if they
    // are the same, one pass is enough.
    drawn.recalculate();
    if (&drawn != &top) {
        top.recalculate();
        top.rebuildBounds(true);
    }
}

point_d unitVectorOf(const point_d& v)
{
    const double length = std::hypot(v.x, v.y);
    // The negated test also catches a NaN length, so zero and NaN vectors give (0, 0).
    if (!(length > 0.0))
        return point_d(0.0, 0.0);
    // The direction of the negated vector turned back: the unit vector of v.
    const double a = std::atan2(-v.y, -v.x);
    // For (3, 4) this gives (0.6, 0.8).
    return point_d(-std::cos(a), -std::sin(a));
}

point_d pointOfVariant(const QVariant& value)
{
    // A value of another type is not converted but read as (0, 0).
    if (value.userType() == qMetaTypeId<point_d>())
        return value.value<point_d>();
    return point_d(0.0, 0.0);
}

QVariant pointVariant(const point_d& p)
{
    return QVariant::fromValue(p);
}

point_d nodePoint(const Node* node, unsigned int id)
{
    return node ? pointOfVariant(node->parameterValue(id)) : point_d(0.0, 0.0);
}

point_d snappedPoint(const ToolContext& context, const point_d& p)
{
    return context.viewport ? context.viewport->snap(p) : p;
}

point_d constrainedPoint(const point_d& origin, const point_d& p)
{
    return SnapManager::constrain(origin, p, 0.0);
}

point_d draggedPoint(const ToolContext& context, const point_d& origin, const point_d& grabOffset)
{
    // The order counts: the grab offset comes off first, then snapping acts, and the Shift
    // constraint comes last, so a snap cannot undo it.
    const point_d p = snappedPoint(context, point_d(context.scenePosition.x - grabOffset.x,
                                                    context.scenePosition.y - grabOffset.y));
    return context.modifiers & Qt::ShiftModifier ? constrainedPoint(origin, p) : p;
}

point_d axisLockedOffset(const ToolContext& context, point_d v)
{
    if (context.modifiers & Qt::ShiftModifier) {
        // The larger movement in the view picks the axis that stays, and v only loses the other: a
        // view delta of (8, 3) turns (4, 2) into (4, 0). Equal movements keep y.
        if (std::fabs(context.viewDeltaFromPress.x) > std::fabs(context.viewDeltaFromPress.y))
            v.y = 0.0;
        else
            v.x = 0.0;
    }
    return v;
}

trans_affine pickedGraphicToScene(const ToolContext& context)
{
    trans_affine m;
    if (context.info.graphic)
        m = context.info.graphic->m_transform;
    if (auto* scene = dynamic_cast<SceneNodeCache*>(context.info.cache))
        m = m * scene->globalTransform();
    return m;
}

trans_affine sceneToPickedGraphic(const ToolContext& context)
{
    return pickedGraphicToScene(context).inverted();
}

point_d draggedHandle(const ToolContext& context, const trans_affine& toGraphic, const point_d& anchor)
{
    // Mapped first and snapped afterwards, whereas pulledHandle snaps the scene position and then
    // maps it.
    point_d s = snappedPoint(context, toGraphic.map(context.scenePosition));
    if (context.modifiers & Qt::ShiftModifier)
        s = constrainedPoint(anchor, s);
    return point_d(s.x - anchor.x, s.y - anchor.y);
}

point_d pulledHandle(const ToolContext& context, const trans_affine& toGraphic, const point_d& pos)
{
    const point_d t = toGraphic.map(snappedPoint(context, context.scenePosition));
    point_d h(t.x - pos.x, t.y - pos.y);
    if (context.modifiers & Qt::ShiftModifier) {
        const point_d o = toGraphic.map(pos);
        const point_d c = constrainedPoint(o, point_d(o.x + h.x, o.y + h.y));
        h = point_d(c.x - o.x, c.y - o.y);
    }
    return h;
}

namespace {

GuiManager* feedbackGui()
{
    KrelCore* core = KrelCore::instance();
    return core ? core->gui() : nullptr;
}

} // namespace

QString feedbackNumber(double value)
{
    // Six significant digits: 0.5 stays 0.5, and 1234567 becomes 1.23457e+06.
    return QString::number(value, 'g', 6);
}

QString curveFeedback(const point_d& h)
{
    return QStringLiteral("Curve: x: ") + feedbackNumber(h.x) + QStringLiteral(" y: ") + feedbackNumber(h.y);
}

void showPositionFeedback(const ToolContext& context, const point_d& p)
{
    if (!feedbackGui())
        return;
    QStringList texts;
    if (context.viewport)
        texts << context.viewport->convertAndLabel(p.x) << context.viewport->convertAndLabel(p.y);
    else
        texts << feedbackNumber(p.x) << feedbackNumber(p.y);
    CreateToolFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")}, texts);
}

void showOffsetFeedback(const point_d& d)
{
    if (feedbackGui())
        CreateToolFeedback(QStringList {QStringLiteral("X:"), QStringLiteral("Y:")},
                           QStringList {feedbackNumber(d.x), feedbackNumber(d.y)});
}

void showTextFeedback(const QString& text)
{
    if (feedbackGui())
        CreateToolFeedback(text);
}

void clearFeedback()
{
    if (feedbackGui())
        ClearToolFeedback();
}

void appendAngleGuides(const std::vector<point_d>& anchors, const point_d& query, QVector<SnapResult>& results)
{
    appendAngleGuides(anchors, query, results, SnapResult::LineKind, false);
}

void appendAngleGuides(const std::vector<point_d>& anchors, const point_d& query, QVector<SnapResult>& results,
                       int kind, bool anchorReference)
{
    constexpr double tolerance = 5.0;
    for (const point_d& c : anchors) {
        // Four angles cover eight directions, as t may be negative and each guide runs both ways
        // from its anchor.
        for (double degrees : {0.0, 45.0, 90.0, 135.0}) {
            const double a = degrees * kPi / 180.0;
            const point_d d(std::cos(a), std::sin(a));
            // The perpendicular through the query point.
            const point_d n(std::cos(a - kPi / 2.0), std::sin(a - kPi / 2.0));
            const double det = d.x * n.y - d.y * n.x;
            if (std::fabs(det) < 1e-30)
                continue;
            // c + t d = query + u n
            const double rx = query.x - c.x;
            const double ry = query.y - c.y;
            // t is the signed distance along the guide to the foot of the perpendicular. With the
            // anchor at (0, 0) and the query at (10, 2), 0 degrees gives the foot (10, 0) at
            // distance 2, which is kept; 45 degrees gives (6, 6) at about 5.66, which is dropped.
            const double t = (rx * n.y - ry * n.x) / det;
            const point_d foot(c.x + t * d.x, c.y + t * d.y);
            const double distance = std::hypot(query.x - foot.x, query.y - foot.y);
            // Written negated so that a NaN distance is skipped as well.
            if (!(distance < tolerance))
                continue;
            SnapResult r;
            r.kind = kind;
            r.point = foot;
            r.reference = anchorReference ? c : query;
            r.label = QStringLiteral("Point");
            r.distance = distance;
            r.angle = degrees;
            r.tolerance = tolerance;
            results.append(r);
        }
    }
}

int DrawingModifier::mouseReleaseEvent(const ToolContext&)
{
    clearFeedback();
    return 2;
}

void KeyedDrawingModifier::keyPressEvent(const ToolContext& context)
{
    // A key changes the modifiers without moving the mouse, so the move is run again and Shift or
    // Alt takes effect at once.
    mouseMoveEvent(context);
}

void KeyedDrawingModifier::keyReleaseEvent(const ToolContext& context)
{
    mouseMoveEvent(context);
}

} // namespace krel::shapes
