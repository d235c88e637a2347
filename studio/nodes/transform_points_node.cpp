/*
 * Builds one matrix from six cached parameters and applies it to the points a mask selects,
 * together with the curve handles attached to them. evaluateGraphic reads the values from the
 * pass's cache, transformFor composes the matrix, and transformSelected converts the mask to
 * points and re-expresses the matrix in the space of the touched graphic before movePoints edits
 * it. The graphic handed in is changed in place, and the static steps take what they need as
 * arguments.
 */
#include "studio/nodes/transform_points_node.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/unit_manager.h"

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic.h"

#include <cmath>

namespace krel {

namespace {

// Values that are not points read as (0, 0), like the cache's getter.
point_d pointOf(const NodeCache* cache, unsigned int id)
{
    return cache->pointValue(id);
}

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Moves the chosen points and, on curved spans that start or end at one,
// the span's copy of the position and the handle on that side. One pass
// over the spans rather than a search per point: selections of thousands
// of points stay linear.
void movePoints(Graphic& g, const std::vector<char>& chosen, const trans_affine& l)
{
    // The input's lists are shared with the copy being edited: only the
    // lists with a point or span that moves are written (and so copied).
    const SharedList<point_d> old = g.points;
    const auto count = std::uint32_t(old.size());
    for (std::uint32_t i = 0; i < count; ++i)
        if (chosen[i])
            g.points[i] = l.map(old[i]);
    for (Segment& segment : g.segments) {
        const Segment::SpanList& spans = segment.spans;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            const Span& read = spans[k];
            if (read.type == Span::Line)
                continue;
            // An index at or past the point count reads as not chosen; the bound is tested first
            // because `chosen` has exactly `count` entries.
            const bool start = read.startPoint < count && chosen[read.startPoint];
            const bool end = read.endPoint < count && chosen[read.endPoint];
            if (!start && !end)
                continue;
            // Non-const access copies a shared list, so `read` must not be used past this line.
            Span& span = segment.spans[k];
            if (start) {
                // The position comes from `old` because g.points already holds the moved point.
                // The handle is stored as an offset, so it is made absolute before mapping: with p
                // (10, 0), offset (5, 0) and a scaling by 2 about the origin, the point goes to
                // (20, 0) and the handle from (15, 0) to (30, 0).
                const point_d p = old[span.startPoint];
                const point_d handle(p.x + span.controlOut.x, p.y + span.controlOut.y);
                span.startPosition = l.map(p);
                span.setControlOutAbsolute(l.map(handle));
            }
            if (end) {
                const point_d p = old[span.endPoint];
                const point_d handle(p.x + span.controlIn.x, p.y + span.controlIn.y);
                span.endPosition = l.map(p);
                span.setControlInAbsolute(l.map(handle));
            }
        }
    }
}

} // namespace

const QByteArray TransformPointsNode::IdType = QByteArrayLiteral("krel.plugin.node.transform_points");

TransformPointsNode::TransformPointsNode() : MaskedVirudiModifierNode(IdType, 0)
{
    setVersion(2);
}

void TransformPointsNode::init()
{
    MaskedVirudiModifierNode::init();
    // The defaults are neutral: no offset or angle and 100 percent scales make transformFor return
    // the identity, whatever the pivot is.
    addParameter(new PointDParameter(TranslateParameter, point_d(0, 0), 0x82));
    addParameter(new PointDParameter(PivotParameter, point_d(0, 0), 0x82));
    addParameter(new DoubleParameter(RotateParameter, QVariant(0.0), 0x82, 1, DataDecimal));
    addParameter(new DoubleParameter(PivotRotationParameter, QVariant(0.0), 0x82, 1, DataDecimal));
    addParameter(new PointDParameter(PivotScaleParameter, point_d(100, 100), 0x82));
    addParameter(new PointDParameter(ScaleParameter, point_d(100, 100), 0x82));
}

