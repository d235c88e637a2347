// Kept glyph graphics moved into place against converting every outline: the
// text node's output, in both modes, must be the same graphic bit for bit
// (points, spans with their bounds and lengths, segments, paths, children,
// order, bounds, materials) on a seeded corpus of texts, fonts, sizes,
// spacings, alignments and anchors, evaluated on one thread and on several
// at once; against Qt's own text outlines converted in one piece for
// whole blocks; and a kept glyph is moved only where moving it is exact.

#include "lettering_fixture.h"

#include "plugins/lettering/glyph_graphics.h"
#include "plugins/lettering/glyph_outlines.h"

#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/node_cache.h"

#include "kernel/render/path_converter.h"

#include "tests/kernel/graphic/graphic_equality.h"
#include "tests/kernel/render/render_fixtures.h"
#include "support/test_support.h"

#include "kernel/render/graphic_renderer.h"

#include <QDataStream>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace krel::test {
namespace glyph_graphics_test {

struct TextCase
{
    QString font;
    double size = 72.0;
    double spacing = 0.0;
    double leading = 10.0;
    point_d anchor {100.0, 100.0};
    int horizontal = 0;
    int vertical = 0;
    bool separate = false;
    QString text;
};

std::string describe(const TextCase& c)
{
    return (c.font + QStringLiteral(" size %1 spacing %2 leading %3 at (%4, %5) h%6 v%7 %8 | ")
                         .arg(c.size)
                         .arg(c.spacing)
                         .arg(c.leading)
                         .arg(c.anchor.x, 0, 'g', 17)
                         .arg(c.anchor.y, 0, 'g', 17)
                         .arg(c.horizontal)
                         .arg(c.vertical)
                         .arg(c.separate ? QStringLiteral("per glyph") : QStringLiteral("combined"))
            + c.text)
        .toStdString();
}

// The node's output for the case, evaluated straight from a cache of its
// values, as an evaluation thread runs it.
Graphic evaluate(const TextCase& c)
{
    ensureLetteringKinds();
    lettering::TextNode node;
    node.init();
    std::unique_ptr<NodeCache> cache(node.createCache(nullptr));
    cache->init();
    const QHash<unsigned int, QVariant> values = {
        {lettering::TextNode::FontParameter, c.font},
        {lettering::TextNode::FontSizeParameter, c.size},
        {lettering::TextNode::SpacingParameter, c.spacing},
        {lettering::TextNode::LeadingParameter, c.leading},
        {lettering::TextNode::PositionParameter, QVariant::fromValue(c.anchor)},
        {lettering::TextNode::HorizontalAlignmentParameter, c.horizontal},
        {lettering::TextNode::VerticalAlignmentParameter, c.vertical},
        {lettering::TextNode::SeparateCharactersParameter, c.separate},
        {lettering::TextNode::TextParameter, c.text},
    };
    for (auto it = values.begin(); it != values.end(); ++it) {
        node.setParameterValue(it.key(), it.value());
        cache->setValue(it.key(), it.value());
    }
    Graphic out;
    node.evaluateGraphic(&out, cache.get(), EvaluationContext());
    cache->destroy();
    return out;
}

// Every stored byte of the graphic and its children, the ids (new for
// every graphic) left out.
QByteArray bytesOf(Graphic g)
{
    g.id = GraphicId();
    for (Graphic& child : g.children)
        child.id = GraphicId();
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << g;
    return bytes;
}

// The output with every glyph converted from its own outline.
QByteArray converted(const TextCase& c)
{
    lettering::glyph_graphics::setKeeping(false);
    const QByteArray bytes = bytesOf(evaluate(c));
    lettering::glyph_graphics::setKeeping(true);
    return bytes;
}

// What a seeded corpus picks its cases from: each case one of each list
// and fewestPieces plus up to morePieces - 1 pieces of text.
struct CorpusChoices
{
    QStringList fonts;
    QStringList pieces;
    std::vector<double> sizes;
    std::vector<double> spacings;
    std::vector<point_d> anchors;
    int fewestPieces = 1;
    int morePieces = 12;
};

std::vector<TextCase> pickCases(unsigned seed, int count, const CorpusChoices& from)
{
    std::mt19937 random(seed);
    const auto pick = [&random](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(random)); };
    std::vector<TextCase> cases;
    for (int i = 0; i < count; ++i) {
        TextCase c;
        c.font = from.fonts[pick(from.fonts.size())];
        c.size = from.sizes[pick(int(from.sizes.size()))];
        c.spacing = from.spacings[pick(int(from.spacings.size()))];
        c.leading = pick(2) ? 10.0 : -3.5;
        c.anchor = from.anchors[pick(int(from.anchors.size()))];
        c.horizontal = pick(3);
        c.vertical = pick(4);
        c.separate = pick(2) == 1;
        const int parts = from.fewestPieces + pick(from.morePieces);
        for (int k = 0; k < parts; ++k)
            c.text += from.pieces[pick(from.pieces.size())];
        cases.push_back(c);
    }
    return cases;
}

