// The shortcuts of the boolean operations against the plain computations
// they stand in for, on seeded corpora: the overlap test of the curve
// search, the inside test of a region, and the per-thread spare lists
// (which must never change a result).

#include "boolean_corpus.h"

#include "kernel/boolean/boolean_region.h"
#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/geometry/fb_bezier_clipping.h"
#include "kernel/geometry/fb_bezier_intersection.h"
#include "kernel/graphic/graphic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace boolean_fast_paths_test {

using namespace krel;
using namespace krel::test;

// ---- The overlap test: the plain form searches all four nearest points ----

bool closeCurves(FBBezierCurveData a, FBBezierCurveData b, double controlTolerance)
{
    // A curve that FBBezierCurveDataIsPoint() reports as a point never counts as close, not even
    // to an identical one.
    if (FBBezierCurveDataIsPoint(a) || FBBezierCurveDataIsPoint(b))
        return false;
    if (a.isStraightLine != b.isStraightLine)
        return false;
    // For two straight lines the control points play no part: lines whose ends agree within 1e-4
    // are close wherever their controls sit.
    if (a.isStraightLine)
        return FBArePointsCloseWithOptions(a.endPoint1, b.endPoint1, 1e-4)
            && FBArePointsCloseWithOptions(a.endPoint2, b.endPoint2, 1e-4);
    // Ends are compared in order, first with first, so a curve running the other way fails here.
    // That is why the caller asks a second time with one curve reversed. controlTolerance loosens
    // or tightens the controls only; the ends stay at 1e-4.
    return FBArePointsCloseWithOptions(a.endPoint1, b.endPoint1, 1e-4)
        && FBArePointsCloseWithOptions(a.controlPoint1, b.controlPoint1, controlTolerance)
        && FBArePointsCloseWithOptions(a.controlPoint2, b.controlPoint2, controlTolerance)
        && FBArePointsCloseWithOptions(a.endPoint2, b.endPoint2, 1e-4);
}

// Puts the smaller value first. Nearest parameters found for a curve's two ends come in descending
// order when the curves run opposite ways, and FBRange wants minimum before maximum.
FBRange between(double a, double b) { return FBRangeMake(std::min(a, b), std::max(a, b)); }

// First tries the sections as given. If that records nothing, it finds the nearest point for all
// four section ends, cuts both curves to the ranges those points span, and tries again if the cut
// parts coincide in either direction. Both attempts pass nullptr where the tested function takes a
// pointer for the found range, since the test compares just the answer and the two ranges.
bool plainFindOverlap(FBRange& usRange, FBRange& themRange, FBBezierCurve* usCurve, FBBezierCurve* themCurve,
                      const FBBezierCurveData& us, const FBBezierCurveData& them)
{
    if (FBBezierCurveDataRecordOverlap(nullptr, usRange, themRange, usCurve, themCurve, us, them))
        return true;
    const FBBezierCurveData& usBase = usCurve->data();
    const FBBezierCurveData& themBase = themCurve->data();
    // The searches run on the whole curves, not on the sections us and them, so a candidate range
    // holds parameters of the full curve and may reach beyond the section that was passed in.
    const FBRange candidateUsRange = between(FBBezierCurveDataClosestLocationToPoint(usBase, them.endPoint1).parameter,
                                             FBBezierCurveDataClosestLocationToPoint(usBase, them.endPoint2).parameter);
    const FBRange candidateThemRange =
        between(FBBezierCurveDataClosestLocationToPoint(themBase, us.endPoint1).parameter,
                FBBezierCurveDataClosestLocationToPoint(themBase, us.endPoint2).parameter);
    const FBBezierCurveData candidateUs = FBBezierCurveDataSubcurveWithRange(usBase, candidateUsRange);
    const FBBezierCurveData candidateThem = FBBezierCurveDataSubcurveWithRange(themBase, candidateThemRange);
    if (!closeCurves(candidateUs, candidateThem, 1e-4)
        && !closeCurves(candidateUs, FBBezierCurveDataReversed(candidateThem), 1e-4))
        return false;
    // The caller's ranges are replaced before the last attempt, so they keep the candidate values
    // even when that attempt answers false. The test compares ranges for both answers, so this
    // order is part of what the tested function must reproduce.
    usRange = candidateUsRange;
    themRange = candidateThemRange;
    return FBBezierCurveDataRecordOverlap(nullptr, usRange, themRange, usCurve, themCurve, candidateUs,
                                          candidateThem);
}

FBBezierCurveData randomCubic(std::mt19937& rng, double size)
{
    std::uniform_real_distribution<double> c(-size, size);
    return FBBezierCurveDataMake(point_d(c(rng), c(rng)), point_d(c(rng), c(rng)), point_d(c(rng), c(rng)),
                                 point_d(c(rng), c(rng)), false);
}

// Shifts each coordinate of the four points by its own draw of at most by in either direction. The
// straight-line flag is carried over unchanged.
FBBezierCurveData nudged(const FBBezierCurveData& d, std::mt19937& rng, double by)
{
    std::uniform_real_distribution<double> n(-by, by);
    auto move = [&](const point_d& p) { return point_d(p.x + n(rng), p.y + n(rng)); };
    return FBBezierCurveDataMake(move(d.endPoint1), move(d.controlPoint1), move(d.controlPoint2), move(d.endPoint2),
                                 d.isStraightLine);
}

