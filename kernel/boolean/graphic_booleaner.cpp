#include "kernel/boolean/graphic_booleaner.h"

#include "kernel/boolean/boolean_region.h"
#include "kernel/boolean/boolean_support.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/geometry/fb_bezier_clipping.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"
#include "kernel/graphic/spare_lists.h"
#include "kernel/graphic/span_curves.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <cstring>
#include <tuple>

namespace krel {

namespace {

double squaredDistance(const point_d& a, const point_d& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

std::int32_t spanIndexOf(const FBBezierCurve* curve) { return curve ? curve->spanIndex() : -1; }

// Descending by span index (unsigned) of the chosen curve, then by
// parameter; NaN parameters sort last so the order stays strict.
bool comesFirst(const FBBezierIntersection* a, const FBBezierIntersection* b, bool first)
{
    const std::uint32_t ia = std::uint32_t(spanIndexOf(first ? a->curve1 : a->curve2));
    const std::uint32_t ib = std::uint32_t(spanIndexOf(first ? b->curve1 : b->curve2));
    if (ia != ib)
        return ia > ib;
    return boolean_support::descendingKey(first ? a->parameter1 : a->parameter2)
        > boolean_support::descendingKey(first ? b->parameter1 : b->parameter2);
}

// Position of a curve inside its list, or npos when it is not one of them.
std::size_t curvePosition(const std::vector<FBBezierCurve>& curves, const FBBezierCurve* curve)
{
    if (!curve || curves.empty())
        return std::size_t(-1);
    const FBBezierCurve* begin = curves.data();
    if (curve < begin || curve >= begin + curves.size())
        return std::size_t(-1);
    return std::size_t(curve - begin);
}

// The curves are moved by -origin and scaled to a size of about a hundred
// units: far from the origin the engine's implicit lines cancel most of
// their digits, and its fixed tolerances (when a curve counts as a point,
// when two coincide) are meant for shapes of that size. Parameters do not
// change under either.
void buildCurves(const Graphic& g, std::vector<FBBezierCurve>& curves, const point_d& origin, double scale)
{
    std::size_t count = 0;
    for (const Segment& s : g.segments)
        count += s.spans.size();
    curves.reserve(count);
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans)
            curves.push_back(boolean_support::exactCurveFromSpan(span, origin, scale));
}

point_d booleanCurvePoint(const FBBezierCurveData& c, double t)
{
    const double u = 1.0 - t;
    const double a = u * u * u;
    const double b = 3.0 * u * u * t;
    const double d = 3.0 * u * t * t;
    const double e = t * t * t;
    return point_d(a * c.endPoint1.x + b * c.controlPoint1.x + d * c.controlPoint2.x + e * c.endPoint2.x,
                   a * c.endPoint1.y + b * c.controlPoint1.y + d * c.controlPoint2.y + e * c.endPoint2.y);
}

point_d booleanCurveDerivative(const FBBezierCurveData& c, double t)
{
    const double u = 1.0 - t;
    const point_d a = FBSubtractPoint(c.controlPoint1, c.endPoint1);
    const point_d b = FBSubtractPoint(c.controlPoint2, c.controlPoint1);
    const point_d d = FBSubtractPoint(c.endPoint2, c.controlPoint2);
    return point_d(3.0 * (u * u * a.x + 2.0 * u * t * b.x + t * t * d.x),
                   3.0 * (u * u * a.y + 2.0 * u * t * b.y + t * t * d.y));
}

// The pairs of spans whose bounds meet, found by a sweep along x over the
// bounds of both lists rather than by testing every pair. Sorted by A's
// curve and then B's, the order in which a plain double loop meets them.
std::vector<std::pair<std::uint32_t, std::uint32_t>> candidatePairs(std::vector<FBBezierCurve>& curves1,
                                                                    std::vector<FBBezierCurve>& curves2)
{
    struct Box {
        bounds_d b;
        std::uint32_t index;
        bool first;
    };
    std::vector<Box> boxes = spare_lists::take<Box>();
    boxes.reserve(curves1.size() + curves2.size());
    for (std::size_t i = 0; i < curves1.size(); ++i)
        boxes.push_back(Box {curves1[i].bounds(), std::uint32_t(i), true});
    for (std::size_t j = 0; j < curves2.size(); ++j)
        boxes.push_back(Box {curves2[j].bounds(), std::uint32_t(j), false});
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const Box& x) { return !x.b.isValid(); }), boxes.end());
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.b.x1 < b.b.x1; });

    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs =
        spare_lists::take<std::pair<std::uint32_t, std::uint32_t>>();
    std::vector<const Box*> active[2];
    for (const Box& box : boxes) {
        std::vector<const Box*>& others = active[box.first ? 1 : 0];
        for (std::size_t k = 0; k < others.size();) {
            const Box* o = others[k];
            if (o->b.x2 < box.b.x1) {
                others[k] = others.back();
                others.pop_back();
                continue;
            }
            if (o->b.y1 <= box.b.y2 && box.b.y1 <= o->b.y2)
                pairs.emplace_back(box.first ? box.index : o->index, box.first ? o->index : box.index);
            ++k;
        }
        active[box.first ? 0 : 1].push_back(&box);
    }
    spare_lists::give(boxes);
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Newton's method on curve1(t) = curve2(s) from the engine's estimate. The
// engine stops at six decimal places; polishing a crossing to full
// precision lets crossings that are merely close stay apart, and puts
// crossings at a span's end exactly there. Near-tangent meetings are left
// as found: their position along the tangent is ill-conditioned.
void polishCrossing(const FBBezierCurveData& c1, const FBBezierCurveData& c2, double& t, double& s)
{
    double bt = t;
    double bs = s;
    double best = squaredDistance(booleanCurvePoint(c1, t), booleanCurvePoint(c2, s));
    double ct = t;
    double cs = s;
    for (int i = 0; i < 8 && best > 0.0; ++i) {
        const point_d r = FBSubtractPoint(booleanCurvePoint(c1, ct), booleanCurvePoint(c2, cs));
        const point_d d1 = booleanCurveDerivative(c1, ct);
        const point_d d2 = booleanCurveDerivative(c2, cs);
        const double det = d2.x * d1.y - d1.x * d2.y;
        if (!(std::fabs(det) > 1e-6 * FBPointLength(d1) * FBPointLength(d2)))
            break;
        // [d1 -d2] (dt, ds) = -r
        const double dt = (-r.x * -d2.y + d2.x * -r.y) / det;
        const double ds = (d1.x * -r.y - d1.y * -r.x) / det;
        ct = std::min(1.0, std::max(0.0, ct + dt));
        cs = std::min(1.0, std::max(0.0, cs + ds));
        const double e = squaredDistance(booleanCurvePoint(c1, ct), booleanCurvePoint(c2, cs));
        if (e < best) {
            best = e;
            bt = ct;
            bs = cs;
        }
    }
    if (std::fabs(bt - t) < 1e-3 && std::fabs(bs - s) < 1e-3) {
        t = bt;
        s = bs;
    }
}

// Engine coordinates put the pair in a box of about a hundred units (see
// buildCurves): a crossing's two points must agree to a billionth of that.
constexpr double kMeetingDistance = 1e-7;

// The foot of the perpendicular from a point to a curve near parameter
// `s`: Newton's method, kept inside the curve.
double footNear(const FBBezierCurveData& c, const point_d& p, double s)
{
    for (int i = 0; i < 12; ++i) {
        const point_d q = booleanCurvePoint(c, s);
        const point_d d = booleanCurveDerivative(c, s);
        const double dd = d.x * d.x + d.y * d.y;
        if (!(dd > 0.0))
            break;
        const double next = std::min(1.0, std::max(0.0, s + ((p.x - q.x) * d.x + (p.y - q.y) * d.y) / dd));
        if (next == s)
            break;
        s = next;
    }
    return s;
}

// How far a point is from a curve near parameter `s`.
double distanceNear(const FBBezierCurveData& c, const point_d& p, double s)
{
    const double there = squaredDistance(booleanCurvePoint(c, s), p);
    const double atFoot = squaredDistance(booleanCurvePoint(c, footNear(c, p, s)), p);
    return std::sqrt(std::min(there, atFoot));
}

// Whether the two curves really meet at a reported crossing. Where they run
// nearly alongside each other a hair apart (a shape and its slightly moved
// copy), the clipping search can report a place where they only come close:
// cutting and welding there makes a touch that does not exist and loses the
// outline. A true crossing polishes to the digits' limit, and a tangent
// touch that polishing leaves as found lies on the other curve to far
// better than this, since its error grows with the square of the parameter's.
bool curvesMeet(const FBBezierCurveData& c1, double t, const FBBezierCurveData& c2, double s)
{
    const point_d p = booleanCurvePoint(c1, t);
    if (squaredDistance(p, booleanCurvePoint(c2, s)) <= kMeetingDistance * kMeetingDistance)
        return true;
    return distanceNear(c2, p, s) <= kMeetingDistance;
}

// Whether the curves really coincide along a stretch the engine took for a
// common one. It takes curves for one when their clipped pieces agree to
// its fixed tolerances, which curves a hair apart on a long stretch (a shape
// and its slightly moved copy) also do: the stretch's ends are then no
// meeting places, and cutting there loses the outline. The ends and the
// middle must lie on the other curve as a crossing must.
bool coincideAlong(const FBBezierCurveData& c1, const FBBezierCurveData& c2, const FBBezierIntersectRange& range)
{
    const double t1 = range.range1.minimum;
    const double t2 = range.range1.maximum;
    const double s1 = range.reversed ? range.range2.maximum : range.range2.minimum;
    const double s2 = range.reversed ? range.range2.minimum : range.range2.maximum;
    return curvesMeet(c1, t1, c2, s1) && curvesMeet(c1, t2, c2, s2)
        && curvesMeet(c1, 0.5 * (t1 + t2), c2, 0.5 * (s1 + s2));
}

