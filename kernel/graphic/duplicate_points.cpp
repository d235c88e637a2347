#include "kernel/graphic/graphic.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace krel {

namespace duplicate_points {

// Two points lie on each other when they are closer than this on both axes.
constexpr double Near = 0.1;

bool near(const point_d& p, const point_d& q)
{
    return std::fabs(p.x - q.x) < Near && std::fabs(p.y - q.y) < Near;
}

// Every pair of points lying on each other, the lower number first, sorted.
std::vector<std::pair<std::uint32_t, std::uint32_t>> allPairs(const SharedList<point_d>& points)
{
    std::vector<std::uint32_t> order;
    order.reserve(points.size());
    for (std::uint32_t i = 0; i < points.size(); ++i)
        if (!std::isnan(points[i].x) && !std::isnan(points[i].y))
            order.push_back(i);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return points[a].x < points[b].x || (points[a].x == points[b].x && a < b);
    });
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const point_d& p = points[order[k]];
        for (std::size_t m = k + 1; m < order.size(); ++m) {
            const point_d& q = points[order[m]];
            if (!(q.x - p.x < Near))
                break;
            if (near(p, q))
                pairs.emplace_back(std::min(order[k], order[m]), std::max(order[k], order[m]));
        }
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// A 2-d tree over the points that are numbers, each node knowing its box and
// the lowest point number below it: `lowestNear(c)` is the lowest number of
// a point lying on point c (c itself when no lower one does).
//
// The box tests are exact for the closeness test above: q.x - c.x rounds
// monotonically in q.x, so over a node's x range it lies between its values
// at the two ends; a node is taken whole only when both ends pass, and left
// only when an end shows that none can.
class NearTree {
public:
    explicit NearTree(const SharedList<point_d>& points) : m_points(points)
    {
        m_order.reserve(points.size());
        for (std::uint32_t i = 0; i < points.size(); ++i)
            if (!std::isnan(points[i].x) && !std::isnan(points[i].y))
                m_order.push_back(i);
        if (!m_order.empty()) {
            m_nodes.reserve(2 * (m_order.size() / LeafSize + 1));
            build(0, m_order.size(), 0);
        }
    }

    std::uint32_t lowestNear(std::uint32_t c) const
    {
        std::uint32_t best = c;
        if (!m_nodes.empty())
            search(0, m_points[c], best);
        return best;
    }

private:
    static constexpr std::size_t LeafSize = 8;
    struct Node {
        std::size_t begin = 0, end = 0;
        std::uint32_t left = 0, right = 0; // 0: a leaf (the root is never a child)
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        std::uint32_t lowest = 0;
    };

    std::uint32_t build(std::size_t begin, std::size_t end, int depth)
    {
        const auto at = std::uint32_t(m_nodes.size());
        m_nodes.emplace_back();
        Node node;
        node.begin = begin;
        node.end = end;
        node.x1 = node.x2 = m_points[m_order[begin]].x;
        node.y1 = node.y2 = m_points[m_order[begin]].y;
        node.lowest = m_order[begin];
        for (std::size_t k = begin; k < end; ++k) {
            const point_d& p = m_points[m_order[k]];
            node.x1 = std::min(node.x1, p.x);
            node.x2 = std::max(node.x2, p.x);
            node.y1 = std::min(node.y1, p.y);
            node.y2 = std::max(node.y2, p.y);
            node.lowest = std::min(node.lowest, m_order[k]);
        }
        if (end - begin > LeafSize) {
            const std::size_t middle = begin + (end - begin) / 2;
            const bool byX = depth % 2 == 0;
            std::nth_element(m_order.begin() + std::ptrdiff_t(begin), m_order.begin() + std::ptrdiff_t(middle),
                             m_order.begin() + std::ptrdiff_t(end), [&](std::uint32_t a, std::uint32_t b) {
                                 const double u = byX ? m_points[a].x : m_points[a].y;
                                 const double v = byX ? m_points[b].x : m_points[b].y;
                                 return u < v || (u == v && a < b);
                             });
            node.left = build(begin, middle, depth + 1);
            node.right = build(middle, end, depth + 1);
        }
        m_nodes[at] = node;
        return at;
    }

    // Whether every value in [lo, hi] is within Near of v, and whether none
    // can be.
    static bool allNear(double lo, double hi, double v) { return lo - v > -Near && hi - v < Near; }
    static bool noneNear(double lo, double hi, double v) { return hi - v <= -Near || lo - v >= Near; }

