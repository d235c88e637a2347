/*
 * Sorts the selected points by one coordinate and rewrites that coordinate at even steps between
 * the smallest and the largest value. evaluateGraphic collects references to the stored points,
 * finds the extremes, sorts the references and writes through them. The point lists must therefore
 * keep their storage until the last write, and the graphics are recalculated only after it. The
 * converted point selection is the output.
 */
#include "plugins/shapes/edits/distribute_points_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace krel::shapes {

const QByteArray DistributePointsNode::IdType = QByteArrayLiteral("krel.plugin.node.distribute_points");

namespace {

constexpr ParameterRow DistributePointsSheet[] = {
    {DistributePointsNode::AxisParameter, common(CommonMode)},
};

} // namespace

DistributePointsNode::DistributePointsNode() : SheetModifierNode(IdType, DistributePointsSheet) {}

void DistributePointsNode::addOwnParameters()
{
    // The labels stand in the order of the Axis values, Horizontal 0 and Vertical 1.
    addParameter(new OptionParameter(
        AxisParameter,
        translatedOptions(IdType + ".axes", {QStringLiteral("Horizontal"), QStringLiteral("Vertical")}), Horizontal,
        ValueDirtyFlags));
}

void DistributePointsNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                           GraphicMask& output, const EvaluationContext&) const
{
    const GraphicMask points = input.converted(*graphic, PointComponent);
    const int axis = cache->integerValue(AxisParameter);
    // Any other axis value moves nothing, yet the recalculation and the output below still happen.
    if (axis == Horizontal || axis == Vertical) {
        auto coordinate = [axis](const point_d& p) { return axis == Horizontal ? p.x : p.y; };
        std::vector<PointData> entries;
        double smallest = std::numeric_limits<double>::max();
        double largest = -smallest;
        for (MaskComponentIterator<PointComponent> it(points, *graphic); it.valid; it.nextComponent()) {
            point_d& p = it.component();
            entries.push_back(PointData {p});
            // A NaN coordinate loses both comparisons, so it never becomes an extreme.
            smallest = std::min(smallest, coordinate(p));
            largest = std::max(largest, coordinate(p));
        }
        // A point that is no number sorts last, so the order stays a strict
        // one whatever the coordinates hold.
        std::sort(entries.begin(), entries.end(), [&coordinate](const PointData& a, const PointData& b) {
            const double u = coordinate(a.point.get());
            const double v = coordinate(b.point.get());
            if (std::isnan(u))
                return false;
            return std::isnan(v) || u < v;
        });
        // One point is both extremes and stays where it is.
        if (entries.size() >= 2) {
            const double last = double(entries.size() - 1);
            // For x values 0, 1 and 10, last is 2 and step is 5, so the points land on 0, 5 and
            // 10.
            const double step = (largest - smallest) / last;
            // Extremes near the ends of the doubles overflow the span
            // between them; the weighted form stays between them.
            const bool overflows = std::isfinite(largest) && std::isfinite(smallest) && !std::isfinite(step);
            // From -1.5e308 to 1.5e308 the difference is infinite, while the weighted form puts
            // the middle of three points at 0.
            for (std::size_t i = 0; i < entries.size(); ++i) {
                point_d& p = entries[i].point.get();
                const double f = double(i) / last;
                (axis == Horizontal ? p.x : p.y) =
                    overflows ? smallest * (1.0 - f) + largest * f : smallest + step * double(i);
            }
        }
    }
    // Other graphics holding selected points come first; the top one is recalculated once, after
    // them.
    forEachEntryGraphic(points, *graphic, [graphic](Graphic& g, const ComponentMask&) {
        if (&g != graphic)
            g.recalculate();
    });
    graphic->recalculate();
    output = points;
}

} // namespace krel::shapes
