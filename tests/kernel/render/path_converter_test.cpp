/*
 * Converts segments, spans and paths of a Graphic into AGG vertex lists, AdvPaths and Qt painter
 * paths, and turns vertex lists and painter paths back into graphics. Most of the checks compare
 * commands exactly and coordinates within a small tolerance, because the commands decide where
 * subpaths start, join and close. The helpers read a vertex list back by index and build one
 * closed shape, made of a line and a curve, that several tests share.
 */
#include "render_fixtures.h"

#include "kernel/render/path_converter.h"

#include <cmath>

namespace path_converter_test {

using namespace krel;
using namespace krel::test;

struct V {
    double x;
    double y;
    unsigned cmd;
};

std::vector<V> read(const VertexPath& path)
{
    std::vector<V> out;
    for (unsigned i = 0; i < path.total_vertices(); ++i) {
        V v {0, 0, 0};
        v.cmd = path.vertex(i, &v.x, &v.y);
        out.push_back(v);
    }
    return out;
}

// The size check leaves only this helper when it fails, not the calling test, but it does keep the
// loop from reading past the shorter list.
void expectPath(const VertexPath& path, const std::vector<V>& expected)
{
    const std::vector<V> got = read(path);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].cmd, expected[i].cmd) << i;
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-9) << i;
    }
}

constexpr unsigned M = agg::path_cmd_move_to;
constexpr unsigned L = agg::path_cmd_line_to;
constexpr unsigned C = agg::path_cmd_curve4;
// The command and its flag together, so an end_poly without the close flag does not compare equal.
constexpr unsigned Close = agg::path_cmd_end_poly | agg::path_flags_close;

// A closed segment: a line (0,0)->(10,0), then a curve back to (0,0).
Graphic lineAndCurve()
{
    Graphic g;
    g.addPoint(point_d(0, 0));
    g.addPoint(point_d(10, 0));
    std::vector<Span> spans;
    // The second and third numbers are point indices. The curve runs from point 1 back to point 0,
    // which closes the segment. Its control vectors are relative to their own ends: (10, 0) + (0,
    // 5) gives (10, 5), and (0, 0) + (0, 5) gives (0, 5).
    spans.emplace_back(0u, 0u, 1u, point_d(0, 0), point_d(10, 0));
    spans.emplace_back(1u, 1u, 0u, point_d(10, 0), vector_d(0, 5), vector_d(0, 5), point_d(0, 0));
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    return g;
}

TEST(PathConverterTest, ClosedSegmentIgnoresTheExtensionAndCloses)
{
    Graphic g = lineAndCurve();
    VertexPath p;
    PathConverter::segmentToAgg(g.segments[0], p, trans_affine(), 5.0);
    // The extension of 5 leaves no trace, as a closed segment has no free ends. The curve's end
    // point comes with a line command here, while spanToAgg below gives it a curve command; AGG's
    // conv_curve takes the two vertices after the first curve4 command as they come.
    expectPath(p, {{0, 0, M}, {10, 0, L}, {10, 5, C}, {0, 5, C}, {0, 0, L}, {0, 0, Close}});
}

TEST(PathConverterTest, OpenSegmentRunsOnPastBothEnds)
{
    Graphic g = polygon({point_d(0, 0), point_d(10, 0)}, false);
    VertexPath p;
    // The quarter turn puts the segment on the y axis from 0 to 10. The extension of 2 adds a
    // vertex before the start, at -2, and one after the end, at 12.
    PathConverter::segmentToAgg(g.segments[0], p, trans_affine::rotation(M_PI / 2), 2.0);
    expectPath(p, {{0, -2, M}, {0, 0, L}, {0, 10, L}, {0, 12, L}});
    VertexPath empty;
    PathConverter::segmentToAgg(Segment(), empty, trans_affine(), 2.0);
    EXPECT_EQ(empty.total_vertices(), 0u);
}

TEST(PathConverterTest, SpansJoinOnlyWhereTheyMeetExactly)
{
    Span a(0u, 0u, 1u, point_d(0, 0), point_d(1, 0));
    Span b(1u, 1u, 2u, point_d(1, 0), point_d(2, 0));
    VertexPath p;
    PathConverter::spanToAgg(a, p, trans_affine());
    PathConverter::spanToAgg(b, p, trans_affine());
    // The second span starts exactly where the first ended, so it adds only its end point and no
    // new move.
    expectPath(p, {{0, 0, M}, {1, 0, L}, {2, 0, L}});

    // A gap of 1e-9 is enough to start a new subpath: vertex 2 is a move instead of the second
    // span's end.
    Span c(1u, 1u, 2u, point_d(1, 1e-9), point_d(2, 0));
    VertexPath q;
    PathConverter::spanToAgg(a, q, trans_affine());
    PathConverter::spanToAgg(c, q, trans_affine());
    EXPECT_EQ(read(q)[2].cmd, M);

    // A zero equals only a zero.
    VertexPath r;
    r.move_to(1e-300, 0);
    PathConverter::spanToAgg(a, r, trans_affine());
    EXPECT_EQ(read(r)[1].cmd, M);

    Span curve(0u, 0u, 1u, point_d(0, 0), vector_d(1, 1), vector_d(-1, 1), point_d(3, 0));
    VertexPath s;
    PathConverter::spanToAgg(curve, s, trans_affine());
    // The controls are offsets from their ends: (0, 0) + (1, 1) is (1, 1), and (3, 0) + (-1, 1) is
    // (2, 1).
    expectPath(s, {{0, 0, M}, {1, 1, C}, {2, 1, C}, {3, 0, C}});
}

