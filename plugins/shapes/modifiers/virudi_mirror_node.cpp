/*
 * Reflects a copy of the input across a line, merges it into the original, then welds or joins
 * matching end points according to the join mode. Evaluation relies on a map from each input point
 * to its place in the mirrored copy, built before the merge, while welding comes before joining
 * because it can change point indices. The line is a point and an angle, set by hand, from a
 * selection, from the input's bounds or by dragging the gizmos of MirrorLayer, which writes the
 * angle back through the cache.
 */
#include "plugins/shapes/modifiers/virudi_mirror_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/gui/krel_core.h"
#include "studio/document/scene.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/variant_value.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/editing/graphic_deleter.h"
#include "kernel/editing/graphic_welder.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"

#include <cmath>
#include <utility>
#include <vector>

namespace krel::shapes {

namespace {

// The pass's copies of both mask parameters.
struct MirrorPrepared : PreparedMaskState
{
    // evaluateGraphic resolves the join mask through this copy when the parameter's port is not
    // connected. If it is null, an empty point mask is used instead.
    std::shared_ptr<const MaskParameter> joinMask;
};

// Stands for "no index" in two places: an input point whose reflection was deleted, and a join end
// not yet found among the segments of the merged graphic.
constexpr std::uint32_t kNoMirror = 0xFFFFFFFFu;

// A port counts only if it belongs to a parameter, is an input, has this id and holds at least one
// connection.
bool mirrorParameterPortConnected(const NodeCache* cache, unsigned int id)
{
    for (const PortCache* port : cache->ports())
        if (port->parameterPort && port->isInput() && port->id == id && !port->connections.isEmpty())
            return true;
    return false;
}

double mirrorDistance(const point_d& a, const point_d& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Exactly one segment end of the graphic lies on the point.
bool isFreeEnd(const Graphic& g, std::uint32_t point)
{
    return g.segmentsWithEndPoint(point, true).size() == 1;
}

// The control handle a new span continues from at `point`: the first span
// using the point, when it is a curve, gives its handle at that end turned
// around; anything else gives none.
point_d continuingHandle(const Graphic& g, std::uint32_t point, bool* curved)
{
    // `curved` is only ever raised here, never reset, so a caller passing the same flag for both
    // ends learns whether either of them is curved. A handle of (10, 0) at the point comes back as
    // (-10, 0), which lets the new span leave smoothly on the opposite side.
    const std::vector<Span> spans = g.spansWithPoint(point);
    if (spans.empty() || spans.front().type != Span::Curve)
        return point_d(0.0, 0.0);
    const Span& s = spans.front();
    const vector_d h = s.startPoint == point ? s.controlOut : s.controlIn;
    *curved = true;
    return point_d(-h.x, -h.y);
}

// Selects by mode instead of by listed points, so the mask does not depend on how many points a
// graphic has.
GraphicMask freshAllPointMask()
{
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::AllMask;
    return mask;
}

} // namespace

const QByteArray VirudiMirrorNode::IdType = QByteArrayLiteral("krel.plugin.node.mirror");

namespace {

constexpr ParameterRow VirudiMirrorSheet[] = {
    {VirudiMirrorNode::PointParameter, common(CommonPosition), LengthUnits},
    {VirudiMirrorNode::AngleParameter, common(CommonAngle), AngleUnits},
    {VirudiMirrorNode::WeldParameter, kindKey(".weld")},
    {VirudiMirrorNode::JoinModeParameter, kindKey(".join_mode")},
    {VirudiMirrorNode::AlignParameter, kindKey(".align")},
    {VirudiMirrorNode::JoinMaskParameter, plain("Join Mask")},
    {VirudiMirrorNode::WeldToleranceParameter, plain("Weld Tolerance"), LengthUnits},
};

} // namespace

VirudiMirrorNode::VirudiMirrorNode() : ParameterSheetNode<MaskedVirudiModifierNode>(IdType, VirudiMirrorSheet)
{
    setVersion(FormatVersion);
}

// With the point at (100, 0) and angle 0, the input (130, 20) moves to (30, 20), flips to (-30,
// 20) and returns as (70, 20). At 90 degrees the line is horizontal, and the same input ends at
// (130, -20).
trans_affine VirudiMirrorNode::reflection(const point_d& point, double angle)
{
    const double phi = angle * M_PI / 180.0;
    // Applied from the left: to the line's frame, mirror x, back.
    return trans_affine::translation(-point.x, -point.y) * trans_affine::rotation(-phi)
        * trans_affine::scaling(-1.0, 1.0) * trans_affine::rotation(phi)
        * trans_affine::translation(point.x, point.y);
}

void VirudiMirrorNode::addOwnParameters()
{
    addParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new DoubleParameter(AngleParameter, 0.0, ValueDirtyFlags));
    addParameter(new BoolParameter(WeldParameter, true, LayoutDirtyFlags));
    // evaluateGraphic compares the chosen index with JoinMode, so the order of these names has to
    // follow the enum: "Weld & Join" is entry 4, the value of WeldAndJoin.
    addJoinSettings(translatedOptions(IdType + ".join_modes",
                                      {QStringLiteral("Do Not Join"), QStringLiteral("Join with Curve"),
                                       QStringLiteral("Join with Line"), QStringLiteral("Weld"),
                                       QStringLiteral("Weld & Join")}),
                    WeldAndJoin);
}

void VirudiMirrorNode::addJoinMaskParameter()
{
    // Shared by new nodes and by the reading of first-format records, so both get the same
    // parameter.
    addParameter(new MaskParameter(JoinMaskParameter, InputPort, PointComponent, ValueDirtyFlags));
}

// The join mode, the button, the join mask and the tolerance in their
// order; `addParameter` keeps any id the node already holds.
void VirudiMirrorNode::addJoinSettings(const QStringList& modes, int mode)
{
    addParameter(new OptionParameter(JoinModeParameter, modes, mode, LayoutDirtyFlags));
    addParameter(new ButtonParameter(AlignParameter, ValueDirtyFlags));
    addJoinMaskParameter();
    addParameter(new DoubleParameter(WeldToleranceParameter, 5.0, ValueDirtyFlags));
}

void VirudiMirrorNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    MaskedVirudiModifierNode::readFromStream(stream, info);
    // The two conditions build on each other: a version 1 record gets the join mask here and the
    // mode and tolerance below, a version 2 record only the latter two.
    if (info.nodeVersion <= 1)
        addJoinMaskParameter();
    if (info.nodeVersion <= 2) {
        // The second format's join choice: its first entry joins nothing,
        // and that is what its records meant.
        addParameter(new OptionParameter(JoinModeParameter,
                                         {QStringLiteral("Do Nothing"), QStringLiteral("Join with Curve"),
                                          QStringLiteral("Join with Line"), QStringLiteral("Weld"),
                                          QStringLiteral("Auto")},
                                         0, ValueDirtyFlags));
        addParameter(new DoubleParameter(WeldToleranceParameter, 5.0, ValueDirtyFlags));
    }
}

