// The graphic record: the whole graphic with its children, material,
// editing state, variables and masks. A vector-graphic file is exactly one
// such record.

#include "kernel/graphic/graphic.h"

#include "kernel/geometry/packed_reads.h"
#include "kernel/geometry/same_bits.h"
#include "kernel/geometry/stream_utils.h"

#include <QIODevice>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace krel {

namespace {

constexpr qint16 GraphicRecordVersion = 2;

void readTransform(QDataStream& s, trans_affine& m)
{
    trans_affine r;
    PackedReads(s, 6 * 8) >> r.sx >> r.sy >> r.shx >> r.shy >> r.tx >> r.ty;
    if (s.status() == QDataStream::Ok)
        m = r;
}

void writeBounds(QDataStream& s, const bounds_d& b)
{
    s << b.x1 << b.y1 << b.x2 << b.y2;
}

void readBounds(QDataStream& s, bounds_d& b)
{
    bounds_d r;
    PackedReads(s, 4 * 8) >> r.x1 >> r.y1 >> r.x2 >> r.y2;
    if (s.status() == QDataStream::Ok)
        b = r;
}

// A stored count that cannot be satisfied by the bytes left is cut to what
// could be there, so the list gets a sensible reservation without trusting
// the count.
std::size_t reservationFor(const QDataStream& s, std::int64_t count, std::int64_t entryBytes)
{
    const QIODevice* d = s.device();
    if (!d || d->isSequential() || count <= 0)
        return 0;
    const std::int64_t left = d->bytesAvailable() / entryBytes;
    return std::size_t(std::max<std::int64_t>(0, std::min(count, left)));
}

bool readGraphic(QDataStream& s, Graphic& g, int depth);

bool inRange(const point_d& p)
{
    return withinCoordinateRange(p.x) && withinCoordinateRange(p.y);
}

bool inRange(const vector_d& v)
{
    return withinCoordinateRange(v.x) && withinCoordinateRange(v.y);
}

// A span keeps its ends' positions as a cache of its points. Stored values
// that are not finite or lie beyond what the renderer draws are taken from
// the points again; controls that far out cannot be recovered and are
// dropped, leaving the span straight between its ends. The span is then
// measured again, since its cached bounds and length came from the same
// values. Called after the point indices were checked.
void repairSpanGeometry(Graphic& g)
{
    for (Segment& seg : g.segments) {
        for (Span& sp : seg.spans) {
            const bool ends = inRange(sp.startPosition) && inRange(sp.endPosition);
            const bool controls = inRange(sp.controlOut) && inRange(sp.controlIn);
            const bool cache = std::isfinite(sp.length) && std::isfinite(sp.bounds.x1) && std::isfinite(sp.bounds.y1)
                && std::isfinite(sp.bounds.x2) && std::isfinite(sp.bounds.y2);
            if (ends && controls && cache)
                continue;
            if (!ends) {
                sp.startPosition = g.points[sp.startPoint];
                sp.endPosition = g.points[sp.endPoint];
            }
            if (!inRange(sp.controlOut))
                sp.controlOut = vector_d(0.0, 0.0);
            if (!inRange(sp.controlIn))
                sp.controlIn = vector_d(0.0, 0.0);
            sp.recalculate();
        }
    }
}

// Every index the record carries is checked against what was read, so that
// recalculating, hit testing and drawing the graphic stay inside its lists
// whatever the stream held: spans naming missing points are dropped, path
// entries naming missing segments are dropped, and the numbering of spans
// and segments is rebuilt from the lists.
void repairIndices(Graphic& g)
{
    const std::size_t pointCount = g.points.size();
    for (Segment& seg : g.segments) {
        const auto outside = [&](const Span& sp) { return sp.startPoint >= pointCount || sp.endPoint >= pointCount; };
        seg.spans.erase(std::remove_if(seg.spans.begin(), seg.spans.end(), outside), seg.spans.end());
        seg.graphic = &g;
    }
    repairSpanGeometry(g);
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        Segment& seg = g.segments[i];
        seg.index = std::uint32_t(i);
        seg.setStartIndex(std::uint32_t(total));
        seg.reindexSpans();
        seg.findLimits();
        total += seg.spans.size();
    }
    g.spanCount = total;

    const std::size_t segmentCount = g.segments.size();
    auto repairPath = [&](Path& p) {
        p.graphic = &g;
        p.segments.erase(std::remove_if(p.segments.begin(), p.segments.end(),
                                        [&](const PathSegment& e) { return e.segment >= segmentCount; }),
                         p.segments.end());
    };
    for (Path& p : g.paths)
        repairPath(p);
    for (Path& p : g.compoundPaths)
        repairPath(p);
    repairPath(g.exterior);