// The crossings on a stretch the engine took for common but along which the
// curves do not coincide: where curve 1 passes from one side of curve 2 to
// the other. The side is the sign of the offset from the foot on curve 2,
// sampled along the stretch and halved down where it changes.
void crossingsAlong(FBBezierCurve& us, FBBezierCurve& them, const FBBezierIntersectRange& range,
                    std::vector<std::unique_ptr<FBBezierIntersection>>& found)
{
    const FBBezierCurveData& c1 = us.data();
    const FBBezierCurveData& c2 = them.data();
    const double t1 = range.range1.minimum;
    const double t2 = range.range1.maximum;
    const double s1 = range.reversed ? range.range2.maximum : range.range2.minimum;
    const double s2 = range.reversed ? range.range2.minimum : range.range2.maximum;
    // The side of curve 2 that curve 1 is on at t, and the foot found.
    auto side = [&c1, &c2](double t, double& s) {
        const point_d p = booleanCurvePoint(c1, t);
        s = footNear(c2, p, s);
        const point_d q = booleanCurvePoint(c2, s);
        const point_d d = booleanCurveDerivative(c2, s);
        return d.x * (p.y - q.y) - d.y * (p.x - q.x);
    };
    constexpr int kSamples = 16;
    double lastT = t1;
    double lastS = s1;
    double lastSide = side(lastT, lastS);
    for (int i = 1; i <= kSamples; ++i) {
        const double f = double(i) / kSamples;
        double t = t1 + (t2 - t1) * f;
        double s = s1 + (s2 - s1) * f;
        const double here = side(t, s);
        if ((lastSide < 0.0 && here > 0.0) || (lastSide > 0.0 && here < 0.0)) {
            double lo = lastT;
            double hi = t;
            double loSide = lastSide;
            double foot = lastS;
            for (int k = 0; k < 60 && hi - lo > 1e-15; ++k) {
                const double mid = 0.5 * (lo + hi);
                double ms = foot;
                const double m = side(mid, ms);
                if ((m < 0.0) == (loSide < 0.0) && m != 0.0) {
                    lo = mid;
                    loSide = m;
                    foot = ms;
                } else {
                    hi = mid;
                    foot = ms;
                }
            }
            const double at = 0.5 * (lo + hi);
            double footAt = foot;
            footAt = footNear(c2, booleanCurvePoint(c1, at), footAt);
            found.emplace_back(new FBBezierIntersection(&us, at, &them, footAt));
        }
        lastT = t;
        lastS = s;
        lastSide = here;
    }
}

// Drops the points no span uses, as Graphic::removeUnusedPoints does, but
// in one pass: removing them one by one renumbers every span per point,
// which dominated the operation on long outlines.
void compactUnusedPoints(Graphic& g)
{
    std::vector<std::uint32_t> renumbered(g.points.size(), NoIndex);
    for (const Segment& s : g.segments) {
        if (s.spans.empty())
            continue;
        if (s.first().startPoint < renumbered.size())
            renumbered[s.first().startPoint] = 0;
        for (const Span& sp : s.spans)
            if (sp.endPoint < renumbered.size())
                renumbered[sp.endPoint] = 0;
    }
    std::uint32_t next = 0;
    std::vector<point_d> kept;
    kept.reserve(g.points.size());
    for (std::size_t i = 0; i < renumbered.size(); ++i) {
        if (renumbered[i] == NoIndex)
            continue;
        renumbered[i] = next++;
        kept.push_back(g.points[i]);
    }
    if (kept.size() == g.points.size())
        return;
    for (Segment& s : g.segments) {
        for (Span& sp : s.spans) {
            if (sp.startPoint < renumbered.size() && renumbered[sp.startPoint] != NoIndex)
                sp.startPoint = renumbered[sp.startPoint];
            if (sp.endPoint < renumbered.size() && renumbered[sp.endPoint] != NoIndex)
                sp.endPoint = renumbered[sp.endPoint];
        }
        s.findLimits();
    }
    g.points = std::move(kept);
    g.reindexSpans();
}

// Joins chains of open segments that meet two by two and close on
// themselves into one closed segment each. The general join looks up the
// segments at each end by scanning them all, which on an outline cut at
// hundreds of crossings cost more than the whole search; chains that do not
// close, or meet others at a point, are left to it.
void joinClosedChains(Graphic& g)
{
    const std::size_t count = g.segments.size();
    std::vector<std::vector<std::pair<std::uint32_t, bool>>> ends(g.points.size());
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& s = g.segments[i];
        if (s.spans.empty() || s.closed())
            continue;
        if (s.firstPointIndex() >= ends.size() || s.lastPointIndex() >= ends.size())
            return;
        ends[s.firstPointIndex()].emplace_back(std::uint32_t(i), true);
        ends[s.lastPointIndex()].emplace_back(std::uint32_t(i), false);
    }
    std::vector<bool> used(count, false);
    std::vector<std::vector<Span>> joined;
    for (std::size_t i = 0; i < count; ++i) {
        const Segment& start = g.segments[i];
        if (used[i] || start.spans.empty() || start.closed())
            continue;
        std::vector<std::pair<std::uint32_t, bool>> chain {{std::uint32_t(i), false}}; // (segment, reversed)
        std::vector<bool> inChain(count, false);
        inChain[i] = true;
        const std::uint32_t first = start.firstPointIndex();
        std::uint32_t at = start.lastPointIndex();
        bool closes = false;
        for (;;) {
            if (at == first) {
                closes = true;
                break;
            }
            const auto& here = ends[at];
            if (here.size() != 2)
                break;
            const std::pair<std::uint32_t, bool>& current = chain.back();
            const auto& next = (here[0].first == current.first) ? here[1] : here[0];
            if (inChain[next.first] || used[next.first])
                break;
            inChain[next.first] = true;
            // Entering at its start it runs forward; at its end, backward.
            chain.emplace_back(next.first, !next.second);
            const Segment& n = g.segments[next.first];
            at = next.second ? n.lastPointIndex() : n.firstPointIndex();
        }
        if (!closes || chain.size() < 2)
            continue;
        std::vector<Span> spans = spare_lists::take<Span>();
        std::size_t total = 0;
        for (const auto& link : chain)
            total += g.segments[link.first].spans.size();
        spare_lists::reserveAtLeast(spans, total);
        for (const auto& link : chain) {
            used[link.first] = true;
            const Segment& source = g.segments[link.first];
            if (!link.second) {
                spans.insert(spans.end(), source.spans.begin(), source.spans.end());
                continue;
            }
            // As Segment::reverse: the spans in reverse order, each reversed.
            for (auto it = source.spans.rbegin(); it != source.spans.rend(); ++it) {
                spans.push_back(*it);
                spans.back().reverse();
            }
        }
        joined.push_back(std::move(spans));
    }
    if (joined.empty())
        return;
    std::vector<Segment> rest;
    for (std::size_t i = 0; i < count; ++i)
        if (!used[i])
            rest.push_back(std::move(g.segments[i]));
    g.segments.clear();
    g.spanCount = 0;
    for (Segment& s : rest)
        g.createSegment(std::move(s.spans));
    for (std::vector<Span>& spans : joined)
        g.createSegment(std::move(spans));
    g.reindexSpans();
}

// Parameters this close to a span's end name its end point: the engine
// converges to six places, so a crossing at a vertex comes back a hair off
// it, once from each span that meets there.
constexpr double kEndSnap = 1e-6;
// Two records on the same pair of spans whose parameters agree this well
// (a millionth of each curve, so a tolerance that scales with the curves)
// are one crossing found twice.
constexpr double kSameCrossing = 1e-6;

double snapToEnds(double t)
{
    if (t < kEndSnap)
        return 0.0;
    if (t > 1.0 - kEndSnap)
        return 1.0;
    return t;
}

// Snaps a crossing's parameter on curve c to the span's end only where
// that end itself lies on the other curve. A crossing a hair inside the
// span at a shallow angle (an outline and its slightly moved copy) is a
// real one there: moved onto the end, the outlines seem to meet at a
// vertex they miss, and the cut loses the sliver between them.
double snapToEnds(const FBBezierCurveData& c, double t, const FBBezierCurveData& other, double s)
{
    const double snapped = snapToEnds(t);
    if (snapped == t || curvesMeet(c, snapped, other, s))
        return snapped;
    return t;
}

// Which spans still have the shape they were last measured with: both
// ends where their points are, and no straight span with an end at a point
// in `fresh` (the points of new cuts). Cutting a curve measures both of its
// pieces where they end up, but the first piece of a cut line keeps the
// measures of the whole line. Only the others need measuring again.
std::vector<bool> unchangedSpans(const Graphic& g, const std::vector<bool>& fresh)
{
    std::vector<bool> out;
    out.reserve(std::size_t(g.spanCount));
    auto isFresh = [&fresh](std::uint32_t p) { return p < fresh.size() && fresh[p]; };
    for (const Segment& s : g.segments)
        for (const Span& sp : s.spans) {
            const bool placed = sp.startPoint < g.points.size() && sp.endPoint < g.points.size()
                && sp.startPosition.x == g.points[sp.startPoint].x && sp.startPosition.y == g.points[sp.startPoint].y
                && sp.endPosition.x == g.points[sp.endPoint].x && sp.endPosition.y == g.points[sp.endPoint].y;
            const bool cutLine = sp.type != Span::Curve && (isFresh(sp.startPoint) || isFresh(sp.endPoint));
            out.push_back(placed && !cutLine);
        }
    return out;
}

