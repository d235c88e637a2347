/*
 * Reads and writes a perspective deform's corners through a table of parameter ids, so the same
 * steps serve any kind that fills in such a table. Corners travel as points wrapped in QVariant,
 * and neighbouring corners sit at neighbouring ids. The reset derives the quad from the stored
 * rectangle, the fit writes the rectangle alone, and the seed writes both from one box. A caller
 * that wants the quad to follow a fit therefore has to reset it afterwards.
 */
#include "studio/nodes/perspective_corners.h"

#include "studio/core/core.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/node.h"

#include <QVariant>

#include <algorithm>

namespace krel {

namespace {

QVariant perspectiveCorner(double x, double y) { return QVariant::fromValue(point_d(x, y)); }

// A stored point; anything else reads as the origin.
point_d perspectiveStoredCorner(const QVariant& value)
{
    return value.canConvert<point_d>() ? value.value<point_d>() : point_d(0.0, 0.0);
}

void setPerspectiveTarget(Node* node, unsigned int targetA, const point_d& lo, const point_d& hi)
{
    // With lo (0, 0) and hi (10, 5) this stores (0, 0), (10, 0), (10, 5), (0, 5).
    node->setParameterValue(targetA, perspectiveCorner(lo.x, lo.y));
    node->setParameterValue(targetA + 1, perspectiveCorner(hi.x, lo.y));
    node->setParameterValue(targetA + 2, perspectiveCorner(hi.x, hi.y));
    node->setParameterValue(targetA + 3, perspectiveCorner(lo.x, hi.y));
}

} // namespace

void resetPerspectiveTarget(Node* node, const PerspectiveParameterIds& ids)
{
    const point_d a = perspectiveStoredCorner(node->parameterValue(ids.sourceA));
    const point_d b = perspectiveStoredCorner(node->parameterValue(ids.sourceA + 1));
    // The source corners may lie on either diagonal: (10, 0) and (0, 5) still give lo (0, 0) and
    // hi (10, 5).
    setPerspectiveTarget(node, ids.targetA, point_d(std::min(a.x, b.x), std::min(a.y, b.y)),
                         point_d(std::max(a.x, b.x), std::max(a.y, b.y)));
}

bool fitPerspectiveSource(Node* node, const PerspectiveParameterIds& ids)
{
    CacheManager* caches = core::cacheManager();
    // Null covers a missing manager, a missing cache and a cache of another kind alike.
    auto* cache = caches ? dynamic_cast<SceneNodeCache*>(caches->cacheForNode(node, true, true)) : nullptr;
    if (!cache)
        return false;
    const bounds_d global = cache->globalBounds(1);
    // A cache without bounds yet would give the empty box's extremes.
    if (!global.isValid())
        return false;
    node->setParameterValue(ids.sourceA, perspectiveCorner(global.x1, global.y1));
    node->setParameterValue(ids.sourceA + 1, perspectiveCorner(global.x2, global.y2));
    return true;
}

void seedPerspective(Node* node, const PerspectiveParameterIds& ids, const bounds_d& box)
{
    node->setParameterValue(ids.sourceA, perspectiveCorner(box.x1, box.y1));
    node->setParameterValue(ids.sourceA + 1, perspectiveCorner(box.x2, box.y2));
    setPerspectiveTarget(node, ids.targetA, point_d(box.x1, box.y1), point_d(box.x2, box.y2));
}

} // namespace krel