std::vector<TextCase> corpus(unsigned seed, int count)
{
    const QStringList fonts = {
        dejaVuSans(72),
        QStringLiteral("DejaVu Serif,31,-1,5,50,1,0,0,0,0"),
        QStringLiteral("DejaVu Sans,20,-1,5,75,0,0,0,0,0"),
        QStringLiteral("DejaVu Sans,24,-1,5,50,0,1,0,0,0"), // underlined
        QStringLiteral("DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0"),
    };
    const QStringList pieces = {
        QStringLiteral("The quick brown fox "),
        QStringLiteral("jumps over the lazy dog. "),
        QStringLiteral("AVAWAY To Ty LT P. "),
        QStringLiteral("fi ffl office "),
        QStringLiteral("0123456789 "),
        QStringLiteral("\t"),
        QStringLiteral("\n"),
        QStringLiteral("\n\n"),
        QStringLiteral("   "),
        QString::fromUtf8("e\xcc\x81 a\xcc\x88\xcc\xa3 n\xcc\x83 "),                           // combining marks
        QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d "),                                // Hebrew
        QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84 "), // Arabic
        QString::fromUtf8("\xee\x80\x80\xef\xbf\xbe "),                                        // missing glyphs
        QString::fromUcs4(U"\U0001D11E "),                                                     // outside the basic plane
        QString::fromUtf8("\xc3\xa9\xc3\xa0\xc3\xbc\xc3\x85ngstr\xc3\xb6m "),
        QStringLiteral("@&%$gQ "),
    };
    return pickCases(seed, count,
                     {fonts, pieces, {72.0, 13.5, 7.25, 150.0, 36.0}, {0.0, 0.0, 3.25, -1.5, 0.3},
                      {{100.0, 100.0}, {0.0, 0.0}, {-5000.3, 250.125}, {12345.678, -987.5}, {3.0, 7.0}}, 1, 12});
}

TEST(GlyphGraphics, TextNodeOutputIsTheConvertedOutlinesBitForBit)
{
    lettering::glyph_graphics::clear();
    for (const TextCase& c : corpus(20261217u, 60)) {
        const QByteArray expected = converted(c);
        // Twice: once keeping the glyphs, once moving the kept ones.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(bytesOf(evaluate(c)), expected) << describe(c) << " | pass " << pass;
    }
}

// The block as Qt's own outline of each line (`QPainterPath::addText`),
// moved into place as the node places its lines, added together and
// converted at once: no glyph kept, moved or converted on its own.
QByteArray qtTextBlock(const TextCase& c)
{
    QFont font;
    if (!c.font.isEmpty()) {
        QFont read;
        if (read.fromString(c.font))
            font = read;
    }
    if (c.size > 0.0)
        font.setPointSizeF(c.size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, c.spacing);
    const QStringList lines = c.text.split(QLatin1Char('\n'));
    const double gap = c.leading + QFontMetrics(font).leading();
    std::vector<QPainterPath> paths;
    double top = std::numeric_limits<double>::max();
    double height = 0.0;
    for (const QString& line : lines) {
        QPainterPath path;
        path.addText(QPointF(0.0, 0.0), font, line);
        top = std::min(top, path.boundingRect().top());
        height += c.size;
        paths.push_back(path);
    }
    height += (lines.size() - 1) * gap;
    double y = -top;
    QPainterPath block;
    for (QPainterPath& path : paths) {
        const QRectF box = path.boundingRect();
        double dx = -box.left();
        if (c.horizontal == 1)
            dx -= box.width() * 0.5;
        else if (c.horizontal == 2)
            dx -= box.width();
        const double dy = c.vertical == 0   ? y
                          : c.vertical == 1 ? y - height * 0.5
                          : c.vertical == 2 ? y - height
                                            : 0.0;
        path.translate(dx + c.anchor.x, dy + c.anchor.y);
        block.addPath(path);
        y += c.size + gap;
    }
    Graphic g;
    PathConverter::painterPathIntoGraphic(block, g, trans_affine(), 0.01);
    return bytesOf(g);
}