// The measures of spans by exact shape. Flattening depends on nothing but
// a span's ends, controls and type, so a span of a shape measured before
// can take those measures instead of being flattened again (a reversed
// span has another shape and is measured anew).
class SpanMeasures {
public:
    explicit SpanMeasures(const Graphic& g)
    {
        std::size_t count = 0;
        for (const Segment& s : g.segments)
            count += s.spans.size();
        m_entries = spare_lists::take<Entry>();
        m_entries.reserve(count);
        // An open-addressed table of positions into the entries, at most
        // half full: one allocation instead of one per span.
        std::size_t capacity = 16;
        while (capacity < 2 * count)
            capacity *= 2;
        m_slots = spare_lists::take<std::uint32_t>();
        m_slots.assign(capacity, kEmpty);
        for (const Segment& s : g.segments)
            for (const Span& sp : s.spans) {
                const Key key(sp);
                std::size_t at = slotOf(key);
                if (at != kNone)
                    continue; // the first span of a shape keeps its measures
                m_entries.push_back(Entry {key, sp.bounds, sp.length});
                at = hashOf(key) & (m_slots.size() - 1);
                while (m_slots[at] != kEmpty)
                    at = (at + 1) & (m_slots.size() - 1);
                m_slots[at] = std::uint32_t(m_entries.size() - 1);
            }
    }
    ~SpanMeasures()
    {
        spare_lists::give(m_entries);
        spare_lists::give(m_slots);
    }
    SpanMeasures(const SpanMeasures&) = delete;
    SpanMeasures& operator=(const SpanMeasures&) = delete;
    // Gives the spans of known shapes their measures and flattens the rest.
    void recalculate(Graphic& g) const
    {
        std::vector<bool> measured;
        measured.reserve(std::size_t(g.spanCount));
        for (Segment& s : g.segments)
            for (Span& sp : s.spans) {
                Span placed = sp;
                if (sp.startPoint < g.points.size())
                    placed.startPosition = g.points[sp.startPoint];
                if (sp.endPoint < g.points.size())
                    placed.endPosition = g.points[sp.endPoint];
                const std::size_t at = slotOf(Key(placed));
                const bool known = at != kNone;
                if (known) {
                    const Entry& e = m_entries[m_slots[at]];
                    sp.bounds = e.bounds;
                    sp.length = e.length;
                }
                measured.push_back(known);
            }
        g.recalculate(measured);
    }

private:
    struct Key {
        double v[8];
        std::uint32_t type;
        explicit Key(const Span& sp)
            : v {sp.startPosition.x, sp.startPosition.y, sp.controlOut.x, sp.controlOut.y,
                 sp.controlIn.x, sp.controlIn.y, sp.endPosition.x, sp.endPosition.y}
            , type(std::uint32_t(sp.type))
        {
        }
        // Bitwise: equal keys are the same numbers exactly (NaN included).
        bool operator==(const Key& o) const { return type == o.type && std::memcmp(v, o.v, sizeof v) == 0; }
    };
    static std::size_t hashOf(const Key& k)
    {
        std::uint64_t h = 1469598103934665603ull ^ k.type;
        for (double d : k.v) {
            std::uint64_t bits;
            std::memcpy(&bits, &d, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
            h ^= h >> 29;
        }
        return std::size_t(h);
    }
    // The slot holding the key, or kNone.
    std::size_t slotOf(const Key& key) const
    {
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hashOf(key) & mask;; at = (at + 1) & mask) {
            if (m_slots[at] == kEmpty)
                return kNone;
            if (m_entries[m_slots[at]].key == key)
                return at;
        }
    }
    struct Entry {
        Key key;
        bounds_d bounds;
        double length;
    };
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFFu;
    static constexpr std::size_t kNone = std::size_t(-1);
    std::vector<Entry> m_entries;
    std::vector<std::uint32_t> m_slots;
};

// The working copies of A and B, kept per thread between operations so that
// copying into them reuses their lists (see spare_lists.h). Only graphics
// of moderate size are kept.
constexpr std::uint64_t kKeptGraphicSpans = 1u << 13;
constexpr std::size_t kKeptGraphics = 2;

std::vector<std::unique_ptr<Graphic>>& spareGraphics()
{
    thread_local std::vector<std::unique_ptr<Graphic>> kept;
    return kept;
}

std::unique_ptr<Graphic> spareGraphic()
{
    std::vector<std::unique_ptr<Graphic>>& kept = spareGraphics();
    if (kept.empty())
        return std::make_unique<Graphic>();
    std::unique_ptr<Graphic> g = std::move(kept.back());
    kept.pop_back();
    return g;
}

void keepSpareGraphic(std::unique_ptr<Graphic> g)
{
    std::vector<std::unique_ptr<Graphic>>& kept = spareGraphics();
    if (!g || g->spanCount > kKeptGraphicSpans || g->points.size() > kKeptGraphicSpans || !g->children.empty()
        || kept.size() >= kKeptGraphics)
        return;
    // The contents stay until the next copy overwrites them in place.
    kept.push_back(std::move(g));
}

} // namespace

GraphicBooleaner::GraphicBooleaner(Graphic* a, Graphic* b, BooleanMode m) : graphicA(a), mode(m)
{
    if (!a)
        return;
    initialA = spareGraphic();
    initialA->copyFrom(*a);
    // A kept spare still holds the operand of an earlier operation: without
    // a B it must become empty, not stay that operand.
    graphicB = spareGraphic();
    graphicB->copyFrom(b ? *b : Graphic());

    m_regionA = BooleanRegion(*initialA);
    m_regionB = BooleanRegion(*graphicB);
    bounds_d both = m_regionA.bounds();
    both.include(m_regionB.bounds());
    // The size of the pair, not its distance from the origin: offsets and
    // tolerances follow the shapes, and doubles keep the digits for them
    // anywhere a graphic can lie.
    m_scale = both.isValid() ? std::max(both.x2 - both.x1, both.y2 - both.y1) : 1.0;
    if (!(m_scale > 0.0) || !std::isfinite(m_scale))
        m_scale = 1.0;

    if (both.isValid())
        m_origin = point_d(0.5 * (both.x1 + both.x2), 0.5 * (both.y1 + both.y2));
    m_engineScale = 100.0 / m_scale;
    curves1 = spare_lists::take<FBBezierCurve>();
    curves2 = spare_lists::take<FBBezierCurve>();
    buildCurves(*graphicA, curves1, m_origin, m_engineScale);
    buildCurves(*graphicB, curves2, m_origin, m_engineScale);
    m_inserted1.assign(curves1.size(), 0);
    m_inserted2.assign(curves2.size(), 0);

    findIntersections();

    // These modes recalculate the result after removing segments.
    m_pathsTracedLater =
        mode == Union || mode == SubtractAMinusB || mode == SubtractBMinusA || mode == IntersectionRemove;
    switch (mode) {
    case Union:
        doIntersect();
        doUnion();
        break;
    case SubtractAMinusB:
        doIntersect();
        doSubtract(false);
        break;
    case SubtractBMinusA:
        doIntersect();
        doSubtract(true);
        break;
    case Intersection:
        doIntersect();
        break;
    case IntersectionRemove:
        doIntersect();
        doRemoveIntersecting();
        break;
    case CreatePoints:
        createPoints();
        break;
    case RemoveStubs:
        doIntersect();
        doRemoveStubs();
        break;
    case FindIntersections:
    default:
        break;
    }
}

GraphicBooleaner::~GraphicBooleaner()
{
    // The records point into the curve lists, which go back to the spares.
    intersections.clear();
    spare_lists::give(curves1);
    spare_lists::give(curves2);
    m_regionA.recycle();
    m_regionB.recycle();
    keepSpareGraphic(std::move(initialA));
    keepSpareGraphic(std::move(graphicB));
}

std::vector<unsigned int> GraphicBooleaner::intersectedSpans() const
{
    std::vector<unsigned int> out;
    out.reserve(intersections.size());
    for (const auto& i : intersections)
        out.push_back(unsigned(spanIndexOf(i->curve1)));
    return out;
}