    if (g.m_activePointIndex != NoIndex && g.m_activePointIndex >= pointCount)
        g.m_activePointIndex = NoIndex;
}

bool readPaths(QDataStream& s, Graphic& g, std::vector<Path>& out)
{
    qint32 n = 0;
    s >> n;
    return readCountedEntries<Path>(s, n, out, [&g](QDataStream& in, Path& p) {
        p.graphic = &g;
        in >> p;
    });
}

bool readMaskEntries(QDataStream& s, std::list<GraphicMask>& out)
{
    qint32 n = 0;
    s >> n;
    return readCountedEntries<GraphicMask>(s, n, out, [](QDataStream& in, GraphicMask& m) {
        m = GraphicMask();
        in >> m;
    });
}

bool readChildren(QDataStream& s, Graphic& g, int depth)
{
    qint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok)
        return false;
    if (n < 0) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    if (n > 0 && depth >= GraphicRecordMaxDepth) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    for (qint32 i = 0; i < n; ++i) {
        // On the heap: a deep hierarchy would otherwise hold one whole
        // graphic per level on the stack.
        auto child = std::make_unique<Graphic>();
        if (!readGraphic(s, *child, depth + 1))
            return false;
        g.children.push_back(std::move(*child));
        g.children.back().parent = &g;
    }
    return true;
}

