#include "plugins/lettering/glyph_graphics.h"

#include "plugins/lettering/glyph_outlines.h"

#include "kernel/render/path_converter.h"

#include <QHash>
#include <QPointF>

#include <atomic>
#include <cmath>
#include <mutex>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace krel {
namespace lettering {

namespace glyph_graphics {

struct Converted
{
    std::vector<QPointF> points; // the placed outline's element positions
    Graphic graphic;
    QRectF bounds;               // the placed outline's boundingRect
    bool movable = false;
};

namespace {

// Past this the store starts again, so a session that goes through a great
// many fonts and sizes keeps its memory.
constexpr std::size_t MaxKept = 16384;
// Coordinates below this keep the curve measurement on its plain branch
// (it shrinks only far larger curves).
constexpr double MaxMovable = 1e6;

std::uint64_t bitsOf(double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// What an axis of a placement is kept by: the power of two its coordinates
// lie under and their side of zero when they all lie between the same two
// powers of two, else the exact moves that made them (no moving on it).
struct AxisKey
{
    bool binade = false;
    int exponent = 0;
    bool negative = false;
    std::uint64_t place = 0;
    std::uint64_t shift = 0;
    bool shifted = false;

    bool operator==(const AxisKey& o) const
    {
        return binade == o.binade && exponent == o.exponent && negative == o.negative && place == o.place
            && shift == o.shift && shifted == o.shifted;
    }
};

struct Key
{
    std::uint64_t tolerance = 0;
    AxisKey x;
    AxisKey y;

    bool operator==(const Key& o) const { return tolerance == o.tolerance && x == o.x && y == o.y; }
};

struct KeyHash
{
    std::size_t operator()(const Key& k) const
    {
        std::size_t h = 0;
        auto mix = [&h](std::uint64_t v) { h ^= std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2); };
        mix(k.tolerance);
        for (const AxisKey* a : {&k.x, &k.y}) {
            mix(std::uint64_t(a->binade) | std::uint64_t(a->negative) << 1 | std::uint64_t(a->shifted) << 2
                | std::uint64_t(std::uint32_t(a->exponent)) << 8);
            mix(a->place);
            mix(a->shift);
        }
        return h;
    }
};

// One glyph's outline, read flat, and its graphics kept by place.
struct Form
{
    std::vector<QPainterPath::Element> elements;
    std::unordered_map<Key, std::shared_ptr<const Converted>, KeyHash> kept;
};

struct GraphicStore
{
    std::mutex mutex;
    QHash<QString, std::shared_ptr<Form>> forms;
    std::size_t keptCount = 0;
};

std::atomic<bool> keeping {true};

GraphicStore& store()
{
    static GraphicStore s;
    return s;
}

// The key of an axis kept for the exact moves that made its coordinates.
AxisKey exactAxis(double place, double shift, bool shifted)
{
    AxisKey key;
    key.place = bitsOf(place);
    key.shift = bitsOf(shift);
    key.shifted = shifted;
    return key;
}

// The key of one axis from its coordinates and the moves that made them.
template <class Read>
AxisKey keyOf(const std::vector<QPointF>& points, Read read, double place, double shift, bool shifted, bool& inRange)
{
    double low = read(points.front());
    double high = low;
    for (const QPointF& p : points) {
        const double v = read(p);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    AxisKey key;
    if (!(low > -MaxMovable && high < MaxMovable))
        inRange = false;
    int lowExponent = 0;
    int highExponent = 0;
    if (low > 0.0 || high < 0.0) {
        std::frexp(std::fabs(low), &lowExponent);
        std::frexp(std::fabs(high), &highExponent);
    }
    if ((low > 0.0 || high < 0.0) && lowExponent == highExponent) {
        key.binade = true;
        key.exponent = lowExponent;
        key.negative = high < 0.0;
        return key;
    }
    return exactAxis(place, shift, shifted);
}

// The offset that moves the kept coordinates onto `points` on one axis, when
// moving is exact (see the header); false otherwise.
template <class Read>
bool exactOffset(const std::vector<QPointF>& kept, const std::vector<QPointF>& points, Read read,
                 const AxisKey& key, double& offset)
{
    offset = 0.0;
    if (!key.binade)
        return true; // made by the same moves from the same outline: the same
    const double delta = read(points.front()) - read(kept.front());
    // A multiple of four spacings of the binade keeps sums (one binade up)
    // on their grid, ties included.
    const double steps = std::ldexp(delta, 51 - key.exponent);
    if (!std::isfinite(steps) || std::floor(steps) != steps)
        return false;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (read(kept[i]) + delta != read(points[i]))
            return false;
    offset = delta;
    return true;
}

// Moves what converting and measuring worked out from positions; what comes
// from differences of positions (controls, lengths, turns, windings) stays.
void moveGraphic(Graphic& g, double dx, double dy)
{
    for (point_d& p : g.points)
        movePoint(p, dx, dy);
    for (Segment& s : g.segments) {
        moveBounds(s.bounds, dx, dy);
        for (Span& sp : s.spans) {
            movePoint(sp.startPosition, dx, dy);
            movePoint(sp.endPosition, dx, dy);
            moveBounds(sp.bounds, dx, dy);
        }
    }
    for (Path& p : g.paths)
        moveBounds(p.bounds, dx, dy);
    for (Path& p : g.compoundPaths)
        moveBounds(p.bounds, dx, dy);
    moveBounds(g.exterior.bounds, dx, dy);
    moveBounds(g.defaultPath.bounds, dx, dy);
    moveBounds(g.bounds, dx, dy);
    moveBounds(g.selfBounds, dx, dy);
}

} // namespace

Placement find(const QString& glyph, const QPainterPath& outline, double px, double py, double ox, double oy,
               double tolerance)
{
    Placement none;
    if (!keeping.load(std::memory_order_relaxed))
        return none;
    GraphicStore& s = store();
    std::shared_ptr<Form> form;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        form = s.forms.value(glyph);
    }
    if (!form) {
        auto made = std::make_shared<Form>();
        const int count = outline.elementCount();
        made->elements.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i)
            made->elements.push_back(outline.elementAt(i));
        std::lock_guard<std::mutex> lock(s.mutex);
        std::shared_ptr<Form>& slot = s.forms[glyph];
        if (!slot)
            slot = std::move(made);
        form = slot;
    }
    if (form->elements.empty() || form->elements.front().type != QPainterPath::MoveToElement)
        return none;
    const bool shifted = !(ox == 0.0 && oy == 0.0);
    thread_local std::vector<QPointF> points;
    glyph_outlines::placedPoints(form->elements, px, py, points);
    if (shifted) {
        for (QPointF& p : points)
            p = QPointF(p.x() + ox, p.y() + oy);
    }
    bool inRange = true;
    const auto readX = [](const QPointF& p) { return p.x(); };
    const auto readY = [](const QPointF& p) { return p.y(); };
    Key key;
    key.tolerance = bitsOf(tolerance);
    key.x = keyOf(points, readX, px, ox, shifted, inRange);
    key.y = keyOf(points, readY, py, oy, shifted, inRange);
    if (!inRange)
        return none;