void GraphicBooleaner::findIntersections()
{
    std::vector<std::unique_ptr<FBBezierIntersection>> found;
    const FBCurveIntersectionBlock keep = [&found](FBBezierIntersection* record, bool* stop) {
        // The search hands over each crossing it reports.
        found.emplace_back(record);
        // Every crossing is wanted, so the search never stops early.
        *stop = false;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs = candidatePairs(curves1, curves2);
    for (const auto& pair : pairs) {
        FBBezierCurve& us = curves1[pair.first];
        FBBezierCurve& them = curves2[pair.second];
        FBBezierIntersectRange* overlap = nullptr;
        us.intersectionsWithBezierCurve(&them, &overlap, keep);
        if (overlap && !coincideAlong(us.data(), them.data(), *overlap)) {
            const std::unique_ptr<FBBezierIntersectRange> range(overlap);
            crossingsAlong(us, them, *range, found);
        } else if (overlap) {
            // Where the outlines coincide, the two ends of the common
            // stretch are where they meet: cutting both there makes the
            // shared stretch a segment of its own in each.
            const std::unique_ptr<FBBezierIntersectRange> range(overlap);
            const double s1 = range->reversed ? range->range2.maximum : range->range2.minimum;
            const double s2 = range->reversed ? range->range2.minimum : range->range2.maximum;
            found.emplace_back(new FBBezierIntersection(&us, range->range1.minimum, &them, s1));
            found.emplace_back(new FBBezierIntersection(&us, range->range1.maximum, &them, s2));
        }
    }
    refineAndDeduplicate(found);
    searchAgainWhereOdd(pairs);
    spare_lists::give(pairs);
}

// Two closed outlines cross an even number of times. Where the count came
// out odd, the clipping search lost a crossing (it can, where curves run
// nearly alongside each other): the pairs of those outlines are searched
// again from the other curve and in halves, and what is new is added.
void GraphicBooleaner::searchAgainWhereOdd(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs)
{
    auto owners = [](const Graphic& g) {
        std::vector<std::uint32_t> out;
        for (std::size_t i = 0; i < g.segments.size(); ++i)
            out.insert(out.end(), g.segments[i].spans.size(), std::uint32_t(i));
        return out;
    };
    const std::vector<std::uint32_t> ownerA = owners(*graphicA);
    const std::vector<std::uint32_t> ownerB = owners(*graphicB);
    if (ownerA.size() != curves1.size() || ownerB.size() != curves2.size())
        return;
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> counts;
    for (const auto& r : intersections) {
        const std::size_t i = curvePosition(curves1, r->curve1);
        const std::size_t j = curvePosition(curves2, r->curve2);
        if (i < ownerA.size() && j < ownerB.size())
            ++counts[{ownerA[i], ownerB[j]}];
    }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> odd;
    for (const auto& c : counts)
        if (c.second % 2 != 0 && graphicA->segments[c.first.first].closed()
            && graphicB->segments[c.first.second].closed())
            odd.push_back(c.first);
    if (odd.empty())
        return;
    std::vector<std::unique_ptr<FBBezierIntersection>> found;
    for (auto& r : intersections)
        found.push_back(std::move(r));
    intersections.clear();
    for (const auto& pair : pairs) {
        if (!std::binary_search(odd.begin(), odd.end(), std::make_pair(ownerA[pair.first], ownerB[pair.second])))
            continue;
        FBBezierCurve& us = curves1[pair.first];
        FBBezierCurve& them = curves2[pair.second];
        them.intersectionsWithBezierCurve(&us, nullptr, [&](FBBezierIntersection* record, bool* stop) {
            found.emplace_back(new FBBezierIntersection(&us, record->parameter2, &them, record->parameter1));
            delete record;
            *stop = false;
        });
        for (int half = 0; half < 2; ++half) {
            FBBezierCurve part(
                FBBezierCurveDataSubcurveWithRange(us.data(), FBRangeMake(0.5 * half, 0.5 * half + 0.5)));
            part.intersectionsWithBezierCurve(&them, nullptr, [&](FBBezierIntersection* record, bool* stop) {
                found.emplace_back(
                    new FBBezierIntersection(&us, 0.5 * half + 0.5 * record->parameter1, &them, record->parameter2));
                delete record;
                *stop = false;
            });
        }
    }
    refineAndDeduplicate(found);
}

void GraphicBooleaner::refineAndDeduplicate(std::vector<std::unique_ptr<FBBezierIntersection>>& found)
{
    for (auto& r : found) {
        if (!r->curve1 || !r->curve2 || std::isnan(r->parameter1) || std::isnan(r->parameter2)) {
            r.reset();
            continue;
        }
        r->parameter1 = std::min(1.0, std::max(0.0, r->parameter1));
        r->parameter2 = std::min(1.0, std::max(0.0, r->parameter2));
        polishCrossing(r->curve1->data(), r->curve2->data(), r->parameter1, r->parameter2);
        if (!curvesMeet(r->curve1->data(), r->parameter1, r->curve2->data(), r->parameter2)) {
            r.reset();
            continue;
        }
        const double t = r->parameter1;
        const double u = r->parameter2;
        r->parameter1 = snapToEnds(r->curve1->data(), t, r->curve2->data(), u);
        r->parameter2 = snapToEnds(r->curve2->data(), u, r->curve1->data(), t);
    }

    // A crossing's place on each graphic: a vertex (a span's end) or a
    // parameter on one span. Records naming the same places are one
    // crossing: a vertex is met by both spans ending there, and an overlap
    // end often repeats a crossing found on its own.
    struct Place {
        std::uint32_t kind1, index1, kind2, index2;
        double t1, t2;
        std::size_t position;
    };
    auto place = [](const FBBezierCurve* c, double t, std::uint32_t* kind, std::uint32_t* index) {
        if (t == 0.0 && c->startPointIndex() != NoIndex) {
            *kind = 0;
            *index = c->startPointIndex();
        } else if (t == 1.0 && c->endPointIndex() != NoIndex) {
            *kind = 0;
            *index = c->endPointIndex();
        } else {
            *kind = 1;
            *index = std::uint32_t(c->spanIndex());
        }
    };
    std::vector<Place> places;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i])
            continue;
        Place p {};
        place(found[i]->curve1, found[i]->parameter1, &p.kind1, &p.index1);
        place(found[i]->curve2, found[i]->parameter2, &p.kind2, &p.index2);
        p.t1 = p.kind1 ? found[i]->parameter1 : 0.0;
        p.t2 = p.kind2 ? found[i]->parameter2 : 0.0;
        p.position = i;
        places.push_back(p);
    }
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) {
        return std::tie(a.kind1, a.index1, a.kind2, a.index2, a.t1, a.t2, a.position)
            < std::tie(b.kind1, b.index1, b.kind2, b.index2, b.t1, b.t2, b.position);
    });
    std::vector<bool> duplicate(found.size(), false);
    for (std::size_t g = 0; g < places.size();) {
        std::size_t end = g + 1;
        while (end < places.size() && places[end].kind1 == places[g].kind1 && places[end].index1 == places[g].index1
               && places[end].kind2 == places[g].kind2 && places[end].index2 == places[g].index2)
            ++end;
        // Within one group the records are few; the first of each cluster
        // in discovery order stays.
        std::vector<std::size_t> keptHere;
        std::vector<std::size_t> order;
        for (std::size_t k = g; k < end; ++k)
            order.push_back(k);
        std::sort(order.begin(), order.end(),
                  [&places](std::size_t a, std::size_t b) { return places[a].position < places[b].position; });
        for (std::size_t k : order) {
            bool same = false;
            for (std::size_t q : keptHere)
                if (std::fabs(places[q].t1 - places[k].t1) <= kSameCrossing
                    && std::fabs(places[q].t2 - places[k].t2) <= kSameCrossing)
                    same = true;
            if (same)
                duplicate[places[k].position] = true;
            else
                keptHere.push_back(k);
        }
        g = end;
    }
    intersections.clear();
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (!found[i] || duplicate[i])
            continue;
        // The position is fixed now, while the parameters still belong to
        // the whole curves: cutting the spans remaps them later.
        found[i]->computeCurve1();
        found[i]->point = FBAddPoint(
            FBScalePoint(booleanCurvePoint(found[i]->curve1->data(), found[i]->parameter1), 1.0 / m_engineScale),
            m_origin);
        intersections.push_back(std::move(found[i]));
    }
}

void GraphicBooleaner::createPoints()
{
    if (!graphicA)
        return;
    graphicA->clear();
    for (const auto& i : intersections) {
        i->computeCurve1();
        graphicA->addPoint(i->point);
    }
    graphicA->recalculate();
}

