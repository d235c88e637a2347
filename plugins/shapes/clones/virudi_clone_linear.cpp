/*
 * Spreads copies of an input graphic evenly from one position to another and gives each a
 * transform blended between two end transforms. evaluate turns a copy's index into a fraction t
 * and uses that same t for the blend and for the place, so the two stay in step. CloneComposer
 * gathers the copies and is finished before the output is stored. initDefaultConnection derives
 * starting values from the bounds of a connected graphic, and the gizmo layer ties two crosshairs
 * to the position parameters.
 */
#include "plugins/shapes/clones/virudi_clone_linear.h"

#include "plugins/shapes/clones/clone_support.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/tool_gizmo.h"

#include "kernel/graphic/graphic.h"

namespace krel::shapes {

namespace {

// A stored transform, or the identity for a value of another type.
LayerTransform linearCloneTransform(const NodeCache* cache, unsigned int id)
{
    // The type must match exactly, so a value that Qt could merely convert also falls back to the
    // identity.
    const QVariant value = cache->value(id);
    if (value.userType() == qMetaTypeId<LayerTransform>())
        return value.value<LayerTransform>();
    return LayerTransform();
}

} // namespace

const QByteArray VirudiCloneLinear::IdType = QByteArrayLiteral("krel.plugin.node.virudi_clone_linear");

namespace {

constexpr ParameterRow VirudiCloneLinearSheet[] = {
    {VirudiCloneLinear::StartPositionParameter, plain("Start Position"), LengthUnits},
    {VirudiCloneLinear::EndPositionParameter, plain("End Position"), LengthUnits},
    {VirudiCloneLinear::CountParameter, plain("Copy Count")},
    {VirudiCloneLinear::PreTransformParameter, plain("Pre Transform")},
    {VirudiCloneLinear::StartTransformParameter, plain("Start Transform")},
    {VirudiCloneLinear::EndTransformParameter, plain("End Transform")},
    {VirudiCloneLinear::MergeParameter, key("krel.plugin.node.virudi_clone.merge_clones")},
    {VirudiCloneLinear::ReverseParameter, plain("Reverse Order")},
};

} // namespace

VirudiCloneLinear::VirudiCloneLinear() : ParameterSheetNode<SceneNode>(IdType, VirudiCloneLinearSheet, VectorInput) {}

void VirudiCloneLinear::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
    addParameter(new PointDParameter(StartPositionParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(new PointDParameter(EndPositionParameter, point_d(0.0, 0.0), ValueDirtyFlags));
    addParameter(IntegerParameter::createBoundedMin(CountParameter, 4, 2, ValueDirtyFlags));
    addParameter(new TransformParameter(PreTransformParameter, LayerTransform(), ValueDirtyFlags));
    addParameter(new TransformParameter(StartTransformParameter, LayerTransform(), ValueDirtyFlags));
    addParameter(new TransformParameter(EndTransformParameter, LayerTransform(), ValueDirtyFlags));
    addParameter(new BoolParameter(MergeParameter, false, ValueDirtyFlags));
    addParameter(new BoolParameter(ReverseParameter, false, ValueDirtyFlags));
}

void VirudiCloneLinear::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (cache)
        addIdsGroup(cache, layout, IdType,
                    {StartPositionParameter, EndPositionParameter, MergeParameter, ReverseParameter, CountParameter,
                     PreTransformParameter, StartTransformParameter, EndTransformParameter});
}

void VirudiCloneLinear::initDefaultConnection(void* upstream, NodeCache* cache)
{
    SceneNode::initDefaultConnection(upstream, cache);
    // With no bounds to measure, the parameters keep the values they have.
    const bounds_d* b = connectedCloneBounds(upstream);
    if (!b)
        return;
    const double w = b->width();
    const point_d c = cloneCentre(*b);
    setParameterValue(StartPositionParameter, QVariant::fromValue(c));
    // With the default count of 4 the steps are 4w / 3. For a width of 30 the end lies 120 to the
    // right, so copies stand 40 apart with gaps of 10.
    setParameterValue(EndPositionParameter, QVariant::fromValue(point_d(c.x + 4.0 * w, c.y)));
    LayerTransform pre;
    // This shift is undone by the move to the start position in evaluate: for a centre of (50, 20)
    // the two are (-50, -20) and (50, 20), so the copy at the start gets no net shift.
    pre.tx = -c.x;
    pre.ty = -c.y;
    setParameterValue(PreTransformParameter, QVariant::fromValue(pre));
    // Turning and scaling about the copy's own centre.
    LayerTransform aboutCentre;
    aboutCentre.px = -c.x;
    aboutCentre.py = -c.y;
    // Both ends get the same pivot, so blend holds it still while rotation and scale vary.
    setParameterValue(StartTransformParameter, QVariant::fromValue(aboutCentre));
    setParameterValue(EndTransformParameter, QVariant::fromValue(aboutCentre));
}

// Blends the separate numbers rather than finished matrices: a rotation from 0 to 90 gives 30 at t
// = 1/3, whereas blended matrix entries would shrink the shape partway through a turn. t is not
// clamped here; evaluate passes 0 to 1.
LayerTransform VirudiCloneLinear::blend(const LayerTransform& s, const LayerTransform& e, double t)
{
    LayerTransform x;
    x.tx = s.tx + t * (e.tx - s.tx);
    x.ty = s.ty + t * (e.ty - s.ty);
    x.sx = s.sx + t * (e.sx - s.sx);
    x.sy = s.sy + t * (e.sy - s.sy);
    x.rot = s.rot + t * (e.rot - s.rot);
    x.px = s.px + t * (e.px - s.px);
    x.py = s.py + t * (e.py - s.py);
    return x;
}

void VirudiCloneLinear::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const Graphic& source = cloneSourceOf(cache, InputPort);
    Graphic* output = newCloneOutput(this);
    const bool reverse = cache->boolValue(ReverseParameter);
    const point_d a = cache->pointValue(StartPositionParameter);
    const point_d e = cache->pointValue(EndPositionParameter);
    const LayerTransform start = linearCloneTransform(cache, StartTransformParameter);
    const LayerTransform end = linearCloneTransform(cache, EndTransformParameter);
    // The source's own transform, then the pre-transform.
    const trans_affine base = source.m_transform * linearCloneTransform(cache, PreTransformParameter).matrix();
    CloneComposer composer(source, *output, cache->boolValue(MergeParameter));
    const qint64 n = cache->integerValue(CountParameter);
    // The sign test comes first because the cast would turn -1 into a huge count. If either test
    // fails, the output is still finished and stored, without copies.
    if (n > 0 && withinCloneBudget(std::uint64_t(n), clonePointWeight(source), IdType)) {
        for (qint64 i = 0; i < n; ++i) {
            // A single copy (a count that bypassed the minimum) sits at the
            // start: there is no second place to blend towards.
            double t = n > 1 ? double(i) / double(n - 1) : 0.0;
            // Reversing changes the order in which copies are added, not the set of places: for n
            // = 4, t runs 1, 2/3, 1/3, 0. A single copy is exempt, since 1 - 0 would move it to
            // the end position.
            if (reverse && n > 1)
                t = 1.0 - t;
            const trans_affine blended = blend(start, end, t).matrix();
            // Factors apply from left to right. The move along the line comes last, so that
            // neither rotation nor scale alters the place.
            composer.add(blended * base
                         * trans_affine::translation(a.x + t * (e.x - a.x), a.y + t * (e.y - a.y)));
        }
    }
    composer.finish();
    cache->setData(OutputPort, output, true, 0);
}

NodeGizmoLayer* VirudiCloneLinear::createGizmoLayer(SceneNodeCache* cache)
{
    return new VirudiCloneLinearLayer(cache);
}

VirudiCloneLinearLayer::VirudiCloneLinearLayer(SceneNodeCache* cache) : PointHandlesLayer(cache, {})
{
    start = new CrosshairGizmo();
    start->setTooltip(QStringLiteral("Start Position"));
    end = new CrosshairGizmo();
    end->setTooltip(QStringLiteral("End Position"));
    // The base starts with an empty handle list, so each crosshair is bound here to the parameter
    // it edits.
    addHandle(start, VirudiCloneLinear::StartPositionParameter);
    addHandle(end, VirudiCloneLinear::EndPositionParameter);
}

} // namespace krel::shapes