// Coinciding, partly coinciding, reversed, nearly coinciding, crossing and
// merely neighbouring curves, and small sections of each, as the search
// meets them.
TEST(BooleanFastPaths, OverlapTestMatchesTheFullNearestPointSearch)
{
    // One generator runs through all 3000 pairs, so adding or removing a draw in one case changes
    // every pair after it.
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int overlaps = 0;
    for (int i = 0; i < 3000; ++i) {
        // The size follows the kind of pair, because i % 6 being 0 or 3 means i % 3 is 0. Exact
        // copies and copies nudged by a varying amount are therefore of size 1, and the other four
        // kinds are of size 100.
        const double size = i % 3 == 0 ? 1.0 : 100.0;
        const FBBezierCurveData base = randomCubic(rng, size);
        FBBezierCurveData other;
        switch (i % 6) {
        case 0: other = base; break;
        case 1: other = FBBezierCurveDataSubcurveWithRange(base, between(unit(rng), unit(rng))); break;
        case 2: other = FBBezierCurveDataReversed(FBBezierCurveDataSubcurveWithRange(base, between(0.0, unit(rng)))); break;
        // The nudge runs from 1e-6 to 1e-2, evenly in the exponent: a draw of 0.5 gives 10^-4.
        // That puts pairs on both sides of the 1e-4 closeness limit.
        case 3: other = nudged(base, rng, std::pow(10.0, -6.0 + 4.0 * unit(rng))); break;
        case 4: other = randomCubic(rng, size); break;
        // A nudge of 1e-5 per coordinate stays well under the 1e-4 limit, so these parts are near
        // misses in bits but not in closeness.
        default: other = nudged(FBBezierCurveDataSubcurveWithRange(base, between(unit(rng), unit(rng))), rng, 1e-5); break;
        }
        FBBezierCurve usCurve(base);
        FBBezierCurve themCurve(other);
        // The sections compared: the whole curves or parts of them.
        const FBRange usPart = i % 4 == 0 ? between(unit(rng), unit(rng)) : FBRangeMake(0.0, 1.0);
        // Since 5 shares no factor with 6, this cut falls on every kind of pair. The cut of usPart
        // needs i divisible by 4, so it only meets the even kinds 0, 2 and 4.
        const FBRange themPart = i % 5 == 0 ? between(unit(rng), unit(rng)) : FBRangeMake(0.0, 1.0);
        const FBBezierCurveData us = FBBezierCurveDataSubcurveWithRange(base, usPart);
        const FBBezierCurveData them = FBBezierCurveDataSubcurveWithRange(other, themPart);

        // The ranges are both input and output, so each of the two searches starts from its own
        // copy of the same parts.
        FBRange plainUs = usPart;
        FBRange plainThem = themPart;
        const bool expected = plainFindOverlap(plainUs, plainThem, &usCurve, &themCurve, us, them);
        FBRange fastUs = usPart;
        FBRange fastThem = themPart;
        // Starts as null so that the owner below has nothing to delete when no range is handed
        // back.
        FBBezierIntersectRange* found = nullptr;
        const bool got = FBBezierCurveDataFindOverlap(&found, fastUs, fastThem, &usCurve, &themCurve, us, them);
        // Takes ownership before the assertions, because ASSERT_EQ returns from the test at once
        // on a difference and the range would otherwise not be deleted.
        const std::unique_ptr<FBBezierIntersectRange> owned(found);
        ASSERT_EQ(got, expected) << "pair " << i;
        // The ranges are compared bit for bit and for both answers, so a shortcut that says no
        // must also leave the ranges exactly as the plain search does.
        EXPECT_EQ(std::memcmp(&fastUs, &plainUs, sizeof fastUs), 0) << "pair " << i;
        EXPECT_EQ(std::memcmp(&fastThem, &plainThem, sizeof fastThem), 0) << "pair " << i;
        overlaps += got ? 1 : 0;
    }
    // The corpus reaches both answers.
    EXPECT_GT(overlaps, 500);
    // With 3000 pairs this leaves more than 500 that do not overlap, the mirror of the lower
    // limit.
    EXPECT_LT(overlaps, 2500);
}

// ---- The inside test: the plain form solves every piece the ray meets ----

double cubicValue(double a, double b, double c, double d, double t)
{
    const double u = 1.0 - t;
    // The Bernstein form of a cubic in one coordinate. Values 0, 0, 1, 1 at t = 0.5 give 3 * 0.125
    // + 0.125 = 0.5.
    return u * u * u * a + 3.0 * u * u * t * b + 3.0 * u * t * t * c + t * t * t * d;
}

// A cubic whose y does not turn between its ends, up to the rounding of the cuts. monotonePieces()
// keeps only pieces whose ends differ in y, and plainCrosses() relies on that when it divides by
// the difference.
struct MonotonePiece {
    point_d p[4];
};

// De Casteljau's cut at t. Both halves get the very same point m, so neighbouring pieces meet at
// one exact height and a ray cannot slip between them. The outputs must not overlap p, because
// p[3] is read after left has been filled.
void splitAt(const point_d (&p)[4], double t, point_d (&left)[4], point_d (&right)[4])
{
    auto lerp = [t](const point_d& a, const point_d& b) { return point_d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t); };
    const point_d ab = lerp(p[0], p[1]);
    const point_d bc = lerp(p[1], p[2]);
    const point_d cd = lerp(p[2], p[3]);
    const point_d abc = lerp(ab, bc);
    const point_d bcd = lerp(bc, cd);
    const point_d m = lerp(abc, bcd);
    left[0] = p[0];
    left[1] = ab;
    left[2] = abc;
    left[3] = m;
    right[0] = m;
    right[1] = bcd;
    right[2] = cd;
    right[3] = p[3];
}