bool VirudiMirrorNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return MaskedVirudiModifierNode::setParameterValue(id, value);
}

void VirudiMirrorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    MaskedVirudiModifierNode::layoutParameters(cache, layout);
    if (!cache)
        return;
    // The join mask and the tolerance have no effect when nothing is joined, so their rows appear
    // only for modes above 0.
    if (cache->integerValue(JoinModeParameter) > 0)
        addIdsGroup(cache, layout, IdType,
                    {PointParameter, AngleParameter, JoinModeParameter, JoinMaskParameter, WeldToleranceParameter});
    else
        addIdsGroup(cache, layout, IdType, {PointParameter, AngleParameter, JoinModeParameter});
}

void VirudiMirrorNode::initialConnect(Port* port)
{
    MaskedVirudiModifierNode::initialConnect(port);
    // A point mask with at least two entries is kept as the user's choice. Any other component, or
    // a smaller mask, is replaced by all points.
    const GraphicMask current = variantAs(parameterValue(MaskParameterId), GraphicMask());
    if (current.component == PointComponent && current.size() >= 2)
        return;
    // One point mirrored onto itself is nothing to see: mirror everything.
    setParameterValue(MaskParameterId, QVariant::fromValue(freshAllPointMask()));
    if (MaskParameter* mask = maskParameter())
        mask->setMaskMode(MaskParameter::All);
}

