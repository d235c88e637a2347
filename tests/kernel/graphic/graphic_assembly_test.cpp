// A graphic assembled from recalculated pieces must be, field by field and
// byte for byte, the pieces appended one after another and recalculated
// with every span measured: on a seeded corpus of pieces of both windings,
// nested outlines (holes), junctions, open segments, trailing points left
// out, pieces moved by exact offsets and pieces lying inside one another.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/graphic/segment.h"

#include "graphic_equality.h"

#include <QByteArray>
#include <QDataStream>

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <vector>

namespace graphic_assembly_test {

using namespace krel;

// A rectangle drawn one way round or the other; the two windings fall on
// the two sides of the hole search.
void drawBox(GraphicBuilder& b, double x, double y, double w, double h, bool clockwise)
{
    const std::uint32_t first = b.moveTo(x, y);
    if (clockwise) {
        b.lineTo(x + w, y);
        b.lineTo(x + w, y + h);
        b.lineTo(x, y + h);
    } else {
        b.lineTo(x, y + h);
        b.lineTo(x + w, y + h);
        b.lineTo(x + w, y);
    }
    b.lineToIndex(first);
}

// One piece near (x, y), on a grid of quarters so that whole offsets move
// it exactly: boxes of either winding, some with boxes inside (holes),
// ellipses, a lattice (junctions), an open line, a point no span names.
Graphic randomPiece(std::mt19937& rng, double x, double y, bool& trailingPoint)
{
    const auto quarter = [&](int most) { return double(std::uniform_int_distribution<int>(1, most * 4)(rng)) / 4.0; };
    Graphic g;
    GraphicBuilder b(&g);
    b.startGraphic();
    const int shapes = 1 + int(rng() % 3);
    for (int s = 0; s < shapes; ++s) {
        const double w = 4.0 + quarter(20);
        const double h = 4.0 + quarter(20);
        const double ox = x + quarter(6);
        const double oy = y + quarter(6);
        switch (rng() % 6) {
        case 0:
        case 1:
            drawBox(b, ox, oy, w, h, rng() % 2 == 0);
            break;
        case 2: // a box with a box inside it
            drawBox(b, ox, oy, w, h, rng() % 2 == 0);
            drawBox(b, ox + w / 4, oy + h / 4, w / 2, h / 2, rng() % 2 == 0);
            break;
        case 3:
            b.drawEllipse(point_d(ox + w / 2, oy + h / 2), w / 2, h / 2, 1 + std::uint32_t(rng() % 3));
            break;
        case 4:
            b.drawLattice(point_d(ox, oy), w, h, 1 + std::uint32_t(rng() % 2), 1 + std::uint32_t(rng() % 2));
            b.closeSegment();
            break;
        default:
            b.moveTo(ox, oy);
            b.lineTo(ox + w, oy + h / 2);
            b.closeSegment();
            break;
        }
    }
    trailingPoint = rng() % 3 == 0;
    if (trailingPoint)
        b.moveTo(x + quarter(4), y + quarter(4));
    b.endGraphic();
    return g;
}

// The plain route: each piece's points and segments appended, moved and
// numbered on, then measured and traced as a whole.
Graphic appendedPlainly(const std::vector<Graphic::AssemblyPiece>& pieces)
{
    Graphic out;
    const auto move = [](point_d& p, double dx, double dy) {
        if (dx != 0.0)
            p.x += dx;
        if (dy != 0.0)
            p.y += dy;
    };
    const auto moveBox = [](bounds_d& b, double dx, double dy) {
        if (b.isValid() && dx != 0.0) {
            b.x1 += dx;
            b.x2 += dx;
        }
        if (b.isValid() && dy != 0.0) {
            b.y1 += dy;
            b.y2 += dy;
        }
    };
    for (const Graphic::AssemblyPiece& piece : pieces) {
        const std::uint32_t offset = std::uint32_t(out.points.size());
        const std::size_t count = piece.graphic->points.size() - (piece.dropLastPoint ? 1 : 0);
        for (std::size_t i = 0; i < count; ++i) {
            point_d p = std::as_const(piece.graphic->points)[i];
            move(p, piece.dx, piece.dy);
            out.addPoint(p);
        }
        for (const Segment& s : piece.graphic->segments) {
            Segment copy = s;
            for (Span& sp : copy.spans) {
                sp.startPoint += offset;
                sp.endPoint += offset;
                move(sp.startPosition, piece.dx, piece.dy);
                move(sp.endPosition, piece.dx, piece.dy);
                moveBox(sp.bounds, piece.dx, piece.dy);
            }
            out.addSegment(std::move(copy));
        }
    }
    out.recalculate(std::vector<bool>(std::size_t(out.spanCount), true));
    return out;
}

// Everything `expectSameGraphicBytes` compares but the id (new for every
// graphic), and the tracing field by field.
void expectSameAssembly(Graphic& a, const Graphic& b, const std::string& what)
{
    SCOPED_TRACE(what);
    a.id = b.id;
    krel::test::expectSameGraphicBytes(a, b);
    krel::test::expectSameGraphic(a, b);
    krel::test::expectSameTracing(a, b);
}

struct Corpus {
    std::list<Graphic> graphics; // the pieces' graphics, kept in place
    std::vector<Graphic::AssemblyPiece> pieces;
};

// Pieces along rows, apart or, where `overlap` says, some placed over
// another (inside it, or on it exactly).
Corpus randomCorpus(std::mt19937& rng, bool overlap)
{
    Corpus c;
    const int count = 1 + int(rng() % 8);
    double x = double(int(rng() % 40)) - 20.0;
    double y = double(int(rng() % 40)) - 20.0;
    for (int i = 0; i < count; ++i) {
        bool trailing = false;
        Graphic::AssemblyPiece piece;
        const bool moved = rng() % 3 == 0;
        const bool over = overlap && i > 0 && rng() % 2 == 0;
        const double px = over ? x - 40.0 : x;
        if (moved) {
            // Made at the origin and moved by whole units, which is exact
            // on the grid of quarters.
            c.graphics.push_back(randomPiece(rng, 0.0, 0.0, trailing));
            piece.dx = px;
            piece.dy = y;
        } else {
            c.graphics.push_back(randomPiece(rng, px, y, trailing));
        }
        piece.graphic = &c.graphics.back();
        piece.dropLastPoint = trailing && i + 1 < count;
        c.pieces.push_back(piece);
        x += over ? 0.0 : 40.0;
        if (rng() % 5 == 0) {
            x = 0.0;
            y += 40.0;
        }
    }
    return c;
}

TEST(GraphicAssembly, AssemblingIsAppendingAndRecalculating)
{
    std::mt19937 rng(20261219u);
    int fromPieces = 0;
    int traced = 0;
    for (int round = 0; round < 300; ++round) {
        const Corpus c = randomCorpus(rng, round % 3 == 2);
        const Graphic expected = appendedPlainly(c.pieces);
        Graphic assembled;
        const Graphic::Assembly route = assembled.assemble(c.pieces);
        ASSERT_NE(route, Graphic::Assembly::Refused);
        (route == Graphic::Assembly::FromPieces ? fromPieces : traced) += 1;
        expectSameAssembly(assembled, expected, "round " + std::to_string(round));
        if (::testing::Test::HasFailure())
            break;
    }
    // Both routes were taken.
    EXPECT_GT(fromPieces, 100);
    EXPECT_GT(traced, 10);
}

// A ring with a box inside it, as two pieces: tracing the whole makes the
// box the ring's hole, which neither piece's own search did.
struct Nested {
    Graphic ring;
    Graphic box;
    std::vector<Graphic::AssemblyPiece> pieces;