// Texts that repeat their glyphs on long lines, with kerning pairs, runs of
// spaces and line breaks, in several fonts and sizes.
std::vector<TextCase> repeatingCorpus(unsigned seed, int count)
{
    const QStringList fonts = {
        dejaVuSans(72),
        QStringLiteral("DejaVu Serif,31,-1,5,50,1,0,0,0,0"),
        QStringLiteral("DejaVu Sans,20,-1,5,75,0,0,0,0,0"),
        QStringLiteral("DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0"),
    };
    const QStringList pieces = {
        QStringLiteral("The quick brown fox jumps over the lazy dog. "),
        QStringLiteral("AVAWAY To Ty LT P. Wa Yo "),
        QStringLiteral("eeee oooo "),
        QStringLiteral("    "),
        QStringLiteral("\n"),
        QStringLiteral("mississippi "),
        QStringLiteral("0123456789 "),
    };
    return pickCases(seed, count,
                     {fonts, pieces, {72.0, 13.5, 9.3, 150.0, 36.0}, {0.0, 0.0, 1.25, -0.5},
                      {{100.0, 100.0}, {0.0, 0.0}, {-700.25, 33.5}, {4096.0, -2048.0}, {0.1, 0.3}}, 2, 24});
}

TEST(GlyphGraphics, TextBlocksAreQtTextOutlinesConvertedAtOnce)
{
    lettering::glyph_graphics::clear();
    lettering::glyph_outlines::clear();
    for (TextCase c : repeatingCorpus(41u, 24)) {
        c.separate = false;
        const QByteArray expected = qtTextBlock(c);
        // Twice: once reading and keeping the glyphs, once from the stores.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(bytesOf(evaluate(c)), expected) << describe(c) << " | pass " << pass;
    }
}

TEST(GlyphGraphics, RepeatingTextsAreTheConvertedOutlinesInBothModes)
{
    lettering::glyph_graphics::clear();
    for (const TextCase& c : repeatingCorpus(20261218u, 40)) {
        const QByteArray expected = converted(c);
        // The same text again at the same place, and moved: the glyphs kept
        // for the first places serve the later ones only where that is exact.
        EXPECT_EQ(bytesOf(evaluate(c)), expected) << describe(c);
        EXPECT_EQ(bytesOf(evaluate(c)), expected) << describe(c) << " | again";
        TextCase moved = c;
        moved.anchor = point_d(c.anchor.x + 37.015625, c.anchor.y - 0.5);
        EXPECT_EQ(bytesOf(evaluate(moved)), converted(moved)) << describe(moved);
    }
}

TEST(GlyphGraphics, LongLinesOfProseAreTheConvertedOutlines)
{
    // Lines long enough to cross many powers of two, in both modes, at the
    // benchmark's font and at a size off the font engine's grid.
    const QString words = QStringLiteral("The quick brown fox jumps over the lazy dog. ");
    QString prose;
    for (int i = 0; i < 600; ++i)
        prose += words.at(i % words.size());
    for (double size : {72.0, 9.3}) {
        for (bool separate : {false, true}) {
            TextCase c;
            c.font = dejaVuSans(size);
            c.size = size;
            c.separate = separate;
            c.text = prose + QLatin1Char('\n') + prose.left(300);
            const QByteArray expected = converted(c);
            EXPECT_EQ(bytesOf(evaluate(c)), expected) << size << (separate ? " per glyph" : " combined");
        }
    }
}

