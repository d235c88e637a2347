// Mapped curves fed to the rasteriser directly against the same path fed
// through AGG's transform and curve adaptors: random paths of lines,
// quadratic and cubic curves, closes and moves, random matrices, both
// filling rules; every scanline's cells must be the same.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/render/render_types.h"
#include "tests/kernel/render/scanline_runs.h"

#include <agg_conv_curve.h>
#include <agg_conv_transform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace scanline_rasterizer_test {

using namespace krel;

using krel_test::ScanlineRun;
using krel_test::sweepRuns;
using krel_test::directRuns;

VertexPath randomPath(std::mt19937& rng, double extent)
{
    std::uniform_real_distribution<double> u(-extent, extent);
    VertexPath p;
    const int pieces = 1 + int(rng() % 40);
    if (rng() % 4)
        p.move_to(u(rng), u(rng));
    for (int i = 0; i < pieces; ++i) {
        switch (rng() % 8) {
        case 0:
        case 1: p.line_to(u(rng), u(rng)); break;
        case 2: p.curve3(u(rng), u(rng), u(rng), u(rng)); break;
        case 3:
        case 4:
        case 5: p.curve4(u(rng), u(rng), u(rng), u(rng), u(rng), u(rng)); break;
        case 6: p.close_polygon(); break;
        default: p.move_to(u(rng), u(rng)); break;
        }
    }
    return p;
}

// Contours of 1 to maxPieces pieces through points from `point`: lines,
// quadratic and cubic curves, closes and moves, chosen from `kinds`
// outcomes (lines take every outcome past the fourth).
template <class Point>
VertexPath randomContours(std::mt19937& rng, int maxPieces, unsigned kinds, Point&& point)
{
    VertexPath path;
    double x = 0.0, y = 0.0, x2 = 0.0, y2 = 0.0, x3 = 0.0, y3 = 0.0;
    point(x, y);
    path.move_to(x, y);
    const int pieces = 1 + int(rng() % unsigned(maxPieces));
    for (int i = 0; i < pieces; ++i) {
        point(x, y);
        point(x2, y2);
        point(x3, y3);
        switch (rng() % kinds) {
        case 0: path.curve3(x, y, x2, y2); break;
        case 1:
        case 2: path.curve4(x, y, x2, y2, x3, y3); break;
        case 3:
            if (rng() % 2)
                path.close_polygon();
            else
                path.move_to(x, y);
            break;
        default: path.line_to(x, y); break;
        }
    }
    return path;
}

TEST(ScanlineRasterizer, MappedCurvesGiveTheAdaptorsCells)
{
    std::mt19937 rng(3u);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int trial = 0; trial < 3000; ++trial) {
        // Shapes from a fraction of a pixel to far past the clip box.
        const double extents[] = {0.5, 4.0, 60.0, 400.0, 5000.0};
        VertexPath path = randomPath(rng, extents[rng() % 5]);
        agg::trans_affine m(u(rng) * 2, u(rng) * 2, u(rng) * 2, u(rng) * 2, 100 + u(rng) * 100, 100 + u(rng) * 100);
        if (trial % 7 == 0)
            m = agg::trans_affine_scaling(0.01 + std::fabs(u(rng)) * 0.05) * agg::trans_affine_translation(50, 60);
        const agg::filling_rule_e rule = trial % 2 ? agg::fill_even_odd : agg::fill_non_zero;
        const bool autoClose = trial % 3 != 0;

        RasterizerDbl direct;
        RasterizerDbl adapted;
        for (RasterizerDbl* r : {&direct, &adapted}) {
            r->clip_box(0, 0, 300, 250);
            r->filling_rule(rule);
            r->auto_close(autoClose);
        }
        // Twice each, as the renderer reuses its rasteriser.
        for (int round = 0; round < 2; ++round) {
            direct.reset();
            adapted.reset();
            direct.addMappedCurves(path, m);
            agg::conv_transform<VertexPath, agg::trans_affine> mapped(path, m);
            agg::conv_curve<agg::conv_transform<VertexPath, agg::trans_affine>> curves(mapped);
            adapted.add_path(curves, 0);
            ASSERT_TRUE(sweepRuns(direct) == sweepRuns(adapted)) << "trial " << trial << " round " << round;
        }
    }
}