TEST(PathConverterTest, PathsWalkTheirReferencesAndSkipRepeatsOnRequest)
{
    Graphic g = polygon({point_d(0, 0), point_d(4, 0)}, false);
    Path path(&g);
    path.addIndex(0, false, true);
    path.addIndex(0, false, false);
    path.addIndex(7, false, false); // no such segment
    VertexPath repeats;
    PathConverter::pathToAgg(path, repeats, trans_affine(), true);
    // The second reference carries on from the first, so its start point is left out and only its
    // end, (4, 0), is added again. Passing false below drops that repeat, and the reference to
    // segment 7 adds nothing either way.
    expectPath(repeats, {{0, 0, M}, {4, 0, L}, {4, 0, L}});
    VertexPath once;
    PathConverter::pathToAgg(path, once, trans_affine(), false);
    expectPath(once, {{0, 0, M}, {4, 0, L}});

    Graphic c = lineAndCurve();
    Path back(&c);
    back.addIndex(0, true, true);
    VertexPath reversed;
    PathConverter::pathToAgg(back, reversed, trans_affine::translation(1, 0), true);
    // Walked backwards, the curve comes first with its two control points swapped, then the line.
    // The translation adds 1 to each x, and no closing command is added.
    expectPath(reversed, {{1, 0, M}, {1, 5, C}, {11, 5, C}, {11, 0, L}, {1, 0, L}});
}

TEST(PathConverterTest, AdvPathsCarrySpanIndicesAndCloseOnce)
{
    Graphic g = lineAndCurve();
    AdvPath adv;
    PathConverter::segmentToAdv(g.segments[0], adv);
    // A move, one vertex for the line, three for the curve and the closing command.
    ASSERT_EQ(adv.total_vertices(), 6u);
    EXPECT_EQ(adv.at(0).cmd, M);
    EXPECT_EQ(adv.at(1).spanIndex, 0u);
    EXPECT_EQ(adv.at(2).spanIndex, 1u);
    EXPECT_EQ(adv.at(4).cmd, L);
    EXPECT_EQ(adv.at(5).cmd, Close);
    EXPECT_FLOAT_EQ(adv.at(3).first, 1.0f);
    EXPECT_FLOAT_EQ(adv.at(3).second, 0.0f);

    Path path(&g);
    path.addIndex(0, true, true);
    path.addIndex(0, false, false);
    AdvPath twice;
    PathConverter::pathToAdv(path, twice);
    // Each reference gives five vertices and a single close ends the list: 5 + 5 + 1 = 11. The
    // second one starts with a move at index 5 although it was added without asking for one.
    ASSERT_EQ(twice.total_vertices(), 11u);
    EXPECT_EQ(twice.at(5).cmd, M);
    EXPECT_EQ(twice.at(10).cmd, Close);
}

TEST(PathConverterTest, PainterPathIsOneClosedSubpathAndEmptyWithoutAUsableStart)
{
    Graphic g = rectangle(0, 0, 4, 4);
    Graphic other = rectangle(10, 10, 12, 12);
    // Merging gives the graphic a second segment apart from the first. Both references ask for a
    // move, yet the painter path may hold only one.
    g.mergeGraphic(other, trans_affine());
    Path path(&g);
    path.addIndex(0, false, true);
    path.addIndex(1, false, true);
    const QPainterPath qp = PathConverter::pathToQPainterPath(path, trans_affine());
    int moves = 0;
    for (int i = 0; i < qp.elementCount(); ++i)
        moves += qp.elementAt(i).type == QPainterPath::MoveToElement;
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(qp.elementAt(0).x, qp.elementAt(qp.elementCount() - 1).x);

    EXPECT_TRUE(PathConverter::pathToQPainterPath(Path(&g), trans_affine()).isEmpty());
    Path missing(&g);
    missing.addIndex(9, false, true);
    // This reference is usable, but the first one names no segment, so there is no start point and
    // the whole result stays empty.
    missing.addIndex(0, false, false);
    EXPECT_TRUE(PathConverter::pathToQPainterPath(missing, trans_affine()).isEmpty());
}

