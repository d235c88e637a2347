/*
 * Edits, samples, compares and streams a gradient's list of colour stops. Sampling walks the stops
 * in ascending order of position, so addColor inserts in order, while moveStop and flip change
 * positions and then re-sort. A position is wrapped, quantised and placed between two stops, whose
 * colours are blended by a linear or Bezier weight. Default stops come from one shared list, which
 * the stream reader also restores when it reads the same values.
 */
#include "kernel/paint/gradient.h"

#include "kernel/geometry/component.h"
#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/same_bits.h"
#include "kernel/geometry/stream_utils.h"

#include <algorithm>
#include <cmath>

namespace krel {

namespace {
constexpr qint16 GradientRecordVersion = 2;

// Opaque black at 0 and opaque white at 1: the one list every default
// gradient holds. Never destroyed, so gradients that outlive other statics
// can still let go of it.
const SharedList<Gradient::StopData>& defaultStops()
{
    static const auto* stops = new SharedList<Gradient::StopData>(
        {{Color(0, 0, 0, 0, 1), 0.0, 0.5}, {Color(1, 1, 1, 0, 1), 1.0, 0.5}});
    return *stops;
}

// Exactly the same numbers: a list read back equal to the default list
// shares it, and one that differs in any bit keeps its own.
bool sameStop(const Gradient::StopData& a, const Gradient::StopData& b)
{
    const Color& x = a.color;
    const Color& y = b.color;
    return sameBits(a.position, b.position) && sameBits(a.midpoint, b.midpoint)
        && sameBits(x.alpha(), y.alpha()) && x.format == y.format && x.inherit == y.inherit
        && std::equal(x.channels.begin(), x.channels.end(), y.channels.begin(),
                      [](double p, double q) { return sameBits(p, q); });
}

bool areDefaultStops(const std::vector<Gradient::StopData>& stops)
{
    const std::vector<Gradient::StopData>& d = defaultStops().list();
    // The sizes must be compared first, because std::equal reads one default stop for each stop
    // given.
    return stops.size() == d.size() && std::equal(stops.begin(), stops.end(), d.begin(), sameStop);
}
} // namespace

Gradient::Gradient() : stops(defaultStops()) {}

// A midpoint of 0.5 keeps the Bezier weight symmetric, so the colour halfway between the stops is
// an even blend.
Gradient::Gradient(const Color& a, const Color& b)
{
    addColor(a, 0.0, 0.5);
    addColor(b, 1.0, 0.5);
}

unsigned Gradient::addColor(const Color& color, double position, double midpoint)
{
    const auto it = std::find_if(stops.begin(), stops.end(),
                                 [position](const StopData& s) { return s.position > position; });
    // Inserting can move the storage, so the index is computed from the returned iterator and a
    // fresh begin().
    const auto inserted = stops.insert(it, StopData {color, position, midpoint});
    return unsigned(inserted - stops.begin());
}

void Gradient::removeColorAtIndex(unsigned index)
{
    if (index < stops.size())
        stops.erase(stops.begin() + index);
}

void Gradient::clear()
{
    stops.clear();
}

// Stable, so stops at one position keep their order. That order shows: sampling leaves such a
// group with the colour of its last stop, which makes a hard edge.
void Gradient::sortStops()
{
    std::stable_sort(stops.begin(), stops.end(),
                     [](const StopData& a, const StopData& b) { return a.position < b.position; });
}

unsigned Gradient::moveStop(unsigned index, double position)
{
    if (index >= stops.size())
        return NoIndex;
    stops[index].position = position;
    sortStops();
    // Sorting may have moved the stop, so it is looked up by position. If other stops share that
    // position, the index names the first of them, which need not be the one moved.
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (qFuzzyCompare(stops[i].position, position))
            return unsigned(i);
    return 0;
}

void Gradient::flip()
{
    const std::size_t n = stops.size();
    std::vector<double> oldMidpoints(n);
    for (std::size_t i = 0; i < n; ++i)
        oldMidpoints[i] = stops[i].midpoint;
    for (std::size_t i = 0; i < n; ++i)
        stops[i].position = 1.0 - stops[i].position;
    // A midpoint belongs to the segment ending at its stop. Mirrored, the segment between i - 1
    // and i ends at i - 1, so that stop takes the complement of midpoint i: 0.3 becomes 0.7. The
    // last stop becomes the first, where no segment ends, and keeps its own value.
    for (std::size_t i = 1; i < n; ++i)
        stops[i - 1].midpoint = 1.0 - oldMidpoints[i];
    sortStops();
}

void Gradient::convertTo(Color::ColorFormat format)
{
    for (StopData& s : stops)
        if (s.color.format != format)
            s.color = s.color.convertedTo(format);
}

Color Gradient::colorAtPosition(double x) const
{
    if (stops.empty())
        return Color();
    // Repeat keeps only the fractional part: 2.25 samples at 0.25.
    if (overshoot == Repeat)
        x -= std::floor(x);
    if (x < 0.0)
        x += 1.0;
    const StopData& first = stops.front();
    if (first.position > x)
        return first.color;

    // A step count of 0 (a stored 65536 reads back as 0) quantises nothing.
    double q = x;
    // Snaps to the nearest of the evenly spaced levels: with 4 steps, 0.3 becomes 0.25 and 0.4
    // becomes 0.5.
    if (steps != 0)
        q = std::round(x * steps) / steps;
    // Rounding can move the position below the first stop.
    if (q < first.position)
        return first.color;

    // Finds the last stop at or below q. The next stop then lies strictly above q, so the division
    // below never has a zero divisor, even when stops share a position.
    std::size_t a = 0;
    while (a + 1 < stops.size() && stops[a + 1].position <= q)
        ++a;
    if (a + 1 >= stops.size())
        return stops[a].color;

    const StopData& A = stops[a];
    const StopData& B = stops[a + 1];
    const double t = (q - A.position) / (B.position - A.position);
    double u = t;
    // A cubic Bezier weight running from 0 to 1, with p1 and p2 as inner control values. At t =
    // 0.5 a midpoint of 0.5 gives 0.5, and 0.25 gives about 0.594, so a smaller midpoint brings in
    // B's colour sooner. Linear interpolation ignores the midpoint.
    if (interpolation == BezierInterpolation) {
        const double v = B.midpoint;
        const double p1 = 0.5 * (1.0 - v);
        const double p2 = 1.0 - 0.5 * v;
        const double it = 1.0 - t;
        u = 3.0 * it * it * t * p1 + 3.0 * it * t * t * p2 + t * t * t;
    }
    return A.color.blend(B.color, u);
}

quint32 Gradient::memoryUsage() const
{
    // A flat estimate, 192 for two stops; a list shared with other gradients is counted in full
    // for each.
    return quint32(64 * (stops.size() + 1));
}

bool Gradient::operator==(const Gradient& o) const
{
    if (stops.size() != o.stops.size())
        return false;
    for (std::size_t i = 0; i < stops.size(); ++i) {
        const StopData& a = stops[i];
        const StopData& b = o.stops[i];
        if (!(a.position == b.position) || !(a.midpoint == b.midpoint) || a.color != b.color)
            return false;
    }
    return steps == o.steps;
}

QDataStream& operator<<(QDataStream& s, const Gradient& g)
{
    PackedWrites out(s);
    out << g;
    return s;
}

// The field order here must match the reader's. The stop count precedes the stops, because the
// reader needs it to know how many follow.
PackedWrites& operator<<(PackedWrites& out, const Gradient& g)
{
    out << GradientRecordVersion << qint32(g.overshoot) << qint32(g.type) << qint32(g.steps)
        << qint32(g.interpolation) << g.factor << g.dither << g.rotation << qint32(g.stops.size());
    for (const Gradient::StopData& stop : g.stops)
        out << stop.color << stop.position << stop.midpoint;
    return out;
}

QDataStream& operator>>(QDataStream& s, Gradient& g)
{
    // Everything is read into locals first, so a failed read cannot leave g half changed.
    qint16 version = 0;
    qint32 overshoot = 0;
    qint32 type = 0;
    qint32 steps = 0;
    qint32 interpolation = 0;
    double factor = 0.0;
    bool dither = false;
    double rotation = 0.0;
    qint32 count = 0;
    s >> version >> overshoot >> type >> steps >> interpolation >> factor >> dither >> rotation >> count;
    std::vector<Gradient::StopData> stops;
    const bool whole = readCountedEntries<Gradient::StopData>(s, count, stops,
                                                              [](QDataStream& in, Gradient::StopData& stop) {
                                                                  in >> stop.color >> stop.position >> stop.midpoint;
                                                              },
                                                              Gradient::StopData());
    if (!whole)
        return s;
    g.overshoot = overshoot;
    g.type = type;
    // 65537 becomes 1 and -1 becomes 65535, so the step count is never negative after a read.
    g.steps = qint32(quint16(quint32(steps) & 0xFFFFu));
    g.interpolation = interpolation;
    g.factor = factor;
    g.dither = dither;
    g.rotation = rotation;
    // Drops the list just read in favour of the shared one, so default gradients loaded from a
    // stream don't each hold their own.
    if (areDefaultStops(stops))
        g.stops = defaultStops();
    else
        g.stops = std::move(stops);
    return s;
}

} // namespace krel
