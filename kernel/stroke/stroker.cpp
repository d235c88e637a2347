/*
 * Turns a closed walk along a graphic's segments into one outline, by shifting each point of the
 * walk sideways by a distance derived from stroke width and shift. setPath runs three steps that
 * must keep their order: fillPoints lists on-curve and control points, fillPathData adds leg
 * lengths and stroke settings and wraps the list round, and createOffsetPath writes one or more
 * vertices per point. All three share `records`, while `side`, `newContour` and `contourStart`
 * carry state into the writing step. Control points stay in pairs throughout, so each cubic of the
 * walk leaves as cubics. Corner joins are chosen by turn direction, and a walk that doubles back
 * gets a cap.
 */
#include "kernel/stroke/stroker.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"
#include "kernel/graphic/span.h"
#include "kernel/stroke/stroke_geometry.h"

#include <cmath>

namespace krel {

using stroke::meet;
using stroke::midpoint;

namespace {


// Keeps the length of v, so callers scale by distance over leg length: for the leg (10, 0) and
// distance 5 this gives (0, -10) * 0.5 = (0, -5).
point_d perpendicular(const point_d& v)
{
    return point_d(v.y, -v.x);
}

// The geometry of one point of the list and its two legs.
struct Corner {
    point_d p, c, q;
    // a and b must be the true, non-zero leg lengths, because the constructor divides by them.
    // createOffsetPath filters out zero legs before it reaches a join or cap.
    double a, b, d;
    point_d n1, n2; // offsets of the incoming and the outgoing leg