// Contours promised to lie inside the clip box skip the clipper and must
// give its cells: random paths of lines and curves whose control points
// lie in the box (some exactly on its edges), both filling rules, with
// and without auto-close, and a clipped contour added after an unclipped
// one without a reset.
TEST(ScanlineRasterizer, UnclippedContoursGiveTheClippersCells)
{
    std::mt19937 rng(5u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int trial = 0; trial < 800; ++trial) {
        const double size = trial % 3 == 0 ? 6.0 : 200.0;
        const double ox = (300.0 - size) * u(rng);
        const double oy = (250.0 - size) * u(rng);
        auto point = [&](double& x, double& y) {
            x = ox + size * u(rng);
            y = oy + size * u(rng);
            if (rng() % 10 == 0)
                x = rng() % 2 ? 0.0 : 300.0;
            if (rng() % 10 == 0)
                y = rng() % 2 ? 0.0 : 250.0;
        };
        VertexPath path = randomContours(rng, 30, 6, point);
        VertexPath outside = randomPath(rng, 150.0);
        const agg::trans_affine identity;
        const agg::filling_rule_e rule = trial % 2 ? agg::fill_even_odd : agg::fill_non_zero;
        const bool autoClose = trial % 4 != 0;
        RasterizerDbl fast;
        RasterizerDbl clipped;
        for (RasterizerDbl* r : {&fast, &clipped}) {
            r->clip_box(0, 0, 300, 250);
            r->filling_rule(rule);
            r->auto_close(autoClose);
        }
        for (int round = 0; round < 2; ++round) {
            fast.reset();
            clipped.reset();
            fast.setUnclipped(true);
            fast.addMappedCurves(path, identity);
            clipped.addMappedCurves(path, identity);
            if (round == 1) {
                fast.setUnclipped(false);
                fast.addMappedCurves(outside, identity);
                clipped.addMappedCurves(outside, identity);
            }
            ASSERT_TRUE(sweepRuns(fast) == sweepRuns(clipped)) << "trial " << trial << " round " << round;
        }
    }
}

// The promise of vertices inside the clip box is taken only under a box
// of cell coordinates: under a larger box (or none), a vertex that is not
// finite still meets the clipper's checks and is left out, as it is
// without the promise.
TEST(ScanlineRasterizer, UnclippedPromiseNeedsABoxOfCells)
{
    VertexPath path;
    path.move_to(10.0, 10.0);
    path.line_to(50.0, 12.0);
    path.line_to(std::numeric_limits<double>::quiet_NaN(), 30.0);
    path.line_to(40.0, 35.0);
    path.line_to(12.0, 60.0);
    path.close_polygon();
    const agg::trans_affine identity;
    for (const bool withBox : {true, false}) {
        RasterizerDbl promised;
        RasterizerDbl plain;
        if (withBox) {
            for (RasterizerDbl* r : {&promised, &plain})
                r->clip_box(-1.0e7, -1.0e7, 1.0e7, 1.0e7);
        }
        promised.setUnclipped(true);
        promised.addMappedCurves(path, identity);
        plain.addMappedCurves(path, identity);
        const std::vector<ScanlineRun> expected = sweepRuns(plain);
        EXPECT_FALSE(expected.empty());
        EXPECT_TRUE(sweepRuns(promised) == expected) << (withBox ? "large box" : "no box");
    }
}

// A fill that runs into the cell storage's block limit is cut short, but
// the storage is reused by the next fill after a reset: that fill starts
// with none of the limit spent and gives the cells a fresh rasteriser
// gives. A limit of one block (4096 cells) keeps the first fill small.
TEST(ScanlineRasterizer, AFillPastTheCellLimitLeavesTheNextFillWhole)
{
    using Limited = ScanlineRasterizer<agg::rasterizer_sl_clip_dbl>;
    // Twenty squares of 100 pixels, over four hundred cells each.
    VertexPath many;
    for (int i = 0; i < 20; ++i) {
        const double x = 5.0 + 9.0 * i;
        const double y = 3.0 + 7.0 * i;
        many.move_to(x, y);
        many.line_to(x + 100.0, y + 0.5);
        many.line_to(x + 99.5, y + 100.0);
        many.line_to(x - 0.5, y + 99.5);
        many.close_polygon();
    }
    VertexPath small;
    small.move_to(20.25, 30.5);
    small.line_to(31.75, 30.5);
    small.line_to(31.75, 41.25);
    small.line_to(20.25, 41.25);
    small.close_polygon();

    Limited fresh(1);
    fresh.clip_box(0, 0, 300, 250);
    fresh.add_path(small, 0);
    const std::vector<ScanlineRun> expected = sweepRuns(fresh);
    ASSERT_FALSE(expected.empty());

    Limited reused(1);
    reused.clip_box(0, 0, 300, 250);
    reused.add_path(many, 0);
    sweepRuns(reused);
    for (int round = 0; round < 2; ++round) {
        reused.reset();
        reused.add_path(small, 0);
        EXPECT_TRUE(sweepRuns(reused) == expected) << "round " << round;
    }
}

