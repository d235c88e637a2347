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
    if (FBBezierCurveDataIsPoint(a) || FBBezierCurveDataIsPoint(b))
        return false;
    if (a.isStraightLine != b.isStraightLine)
        return false;
    if (a.isStraightLine)
        return FBArePointsCloseWithOptions(a.endPoint1, b.endPoint1, 1e-4)
            && FBArePointsCloseWithOptions(a.endPoint2, b.endPoint2, 1e-4);
    return FBArePointsCloseWithOptions(a.endPoint1, b.endPoint1, 1e-4)
        && FBArePointsCloseWithOptions(a.controlPoint1, b.controlPoint1, controlTolerance)
        && FBArePointsCloseWithOptions(a.controlPoint2, b.controlPoint2, controlTolerance)
        && FBArePointsCloseWithOptions(a.endPoint2, b.endPoint2, 1e-4);
}

FBRange between(double a, double b) { return FBRangeMake(std::min(a, b), std::max(a, b)); }

bool plainFindOverlap(FBRange& usRange, FBRange& themRange, FBBezierCurve* usCurve, FBBezierCurve* themCurve,
                      const FBBezierCurveData& us, const FBBezierCurveData& them)
{
    if (FBBezierCurveDataRecordOverlap(nullptr, usRange, themRange, usCurve, themCurve, us, them))
        return true;
    const FBBezierCurveData& usBase = usCurve->data();
    const FBBezierCurveData& themBase = themCurve->data();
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
    std::mt19937 rng(20261214);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int overlaps = 0;
    for (int i = 0; i < 3000; ++i) {
        const double size = i % 3 == 0 ? 1.0 : 100.0;
        const FBBezierCurveData base = randomCubic(rng, size);
        FBBezierCurveData other;
        switch (i % 6) {
        case 0: other = base; break;
        case 1: other = FBBezierCurveDataSubcurveWithRange(base, between(unit(rng), unit(rng))); break;
        case 2: other = FBBezierCurveDataReversed(FBBezierCurveDataSubcurveWithRange(base, between(0.0, unit(rng)))); break;
        case 3: other = nudged(base, rng, std::pow(10.0, -6.0 + 4.0 * unit(rng))); break;
        case 4: other = randomCubic(rng, size); break;
        default: other = nudged(FBBezierCurveDataSubcurveWithRange(base, between(unit(rng), unit(rng))), rng, 1e-5); break;
        }
        FBBezierCurve usCurve(base);
        FBBezierCurve themCurve(other);
        // The sections compared: the whole curves or parts of them.
        const FBRange usPart = i % 4 == 0 ? between(unit(rng), unit(rng)) : FBRangeMake(0.0, 1.0);
        const FBRange themPart = i % 5 == 0 ? between(unit(rng), unit(rng)) : FBRangeMake(0.0, 1.0);
        const FBBezierCurveData us = FBBezierCurveDataSubcurveWithRange(base, usPart);
        const FBBezierCurveData them = FBBezierCurveDataSubcurveWithRange(other, themPart);

        FBRange plainUs = usPart;
        FBRange plainThem = themPart;
        const bool expected = plainFindOverlap(plainUs, plainThem, &usCurve, &themCurve, us, them);
        FBRange fastUs = usPart;
        FBRange fastThem = themPart;
        FBBezierIntersectRange* found = nullptr;
        const bool got = FBBezierCurveDataFindOverlap(&found, fastUs, fastThem, &usCurve, &themCurve, us, them);
        const std::unique_ptr<FBBezierIntersectRange> owned(found);
        ASSERT_EQ(got, expected) << "pair " << i;
        EXPECT_EQ(std::memcmp(&fastUs, &plainUs, sizeof fastUs), 0) << "pair " << i;
        EXPECT_EQ(std::memcmp(&fastThem, &plainThem, sizeof fastThem), 0) << "pair " << i;
        overlaps += got ? 1 : 0;
    }
    // The corpus reaches both answers.
    EXPECT_GT(overlaps, 500);
    EXPECT_LT(overlaps, 2500);
}

// ---- The inside test: the plain form solves every piece the ray meets ----

double cubicValue(double a, double b, double c, double d, double t)
{
    const double u = 1.0 - t;
    return u * u * u * a + 3.0 * u * u * t * b + 3.0 * u * t * t * c + t * t * t * d;
}

struct MonotonePiece {
    point_d p[4];
};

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
        if (std::min(p[0].y, p[3].y) < std::max(p[0].y, p[3].y))
            out.push_back(MonotonePiece {{p[0], p[1], p[2], p[3]}});
    };
    for (const Segment& s : g.segments)
        for (const Span& span : s.spans) {
            const point_d p0 = span.p0();
            const point_d p1 = span.type == Span::Curve ? span.p1() : span.p0();
            const point_d p2 = span.type == Span::Curve ? span.p2() : span.p3();
            const point_d p3 = span.p3();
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
                point_d left[4];
                point_d right[4];
                splitAt(rest, (t - consumed) / (1.0 - consumed), left, right);
                add(left);
                std::copy(std::begin(right), std::end(right), std::begin(rest));
                consumed = t;
            }
            add(rest);
        }
    return out;
}