// Cuts every span of `graphic` at the crossings on it (highest span and
// parameter first, so the spans still to be cut keep their numbers) and
// records the new points in the intersections.
void GraphicBooleaner::insertCrossingPoints(Graphic& graphic, std::vector<FBBezierCurve>& curves, bool first)
{
    std::vector<unsigned int>& inserted = first ? m_inserted1 : m_inserted2;
    std::sort(intersections.begin(), intersections.end(),
              [first](const std::unique_ptr<FBBezierIntersection>& a, const std::unique_ptr<FBBezierIntersection>& b) {
                  return comesFirst(a.get(), b.get(), first);
              });

    // The records of one curve sit together in that order. Each cut moves
    // the parameters of the others on the same curve onto the part they now
    // lie on, as cutting the span there would; the graphic then makes all
    // cuts in one pass and numbers the new points once.
    std::vector<Graphic::SpanCut> cuts;
    std::vector<FBBezierIntersection*> cutRecords;
    std::vector<std::size_t> cutPositions;
    cuts.reserve(intersections.size());
    for (std::size_t g = 0; g < intersections.size();) {
        FBBezierCurve* curve = first ? intersections[g]->curve1 : intersections[g]->curve2;
        std::size_t end = g + 1;
        while (end < intersections.size() && (first ? intersections[end]->curve1 : intersections[end]->curve2) == curve)
            ++end;
        const std::size_t position = curvePosition(curves, curve);
        bool usable = position != std::size_t(-1) && curve->spanIndex() >= 0;
        if (usable) {
            const Segment& segment = graphic.segmentForSpanIndex(std::uint32_t(curve->spanIndex()));
            usable = &segment != &graphic.emptySegment && segment.graphic;
        }
        for (std::size_t i = g; i < end && usable; ++i) {
            FBBezierIntersection* r = intersections[i].get();
            const double t = first ? r->parameter1 : r->parameter2;
            if (!(boolean_support::kLowestInsert < t && t < boolean_support::kHighestInsert))
                continue;
            for (std::size_t j = g; j < end; ++j) {
                if (j == i)
                    continue;
                double& p = first ? intersections[j]->parameter1 : intersections[j]->parameter2;
                p = p < t ? p / t : (p - t) / (1.0 - t);
            }
            cuts.push_back(Graphic::SpanCut {std::uint32_t(curve->spanIndex()), t});
            cutRecords.push_back(r);
            cutPositions.push_back(position);
        }
        g = end;
    }
    const std::vector<std::uint32_t> made = graphic.insertPointsInSpans(cuts);

    // A curve's span number grows by the cuts made in spans before it.
    std::vector<std::uint32_t> cutSpans;
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        if (made[c] == NoIndex)
            continue;
        cutSpans.push_back(cuts[c].span);
        ++inserted[cutPositions[c]];
        (first ? cutRecords[c]->pointIndex1 : cutRecords[c]->pointIndex2) = std::int32_t(made[c]);
    }
    std::sort(cutSpans.begin(), cutSpans.end());
    if (!cutSpans.empty())
        for (FBBezierCurve& other : curves)
            if (other.spanIndex() > 0)
                other.setSpanIndex(other.spanIndex()
                                   + std::int32_t(std::lower_bound(cutSpans.begin(), cutSpans.end(),
                                                                   std::uint32_t(other.spanIndex()))
                                                  - cutSpans.begin()));
    // Only the pieces of cut spans changed shape, and cutting measured all
    // but the first pieces of cut lines: the rest keep their measures.
    std::vector<bool> fresh(graphic.points.size(), false);
    for (std::uint32_t p : made)
        if (p != NoIndex && p < fresh.size())
            fresh[p] = true;
    graphic.recalculate(unchangedSpans(graphic, fresh));
}

// Crossings at a span's end point take that point instead of a new one.
void GraphicBooleaner::findEndPointIndices()
{
    auto endPoint = [](Graphic& graphic, const std::vector<FBBezierCurve>& curves,
                       const std::vector<unsigned int>& inserted, const FBBezierCurve* curve, double t,
                       const point_d& at) -> std::int32_t {
        const std::size_t position = curvePosition(curves, curve);
        if (position == std::size_t(-1) || curve->spanIndex() < 0)
            return -1;
        std::uint32_t number = std::uint32_t(curve->spanIndex());
        if (t > boolean_support::kHighestInsert)
            number += inserted[position];
        const Segment& segment = graphic.segmentForSpanIndex(number);
        if (&segment == &graphic.emptySegment)
            return -1;
        const Span& span = segment.spanAtIndex(number);
        const std::uint32_t chosen = squaredDistance(at, span.endPosition) <= squaredDistance(at, span.startPosition)
            ? span.endPoint
            : span.startPoint;
        if (chosen >= graphic.points.size() || chosen > std::uint32_t(INT32_MAX))
            return -1;
        return std::int32_t(chosen);
    };

    for (const auto& r : intersections) {
        const bool atEnd1 = r->parameter1 < boolean_support::kLowestInsert || r->parameter1 > boolean_support::kHighestInsert;
        if (r->pointIndex1 == -1 && atEnd1) {
            r->computeCurve1();
            r->pointIndex1 = endPoint(*graphicA, curves1, m_inserted1, r->curve1, r->parameter1, r->point);
        }
        const bool atEnd2 = r->parameter2 < boolean_support::kLowestInsert || r->parameter2 > boolean_support::kHighestInsert;
        if (r->pointIndex2 == -1 && atEnd2) {
            r->computeCurve1();
            r->pointIndex2 = endPoint(*graphicB, curves2, m_inserted2, r->curve2, r->parameter2, r->point);
        }
    }
}

void GraphicBooleaner::doIntersect()
{
    if (!graphicA || !graphicB)
        return;
    // The records that will cut a span of A at a vertex of B, known by
    // their parameters before cutting remaps them.
    auto inside = [](double t) { return boolean_support::kLowestInsert < t && t < boolean_support::kHighestInsert; };
    std::vector<const FBBezierIntersection*> atVerticesOfB;
    for (const auto& r : intersections)
        if (inside(r->parameter1) && !inside(r->parameter2))
            atVerticesOfB.push_back(r.get());
    insertCrossingPoints(*graphicA, curves1, true);
    insertCrossingPoints(*graphicB, curves2, false);
    findEndPointIndices();

    // Where a vertex of B lies on a span of A, the point cut into that span
    // is the vertex itself: its position is given, while the cut's comes
    // from a parameter and carries its rounding. Welding then moves nothing,
    // and the edges of the result meeting there keep the vertex's exact
    // coordinates (a level edge of B stays level). A vertex of A needs no
    // such care: B's points are welded onto A's.
    std::vector<std::pair<std::uint32_t, point_d>> vertexCuts;
    for (const FBBezierIntersection* r : atVerticesOfB)
        if (r->pointIndex1 >= 0 && std::size_t(r->pointIndex1) < graphicA->points.size() && r->pointIndex2 >= 0
            && std::size_t(r->pointIndex2) < graphicB->points.size())
            vertexCuts.emplace_back(std::uint32_t(r->pointIndex1), graphicB->points[std::size_t(r->pointIndex2)]);
    populateBooleanSegments();

    const std::uint32_t n = std::uint32_t(graphicA->points.size());
    const std::size_t pointsOfB = graphicB->points.size();
    // Both were measured as they were cut: the merge need not flatten
    // every span again.
    graphicA->mergeMeasuredGraphic(*graphicB);

    for (const auto& cut : vertexCuts) {
        // Equal values stay as they are (a zero keeps its sign), so that
        // the spans' kept measures still match their ends bit for bit.
        // Only a vertex that lies on the span to the digits is taken: one
        // the search placed there from farther off (a crossing a hair from
        // it) would bend A, and B is welded onto A's point instead.
        point_d& p = graphicA->points[cut.first];
        if (!(p.x == cut.second.x && p.y == cut.second.y)
            && squaredDistance(p, cut.second) * m_engineScale * m_engineScale <= kMeetingDistance * kMeetingDistance)
            p = cut.second;
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> welds;
    welds.reserve(intersections.size());
    for (const auto& r : intersections) {
        if (r->pointIndex1 == -1 || r->pointIndex2 == -1)
            continue;
        if (std::uint32_t(r->pointIndex1) >= n || std::size_t(r->pointIndex2) >= pointsOfB)
            continue;
        // Welding moves B's point onto A's; the side test must look
        // further off the outlines than that.
        const std::uint32_t from = n + std::uint32_t(r->pointIndex2);
        if (from < graphicA->points.size())
            m_weldShift = std::max(m_weldShift, std::sqrt(squaredDistance(graphicA->points[from],
                                                                          graphicA->points[std::uint32_t(r->pointIndex1)])));
        welds.emplace_back(from, std::uint32_t(r->pointIndex1));
    }
    graphicA->replacePoints(welds);

    std::sort(intersections.begin(), intersections.end(), [](const std::unique_ptr<FBBezierIntersection>& a, const std::unique_ptr<FBBezierIntersection>& b) {
        return std::uint32_t(a->pointIndex2) > std::uint32_t(b->pointIndex2);
    });
    std::vector<bool> cut(graphicA->points.size(), false);
    for (const auto& r : intersections)
        if (r->pointIndex1 != -1 && std::size_t(r->pointIndex1) < cut.size())
            cut[std::size_t(r->pointIndex1)] = true;
    splitAtCrossings(cut);
    // The merge measured every span; since then welding moved the ends of
    // some, and splitting only regrouped them. Tracing the cut outlines'
    // faces is left out where the operation goes on to remove segments and
    // recalculate: nothing reads the paths before that (variables of paths
    // would be sized by them, so graphics with such are traced).
    bool pathVariables = false;
    for (const auto& v : graphicA->variables)
        pathVariables = pathVariables || v->component == PathComponent;
    const bool tracePaths = !m_pathsTracedLater || pathVariables;
    m_pathsTracedLater = false;
    graphicA->recalculate(unchangedSpans(*graphicA, std::vector<bool>()), tracePaths);
}

// Cuts every segment at each crossing point it passes through. A closed
// outline is opened at its first crossing and cut at the others, also when
// no other segment ends there yet (the general split only turns such an
// outline to start at the point). Pieces are appended after the segments
// already there, each inheriting its source's records.
void GraphicBooleaner::splitAtCrossings(const std::vector<bool>& cut)
{
    Graphic& g = *graphicA;
    const std::size_t count = g.segments.size();
    auto isCut = [&cut](std::uint32_t p) { return p < cut.size() && cut[p]; };
    std::vector<std::vector<Span>> tails; // pieces to append
    std::vector<std::size_t> tailSource;
    for (std::size_t i = 0; i < count; ++i) {
        Segment& segment = g.segments[i];
        const std::vector<Span>& spans = segment.spans;
        const std::size_t n = spans.size();
        if (n == 0)
            continue;
        const bool closed = segment.closed();
        std::vector<std::size_t> at; // span positions that start at a cut point
        for (std::size_t k = closed ? 0 : 1; k < n; ++k)
            if (isCut(spans[k].startPoint))
                at.push_back(k);
        if (at.empty())
            continue;
        // Span positions are counted from `shift` round the outline: a
        // closed one is walked from its first cut point round to it again.
        std::vector<std::size_t> starts;
        std::size_t shift = 0;
        if (closed) {
            shift = at[0];
            for (std::size_t c : at)
                starts.push_back((c + n - at[0]) % n);
        } else {
            starts.push_back(0);
            starts.insert(starts.end(), at.begin(), at.end());
        }
        if (closed && starts.size() == 1)
            continue; // one point only: the outline stays whole
        std::vector<std::vector<Span>> pieces;
        pieces.reserve(starts.size());
        for (std::size_t p = 0; p < starts.size(); ++p) {
            const std::size_t from = starts[p];
            const std::size_t to = p + 1 < starts.size() ? starts[p + 1] : n;
            std::vector<Span> piece;
            piece.reserve(to - from);
            for (std::size_t k = from; k < to; ++k)
                piece.push_back(spans[(k + shift) % n]);
            pieces.push_back(std::move(piece));
        }
        // The pieces move into place: copying long span lists again and
        // again was a good part of the operation's time.
        segment.spans.swap(pieces[0]);
        spare_lists::give(pieces[0]);
        segment.reindexSpans();
        segment.findLimits();
        for (std::size_t p = 1; p < pieces.size(); ++p) {
            tails.push_back(std::move(pieces[p]));
            tailSource.push_back(i);
        }
    }
    g.segments.reserve(g.segments.size() + tails.size());
    booleanSegments.reserve(booleanSegments.size() + tails.size());
    m_sides.reserve(m_sides.size() + tails.size());
    for (std::size_t t = 0; t < tails.size(); ++t) {
        Segment piece(&g, std::uint32_t(g.segments.size()));
        piece.spans = std::move(tails[t]);
        piece.reindexSpans();
        piece.findLimits();
        g.segments.push_back(std::move(piece));
        const std::size_t v = tailSource[t];
        booleanSegments.push_back(v < booleanSegments.size() ? booleanSegments[v] : BooleanSegment {std::uint32_t(v)});
        m_sides.push_back(v < m_sides.size() ? m_sides[v] : SegmentSides {});
    }
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        g.segments[i].index = std::uint32_t(i);
        g.segments[i].graphic = &g;
    }
    g.reindexSpans();
    for (Segment& segment : g.segments)
        segment.reindexSpans();
}