    void search(std::uint32_t at, const point_d& c, std::uint32_t& best) const
    {
        const Node& node = m_nodes[at];
        if (node.lowest >= best)
            return;
        if (noneNear(node.x1, node.x2, c.x) || noneNear(node.y1, node.y2, c.y))
            return;
        if (allNear(node.x1, node.x2, c.x) && allNear(node.y1, node.y2, c.y)) {
            best = node.lowest;
            return;
        }
        if (node.left == 0) {
            for (std::size_t k = node.begin; k < node.end; ++k)
                if (m_order[k] < best && near(m_points[m_order[k]], c))
                    best = m_order[k];
            return;
        }
        // The side holding the lower number first: it narrows the other.
        std::uint32_t first = node.left;
        std::uint32_t second = node.right;
        if (m_nodes[second].lowest < m_nodes[first].lowest)
            std::swap(first, second);
        search(first, c, best);
        search(second, c, best);
    }

    const SharedList<point_d>& m_points;
    std::vector<std::uint32_t> m_order;
    std::vector<Node> m_nodes;
};

bool leftDegenerate(const Segment& s)
{
    for (const Span& sp : s.spans)
        if (sp.startPoint == sp.endPoint)
            return true;
    return false;
}

bool placesMatchNumbers(const Segment& s)
{
    for (std::size_t i = 0; i < s.spans.size(); ++i)
        if (s.spans[i].index != i)
            return false;
    return true;
}

// The spans of every segment as rings one can open, cut and walk, with the
// ends naming each point: joining point b to a renames the ends naming b,
// and a span left from a point to itself goes as `Segment::replacePoint`
// removes it (a closed segment opens there, an open one loses the span),
// without moving the other spans until the end.
class SpanRings {
public:
    explicit SpanRings(Graphic& g) : m_graphic(g)
    {
        std::size_t total = 0;
        for (const Segment& s : g.segments)
            total += s.spans.size();
        m_next.resize(total);
        m_previous.resize(total);
        m_segmentOf.resize(total);
        m_span.resize(total);
        m_head.assign(g.segments.size(), NoIndex);
        m_first.resize(g.segments.size());
        m_cut.assign(g.segments.size(), false);
        m_renumbered.assign(g.segments.size(), false);
        m_naming.resize(g.points.size());
        std::uint32_t node = 0;
        for (std::size_t i = 0; i < g.segments.size(); ++i) {
            m_first[i] = node;
            if (g.segments[i].spans.empty())
                continue;
            std::vector<Span>& spans = g.segments[i].spans.edit();
            const auto n = std::uint32_t(spans.size());
            m_head[i] = node;
            for (std::uint32_t k = 0; k < n; ++k, ++node) {
                m_span[node] = &spans[k];
                m_segmentOf[node] = std::uint32_t(i);
                m_next[node] = m_first[i] + (k + 1) % n;
                m_previous[node] = m_first[i] + (k + n - 1) % n;
                for (const std::uint32_t p : {spans[k].startPoint, spans[k].endPoint})
                    if (p < m_naming.size())
                        m_naming[p].push_back(node);
            }
        }
        m_removed.assign(total, false);
    }

    // Every span end naming b names a from now on.
    void join(std::uint32_t a, std::uint32_t b)
    {
        std::vector<std::uint32_t> named;
        named.swap(m_naming[b]);
        m_shrunk.clear();
        for (const std::uint32_t node : named) {
            if (m_removed[node])
                continue;
            Span& sp = *m_span[node];
            if (sp.startPoint != b && sp.endPoint != b)
                continue;
            if (sp.startPoint == b)
                sp.startPoint = a;
            if (sp.endPoint == b)
                sp.endPoint = a;
            m_naming[a].push_back(node);
            if (sp.startPoint == sp.endPoint)
                m_shrunk.push_back(node);
        }
        if (m_shrunk.empty())
            return;
        // Per segment, in the order the segment now runs, removed from the
        // last to the first, as the segment removes them.
        std::sort(m_shrunk.begin(), m_shrunk.end(), [this](std::uint32_t u, std::uint32_t v) {
            const std::uint32_t su = m_segmentOf[u];
            const std::uint32_t sv = m_segmentOf[v];
            if (su != sv)
                return su < sv;
            return place(u) < place(v);
        });
        for (std::size_t k = m_shrunk.size(); k-- > 0;)
            remove(m_shrunk[k]);
    }

    // The segments as their rings now run, renumbered where spans went.
    void write()
    {
        for (std::size_t i = 0; i < m_graphic.segments.size(); ++i) {
            if (!m_cut[i])
                continue;
            std::vector<Span> spans;
            if (m_head[i] != NoIndex) {
                std::uint32_t node = m_head[i];
                do {
                    spans.push_back(*m_span[node]);
                    node = m_next[node];
                } while (node != m_head[i]);
            }
            Segment& s = m_graphic.segments[i];
            s.spans = std::move(spans);
            if (m_renumbered[i])
                s.reindexSpans();
        }
    }

private:
    // Where a span stands in its segment: rings keep their order, only
    // their first span changes.
    std::uint32_t place(std::uint32_t node) const
    {
        const std::uint32_t i = m_segmentOf[node];
        const std::uint32_t n = segmentSize(i);
        return (node - m_head[i] + n) % n;
    }
    std::uint32_t segmentSize(std::uint32_t i) const
    {
        const std::uint32_t end = i + 1 < m_first.size() ? m_first[i + 1] : std::uint32_t(m_next.size());
        return end - m_first[i];
    }

