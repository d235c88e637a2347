#include "kernel/editing/graphic_welder.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>

namespace krel {

void GraphicWelder::addTargets(std::uint32_t first, std::uint32_t second)
{
    WeldTarget t;
    t.firstIndex = first;
    t.secondIndex = second;
    targets.push_back(t);
}

void GraphicWelder::weld()
{
    if (targets.empty() || !m_graphic)
        return;
    Graphic& g = *m_graphic;
    const std::size_t n = g.points.size();
    std::vector<unsigned int> removal;
    for (WeldTarget& t : targets) {
        // A point paired with itself has nothing to weld; removing it
        // would lose the point and its spans.
        if (t.firstIndex >= n || t.secondIndex >= n || t.firstIndex == t.secondIndex)
            continue;
        const point_d a = g.points[t.firstIndex];
        const point_d b = g.points[t.secondIndex];
        t.firstPosition = a;
        t.secondPosition = b;
        t.weldedPosition = point_d((a.x + b.x) * 0.5, (a.y + b.y) * 0.5);
        g.points[t.firstIndex] = t.weldedPosition;
        g.replacePoint(t.secondIndex, t.firstIndex);
        removal.push_back(t.secondIndex);
    }
    std::sort(removal.begin(), removal.end());
    // A second index listed twice is removed once; removing it again would
    // take an unrelated point.
    removal.erase(std::unique(removal.begin(), removal.end()), removal.end());
    g.removePoints(removal);
    g.optimizeSegments();
    g.recalculate();
}

} // namespace krel
