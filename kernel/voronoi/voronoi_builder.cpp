#include "kernel/voronoi/voronoi_builder.h"

#include "kernel/geometry/kernel_logging.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/path_iterators.h"
#include "kernel/voronoi/flat_key_table.h"
#include "kernel/voronoi/point_finder.h"
#include "kernel/voronoi/voronoi_diagram.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdint>

namespace krel {

namespace {

constexpr unsigned kMaxRelax = 10;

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
        qCWarning(lcVoronoi, "Boundary Virudi is not valid.");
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

    // Edge ends are matched to the graphic's points within 0.1, so corners
    // of neighbouring cells (and points the graphic already had) are shared;
    // an edge is skipped when a span already joins its two points either way.
    std::size_t existing = 0;
    for (const Segment& s : graphic->segments)
        existing += s.spans.size();
    FlatKeyTable joined;
    joined.reserve(existing + diagram.edges().size());
    bool added = false;
    for (const Segment& s : graphic->segments)
        for (const Span& span : s.spans)
            joined.insert(pairKey(span.startPoint, span.endPoint), 0, added);

    // Neighbouring cells share their corners: fewer new points than edges.
    PointFinder finder(*graphic, diagram.edges().size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> drawn;
    drawn.reserve(diagram.edges().size());
    for (const VoronoiEdge& edge : diagram.edges()) {
        if (edge.pos[0] == edge.pos[1])
            continue;
        const std::uint32_t a = finder.findOrInsert(edge.pos[0]);
        const std::uint32_t b = finder.findOrInsert(edge.pos[1]);
        if (a == b)
            continue;
        joined.insert(pairKey(a, b), 0, added);
        if (!added)
            continue;
        drawn.emplace_back(a, b);
    }

    // Each edge is a segment of one span. A graphic whose segments are all
    // that short has no point in the middle of a segment, so nothing is
    // split at the edge ends: the segments are appended directly, as the
    // builder would leave them, without its search through every segment at
    // every move. Longer segments go through the builder, which splits them.
    const bool onlyShortSegments = std::all_of(graphic->segments.begin(), graphic->segments.end(),
                                               [](const Segment& s) { return s.spans.size() < 2; });
    if (!onlyShortSegments) {
        GraphicBuilder builder(graphic);
        for (const auto& [a, b] : drawn) {
            builder.moveToIndex(a);
            builder.lineToIndex(b, 1);
        }
        builder.endGraphic();
        return graphic;
    }
    if (!drawn.empty()) {
        graphic->reindexSpans();
        graphic->segments.reserve(graphic->segments.size() + drawn.size());
        for (const auto& [a, b] : drawn) {
            Segment segment(graphic);
            Span& span = segment.createSpan(a, Span::Line);
            span.endPoint = b;
            span.startPosition = graphic->points[a];
            span.endPosition = graphic->points[b];
            graphic->addSegment(std::move(segment));
        }
        graphic->setActivePointIndex(drawn.back().first);
    }
    graphic->recalculate();
    return graphic;
}

} // namespace krel