TEST(GlyphGraphics, EvaluationsOnSeveralThreadsAtOnceGiveTheSameGraphics)
{
    lettering::glyph_graphics::clear();
    lettering::glyph_outlines::clear();
    const std::vector<TextCase> cases = corpus(7u, 8);
    std::vector<QByteArray> expected;
    for (const TextCase& c : cases)
        expected.push_back(converted(c));
    // Both stores start empty, so the threads fill them at once.
    lettering::glyph_graphics::clear();
    lettering::glyph_outlines::clear();
    constexpr int Threads = 4;
    std::vector<std::vector<QByteArray>> results(Threads);
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread goes through the cases from its own start, so the
            // same glyphs are kept and moved on several at once.
            for (std::size_t k = 0; k < cases.size(); ++k) {
                const std::size_t i = (k + std::size_t(t) * 3) % cases.size();
                results[std::size_t(t)].push_back(bytesOf(evaluate(cases[i])));
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    for (int t = 0; t < Threads; ++t)
        for (std::size_t k = 0; k < cases.size(); ++k)
            EXPECT_EQ(results[std::size_t(t)][k], expected[(k + std::size_t(t) * 3) % cases.size()])
                << "thread " << t << " | " << describe(cases[(k + std::size_t(t) * 3) % cases.size()]);
}

// Texts whose glyphs lie over one another: kerned pairs, stacked combining
// marks, glyphs drawn back over the ones before by negative spacing, small
// glyphs next to ones with room inside, line breaks.
std::vector<TextCase> overlappingCorpus(unsigned seed, int count)
{
    const QStringList fonts = {
        dejaVuSans(72),
        QStringLiteral("DejaVu Serif,31,-1,5,50,1,0,0,0,0"),
        QStringLiteral("DejaVu Sans,20,-1,5,75,0,0,0,0,0"),
        QStringLiteral("DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0"),
    };
    const QStringList pieces = {
        QStringLiteral("O.o, "),
        QStringLiteral("T. Ty AV W. "),
        QStringLiteral("The quick brown fox "),
        QString::fromUtf8("e\xcc\x81\xcc\x81 o\xcc\x88\xcc\xa3 "),
        QString::fromUtf8("\xc2\xa9\xc2\xae@ "),
        QStringLiteral("il1| oo.. "),
        QStringLiteral("\n"),
    };
    return pickCases(seed, count,
                     {fonts, pieces, {72.0, 13.5, 150.0, 9.3}, {0.0, -20.0, -35.0, 1.25},
                      {{100.0, 100.0}, {0.0, 0.0}, {-700.25, 33.5}}, 1, 8});
}

void expectSameGraphicThrough(Graphic a, const Graphic& b)
{
    a.id = b.id;
    test::expectSameGraphic(a, b);
    test::expectSameTracing(a, b);
    ASSERT_EQ(a.children.size(), b.children.size());
    auto other = b.children.begin();
    for (Graphic& child : a.children) {
        child.id = other->id;
        test::expectSameGraphic(child, *other);
        test::expectSameTracing(child, *other);
        ++other;
    }
}

TEST(GlyphGraphics, TextBlocksPutTogetherFromGlyphsAreTheRecalculatedBlocks)
{
    // Against the plain route: the glyphs' points and segments appended and
    // the block measured and traced as a whole.
    lettering::glyph_graphics::clear();
    int differs = 0;
    for (const TextCase& c : overlappingCorpus(20261219u, 24)) {
        forceAssemblyRoute(1);
        const Graphic expected = evaluate(c);
        forceAssemblyRoute(0);
        const Graphic assembled = evaluate(c);
        EXPECT_EQ(bytesOf(assembled), bytesOf(expected)) << describe(c);
        {
            SCOPED_TRACE(describe(c));
            expectSameGraphicThrough(assembled, expected);
        }
        // Taking the glyphs' own holes over where glyphs lie within one
        // another is wrong, and some of these texts show it.
        forceAssemblyRoute(2);
        if (bytesOf(evaluate(c)) != bytesOf(expected))
            ++differs;
        forceAssemblyRoute(0);
    }
    EXPECT_GT(differs, 0);
}

TEST(GlyphGraphics, ATextInTheDefaultFontFollowsTheProgramsFont)
{
    // What the node keeps for its font starts from the program's font: a
    // text without a font description of its own changes with it.
    TextCase c;
    c.text = QStringLiteral("Rag");
    const QFont before = QGuiApplication::font();
    const QByteArray sans = bytesOf(evaluate(c));
    QGuiApplication::setFont(QFont(QStringLiteral("DejaVu Serif"), 30));
    const QByteArray serif = bytesOf(evaluate(c));
    const QByteArray serifConverted = converted(c);
    QGuiApplication::setFont(before);
    EXPECT_TRUE(serif != sans);
    EXPECT_EQ(serif, serifConverted);
    EXPECT_EQ(bytesOf(evaluate(c)), sans);
}

// The kept graphic of one glyph placed at `dx` as the per-glyph mode places
// it, and the graphic converting the placed outline gives.
struct Glyph
{
    QFont font;
    QString name;
    QPainterPath origin;

    explicit Glyph(QChar ch)
    {
        font.fromString(dejaVuSans(72));
        const QString key = lettering::glyph_outlines::fontKey(font);
        name = key + QChar(0x1f) + QString(ch);
        origin = lettering::glyph_outlines::textOutline(font, key, QString(ch));
    }
    lettering::glyph_graphics::Placement at(double dx) const
    {
        return lettering::glyph_graphics::find(name, origin, dx, 0.0, 0.0, 0.0, 0.5);
    }
    QByteArray convertedAt(double dx) const
    {
        Graphic g;
        PathConverter::painterPathIntoGraphic(lettering::glyph_outlines::placed(origin, dx, 0.0), g, trans_affine(),
                                              0.5);
        return bytesOf(g);
    }
};

TEST(GlyphGraphics, AKeptGlyphMovesOnlyWhereMovingIsExact)
{
    lettering::glyph_graphics::clear();
    const Glyph e(QLatin1Char('e'));
    // Kept at 1100.015625, with every coordinate between 1024 and 2048.
    const auto kept = e.at(1100.015625);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept.dx, 0.0);
    struct Case {
        double dx;
        bool moves;
    };
    const Case cases[] = {
        {1500.5, true},        // the same powers of two: moved
        {1024.0 + 1.0 / 64, true},
        {2000.0, false},       // reaches past 2048: converted
        {300.25, false},       // kept anew between 256 and 512
        {400.5, true},         // and moved there
        {-100.0, false},       // on both sides of zero
    };
    for (const Case& c : cases) {
        const auto placement = e.at(c.dx);
        const bool moved = placement && (placement.dx != 0.0 || placement.dy != 0.0);
        EXPECT_EQ(moved, c.moves) << c.dx;
        if (placement) {
            EXPECT_EQ(bytesOf(lettering::glyph_graphics::graphicAt(placement, GraphicId())), e.convertedAt(c.dx))
                << c.dx;
        }
    }
    // Off the engine's grid, whatever is found is exact.
    const auto odd = e.at(1100.015625 + 0.1);
    if (odd) {
        EXPECT_EQ(bytesOf(lettering::glyph_graphics::graphicAt(odd, GraphicId())), e.convertedAt(1100.115625));
    }
}

