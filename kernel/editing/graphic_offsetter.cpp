#include "kernel/editing/graphic_offsetter.h"

#include "kernel/geometry/bezier.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/span_curves.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace krel {

namespace {

using arcwise::Bezier;

point_d add(const point_d& a, const point_d& b) { return point_d(a.x + b.x, a.y + b.y); }
point_d sub(const point_d& a, const point_d& b) { return point_d(a.x - b.x, a.y - b.y); }
point_d mul(const point_d& a, double k) { return point_d(a.x * k, a.y * k); }

// Twice the signed area of the triangle a, p, b.
double twiceArea(const point_d& a, const point_d& p, const point_d& b)
{
    return p.x * (a.y - b.y) + a.x * (b.y - p.y) + b.x * (p.y - a.y);
}

bool collinear(const point_d& a, const point_d& p, const point_d& b)
{
    return std::fabs(twiceArea(a, p, b)) < 1e-8;
}

// ---------------------------------------------------------------------------
// Subdivision pre-pass

// Roots in [0, 1] of one coordinate of a derivative level.
void rootRule(const std::vector<double>& v, std::vector<double>& out)
{
    auto keep = [&out](double t) {
        if (t >= 0.0 && t <= 1.0)
            out.push_back(t);
    };
    if (v.size() == 3) {
        const double a = v[0], b = v[1], c = v[2];
        const double k = a - 2.0 * b + c;
        if (k != 0.0) {
            const double r = std::sqrt(b * b - a * c);
            keep(-(b - a - r) / k);
            keep(-(b - a + r) / k);
        } else if (b != c) {
            keep((2.0 * b - c) / (2.0 * (b - c)));
        }
    } else if (v.size() == 2) {
        if (v[0] != v[1])
            keep(v[0] / (v[0] - v[1]));
    }
}

std::vector<double> extremaCuts(const Span& s)
{
    std::vector<point_d> level = {s.p0(), s.p1(), s.p2(), s.p3()};
    std::vector<double> t;
    for (double factor = 3.0; level.size() > 1; factor -= 1.0) {
        std::vector<point_d> next;
        for (std::size_t j = 0; j + 1 < level.size(); ++j)
            next.push_back(mul(sub(level[j + 1], level[j]), factor));
        std::vector<double> xs, ys;
        for (const point_d& p : next) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        rootRule(xs, t);
        rootRule(ys, t);
        level.swap(next);
    }
    std::sort(t.begin(), t.end());
    return t;
}

// The equal parts of fixed subdivision, built by repeated addition as the
// cuts have always been placed. Only values at least 0.1 apart are ever cut,
// so a huge count is answered with just those values instead of a list (or
// a loop) as long as the count.
std::vector<double> fixedCuts(int m)
{
    std::vector<double> t;
    if (m <= 1)
        return t;
    const double step = 1.0 / m;
    constexpr int kListed = 4096;
    if (m <= kListed) {
        double v = step;
        for (int i = 1; i < m; ++i) {
            t.push_back(v);
            v += step;
        }
        return t;
    }
    double prev = 0.0;
    while (true) {
        const double above = std::max(0.02, prev + 0.1);
        std::int64_t j = std::int64_t(above / step);
        while (double(j) * step <= above || double(j) * step - prev <= 0.1)
            ++j;
        if (j >= m)
            break;
        const double v = double(j) * step;
        if (v >= 0.98)
            break;
        t.push_back(v);
        prev = v;
    }
    return t;
}

// Whether the joint p between the incoming direction from a and the
// outgoing one towards b needs a straight end span: where the offset by d
// lies on the outer side of the turn.
bool needsStraightEnd(const point_d& a, const point_d& p, const point_d& b, double d)
{
    if (collinear(a, p, b))
        return false;
    const point_d w1 = sub(p, a);
    const point_d w2 = sub(b, p);
    point_d n1(-w1.y, w1.x);
    point_d n2(-w2.y, w2.x);
    const double l1 = std::hypot(w1.x, w1.y);
    const double l2 = std::hypot(w2.x, w2.y);
    if (l1 != 0.0)
        n1 = mul(n1, 1.0 / l1);
    if (l2 != 0.0)
        n2 = mul(n2, 1.0 / l2);
    const double cross = w1.x * w2.y - w1.y * w2.x;
    const bool leftTurn = cross >= 0.0 || std::isnan(cross);

    auto side = [](const point_d& u, const point_d& v, const point_d& w) {
        return (v.y - u.y) * (w.x - v.x) - (v.x - u.x) * (w.y - v.y);
    };
    auto cls = [](double x) { return x >= 0.0 || std::isnan(x); };
    const point_d a1 = mul(n1, 0.5), b1 = mul(n1, d), a2 = mul(n2, 0.5), b2 = mul(n2, d);
    bool meet = false;
    if (cls(side(a1, b1, a2)) != cls(side(a1, b1, b2)))
        meet = (side(a2, b2, a1) < 0.0) != (side(a2, b2, b1) < 0.0);
    return leftTurn != meet;
}

// ---------------------------------------------------------------------------
// Offset phase

struct Item {
    Span span;
    Bezier bezier;
    std::uint32_t segmentIndex = NoIndex;
    std::uint32_t number = 0; // graphic-wide span number
    bool selected = false;
    bool wrap = false;
};

void offsetItem(Item& item, double d)
{
    Span& s = item.span;
    if (s.type != Span::Line) {
        item.bezier = bezierFromSpan(s);
        item.bezier.scale(-d);
        writeBezierToSpan(item.bezier, s, false);
        return;
    }
    const point_d v = sub(s.endPosition, s.startPosition);
    point_d n(v.y, -v.x);
    const double len = std::hypot(v.x, v.y);
    if (len != 0.0)
        n = mul(n, 1.0 / len);
    s.startPosition = add(s.startPosition, mul(n, d));
    s.endPosition = add(s.endPosition, mul(n, d));
}

void joinItems(Item& a, Item& b)
{
    Span& A = a.span;
    Span& B = b.span;
    if (B.type == Span::Line && A.type == Span::Line) {
        if (!a.selected)
            return;
        const double area = A.startPosition.x * (B.startPosition.y - A.endPosition.y)
            + B.startPosition.x * (A.endPosition.y - A.startPosition.y)
            + A.endPosition.x * (A.startPosition.y - B.startPosition.y);
        if (std::fabs(area) < 1e-8)
            return;
        const point_d dA = sub(A.endPosition, A.startPosition);
        const point_d dB = sub(B.endPosition, B.startPosition);
        const double den = dA.x * dB.y - dA.y * dB.x;
        if (std::fabs(den) < 1e-30)
            return;
        const double t = (dB.x * (A.startPosition.y - B.startPosition.y) - dB.y * (A.startPosition.x - B.startPosition.x)) / den;
        const point_d x = add(A.startPosition, mul(dA, t));
        A.endPosition = x;
        B.startPosition = x;
    } else if (B.type == Span::Line && A.type == Span::Curve) {
        if (collinear(A.p2(), B.startPosition, B.endPosition))
            return;
        const Bezier curve = bezierFromSpan(A);
        const std::vector<arcwise::ParameterPair> r = curve.intersects(bezierFromSpan(B));
        if (r.empty())
            return;
        writeBezierToSpan(curve.split(r.front().first).left, A, false);
        B.startPosition = B.pointAtPercent(r.front().second);
    } else if (B.type == Span::Curve && A.type == Span::Line) {
        if (collinear(A.startPosition, A.endPosition, B.p1()))
            return;
        const Bezier curve = bezierFromSpan(B);
        const std::vector<arcwise::ParameterPair> r = bezierFromSpan(A).intersects(curve);
        if (r.empty())
            return;
        A.endPosition = A.pointAtPercent(r.front().second);
        writeBezierToSpan(curve.split(r.front().first).right, B, false);
    } else if (B.type == Span::Curve && A.type == Span::Curve) {
        if (collinear(A.p2(), B.startPosition, B.p1()))
            return;
        const std::vector<arcwise::ParameterPair> r = Bezier(a.bezier).intersects(Bezier(b.bezier));
        if (r.empty())
            return;
        a.bezier = a.bezier.split(r.front().first).left;
        writeBezierToSpan(a.bezier, A, false);
        b.bezier = b.bezier.split(r.front().second).right;
        writeBezierToSpan(b.bezier, B, false);
    }
}

} // namespace