// The graphic's cubics cut where y turns, as the region cuts them.
std::vector<MonotonePiece> monotonePieces(const Graphic& g)
{
    std::vector<MonotonePiece> out;
    auto add = [&out](const point_d (&p)[4]) {
        // A piece with both ends at one height is dropped: the half-open height test in
        // plainCrosses() could not accept a point on it.
        if (std::min(p[0].y, p[3].y) < std::max(p[0].y, p[3].y))
            out.push_back(MonotonePiece {{p[0], p[1], p[2], p[3]}});
    };
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans) {
            const point_d p0 = span.p0();
            // A span that is not a curve becomes a cubic with each control on the nearer end. With
            // a height difference d this gives a = -2d, b = 2d and c = 0 below, so the roots are 0
            // and 1. Both are rejected as cuts, and the line stays in one piece.
            const point_d p1 = span.type == Span::Curve ? span.p1() : span.p0();
            const point_d p2 = span.type == Span::Curve ? span.p2() : span.p3();
            const point_d p3 = span.p3();
            // The derivative of y is 3 * (a*t^2 + b*t + c). The factor 3 does not move the roots
            // and is left out.
            const double a = -p0.y + 3.0 * p1.y - 3.0 * p2.y + p3.y;
            const double b = 2.0 * (p0.y - 2.0 * p1.y + p2.y);
            const double c = p1.y - p0.y;
            double roots[2];
            int count = 0;
            // The size of the largest coefficient, so that "a is nearly zero" is judged relative
            // to the curve and not by an absolute limit. It is zero when all four heights are
            // equal, and then there is nothing to cut.
            const double scale = std::max({std::fabs(a), std::fabs(b), std::fabs(c)});
            if (scale > 0.0) {
                // With a negligible square term the equation is treated as linear; dividing by
                // such a small a would give a useless root.
                if (std::fabs(a) <= 1e-12 * scale) {
                    if (b != 0.0)
                        roots[count++] = -c / b;
                } else {
                    const double disc = b * b - 4.0 * a * c;
                    if (disc >= 0.0) {
                        // b and the root are added with the same sign, so they cannot cancel. The
                        // other root follows from the product of the roots, c / a, which makes it
                        // c / q. q is zero only for a double root at 0, which the first quotient
                        // already gives.
                        const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
                        roots[count++] = q / a;
                        if (q != 0.0)
                            roots[count++] = c / q;
                    }
                }
            }
            // The cuts go from left to right, each on what the last one left over, so the roots
            // must be ascending.
            std::sort(roots, roots + count);
            point_d rest[4] = {p0, p1, p2, p3};
            double consumed = 0.0;
            for (int i = 0; i < count; ++i) {
                const double t = roots[i];
                // Skips roots outside the curve, roots within 1e-9 of an end, which would cut off
                // a sliver, and a root that repeats the last cut. Written as a negated test so
                // that NaN is skipped too.
                if (!(t > 1e-9 && t < 1.0 - 1e-9) || t <= consumed)
                    continue;
                point_d left[4];
                point_d right[4];
                // The root is a parameter of the whole cubic and has to be restated for the
                // remaining part. With roots 0.25 and 0.5, the second cut is made at (0.5 - 0.25)
                // / 0.75 = 1/3 of the rest.
                splitAt(rest, (t - consumed) / (1.0 - consumed), left, right);
                add(left);
                std::copy(std::begin(right), std::end(right), std::begin(rest));
                consumed = t;
            }
            // What remains after the last cut, or the whole cubic if there was none.
            add(rest);
        }
    return out;
}

// Tells whether a ray from q towards larger x crosses the piece. As y does not turn within a
// piece, there is at most one crossing to find.
bool plainCrosses(const MonotonePiece& piece, const point_d& q)
{
    const point_d* p = piece.p;
    // The lower end belongs to the piece and the upper end does not. A ray through a vertex where
    // the outline goes on upwards is thus counted once, and at a peak or a dip it is counted zero
    // or two times, which leaves the parity right.
    if (!(q.y >= std::min(p[0].y, p[3].y) && q.y < std::max(p[0].y, p[3].y)))
        return false;
    // A Bezier curve stays within the hull of its control points, so if q is at or right of all of
    // them the crossing cannot lie to its right.
    if (q.x >= std::max({p[0].x, p[1].x, p[2].x, p[3].x}))
        return false;
    // By the same hull rule the crossing must lie to the right, and no solving is needed.
    if (q.x < std::min({p[0].x, p[1].x, p[2].x, p[3].x}))
        return true;
    const bool rising = p[3].y > p[0].y;
    double lo = 0.0;
    double hi = 1.0;
    // Starts where the straight chord would reach the height. The division is sound because the
    // height test above has already ruled out equal ends.
    double t = (q.y - p[0].y) / (p[3].y - p[0].y);
    for (int i = 0; i < 60; ++i) {
        // Newton's step is used only while it lands inside the bracket; otherwise the bracket is
        // halved. This keeps the search from running away where the curve is nearly flat.
        if (!(t > lo && t < hi))
            t = 0.5 * (lo + hi);
        const double f = cubicValue(p[0].y, p[1].y, p[2].y, p[3].y, t) - q.y;
        // On a rising piece a value below q.y means t is too small, on a falling piece that it is
        // too large. The comparison with rising covers both.
        if ((f < 0.0) == rising)
            lo = t;
        else
            hi = t;
        if (f == 0.0 || hi - lo < 1e-15)
            break;
        const double u = 1.0 - t;
        const double df =
            3.0 * (u * u * (p[1].y - p[0].y) + 2.0 * u * t * (p[2].y - p[1].y) + t * t * (p[3].y - p[2].y));
        // Where the slope vanishes there is no Newton step, so the middle of the bracket comes
        // next.
        const double next = df != 0.0 ? t - f / df : 0.5 * (lo + hi);
        if (std::fabs(next - t) < 1e-16)
            break;
        t = next;
    }
    // The comparison is strict: a crossing exactly at q.x does not count as lying to the right.
    return cubicValue(p[0].x, p[1].x, p[2].x, p[3].x, t) > q.x;
}

