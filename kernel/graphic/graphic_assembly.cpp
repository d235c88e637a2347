#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <vector>

namespace krel {

namespace graphic_assembly {

std::atomic<int> forcedRoute {0};

// The containment test of the hole search.
bool within(const bounds_d& inner, const bounds_d& outer)
{
    return inner.x1 >= outer.x1 && inner.x2 <= outer.x2 && inner.y1 >= outer.y1 && inner.y2 <= outer.y2;
}

// The closed paths a piece offers the hole search (those of one winding
// with bounds), found there as the search finds them.
struct PieceBoxes {
    std::size_t first = 0; // into the list of boxes
    std::size_t count = 0;
    bounds_d all;
};

// Whether a box of one piece lies within a box of another: the hole search
// over the whole would then weigh the two against each other, which neither
// piece's own search did. Pieces are swept by their left edge, each weighed
// only against the pieces still open there; past a budget of pairs (glyphs
// stacked on one another) the answer is yes, and the caller traces.
bool boxesMeetAcrossPieces(const std::vector<PieceBoxes>& pieces, const std::vector<bounds_d>& boxes)
{
    std::vector<std::size_t> order;
    order.reserve(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i)
        if (pieces[i].count > 0)
            order.push_back(i);
    const auto left = [&](std::size_t a, std::size_t b) {
        return pieces[a].all.x1 < pieces[b].all.x1 || (pieces[a].all.x1 == pieces[b].all.x1 && a < b);
    };
    if (!std::is_sorted(order.begin(), order.end(), left))
        std::sort(order.begin(), order.end(), left);
    const std::size_t budget = 64 * order.size() + 1024;
    std::size_t spent = 0;
    std::vector<std::size_t> open;
    for (std::size_t p : order) {
        const PieceBoxes& piece = pieces[p];
        std::size_t kept = 0;
        for (std::size_t q : open) {
            const PieceBoxes& other = pieces[q];
            if (other.all.x2 < piece.all.x1)
                continue; // closed before this piece and every later one
            open[kept++] = q;
            if (++spent > budget)
                return true;
            if (other.all.y2 < piece.all.y1 || piece.all.y2 < other.all.y1)
                continue;
            for (std::size_t a = piece.first; a < piece.first + piece.count; ++a) {
                for (std::size_t b = other.first; b < other.first + other.count; ++b) {
                    if (++spent > budget)
                        return true;
                    if (within(boxes[a], boxes[b]) || within(boxes[b], boxes[a]))
                        return true;
                }
            }
        }
        open.resize(kept);
        open.push_back(p);
    }
    return false;
}

// What `assemble` stands for, done plainly.
void appendPlainly(Graphic& into, const std::vector<Graphic::AssemblyPiece>& pieces)
{
    for (const Graphic::AssemblyPiece& piece : pieces) {
        if (!piece.graphic)
            continue;
        const Graphic& g = *piece.graphic;
        const std::uint32_t offset = std::uint32_t(into.points.size());
        const SharedList<point_d>& from = g.points;
        const std::size_t count = from.size() - (piece.dropLastPoint && !from.empty() ? 1 : 0);
        for (std::size_t i = 0; i < count; ++i) {
            point_d p = from[i];
            movePoint(p, piece.dx, piece.dy);
            into.points.push_back(p);
        }
        for (const Segment& s : g.segments) {
            Segment copy = s;
            for (Span& sp : copy.spans) {
                sp.startPoint += offset;
                sp.endPoint += offset;
                movePoint(sp.startPosition, piece.dx, piece.dy);
                movePoint(sp.endPosition, piece.dx, piece.dy);
                moveBounds(sp.bounds, piece.dx, piece.dy);
            }
            moveBounds(copy.bounds, piece.dx, piece.dy);
            into.addSegment(std::move(copy));
        }
    }
    into.recalculate(std::vector<bool>(std::size_t(into.spanCount), true));
}

} // namespace graphic_assembly

void forceAssemblyRoute(int route)
{
    graphic_assembly::forcedRoute.store(route, std::memory_order_relaxed);
}

Graphic::Assembly Graphic::assemble(const std::vector<AssemblyPiece>& pieces)
{
    using namespace graphic_assembly;
    if (!points.empty() || !segments.empty() || !children.empty())
        return Assembly::Refused;
    const int route = forcedRoute.load(std::memory_order_relaxed);
    if (route == 1) {
        appendPlainly(*this, pieces);
        return Assembly::Traced;
    }
    std::size_t pointTotal = 0;
    std::size_t segmentTotal = 0;
    std::size_t pathTotal = 0;
    for (const AssemblyPiece& piece : pieces) {
        if (!piece.graphic)
            continue;
        pointTotal += piece.graphic->points.size();
        segmentTotal += piece.graphic->segments.size();
        pathTotal += piece.graphic->paths.size();
    }
    std::vector<point_d>& own = points.edit();
    own.reserve(pointTotal);
    segments.reserve(segmentTotal);

    // Points and segments, measured as `recalculate` measures spans marked
    // measured: positions read from the points, bounds and lengths kept,
    // each segment's bounds and length gathered from its spans.
    bool apart = true; // every span names a point its own piece keeps
    selfBounds.reset();
    std::uint64_t total = 0;
    for (const AssemblyPiece& piece : pieces) {
        if (!piece.graphic)
            continue;
        const Graphic& g = *piece.graphic;
        const double dx = piece.dx;
        const double dy = piece.dy;
        const std::uint32_t offset = std::uint32_t(own.size());
        const SharedList<point_d>& from = g.points;
        const std::size_t count = from.size() - (piece.dropLastPoint && !from.empty() ? 1 : 0);
        // Coordinate by coordinate, as `movePoint` moves them: a point
        // built on the stack and read back whole waits on its two halves.
        const point_d* source = from.data();
        if (dx == 0.0 && dy == 0.0) {
            own.insert(own.end(), source, source + count);
        } else {
            const bool moveX = dx != 0.0;
            const bool moveY = dy != 0.0;
            for (std::size_t i = 0; i < count; ++i) {
                const point_d& q = source[i];
                own.emplace_back(moveX ? q.x + dx : q.x, moveY ? q.y + dy : q.y);
            }
        }
        for (const Segment& s : g.segments) {
            // Every field but the origin is worked out below; the spans are
            // written into a list of their own from the start (a copy of the
            // piece's, shared, would only be given up again).
            segments.emplace_back(this, std::uint32_t(segments.size()));
            Segment& copy = segments.back();
            copy.origin = s.origin;
            const Segment::SpanList& source = s.spans;
            Segment::SpanList spans = Segment::SpanList::withRoom(source.size());
            std::vector<Span>& spanList = spans.edit();
            copy.setStartIndex(std::uint32_t(total));
            copy.lowestPoint = NoIndex;
            copy.highestPoint = 0;
            copy.length = 0.0;
            copy.bounds.reset();
            for (const Span& sp : source) {
                // Read from the source: the copy is still being written.
                const std::uint32_t a = sp.startPoint;
                const std::uint32_t b = sp.endPoint;
                bounds_d box = sp.bounds;
                moveBounds(box, dx, dy);
                spanList.push_back(sp);
                Span& c = spanList.back();
                if (a < count && b < count) {
                    c.startPosition = own[offset + a];
                    c.endPosition = own[offset + b];
                } else {
                    // Measured again below, from the points as they end up.
                    apart = false;
                    movePoint(c.startPosition, dx, dy);
                    movePoint(c.endPosition, dx, dy);
                }
                c.startPoint = a + offset;
                c.endPoint = b + offset;
                c.bounds = box;
                c.globalIndex = sp.index + copy.startIndex();
                copy.lowestPoint = std::min({copy.lowestPoint, a + offset, b + offset});
                copy.highestPoint = std::max({copy.highestPoint, a + offset, b + offset});
                copy.length += sp.length;
                copy.bounds.include(box);
            }
            copy.spans = std::move(spans);
            selfBounds.include(copy.bounds);
            total += source.size();
        }
    }
    spanCount = total;
    if (!apart) {
        recalculate(std::vector<bool>(std::size_t(total), true));
        return Assembly::Traced;
    }
    for (const point_d& p : own)
        selfBounds.include(p);
    if (m_activePointIndex >= own.size())
        m_activePointIndex = NoIndex;
    bounds = selfBounds;

    // The pieces' paths, numbered on; and what the hole search would weigh.
    paths.clear();
    compoundPaths.clear();
    paths.reserve(pathTotal);
    std::vector<PieceBoxes> pieceBoxes;
    std::vector<bounds_d> boxes;
    pieceBoxes.reserve(pieces.size());
    boxes.reserve(pathTotal);
    bool junctions = false;
    bool traced = true; // every path entry names a segment of its own piece
    std::uint32_t segmentOffset = 0;
    for (const AssemblyPiece& piece : pieces) {
        if (!piece.graphic)
            continue;
        const Graphic& g = *piece.graphic;
        junctions = junctions || (g.flags & HasJunctions);
        PieceBoxes found;
        found.first = boxes.size();
        const std::size_t segmentCount = g.segments.size();
        for (const Path& p : g.paths) {
            paths.push_back(p);
            Path& copy = paths.back();
            copy.graphic = this;
            copy.index = std::int32_t(paths.size() - 1);
            // The entries are renumbered into a list of their own from the
            // start, in a block this thread kept where it has one (the
            // piece's list, shared, would only be copied and given up).
            const SharedList<PathSegment>& source = p.segments;
            if (!source.empty()) {
                SharedList<PathSegment> entries = SharedList<PathSegment>::withRoom(source.size());
                std::vector<PathSegment>& list = entries.edit();
                for (const PathSegment& e : source) {
                    if (e.segment >= segmentCount)
                        traced = false;
                    list.push_back(e);
                    list.back().segment += segmentOffset;
                }
                copy.segments = std::move(entries);
            }
            moveBounds(copy.bounds, piece.dx, piece.dy);
            if (copy.orientation && copy.bounds.isValid()) {
                boxes.push_back(copy.bounds);
                found.all.include(copy.bounds);
                ++found.count;
            }
        }
        pieceBoxes.push_back(found);
        segmentOffset += std::uint32_t(segmentCount);
    }
    if (!traced || (route != 2 && boxesMeetAcrossPieces(pieceBoxes, boxes))) {
        rebuildPaths();
        for (const auto& v : variables)
            v->resize(variableCount(v->component));
        return Assembly::Traced;
    }

    // As the hole search leaves them: the paths of the other winding make
    // the exterior and come first among the fill paths, then the closed
    // paths no other took as a hole, each with the holes it took.
    if (junctions)
        flags |= HasJunctions;
    else
        flags &= ~std::uint32_t(HasJunctions);
    flags &= ~std::uint32_t(HasHoles);
    exterior = defaultPath;
    exterior.graphic = this;
    exterior.segments.clear();
    std::size_t exteriorEntries = 0;
    for (const Path& p : paths)
        if (!p.orientation)
            exteriorEntries += p.segments.size();
    exterior.segments.reserve(exteriorEntries);
    compoundPaths.reserve(paths.size());
    for (const Path& p : paths) {
        if (!p.orientation) {
            exterior.mergePath(p);
            compoundPaths.push_back(p);
        }
    }
    for (const Path& p : paths) {
        if (p.merged)
            flags |= HasHoles;
        else if (p.orientation)
            compoundPaths.push_back(p);
    }
    for (const auto& v : variables)
        v->resize(variableCount(v->component));
    return Assembly::FromPieces;
}

} // namespace krel