// The rasteriser's own row sort against AGG's: star polygons of many
// points make rows of many cells (beyond the short-row sort too), and
// both filling rules read every sum.
TEST(ScanlineRasterizer, RowSortGivesAggsScanlines)
{
    std::mt19937 rng(4u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    using AggCells = ScanlineRasterizer<agg::rasterizer_sl_clip_dbl, agg::cell_aa>;
    for (int trial = 0; trial < 400; ++trial) {
        VertexPath path;
        const int points = 3 + int(rng() % 300);
        const double cx = 150 * u(rng) + 20;
        const double cy = 120 * u(rng) + 20;
        const double radius = trial % 4 == 0 ? 3.0 : 200 * u(rng);
        for (int i = 0; i < points; ++i) {
            const double angle = 2 * kPi * i / points + u(rng);
            const double r = radius * (0.2 + u(rng));
            if (i == 0)
                path.move_to(cx + r * std::cos(angle), cy + r * std::sin(angle));
            else
                path.line_to(cx + r * std::cos(angle), cy + r * std::sin(angle));
        }
        path.close_polygon();
        const agg::filling_rule_e rule = trial % 2 ? agg::fill_even_odd : agg::fill_non_zero;
        RasterizerDbl ours;
        AggCells theirs;
        ours.clip_box(0, 0, 300, 250);
        theirs.clip_box(0, 0, 300, 250);
        ours.filling_rule(rule);
        theirs.filling_rule(rule);
        ours.add_path(path, 0);
        theirs.add_path(path, 0);
        ASSERT_TRUE(sweepRuns(ours) == sweepRuns(theirs)) << "trial " << trial;
    }
}

} // namespace scanline_rasterizer_test

namespace scanline_rasterizer_test {

// Cells summed in a grid over a small box against the sorted cell list:
// random contours of lines and curves in boxes of a few pixels to a few
// hundred, both filling rules, clipped contours too, and every way
// the promise of the box is broken (a line leaving it, no auto-close, a
// gamma that lifts zero coverage), after which the caller adds the
// contours again. Each pair is swept twice, as a second sweep of the same
// cells must repeat the first.
TEST(ScanlineRasterizer, GridCellsGiveTheListsScanlines)
{
    std::mt19937 rng(6u);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    RasterizerDbl grid;
    RasterizerDbl list;
    int lifted[RasterizerDbl::aa_scale];
    for (int i = 0; i < RasterizerDbl::aa_scale; ++i)
        lifted[i] = std::min(int(RasterizerDbl::aa_mask), 9 + i);
    int broken = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        // Up to 60 pixels the grid reads whole rows, beyond it goes from
        // marked cell to marked cell.
        const double sizes[] = {0.3, 2.0, 8.0, 30.0, 60.0, 120.0, 200.0};
        const double size = sizes[rng() % 7];
        const double ox = 1.0 + (296.0 - size) * u(rng);
        const double oy = 1.0 + (246.0 - size) * u(rng);
        const bool breaksPromise = trial % 11 == 0;
        const bool clippedToo = trial % 7 == 0;
        auto point = [&](double& x, double& y) {
            x = ox + size * u(rng);
            y = oy + size * u(rng);
            if (breaksPromise && rng() % 8 == 0)
                x = std::min(x + 3 * size + 5, 299.0);
        };
        const VertexPath path = randomContours(rng, 40, 7, point);
        const VertexPath outside = randomPath(rng, 150.0);
        const agg::trans_affine identity;
        const agg::filling_rule_e rule = trial % 2 ? agg::fill_even_odd : agg::fill_non_zero;
        const bool autoClose = trial % 13 != 0;
        for (RasterizerDbl* r : {&grid, &list}) {
            r->clip_box(0, 0, 300, 250);
            r->filling_rule(rule);
            r->auto_close(autoClose);
            if (trial % 17 == 0)
                r->gammaTable(lifted);
            else
                r->gamma(agg::gamma_none());
        }
        for (int round = 0; round < 2; ++round) {
            grid.reset();
            list.reset();
            grid.setUnclipped(true);
            list.setUnclipped(true);
            grid.cellBox(int(ox) - 1, int(oy) - 1, int(ox + size) + 1, int(oy + size) + 1);
            grid.addMappedCurves(path, identity);
            list.addMappedCurves(path, identity);
            if (clippedToo && round == 1) {
                grid.setUnclipped(false);
                list.setUnclipped(false);
                grid.addMappedCurves(outside, identity);
                list.addMappedCurves(outside, identity);
            }
            const std::vector<ScanlineRun> expected = sweepRuns(list);
            if (grid.cellBoxBroken()) {
                // The caller's part: the contours again, without the box.
                // (A curve after a close starts at the close entry's
                // stored point, the origin, so those break it too.)
                ++broken;
                ASSERT_TRUE(sweepRuns(grid).empty()) << "trial " << trial;
                grid.reset();
                grid.setUnclipped(true);
                grid.addMappedCurves(path, identity);
                if (clippedToo && round == 1) {
                    grid.setUnclipped(false);
                    grid.addMappedCurves(outside, identity);
                }
            }
            ASSERT_TRUE(sweepRuns(grid) == expected) << "trial " << trial << " round " << round;
            ASSERT_TRUE(sweepRuns(grid) == expected) << "second sweep, trial " << trial << " round " << round;
            ASSERT_TRUE(directRuns(grid) == expected) << "runs straight from the grid, trial " << trial << " round "
                                                      << round;
        }
    }
    // Most trials kept their promise and were swept from the grid.
    EXPECT_LT(broken, 1500);
}

} // namespace scanline_rasterizer_test