GraphicOffsetter::GraphicOffsetter(Graphic& graphic) : m_target(graphic)
{
    m_inputMask.component = SpanComponent;
    m_inputMask.maskMode = GraphicMask::AllMask;
    m_inputMask.filled = false;
}

void GraphicOffsetter::offset(double distance)
{
    m_outputMask = m_inputMask;
    if (distance == 0.0)
        return;
    m_distance = distance;
    if (m_subdivideMode != NoSubdivision)
        subdivide();
    for (const GraphicHierarchyIterator::Entry& e : GraphicHierarchyIterator(m_target))
        offsetGraphic(*e.graphic);
}

void GraphicOffsetter::subdivide()
{
    if (m_inputMask.component != SpanComponent)
        return;
    GraphicMask visited(SpanComponent);
    if (m_inputMask.filled)
        visited.fillIfEmpty(&m_target, true);
    else
        visited = m_inputMask;
    const double d = m_distance;

    for (const ComponentMask& entry : visited.masks) {
        if (entry.blocks.empty())
            continue;
        Graphic* g = nullptr;
        if (!m_target.graphicForGraphicId(entry.graphicId, &g) || !g)
            return;
        ComponentMask& out = m_outputMask.maskForGraphic(*g);

        const std::uint64_t count = g->spanCount;
        std::vector<Span> collected;
        for (const ComponentMask::MaskBlock& b : entry.blocks) {
            if (b.first >= count)
                break;
            const std::uint64_t last = std::min<std::uint64_t>(b.last, count - 1);
            for (std::uint64_t i = b.first; i <= last; ++i)
                collected.push_back(g->spanAtIndex(std::uint32_t(i)));
        }
        const std::size_t n = collected.size();
        // From the last span to the first, so that a split never moves a
        // span still to be visited. Neighbours are the collected copies,
        // taken cyclically.
        for (std::size_t k = n; k-- > 0;) {
            const Span& B = collected[k];
            const Span& C = collected[(k + 1) % n];
            const Span& P = collected[(k + n - 1) % n];
            if (B.type != Span::Curve)
                continue;
            Segment& seg = g->segmentForSpanIndex(B.globalIndex);
            if (&seg == &g->emptySegment)
                continue;

            const std::vector<double> cuts =
                m_subdivideMode == AdaptiveSubdivision ? extremaCuts(B) : fixedCuts(m_subdivisions);

            std::uint32_t endSpan = 0;
            if (C.index != NoIndex && C.startPoint == B.endPoint) {
                const point_d b = C.type == Span::Curve ? C.p1() : C.endPosition;
                if (needsStraightEnd(B.p2(), B.endPosition, b, d)) {
                    seg.splitSpanAtPercent(B.globalIndex, 0.999);
                    seg.spanAtIndex(B.globalIndex + 1).convertToType(Span::Line);
                    endSpan = 1;
                }
            }

            double prev = 0.0;
            std::uint32_t cutCount = 0;
            for (double t : cuts) {
                if (!(t > 0.02 && t < 0.98 && t - prev > 0.1))
                    continue;
                seg.splitSpanAtPercent(B.globalIndex + cutCount, prev > 0.0 ? 1.0 - (1.0 - t) / (1.0 - prev) : t);
                ++cutCount;
                prev = t;
            }

            if (P.index != NoIndex && P.endPoint == B.startPoint) {
                const point_d a = P.type == Span::Curve ? P.p2() : P.startPosition;
                if (needsStraightEnd(a, B.startPosition, B.p1(), d)) {
                    seg.splitSpanAtPercent(B.globalIndex, 0.001);
                    seg.spanAtIndex(B.globalIndex).convertToType(Span::Line);
                    ++cutCount;
                }
            }
            out.insert(B.globalIndex, cutCount + endSpan);
        }
        g->recalculate();
    }
}

