/*
 * Reports the length and span count of one chosen segment and passes a copy of the input graphic
 * to the output port. evaluateValues makes the copy first, reads the figures from it, then hands
 * it to the cache. A missing input is treated as an empty graphic, so the output port gets a
 * graphic and both figures become 0.
 */
#include "plugins/calc/nodes/query_segment_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>

namespace krel {
namespace calc {

const QByteArray QuerySegmentNode::IdType = QByteArrayLiteral("krel.plugin.node.query_segment");

const ParameterRow QuerySegmentNodeRows[] = {
    {QuerySegmentNode::SelectedSegmentParameter, key("krel.plugin.node.query_segment.selected_segment"), 0, 0},
    {QuerySegmentNode::LengthParameter, key("krel.plugin.node.query_segment.length"), 0, 0},
    {QuerySegmentNode::PointCountParameter, key("krel.plugin.node.query_segment.point_count"), 0, 0},
};

QuerySegmentNode::QuerySegmentNode() : RowsGroupParameterNode(QuerySegmentNodeRows, IdType, 0) {}

NodeInformation QuerySegmentNode::info()
{
    return calc::nodeInfo(IdType, [] { return new QuerySegmentNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Query},
                          NodeInformation::CreateNodeMenus, DataGraphic);
}

void QuerySegmentNode::addOwnParameters()
{
    addOutputParameter(new DoubleParameter(LengthParameter, QVariant(0.0), calc::kDirty));
    addOutputParameter(new IntegerParameter(PointCountParameter, QVariant(0), calc::kDirty));
    auto* selected = new IntegerParameter(SelectedSegmentParameter, QVariant(0), calc::kDirty);
    // Segments are numbered from 0; there is no upper bound here because the number of segments is
    // known only during evaluation.
    selected->setMinimum(0);
    addParameter(selected);
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void QuerySegmentNode::evaluateValues(NodeCache* cache) const
{
    // A negative value turns into a very large unsigned number, which the clamp below maps to the
    // last segment.
    const auto selected = static_cast<unsigned int>(cache->integerValue(SelectedSegmentParameter));
    const auto* input = static_cast<const Graphic*>(cache->data(InputPort, 0));
    Graphic* output = input ? new Graphic(*input) : new Graphic();
    // Only the graphic's own segments count, not its children's.
    const std::vector<Segment>& segments = output->segments;
    // This branch also protects the clamp below, where size() - 1 would wrap around for an empty
    // vector.
    if (segments.empty()) {
        cache->setValue(LengthParameter, QVariant(0.0));
        cache->setValue(PointCountParameter, QVariant(0));
    } else {
        // A number past the end picks the last segment: 7 with 3 segments gives index 2.
        const std::size_t i = std::min<std::size_t>(selected, segments.size() - 1);
        cache->setValue(LengthParameter, QVariant(segments[i].length));
        cache->setValue(PointCountParameter, QVariant(int(segments[i].spanCount())));
    }
    // This comes last because segments refers into output, which is passed on to the cache here.
    cache->setData(OutputPort, output, true, 0);
}

} // namespace calc
} // namespace krel