TEST(GlyphGraphics, NothingIsKeptWhileKeepingIsOff)
{
    lettering::glyph_graphics::clear();
    const Glyph a(QLatin1Char('a'));
    lettering::glyph_graphics::setKeeping(false);
    EXPECT_FALSE(a.at(1100.0));
    lettering::glyph_graphics::setKeeping(true);
    EXPECT_TRUE(a.at(1100.0));
}

// A text's graphic written into a record (a project keeps its layers' last
// drawings so) and read back draws as the one written: the glyphs' holes
// stay open under a stroking material instead of being outlined twice.
TEST(GlyphGraphics, ATextReadBackFromARecordDrawsAsWritten)
{
    for (bool separate : {false, true}) {
        TextCase c;
        c.font = dejaVuSans(72);
        c.text = QStringLiteral("Hello world, a bold @");
        c.separate = separate;
        Graphic written = evaluate(c);
        Graphic read;
        ASSERT_EQ(test::fromBytes(test::toBytes(written), read), QDataStream::Ok);
        // The renderer's own material fills red and strokes black; the
        // text's graphics take it over.
        GraphicRenderer first;
        GraphicRenderer second;
        Buffer expected(1000, 200);
        Buffer drawn(1000, 200);
        renderInto(first, expected, written, trans_affine(), bounds_d(0, 0, 1000, 200), true);
        renderInto(second, drawn, read, trans_affine(), bounds_d(0, 0, 1000, 200), true);
        EXPECT_GT(expected.nonZeroPixels(), 1000u);
        EXPECT_TRUE(drawn.bytes == expected.bytes) << (separate ? "per glyph" : "combined") << ": "
                                                   << drawn.nonZeroPixels() << " pixels drawn, "
                                                   << expected.nonZeroPixels() << " expected";
    }
}

} // namespace glyph_graphics_test
} // namespace krel::test