    void remove(std::uint32_t node)
    {
        const std::uint32_t i = m_segmentOf[node];
        const std::uint32_t head = m_head[i];
        const std::uint32_t tail = m_previous[head];
        const bool closed = m_span[head]->startPoint == m_span[tail]->endPoint;
        m_cut[i] = true;
        m_removed[node] = true;
        // Only the last span of an open segment goes without renumbering
        // the rest.
        if (closed || node != tail)
            m_renumbered[i] = true;
        if (m_next[node] == node) {
            m_head[i] = NoIndex;
            return;
        }
        m_next[m_previous[node]] = m_next[node];
        m_previous[m_next[node]] = m_previous[node];
        // A closed segment opens at the removed span: it runs on from the
        // span after it.
        if (closed || node == head)
            m_head[i] = m_next[node];
    }

    Graphic& m_graphic;
    std::vector<std::uint32_t> m_next, m_previous, m_segmentOf;
    std::vector<Span*> m_span;
    std::vector<std::uint32_t> m_head, m_first;
    std::vector<bool> m_cut, m_renumbered, m_removed;
    std::vector<std::vector<std::uint32_t>> m_naming;
    std::vector<std::uint32_t> m_shrunk;
};

} // namespace duplicate_points

void Graphic::removeDuplicatePoints()
{
    using namespace duplicate_points;
    // Replacing the pairs of points lying on each other one after another
    // (the second of each by its first, in every segment, pairs sorted)
    // leaves the same graphic as replacing each point by the lowest point
    // lying on it, in the same order: once a point is replaced nothing
    // names it until it is the first of a pair, and those pairs come after
    // every pair it is the second of. So only those pairs are looked for.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    {
        const NearTree tree(points);
        for (std::uint32_t c = 0; c < points.size(); ++c) {
            if (std::isnan(points[c].x) || std::isnan(points[c].y))
                continue;
            const std::uint32_t lowest = tree.lowestNear(c);
            if (lowest < c)
                pairs.emplace_back(lowest, c);
        }
    }
    std::sort(pairs.begin(), pairs.end());
    if (pairs.empty())
        return;
    // The first pair goes through every segment, which also drops the spans
    // that already start and end at one point. A span left starting and
    // ending at one point (spans whose numbers disagree with their places
    // are removed by place) would be tried again by every later pair in
    // every segment, the pairs that change nothing included: then every
    // pair goes the plain way.
    bool plain = false;
    for (Segment& s : segments) {
        s.replacePoint(pairs.front().second, pairs.front().first);
        plain = plain || leftDegenerate(s);
    }
    const auto replacePlainly = [this](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& list,
                                       std::size_t from) {
        for (std::size_t k = from; k < list.size(); ++k)
            for (Segment& s : segments)
                s.replacePoint(list[k].second, list[k].first);
    };
    if (plain) {
        replacePlainly(allPairs(points), 1);
        return;
    }
    if (pairs.size() == 1)
        return;
    bool numbered = true;
    for (const Segment& s : segments)
        numbered = numbered && placesMatchNumbers(s);
    if (!numbered) {
        // Spans removed by numbers that disagree with their places: each
        // pair through the segments that name its point, all pairs the
        // plain way once a span is left.
        const auto every = allPairs(points);
        std::vector<std::vector<std::uint32_t>> naming(points.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            for (const Span& sp : segments[i].spans) {
                for (const std::uint32_t p : {sp.startPoint, sp.endPoint})
                    if (p < naming.size() && (naming[p].empty() || naming[p].back() != i))
                        naming[p].push_back(std::uint32_t(i));
            }
        }
        for (std::size_t k = 1; k < every.size(); ++k) {
            const std::uint32_t a = every[k].first;
            const std::uint32_t b = every[k].second;
            std::vector<std::uint32_t> named;
            named.swap(naming[b]);
            for (const std::uint32_t i : named) {
                segments[i].replacePoint(b, a);
                plain = plain || leftDegenerate(segments[i]);
            }
            if (plain) {
                replacePlainly(every, k + 1);
                break;
            }
            naming[a].insert(naming[a].end(), named.begin(), named.end());
        }
    } else {
        // Numbers match places, so every span a pair leaves from a point to
        // itself goes, and no later pair finds one.
        SpanRings rings(*this);
        for (std::size_t k = 1; k < pairs.size(); ++k)
            rings.join(pairs[k].first, pairs[k].second);
        rings.write();
    }
    for (Segment& s : segments)
        s.findLimits();
}

} // namespace krel