void GraphicBooleaner::populateBooleanSegments()
{
    booleanSegments.clear();
    m_sides.clear();
    if (!graphicA || !graphicB)
        return;
    const std::size_t countA = graphicA->segments.size();
    for (std::size_t i = 0; i < countA; ++i)
        booleanSegments.push_back(BooleanSegment {std::uint32_t(i), false, true, false, false});
    for (const PathSegment& e : graphicA->exteriorPath().segments)
        if (e.segment < countA)
            booleanSegments[e.segment].onExteriorA = true;

    std::vector<BooleanSegment> fromB;
    for (std::size_t j = 0; j < graphicB->segments.size(); ++j)
        fromB.push_back(BooleanSegment {std::uint32_t(countA + j), false, false, false, true});
    for (const PathSegment& e : graphicB->exteriorPath().segments)
        if (e.segment < fromB.size())
            fromB[e.segment].onExteriorB = true;
    booleanSegments.insert(booleanSegments.end(), fromB.begin(), fromB.end());

    // Which segments bound a region: closed ones, and open ones joined at
    // both ends (outlines already in pieces), as the regions count them.
    auto bounding = [](const Graphic& g) {
        std::vector<unsigned> ends(g.points.size(), 0);
        for (const Segment& s : g.segments)
            if (!s.spans.empty() && !s.closed()) {
                if (s.firstPointIndex() < ends.size())
                    ++ends[s.firstPointIndex()];
                if (s.lastPointIndex() < ends.size())
                    ++ends[s.lastPointIndex()];
            }
        std::vector<bool> out;
        for (const Segment& s : g.segments) {
            bool b = !s.spans.empty();
            if (b && !s.closed()) {
                const std::uint32_t f = s.firstPointIndex();
                const std::uint32_t l = s.lastPointIndex();
                b = f < ends.size() && l < ends.size() && ends[f] >= 2 && ends[l] >= 2;
            }
            out.push_back(b);
        }
        return out;
    };
    // Nothing is cut yet: the pieces a split makes later inherit these.
    const std::vector<bool> boundA = bounding(*graphicA);
    const std::vector<bool> boundB = bounding(*graphicB);
    for (std::size_t i = 0; i < countA; ++i) {
        SegmentSides sides;
        sides.fromA = true;
        sides.bounds = boundA[i] && !m_regionA.isEmpty();
        m_sides.push_back(sides);
    }
    for (std::size_t j = 0; j < graphicB->segments.size(); ++j) {
        SegmentSides sides;
        sides.bounds = boundB[j] && !m_regionB.isEmpty();
        m_sides.push_back(sides);
    }
}

// A point of a segment well inside it (the middle of its longest span) and
// the segment's direction there.
static bool booleanSegmentSample(const Segment& segment, point_d* at, point_d* direction, double* length)
{
    const Span* best = nullptr;
    double bestChord = -1.0;
    double total = 0.0;
    for (const Span& span : segment.spans) {
        const double chord = std::sqrt(squaredDistance(span.startPosition, span.endPosition));
        total += chord;
        if (chord > bestChord) {
            bestChord = chord;
            best = &span;
        }
    }
    if (!best)
        return false;
    const FBBezierCurve curve = boolean_support::exactCurveFromSpan(*best);
    *at = booleanCurvePoint(curve.data(), 0.5);
    *direction = booleanCurveDerivative(curve.data(), 0.5);
    if (FBPointLength(*direction) == 0.0)
        *direction = FBSubtractPoint(best->endPosition, best->startPosition);
    *length = total;
    return FBPointLength(*direction) > 0.0;
}

void GraphicBooleaner::sampleSides()
{
    if (!graphicA)
        return;
    const std::size_t count = std::min(m_sides.size(), graphicA->segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        SegmentSides& sides = m_sides[i];
        sides.sampled = false;
        const Segment& segment = graphicA->segments[i];
        point_d at;
        point_d direction;
        double length = 0.0;
        if (segment.spans.empty() || !booleanSegmentSample(segment, &at, &direction, &length))
            continue;
        // Far enough off the segment to clear rounding in the outlines (and
        // a coinciding outline of the other graphic), near enough to stay
        // clear of every other outline, which the segment does not cross.
        const double offset = std::min(std::max(1e-7 * m_scale, 4.0 * m_weldShift), 0.05 * length);
        if (!(offset > 0.0))
            continue;
        sides.at = at;
        sides.unitNormal = FBUnitScalePoint(point_d(-direction.y, direction.x), 1.0);
        placeSides(sides, offset);
        sides.sampled = true;
    }
}

void GraphicBooleaner::placeSides(SegmentSides& sides, double offset)
{
    const point_d normal(sides.unitNormal.x * offset, sides.unitNormal.y * offset);
    sides.plus = FBAddPoint(sides.at, normal);
    sides.minus = FBSubtractPoint(sides.at, normal);
    sides.offset = offset;
    std::fill(std::begin(sides.holds), std::end(sides.holds), std::int8_t(-1));
}

// The inside tests are the costly part of the side test, and many answers
// are settled by one of the two regions: each is made when first needed.
bool GraphicBooleaner::sideHolds(SegmentSides& sides, Side which) const
{
    std::int8_t& known = sides.holds[which];
    if (known < 0) {
        const BooleanRegion& region = which == APlus || which == AMinus ? m_regionA : m_regionB;
        known = region.contains(which == APlus || which == BPlus ? sides.plus : sides.minus) ? 1 : 0;
    }
    return known != 0;
}

bool GraphicBooleaner::resultHolds(SegmentSides& sides, bool plus) const
{
    auto inA = [&] { return sideHolds(sides, plus ? APlus : AMinus); };
    auto inB = [&] { return sideHolds(sides, plus ? BPlus : BMinus); };
    switch (mode) {
    case Union:
        return inA() || inB();
    case SubtractAMinusB:
        return inA() && !inB();
    case SubtractBMinusA:
        return inB() && !inA();
    case IntersectionRemove:
        return inA() && inB();
    default:
        return false;
    }
}

void GraphicBooleaner::findOverlaps()
{
    if (!graphicA || !graphicB || !initialA)
        return;
    sampleSides();
    const std::size_t count = std::min(booleanSegments.size(), graphicA->segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        BooleanSegment& record = booleanSegments[i];
        const Segment& segment = graphicA->segments[i];
        if (segment.spans.empty())
            continue;
        SegmentSides* sides = i < m_sides.size() ? &m_sides[i] : nullptr;
        if (sides && sides->sampled) {
            // Inside the other graphic on both sides of the segment; on its
            // outline (one side in, one out) counts as not inside.
            if (record.inA && sides->fromA)
                record.inB = sideHolds(*sides, BPlus) && sideHolds(*sides, BMinus);
            else if (record.inB && !sides->fromA)
                record.inA = sideHolds(*sides, APlus) && sideHolds(*sides, AMinus);
            continue;
        }
        point_d at;
        point_d direction;
        double length = 0.0;
        if (!booleanSegmentSample(segment, &at, &direction, &length))
            at = segment.first().pointAtPercent(0.5);
        if (record.inA && (!sides || sides->fromA))
            record.inB = m_regionB.contains(at);
        else if (record.inB)
            record.inA = m_regionA.contains(at);
    }
}

