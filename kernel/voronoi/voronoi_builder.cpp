#include "kernel/voronoi/voronoi_builder.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path_iterators.h"
#include "kernel/voronoi/voronoi_diagram.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace krel {

namespace {

constexpr unsigned kMaxRelax = 10;

struct PositionHash {
    std::size_t operator()(const std::pair<double, double>& p) const
    {
        const std::size_t a = std::hash<double>()(p.first);
        const std::size_t b = std::hash<double>()(p.second);
        return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
};

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
    if (a > b)
        std::swap(a, b);
    return (std::uint64_t(a) << 32) | b;
}

} // namespace

void VoronoiBuilder::addBoundingPath(const Path& path)
{
    for (PathPointIterator it(path); it.valid; it.next())
        boundary.push_back(it.position);
}

void VoronoiBuilder::addPoints(const std::vector<point_d>& points)
{
    seeds = points;
}

void VoronoiBuilder::setRelax(unsigned count)
{
    relaxCount = std::min(count, kMaxRelax);
}

Graphic* VoronoiBuilder::generate(Graphic* graphic)
{
    if (!graphic)
        graphic = new Graphic();
    if (boundary.size() < 3) {
        qWarning("Boundary Virudi is not valid.");
        return graphic;
    }

    std::vector<point_d> working = seeds;
    VoronoiDiagram diagram;
    for (unsigned pass = 0; pass < relaxCount; ++pass) {
        if (!diagram.generate(working, boundary))
            break;
        for (const VoronoiSite& site : diagram.sites()) {
            point_d sum = site.p;
            for (const VoronoiHalfEdge& h : site.edges)
                sum += h.pos[0];
            working[std::size_t(site.index)] = sum / double(site.edges.size() + 1);
        }
    }
    diagram.generate(working, boundary);

    // Points are found by exact position (the diagram gives shared corners
    // identical coordinates); an edge is skipped when a span already joins
    // its two points either way.
    std::unordered_map<std::pair<double, double>, std::uint32_t, PositionHash> pointAt;
    for (std::size_t i = 0; i < graphic->points.size(); ++i)
        pointAt.emplace(std::make_pair(graphic->points[i].x, graphic->points[i].y), std::uint32_t(i));
    auto findOrInsert = [&](const point_d& p) {
        const auto [it, added] = pointAt.emplace(std::make_pair(p.x, p.y), std::uint32_t(graphic->points.size()));
        if (added)
            graphic->addPoint(p);
        return it->second;
    };
    std::unordered_set<std::uint64_t> joined;
    for (const Span& span : graphic->spans())
        joined.insert(pairKey(span.startPoint, span.endPoint));

    graphic->points.reserve(graphic->points.size() + diagram.edges().size());
    graphic->segments.reserve(graphic->segments.size() + diagram.edges().size());
    for (const VoronoiEdge& edge : diagram.edges()) {
        if (edge.pos[0] == edge.pos[1])
            continue;
        const std::uint32_t a = findOrInsert(edge.pos[0]);
        const std::uint32_t b = findOrInsert(edge.pos[1]);
        if (a == b || !joined.insert(pairKey(a, b)).second)
            continue;
        std::vector<Span> spans;
        spans.emplace_back(0u, a, b, graphic->points[a], graphic->points[b]);
        graphic->createSegment(spans);
    }
    graphic->recalculate();
    return graphic;
}

} // namespace krel
