/*
 * Publishes the position of the first point that the input mask selects. evaluateGraphic converts
 * the mask to points, takes the first selected index with the id of its graphic, looks that
 * graphic up and copies the point into the cache. Each step that fails ends the evaluation without
 * writing PointParameter.
 */
#include "plugins/calc/nodes/query_point_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/graphic/graphic.h"

namespace krel {
namespace calc {

const QByteArray QueryPointNode::IdType = QByteArrayLiteral("krel.plugin.node.query_point");

const ParameterRow QueryPointNodeRows[] = {
    {QueryPointNode::PointParameter, common(3), kLengthUnits, ReadOnly},
};

QueryPointNode::QueryPointNode() : WithParameterRows(QueryPointNodeRows, IdType, 0) {}

NodeInformation QueryPointNode::info()
{
    return calc::nodeInfo(IdType, [] { return new QueryPointNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Query},
                          NodeInformation::CreateNodeMenus, DataGraphic);
}

void QueryPointNode::init()
{
    MaskedVirudiModifierNode::init();
    addParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), calc::kDirty));
}

void QueryPointNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    calc::addParameterGroup(this, cache, layout, {PointParameter});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

void QueryPointNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                     GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    const GraphicMask points = input.converted(*graphic, PointComponent);
    // An index alone is not enough: it counts within one graphic, and id tells which graphic in
    // the hierarchy that is.
    unsigned int index = 0;
    GraphicId id;
    if (!points.firstSelected(&index, &id))
        return;
    const Graphic* found = nullptr;
    if (!graphic->graphicForGraphicId(id, &found) || !found)
        return;
    // A mask filled as "all" selects indices a graphic without points
    // lacks: such an index reads nothing.
    if (index >= found->points.size())
        return;
    // The position is written just as the found graphic stores it; no transform is applied here,
    // even when that graphic is a child.
    cache->setValue(PointParameter, QVariant::fromValue(found->points[index]));
}

} // namespace calc
} // namespace krel