bool VirudiMirrorNode::alignToSelection()
{
    CacheManager* caches = core::cacheManager();
    NodeCache* cache = caches ? caches->cacheForNode(this, true, true) : nullptr;
    if (!cache)
        return false;
    const auto* shown = static_cast<const Graphic*>(cache->defaultOutputData());
    SelectionManager* manager = nodeSelectionManager();
    if (!shown || !manager)
        return false;
    // The selection is converted against a private copy, as the graphic shown is const data held
    // by the cache.
    Graphic graphic(*shown);
    GraphicMask selection = manager->retrieveComponentSelection(this, Component(0));
    selection.convert(graphic, PointComponent);
    std::vector<point_d> walked;
    for (const TouchedGraphic& touched : graphicsTouched(selection, graphic)) {
        const Graphic* g = touched.graphic;
        const trans_affine back = g->globalTransform().inverted();
        const std::uint32_t count = std::uint32_t(g->points.size());
        if (count == 0)
            continue;
        const std::vector<unsigned int> indices = touched.mask
            ? touched.mask->toVector(count)
            : std::vector<unsigned int>();
        // A touched graphic without a mask counts as wholly selected, so all its points are taken.
        if (!touched.mask) {
            for (std::uint32_t i = 0; i < count; ++i)
                walked.push_back(back.map(g->points[i]));
            continue;
        }
        for (unsigned int i : indices)
            if (i < count)
                walked.push_back(back.map(g->points[i]));
    }
    if (walked.size() < 2)
        return false;
    // Only the first and last points in walking order shape the line; those between merely count
    // towards the minimum of two. The 90 degrees are added because atan2 measures from the x axis
    // while angle 0 is a vertical line: (0, 0) and (0, 100) give -90 + 90 = 0, with the mirror
    // point at (0, 50).
    const point_d f = walked.front();
    const point_d l = walked.back();
    setParameterValue(AngleParameter, std::atan2(f.y - l.y, f.x - l.x) * 180.0 / M_PI + 90.0);
    setParameterValue(PointParameter, QVariant::fromValue(point_d((f.x + l.x) * 0.5, (f.y + l.y) * 0.5)));
    return true;
}

void VirudiMirrorNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    MaskedVirudiModifierNode::initDefaultConnection(upstream, cache);
    // The result is held back because the mask is reset to all points whether or not the alignment
    // succeeded; only the fallback positions below depend on it.
    const bool aligned = alignToSelection();
    setParameterValue(MaskParameterId, QVariant::fromValue(freshAllPointMask()));
    if (aligned)
        return;
    const auto* source = static_cast<const Graphic*>(upstream);
    // Bounds whose far side lies before the near side are passed over. Otherwise the line goes
    // through the middle of the x2 edge: bounds from (0, 0) to (200, 100) give (200, 50), so at
    // angle 0 the copy lands beside the original.
    if (source && source->bounds.x2 >= source->bounds.x1 && source->bounds.y2 >= source->bounds.y1) {
        const bounds_d& b = source->bounds;
        setParameterValue(PointParameter, QVariant::fromValue(point_d(b.x2, b.y1 + (b.y2 - b.y1) * 0.5)));
        return;
    }
    // With no usable input bounds the centre of the scene is taken, provided the graph is a scene;
    // otherwise the point stays as it was.
    if (auto* scene = dynamic_cast<Scene*>(graph())) {
        const bounds_d b = scene->bounds();
        setParameterValue(PointParameter,
                          QVariant::fromValue(point_d((b.x1 + b.x2) * 0.5, (b.y1 + b.y2) * 0.5)));
    }
}