bool readVariables(QDataStream& s, Graphic& g)
{
    qint32 n = 0;
    s >> n;
    if (s.status() != QDataStream::Ok)
        return false;
    if (n < 0) {
        s.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    for (qint32 i = 0; i < n; ++i) {
        BaseVariable* raw = nullptr;
        s >> raw;
        std::unique_ptr<BaseVariable> v(raw);
        if (s.status() != QDataStream::Ok || !v) {
            if (s.status() == QDataStream::Ok)
                s.setStatus(QDataStream::ReadCorruptData);
            return false;
        }
        g.variables.push_back(std::move(v));
    }
    return true;
}

bool readBody(QDataStream& s, Graphic& g, int depth)
{
    qint16 version = 0;
    s >> version >> g.id;
    if (s.status() != QDataStream::Ok)
        return false;

    qint32 n = 0;
    s >> n;
    g.points.reserve(g.points.size() + reservationFor(s, n, 16));
    // Points are the graphic's own geometry: nothing can stand in for one
    // that is not finite or lies beyond what the renderer draws. Each is
    // checked as it is read, so that a record cut short keeps only points
    // that passed.
    if (!readCountedEntries<point_d>(s, n, g.points, [](QDataStream& in, point_d& p) {
            PackedReads(in, 2 * 8) >> p.x >> p.y;
            if (in.status() == QDataStream::Ok && !inRange(p))
                in.setStatus(QDataStream::ReadCorruptData);
        }))
        return false;

    s >> n;
    if (!readCountedEntries<Segment>(s, n, g.segments, [&g](QDataStream& in, Segment& seg) {
            seg.graphic = &g;
            in >> seg;
        }))
        return false;

    if (!readPaths(s, g, g.paths) || !readPaths(s, g, g.compoundPaths))
        return false;
    if (!readChildren(s, g, depth))
        return false;

    Path exterior(&g);
    s >> exterior;
    if (s.status() != QDataStream::Ok)
        return false;
    g.exterior = exterior;
    g.exterior.graphic = &g;
    readBounds(s, g.bounds);
    readBounds(s, g.selfBounds);

    // A record that carries no material (its version alone) stands for the
    // default one, whatever the graphic held before.
    g.material = Material();
    s >> g.material >> g.m_activeSelection >> g.m_activeGraphicId;
    qint32 active = 0;
    s >> active;
    if (s.status() != QDataStream::Ok)
        return false;
    g.m_activePointIndex = std::uint32_t(active);

    if (!readVariables(s, g) || !readMaskEntries(s, g.masks))
        return false;

    s >> n;
    if (!readCountedEntries<TemporaryHandle>(s, n, g.m_temporaryHandles, [](QDataStream& in, TemporaryHandle& h) {
            qint32 point = 0;
            in >> point >> h.offset.x >> h.offset.y;
            h.pointIndex = std::uint32_t(point);
        }))
        return false;

    readTransform(s, g.fillTransform);
    readTransform(s, g.strokeTransform);
    s >> g.inheritFillTransform >> g.inheritStrokeTransform;
    readTransform(s, g.m_transform);
    qint32 flags = 0;
    qint32 blending = 0;
    double opacity = 1.0;
    qint32 spans = 0;
    QString name;
    qint32 childIndex = 0;
    qint32 clipMode = 0;
    qint32 renderOrder = 0;
    s >> flags >> blending >> opacity >> spans >> name >> childIndex >> clipMode >> renderOrder;
    if (s.status() != QDataStream::Ok)
        return false;
    g.flags = std::uint32_t(flags);
    g.blendingMode = BlendingModes(blending);
    g.opacity = opacity;
    // Sign-extended as stored; the numbering repair below replaces it with
    // the count of the spans actually read.
    g.spanCount = std::uint64_t(std::int64_t(spans));
    g.name = name.toStdString();
    g.childIndex = std::uint32_t(childIndex);
    g.clipMode = ClipMode(clipMode);
    g.renderOrder = RenderOrder(renderOrder);
    if (version >= 2) {
        bool scale = g.scaleStrokes;
        s >> scale;
        if (s.status() != QDataStream::Ok)
            return false;
        g.scaleStrokes = scale;
    }
    return true;
}

// A path that rebuilding merged into an enclosing path as a hole carries a
// mark the record does not hold; drawing skips such a path when it strokes,
// since its contour is stroked with the enclosing path. The mark follows
// from what the record does hold: a hole is a path of positive orientation
// that was not carried into the fill paths itself and whose entries all
// belong to a fill path, which is where the merge put them.
void restoreHoleMarks(Graphic& g)
{
    if (!(g.flags & HasHoles) || g.compoundPaths.empty())
        return;
    std::unordered_set<std::int32_t> filled;
    std::unordered_set<std::uint32_t> filledSegments;
    for (const Path& p : g.compoundPaths) {
        filled.insert(p.index);
        for (const PathSegment& e : p.segments)
            filledSegments.insert(e.segment);
    }
    for (Path& p : g.paths) {
        if (!p.orientation || p.segments.empty() || filled.count(p.index) != 0)
            continue;
        p.merged = std::all_of(p.segments.cbegin(), p.segments.cend(),
                               [&](const PathSegment& e) { return filledSegments.count(e.segment) != 0; });
    }
}

// ---- lists shared between equal graphics of one read ----

// The bit-for-bit comparisons of values, beside those of this file's items.
using krel::sameBits;

bool sameBits(const Span& a, const Span& b)
{
    return sameBits(a.startPosition, b.startPosition) && sameBits(a.controlOut, b.controlOut)
        && sameBits(a.controlIn, b.controlIn) && sameBits(a.endPosition, b.endPosition)
        && a.startPoint == b.startPoint && a.endPoint == b.endPoint && sameBits(a.bounds, b.bounds)
        && sameBits(a.length, b.length) && a.index == b.index && a.globalIndex == b.globalIndex && a.type == b.type;
}

bool sameBits(const PathSegment& a, const PathSegment& b)
{
    return a == b;
}

// Equal as stored: values that compare equal but differ in their bits (a
// negative zero) keep lists of their own, so what is written again is what
// was read.
template <class T>
bool sameItems(const SharedList<T>& a, const SharedList<T>& b)
{
    if (a.sharesWith(b))
        return true;
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameBits(a[i], b[i]))
            return false;
    return true;
}

template <class T>
void adopt(SharedList<T>& list, const SharedList<T>& seen)
{
    if (!list.sharesWith(seen) && sameItems(std::as_const(list), seen))
        list = seen;
}

// The lists of one graphic read, by place.
struct ReadLists {
    SharedList<point_d> points;
    std::vector<Segment::SpanList> spans;
    std::vector<SharedList<PathSegment>> paths;
    std::vector<SharedList<PathSegment>> compoundPaths;
    SharedList<PathSegment> exterior;
};

static_assert(sizeof(point_d) == 2 * sizeof(double), "points are hashed as their bytes");

std::size_t hashPoints(const SharedList<point_d>& points)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(points.data()), points.size() * sizeof(point_d)));
}

// The graphics read in the open scope, by the hash of their points. A
// scene's cache record gives each graphic once for the layers' caches and
// once more, far from them, for the shapes' caches.
struct SeenGraphics {
    std::unordered_multimap<std::size_t, ReadLists> byPoints;
};

thread_local SeenGraphics* seenGraphics = nullptr;