// The even-odd rule: q is inside when the ray crosses an odd number of pieces. The box includes
// its borders, and points outside it are refused before any piece is looked at.
bool plainContains(const std::vector<MonotonePiece>& pieces, const bounds_d& box, const point_d& q)
{
    if (!(q.x >= box.x1 && q.x <= box.x2 && q.y >= box.y1 && q.y <= box.y2))
        return false;
    bool inside = false;
    for (const MonotonePiece& piece : pieces)
        if (plainCrosses(piece, q))
            inside = !inside;
    return inside;
}

// Points on and a hair beside the outlines (where the answer hangs on the
// solved crossing), on vertices' heights, and scattered over the bounds.
TEST(BooleanFastPaths, InsideTestMatchesSolvingEveryPieceOnTheRay)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::size_t tested = 0;
    for (int i = 0; i < 300; ++i) {
        // The corpus pair depends on i alone, so a failing graphic can be made again from the
        // number in the message without running the earlier ones.
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        // Closed outlines only: the plain form counts every span.
        const Graphic g = corpusGraphic(pair.a);
        const BooleanRegion region(g);
        const std::vector<MonotonePiece> pieces = monotonePieces(g);
        // The box takes in control points as well as ends, so it can be larger than the outline.
        // That does no harm to the answer: between outline and box the crossings still decide.
        bounds_d box;
        for (const Segment& s : g.segments)
            for (const Span& span : s.spans)
                for (const point_d& p : {span.p0(), span.p1(), span.p2(), span.p3()})
                    box.include(p);
        ASSERT_TRUE(box.isValid());
        // Offsets are scaled by the larger side of the box, so that "a hair beside" means the same
        // for small and large graphics.
        const double size = std::max(box.x2 - box.x1, box.y2 - box.y1);
        std::vector<point_d> probes;
        for (const Segment& s : g.segments)
            for (const Span& span : s.spans) {
                const point_d at = span.pointAtPercent(unit(rng));
                // The offset 0 puts two probes on the computed outline point itself. The others
                // step away sideways to the right, and to the left combined with a step in y,
                // which also changes the height of the ray.
                for (double offset : {0.0, 1e-12, 1e-9, 1e-7, 1e-4}) {
                    const double d = offset * size;
                    probes.push_back(point_d(at.x + d, at.y));
                    probes.push_back(point_d(at.x - d, at.y + d));
                }
                // A probe at exactly the height of a vertex, which exercises the half-open rule
                // for shared ends.
                probes.push_back(point_d(box.x1 + unit(rng) * (box.x2 - box.x1), span.p0().y));
            }
        for (int k = 0; k < 50; ++k)
            probes.push_back(point_d(box.x1 + unit(rng) * (box.x2 - box.x1), box.y1 + unit(rng) * (box.y2 - box.y1)));
        for (const point_d& q : probes) {
            ASSERT_EQ(region.contains(q), plainContains(pieces, box, q))
                << "pair " << i << " at " << q.x << ", " << q.y;
            ++tested;
        }
    }
    // The 50 scattered probes alone make 15000 over 300 graphics, so this fails if the corpus is
    // cut down substantially.
    EXPECT_GT(tested, 10000u);
}

// ---- Spare lists: a thread's kept capacity never changes a result ----

struct Outcome {
    std::vector<double> numbers;
    std::vector<std::uint64_t> counts;
    // The numbers are compared by their bits, so 0.0 and -0.0 differ while a NaN equals the same
    // NaN. The empty case is handled apart, as data() may be null there and memcmp() should not be
    // given a null pointer.
    bool operator==(const Outcome& o) const
    {
        return counts == o.counts && numbers.size() == o.numbers.size()
            && (numbers.empty()
                || std::memcmp(numbers.data(), o.numbers.data(), numbers.size() * sizeof(double)) == 0);
    }
};

// Everything a result is made of, paths included.
void describe(const Graphic& result, Outcome& out)
{
    // List sizes are written ahead of the contents, so two results of different shape cannot
    // flatten into the same two lists.
    out.counts.push_back(result.points.size());
    out.counts.push_back(result.segments.size());
    for (const point_d& p : result.points) {
        out.numbers.push_back(p.x);
        out.numbers.push_back(p.y);
    }
    for (const Segment& s : result.segments) {
        out.counts.push_back(s.spans.size());
        for (const Span& sp : s.spans) {
            out.counts.push_back(sp.startPoint);
            out.counts.push_back(sp.endPoint);
            // Bounds and length are stored in the span, so a result with the right shape but
            // outdated measures also shows up as a difference.
            for (double v : {sp.controlOut.x, sp.controlOut.y, sp.controlIn.x, sp.controlIn.y, sp.bounds.x1,
                             sp.bounds.y1, sp.bounds.x2, sp.bounds.y2, sp.length})
                out.numbers.push_back(v);
        }
    }
    out.counts.push_back(result.paths.size());
    for (const Path& p : result.paths) {
        out.counts.push_back(p.segments.size());
        for (const PathSegment& e : p.segments) {
            out.counts.push_back(e.segment);
            out.counts.push_back(e.reversed ? 1 : 0);
        }
    }
    out.counts.push_back(result.compoundPaths.size());
    out.counts.push_back(result.exteriorPath().segments.size());
    out.counts.push_back(result.flags);
}

Outcome run(const Graphic& a, const Graphic& b, GraphicBooleaner::BooleanMode mode)
{
    // The operation writes into its first graphic, so it gets a copy and the caller's a can be
    // used again for the next run.
    Graphic result = a;
    Outcome out;
    {
        // The constructor carries out the operation. It takes a non-const second graphic, hence
        // the cast; the tests pass the same b to several runs and count on it staying unchanged.
        GraphicBooleaner op(&result, const_cast<Graphic*>(&b), mode);
        out.counts.push_back(op.intersections.size());
        for (const auto& r : op.intersections) {
            out.numbers.push_back(r->parameter1);
            out.numbers.push_back(r->parameter2);
        }
    }
    // Called after the inner block has ended, so what is described is the graphic as it stands
    // once the operation object is gone.
    describe(result, out);
    return out;
}