std::shared_ptr<PreparedMaskState> VirudiMirrorNode::makePrepared(NodeCache* cache) const
{
    Q_UNUSED(cache)
    auto state = std::make_shared<MirrorPrepared>();
    // The copy is taken while the pass is prepared, so evaluateGraphic works from this state and
    // not from the node's live parameter.
    state->joinMask = copyMaskParameter(dynamic_cast<MaskParameter*>(parameter(JoinMaskParameter)));
    return state;
}

void VirudiMirrorNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                       GraphicMask& output, const EvaluationContext&) const
{
    Graphic& out = *graphic;
    const double tolerance = cache->doubleValue(WeldToleranceParameter);
    // The count before merging. It bounds the input indices and is also the offset at which the
    // mirrored points start in the merged graphic.
    const std::uint32_t n = std::uint32_t(out.points.size());

    // The join mask names input points: it is resolved over the input,
    // before the mirrored copy loses any.
    GraphicMask join = variantAs(cache->value(JoinMaskParameter), GraphicMask());
    // A mask arriving through a connection is used as delivered, while the node's own is
    // initialised against the input by the prepared copy.
    if (mirrorParameterPortConnected(cache, JoinMaskParameter)) {
        fileConnectedMask(join, out);
    } else {
        const auto state = preparedState<MirrorPrepared>(cache, this);
        if (state && state->joinMask)
            join = state->joinMask->initializeMask(join, &out);
        else
            join = GraphicMask(PointComponent);
    }
    join.convert(out, PointComponent);

    Graphic mirrored(out);
    mirrored.transform(reflection(cache->pointValue(PointParameter), cache->doubleValue(AngleParameter)));

    // Where each input point lands in the mirrored copy once the points
    // outside the selection are gone: an end point then still meets its
    // own reflection, whatever was removed before it.
    std::vector<std::uint32_t> mirrorOf(n);
    for (std::uint32_t i = 0; i < n; ++i)
        mirrorOf[i] = i;
    GraphicMask selection = input.converted(mirrored, PointComponent);
    // A filled selection keeps the whole copy and the one-to-one map. Otherwise the mask is
    // inverted, because the deleter needs the points to remove, not those to keep.
    if (!selection.filled) {
        selection.invert(&mirrored);
        const std::vector<unsigned int> removed =
            selection.maskForGraphicId(mirrored.graphicId()).toVector(n);
        std::size_t r = 0;
        // Walks both lists once, which needs `removed` in ascending order; r is the number of
        // points dropped so far. With five points and 1 and 3 removed, the map becomes 0, none, 1,
        // none, 2.
        for (std::uint32_t i = 0; i < n; ++i) {
            if (r < removed.size() && removed[r] == i) {
                mirrorOf[i] = kNoMirror;
                ++r;
            } else {
                mirrorOf[i] = i - std::uint32_t(r);
            }
        }
        GraphicDeleter::deleteComponent(mirrored, selection);
    }
    // A reflection flips the winding direction, so each segment is reversed to run the same way
    // round as its original.
    for (Segment& segment : mirrored.segments)
        segment.reverse();
    mirrored.recalculate();

    const int mode = cache->integerValue(JoinModeParameter);
    GraphicWelder welder(&out);

    // Indexes the mirrored points without a check, so `paired` has to be tested first, as both
    // loops below do.
    const auto pairedDistance = [&](std::uint32_t i) {
        return mirrorDistance(out.points[i], mirrored.points[mirrorOf[i]]);
    };
    const auto paired = [&](std::uint32_t i) {
        return i < n && mirrorOf[i] != kNoMirror && mirrorOf[i] < mirrored.points.size();
    };

    // A join mask with a selection replaces the automatic search: its points are the candidates,
    // and the free ends are not collected.
    const bool masked = join.hasSelection();
    std::vector<std::uint32_t> selected;
    if (masked) {
        const std::vector<unsigned int> list = join.maskForGraphicId(out.graphicId()).toVector(n);
        selected.assign(list.begin(), list.end());
    }
    // The free ends of the open segments, first then last of each.
    std::vector<std::uint32_t> ends;
    if (!masked) {
        for (const Segment& segment : out.segments) {
            if (segment.spans.empty() || segment.closed())
                continue;
            for (std::uint32_t x : {segment.firstPointIndex(), segment.lastPointIndex()})
                if (x < n && isFreeEnd(out, x))
                    ends.push_back(x);
        }
    }

    bool welding = false;
    if (mode == WeldOnly || mode == WeldAndJoin) {
        for (std::uint32_t x : masked ? selected : ends) {
            // The distance runs from a point to its reflection, so it is twice the distance to the
            // line. With the default tolerance of 5, a point 2 units from the line is 4 apart and
            // welds, while one at 3 units is 6 apart and does not. Exactly 5 still welds.
            if (!paired(x) || pairedDistance(x) > tolerance)
                continue;
            // The second index is valid only after the merge appends the mirrored points. With
            // five input points, point 4 mapped to 2 is paired with index 7.
            welder.addTargets(x, n + mirrorOf[x]);
            welding = true;
        }
    }

    // Joins are remembered by position rather than index, since welding may renumber the points
    // before the joins are drawn.
    std::vector<std::pair<point_d, point_d>> joins;
    if (mode == JoinWithCurve || mode == JoinWithLine || mode == WeldAndJoin) {
        for (std::uint32_t x : masked ? selected : ends) {
            if (!paired(x))
                continue;
            // The exact complement of the weld test, so in this mode a pair is either welded or
            // joined, never both.
            if (mode == WeldAndJoin && pairedDistance(x) <= tolerance)
                continue;
            // Masked points have not passed the free-end search, so the same demand is made here:
            // the point must be the end of exactly one segment, and that segment must be open.
            if (masked) {
                const std::vector<unsigned int> touching = out.segmentsWithEndPoint(x, true);
                if (touching.size() != 1 || touching.front() >= out.segments.size()
                    || out.segments[touching.front()].closed())
                    continue;
            }
            joins.emplace_back(out.points[x], mirrored.points[mirrorOf[x]]);
        }
    }

    // The copy already lies in its reflected place, so it is merged with an identity transform.
    // Welding has to follow, because its targets refer to points that exist in `out` only from
    // here on.
    out.mergeGraphic(mirrored, trans_affine());
    if (welding) {
        welder.weld();
        out.recalculate();
    }

    // One builder for every join: each span ends its segment when the next
    // one starts, and the graphic is recalculated once at the end instead
    // of once per join.
    GraphicBuilder joiner(&out);
    // Both ends are looked up anew for each pair, as earlier joins have already changed the
    // segments. The coordinates are compared exactly because they were copied from these same
    // points; a pair with an end that is no longer found is skipped.
    for (const auto& pair : joins) {
        std::uint32_t a = kNoMirror;
        std::uint32_t b = kNoMirror;
        for (const Segment& segment : out.segments) {
            if (segment.spans.empty())
                continue;
            for (std::uint32_t x : {segment.firstPointIndex(), segment.lastPointIndex()}) {
                if (x >= out.points.size())
                    continue;
                const point_d& p = out.points[x];
                if (p.x == pair.first.x && p.y == pair.first.y)
                    a = x;
                if (p.x == pair.second.x && p.y == pair.second.y)
                    b = x;
            }
            if (a != kNoMirror && b != kNoMirror)
                break;
        }
        if (a == kNoMirror || b == kNoMirror)
            continue;
        // One flag serves both ends, so a single curved neighbour is enough for a curve. A
        // straight neighbour yields a zero handle, which puts that control point on the end
        // itself. Two straight neighbours give a line even in the curve mode.
        bool curved = false;
        const point_d ha = continuingHandle(out, a, &curved);
        const point_d hb = continuingHandle(out, b, &curved);
        const point_d pa = out.points[a];
        const point_d pb = out.points[b];
        joiner.moveToIndex(a);
        if (curved && mode != JoinWithLine)
            joiner.curveTo(point_d(pa.x + ha.x, pa.y + ha.y), point_d(pb.x + hb.x, pb.y + hb.y), b);
        else
            joiner.lineToIndex(b);
    }
    if (!joins.empty())
        joiner.endGraphic();

    out.optimizeSegments();
    out.recalculate();
    out.rebuildBounds(true);
    // The output mask is left empty, so the new points are not handed on as a selection.
    output.clear();
}