void GraphicBooleaner::removeAndTidy(const std::vector<unsigned int>& positions)
{
    graphicA->removeSegments(positions);
    graphicA->optimizeSegments();
    compactUnusedPoints(*graphicA);
    graphicA->recalculate();
}

void GraphicBooleaner::selectByRegion(const std::vector<bool>& lineRejected)
{
    std::vector<unsigned int> rejected;
    std::vector<std::uint32_t> kept;
    std::vector<bool> forward;
    for (std::size_t i = 0; i < booleanSegments.size(); ++i) {
        SegmentSides* sides = i < m_sides.size() ? &m_sides[i] : nullptr;
        bool remove = i < lineRejected.size() && lineRejected[i];
        if (sides && sides->bounds) {
            remove = true;
            if (sides->sampled) {
                // The side points clear rounding by a wide margin, and an
                // outline of the other graphic running alongside closer
                // than that (a slightly moved copy) falls between them: the
                // segment would look as if it lay on that outline. The
                // crossing search tells such outlines apart down to a far
                // smaller gap, so the sides are asked again that close.
                const double fine = std::max(4.0 * kMeetingDistance / m_engineScale, 4.0 * m_weldShift);
                if (fine < sides->offset) {
                    const Side over = sides->fromA ? BPlus : APlus;
                    const Side under = sides->fromA ? BMinus : AMinus;
                    if (sideHolds(*sides, over) != sideHolds(*sides, under)) {
                        SegmentSides closer = *sides;
                        placeSides(closer, fine);
                        if (sideHolds(closer, over) == sideHolds(closer, under))
                            *sides = closer;
                    }
                }
                const bool plus = resultHolds(*sides, true);
                const bool minus = resultHolds(*sides, false);
                // A stretch of B lying on A's outline has a twin in A: one
                // copy is enough, and A's serves.
                remove = plus == minus
                    || (!sides->fromA && sideHolds(*sides, APlus) != sideHolds(*sides, AMinus));
                if (!remove) {
                    kept.push_back(std::uint32_t(i - rejected.size()));
                    forward.push_back(plus);
                }
            }
        }
        if (remove)
            rejected.push_back(unsigned(i));
    }
    // Every span is measured here; the tidying below reverses some and
    // renumbers points, but moves no point.
    const SpanMeasures measures(*graphicA);
    graphicA->removeSegments(rejected);
    separateTouchingOutlines(kept, forward);
    joinClosedChains(*graphicA);
    graphicA->optimizeSegments();
    compactUnusedPoints(*graphicA);
    measures.recalculate(*graphicA);
}

void GraphicBooleaner::separateTouchingOutlines(const std::vector<std::uint32_t>& kept, const std::vector<bool>& forward)
{
    Graphic& g = *graphicA;
    // Every kept end at each point; points where more than two meet are
    // where outlines touch.
    struct End {
        std::uint32_t segment;
        bool atStart;
        bool outgoing; // the result's outline, region on its left, leaves here
        double angle;
    };
    std::vector<std::vector<End>> ends(g.points.size());
    std::vector<bool> mixed(g.points.size(), false);
    std::vector<bool> isKept(g.segments.size(), false);
    for (std::size_t k = 0; k < kept.size(); ++k)
        if (kept[k] < isKept.size())
            isKept[kept[k]] = true;
    for (std::size_t i = 0; i < g.segments.size(); ++i) {
        const Segment& s = g.segments[i];
        if (s.spans.empty() || s.closed())
            continue;
        const std::uint32_t f = s.firstPointIndex();
        const std::uint32_t l = s.lastPointIndex();
        if (f >= ends.size() || l >= ends.size())
            continue;
        if (!isKept[i]) {
            // A free line of the result: leave its points alone.
            mixed[f] = true;
            mixed[l] = true;
        }
    }
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const std::uint32_t i = kept[k];
        if (i >= g.segments.size())
            continue;
        const Segment& s = g.segments[i];
        if (s.spans.empty() || s.closed())
            continue;
        const std::uint32_t f = s.firstPointIndex();
        const std::uint32_t l = s.lastPointIndex();
        if (f >= ends.size() || l >= ends.size())
            continue;
        // The directions are taken only where outlines meet (below).
        ends[f].push_back(End {i, true, bool(forward[k]), 0.0});
        ends[l].push_back(End {i, false, !forward[k], 0.0});
    }
    for (std::size_t p = 0; p < ends.size(); ++p) {
        std::vector<End>& here = ends[p];
        if (here.size() <= 2 || mixed[p] || here.size() % 2 != 0)
            continue;
        std::size_t outgoing = 0;
        for (const End& e : here)
            outgoing += e.outgoing ? 1 : 0;
        if (outgoing * 2 != here.size())
            continue;
        // Clockwise order; an outline arriving here leaves by the first
        // outgoing end clockwise from where it came in, which keeps the
        // region between the two on its left.
        // Directions a little way along the span rather than the tangent:
        // outlines that touch tangentially part there.
        for (End& e : here) {
            const Segment& s = g.segments[e.segment];
            const FBBezierCurve curve = boolean_support::exactCurveFromSpan(e.atStart ? s.first() : s.last());
            const point_d away = e.atStart
                ? FBSubtractPoint(booleanCurvePoint(curve.data(), 0.02), curve.endPoint1())
                : FBSubtractPoint(booleanCurvePoint(curve.data(), 0.98), curve.endPoint2());
            e.angle = std::atan2(away.y, away.x);
        }
        std::sort(here.begin(), here.end(), [](const End& a, const End& b) { return a.angle > b.angle; });
        std::vector<bool> taken(here.size(), false);
        const point_d position = g.points[p];
        bool firstPair = true;
        for (std::size_t a = 0; a < here.size(); ++a) {
            if (here[a].outgoing)
                continue;
            for (std::size_t step = 1; step < here.size(); ++step) {
                const std::size_t b = (a + step) % here.size();
                if (!here[b].outgoing || taken[b])
                    continue;
                taken[b] = true;
                if (!firstPair) {
                    const std::uint32_t copy = g.addPoint(position);
                    for (const End* e : {&here[a], &here[b]}) {
                        Segment& s = g.segments[e->segment];
                        if (e->atStart)
                            s.spans.front().startPoint = copy;
                        else
                            s.spans.back().endPoint = copy;
                    }
                }
                firstPair = false;
                break;
            }
        }
    }
}

void GraphicBooleaner::doUnion()
{
    if (!graphicA)
        return;
    findOverlaps();
    std::vector<bool> rejected(booleanSegments.size(), false);
    for (std::size_t i = 0; i < booleanSegments.size(); ++i)
        rejected[i] = booleanSegments[i].inA && booleanSegments[i].inB;
    selectByRegion(rejected);
}

void GraphicBooleaner::doSubtract(bool bMinusA)
{
    if (!graphicA)
        return;
    findOverlaps();
    std::vector<bool> rejected(booleanSegments.size(), false);
    for (std::size_t i = 0; i < booleanSegments.size(); ++i) {
        const BooleanSegment& r = booleanSegments[i];
        rejected[i] = bMinusA ? (r.inA && (!r.onExteriorA || !r.inB)) : (r.inB && (!r.onExteriorB || !r.inA));
    }
    selectByRegion(rejected);
}

void GraphicBooleaner::doRemoveIntersecting()
{
    if (!graphicA)
        return;
    findOverlaps();
    std::vector<bool> rejected(booleanSegments.size(), false);
    for (std::size_t i = 0; i < booleanSegments.size(); ++i) {
        const BooleanSegment& r = booleanSegments[i];
        rejected[i] = r.onExteriorA == r.inA && r.onExteriorB == r.inB;
    }
    selectByRegion(rejected);
}

void GraphicBooleaner::doRemoveStubs()
{
    if (!graphicA)
        return;
    std::vector<unsigned int> stubs;
    const std::size_t count = std::min(booleanSegments.size(), graphicA->segments.size());
    for (std::size_t i = 0; i < count; ++i) {
        const BooleanSegment& r = booleanSegments[i];
        const Segment& segment = graphicA->segments[i];
        if (!r.inA || r.inB || segment.spans.empty())
            continue;
        if (graphicA->segmentsWithEndPoint(segment.firstPointIndex(), true).size() == 1
            || graphicA->segmentsWithEndPoint(segment.lastPointIndex(), true).size() == 1)
            stubs.push_back(unsigned(i));
    }
    // A line crossing its partner once leaves two free pieces: only the
    // shorter one goes.
    if (intersections.size() < 2 && stubs.size() == 2) {
        const double first = graphicA->segments[stubs[0]].length;
        const double second = graphicA->segments[stubs[1]].length;
        if (second < first)
            stubs.erase(stubs.begin());
        else
            stubs.pop_back();
    }
    removeAndTidy(stubs);
}

// ---- The region test ----


namespace boolean_region_detail {

double cubicAt(double a, double b, double c, double d, double t)
{
    const double u = 1.0 - t;
    return u * u * u * a + 3.0 * u * u * t * b + 3.0 * u * t * t * c + t * t * t * d;
}

} // namespace boolean_region_detail
using namespace boolean_region_detail;