// Each pair once on a thread of its own (nothing kept yet) and once here
// after operations on larger and smaller shapes have left lists behind.
TEST(BooleanFastPaths, KeptCapacityNeverChangesAResult)
{
    const GraphicBooleaner::BooleanMode modes[] = {GraphicBooleaner::Union, GraphicBooleaner::SubtractAMinusB,
                                                   GraphicBooleaner::IntersectionRemove, GraphicBooleaner::Intersection};
    for (int i = 0; i < 120; ++i) {
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        const Graphic a = corpusGraphic(pair.a);
        const Graphic b = corpusGraphic(pair.b);
        // Leave lists of another pair behind on this thread.
        CorpusMaker otherMaker {std::uint64_t(i + 7919)};
        const CorpusPair other = otherMaker.make();
        // The result is thrown away; the call matters only for what it leaves behind on this
        // thread.
        run(corpusGraphic(other.a), corpusGraphic(other.b), GraphicBooleaner::Union);
        for (GraphicBooleaner::BooleanMode mode : modes) {
            Outcome fresh;
            // A new thread for every mode, so that anything kept per thread starts out empty. It
            // is joined at once: fresh must be complete before it is compared, and the two runs
            // never overlap.
            std::thread worker([&] { fresh = run(a, b, mode); });
            worker.join();
            const Outcome warm = run(a, b, mode);
            EXPECT_TRUE(warm == fresh) << "pair " << i << " mode " << int(mode);
            // And again, now with this pair's own lists kept.
            EXPECT_TRUE(run(a, b, mode) == fresh) << "pair " << i << " mode " << int(mode);
        }
    }
}

// The operation leaves out tracing the faces of the cut outlines when it
// removes segments and recalculates afterwards; running the same steps by
// hand traces them. The results must not differ.
TEST(BooleanFastPaths, SkippingTheIntermediateTraceChangesNoResult)
{
    using Mode = GraphicBooleaner::BooleanMode;
    for (int i = 0; i < 150; ++i) {
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        const Graphic a = corpusGraphic(pair.a);
        const Graphic b = corpusGraphic(pair.b);
        // For each mode the result of the constructor is set against the same operation driven
        // step by step through its public methods.
        for (Mode mode : {GraphicBooleaner::Union, GraphicBooleaner::SubtractAMinusB, GraphicBooleaner::SubtractBMinusA,
                          GraphicBooleaner::IntersectionRemove}) {
            const Outcome direct = run(a, b, mode);
            Graphic byHand = a;
            Outcome stepped;
            {
                // Only the search runs in the constructor for this mode.
                GraphicBooleaner op(&byHand, const_cast<Graphic*>(&b), GraphicBooleaner::FindIntersections);
                // The object was built only to search, so the mode under test is put in place
                // before the first step, for any step that consults it.
                op.mode = mode;
                // The outlines have to be cut at the intersections before segments can be merged
                // or removed, so this comes ahead of the mode's own step.
                op.doIntersect();
                if (mode == GraphicBooleaner::Union)
                    op.doUnion();
                else if (mode == GraphicBooleaner::IntersectionRemove)
                    op.doRemoveIntersecting();
                else
                    op.doSubtract(mode == GraphicBooleaner::SubtractBMinusA);
                // Recorded in the same order as in run(): the number of intersections, their
                // parameters, then the graphic. The comparison goes by position, so a change to
                // one order must be made in both.
                stepped.counts.push_back(op.intersections.size());
                for (const auto& r : op.intersections) {
                    stepped.numbers.push_back(r->parameter1);
                    stepped.numbers.push_back(r->parameter2);
                }
            }
            // As in run(), the graphic is described after the operation object has been destroyed.
            describe(byHand, stepped);
            EXPECT_TRUE(direct == stepped) << "pair " << i << " mode " << int(mode);
        }
    }
}

// Spans keep the measures the cutting gave them instead of being measured
// again. Every span of every result, and of the outlines as they stand
// after the cuts, must carry the measures a fresh measuring gives.
TEST(BooleanFastPaths, KeptMeasuresAreThoseOfAFreshMeasuring)
{
    auto sameBits = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    auto check = [&](const Graphic& g, const std::string& where) {
        for (const Segment& s : g.segments)
            for (const Span& sp : s.spans) {
                // Measures a copy, so the check does not refresh the very values it is meant to
                // examine.
                Span fresh = sp;
                fresh.recalculate();
                EXPECT_TRUE(sameBits(sp.length, fresh.length) && sameBits(sp.bounds.x1, fresh.bounds.x1)
                            && sameBits(sp.bounds.y1, fresh.bounds.y1) && sameBits(sp.bounds.x2, fresh.bounds.x2)
                            && sameBits(sp.bounds.y2, fresh.bounds.y2))
                    << where << " span " << sp.globalIndex;
            }
    };
    for (int i = 0; i < 300; ++i) {
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        const Graphic a = corpusGraphic(pair.a);
        const Graphic b = corpusGraphic(pair.b);
        // Goes through the modes by number, 0 to 7, so an added mode needs this limit raised to be
        // covered.
        for (int mode = 0; mode < 8; ++mode) {
            Graphic result = a;
            GraphicBooleaner op(&result, const_cast<Graphic*>(&b), GraphicBooleaner::BooleanMode(mode));
            check(result, "pair " + std::to_string(i) + " mode " + std::to_string(mode));
        }
        // Straight after the cuts, before any merge or removal.
        Graphic cut = a;
        GraphicBooleaner op(&cut, const_cast<Graphic*>(&b), GraphicBooleaner::FindIntersections);
        // Built with FindIntersections, the object has only searched so far; this call does the
        // cutting.
        op.doIntersect();
        check(cut, "pair " + std::to_string(i) + " cut");
        // The second outline may be absent, so it is tested first. It is reached through op, which
        // must still exist at this point.
        if (op.graphicB)
            check(*op.graphicB, "pair " + std::to_string(i) + " cut B");
    }
}