NodeGizmoLayer* VirudiMirrorNode::createGizmoLayer(SceneNodeCache* cache)
{
    return new MirrorLayer(cache);
}

// ---- MirrorLayer ----

MirrorLayer::MirrorLayer(SceneNodeCache* cache) : PointHandlesLayer(cache, {})
{
    ring = new RingGizmo();
    ring->setRadius(40);
    ring->setThickness(2);
    ring->setTooltip(QStringLiteral("Rotate"));
    // The ring turns by its own rule; Shift snaps the angle, not the point.
    ring->setConstrainMode(ToolGizmo::NoConstraint);
    crosshair = new CrosshairGizmo();
    crosshair->setVerticalHandleSize(size_i(4, 100));
    crosshair->setTooltip(QStringLiteral("Mirror Line"));
    // The ring is added as a plain gizmo and the crosshair as a handle bound to the point
    // parameter. Point drags are therefore handled by the base class, while ring drags need the
    // code in gizmoModified.
    addGizmo(ring, OnTop);
    addHandle(crosshair, VirudiMirrorNode::PointParameter);
    // As a child of the crosshair, the ring stays centred on the mirror point.
    ring->setParentGizmo(crosshair);
}

void MirrorLayer::layoutGizmos()
{
    PointHandlesLayer::layoutGizmos();
    // The parameter holds degrees while the gizmo's rotation is set in radians.
    if (SceneNodeCache* values = cache())
        crosshair->setRotation(values->doubleValue(VirudiMirrorNode::AngleParameter) * M_PI / 180.0);
}

