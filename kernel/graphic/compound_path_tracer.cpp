#include "kernel/graphic/compound_path_tracer.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>

namespace krel {

CompoundPathTracer::CompoundPathTracer(Graphic* g, std::vector<Path>& out)
    : graphic(g)
    , paths(out)
{
    if (!graphic)
        return;
    const std::size_t pointCount = graphic->points.size();
    strokes.resize(pointCount);
    // Each list is made as long as it will be at once: a graphic of a
    // hundred thousand short segments otherwise grows as many lists an
    // entry at a time.
    {
        std::vector<std::uint32_t> ends(pointCount, 0);
        for (const Segment& seg : graphic->segments) {
            if (seg.spans.empty())
                continue;
            const std::uint32_t s = seg.first().startPoint;
            const std::uint32_t t = seg.last().endPoint;
            if (s < pointCount && t < pointCount) {
                ++ends[s];
                ++ends[t];
            }
        }
        for (std::size_t i = 0; i < pointCount; ++i)
            if (ends[i])
                strokes[i].reserve(ends[i]);
    }
    std::int32_t e = 1;
    for (Segment& seg : graphic->segments) {
        if (seg.spans.empty())
            continue;
        const std::uint32_t s = seg.first().startPoint;
        const std::uint32_t t = seg.last().endPoint;
        // Ends outside the point list would name no node of the graph.
        if (s >= pointCount || t >= pointCount)
            continue;
        SegmentStrokeData a;
        a.segment = &seg;
        a.otherPoint = t;
        const point_d qa = seg.first().pointAtPercent(0.25);
        a.direction = vector_d(graphic->points[s].x - qa.x, graphic->points[s].y - qa.y);
        a.angle = std::atan2(a.direction.y, a.direction.x);
        a.id = e + 1;
        a.twin = e + 2;
        a.reversed = false;
        strokes[s].push_back(a);

        SegmentStrokeData b;
        b.segment = &seg;
        b.otherPoint = s;
        const point_d qb = seg.last().pointAtPercent(0.75);
        b.direction = vector_d(graphic->points[t].x - qb.x, graphic->points[t].y - qb.y);
        b.angle = std::atan2(b.direction.y, b.direction.x);
        b.id = e + 2;
        b.twin = e + 1;
        b.reversed = true;
        strokes[t].push_back(b);
        e += 2;
    }
    for (auto& list : strokes) {
        if (list.size() > 2) {
            compound = true;
            std::stable_sort(list.begin(), list.end(),
                             [](const SegmentStrokeData& x, const SegmentStrokeData& y) { return x.angle < y.angle; });
        }
    }
    for (auto& list : strokes) {
        for (SegmentStrokeData& s : list) {
            if (s.visited)
                continue;
            paths.emplace_back(graphic);
            currentPath = &paths.back();
            followPath(s);
        }
    }
}

SegmentStrokeData& CompoundPathTracer::nextStroke(SegmentStrokeData& l, bool* deadEnd)
{
    if (l.otherPoint >= strokes.size())
        return l;
    std::vector<SegmentStrokeData>& list = strokes[l.otherPoint];
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id != l.twin)
            continue;
        if (list.size() == 1) {
            if (deadEnd)
                *deadEnd = true;
            return list[i];
        }
        if (deadEnd)
            *deadEnd = false;
        return list[(i + 1) % list.size()];
    }
    return l;
}

void CompoundPathTracer::followPath(SegmentStrokeData& start)
{
    SegmentStrokeData* l = &start;
    // Every record is marked when walked, so the walk ends after at most
    // one step per record.
    for (;;) {
        bool deadEnd = false;
        SegmentStrokeData& n = nextStroke(*l, &deadEnd);
        l->visited = true;
        if (currentPath)
            currentPath->addIndex(l->segment->index, l->reversed, false);
        if (n.visited)
            break;
        l = &n;
    }
}

} // namespace krel