    const auto keptAt = [&](const Key& at) {
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            const auto it = form->kept.find(at);
            if (it != form->kept.end())
                return it->second;
        }
        QPainterPath path = glyph_outlines::placed(outline, px, py);
        if (shifted)
            path.translate(ox, oy);
        auto made = std::make_shared<Converted>();
        made->points = points;
        made->bounds = path.boundingRect();
        PathConverter::painterPathIntoGraphic(path, made->graphic, trans_affine(), tolerance);
        // Junctions are ordered by measuring along the segments, which moves
        // in other roundings.
        made->movable = !(made->graphic.flags & HasJunctions);
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.keptCount >= MaxKept) {
            s.forms.clear();
            s.keptCount = 0;
        }
        const auto placed = form->kept.emplace(at, std::move(made));
        if (placed.second)
            ++s.keptCount;
        return std::shared_ptr<const Converted>(placed.first->second);
    };
    Placement placement;
    std::shared_ptr<const Converted> kept = keptAt(key);
    if (kept->movable && kept->points.size() == points.size()
        && exactOffset(kept->points, points, readX, key.x, placement.dx)
        && exactOffset(kept->points, points, readY, key.y, placement.dy)) {
        placement.source = std::move(kept);
        return placement;
    }
    // Where moving it is not exact (a raised quadratic's controls worked
    // out from moved points round otherwise), the glyph is kept for this
    // very place, made by the same moves from the same outline.
    Key here;
    here.tolerance = key.tolerance;
    here.x = exactAxis(px, ox, shifted);
    here.y = exactAxis(py, oy, shifted);
    placement.source = here == key ? std::move(kept) : keptAt(here);
    placement.dx = 0.0;
    placement.dy = 0.0;
    return placement;
}

Graphic graphicAt(const Placement& placement, const GraphicId& id)
{
    Graphic g(placement.source->graphic);
    g.id = id;
    if (placement.dx != 0.0 || placement.dy != 0.0)
        moveGraphic(g, placement.dx, placement.dy);
    return g;
}

Graphic& addChildAt(Graphic& parent, const Placement& placement, const GraphicId& id, const trans_affine& t)
{
    Graphic& child = parent.addChild(placement.source->graphic, t);
    child.id = id;
    if (placement.dx != 0.0 || placement.dy != 0.0)
        moveGraphic(child, placement.dx, placement.dy);
    return child;
}

Graphic::AssemblyPiece pieceAt(const Placement& placement)
{
    Graphic::AssemblyPiece piece;
    piece.graphic = &placement.source->graphic;
    piece.dx = placement.dx;
    piece.dy = placement.dy;
    return piece;
}

QRectF nearBounds(const Placement& placement)
{
    return placement.source->bounds.translated(placement.dx, placement.dy);
}

void setKeeping(bool on)
{
    keeping.store(on, std::memory_order_relaxed);
}

bool isKeeping()
{
    return keeping.load(std::memory_order_relaxed);
}

void clear()
{
    GraphicStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.forms.clear();
    s.keptCount = 0;
}

} // namespace glyph_graphics

} // namespace lettering
} // namespace krel