void adoptPaths(std::vector<Path>& paths, const std::vector<SharedList<PathSegment>>& seen)
{
    for (std::size_t i = 0; i < paths.size() && i < seen.size(); ++i)
        adopt(paths[i].segments, seen[i]);
}

void shareWithSeen(Graphic& g)
{
    SeenGraphics* seenSoFar = seenGraphics;
    if (!seenSoFar || g.points.empty())
        return;
    const Graphic& read = g;
    const std::size_t key = hashPoints(read.points);
    const auto range = seenSoFar->byPoints.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) {
        const ReadLists& seen = it->second;
        if (!sameItems(read.points, seen.points))
            continue;
        g.points = seen.points;
        for (std::size_t i = 0; i < g.segments.size() && i < seen.spans.size(); ++i)
            adopt(g.segments[i].spans, seen.spans[i]);
        adoptPaths(g.paths, seen.paths);
        adoptPaths(g.compoundPaths, seen.compoundPaths);
        adopt(g.exterior.segments, seen.exterior);
        return;
    }
    ReadLists lists;
    lists.points = read.points;
    lists.spans.reserve(read.segments.size());
    for (const Segment& seg : read.segments)
        lists.spans.push_back(seg.spans);
    lists.paths.reserve(read.paths.size());
    for (const Path& p : read.paths)
        lists.paths.push_back(p.segments);
    lists.compoundPaths.reserve(read.compoundPaths.size());
    for (const Path& p : read.compoundPaths)
        lists.compoundPaths.push_back(p.segments);
    lists.exterior = read.exterior.segments;
    seenSoFar->byPoints.emplace(key, std::move(lists));
}

bool readGraphic(QDataStream& s, Graphic& g, int depth)
{
    const bool whole = readBody(s, g, depth);
    repairIndices(g);
    restoreHoleMarks(g);
    if (whole)
        shareWithSeen(g);
    return whole;
}

} // namespace

QDataStream& operator<<(QDataStream& s, const Graphic& g)
{
    s << GraphicRecordVersion << g.id;
    s << qint32(g.points.size());
    for (const point_d& p : g.points)
        s << p.x << p.y;
    s << qint32(g.segments.size());
    for (const Segment& seg : g.segments)
        s << seg;
    s << qint32(g.paths.size());
    for (const Path& p : g.paths)
        s << p;
    s << qint32(g.compoundPaths.size());
    for (const Path& p : g.compoundPaths)
        s << p;
    s << qint32(g.children.size());
    for (const Graphic& c : g.children)
        s << c;
    s << g.exterior;
    writeBounds(s, g.bounds);
    writeBounds(s, g.selfBounds);
    writeCompactedMaterial(s, g.material);
    s << g.m_activeSelection << g.m_activeGraphicId << qint32(g.m_activePointIndex);
    s << qint32(g.variables.size());
    for (const auto& v : g.variables)
        s << static_cast<const BaseVariable*>(v.get());
    s << qint32(g.masks.size());
    for (const GraphicMask& m : g.masks)
        s << m;
    s << qint32(g.m_temporaryHandles.size());
    for (const TemporaryHandle& h : g.m_temporaryHandles)
        s << qint32(h.pointIndex) << h.offset.x << h.offset.y;
    s << g.fillTransform << g.strokeTransform << g.inheritFillTransform << g.inheritStrokeTransform << g.m_transform;
    s << qint32(g.flags) << qint32(g.blendingMode) << g.opacity << qint32(std::uint32_t(g.spanCount));
    s << QString::fromStdString(g.name) << qint32(g.childIndex) << qint32(g.clipMode) << qint32(g.renderOrder);
    s << g.scaleStrokes;
    return s;
}

QDataStream& operator>>(QDataStream& s, Graphic& g)
{
    readGraphic(s, g, 0);
    return s;
}

bool withinRecordDepth(const Graphic& g)
{
    // The levels are counted as `readChildren` counts them.
    std::vector<std::pair<const Graphic*, int>> pending{{&g, 0}};
    while (!pending.empty()) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        if (at->children.empty())
            continue;
        if (depth >= GraphicRecordMaxDepth)
            return false;
        for (const Graphic& child : at->children)
            pending.emplace_back(&child, depth + 1);
    }
    return true;
}

GraphicReadSharing::GraphicReadSharing()
{
    if (!seenGraphics) {
        seenGraphics = new SeenGraphics;
        m_outermost = true;
    }
}

GraphicReadSharing::~GraphicReadSharing()
{
    if (m_outermost) {
        delete seenGraphics;
        seenGraphics = nullptr;
    }
}

} // namespace krel
