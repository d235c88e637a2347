/*
 * Assembles a layer transform from a position, a scale, a rotation and a pivot. addOwnParameters
 * sets up the four exposed inputs and one transform output, and evaluateValues copies the cached
 * inputs field by field into a LayerTransform and stores it. No matrix is built here; the parts
 * stay separate in the result.
 */
#include "plugins/calc/nodes/numbers_to_transform_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/transform_parameter.h"

namespace krel {
namespace calc {

const QByteArray NumbersToTransformNode::IdType = QByteArrayLiteral("krel.plugin.node.numbers_to_transform");

const ParameterRow NumbersToTransformNodeRows[] = {
    {NumbersToTransformNode::PositionParameter, key("krel.plugin.node.transform_constant.position"), 0, 0},
    {NumbersToTransformNode::ScaleParameter, key("krel.plugin.node.transform_constant.scale"), 0, 0},
    {NumbersToTransformNode::RotationParameter, key("krel.plugin.node.transform_constant.rotation"), kAngleUnits, 0},
    {NumbersToTransformNode::PivotParameter, key("krel.plugin.node.transform_constant.pivot"), 0, 0},
    {NumbersToTransformNode::OutputParameter, key("krel.plugin.node.transform_constant.output"), 0, 0},
};

NumbersToTransformNode::NumbersToTransformNode() : CacheComputedNode(NumbersToTransformNodeRows, IdType, 0) {}

void NumbersToTransformNode::addOwnParameters()
{
    addExposedParameter(new PointDParameter(PositionParameter, point_d(0.0, 0.0), calc::kDirty));
    // Scale starts at (1, 1), the neutral factor, where position and pivot start at (0, 0); a zero
    // default would collapse the layer.
    addExposedParameter(new PointDParameter(ScaleParameter, point_d(1.0, 1.0), calc::kDirty));
    addExposedParameter(new PointDParameter(PivotParameter, point_d(0.0, 0.0), calc::kDirty));
    addExposedParameter(new DoubleParameter(RotationParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new TransformParameter(OutputParameter, LayerTransform(), calc::kDirty));
}

void NumbersToTransformNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The group shows rotation before pivot, although the parameters are added the other way
    // round. The output is not part of the group, and the base class adds its layout afterwards.
    calc::addParameterGroup(this, cache, layout,
                            {PositionParameter, ScaleParameter, RotationParameter, PivotParameter});
    ParameterNode::layoutParameters(cache, layout);
}

void NumbersToTransformNode::evaluateValues(NodeCache* cache) const
{
    // Nothing is clamped or wrapped: a zero scale or a rotation past a turn
    // is the caller's to give.
    const point_d position = cache->pointValue(PositionParameter);
    const point_d scale = cache->pointValue(ScaleParameter);
    const point_d pivot = cache->pointValue(PivotParameter);
    // Seven fields are filled in below, and anything else in the transform keeps the value it has
    // when default-built.
    LayerTransform t;
    t.tx = position.x;
    t.ty = position.y;
    t.sx = scale.x;
    t.sy = scale.y;
    // The rotation is copied without a change of unit or range: an input of 450 is stored as 450,
    // not as 90.
    t.rot = cache->doubleValue(RotationParameter);
    t.px = pivot.x;
    t.py = pivot.y;
    // The struct travels through the cache as one QVariant, so the whole transform is replaced at
    // once.
    cache->setValue(OutputParameter, QVariant::fromValue(t));
}

} // namespace calc
} // namespace krel