TEST(PathConverterTest, VertexPathsBecomePainterPaths)
{
    VertexPath p;
    p.move_to(0, 0);
    p.vertices().add_vertex(1, 1, C);
    p.vertices().add_vertex(2, 1, C);
    p.line_to(3, 0);
    p.end_poly(agg::path_flags_close);
    const QPainterPath qp = PathConverter::aggToQPainterPath(p, trans_affine::scaling(2));
    ASSERT_EQ(qp.elementCount(), 5); // move, cubic (3 elements), close line
    EXPECT_EQ(qp.elementAt(1).type, QPainterPath::CurveToElement);
    // Element 3 is the end of the cubic, supplied by the line_to at x = 3 and doubled by the
    // scaling.
    EXPECT_EQ(qp.elementAt(3).x, 6.0);

    // A lone control point before a line-to gives a line.
    VertexPath lone;
    lone.move_to(0, 0);
    lone.vertices().add_vertex(5, 5, C);
    lone.line_to(3, 0);
    const QPainterPath ql = PathConverter::aggToQPainterPath(lone, trans_affine());
    ASSERT_EQ(ql.elementCount(), 2);
    EXPECT_EQ(ql.elementAt(1).type, QPainterPath::LineToElement);

    VertexPath empty;
    EXPECT_TRUE(PathConverter::aggToQPainterPath(empty, trans_affine()).isEmpty());
}

TEST(PathConverterTest, QuadraticPointsBecomeOneCubicSpan)
{
    VertexPath p;
    p.move_to(0, 0);
    p.vertices().add_vertex(1, 1, agg::path_cmd_curve3);
    p.vertices().add_vertex(2, 0, agg::path_cmd_curve3);
    Graphic g;
    PathConverter::aggToGraphic(p, g, 0, trans_affine());
    ASSERT_EQ(g.segments.size(), 1u);
    ASSERT_EQ(g.segments[0].spans.size(), 1u);
    const Span& s = g.segments[0].spans[0];
    EXPECT_NE(s.type, Span::Line);
    // A quadratic with control (1, 1) from (0, 0) to (2, 0) equals a cubic whose controls lie two
    // thirds of the way from each end to that control: 2/3 from the start, and 2 - 2/3 = 4/3 from
    // the end.
    EXPECT_NEAR(s.p1().x, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(s.p1().y, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(s.p2().x, 4.0 / 3.0, 1e-12);
    EXPECT_NEAR(s.p2().y, 2.0 / 3.0, 1e-12);
    EXPECT_NEAR(s.p3().x, 2.0, 1e-12);
}

TEST(PathConverterTest, SubpathsCloseOnTheNextMoveOrAClosingCommand)
{
    VertexPath p;
    p.move_to(0, 0);
    p.line_to(4, 0);
    p.line_to(4, 4);
    p.line_to(0, 4);
    p.end_poly(0); // no close flag: the next move closes it anyway
    p.move_to(10, 0);
    p.line_to(14, 0);
    p.line_to(14, 4);
    p.line_to(10, 4);
    Graphic g;
    PathConverter::aggToGraphic(p, g, 0, trans_affine());
    ASSERT_EQ(g.segments.size(), 2u);
    EXPECT_TRUE(g.segments[0].closed());
    // Nothing follows the second subpath, neither a move nor a closing command, so it stays open.
    // Closing the first adds no point, which leaves four points for each.
    EXPECT_FALSE(g.segments[1].closed());
    EXPECT_EQ(g.points.size(), 8u);

    VertexPath closing;
    closing.move_to(0, 0);
    closing.line_to(4, 0);
    closing.line_to(4, 4);
    closing.end_poly(agg::path_flags_close);
    Graphic h;
    PathConverter::aggToGraphic(closing, h, 0, trans_affine());
    ASSERT_EQ(h.segments.size(), 1u);
    EXPECT_TRUE(h.segments[0].closed());

    VertexPath empty;
    Graphic e;
    PathConverter::aggToGraphic(empty, e, 0, trans_affine());
    EXPECT_TRUE(e.segments.empty());
}

TEST(PathConverterTest, PainterPathsCloseWithinTheTolerance)
{
    QPainterPath glyph;
    glyph.moveTo(0, 0);
    glyph.lineTo(5, 0);
    glyph.lineTo(5, 5);
    // Ends 0.3 from the start, within the tolerance of 0.5 used below, so this point merges with
    // the first and three points remain.
    glyph.lineTo(0.3, 0);
    Graphic g;
    const Graphic copy = PathConverter::painterPathToVirudi(glyph, g, trans_affine(), 0.5);
    ASSERT_EQ(g.segments.size(), 1u);
    EXPECT_TRUE(g.segments[0].closed());
    EXPECT_EQ(g.points.size(), 3u);
    EXPECT_EQ(copy.points.size(), g.points.size());

    QPainterPath open;
    open.moveTo(0, 0);
    open.cubicTo(1, 1, 2, 1, 3, 0);
    Graphic h;
    // The ends are 3 apart and the tolerance is 0.01, so the curve stays open; the translation
    // moves its end from x = 3 to 4.
    PathConverter::painterPathToVirudi(open, h, trans_affine::translation(1, 0), 0.01);
    ASSERT_EQ(h.segments.size(), 1u);
    EXPECT_FALSE(h.segments[0].closed());
    EXPECT_NEAR(h.segments[0].last().p3().x, 4.0, 1e-12);
}

} // namespace path_converter_test
