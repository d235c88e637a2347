#include "plugins/shapes/edits/weld_points_node.h"

#include "plugins/shapes/plugin/mask_component_iterator.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/double_parameter.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace krel::shapes {

const QByteArray WeldPointsNode::IdType = QByteArrayLiteral("krel.plugin.node.weld_points");

namespace {

constexpr ParameterRow WeldPointsSheet[] = {
    {WeldPointsNode::DistanceParameter, kindKey(".distance")},
};

} // namespace

WeldPointsNode::WeldPointsNode() : SheetModifierNode(IdType, WeldPointsSheet) {}

void WeldPointsNode::addOwnParameters()
{
    addParameter(DoubleParameter::createBoundedMin(DistanceParameter, 0.5, 0.0, ValueDirtyFlags));
}

namespace {

// Whether b lies strictly within the distance (squared: d2) of the leader a.
bool weldsWith(const WeldData& a, const WeldData& b, double d2)
{
    const double dx = b.position.x - a.position.x;
    const double dy = b.position.y - a.position.y;
    return dx * dx + dy * dy < d2;
}

void absorbInto(WeldData& a, WeldData& b)
{
    a.absorbed.push_back(b.pointIndex);
    a.positionSum.x += b.position.x;
    a.positionSum.y += b.position.y;
    b.welded = true;
}

// Every leader against every record, in list order.
void groupByComparingAll(std::vector<WeldData>& records, double d2)
{
    for (WeldData& a : records) {
        if (a.welded)
            continue;
        for (WeldData& b : records)
            if (!b.welded && b.pointIndex != a.pointIndex && weldsWith(a, b, d2))
                absorbInto(a, b);
    }
}

} // namespace

void WeldPointsNode::group(std::vector<WeldData>& records, double distance)
{
    const double d2 = distance * distance;
    // Nothing lies strictly closer than a zero distance.
    if (!(d2 > 0.0))
        return;
    // Beyond these sizes the cells are not worth their arithmetic: an
    // unbounded distance, or cells numbered past what 64 bits hold exactly.
    constexpr double cellLimit = 1e15;
    bool plain = !std::isfinite(d2) || records.size() < 64;
    struct Cell
    {
        std::int64_t x;
        std::int64_t y;
        std::size_t record;
    };
    std::vector<Cell> cells;
    if (!plain) {
        cells.reserve(records.size());
        for (std::size_t i = 0; i < records.size() && !plain; ++i) {
            const point_d& p = records[i].position;
            // A point that is no finite position is never closer than a
            // finite distance to anything: it stays out of the cells.
            if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            const double cx = std::floor(p.x / distance);
            const double cy = std::floor(p.y / distance);
            if (!(std::fabs(cx) < cellLimit && std::fabs(cy) < cellLimit))
                plain = true;
            else
                cells.push_back({std::int64_t(cx), std::int64_t(cy), i});
        }
    }
    if (plain) {
        groupByComparingAll(records, d2);
        return;
    }

    // Cells the size of the distance: a record within the distance of a
    // leader lies in the leader's cell or a neighbour. Two rings are
    // searched, so a cell number rounded across a border by the division
    // still finds it; the exact comparison decides.
    auto byCell = [](const Cell& a, const Cell& b) {
        return a.x != b.x ? a.x < b.x : (a.y != b.y ? a.y < b.y : a.record < b.record);
    };
    std::sort(cells.begin(), cells.end(), byCell);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < records.size(); ++i) {
        WeldData& a = records[i];
        const point_d& p = a.position;
        if (a.welded || !std::isfinite(p.x) || !std::isfinite(p.y))
            continue;
        const auto cx = std::int64_t(std::floor(p.x / distance));
        const auto cy = std::int64_t(std::floor(p.y / distance));
        found.clear();
        for (std::int64_t x = cx - 2; x <= cx + 2; ++x) {
            const auto from = std::lower_bound(cells.begin(), cells.end(), Cell {x, cy - 2, 0}, byCell);
            for (auto it = from; it != cells.end() && it->x == x && it->y <= cy + 2; ++it) {
                WeldData& b = records[it->record];
                if (!b.welded && b.pointIndex != a.pointIndex && weldsWith(a, b, d2))
                    found.push_back(it->record);
            }
        }
        // The leader takes its records in list order, as a full pass would.
        std::sort(found.begin(), found.end());
        for (std::size_t r : found)
            absorbInto(a, records[r]);
    }
}

void WeldPointsNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                     GraphicMask& output, const EvaluationContext&) const
{
    const GraphicMask points = input.converted(*graphic, PointComponent);
    output.clear();
    const double distance = cache->doubleValue(DistanceParameter);
    std::vector<WeldData> records;
    walkSelection<PointComponent>(
        points, *graphic,
        [&records](Graphic& g, std::uint32_t i) {
            WeldData r;
            r.position = g.points[i];
            r.positionSum = r.position;
            r.pointIndex = i;
            records.push_back(std::move(r));
        },
        [&](Graphic& g) {
            group(records, distance);
            std::vector<std::pair<std::uint32_t, std::uint32_t>> replaced;
            std::vector<unsigned int> removed;
            for (WeldData& a : records) {
                if (a.absorbed.empty())
                    continue;
                const double k = double(a.absorbed.size()) + 1.0;
                point_d centroid(a.positionSum.x / k, a.positionSum.y / k);
                // Points near the ends of the doubles overflow their sum:
                // their centroid is then summed in parts.
                if (!std::isfinite(centroid.x) || !std::isfinite(centroid.y)) {
                    centroid = point_d(g.points[a.pointIndex].x / k, g.points[a.pointIndex].y / k);
                    for (std::uint32_t r : a.absorbed) {
                        centroid.x += g.points[r].x / k;
                        centroid.y += g.points[r].y / k;
                    }
                }
                for (std::uint32_t r : a.absorbed) {
                    replaced.emplace_back(r, a.pointIndex);
                    removed.push_back(r);
                }
                g.replacePoints(replaced);
                replaced.clear();
                g.points[a.pointIndex] = centroid;
            }
            for (const WeldData& r : records)
                g.splitSegmentsAtPoint(r.pointIndex);
            std::sort(removed.begin(), removed.end());
            g.removePoints(removed);
            g.optimizeSegments();
            g.recalculate();
            records.clear();
        });
    graphic->rebuildBounds(true);
}

} // namespace krel::shapes