QVariant TransformPointsNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case TranslateParameter: return translate(3);
        case PivotParameter: return translate(6);
        case RotateParameter: return translate(5);
        case PivotRotationParameter: return QStringLiteral("Pivot Rotation");
        case PivotScaleParameter: return QStringLiteral("Pivot Scale");
        case ScaleParameter: return translate(4);
        default: break;
        }
    } else if (role == Parameter::UnitMaskRole) {
        switch (id) {
        case TranslateParameter:
        case PivotParameter: return 255;
        case RotateParameter:
        case PivotRotationParameter: return 768;
        case PivotScaleParameter:
        case ScaleParameter: return 3072;
        default: break;
        }
    }
    return MaskedVirudiModifierNode::parameterData(id, role);
}

void TransformPointsNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    MaskedVirudiModifierNode::readFromStream(stream, info);
    // The lookup keeps a parameter that already exists from being added twice. At 100 percent the
    // pivot scale divides by 1, so it leaves the result of such a record unchanged.
    if (info.nodeVersion <= 1 && !parameter(PivotScaleParameter))
        addParameter(new PointDParameter(PivotScaleParameter, point_d(100, 100), 0x82));
}

trans_affine TransformPointsNode::transformFor(const point_d& translate, const point_d& pivot, const point_d& scale,
                                               const point_d& pivotScale, double rotate, double pivotRotation)
{
    const point_d s(scale.x / 100.0, scale.y / 100.0);
    // Only an exact zero is replaced, per axis, so a pivot scale of 0 acts like 100 percent.
    // Without this 1.0 / q below would be infinite.
    point_d q(pivotScale.x / 100.0, pivotScale.y / 100.0);
    // A pivot frame of zero size would have no inverse; the scale itself
    // may flatten the points.
    if (q.x == 0.0)
        q.x = 1.0;
    if (q.y == 0.0)
        q.y = 1.0;
    const double r = radians(rotate);
    const double a = radians(pivotRotation);
    // The steps act on a point in the order written: into the pivot frame, the change itself, then
    // back out in reverse. With pivot (10, 0), scale (200, 100) and the rest neutral, (15, 0)
    // becomes (5, 0), then (10, 0), then (20, 0).
    trans_affine m = trans_affine::translation(-pivot.x, -pivot.y);
    m *= trans_affine::rotation(-a);
    m *= trans_affine::scaling(s.x, s.y);
    m *= trans_affine::scaling(q.x, q.y);
    m *= trans_affine::rotation(r);
    // The offset is added inside the frame, so the steps after it divide it by the pivot scale and
    // turn it by the pivot rotation: a translation of (10, 0) at pivot scale 200 moves points by
    // 5, and at pivot rotation 90 it points along (0, 1).
    m *= trans_affine::translation(translate.x, translate.y);
    m *= trans_affine::scaling(1.0 / q.x, 1.0 / q.y);
    m *= trans_affine::rotation(a);
    m *= trans_affine::translation(pivot.x, pivot.y);
    return m;
}

void TransformPointsNode::transformSelected(Graphic& root, const GraphicMask& mask, const trans_affine& m)
{
    const GraphicMask points = mask.converted(root, PointComponent);
    for (const TouchedGraphic& touched : graphicsTouched(points, root)) {
        Graphic& g = *touched.graphic;
        // The graphic's points are in its own space, below its placement.
        const trans_affine x = g.m_transform;
        // Maps a local point out through the placement, applies `m`, and maps it back. With a
        // placement that scales by 2 and an `m` that moves by 10, a local point moves by 5.
        const trans_affine l = x * m * x.inverted();
        const auto count = unsigned(g.points.size());
        // A touched graphic without a mask of its own counts as wholly selected, so its flags
        // start at 1; otherwise they start at 0 and the mask's indices set them.
        std::vector<char> chosen(count, touched.mask ? 0 : 1);
        if (touched.mask)
            for (unsigned int i : touched.mask->toVector(count))
                if (i < count)
                    chosen[i] = 1;
        movePoints(g, chosen, l);
        g.recalculate();
    }
    root.rebuildBounds(true);
}

void TransformPointsNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                          GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    const trans_affine m = transformFor(pointOf(cache, TranslateParameter), pointOf(cache, PivotParameter),
                                        pointOf(cache, ScaleParameter), pointOf(cache, PivotScaleParameter),
                                        cache->doubleValue(RotateParameter),
                                        cache->doubleValue(PivotRotationParameter));
    transformSelected(*graphic, input, m);
}

} // namespace krel