    Corner(const point_d& previous, const point_d& current, const point_d& next, double legIn, double legOut,
           double distance)
        : p(previous), c(current), q(next), a(legIn), b(legOut), d(distance)
        , n1(perpendicular(current - previous) * (distance / legIn))
        , n2(perpendicular(next - current) * (distance / legOut))
    {
    }
    // Twice the triangle area of the three points.
    double area() const { return std::fabs(cross(c - p, q - c)); }
    // Where the two offset legs meet.
    bool meeting(point_d* x) const { return meet(p + n1, c - p, c + n2, q - c, x); }
    // C + N1 lies on the same side of both legs (the path does not reverse).
    bool sameSide() const
    {
        // Measuring from q instead of c does not change s2, since the difference is parallel to
        // the leg. Both comparisons must agree, so a zero matches only another zero.
        const double s1 = cross(c - p, n1);
        const double s2 = cross(q - c, (c + n1) - q);
        return (s1 > 0) == (s2 > 0) && (s1 < 0) == (s2 < 0);
    }
};

} // namespace

void Stroker::setPath(const Path& p, const trans_affine& transform)
{
    // The sign decides whether a positive shift widens or narrows the offset distance, so it has
    // to be known before createOffsetPath runs.
    side = p.orientation ? -1.0 : 1.0;
    path.remove_all();
    path.rewind(0);
    records.clear();
    // Must be set before any vertex is written, so that the first one becomes a move and is
    // remembered for closing the outline.
    newContour = true;
    // The four-point window is not cleared between paths. A walk ends on an on-curve point, so the
    // first point of the next path finds no pending control before it and is stored at once.
    fillPoints(p, transform);
    fillPathData();
    createOffsetPath();
}

// The join types set here last into createOffsetPath. Shift and cap type are only initial values:
// fillPathData overwrites them from the stroke and adds width and leg length.
StrokePathData Stroker::defaultPathData(point_d point, unsigned pointIndex, bool isControl) const
{
    StrokePathData r;
    r.location = point;
    r.pointIndex = pointIndex;
    r.isControl = isControl;
    r.shift = 0.0;
    r.innerJoinType = std::uint32_t(stroke.innerJoin());
    r.outerJoinType = std::uint32_t(stroke.outerJoin());
    r.capType = 1;
    return r;
}

void Stroker::fillPoints(const Path& p, const trans_affine& transform)
{
    // Holds slot 0 open for the copy of the last point that fillPathData puts there, which gives
    // the first real point a predecessor.
    StrokePathData placeholder;
    placeholder.capType = 1;
    records.push_back(placeholder);

    const Graphic* graphic = p.graphic;
    if (graphic) {
        for (const PathSegment& entry : p.segments) {
            if (entry.segment >= graphic->segments.size())
                continue;
            const Segment& s = graphic->segments[entry.segment];
            // Skipping empty segments also protects the first() and last() calls below.
            if (s.isEmpty())
                continue;
            // Only a new contour adds its starting point. Later segments add just the far end of
            // each span, as their start is the previous segment's end.
            if (entry.newContour) {
                if (entry.reversed)
                    addToPointData(transform.map(s.last().endPosition), s.lastPointIndex(), false, false);
                else
                    addToPointData(transform.map(s.first().startPosition), s.firstPointIndex(), false, false);
            }
            auto addSpan = [&](const Span& span) {
                // Walking backwards swaps the end points and their indices, and below also the two
                // control points, so the list is in walking order either way.
                const std::uint32_t nearIndex = entry.reversed ? span.endPoint : span.startPoint;
                const std::uint32_t farIndex = entry.reversed ? span.startPoint : span.endPoint;
                const point_d far = entry.reversed ? span.startPosition : span.endPosition;
                // Each span that is not a line adds exactly two control points before its end
                // point. addToPointData relies on this pattern to recognise a cubic.
                if (span.type != Span::Line) {
                    addToPointData(transform.map(entry.reversed ? span.p2() : span.p1()), nearIndex, true, false);
                    addToPointData(transform.map(entry.reversed ? span.p1() : span.p2()), farIndex, true, false);
                }
                addToPointData(transform.map(far), farIndex, false, false);
            };
            if (entry.reversed) {
                for (auto it = s.spans.rbegin(); it != s.spans.rend(); ++it)
                    addSpan(*it);
            } else {
                for (const Span& span : s.spans)
                    addSpan(span);
            }
        }
    }
    // The walk ends on its first point, which the list already holds.
    if (records.size() > 1)
        records.pop_back();
}

// Slides a window over the last four points and stores a record once its shape is known. For P0,
// C1, C2, P3 the calls for C1 and C2 store nothing, and the call for P3 finds two controls before
// it and stores the whole cubic.
void Stroker::addToPointData(const point_d& point, unsigned pointIndex, bool isControl, bool)
{
    window[0] = window[1];
    window[1] = window[2];
    window[2] = window[3];
    window[3] = defaultPathData(point, pointIndex, isControl);

    if (!window[2].isControl) {
        if (!isControl)
            records.push_back(window[3]);
        return; // a control point waits for the rest of its cubic
    }
    if (!window[1].isControl)
        return;

    // window[0..3] now hold a whole cubic.
    point_d w[4] = {window[0].location, window[1].location, window[2].location, window[3].location};
    // With both controls on their end points the cubic is a straight line, so its end point alone
    // is enough. With just one, the control is replaced by the curve's own point at t = 0.1 or t =
    // 0.9; the weight 0.729 is 0.9 cubed. Otherwise the leg there would have zero length and no
    // normal.
    const bool firstAtStart = w[1] == w[0];
    const bool secondAtEnd = w[2] == w[3];
    if (firstAtStart && secondAtEnd) {
        records.push_back(window[3]);
        return;
    }
    // A control point sitting on its end point gives no direction there;
    // a point slightly along the curve does.
    if (firstAtStart)
        w[1] = w[0] * 0.729 + w[1] * 0.243 + w[2] * 0.027 + w[3] * 0.001;
    else if (secondAtEnd)
        w[2] = w[0] * 0.001 + w[1] * 0.027 + w[2] * 0.243 + w[3] * 0.729;

    point_d first[4], rest[4], second[4], third[4];
    bezierWithPoints(w, 0.2, first, rest);
    // The second cut is relative to the remainder, which spans 0.2 to 1: 0.6 * 1.25 = 0.75, and
    // 0.2 + 0.75 * 0.8 = 0.8. The cubic is thus cut at 0.2 and 0.8 into three pieces whose control
    // polygons are offset separately.
    bezierWithPoints(rest, (0.8 - 0.2) * 1.25, second, third);

    const std::uint32_t startIndex = window[0].pointIndex;
    const std::uint32_t endIndex = window[3].pointIndex;
    // Join types of 0 send the cut points to the plain miter. The curve is smooth there, so a
    // bevel or round join from the stroke must not appear in the middle of it.
    auto plain = [&](const point_d& at, std::uint32_t index, bool control) {
        StrokePathData r = defaultPathData(at, index, control);
        r.innerJoinType = 0;
        r.outerJoinType = 0;
        return r;
    };
    for (const point_d* piece : {first, second}) {
        records.push_back(plain(piece[1], startIndex, true));
        records.push_back(plain(piece[2], startIndex, true));
        records.push_back(plain(piece[3], startIndex, false));
    }
    records.push_back(plain(third[1], endIndex, true));
    records.push_back(plain(third[2], endIndex, true));
    // The cubic's real end point is a true corner of the path and so keeps the stroke's join
    // types.
    records.push_back(defaultPathData(w[3], endIndex, false));
}

void Stroker::fillPathData()
{
    if (records.size() < 2)
        return;
    // Needed before the loop, so that the first point's leg length measures the closing leg from
    // the last point.
    records[0].location = records.back().location;
    for (std::size_t i = 1; i < records.size(); ++i) {
        StrokePathData& r = records[i];
        // This is the length of the incoming leg; the outgoing one is read from the following
        // record.
        r.legLength = distance(r.location, records[i - 1].location);
        r.width = stroke.thickness();
        r.capType = std::uint32_t(stroke.cap());
        r.shift = stroke.offset();
    }
    // [last, p1 ... pn, p1]: every real point has a neighbour on each side.
    records[0] = records.back();
    // Both copies are made after the loop so that they carry finished values. createOffsetPath
    // reads the closing leg's length from this one when it handles the last point.
    records.push_back(records[1]);
}

void Stroker::createOffsetPath()
{
    if (records.size() <= 2)
        return;
    StrokePathData previous = records[0];
    // The first and last records are wrapped copies that serve only as neighbours, so they are not
    // visited themselves.
    for (std::size_t i = 1; i + 1 < records.size(); ++i) {
        const StrokePathData& current = records[i];
        const StrokePathData& next = records[i + 1];
        const double a = current.legLength;
        const double b = next.legLength;
        const double half = current.width / 2;
        // With width 10 and shift 0.5, d is 7.5 when side is 1 and 2.5 when side is -1. Without a
        // shift it is half the width, 5.
        const double d = (side * current.shift + 1.0) * half;
        const point_d& p = previous.location;
        const point_d& c = current.location;
        const point_d& q = next.location;

        // Written as negated comparisons so that a NaN length also ends up here instead of in a
        // division.
        if (!(a > 0.0) || !(b > 0.0)) {
            // A zero leg has no direction to offset along: keep one vertex
            // here, with the point's control flag, so the pattern of control
            // vertices stays whole.
            point_d at = c;
            if (a > 0.0)
                at = c + perpendicular(c - p) * (d / a);
            else if (b > 0.0)
                at = c + perpendicular(q - c) * (d / b);
            addPoint(at, current.isControl);
            continue;
        }
        // Equal neighbours mean the walk goes out to this point and straight back, so this is the
        // end of a line. It is tested before the joins because the two offset legs are parallel
        // and have no corner to join.
        if (std::fabs(q.x - p.x) <= 1e-10 && std::fabs(q.y - p.y) <= 1e-10) {
            cap(previous, current, next, d, d);
        } else if (current.isControl && (previous.isControl || next.isControl)) {
            // Control points bypass the joins, which may write two or more vertices or on-curve
            // ones and would break the pairs a cubic needs.
            controlMiter(previous, current, next, half, d);
        } else {
            // The sign gives the turn direction. For (0,0), (10,0), (10,10) it is 0 - 10 * 10 =
            // -100, and the offset (0, -d) lies outside the corner for a positive d, so the outer
            // join applies. A straight continuation gives 0 and also counts as outer.
            const double t = (c.y - p.y) * (q.x - c.x) - (c.x - p.x) * (q.y - c.y);
            if (t <= 0) {
                switch (current.outerJoinType) {
                case 1:
                    // Without a shift d equals half the width and the bevel simply links the two
                    // offset points. With a shift the cut is sized by half the width instead of by
                    // d.
                    if (current.shift != 0.0)
                        outerBevel(p, c, q, a, b, half, d);
                    else
                        outerEasyBevel(p, c, q, a, b, d);
                    break;
                case 2:
                    roundCorner(p, c, q, d);
                    break;
                default:
                    miter(p, c, q, a, b, half, d);
                    break;
                }
            } else {
                switch (current.innerJoinType) {
                case 1:
                    innerBevel(previous, current, next, half, d);
                    break;
                case 2:
                    innerRound(previous, current, next, half, d);
                    break;
                default:
                    miter(p, c, q, a, b, half, d);
                    break;
                }
            }
        }
        previous = current;
    }
    // The flag is still set if nothing was written, and then there is nothing to close. When the
    // walk ends with a cubic, the last vertices written are its two controls, and this vertex
    // supplies the end point they need.
    if (!newContour) {
        path.vertices().add_vertex(contourStart.x, contourStart.y, agg::path_cmd_line_to);
        path.end_poly(agg::path_flags_close | agg::path_flags_cw);
    }
}

point_d Stroker::bezierWithPoints(const point_d* cubic, double t, point_d* left, point_d* right)
{
    return stroke::splitCubic(cubic, t, left, right);
}

void Stroker::addPoint(const point_d& point, bool control)
{
    stroke::addOutlineVertex(path, newContour, contourStart, point, control);
}

void Stroker::cap(const StrokePathData&, const StrokePathData& current, const StrokePathData& next, double radius,
                  double d)
{
    const point_d c = current.location;
    // The next point lies back along the path.
    const point_d u = (next.location - c) / next.legLength;
    // Left relative to u is the side on which the incoming leg was offset, so starting there
    // continues the outline without crossing over. For a line from (0,0) to (10,0) with d = 5, u
    // is (-1, 0) and the cap runs from (10, -5) to (10, 5).
    const point_d left(-u.y, u.x), right(u.y, -u.x);
    switch (current.capType) {
    case 2: {
        const point_d towards = left * d;
        // The half circle turns counter-clockwise from the left point. In the same example it
        // starts at -90 degrees, passes (15, 0) and ends at the right point.
        const double theta = std::atan2(towards.y, towards.x);
        addPoint(point_d(c.x + radius * std::cos(theta), c.y + radius * std::sin(theta)), false);
        stroke::addHalfCircle(c, radius, theta, [this](const point_d& p, bool control) { addPoint(p, control); });
        break;
    }
    case 1:
        // Shifts both corners along the line by d. In the same example, with side 1, they are (15,
        // -5) and (15, 5).
        addPoint(c + left * d - u * (side * d), false);
        addPoint(c + right * d - u * (side * d), false);
        break;
    default:
        addPoint(c + left * d, false);
        addPoint(c + right * d, false);
        break;
    }
}

// Writes exactly one vertex and applies no miter limit, so the number of control vertices per
// cubic never changes. Moving a control point to where the offset legs meet keeps both legs
// parallel to the originals, and so keeps the curve's end directions.
void Stroker::controlMiter(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                           double, double d)
{
    const Corner k(previous.location, current.location, next.location, current.legLength, next.legLength, d);
    point_d x;
    if (k.area() >= 0.1) {
        if (!k.meeting(&x))
            x = k.c + k.n1;
    } else {
        // Nearly parallel legs would put the meeting point far away or make it unstable, so the
        // middle of the two almost equal offset points is used.
        x = midpoint(k.c + k.n1, k.c + k.n2);
    }
    addPoint(x, current.isControl);
}

void Stroker::miter(const point_d& previous, const point_d& current, const point_d& next, double legIn,
                    double legOut, double half, double d)
{
    const Corner k(previous, current, next, legIn, legOut, d);
    // Legs this close to a straight line need only one vertex. This is the usual case at the cuts
    // inside a cubic, where the neighbouring controls are in line with the point.
    if (k.area() < 0.1) {
        addPoint(k.c + k.n1, false);
        return;
    }
    point_d x;
    if (!k.meeting(&x)) {
        if (k.sameSide()) {
            addPoint(k.c + k.n1, false);
        } else {
            const double limit = stroke.miterLimit();
            addPoint(k.c + k.n1 + (k.c - k.p) * (limit * d / k.a), false);
            addPoint(k.c + k.n2 - (k.q - k.c) * (limit * d / k.b), false);
        }
        return;
    }
    // The limit scales with half the width, whereas the reach grows with d, so a shift can cause
    // clipping on its own.
    const double limit = stroke.miterLimit() * half;
    const double reach = distance(x, k.c);
    if (reach <= limit) {
        addPoint(x, false);
        return;
    }
    // Clipped miter: stop short on both offset lines.
    const double den = reach - 1.0;
    // For the corner (0,0), (10,0), (10,10) with half and d of 5 and a miter limit of 1, the reach
    // is 7.07 and f = 4 / 6.07 = 0.66. The tip (15, -5) is replaced by about (13.3, -5) and (15,
    // -3.3).
    const double f = den != 0.0 ? (limit - 1.0) / den : 0.0;
    const point_d o1 = k.c + k.n1, o2 = k.c + k.n2;
    addPoint(o1 + (x - o1) * f, false);
    addPoint(o2 + (x - o2) * f, false);
}

void Stroker::outerEasyBevel(const point_d& previous, const point_d& current, const point_d& next, double legIn,
                             double legOut, double d)
{
    const Corner k(previous, current, next, legIn, legOut, d);
    const point_d gap = k.n2 - k.n1;
    addPoint(k.c + k.n1, false);
    // Offset points less than about 1.41 units apart (squared distance below 2) are merged into
    // the first one.
    if (!(dot(gap, gap) < 2.0))
        addPoint(k.c + k.n2, false);
}

void Stroker::outerBevel(const point_d& previous, const point_d& current, const point_d& next, double legIn,
                         double legOut, double half, double d)
{
    const Corner k(previous, current, next, legIn, legOut, d);
    const point_d gap = k.n2 - k.n1;
    point_d x;
    const bool crossing = k.meeting(&x);
    if (dot(gap, gap) < 2.0) {
        addPoint(crossing ? x : k.c + k.n1, false);
        return;
    }
    if (!crossing)
        x = k.sameSide() ? k.c + k.n1 : k.c;
    // Cut the corner at distance `half` from the meeting point along each
    // offset line.
    auto along = [&](const point_d& o) {
        const double len = distance(x, o);
        // With half 5 and d 7.5 at a right angle, x lies 7.5 from each offset point, so f = 1 - 5
        // / 7.5 = 0.33 and the cut point is 5 short of x. If len is below half, f is negative and
        // the point moves back past o.
        const double f = len == 0.0 ? 0.0 : 1.0 - half / len;
        return o + (x - o) * f;
    };
    addPoint(along(k.c + k.n1), false);
    addPoint(along(k.c + k.n2), false);
}

void Stroker::roundCorner(const point_d& previous, const point_d& current, const point_d& next, double radius)
{
    const point_d n1 = perpendicular(current - previous);
    const point_d n2 = perpendicular(next - current);
    const double start = std::atan2(n1.y, n1.x);
    double end = std::atan2(n2.y, n2.x);
    // atan2 jumps at 180 degrees. For normals at 170 and -170 degrees the end becomes 190, which
    // leaves a sweep of 20 instead of -340.
    if (end < start)
        end += 2 * kPi;
    addPoint(point_d(current.x + radius * std::cos(start), current.y + radius * std::sin(start)), false);
    // The sweep is never negative here: the end angle was moved past the start.
    stroke::addArc(current, radius, start, end - start,
                   [this](const point_d& p, bool control) { addPoint(p, control); });
}

void Stroker::outerRound(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                         double, double radius)
{
    roundCorner(previous.location, current.location, next.location, radius);
}

// Finds the two points where an inner join leaves and re-enters the offset legs. Returns false
// when the legs are too short, but still sets both points; innerBevel uses them anyway, while
// innerRound falls back to a miter.
bool Stroker::innerBevelPoints(const StrokePathData& previous, const StrokePathData& current,
                               const StrokePathData& next, double, double d, point_d* first, point_d* second)
{
    const Corner k(previous.location, current.location, next.location, current.legLength, next.legLength, d);
    point_d x;
    bool result = true;
    if (!k.meeting(&x)) {
        // The comparison below works because x is equally far from both offset points, so one
        // distance can be tested against both leg lengths. With legs of 10 and d = 12 at a right
        // angle that distance is 12, and the far ends of the offset legs are returned instead.
        x = k.sameSide() ? k.c + k.n1 : k.c;
    } else if (distance(x, k.c + k.n1) >= k.a || distance(x, k.c + k.n1) >= k.b) {
        // The legs are too short for the offsets to meet on them.
        *first = k.p + k.n1;
        *second = k.q + k.n2;
        return false;
    }
    *first = x - (k.c - k.p) * (d / k.a);
    *second = x + (k.q - k.c) * (d / k.b);
    return result;
}

void Stroker::innerBevel(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                         double half, double d)
{
    point_d first, second;
    innerBevelPoints(previous, current, next, half, d, &first, &second);
    addPoint(first, false);
    addPoint(second, false);
}

void Stroker::innerRound(const StrokePathData& previous, const StrokePathData& current, const StrokePathData& next,
                         double half, double d)
{
    point_d b1, b2;
    if (!innerBevelPoints(previous, current, next, half, d, &b1, &b2)) {
        miter(previous.location, current.location, next.location, current.legLength, next.legLength, half, d);
        return;
    }
    const Corner k(previous.location, current.location, next.location, current.legLength, next.legLength, d);
    point_d centre;
    // Both points are d away from x, so the perpendiculars through them meet at the centre of a
    // circle that touches both offset legs. For (6, -2) and (8, -4) that is (6, -4) with radius 2.
    if (!meet(b1, perpendicular(k.c - k.p), b2, perpendicular(k.q - k.c), &centre))
        centre = k.sameSide() ? k.c + k.n1 : k.c;
    const double r = distance(b1, centre);
    const double alpha1 = std::atan2(centre.y - b1.y, centre.x - b1.x);
    const double alpha2 = std::atan2(centre.y - b2.y, centre.x - b2.x);
    double sweep = alpha2 - alpha1;
    // Forces a clockwise or zero sweep, the opposite of roundCorner, because the corner bends the
    // other way. In the example the angles are -90 and 180 degrees, and 270 - 360 gives -90.
    if (alpha2 > alpha1)
        sweep -= 2 * kPi;
    addPoint(b1, false);
    if (!(sweep != 0.0) || !std::isfinite(sweep) || !std::isfinite(r))
        return;
    const int pieces = int(std::ceil(std::fabs(sweep) / (kPi / 2)));
    const double step = sweep / pieces;
    const double kf = stroke::arcControlFactor(step) * r;
    // The angles point from the arc towards the centre, hence the subtraction. The tangent below
    // is the derivative of this expression, and a negative step makes kf negative too, so the
    // controls lie in the direction of travel.
    auto at = [&](double angle) { return centre - point_d(std::cos(angle), std::sin(angle)) * r; };
    auto tangent = [&](double angle) { return point_d(std::sin(angle), -std::cos(angle)); };
    for (int i = 0; i < pieces; ++i) {
        const double from = alpha1 + step * i, to = from + step;
        addPoint(at(from) + tangent(from) * kf, true);
        addPoint(at(to) - tangent(to) * kf, true);
        addPoint(at(to), false);
    }
}

} // namespace krel