namespace scanline_rasterizer_test {

// Many copies of one rectangle over the same pixels, as a merged row of
// clones draws them: with 32768 copies the scaled cover reaches 2^32, which
// an int wrapped to nothing. Every inside pixel is full under the non-zero
// rule, and under the even-odd rule an even count leaves it empty, an odd
// one full. With `grid` the caller promises the rectangles' box, so small
// ones start in the dense grid (whose cells sum each pixel's edges in one
// int); the others take the cell list.
struct StackCase {
    int copies;
    double width, height;
    agg::filling_rule_e rule;
    unsigned inside;
    bool grid = false;
};

class StackedOutlines : public ::testing::TestWithParam<StackCase> {};

TEST_P(StackedOutlines, KeepTheirCoverage)
{
    const StackCase& c = GetParam();
    VertexPath outlines;
    for (int i = 0; i < c.copies; ++i) {
        outlines.move_to(1.0, 1.0);
        outlines.line_to(1.0 + c.width, 1.0);
        outlines.line_to(1.0 + c.width, 1.0 + c.height);
        outlines.line_to(1.0, 1.0 + c.height);
        outlines.close_polygon();
    }
    RasterizerDbl ras;
    ras.filling_rule(c.rule);
    if (c.grid) {
        const agg::trans_affine identity;
        ras.clip_box(0, 0, 64, 64);
        ras.setUnclipped(true);
        ras.cellBox(0, 0, int(std::ceil(1.0 + c.width)) + 1, int(std::ceil(1.0 + c.height)) + 1);
        ras.addMappedCurves(outlines, identity);
        if (ras.cellBoxBroken()) {
            // The caller's part: the outlines again, without the box.
            ras.reset();
            ras.setUnclipped(true);
            ras.addMappedCurves(outlines, identity);
        }
    } else {
        ras.add_path(outlines, 0);
    }
    // Under the non-zero rule a partly covered pixel of so many copies is
    // full too.
    const int columns = c.rule == agg::fill_non_zero ? int(std::ceil(c.width)) : int(c.width);
    unsigned checked = 0;
    for (const ScanlineRun& run : sweepRuns(ras))
        for (int i = 0; i < run.len; ++i) {
            const int x = run.x + i;
            if (x >= 1 && x < 1 + columns && run.y >= 1 && run.y < 1 + int(c.height)) {
                EXPECT_EQ(run.covers[std::size_t(i)], c.inside) << x << "," << run.y;
                ++checked;
            }
        }
    EXPECT_EQ(checked, c.inside ? unsigned(columns * int(c.height)) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Copies, StackedOutlines,
                         ::testing::Values(StackCase {32768, 6.0, 6.0, agg::fill_non_zero, 255},
                                           StackCase {32768, 3000.0, 2.0, agg::fill_non_zero, 255},
                                           StackCase {32768, 3000.5, 2.0, agg::fill_non_zero, 255},
                                           StackCase {49152, 6.0, 6.0, agg::fill_non_zero, 255},
                                           StackCase {32768, 6.0, 6.0, agg::fill_even_odd, 0},
                                           StackCase {32769, 6.0, 6.0, agg::fill_even_odd, 255},
                                           StackCase {32769, 3000.0, 2.0, agg::fill_even_odd, 255},
                                           StackCase {32768, 6.5, 6.0, agg::fill_non_zero, 255, true},
                                           StackCase {16383, 6.5, 6.0, agg::fill_non_zero, 255, true},
                                           StackCase {40000, 6.0, 6.5, agg::fill_non_zero, 255, true}));

} // namespace scanline_rasterizer_test
