#include "kernel/editing/graphic_offsetter.h"

#include "kernel/geometry/bezier.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_hierarchy_iterator.h"
#include "kernel/graphic/span_curves.h"

#include <algorithm>
#include <cmath>
#include <utility>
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

// The cuts the pre-pass makes in one span, in the order it makes them: each
// cuts the piece at `piece` among those the span has become so far at `t`
// (a parameter on that piece), then makes the piece at `straighten`, unless
// it is -1, a straight span.
struct PieceCut {
    std::uint32_t piece = 0;
    double t = 0.0;
    int straighten = -1;
};

struct SpanCuts {
    std::uint32_t number = 0; // graphic-wide number of the span before any cut
    std::vector<PieceCut> cuts;
};

// Whether the segments number their spans in order (see
// Graphic::spansNumberedInOrder), each owned by the graphic.
bool spansNumberedInOrder(const Graphic& g, std::uint64_t& total)
{
    return g.spansNumberedInOrder(total) &&
           std::all_of(g.segments.begin(), g.segments.end(), [&g](const Segment& s) { return s.graphic == &g; });
}

// Whether every span and limit names an existing point and the new points
// still have numbers: what numbering the points once at the end needs.
bool pointsNamedWell(const Graphic& g, std::size_t added)
{
    return g.points.size() + added < std::size_t(NoIndex) && g.namesOnlyItsOwnPoints();
}

// The cuts of one span made in the graphic at once, one after the other.
// The graphic's numbering is left for the caller's recalculation.
void cutPiecesOneAtATime(Segment& seg, const SpanCuts& span)
{
    for (const PieceCut& c : span.cuts) {
        seg.splitSpanAtPercent(span.number + c.piece, c.t);
        if (c.straighten >= 0)
            seg.spanAtIndex(span.number + std::uint32_t(c.straighten)).convertToType(Span::Line);
    }
}

// The cuts of all spans, listed by falling span number, with exactly the
// graphic that cutting them one at a time in that order leaves (points
// inserted between neighbours or added at the end, spans and their
// positions, limits), but renumbering points and spans once. The caller
// checked `spansNumberedInOrder` and `pointsNamedWell`; the graphic-wide
// numbering is left for its recalculation, as the single cuts leave it.
void cutPiecesInOnePass(Graphic& g, const std::vector<SpanCuts>& spans)
{
    // Points as a linked list in their final order: nodes below p0 are the
    // points there now, the others the new points in the order made. A cut
    // inside a span between neighbouring points goes right after the
    // span's start, any other at the end of the list, as a single cut does.
    const std::uint32_t p0 = std::uint32_t(g.points.size());
    std::vector<std::uint32_t> next(p0, NoIndex);
    for (std::uint32_t i = 0; i + 1 < p0; ++i)
        next[i] = i + 1;
    std::uint32_t head = p0 ? 0 : NoIndex;
    std::uint32_t tail = p0 ? p0 - 1 : NoIndex;
    std::vector<point_d> made;
    bool shifted = false;

    std::vector<Graphic::CutSpanPieces> cutSpans;
    cutSpans.reserve(spans.size());
    std::size_t below = g.segments.size();
    for (const SpanCuts& span : spans) {
        while (below > 0 && g.segments[below - 1].startIndex() > span.number)
            --below;
        if (below == 0 || !g.segments[below - 1].containsSpanIndex(span.number))
            continue;
        const Segment& seg = g.segments[below - 1];
        const std::size_t position = span.number - seg.startIndex();
        Graphic::CutSpanPieces cut {below - 1, position, {seg.spans[position]}};
        std::vector<Span>& pieces = cut.pieces;
        for (const PieceCut& c : span.cuts) {
            const std::uint32_t node = p0 + std::uint32_t(made.size());
            next.push_back(NoIndex);
            const std::uint32_t start = pieces[c.piece].startPoint;
            const std::uint32_t end = pieces[c.piece].endPoint;
            const Span second = pieces[c.piece].splitAtPercent(c.t, node, end);
            made.push_back(second.startPosition);
            if (next[start] == end) {
                next[node] = next[start];
                next[start] = node;
                shifted = true;
            } else {
                if (tail == NoIndex)
                    head = node;
                else
                    next[tail] = node;
                tail = node;
            }
            pieces.insert(pieces.begin() + std::ptrdiff_t(c.piece) + 1, second);
            for (std::size_t j = std::size_t(c.piece) + 2; j < pieces.size(); ++j)
                pieces[j].index += 1;
            if (c.straighten >= 0)
                pieces[std::size_t(c.straighten)].convertToType(Span::Line);
        }
        cutSpans.push_back(std::move(cut));
    }
    if (made.empty())
        return;

    // A cut moves the positions of the spans after it in its segment by
    // one; the pieces carry their own.
    g.placeCutPieces(head, next, made, cutSpans, shifted);
}