void MirrorLayer::interactionBegan(ToolGizmo* gizmo)
{
    PointHandlesLayer::interactionBegan(gizmo);
    // The angle at the start of the drag is kept because each later event measures its turn from
    // the press position. Adding that turn to the current value instead would count earlier
    // movement again.
    if (SceneNodeCache* values = cache())
        m_startAngle = values->doubleValue(VirudiMirrorNode::AngleParameter);
}

void MirrorLayer::gizmoModified(GizmoMouseEvent* event)
{
    // The crosshair is the layer's point handle.
    PointHandlesLayer::gizmoModified(event);
    SceneNodeCache* values = cache();
    if (!values || !event || event->gizmo() != ring)
        return;
    const point_d centre = crosshair->position();
    // The press position is given in layer coordinates, so it is mapped back to be comparable with
    // the crosshair and the scene position.
    const point_d press = gizmoLayerTransform().inverted().map(event->layerPositionStart());
    const point_d now = event->scenePosition();
    // Both arms are cut to whole units, so 12.7 counts as 12, and a movement too small to change
    // either component leaves the angle alone.
    const point_d from(std::trunc(press.x - centre.x), std::trunc(press.y - centre.y));
    const point_d to(std::trunc(now.x - centre.x), std::trunc(now.y - centre.y));
    if (from.x == to.x && from.y == to.y)
        return;
    // Dragging from (40, 0) to (0, 40) around the centre turns by 90 degrees, so a start angle of
    // 30 becomes 120. Crossing the negative x axis shifts the difference by a full turn, which
    // describes the same line.
    double delta = (std::atan2(to.y, to.x) - std::atan2(from.y, from.x)) * 180.0 / M_PI;
    // Shift snaps the turn, not the final angle: starting from 10 degrees, the line steps to 25,
    // 40 and so on.
    if (event->modifiers() & Qt::ShiftModifier)
        delta = SnapManager::constrain(delta, 15.0);
    values->setNodeValue(VirudiMirrorNode::AngleParameter, m_startAngle + delta);
}

} // namespace krel::shapes