bool plainCrosses(const MonotonePiece& piece, const point_d& q)
{
    const point_d* p = piece.p;
    if (!(q.y >= std::min(p[0].y, p[3].y) && q.y < std::max(p[0].y, p[3].y)))
        return false;
    if (q.x >= std::max({p[0].x, p[1].x, p[2].x, p[3].x}))
        return false;
    if (q.x < std::min({p[0].x, p[1].x, p[2].x, p[3].x}))
        return true;
    const bool rising = p[3].y > p[0].y;
    double lo = 0.0;
    double hi = 1.0;
    double t = (q.y - p[0].y) / (p[3].y - p[0].y);
    for (int i = 0; i < 60; ++i) {
        if (!(t > lo && t < hi))
            t = 0.5 * (lo + hi);
        const double f = cubicValue(p[0].y, p[1].y, p[2].y, p[3].y, t) - q.y;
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
    return cubicValue(p[0].x, p[1].x, p[2].x, p[3].x, t) > q.x;
}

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
        CorpusMaker maker {std::uint64_t(i)};
        const CorpusPair pair = maker.make();
        // Closed outlines only: the plain form counts every span.
        const Graphic g = corpusGraphic(pair.a);
        const BooleanRegion region(g);
        const std::vector<MonotonePiece> pieces = monotonePieces(g);
        bounds_d box;
        for (const Segment& s : g.segments)
            for (const Span& span : s.spans)
                for (const point_d& p : {span.p0(), span.p1(), span.p2(), span.p3()})
                    box.include(p);
        ASSERT_TRUE(box.isValid());
        const double size = std::max(box.x2 - box.x1, box.y2 - box.y1);
        std::vector<point_d> probes;
        for (const Segment& s : g.segments)
            for (const Span& span : s.spans) {
                const point_d at = span.pointAtPercent(unit(rng));
                for (double offset : {0.0, 1e-12, 1e-9, 1e-7, 1e-4}) {
                    const double d = offset * size;
                    probes.push_back(point_d(at.x + d, at.y));
                    probes.push_back(point_d(at.x - d, at.y + d));
                }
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
    EXPECT_GT(tested, 10000u);
}

// ---- Spare lists: a thread's kept capacity never changes a result ----

struct Outcome {
    std::vector<double> numbers;
    std::vector<std::uint64_t> counts;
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
    Graphic result = a;
    Outcome out;
    {
        GraphicBooleaner op(&result, const_cast<Graphic*>(&b), mode);
        out.counts.push_back(op.intersections.size());
        for (const auto& r : op.intersections) {
            out.numbers.push_back(r->parameter1);
            out.numbers.push_back(r->parameter2);
        }
    }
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
        run(corpusGraphic(other.a), corpusGraphic(other.b), GraphicBooleaner::Union);
        for (GraphicBooleaner::BooleanMode mode : modes) {
            Outcome fresh;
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
        for (Mode mode : {GraphicBooleaner::Union, GraphicBooleaner::SubtractAMinusB, GraphicBooleaner::SubtractBMinusA,
                          GraphicBooleaner::IntersectionRemove}) {
            const Outcome direct = run(a, b, mode);
            Graphic byHand = a;
            Outcome stepped;
            {
                // Only the search runs in the constructor for this mode.
                GraphicBooleaner op(&byHand, const_cast<Graphic*>(&b), GraphicBooleaner::FindIntersections);
                op.mode = mode;
                op.doIntersect();
                if (mode == GraphicBooleaner::Union)
                    op.doUnion();
                else if (mode == GraphicBooleaner::IntersectionRemove)
                    op.doRemoveIntersecting();
                else
                    op.doSubtract(mode == GraphicBooleaner::SubtractBMinusA);
                stepped.counts.push_back(op.intersections.size());
                for (const auto& r : op.intersections) {
                    stepped.numbers.push_back(r->parameter1);
                    stepped.numbers.push_back(r->parameter2);
                }
            }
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
        for (int mode = 0; mode < 8; ++mode) {
            Graphic result = a;
            GraphicBooleaner op(&result, const_cast<Graphic*>(&b), GraphicBooleaner::BooleanMode(mode));
            check(result, "pair " + std::to_string(i) + " mode " + std::to_string(mode));
        }
        // Straight after the cuts, before any merge or removal.
        Graphic cut = a;
        GraphicBooleaner op(&cut, const_cast<Graphic*>(&b), GraphicBooleaner::FindIntersections);
        op.doIntersect();
        check(cut, "pair " + std::to_string(i) + " cut");
        if (op.graphicB)
            check(*op.graphicB, "pair " + std::to_string(i) + " cut B");
    }
}

} // namespace boolean_fast_paths_test