BooleanRegion::BooleanRegion(const Graphic& graphic)
{
    // Ends per point, to tell outline pieces from free-ended lines.
    std::vector<unsigned> ends(graphic.points.size(), 0);
    for (const Segment& s : graphic.segments) {
        if (s.spans.empty() || s.closed())
            continue;
        if (s.firstPointIndex() < ends.size())
            ++ends[s.firstPointIndex()];
        if (s.lastPointIndex() < ends.size())
            ++ends[s.lastPointIndex()];
    }
    std::size_t spanTotal = 0;
    for (const Segment& s : graphic.segments)
        spanTotal += s.spans.size();
    m_pieces = spare_lists::take<Piece>();
    m_pieces.reserve(3 * spanTotal);
    for (const Segment& s : graphic.segments) {
        if (s.spans.empty())
            continue;
        if (!s.closed()) {
            const std::uint32_t f = s.firstPointIndex();
            const std::uint32_t l = s.lastPointIndex();
            if (f >= ends.size() || l >= ends.size() || ends[f] < 2 || ends[l] < 2)
                continue;
        }
        for (const Span& span : s.spans) {
            if (span.type == Span::Curve)
                addCubic(span.p0(), span.p1(), span.p2(), span.p3());
            else
                addCubic(span.p0(), span.p0(), span.p3(), span.p3());
        }
    }
    buildBands();
}

void BooleanRegion::addCubic(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3)
{
    m_bounds.include(p0);
    m_bounds.include(p1);
    m_bounds.include(p2);
    m_bounds.include(p3);
    // Where dy/dt vanishes inside (0, 1): the pieces between are monotone.
    const double a = -p0.y + 3.0 * p1.y - 3.0 * p2.y + p3.y;
    const double b = 2.0 * (p0.y - 2.0 * p1.y + p2.y);
    const double c = p1.y - p0.y;
    double roots[2];
    int count = 0;
    const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
    if (scale > 0.0) {
        if (std::fabs(a) <= 1e-12 * scale) {
            if (b != 0.0)
                roots[count++] = -c / b;
        } else {
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0) {
                const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
                roots[count++] = q / a;
                if (q != 0.0)
                    roots[count++] = c / q;
            }
        }
    }
    std::sort(roots, roots + count);
    point_d rest[4] = {p0, p1, p2, p3};
    double consumed = 0.0;
    for (int i = 0; i < count; ++i) {
        const double t = roots[i];
        if (!(t > 1e-9 && t < 1.0 - 1e-9) || t <= consumed)
            continue;
        const double local = (t - consumed) / (1.0 - consumed);
        point_d left[4];
        point_d right[4];
        splitCubic(rest, local, left, right);
        addMonotone(left);
        std::copy(std::begin(right), std::end(right), std::begin(rest));
        consumed = t;
    }
    addMonotone(rest);
}

void BooleanRegion::addMonotone(const point_d (&p)[4])
{
    Piece piece;
    std::copy(std::begin(p), std::end(p), std::begin(piece.p));
    if (!(piece.yLow() < piece.yHigh()))
        return; // flat: a horizontal ray never crosses it
    m_pieces.push_back(piece);
}

void BooleanRegion::buildBands()
{
    const std::size_t count = std::max<std::size_t>(1, m_pieces.size());
    m_bandTop = m_bounds.y1;
    m_bandHeight = (m_bounds.y2 - m_bounds.y1) / double(count);
    m_bandStart = spare_lists::take<std::uint32_t>();
    m_bandPieces = spare_lists::take<std::uint32_t>();
    if (!(m_bandHeight > 0.0) || !std::isfinite(m_bandHeight)) {
        // One band holds everything.
        m_bandHeight = 0.0;
        m_bandStart = {0, std::uint32_t(m_pieces.size())};
        m_bandPieces.resize(m_pieces.size());
        for (std::size_t i = 0; i < m_pieces.size(); ++i)
            m_bandPieces[i] = std::uint32_t(i);
        sortBands();
        return;
    }
    auto band = [this, count](double y) {
        const double b = std::floor((y - m_bandTop) / m_bandHeight);
        return std::size_t(std::min(std::max(b, 0.0), double(count - 1)));
    };
    m_bandStart.assign(count + 1, 0);
    for (const Piece& piece : m_pieces)
        for (std::size_t b = band(piece.yLow()), e = band(piece.yHigh()); b <= e; ++b)
            ++m_bandStart[b + 1];
    for (std::size_t b = 0; b < count; ++b)
        m_bandStart[b + 1] += m_bandStart[b];
    m_bandPieces.resize(m_bandStart[count]);
    // Each band fills from its start; its start is taken back afterwards.
    for (std::size_t i = 0; i < m_pieces.size(); ++i)
        for (std::size_t b = band(m_pieces[i].yLow()), e = band(m_pieces[i].yHigh()); b <= e; ++b)
            m_bandPieces[m_bandStart[b]++] = std::uint32_t(i);
    // Band b now starts where band b - 1 did before.
    for (std::size_t b = count; b > 0; --b)
        m_bandStart[b] = m_bandStart[b - 1];
    m_bandStart[0] = 0;
    sortBands();
}

void BooleanRegion::sortBands()
{
    m_extents = spare_lists::take<Extent>();
    m_extents.reserve(m_pieces.size());
    for (const Piece& piece : m_pieces) {
        const double right = piece.xHigh();
        m_extents.push_back(Extent {std::isnan(right) ? std::numeric_limits<double>::infinity() : right,
                                    piece.xLow(), piece.yLow(), piece.yHigh()});
    }
    for (std::size_t b = 0; b + 1 < m_bandStart.size(); ++b)
        std::sort(m_bandPieces.begin() + m_bandStart[b], m_bandPieces.begin() + m_bandStart[b + 1],
                  [this](std::uint32_t x, std::uint32_t y) {
                      const double kx = m_extents[x].rightKey;
                      const double ky = m_extents[y].rightKey;
                      return kx > ky || (kx == ky && x < y);
                  });
}

void BooleanRegion::recycle()
{
    spare_lists::give(m_pieces);
    spare_lists::give(m_bandStart);
    spare_lists::give(m_bandPieces);
    spare_lists::give(m_extents);
}

bool BooleanRegion::crosses(const Piece& piece, const point_d& q) const
{
    if (!(q.y >= piece.yLow() && q.y < piece.yHigh()))
        return false;
    if (q.x >= piece.xHigh())
        return false;
    if (q.x < piece.xLow())
        return true;
    const point_d* p = piece.p;
    const bool rising = p[3].y > p[0].y;
    // The part of the piece at height q.y lies within the control box of
    // the half holding that height, and of the half of that half: a point
    // clear of such a box is settled without solving. Clear means beyond
    // rounding in the halving and in the solution below.
    {
        const double margin = 1e-9 * std::max({std::fabs(p[0].x), std::fabs(p[1].x), std::fabs(p[2].x),
                                                std::fabs(p[3].x), std::fabs(q.x)});
        point_d part[4] = {p[0], p[1], p[2], p[3]};
        for (int level = 0; level < 4; ++level) {
            point_d left[4];
            point_d right[4];
            splitCubic(part, 0.5, left, right);
            const bool inLeft = (q.y < left[3].y) == rising;
            const point_d(&half)[4] = inLeft ? left : right;
            const double x1 = std::min({half[0].x, half[1].x, half[2].x, half[3].x});
            const double x2 = std::max({half[0].x, half[1].x, half[2].x, half[3].x});
            if (q.x < x1 - margin)
                return true;
            if (q.x > x2 + margin)
                return false;
            std::copy(std::begin(half), std::end(half), std::begin(part));
        }
    }
    // Solve y(t) = q.y on the monotone piece by bisection guarded Newton.
    double lo = 0.0;
    double hi = 1.0;
    double t = (q.y - p[0].y) / (p[3].y - p[0].y);
    for (int i = 0; i < 60; ++i) {
        if (!(t > lo && t < hi))
            t = 0.5 * (lo + hi);
        const double f = cubicAt(p[0].y, p[1].y, p[2].y, p[3].y, t) - q.y;
        if ((f < 0.0) == rising)
            lo = t;
        else
            hi = t;
        if (f == 0.0 || hi - lo < 1e-15)
            break;
        const double u = 1.0 - t;
        const double df =
            3.0 * (u * u * (p[1].y - p[0].y) + 2.0 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y));
        const double next = df != 0.0 ? t - f / df : 0.5 * (lo + hi);
        if (std::fabs(next - t) < 1e-16)
            break;
        t = next;
    }
    return cubicAt(p[0].x, p[1].x, p[2].x, p[3].x, t) > q.x;
}

bool BooleanRegion::contains(const point_d& q) const
{
    if (!(q.x >= m_bounds.x1 && q.x <= m_bounds.x2 && q.y >= m_bounds.y1 && q.y <= m_bounds.y2))
        return false;
    if (m_bandStart.size() < 2)
        return false;
    std::size_t b = 0;
    if (m_bandHeight > 0.0) {
        const double f = std::floor((q.y - m_bandTop) / m_bandHeight);
        b = std::size_t(std::min(std::max(f, 0.0), double(m_bandStart.size() - 2)));
    }
    // A ray to +x; each piece is half-open in y, so a ray through a vertex
    // counts the vertex once.
    // A band lists its pieces from the farthest right edge down: past the
    // first piece ending at or left of q none can cross the ray.
    bool inside = false;
    for (std::uint32_t k = m_bandStart[b]; k < m_bandStart[b + 1]; ++k) {
        const std::uint32_t i = m_bandPieces[k];
        const Extent& e = m_extents[i];
        if (!(e.rightKey > q.x))
            break;
        if (!(q.y >= e.yLow && q.y < e.yHigh))
            continue;
        // Reaching right of q, so a piece wholly right of q crosses;
        // otherwise the curve decides.
        if (q.x < e.xLow || crosses(m_pieces[i], q))
            inside = !inside;
    }
    return inside;
}

} // namespace krel
