/*
 * Shifts the selected spans by a stored distance, leaving the geometry to GraphicOffsetter. The
 * node supplies the distance and a span selection, then recalculates the graphic that was changed
 * in place.
 */
#include "plugins/shapes/edits/move_along_normals_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"

#include "kernel/editing/graphic_offsetter.h"
#include "kernel/graphic/graphic.h"

namespace krel::shapes {

const QByteArray MoveAlongNormalsNode::IdType = QByteArrayLiteral("krel.plugin.node.move_along_normal");

namespace {

constexpr ParameterRow MoveAlongNormalsSheet[] = {
    {MoveAlongNormalsNode::DistanceParameter, common(CommonDistance)},
};

} // namespace

MoveAlongNormalsNode::MoveAlongNormalsNode() : SheetModifierNode(IdType, MoveAlongNormalsSheet) {}

void MoveAlongNormalsNode::addOwnParameters()
{
    // Stored as the whole number 5, as older records hold it.
    addParameter(new DoubleParameter(DistanceParameter, 5, ValueDirtyFlags));
    // The node may have no mask parameter; when it has one, it is set to select spans, the
    // component that evaluateGraphic works on.
    if (MaskParameter* mask = maskParameter())
        mask->setType(SpanComponent);
}

void MoveAlongNormalsNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                           GraphicMask&, const EvaluationContext&) const
{
    const double v = cache->doubleValue(DistanceParameter);
    // A zero distance returns before the offsetter is built, so the graphic is neither touched nor
    // recalculated.
    if (v == 0.0)
        return;
    GraphicOffsetter offsetter(*graphic);
    // A selection of another component is converted to spans first, and the mask must be set
    // before the offset runs.
    offsetter.setMask(input.converted(*graphic, SpanComponent));
    offsetter.offset(v);
    graphic->recalculate();
}

} // namespace krel::shapes
