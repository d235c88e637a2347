#include "kernel/graphic/compound_path_tracer.h"

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

CompoundPathTracer::CompoundPathTracer(Graphic* g, std::vector<Path>& out)
    : graphic(g)
    , paths(out)
{
    if (!graphic)
        return;
    // Read through const views: tracing writes neither points nor spans,
    // and a copy's shared lists stay shared.
    const SharedList<point_d>& points = graphic->points;
    const std::size_t pointCount = points.size();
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
    for (Segment& own : graphic->segments) {
        const Segment& seg = own;
        if (seg.spans.empty())
            continue;
        const std::uint32_t s = seg.first().startPoint;
        const std::uint32_t t = seg.last().endPoint;
        // Ends outside the point list would name no node of the graph.
        if (s >= pointCount || t >= pointCount)
            continue;
        SegmentStrokeData a;
        a.segment = &own;
        a.otherPoint = t;
        const point_d qa = seg.first().pointAtPercent(0.25);
        a.direction = vector_d(points[s].x - qa.x, points[s].y - qa.y);
        a.angle = std::atan2(a.direction.y, a.direction.x);
        a.id = e + 1;
        a.twin = e + 2;
        a.reversed = false;
        strokes[s].push_back(a);

        SegmentStrokeData b;
        b.segment = &own;
        b.otherPoint = s;
        const point_d qb = seg.last().pointAtPercent(0.75);
        b.direction = vector_d(points[t].x - qb.x, points[t].y - qb.y);
        b.angle = std::atan2(b.direction.y, b.direction.x);
        b.id = e + 2;
        b.twin = e + 1;
        b.reversed = true;
        strokes[t].push_back(b);
        e += 2;
    }
    for (std::size_t p = 0; p < pointCount; ++p) {
        auto& list = strokes[p];
        if (list.size() > 2) {
            compound = true;
            orderAtJunction(points[p], list);
            std::stable_sort(list.begin(), list.end(),
                             [](const SegmentStrokeData& x, const SegmentStrokeData& y) { return x.angle < y.angle; });
            orderTiedEnds(list);
            detachTouchingLoops(list);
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

namespace {

// The point of an end span at `distance` from its end point `at`, on the
// stretch from the end to the quarter of the span (whose point lies at least
// that far away).
point_d junctionPointAtDistance(const Span& span, bool fromEnd, const point_d& at, double distance)
{
    double near = fromEnd ? 1.0 : 0.0;
    double far = fromEnd ? 0.75 : 0.25;
    for (int i = 0; i < 60; ++i) {
        const double mid = 0.5 * (near + far);
        const point_d q = span.pointAtPercent(mid);
        if (std::hypot(q.x - at.x, q.y - at.y) < distance)
            near = mid;
        else
            far = mid;
    }
    return span.pointAtPercent(far);
}

} // namespace

void CompoundPathTracer::orderAtJunction(const point_d& at, std::vector<SegmentStrokeData>& list)
{
    // The ends are compared at one distance from the point, the smallest of
    // their quarter-span chords: at chords of different lengths, outlines
    // that leave the point along one tangent (circles touching there) come
    // out in an order that depends on how long their spans are, and two
    // circles scaled about the point tie exactly. That order decides which
    // closed outline touches the others there; other points keep the order
    // of their quarter-span chords.
    bool loop = false;
    for (const SegmentStrokeData& s : list)
        loop = loop || (!s.reversed && s.segment->closed());
    if (!loop)
        return;
    double distance = std::numeric_limits<double>::infinity();
    for (const SegmentStrokeData& s : list)
        distance = std::min(distance, std::hypot(s.direction.x, s.direction.y));
    if (!(distance > 0.0) || !std::isfinite(distance))
        return;
    for (SegmentStrokeData& s : list) {
        if (!(std::hypot(s.direction.x, s.direction.y) > distance))
            continue;
        const Segment& segment = *s.segment;
        const Span& span = s.reversed ? segment.last() : segment.first();
        const point_d q = junctionPointAtDistance(span, s.reversed, at, distance);
        const vector_d d(at.x - q.x, at.y - q.y);
        if (!(d.x != 0.0 || d.y != 0.0))
            continue;
        s.direction = d;
        s.angle = std::atan2(d.y, d.x);
    }
}

namespace {

// Whether two ends at one point leave along one edge: their end spans run
// through the same points away from it. Such ends tie whatever the rounding
// of their angles (an edge walked from each of its ends measures its two
// chords apart in the last digits).
bool alongOneEdge(const SegmentStrokeData& x, const SegmentStrokeData& y)
{
    const Span& a = x.reversed ? x.segment->last() : x.segment->first();
    const Span& b = y.reversed ? y.segment->last() : y.segment->first();
    if (a.type != b.type)
        return false;
    const auto same = [](const point_d& u, const point_d& v) { return u.x == v.x && u.y == v.y; };
    const point_d farA = x.reversed ? a.p0() : a.p3();
    const point_d farB = y.reversed ? b.p0() : b.p3();
    if (!same(farA, farB))
        return false;
    if (a.type != Span::Curve)
        return true;
    return same(x.reversed ? a.p2() : a.p1(), y.reversed ? b.p2() : b.p1())
        && same(x.reversed ? a.p1() : a.p2(), y.reversed ? b.p1() : b.p2());
}

} // namespace

void CompoundPathTracer::orderTiedEnds(std::vector<SegmentStrokeData>& list)
{
    // Ends leaving along one direction (an edge two outlines share, as an
    // outline and its reflection welded along the mirror line) tie, and
    // their order would be the order of the segments or of rounding. Two
    // closed outlines meeting there must each keep their two ends
    // neighbours, or they are walked as one path around both that nothing
    // fills. So, among tied ends, an end of a closed segment whose other end
    // lies a short turn further on comes last, next to the ends that follow,
    // and one whose other end lies a turn short of a whole one comes first:
    // outlines that do not cross nest in the order. Other ends go between
    // them. Outlines tied at both ends (one drawn twice) nest by their
    // segment order.
    const std::size_t n = list.size();
    if (n < 2)
        return;
    constexpr double kTurn = 2.0 * M_PI;
    const auto tiedPair = [&](std::size_t i, std::size_t j) {
        return list[i].angle == list[j].angle || alongOneEdge(list[i], list[j]);
    };
    // A run of tied ends may wrap round the half turn where the angles
    // start again: the runs are read from the first end that ties with
    // none before it.
    std::size_t first = 0;
    while (first < n && tiedPair((first + n - 1) % n, first))
        ++first;
    if (first == n)
        first = 0;
    std::vector<std::pair<double, SegmentStrokeData>> tied;
    for (std::size_t done = 0; done < n;) {
        const std::size_t i = (first + done) % n;
        std::size_t count = 1;
        while (done + count < n && tiedPair((i + count - 1) % n, (i + count) % n))
            ++count;
        if (count > 1) {
            // Each tied end with how far on its other end lies, in
            // (0, 2 pi): half a turn for an end whose other end lies
            // elsewhere or ties with it.
            tied.clear();
            for (std::size_t c = 0; c < count; ++c) {
                const SegmentStrokeData& s = list[(i + c) % n];
                double far = 0.5 * kTurn;
                if (s.segment->closed()) {
                    for (std::size_t o = 0; o < n; ++o) {
                        const SegmentStrokeData& other = list[o];
                        if (other.id != s.twin)
                            continue;
                        // An other end tied with this one is as far as none.
                        const std::size_t offset = (o + n - i) % n;
                        double t = other.angle - s.angle;
                        if (t < 0.0)
                            t += kTurn;
                        if (offset >= count && t > 0.0 && t < kTurn)
                            far = t;
                        break;
                    }
                }
                tied.emplace_back(far, s);
            }
            // Ends whose other end lies elsewhere keep their order among
            // themselves.
            std::stable_sort(tied.begin(), tied.end(), [](const auto& x, const auto& y) {
                if (x.first != y.first)
                    return x.first > y.first;
                if (x.first == 0.5 * kTurn)
                    return false;
                const std::uint32_t sx = x.second.segment->index;
                const std::uint32_t sy = y.second.segment->index;
                return x.first < 0.5 * kTurn ? sx < sy : sx > sy;
            });
            for (std::size_t c = 0; c < count; ++c)
                list[(i + c) % n] = tied[c].second;
        }
        done += count;
    }
}

void CompoundPathTracer::detachTouchingLoops(std::vector<SegmentStrokeData>& list)
{
    // Two outlines at least: a loop with a line hanging from it is traced
    // as before.
    const std::size_t n = list.size();
    if (n < 4)
        return;
    std::size_t kept = n;
    for (std::size_t i = 0; i < n; ++i) {
        SegmentStrokeData& s = list[i];
        // The twin of a closed segment's end lies at the same point; next to
        // it in the turn order, the outline touches the others without
        // passing between them.
        const SegmentStrokeData& after = list[(i + 1) % n];
        if (after.segment == s.segment && after.id == s.twin && !s.detached && kept > 2) {
            s.detached = true;
            list[(i + 1) % n].detached = true;
            kept -= 2;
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
        // A detached closed segment goes on with itself: its other end is
        // the record the walk left from, which ends the walk.
        if (list[i].detached)
            return l;
        for (std::size_t step = 1; step < list.size(); ++step) {
            SegmentStrokeData& next = list[(i + step) % list.size()];
            if (!next.detached)
                return next;
        }
        return list[i];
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