// ---- The fat-line clip: the plain form builds every hull and takes the
// chord's length, midpoint and normal each on its own ----

struct PlainLine {
    // With a and b of unit length together, a*x + b*y + c is the signed distance from the line.
    // Left at zero, it gives 0 for every finite point.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
    double distance(point_d q) const { return a * q.x + b * q.y + c; }
};

// The line through two points. From (0, 0) to (2, 0), h is 2 and a, b, c are 0, 1, 0, so the point
// (1, 3) is at distance 3. Two equal points leave the line all zero instead of dividing by zero;
// the source of no length in the test below gets here.
PlainLine plainLine(point_d p1, point_d p2)
{
    PlainLine l;
    const double h = std::sqrt((p1.y - p2.y) * (p1.y - p2.y) + (p2.x - p1.x) * (p2.x - p1.x));
    if (h == 0.0)
        return l;
    l.a = (p1.y - p2.y) / h;
    l.b = (p2.x - p1.x) / h;
    l.c = (p1.x * p2.y - p1.y * p2.x) / h;
    return l;
}

// Widens the range to x. Started from 1..0, a first value of 0.4 gives 0.4..0.4. NaN, which a
// level hull edge lying exactly on a bound produces, is passed over.
void plainInclude(FBRange& r, double x)
{
    if (std::isnan(x))
        return;
    if (x < r.minimum)
        r.minimum = x;
    if (x > r.maximum)
        r.maximum = x;
}

