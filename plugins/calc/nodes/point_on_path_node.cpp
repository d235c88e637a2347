/*
 * Reads a point and its tangent off one path of the incoming graphic and publishes them as
 * parameter values. evaluateGraphic turns the input mask into a path mask, selectedPath finds the
 * path with the wanted number in it, and GraphicsUtilities::pointOnPath supplies the position and
 * direction at the wanted location. The graphic itself is only read. When no path is found, the
 * three results are not written at all.
 */
#include "plugins/calc/nodes/point_on_path_node.h"

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/point_d_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/graphics_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace krel {
namespace calc {

const QByteArray PointOnPathNode::IdType = QByteArrayLiteral("krel.plugin.node.point_on_path");

const ParameterRow PointOnPathNodeRows[] = {
    {PointOnPathNode::PointParameter, common(3), kLengthUnits, ReadOnly},
    {PointOnPathNode::TangentAngleParameter, plain("Tangent Angle"), kAngleUnits, ReadOnly},
    {PointOnPathNode::TangentParameter, plain("Tangent"), 0, ReadOnly},
    {PointOnPathNode::PathNumberParameter, plain("Path Number"), 0, 0},
    {PointOnPathNode::LocationParameter, plain("Location"), kPercentUnits, 0},
};

PointOnPathNode::PointOnPathNode() : WithParameterRows(PointOnPathNodeRows, IdType, 0x1000) {}

NodeInformation PointOnPathNode::info()
{
    return calc::nodeInfo(IdType, [] { return new PointOnPathNode(); },
                          {NodeInformation::NodeCategoryIds::Parameter, NodeInformation::NodeCategoryIds::Virudi},
                          NodeInformation::CreateNodeMenus, DataGraphic);
}

void PointOnPathNode::init()
{
    MaskedVirudiModifierNode::init();
    addParameter(new PointDParameter(PointParameter, point_d(0.0, 0.0), calc::kDirty));
    addParameter(new PointDParameter(TangentParameter, point_d(0.0, 0.0), calc::kDirty));
    addParameter(new DoubleParameter(TangentAngleParameter, QVariant(0.0), calc::kDirty));
    // The lower bound of 0 suits selectedPath, which counts from 0 in an unsigned type.
    addParameter(IntegerParameter::createBoundedMin(PathNumberParameter, QVariant(0), 0, calc::kDirty));
    addParameter(DoubleParameter::createBounded(LocationParameter, QVariant(0.0), 0.0, 100.0, calc::kDirty));
    // Driven, so each gets an output port only.
    exposeParameter(PointParameter);
    exposeParameter(TangentParameter);
    exposeParameter(TangentAngleParameter);
}

void PointOnPathNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The node's own group is added before the parameters of the base class, with the two inputs
    // ahead of the three results.
    calc::addParameterGroup(
        this, cache, layout,
        {LocationParameter, PathNumberParameter, PointParameter, TangentParameter, TangentAngleParameter});
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
}

// The returned pointer refers into a graphic's own paths vector: the caller does not own it, and
// it stays valid only while that vector is unchanged.
const Path* PointOnPathNode::selectedPath(Graphic& root, const GraphicMask& paths, std::uint64_t n)
{
    if (paths.filled) {
        for (const GraphicHierarchyIterator::Entry& entry : GraphicHierarchyIterator(root)) {
            const std::vector<Path>& own = entry.graphic->paths;
            if (n < own.size())
                return &own[std::size_t(n)];
            // n becomes the number still to skip. With 2 paths in the first graphic and 3 in the
            // second, n = 3 turns into 1 and picks the second graphic's path 1. The test above
            // ensures n is at least the size, so the subtraction cannot wrap.
            n -= own.size();
        }
        return nullptr;
    }
    // Counted by ranges, not by index: a range may reach far past the
    // graphic's paths.
    for (const ComponentMask& entry : paths.masks) {
        Graphic* graphic = nullptr;
        if (!root.graphicForGraphicId(entry.graphicId, &graphic) || !graphic)
            return nullptr;
        const std::uint64_t count = graphic->paths.size();
        for (const ComponentMask::MaskBlock& block : entry.blocks) {
            // Leaving the loop instead of skipping one block relies on the blocks being in
            // ascending order. It also covers a graphic without paths: count is 0, so count - 1
            // below is never reached and cannot wrap.
            if (block.first >= count)
                break;
            // The range is inclusive at both ends and is cut at the last existing path. A block
            // 1..4 on a graphic with 3 paths becomes 1..2, size 2: n = 1 picks path 2, while n = 2
            // goes on to the next block as 0.
            const std::uint64_t last = std::min<std::uint64_t>(block.last, count - 1);
            const std::uint64_t size = last - block.first + 1;
            if (n < size)
                return &graphic->paths[std::size_t(block.first + n)];
            n -= size;
        }
    }
    return nullptr;
}

void PointOnPathNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                      GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    GraphicMask paths = input.converted(*graphic, PathComponent);
    paths.fillIfEmpty(graphic, true);
    const int number = cache->integerValue(PathNumberParameter);
    // A negative number would become a huge index in the unsigned conversion below.
    if (number < 0)
        return;
    const Path* path = selectedPath(*graphic, paths, std::uint64_t(number));
    if (!path)
        return;
    point_d point(0.0, 0.0);
    vector_d vector(0.0, 0.0);
    // Location is a percentage, while pointOnPath is given a fraction: 25 becomes 0.25.
    GraphicsUtilities::pointOnPath(*path, cache->doubleValue(LocationParameter) / 100.0, &point, &vector);
    cache->setValue(PointParameter, QVariant::fromValue(point));
    cache->setValue(TangentParameter, QVariant::fromValue(point_d(vector.x, vector.y)));
    // std::atan2 takes y first and covers the full circle, giving -180 to 180 degrees: the vector
    // (0, 1) gives 90 and (-1, 0) gives 180. A zero vector gives an angle on the x axis rather
    // than an error.
    cache->setValue(TangentAngleParameter, QVariant(std::atan2(vector.y, vector.x) * 180.0 / 3.141592653589793));
}

} // namespace calc
} // namespace krel
