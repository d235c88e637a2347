/*
 * Builds the closed outline of a stroke whose thickness, offset and decoration can vary from point
 * to point. `setPath` runs three stages over one list of records: `fillPoints` turns the path's
 * spans into pieces in walking order, `fillPathData` gives them widths and styles and moves them
 * sideways, and `createOffsetPath` writes them out with joins and caps. Each piece yields one side
 * of the stroke; the other side appears where the path runs back over the same spans, and a cap
 * record marks each such turn. The variables must be loaded before `setPath`, which reads them for
 * every point.
 */
#include "kernel/stroke/complex_stroker.h"

#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/path.h"
#include "kernel/graphic/segment.h"
#include "kernel/graphic/span.h"
#include "kernel/stroke/stroke_geometry.h"

#include <algorithm>
#include <cmath>

namespace krel {

using stroke::meet;
using stroke::midpoint;
using stroke::normalOf;

namespace {


// A style word packs three four-bit fields: cap in the lowest, then outer join, then inner join.
// For example 0x121 reads as cap 1 (square), outer join 2 (round) and inner join 1 (bevel).
unsigned capField(std::uint32_t style)
{
    return style & 0xFu;
}
unsigned outerJoinField(std::uint32_t style)
{
    return (style >> 4) & 0xFu;
}
unsigned innerJoinField(std::uint32_t style)
{
    return (style >> 8) & 0xFu;
}

// Reads the offset curve, not the source piece, so after `intersect` it gives the trimmed end. For
// a cap record it is the end of the side that arrives at the cap.
point_d curveStart(const ComplexStroker::ComplexStrokeData& r)
{
    return r.curve.endPoint1();
}
point_d curveEnd(const ComplexStroker::ComplexStrokeData& r)
{
    return r.curve.endPoint2();
}
// The point a join looks back to on the piece before it: the start of a
// straight piece, the second control point of a cubic.
point_d incomingFrom(const ComplexStroker::ComplexStrokeData& r)
{
    return r.isCurve ? r.curve.controlPoint2() : r.curve.endPoint1();
}
// The point a join looks ahead to on the piece after it.
point_d outgoingTo(const ComplexStroker::ComplexStrokeData& r)
{
    return r.isCurve ? r.curve.controlPoint1() : r.curve.endPoint2();
}

// The negated test makes NaN bounds count as empty. A box of zero width or height, such as that of
// a horizontal line, is not empty.
bool rectIsEmpty(const bounds_d& b)
{
    return !(b.x1 <= b.x2 && b.y1 <= b.y2);
}

} // namespace

ComplexStroker::ComplexStroker() = default;

// The pointers are kept for later `setPath` calls, so the graphic must outlive them. A null
// graphic clears all three, and the stroke's own values then apply everywhere.
void ComplexStroker::loadVariablesFromGraphic(Graphic* graphic)
{
    // Looked up, never created: stroking must not change the graphic.
    thicknessVariable = graphic ? graphic->variableIfExists<double>("thickness", PointComponent) : nullptr;
    offsetVariable = graphic ? graphic->variableIfExists<double>("offset", PointComponent) : nullptr;
    decorationVariable = graphic ? graphic->variableIfExists<int>("decoration", PointComponent) : nullptr;
}

// Replaces the previous outline and all state left from it. A path without segments leaves the
// outline empty.
void ComplexStroker::setPath(const Path& p, const trans_affine& transform)
{
    // Paths of opposite orientation take opposite signs here, so a stroke offset pushes both sides
    // of the stroke the same way instead of widening or narrowing it.
    side = p.orientation ? -1.0 : 1.0;
    lastEndIndex = NoIndex;
    lastStartIndex = NoIndex;
    path.remove_all();
    path.rewind(0);
    records.clear();
    newContour = true;
    if (p.segments.empty())
        return;
    fillPoints(p, transform);
    fillPathData();
    createOffsetPath();
}

// Appends the path's pieces in walking order, in target coordinates. Entries whose segment index
// is out of range or whose segment is empty are passed over, and without a graphic no record is
// made.
void ComplexStroker::fillPoints(const Path& p, const trans_affine& transform)
{
    const Graphic* graphic = p.graphic;
    if (!graphic)
        return;
    auto segmentOf = [graphic](const PathSegment& entry) -> const Segment* {
        if (entry.segment >= graphic->segments.size())
            return nullptr;
        const Segment& s = graphic->segments[entry.segment];
        return s.isEmpty() ? nullptr : &s;
    };

    // The last span the path walks decides whether its first piece turns
    // back on it (and so starts with a cap).
    for (auto it = p.segments.rbegin(); it != p.segments.rend(); ++it) {
        if (const Segment* s = segmentOf(*it)) {
            const Span& span = it->reversed ? s->first() : s->last();
            lastStartIndex = it->reversed ? span.endPoint : span.startPoint;
            lastEndIndex = it->reversed ? span.startPoint : span.endPoint;
            break;
        }
    }

    // Most spans give two pieces, some a cap besides: reserving for that
    // avoids regrowing a large list of large records.
    std::size_t spanCount = 0;
    for (const PathSegment& entry : p.segments)
        if (const Segment* s = segmentOf(entry))
            spanCount += s->spans.size();
    records.reserve(records.size() + 3 * spanCount + 4);

    bool hasRunStart = false;
    std::uint32_t runStart = 0;
    for (const PathSegment& entry : p.segments) {
        const Segment* s = segmentOf(entry);
        if (!s)
            continue;
        // A run begins at the first point of its first segment and ends when some segment finishes
        // on that point index. For segments 0-1, 1-2, 2-0 the last piece of 2-0 is marked, and the
        // next segment starts a new contour.
        if (!hasRunStart) {
            runStart = entry.reversed ? s->lastPointIndex() : s->firstPointIndex();
            hasRunStart = true;
        }
        auto addSpan = [&](const Span& span) {
            point_d q[4];
            std::uint32_t startIndex, endIndex;
            if (!entry.reversed) {
                q[0] = span.p0();
                q[1] = span.p1();
                q[2] = span.p2();
                q[3] = span.p3();
                startIndex = span.startPoint;
                endIndex = span.endPoint;
            } else {
                // Walking a span backwards swaps its control points as well as its ends, and the
                // point indices with them, so that thickness and style stay with the right end.
                q[0] = span.p3();
                q[1] = span.p2();
                q[2] = span.p1();
                q[3] = span.p0();
                startIndex = span.endPoint;
                endIndex = span.startPoint;
            }
            // Points are mapped before any offsetting, so thickness is measured in target units
            // and `transform` does not scale it.
            for (point_d& pt : q)
                pt = transform.map(pt);
            // A cubic whose control legs are in line is treated as a straight piece from its first
            // to its last point. Offsetting it as a curve would gain nothing, and lines through
            // its legs have no single meeting point.
            const bool straight = span.type == Span::Line
                               || (std::fabs(cross(q[1] - q[0], q[2] - q[1])) < 1e-6
                                   && std::fabs(cross(q[2] - q[1], q[3] - q[2])) < 1e-6);
            if (straight)
                addToPathData(q[0], q[3], startIndex, endIndex, span.length, entry.reversed);
            else
                subdivideToPathData(q[0], q[1], q[2], q[3], startIndex, endIndex, span.length, entry.reversed);
        };
        // `addSpan` reverses a span in itself; the order of the spans has to be reversed too, or
        // the pieces would not join up.
        if (entry.reversed) {
            for (auto it = s->spans.rbegin(); it != s->spans.rend(); ++it)
                addSpan(*it);
        } else {
            for (const Span& span : s->spans)
                addSpan(span);
        }
        const std::uint32_t lastPoint = entry.reversed ? s->firstPointIndex() : s->lastPointIndex();
        if (hasRunStart && lastPoint == runStart) {
            if (!records.empty())
                records.back().closesContour = true;
            hasRunStart = false;
        }
    }
}

// Puts a cap in front of a piece that returns to where the piece before it started. After a piece
// from point 3 to 5, one from 5 to 3 gives a cap at 5, while one from 5 to 7 gives none.
void ComplexStroker::addCapToPathData(const point_d& point, unsigned startIndex, unsigned endIndex)
{
    if (lastStartIndex == endIndex) {
        ComplexStrokeData capRecord;
        // The cap has no extent yet; `offsetCap` gives it a curve once both neighbours are in
        // their final place.
        capRecord.source[0] = point;
        capRecord.source[1] = point;
        capRecord.startIndex = startIndex;
        capRecord.endIndex = startIndex;
        capRecord.isCap = true;
        records.push_back(capRecord);
    }
    // Updated whether or not a cap was added, as the next piece is compared with this one. For the
    // first piece, `fillPoints` has seeded the values from the path's last span.
    lastEndIndex = endIndex;
    lastStartIndex = startIndex;
}

// The shared way in for pieces, so none misses the cap test. The cap must be stored first because
// the outline is written in record order.
void ComplexStroker::pushRecord(ComplexStrokeData record)
{
    addCapToPathData(record.source[0], record.startIndex, record.endIndex);
    records.push_back(std::move(record));
}

void ComplexStroker::addToPathData(const point_d& start, const point_d& end, unsigned startIndex,
                                   unsigned endIndex, double length, bool reversed)
{
    ComplexStrokeData r;
    r.source[0] = start;
    r.source[1] = end;
    r.startIndex = startIndex;
    r.endIndex = endIndex;
    r.length = length;
    r.reversed = reversed;
    pushRecord(std::move(r));
}

void ComplexStroker::addToPathData(const point_d& p0, const point_d& p1, const point_d& p2, const point_d& p3,
                                   unsigned startIndex, unsigned endIndex, double length, bool reversed)
{
    ComplexStrokeData r;
    r.source[0] = p0;
    r.source[1] = p1;
    r.source[2] = p2;
    r.source[3] = p3;
    r.startIndex = startIndex;
    r.endIndex = endIndex;
    r.length = length;
    r.reversed = reversed;
    r.isCurve = true;
    pushRecord(std::move(r));
}

// Cuts a cubic into at least two pieces. Each keeps the point indices of the whole span and its
// own parameter range, from which `fillPathData` works out the widths at the cuts.
void ComplexStroker::subdivideToPathData(const point_d& p0, const point_d& p1, const point_d& p2,
                                         const point_d& p3, unsigned startIndex, unsigned endIndex, double,
                                         bool reversed)
{
    // Split where x or y turns, so each piece bends one way only and its
    // offset stays close to a cubic.
    std::vector<double> splits;
    // Turns close to an end are dropped, as they would leave slivers. NaN and infinity from the
    // divisions below fail the test as well.
    auto keep = [&splits](double t) {
        if (t > 0.1 && t < 0.9)
            splits.push_back(t);
    };
    for (int axis = 0; axis < 2; ++axis) {
        const double a = axis ? p0.y : p0.x;
        const double b = axis ? p1.y : p1.x;
        const double c = axis ? p2.y : p2.x;
        const double d = axis ? p3.y : p3.x;
        // Solves for a zero derivative, a quadratic in t with leading coefficient `e`. When `e` is
        // zero the equation is linear: y values 0, 50, 50, 0 give -50 / -100 = 0.5. A negative
        // radicand means the axis does not turn.
        const double e = -a + 3 * b - 3 * c + d;
        if (e == 0.0) {
            keep((a - b) / (2 * (a - 2 * b + c)));
        } else {
            const double radicand = b * b + c * c - a * c - b * c - b * d + a * d;
            if (radicand >= 0.0) {
                const double s = std::sqrt(radicand);
                keep((2 * b - a - c - s) / e);
                keep((2 * b - a - c + s) / e);
            }
        }
    }
    // Without a cut in the middle half, the curve is also cut at 0.5, so that no piece spans most
    // of it.
    if (std::none_of(splits.begin(), splits.end(), [](double t) { return t > 0.25 && t < 0.75; }))
        splits.push_back(0.5);
    std::sort(splits.begin(), splits.end());

    point_d remainder[4] = {p0, p1, p2, p3};
    double u = 0.0;
    auto push = [&](const point_d* q, double from, double to) {
        ComplexStrokeData r;
        for (int i = 0; i < 4; ++i)
            r.source[i] = q[i];
        r.startIndex = startIndex;
        r.endIndex = endIndex;
        r.length = 0.0;
        r.reversed = reversed;
        r.isCurve = true;
        r.startParameter = from;
        r.endParameter = to;
        pushRecord(std::move(r));
    };
    for (double t : splits) {
        point_d left[4], right[4];
        // `t` refers to the whole cubic but `remainder` covers only `u` to 1, hence the rescaling:
        // after a cut at 0.3, one at 0.65 falls at 0.35 / 0.7 = 0.5 of what is left. The split
        // values are below 0.9, so the divisor is never zero.
        bezierWithPoints(remainder, (t - u) / (1 - u), left, right);
        push(left, u, t);
        std::copy(right, right + 4, remainder);
        u = t;
    }
    push(remainder, u, 1.0);
}

point_d ComplexStroker::bezierWithPoints(const point_d* cubic, double t, point_d* left, point_d* right)
{
    return stroke::splitCubic(cubic, t, left, right);
}

// The variable is a factor on the stroke's thickness, not a replacement: thickness 8 with a value
// of 0.5 gives 4. The last test also turns a negative or NaN result into 0, so callers can rely on
// a width that is not negative.
double ComplexStroker::thicknessAt(std::uint32_t index) const
{
    double t = stroke.thickness();
    if (thicknessVariable) {
        const double v = thicknessVariable->value(index);
        t *= (v > 0.0) ? v : 0.0; // negative and NaN count as 0
    }
    return (t >= 0.0) ? t : 0.0;
}

// Unlike thickness, a point's offset replaces the stroke's own. NaN becomes 0, which centres the
// stroke.
double ComplexStroker::offsetAt(std::uint32_t index) const
{
    const double v = offsetVariable ? offsetVariable->value(index) : stroke.offset();
    return std::isnan(v) ? 0.0 : v;
}

// The point's decoration is combined with the stroke's rather than used alone.
std::uint32_t ComplexStroker::styleAt(std::uint32_t index) const
{
    if (!decorationVariable)
        return stroke.decorations();
    return Stroke::merge(stroke.decorations(), unsigned(decorationVariable->value(index)));
}

// Runs in three passes whose order matters: first every piece is offset, then neighbours are cut
// where they cross, and last the caps are stretched between the ends that remain.
void ComplexStroker::fillPathData()
{
    bool hasPrevious = false;
    std::uint32_t previousEnd = 0;
    double carriedThickness = 0.0, carriedOffset = 0.0;
    std::uint32_t carriedStyle = 0;
    bool toggle = false;

    for (ComplexStrokeData& r : records) {
        // A cap needs only a style. Skipping the rest leaves the carried values alone, so the
        // piece after it still continues from the piece before it.
        if (r.isCap) {
            r.startStyle = styleAt(r.startIndex);
            toggle = !toggle;
            continue;
        }
        // A piece that starts at the point where the last one ended reuses the values read there,
        // so both sides of a join agree.
        if (hasPrevious && r.startIndex == previousEnd) {
            r.startThickness = carriedThickness;
            r.startOffset = carriedOffset;
            r.startStyle = carriedStyle;
        } else {
            r.startThickness = thicknessAt(r.startIndex);
            r.startOffset = offsetAt(r.startIndex);
            r.startStyle = styleAt(r.startIndex);
        }
        r.endThickness = thicknessAt(r.endIndex);
        r.endOffset = offsetAt(r.endIndex);
        r.endStyle = styleAt(r.endIndex);
        // Saved before the offsets can be set to zero below, so the first piece after a centred
        // stretch starts from the point's real offset.
        carriedThickness = r.endThickness;
        carriedOffset = r.endOffset;
        carriedStyle = r.endStyle;
        previousEnd = r.endIndex;
        hasPrevious = true;

        // Pieces of a cut cubic take their widths and offsets by linear interpolation over the
        // span. With thickness 2 at the start and 6 at the end, the piece from 0.25 to 0.75 runs
        // from 3 to 5.
        if (r.startParameter > 0.0 || r.endParameter < 1.0) {
            const double s = thicknessAt(r.startIndex), e = thicknessAt(r.endIndex);
            r.startThickness = s + (e - s) * r.startParameter;
            r.endThickness = s + (e - s) * r.endParameter;
            const double so = offsetAt(r.startIndex), eo = offsetAt(r.endIndex);
            r.startOffset = so + (eo - so) * r.startParameter;
            r.endOffset = so + (eo - so) * r.endParameter;
        }
        // Between the first and second cap (third and fourth, ...) the
        // outline runs back along the path: that side is stroked centred.
        if (toggle) {
            r.startOffset = 0.0;
            r.endOffset = 0.0;
        }
        offset(r);
    }

    const std::size_t n = records.size();
    // With one record, previous and current would be the same object. Otherwise the index wraps,
    // so the first piece is also tested against the last. Pairs with a cap are left out, since the
    // cap bridges the gap between its neighbours.
    if (n > 1) {
        for (std::size_t i = 0; i < n; ++i) {
            ComplexStrokeData& previous = records[(i + n - 1) % n];
            ComplexStrokeData& current = records[i];
            if (!previous.isCap && !current.isCap)
                intersect(previous, current);
        }
    }
    for (std::size_t i = 0; i < n; ++i)
        if (records[i].isCap)
            offsetCap(records[(i + n - 1) % n], records[i], records[(i + 1) % n]);
}

// Moves a piece sideways by this side's share of the thickness. With thickness 10 and offset 0.5,
// `side` = 1 gives 1.5 * 0.5 * 10 = 7.5 and `side` = -1 gives 2.5, which together make 10; offset
// 0 gives 5 on each side.
void ComplexStroker::offset(ComplexStrokeData& r)
{
    const double d0 = (side * r.startOffset + 1.0) * 0.5 * r.startThickness;
    const double d1 = (side * r.endOffset + 1.0) * 0.5 * r.endThickness;
    if (!r.isCurve) {
        const point_d n = normalOf(r.source[1] - r.source[0]);
        r.curve = FBBezierCurve(r.source[0] + n * d0, r.source[1] + n * d1);
        return;
    }
    const point_d* p = r.source;
    const point_d n0 = normalOf(p[1] - p[0]);
    const point_d n1 = normalOf(p[2] - p[1]);
    const point_d n2 = normalOf(p[3] - p[2]);
    const point_d q0 = p[0] + n0 * d0;
    const point_d q3 = p[3] + n2 * d1;
    // `a` and `b` are the middle control leg moved sideways. The new control points lie where the
    // line through them meets the end tangents through `q0` and `q3`, so the offset curve leaves
    // and arrives in the directions of the source.
    const point_d a = p[1] + n1 * d0;
    const point_d b = p[2] + n1 * d1;
    point_d c1, c2;
    // If either pair of lines has no meeting point, both control points fall back to the moved
    // leg, so the curve is always defined.
    if (!meet(q0, p[1] - p[0], a, b - a, &c1) || !meet(q3, p[3] - p[2], a, b - a, &c2)) {
        c1 = a;
        c2 = b;
    }
    r.curve = FBBezierCurve(q0, c1, c2, q3);
}

// Cuts two neighbouring offset curves at a crossing, as happens on the inside of a bend, so that
// the outline does not loop past the corner and back. If they do not cross, both stay whole and
// the join closes the gap.
void ComplexStroker::intersect(ComplexStrokeData& first, ComplexStrokeData& second)
{
    const point_d e = curveEnd(first);
    const point_d s = curveStart(second);
    const bounds_d r1 = first.curve.boundingRect();
    const bounds_d r2 = second.curve.boundingRect();
    if (rectIsEmpty(r1) || rectIsEmpty(r2))
        return;
    // A cheap test before the curve search. It is strict, so boxes that merely touch are treated
    // as not crossing.
    if (!(r1.x2 > r2.x1 && r1.x1 < r2.x2 && r1.y2 > r2.y1 && r1.y1 < r2.y2))
        return;

    // The replacements wait until the search is over: the search is still
    // walking the two curves when it reports.
    FBBezierCurve newFirst, newSecond;
    bool replaceFirst = false, replaceSecond = false;
    first.curve.intersectionsWithBezierCurve(
        &second.curve, nullptr, [&](FBBezierIntersection* hit, bool* stop) {
            // A hit at the very end of a curve cuts nothing, as one part would have no length. The
            // two curves are tested separately: one can be cut while the other stays whole.
            if (hit->parameter1 > 1e-14 && hit->parameter1 < 0.99999999999999) {
                hit->computeCurve1();
                if (hit->curve1Before && hit->curve1After) {
                    // The part to keep is the one that does not contain the joint: `first` loses
                    // the part holding its old end `e`, and `second` below loses the part holding
                    // its old start `s`.
                    const bool touchesEnd = hit->curve1Before->endPoint1() == e || hit->curve1Before->endPoint2() == e;
                    newFirst.replaceWith(touchesEnd ? *hit->curve1After : *hit->curve1Before);
                    replaceFirst = true;
                }
            }
            if (hit->parameter2 > 1e-14 && hit->parameter2 < 0.99999999999999) {
                hit->computeCurve2();
                if (hit->curve2Before && hit->curve2After) {
                    const bool touchesStart
                        = hit->curve2Before->endPoint1() == s || hit->curve2Before->endPoint2() == s;
                    newSecond.replaceWith(touchesStart ? *hit->curve2After : *hit->curve2Before);
                    replaceSecond = true;
                }
            }
            *stop = true;
            // The callback frees the hit itself, so nothing may use it or its partial curves after
            // this point.
            delete hit;
        });
    if (replaceFirst)
        first.curve.replaceWith(newFirst);
    if (replaceSecond)
        second.curve.replaceWith(newSecond);
}

// Joins the end of the arriving side to the start of the leaving side with a straight line. `cap`
// reads its position, width and direction from that line, so it must be made after the trimming.
void ComplexStroker::offsetCap(ComplexStrokeData& previous, ComplexStrokeData& capRecord, ComplexStrokeData& next)
{
    capRecord.curve = FBBezierCurve(curveEnd(previous), curveStart(next));
}

// Writes the records as closed contours. Each piece contributes its join, which supplies its
// start, and its control points; its end is supplied by whatever the next record adds first, or by
// `closeContour`.
void ComplexStroker::createOffsetPath()
{
    if (records.empty())
        return;
    auto closeContour = [this]() {
        path.vertices().add_vertex(contourStart.x, contourStart.y, agg::path_cmd_line_to);
        path.end_poly(agg::path_flags_close | agg::path_flags_cw);
        newContour = true;
    };

    // Starting from the last record makes the first join look back across the closing point of the
    // outline.
    ComplexStrokeData previous = records.back();
    for (ComplexStrokeData& r : records) {
        if (r.isCap) {
            cap(r);
        } else {
            const point_d p0 = incomingFrom(previous);
            const point_d p1 = curveStart(r);
            const point_d p2 = outgoingTo(r);
            const double c = cross(p1 - p0, p2 - p1);
            // The sign of the turn chooses between the inner and outer join. Directions almost in
            // line need no join, and a leg of zero length ends up here as well.
            if (std::fabs(c) < 1e-6) {
                addPoint(p1, false);
                emitControls(r);
            } else if (c < 0) {
                // The default adds just the start point, which is enough where `intersect` has
                // already cut both pieces at their crossing.
                switch (innerJoinField(r.startStyle)) {
                case 1:
                    innerBevel(previous, r);
                    break;
                case 2:
                    innerRound(previous, r);
                    break;
                default:
                    addPoint(p1, false);
                    emitControls(r);
                    break;
                }
            } else {
                switch (outerJoinField(r.startStyle)) {
                case 1:
                    outerBevel(previous, r);
                    break;
                case 2:
                    outerRound(previous, r);
                    break;
                default:
                    miter(previous, r);
                    break;
                }
            }
        }
        if (r.closesContour)
            closeContour();
        previous = r;
    }
    // A run that never came back to its first point is closed here, so the last contour is closed
    // like the others.
    if (!records.back().closesContour)
        closeContour();
    path.rewind(0);
}

// A straight piece has no control points to add. After a curve's two, the next vertex must be an
// ordinary point, because it ends the cubic.
void ComplexStroker::emitControls(const ComplexStrokeData& r)
{
    if (!r.isCurve)
        return;
    addPoint(r.curve.controlPoint1(), true);
    addPoint(r.curve.controlPoint2(), true);
}

// Draws the cap from `p`, where one side ends, towards `a`, where the other begins. The butt and
// square forms do not add `a` themselves; the join of the next piece does.
void ComplexStroker::cap(const ComplexStrokeData& r)
{
    const point_d p = curveStart(r);
    const point_d a = curveEnd(r);
    switch (capField(r.startStyle)) {
    case 0:
        addPoint(p, false);
        break;
    case 2: {
        // The circle has the gap as its diameter and starts at the angle of `p`. For p = (0, 0)
        // and a = (0, 10) the centre is (0, 5) and the radius 5.
        const point_d c = midpoint(p, a);
        const double radius = distance(p, a) * 0.5;
        const double theta = std::atan2(p.y - c.y, p.x - c.x);
        addPoint(p, false);
        stroke::addHalfCircle(c, radius, theta, [this](const point_d& q, bool control) { addPoint(q, control); });
        break;
    }
    default: {
        // Each field value other than 0 and 2 gives a square cap, which reaches out by half the
        // gap: 5 for sides 10 apart.
        const point_d v = normalOf(a - p) * (distance(p, a) * 0.5);
        addPoint(p, false);
        addPoint(p + v, false);
        addPoint(a + v, false);
        break;
    }
    }
}

// Extends the end direction of the previous piece and the start direction of the next to where
// they meet, and uses that one point as the corner.
void ComplexStroker::miter(const ComplexStrokeData& previous, const ComplexStrokeData& next)
{
    const point_d a = incomingFrom(previous);
    const point_d b = curveEnd(previous);
    const point_d c = curveStart(next);
    const point_d d = outgoingTo(next);
    point_d x;
    // The limit is measured from the next piece's offset start, not from the point on the path.
    // With limit 4 and thickness 10, a corner up to 40 away is kept; lines that do not meet also
    // fall through to the bevel.
    if (meet(a, b - a, c, d - c, &x) && stroke.miterLimit() * next.startThickness >= distance(x, c)) {
        addPoint(x, false);
    } else {
        // No usable miter point: bevel across to the next piece.
        addPoint(b, false);
        addPoint(c, false);
    }
    emitControls(next);
}

void ComplexStroker::outerBevel(const ComplexStrokeData& previous, const ComplexStrokeData& next)
{
    addPoint(curveEnd(previous), false);
    addPoint(curveStart(next), false);
    emitControls(next);
}

// The arc is centred on the path's own point, and its radius is the distance to the previous
// piece's offset end, so it continues from there without a step.
void ComplexStroker::outerRound(const ComplexStrokeData& previous, const ComplexStrokeData& next)
{
    const point_d from = curveEnd(previous);
    const point_d centre = next.source[0];
    roundCorner(from, centre, curveStart(next), distance(from, centre), false);
    emitControls(next);
}

// Cuts the corner between points half a thickness back along each piece. With thickness 10 and
// lengths 40 and 20, these are at parameters 1 - 5/40 = 0.875 and 5/20 = 0.25. Parameter stands in
// for distance, which is exact on straight pieces and approximate on curves. A piece no longer
// than half the thickness uses its end at the corner.
void ComplexStroker::innerBevel(ComplexStrokeData& previous, ComplexStrokeData& next)
{
    const double h = next.startThickness / 2;
    const double previousLength = previous.curve.length();
    const double nextLength = next.curve.length();
    const point_d p = previousLength > h ? previous.curve.pointAtParameter(1 - h / previousLength, nullptr, nullptr)
                                         : curveEnd(previous);
    const point_d q = h < nextLength ? next.curve.pointAtParameter(h / nextLength, nullptr, nullptr)
                                     : curveStart(next);
    addPoint(p, false);
    addPoint(q, false);
    emitControls(next);
}

// Rounds the corner with an arc that touches both pieces half a thickness from it. Either piece
// being too short for that leaves a plain corner.
void ComplexStroker::innerRound(ComplexStrokeData& previous, ComplexStrokeData& next)
{
    const double h = next.startThickness / 2;
    const double previousLength = previous.curve.length();
    const double nextLength = next.curve.length();
    if (previousLength > h && nextLength > h) {
        const point_d p1 = previous.curve.pointAtParameter(1 - h / previousLength, nullptr, nullptr);
        // A second point at 0.9 of the distance gives a short chord, which stands for the piece's
        // direction at the point where the arc touches it.
        const point_d p2 = previous.curve.pointAtParameter(1 - 0.9 * h / previousLength, nullptr, nullptr);
        const point_d q1 = next.curve.pointAtParameter(h / nextLength, nullptr, nullptr);
        const point_d q2 = next.curve.pointAtParameter(0.9 * h / nextLength, nullptr, nullptr);
        const point_d d = p1 - p2;
        const point_d n(d.y, -d.x);
        const point_d e = q2 - q1;
        const double den = dot(n, e);
        if (std::fabs(den) < 1e-30) {
            addPoint(curveStart(next), false);
        } else {
            // The centre lies on the normals of both pieces. For a corner at (10, 0) between
            // pieces along x and y with h = 2, the arc touches at (8, 0) and (10, 2), and the
            // centre comes out as (8, 2) with radius 2. A near-zero `den` means the directions are
            // parallel and the normals do not meet.
            const point_d centre = p1 + n * (-dot(p1 - q1, e) / den);
            roundCorner(p1, centre, q1, distance(q1, centre), false);
        }
    } else {
        addPoint(curveStart(next), false);
    }
    emitControls(next);
}

// Adds an arc from the direction of `from` to the direction of `to`, seen from `centre`. The two
// points give only angles; the arc itself lies at `radius`, so its end matches `to` only when `to`
// is that far from the centre.
void ComplexStroker::roundCorner(const point_d& from, const point_d& centre, const point_d& to, double radius,
                                 bool clockwise)
{
    const double a = std::atan2(from.y - centre.y, from.x - centre.x);
    double b = std::atan2(to.y - centre.y, to.x - centre.x);
    addPoint(point_d(centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)), false);
    if (clockwise) {
        if (a < b)
            b -= 2 * kPi;
    } else if (a > b) {
        b += 2 * kPi;
    }
    // Angles of 170 and -170 degrees become 170 and 190, a sweep of 20. Angles of 10 and -10
    // become 10 and 350; that sweep of 340 is over half a turn, so it is replaced by -20.
    double sweep = b - a;
    if (b - a > kPi)
        sweep = b - 2 * kPi - a; // the shorter way round
    stroke::addArc(centre, radius, a, sweep, [this](const point_d& p, bool control) { addPoint(p, control); });
}

// Hands over the contour state by way of the members, so the first point after a close opens a new
// contour. Points written by other means would bypass that, as `closeContour` does on purpose for
// its last vertex.
void ComplexStroker::addPoint(const point_d& point, bool control)
{
    stroke::addOutlineVertex(path, newContour, contourStart, point, control);
}

// Tells whether three points lie on one line. The tolerance applies to the cross product of the
// two legs, so it grows stricter in angle as the legs get longer.
bool ComplexStroker::isPlanar(const point_d& a, const point_d& b, const point_d& c)
{
    return std::fabs(cross(b - a, c - b)) < 1e-6;
}

} // namespace krel