// Treats the section's distance from the line as a cubic over its parameter, with controls at 0,
// 1/3, 2/3 and 1. The curve lies within the hull of these points, so only the parameters where the
// hull meets the band lo..hi can matter. Returns that range, or 1..0 when hull and band do not
// meet.
FBRange plainHullClip(const FBBezierCurveData& section, const PlainLine& line, double lo, double hi, double tolerance)
{
    const point_d d[4] = {point_d(0.0, line.distance(section.endPoint1)),
                          point_d(1.0 / 3.0, line.distance(section.controlPoint1)),
                          point_d(2.0 / 3.0, line.distance(section.controlPoint2)),
                          point_d(1.0, line.distance(section.endPoint2))};
    // Room for the four points of the lower chain and three on the way back, at most seven at a
    // time.
    point_d hull[8];
    int n = 0;
    auto cross = [](point_d o, point_d a, point_d b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    // Says whether the last hull point must go before p is added: when the turn is not to the
    // left, or so slight that it counts as straight. floor protects the points below it, so the
    // way back cannot remove the finished lower chain.
    auto dropsLast = [&](const point_d& p, int floor) {
        if (n < floor + 2)
            return false;
        const double c = cross(hull[n - 2], hull[n - 1], p);
        return c <= 0.0 || FBAreValuesClose(c, 0.0);
    };
    for (int i = 0; i < 4; ++i) {
        while (dropsLast(d[i], 0))
            --n;
        hull[n++] = d[i];
    }
    const int lowerCount = n;
    // The fourth point already ends the lower chain, so the upper chain starts at the third and
    // runs back to the first.
    for (int i = 2; i >= 0; --i) {
        while (dropsLast(d[i], lowerCount - 1))
            --n;
        hull[n++] = d[i];
    }
    // The way back ends on the first point, which is in the list already; the modulo in the edge
    // loop closes the hull instead.
    --n;
    // An inverted range stands for "nothing found", and any parameter added to it turns it into an
    // ordinary one.
    FBRange result = FBRangeMake(1.0, 0.0);
    auto clipEdgeAt = [&result, tolerance](const point_d& from, const point_d& to, double bound) {
        const double yMin = std::min(from.y, to.y);
        const double yMax = std::max(from.y, to.y);
        // A bound just past the end of an edge still counts as touching it within the tolerance,
        // so rounding does not turn a touch into a miss.
        if (bound > yMax && !FBAreValuesCloseWithOptions(bound, yMax, tolerance))
            return;
        if (bound < yMin && !FBAreValuesCloseWithOptions(bound, yMin, tolerance))
            return;
        double x = from.x;
        if (from.x != to.x) {
            // Where the edge reaches the bound. From (0, 2) to (1, -2) with bound 1 the slope is
            // -4 and x is (1 - 2) / -4 = 0.25.
            x = from.x + (bound - from.y) / ((to.y - from.y) / (to.x - from.x));
            // A bound accepted only by the tolerance lies beyond the edge, and the division would
            // give an x outside it. The nearer end is taken instead.
            if (!(bound >= yMin && bound <= yMax))
                x = std::fabs(bound - from.y) < std::fabs(bound - to.y) ? from.x : to.x;
        }
        plainInclude(result, x);
    };
    for (int i = 0; i < n; ++i) {
        const point_d& from = hull[i];
        const point_d& to = hull[(i + 1) % n];
        clipEdgeAt(from, to, lo);
        clipEdgeAt(from, to, hi);
        // Corners strictly within the band count on their own. Without this a hull lying wholly
        // inside the band would touch neither bound and look like a miss; with it the corners at 0
        // and 1 give the full range.
        if (lo < from.y && from.y < hi)
            plainInclude(result, from.x);
    }
    // An infinite limit says nothing useful, so nothing is cut away and the whole section is kept.
    if (std::isinf(result.minimum) || std::isinf(result.maximum))
        return FBRangeMake(0.0, 1.0);
    return result;
}

double plainMagnitude(const FBBezierCurveData& c)
{
    double m = 0.0;
    for (const point_d& q : {c.endPoint1, c.controlPoint1, c.controlPoint2, c.endPoint2})
        m = std::max({m, std::fabs(q.x), std::fabs(q.y)});
    return m;
}

// Clips the section twice: to the band along the source's chord that holds the source, then to the
// band across it. The part that passes both is cut out. On a miss, section and range come back
// unchanged and *hit is false.
FBBezierCurveData plainClip(const FBBezierCurveData& section, const FBBezierCurveData& source,
                            const FBBezierCurveData& original, FBRange& range, bool* hit)
{
    const PlainLine chord = plainLine(source.endPoint1, source.endPoint2);
    const double d1 = chord.distance(source.controlPoint1);
    const double d2 = chord.distance(source.controlPoint2);
    // Grows with the coordinates: a largest value of 1000 gives 1e-6, while 0.01 falls back to the
    // floor of 1e-10.
    const double tolerance = std::max(1e-10, 1e-9 * std::max(plainMagnitude(section), plainMagnitude(source)));
    auto empty = [](const FBRange& r) { return r.minimum == 1.0 && r.maximum == 0.0; };
    // The band always includes 0, since the ends of the source lie on the chord themselves.
    const FBRange a = plainHullClip(section, chord, std::min({0.0, d1, d2}), std::max({0.0, d1, d2}), tolerance);
    bool missed = empty(a);
    FBRange b;
    if (!missed) {
        const point_d mid = FBLineMidpoint(source.endPoint1, source.endPoint2);
        const point_d normal = FBLineNormal(source.endPoint1, source.endPoint2);
        // A line through the middle of the chord along its normal, so distances from it are
        // measured in the direction of the chord.
        const PlainLine perpendicular = plainLine(mid, FBAddPoint(mid, normal));
        const double e[4] = {perpendicular.distance(source.endPoint1), perpendicular.distance(source.controlPoint1),
                             perpendicular.distance(source.controlPoint2), perpendicular.distance(source.endPoint2)};
        b = plainHullClip(section, perpendicular, std::min({e[0], e[1], e[2], e[3]}),
                          std::max({e[0], e[1], e[2], e[3]}), tolerance);
        missed = empty(b);
    }
    if (missed) {
        *hit = false;
        return section;
    }
    const double lower = std::max(a.minimum, b.minimum);
    const double upper = std::min(a.maximum, b.maximum);
    const FBRange old = range;
    // lower and upper are fractions of the current section. They are scaled through the old range
    // to become parameters of the original curve.
    range = FBRangeMake(FBRangeScaleNormalizedValue(old, lower), FBRangeScaleNormalizedValue(old, upper));
    *hit = true;
    // Cuts from the original rather than from the section, so rounding in the points does not
    // build up from pass to pass.
    return FBBezierCurveDataSubcurveWithRange(original, range);
}

bool sameBits(double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; }
bool sameBits(point_d p, point_d q) { return sameBits(p.x, q.x) && sameBits(p.y, q.y); }

// Random pairs of curves, and the sections a search narrows them to pass by
// pass (where the band tests meet values right on their edges), at scales
// from tiny to huge, with straight, point-like and collinear cases.
TEST(BooleanFastPaths, FatLineClipMatchesThePlainClip)
{
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int compared = 0;
    int mismatches = 0;
    for (int i = 0; i < 6000; ++i) {
        // The exponent runs from -4 to 8, so scales go from 1e-4 to 1e8.
        const double scale = std::pow(10.0, double(int(random() % 13)) - 4.0);
        // One case in four is squeezed to a millionth of its height, which makes nearly flat,
        // nearly collinear curves.
        const double spread = (random() % 4 == 0) ? 1e-6 : 1.0;
        const point_d centre(unit(random) * scale * 10.0, unit(random) * scale * 10.0);
        auto point = [&] { return point_d(centre.x + unit(random) * scale, centre.y + unit(random) * scale * spread); };
        FBBezierCurveData us = FBBezierCurveDataMake(point(), point(), point(), point(), false);
        FBBezierCurveData them = FBBezierCurveDataMake(point(), point(), point(), point(), false);
        switch (random() % 6) {
        case 0: // straight source with its controls on the chord
            them.controlPoint1 = FBAddPoint(them.endPoint1, FBScalePoint(FBSubtractPoint(them.endPoint2, them.endPoint1), 1.0 / 3.0));
            them.controlPoint2 = FBAddPoint(them.endPoint1, FBScalePoint(FBSubtractPoint(them.endPoint2, them.endPoint1), 2.0 / 3.0));
            them.isStraightLine = true;
            break;
        case 1: // a source of no length
            them.endPoint2 = them.endPoint1;
            break;
        case 2: // collinear control points on the section
            us.controlPoint1 = FBAddPoint(us.endPoint1, FBScalePoint(FBSubtractPoint(us.endPoint2, us.endPoint1), 0.25));
            us.controlPoint2 = FBAddPoint(us.endPoint1, FBScalePoint(FBSubtractPoint(us.endPoint2, us.endPoint1), 0.75));
            break;
        case 3: // the same curve both ways
            them = us;
            break;
        default:
            break;
        }
        FBRange usRange = FBRangeMake(0.0, 1.0);
        FBRange themRange = FBRangeMake(0.0, 1.0);
        FBBezierCurveData usSection = us;
        FBBezierCurveData themSection = them;
        for (int pass = 0; pass < 12; ++pass) {
            for (int side = 0; side < 2; ++side) {
                // These are references into the running state. The second side therefore clips
                // against the section the first side has just narrowed in the same pass.
                FBBezierCurveData& section = side == 0 ? usSection : themSection;
                const FBBezierCurveData& source = side == 0 ? themSection : usSection;
                const FBBezierCurveData& original = side == 0 ? us : them;
                FBRange& range = side == 0 ? usRange : themRange;
                // Copied before the calls, because the tested function changes range in place and
                // the plain one needs the same starting value.
                FBRange plainRange = range;
                bool plainHit = false;
                bool hit = false;
                const FBBezierCurveData expected = plainClip(section, source, original, plainRange, &plainHit);
                const FBBezierCurveData got = FBBezierCurveDataClipToFatLines(section, source, original, range, &hit);
                ++compared;
                const bool same = hit == plainHit && sameBits(range.minimum, plainRange.minimum)
                    && sameBits(range.maximum, plainRange.maximum) && sameBits(got.endPoint1, expected.endPoint1)
                    && sameBits(got.controlPoint1, expected.controlPoint1)
                    && sameBits(got.controlPoint2, expected.controlPoint2) && sameBits(got.endPoint2, expected.endPoint2);
                // Every mismatch is counted, but only the first five are printed. The count goes
                // up only when same is false, because of the order of the operands.
                if (!same && ++mismatches <= 5)
                    ADD_FAILURE() << "case " << i << " pass " << pass << " side " << side;
                // Leaves the loop over the sides only. The next pass begins again with the first
                // side on the sections as they stand.
                if (!hit)
                    break;
                section = got;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
    // Each of the 12 passes compares at least the first side, so 6000 cases give at least 72000
    // comparisons.
    EXPECT_GT(compared, 20000);
}

// ---- Cutting curves: the written-out cubic step against the general loop ----

point_d plainDeCasteljau(const point_d (&input)[4], double t, point_d* left, point_d* right)
{
    // Works on a copy, overwriting it level by level. The first point of each level belongs to the
    // left part and the last to the right part; either output may be null when it is not wanted.
    point_d p[4] = {input[0], input[1], input[2], input[3]};
    if (left)
        left[0] = p[0];
    if (right)
        right[3] = p[3];
    for (int level = 1; level <= 3; ++level) {
        // Going upwards, p[j + 1] still holds the value of the previous level when it is read. The
        // form (1 - t) * p + t * q must stay as written: p + (q - p) * t rounds differently, and
        // the test compares bits.
        for (int j = 0; j <= 3 - level; ++j)
            p[j] = point_d((1.0 - t) * p[j].x + t * p[j + 1].x, (1.0 - t) * p[j].y + t * p[j + 1].y);
        if (left)
            left[level] = p[0];
        if (right)
            right[3 - level] = p[3 - level];
    }
    return p[0];
}

// Checks two cuts on each random cubic: the section between two parameters, and the split at one
// parameter with its point and both halves.
TEST(BooleanFastPaths, CurveCutsMatchTheGeneralStep)
{
    std::mt19937_64 random(771);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        const double scale = std::pow(10.0, double(int(random() % 13)) - 4.0);
        auto point = [&] { return point_d((unit(random) - 0.5) * scale, (unit(random) - 0.5) * scale); };
        const point_d p[4] = {point(), point(), point(), point()};
        const FBBezierCurveData curve = FBBezierCurveDataMake(p[0], p[1], p[2], p[3], false);
        double a = unit(random);
        double b = unit(random);
        if (i % 5 == 0)
            b = a + 1e-9 * unit(random); // the tiny sections of a converging search
        // Applied after b may have been derived from a, so both special cases can fall on one
        // curve. At multiples of 77 the range is 0..1, the whole curve.
        if (i % 7 == 0)
            a = 0.0;
        if (i % 11 == 0)
            b = 1.0;
        const FBRange range = FBRangeMake(std::min(a, b), std::max(a, b));

        point_d upper[4];
        plainDeCasteljau(p, range.minimum, nullptr, upper);
        // Starts as the part from range.minimum to the end, which is also the answer when the
        // minimum is 1 and no second cut is made.
        point_d expected[4] = {upper[0], upper[1], upper[2], upper[3]};
        // The upper limit is restated for the remaining part: 0.25..0.5 cuts the rest at 0.25 /
        // 0.75 = 1/3. A minimum of 1 would mean dividing by zero.
        if (range.minimum != 1.0)
            plainDeCasteljau(upper, (range.maximum - range.minimum) / (1.0 - range.minimum), expected, nullptr);
        const FBBezierCurveData got = FBBezierCurveDataSubcurveWithRange(curve, range);
        bool same = sameBits(got.endPoint1, expected[0]) && sameBits(got.controlPoint1, expected[1])
            && sameBits(got.controlPoint2, expected[2]) && sameBits(got.endPoint2, expected[3]);

        const double t = unit(random);
        point_d left[4];
        point_d right[4];
        const point_d at = plainDeCasteljau(p, t, left, right);
        FBBezierCurveData gotLeft;
        FBBezierCurveData gotRight;
        const point_d gotAt = FBBezierCurveDataPointAtParameter(curve, t, &gotLeft, &gotRight);
        same = same && sameBits(gotAt, at) && sameBits(gotLeft.endPoint1, left[0])
            && sameBits(gotLeft.controlPoint1, left[1]) && sameBits(gotLeft.controlPoint2, left[2])
            && sameBits(gotLeft.endPoint2, left[3]) && sameBits(gotRight.endPoint1, right[0])
            && sameBits(gotRight.controlPoint1, right[1]) && sameBits(gotRight.controlPoint2, right[2])
            && sameBits(gotRight.endPoint2, right[3]);
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "case " << i;
    }
    EXPECT_EQ(mismatches, 0);
}

} // namespace boolean_fast_paths_test