// Moves the mask's indices for the spans cut off each listed span, as
// `insert(position, count)` for each pair in list order does; the positions
// must not rise along the list. While the blocks lie apart and nothing
// reaches the top of the index range, no insert makes blocks touch, so each
// index moves by the counts inserted at or below it, found in one pass.
void insertInOnePass(ComponentMask& mask, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& inserts)
{
    constexpr std::uint64_t top = 0xFFFFFFFFu;
    std::uint64_t total = 0;
    bool apart = true;
    for (std::size_t i = 0; i < inserts.size(); ++i) {
        total += inserts[i].second;
        if (i > 0 && inserts[i].first > inserts[i - 1].first)
            apart = false;
    }
    for (std::size_t k = 0; k < mask.blocks.size() && apart; ++k) {
        const ComponentMask::MaskBlock& b = mask.blocks[k];
        if (b.first > b.last || std::uint64_t(b.last) + total >= top)
            apart = false;
        if (k > 0 && std::uint64_t(b.first) <= std::uint64_t(mask.blocks[k - 1].last) + 1)
            apart = false;
    }
    if (!apart) {
        for (const auto& in : inserts)
            mask.insert(in.first, in.second);
        return;
    }
    // Positions rising, with the counts inserted at or below each.
    std::vector<std::uint32_t> positions;
    std::vector<std::uint64_t> sums;
    positions.reserve(inserts.size());
    sums.reserve(inserts.size());
    std::uint64_t sum = 0;
    for (std::size_t i = inserts.size(); i-- > 0;) {
        sum += inserts[i].second;
        positions.push_back(inserts[i].first);
        sums.push_back(sum);
    }
    auto countUpTo = [&](std::uint32_t v, bool orAt) -> std::uint64_t {
        const auto end = orAt ? std::upper_bound(positions.begin(), positions.end(), v)
                              : std::lower_bound(positions.begin(), positions.end(), v);
        return end == positions.begin() ? 0 : sums[std::size_t(end - positions.begin()) - 1];
    };
    auto moved = [](std::uint32_t v, std::uint64_t by) {
        const std::uint64_t r = std::uint64_t(v) + by;
        return r > top ? NoIndex : std::uint32_t(r);
    };
    for (ComponentMask::MaskBlock& b : mask.blocks) {
        b.last = moved(b.last, countUpTo(b.last, true));
        b.first = moved(b.first, countUpTo(b.first, false));
    }
    if (mask.lowerBound != NoIndex)
        mask.lowerBound = moved(mask.lowerBound, countUpTo(mask.lowerBound, false));
    mask.upperBound = moved(mask.upperBound, countUpTo(mask.upperBound, true));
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
        // taken cyclically. Where the spans come by falling number in a
        // graphic numbered one span after the other, the cuts and the moves
        // of the output mask are gathered and made in one pass at the end;
        // otherwise each span is cut as it is met.
        std::uint64_t spanTotal = 0;
        bool gather = spansNumberedInOrder(*g, spanTotal);
        std::uint32_t above = NoIndex;
        bool seen = false;
        for (std::size_t k = n; k-- > 0 && gather;) {
            if (collected[k].type != Span::Curve)
                continue;
            if (seen && !(collected[k].globalIndex < above))
                gather = false;
            above = collected[k].globalIndex;
            seen = true;
        }
        std::vector<SpanCuts> gathered;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> maskInserts;
        std::size_t pieceCount = 0;
        for (std::size_t k = n; k-- > 0;) {
            const Span& B = collected[k];
            const Span& C = collected[(k + 1) % n];
            const Span& P = collected[(k + n - 1) % n];
            if (B.type != Span::Curve)
                continue;
            Segment* seg = nullptr;
            if (gather) {
                // Nothing is cut yet, and spans below the ones cut keep
                // their segments: the lookup answers as it would later.
                if (B.globalIndex >= spanTotal)
                    continue;
            } else {
                seg = &g->segmentForSpanIndex(B.globalIndex);
                if (seg == &g->emptySegment)
                    continue;
            }

            const std::vector<double> cuts =
                m_subdivideMode == AdaptiveSubdivision ? extremaCuts(B) : fixedCuts(m_subdivisions);

            SpanCuts span;
            span.number = B.globalIndex;
            std::uint32_t endSpan = 0;
            if (C.index != NoIndex && C.startPoint == B.endPoint) {
                const point_d b = C.type == Span::Curve ? C.p1() : C.endPosition;
                if (needsStraightEnd(B.p2(), B.endPosition, b, d)) {
                    span.cuts.push_back(PieceCut {0, 0.999, 1});
                    endSpan = 1;
                }
            }

            double prev = 0.0;
            std::uint32_t cutCount = 0;
            for (double t : cuts) {
                if (!(t > 0.02 && t < 0.98 && t - prev > 0.1))
                    continue;
                span.cuts.push_back(PieceCut {cutCount, prev > 0.0 ? 1.0 - (1.0 - t) / (1.0 - prev) : t, -1});
                ++cutCount;
                prev = t;
            }

            if (P.index != NoIndex && P.endPoint == B.startPoint) {
                const point_d a = P.type == Span::Curve ? P.p2() : P.startPosition;
                if (needsStraightEnd(a, B.startPosition, B.p1(), d)) {
                    span.cuts.push_back(PieceCut {0, 0.001, 0});
                    ++cutCount;
                }
            }
            if (gather) {
                maskInserts.emplace_back(B.globalIndex, cutCount + endSpan);
                pieceCount += span.cuts.size();
                if (!span.cuts.empty())
                    gathered.push_back(std::move(span));
            } else {
                out.insert(B.globalIndex, cutCount + endSpan);
                cutPiecesOneAtATime(*seg, span);
            }
        }
        if (gather) {
            insertInOnePass(out, maskInserts);
            if (pointsNamedWell(*g, pieceCount)) {
                cutPiecesInOnePass(*g, gathered);
            } else {
                for (const SpanCuts& span : gathered)
                    cutPiecesOneAtATime(g->segmentForSpanIndex(span.number), span);
            }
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