    Nested()
    {
        GraphicBuilder b(&ring);
        b.startGraphic();
        drawBox(b, 0.0, 0.0, 100.0, 100.0, true);
        b.endGraphic();
        GraphicBuilder c(&box);
        c.startGraphic();
        drawBox(c, 40.0, 40.0, 20.0, 20.0, true);
        c.endGraphic();
        Graphic::AssemblyPiece a;
        a.graphic = &ring;
        Graphic::AssemblyPiece d;
        d.graphic = &box;
        pieces = {a, d};
    }
};

TEST(GraphicAssembly, APieceInsideAnotherIsTracedAsAWhole)
{
    const Nested nested;
    ASSERT_FALSE(nested.ring.flags & HasHoles);
    const Graphic expected = appendedPlainly(nested.pieces);
    ASSERT_TRUE(expected.flags & HasHoles);
    Graphic assembled;
    EXPECT_EQ(assembled.assemble(nested.pieces), Graphic::Assembly::Traced);
    expectSameAssembly(assembled, expected, "nested");

    // Taking the pieces' holes over there gives another graphic, which the
    // comparison sees.
    forceAssemblyRoute(2);
    Graphic wrong;
    wrong.assemble(nested.pieces);
    forceAssemblyRoute(0);
    // (Each closed outline is walked both ways round: one walk of each
    // winding.)
    EXPECT_EQ(wrong.compoundPaths.size(), expected.compoundPaths.size() + 1);
    EXPECT_FALSE(wrong.flags & HasHoles);
}

TEST(GraphicAssembly, ASpanNamingALeftOutPointIsMeasuredAsAWhole)
{
    // The first piece's last segment ends on its last point, which is left
    // out: in the whole it names the next piece's first point.
    Graphic first;
    first.addPoint(point_d(0.0, 0.0));
    first.addPoint(point_d(10.0, 0.0));
    first.addPoint(point_d(10.0, 10.0));
    first.createSegment(std::vector<Span> {Span(0, 0, 1, first.points[0], first.points[1]),
                                           Span(1, 1, 2, first.points[1], first.points[2])});
    first.recalculate();
    Graphic second;
    GraphicBuilder b(&second);
    b.startGraphic();
    drawBox(b, 20.0, 20.0, 5.0, 5.0, true);
    b.endGraphic();
    Graphic::AssemblyPiece a;
    a.graphic = &first;
    a.dropLastPoint = true;
    Graphic::AssemblyPiece c;
    c.graphic = &second;
    const std::vector<Graphic::AssemblyPiece> pieces = {a, c};
    Graphic assembled;
    EXPECT_EQ(assembled.assemble(pieces), Graphic::Assembly::Traced);
    expectSameAssembly(assembled, appendedPlainly(pieces), "left out");
}

TEST(GraphicAssembly, AGraphicThatIsNotEmptyIsRefused)
{
    const Nested nested;
    Graphic g;
    g.addPoint(point_d(1.0, 2.0));
    EXPECT_EQ(g.assemble(nested.pieces), Graphic::Assembly::Refused);
    EXPECT_EQ(g.points.size(), 1u);
    EXPECT_TRUE(g.segments.empty());
    Graphic none;
    EXPECT_EQ(none.assemble({}), Graphic::Assembly::FromPieces);
    expectSameAssembly(none, appendedPlainly({}), "no pieces");
}

} // namespace graphic_assembly_test
