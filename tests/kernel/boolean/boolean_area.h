#pragma once
// An area reference for the boolean tests that shares nothing with the
// operation: outlines flattened finely and integrated along scan lines under
// the even-odd rule. The region of A op B is measured point by point from
// A's and B's own crossings, so it needs no boolean result at all.

#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace krel::test {

struct AreaEdge {
    double x0, y0, x1, y1;
};

// Straight pieces of every segment that bounds a region: closed segments,
// and open ones whose two ends meet other segment ends. `free` counts the
// segment ends met by no other (an outline left open).
inline std::vector<AreaEdge> areaEdges(const Graphic& g, double tolerance, std::size_t* free = nullptr)
{
    std::vector<unsigned> ends(g.points.size(), 0);
    for (const Segment& s : g.segments)
        if (!s.spans.empty() && !s.closed()) {
            ++ends[s.firstPointIndex()];
            ++ends[s.lastPointIndex()];
        }
    if (free) {
        *free = 0;
        for (unsigned e : ends)
            *free += e == 1 ? 1 : 0;
    }
    std::vector<AreaEdge> out;
    for (const Segment& s : g.segments) {
        if (s.spans.empty())
            continue;
        if (!s.closed() && (ends[s.firstPointIndex()] < 2 || ends[s.lastPointIndex()] < 2))
            continue;
        for (const Span& sp : s.spans) {
            const point_d p[4] = {sp.p0(), sp.type == Span::Curve ? sp.p1() : sp.p0(),
                                  sp.type == Span::Curve ? sp.p2() : sp.p3(), sp.p3()};
            int n = 1;
            if (sp.type == Span::Curve) {
                const double ddx = std::max(std::fabs(p[0].x - 2 * p[1].x + p[2].x), std::fabs(p[1].x - 2 * p[2].x + p[3].x));
                const double ddy = std::max(std::fabs(p[0].y - 2 * p[1].y + p[2].y), std::fabs(p[1].y - 2 * p[2].y + p[3].y));
                const double dd = std::sqrt(ddx * ddx + ddy * ddy);
                n = std::clamp(int(std::ceil(std::sqrt(0.75 * dd / tolerance))), 1, 400);
            }
            point_d last = p[0];
            for (int i = 1; i <= n; ++i) {
                const double t = double(i) / n;
                const double u = 1.0 - t;
                const point_d q(u * u * u * p[0].x + 3 * u * u * t * p[1].x + 3 * u * t * t * p[2].x + t * t * t * p[3].x,
                                u * u * u * p[0].y + 3 * u * u * t * p[1].y + 3 * u * t * t * p[2].y + t * t * t * p[3].y);
                out.push_back(AreaEdge {last.x, last.y, q.x, q.y});
                last = q;
            }
        }
    }
    return out;
}

// Horizontal scan lines through the middles of `count` equal strips.
struct ScanLines {
    double y0 = 0.0;
    double dy = 1.0;
    int count = 0;
};

inline ScanLines scanLinesOver(const bounds_d& b, int count)
{
    ScanLines l;
    l.count = count;
    l.y0 = b.y1;
    l.dy = (b.y2 - b.y1) / count;
    if (!(l.dy > 0.0))
        l.count = 0;
    return l;
}

// Sorted x of the crossings on each scan line.
inline std::vector<std::vector<double>> scanCrossings(const std::vector<AreaEdge>& edges, const ScanLines& l)
{
    std::vector<std::vector<double>> rows(std::size_t(std::max(l.count, 0)));
    for (const AreaEdge& e : edges) {
        const double lo = std::min(e.y0, e.y1);
        const double hi = std::max(e.y0, e.y1);
        if (!(lo < hi))
            continue;
        // The range of lines is only a guess, one line wide either way: the
        // division can round a line lying exactly on an end to the wrong
        // side of it, and the test of y below alone decides.
        const int k0 = std::max(0, int(std::ceil((lo - l.y0) / l.dy - 0.5)) - 1);
        const int k1 = std::min(l.count - 1, int(std::ceil((hi - l.y0) / l.dy - 0.5)));
        for (int k = k0; k <= k1; ++k) {
            const double y = l.y0 + (k + 0.5) * l.dy;
            if (!(y >= lo && y < hi))
                continue;
            rows[std::size_t(k)].push_back(e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
        }
    }
    for (auto& r : rows)
        std::sort(r.begin(), r.end());
    return rows;
}

// Length inside under even-odd along one line.
inline double evenOddLength(const std::vector<double>& xs)
{
    double total = 0.0;
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
        total += xs[i + 1] - xs[i];
    return total;
}

// Length inside both.
inline double commonLength(const std::vector<double>& a, const std::vector<double>& b)
{
    double total = 0.0;
    bool inA = false;
    bool inB = false;
    double from = 0.0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() || j < b.size()) {
        const bool takeA = j >= b.size() || (i < a.size() && a[i] <= b[j]);
        const double x = takeA ? a[i++] : b[j++];
        if (inA && inB)
            total += x - from;
        if (takeA)
            inA = !inA;
        else
            inB = !inB;
        from = x;
    }
    return total;
}

struct PairAreas {
    double a = 0.0;
    double b = 0.0;
    double both = 0.0;
};

inline PairAreas pairAreas(const Graphic& a, const Graphic& b, const ScanLines& l, double tolerance)
{
    const auto ra = scanCrossings(areaEdges(a, tolerance), l);
    const auto rb = scanCrossings(areaEdges(b, tolerance), l);
    PairAreas out;
    for (int k = 0; k < l.count; ++k) {
        out.a += evenOddLength(ra[std::size_t(k)]) * l.dy;
        out.b += evenOddLength(rb[std::size_t(k)]) * l.dy;
        out.both += commonLength(ra[std::size_t(k)], rb[std::size_t(k)]) * l.dy;
    }
    return out;
}

inline double scanArea(const Graphic& g, const ScanLines& l, double tolerance, std::size_t* free = nullptr)
{
    const auto rows = scanCrossings(areaEdges(g, tolerance, free), l);
    double total = 0.0;
    for (const auto& r : rows)
        total += evenOddLength(r) * l.dy;
    return total;
}

} // namespace krel::test