void GraphicOffsetter::offsetGraphic(Graphic& g)
{
    const ComponentMask cm = m_outputMask.maskForGraphicId(g.graphicId());
    const double d = m_distance;

    std::vector<Item> items;
    items.reserve(std::size_t(g.spanCount) + 2 * g.segments.size());
    for (const Segment& seg : g.segments) {
        const bool closed = seg.closed();
        auto makeItem = [&](std::size_t position, bool wrap) {
            Item it;
            it.span = seg.spans[position];
            it.number = seg.startIndex() + std::uint32_t(position);
            it.segmentIndex = seg.index;
            it.selected = cm[it.number];
            it.wrap = wrap;
            return it;
        };
        if (closed)
            items.push_back(makeItem(seg.spans.size() - 1, true));
        for (std::size_t i = 0; i < seg.spans.size(); ++i)
            items.push_back(makeItem(i, false));
        if (closed) {
            items.push_back(makeItem(0, true));
        } else {
            Item blank;
            blank.span.index = NoIndex;
            blank.wrap = true;
            items.push_back(blank);
        }
    }

    for (Item& it : items)
        offsetItem(it, d);

    for (std::size_t k = 0; k + 1 < items.size(); ++k)
        if (items[k + 1].selected)
            joinItems(items[k], items[k + 1]);

    const std::size_t pointCount = g.points.size();
    for (std::size_t k = 0; k + 1 < items.size(); ++k) {
        const Item& it = items[k];
        if (it.wrap || !it.selected)
            continue;
        const Item& next = items[k + 1];
        if (it.span.startPoint < pointCount)
            g.points[it.span.startPoint] = it.span.startPosition;
        // A selected neighbour in a segment writes the shared point as its start.
        if (!(next.selected && next.segmentIndex != NoIndex) && it.span.endPoint < pointCount)
            g.points[it.span.endPoint] = it.span.endPosition;
    }

    for (const Item& it : items) {
        if (it.wrap || !it.selected)
            continue;
        Segment& seg = g.segmentForSpanIndex(it.number);
        if (&seg == &g.emptySegment)
            continue;
        Span& span = seg.spanAtIndex(it.number);
        if (it.span.startPoint < pointCount)
            span.startPosition = g.points[it.span.startPoint];
        if (it.span.endPoint < pointCount)
            span.endPosition = g.points[it.span.endPoint];
        if (it.span.type == Span::Curve) {
            span.setControlOutAbsolute(it.span.p1());
            span.setControlInAbsolute(it.span.p2());
        }
    }
}

double pointAngle(const point_d& o, const point_d& a, const point_d& b)
{
    const double ax = a.x - o.x, ay = a.y - o.y;
    const double bx = b.x - o.x, by = b.y - o.y;
    return std::atan2(ax * by - ay * bx, ax * bx + ay * by);
}

} // namespace krel
