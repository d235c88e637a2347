// Stored glyph outlines placed on a line against Qt's own text outlines:
// the paths must be the ones `QPainterPath::addText` builds, element for
// element and bit for bit, so that texts convert into the same graphics.

#include "lettering_fixture.h"

#include "plugins/lettering/glyph_outlines.h"

#include <QFont>
#include <QPainterPath>
#include <QRectF>

#include <gtest/gtest.h>

namespace krel::test {
namespace glyph_outlines_test {

QFont fontFrom(const QString& description, double spacing = 0.0)
{
    QFont font;
    font.fromString(description);
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

// The first element where the two paths differ, or -1. Paths with no
// outline (none or a lone move) are alike: adding or converting either adds
// nothing.
int firstDifference(const QPainterPath& a, const QPainterPath& b)
{
    if (a.isEmpty() && b.isEmpty())
        return -1;
    const int n = std::min(a.elementCount(), b.elementCount());
    for (int i = 0; i < n; ++i) {
        const QPainterPath::Element x = a.elementAt(i);
        const QPainterPath::Element y = b.elementAt(i);
        if (x.type != y.type || x.x != y.x || x.y != y.y)
            return i;
    }
    return a.elementCount() == b.elementCount() ? -1 : n;
}

QPainterPath qtText(const QFont& font, const QString& text, const QPointF& at = QPointF(0.0, 0.0))
{
    QPainterPath path;
    path.addText(at, font, text);
    return path;
}

const QStringList Lines = {
    QStringLiteral("The quick brown fox jumps over the lazy dog."),
    QStringLiteral("AVAWAY To Ty LT P. 0123456789 fi ffl (x+y)=z!"),
    QString::fromUtf8("\xc3\xa9\xc3\xa0\xc3\xbc\xc3\xb1 \xc5\x92\xc3\x86 \xc3\x85ngstr\xc3\xb6m"),
    QString::fromUtf8("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d abc \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d"),
    QString::fromUtf8("\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"),
    QStringLiteral("tab\tstop  and   spaces "),
    QStringLiteral("carriage\rreturn, bell\a and form\ffeed"),
    QString::fromUtf8("line\xe2\x80\xa8separator and paragraph\xe2\x80\xa9separator"),
    QString::fromUcs4(U"a\U0001D11Eb"),
    QStringLiteral("   "),
    QString(),
};

TEST(GlyphOutlines, LinesAreTheOutlinesQtBuildsForEveryFontAndSpacing)
{
    struct Case {
        QString font;
        double spacing;
    };
    const Case cases[] = {
        {dejaVuSans(72), 0.0},
        {dejaVuSans(13.5), 3.25},
        {QStringLiteral("DejaVu Serif,31,-1,5,50,1,0,0,0,0"), -1.5},
        {QStringLiteral("DejaVu Sans,20,-1,5,75,0,0,0,0,0"), 0.0},
        {QStringLiteral("DejaVu Sans,24,-1,5,50,0,1,0,0,0"), 0.0}, // underlined
    };
    for (const Case& c : cases) {
        const QFont font = fontFrom(c.font, c.spacing);
        for (const QString& line : Lines) {
            const QPainterPath expected = qtText(font, line);
            // Twice: once read from the font, once from the store.
            for (int pass = 0; pass < 2; ++pass) {
                const QPainterPath ours = lettering::glyph_outlines::lineOutline(font, line);
                EXPECT_EQ(firstDifference(ours, expected), -1)
                    << c.font.toStdString() << " | " << line.toStdString() << " | pass " << pass;
                EXPECT_EQ(ours.boundingRect(), expected.boundingRect()) << line.toStdString();
            }
        }
    }
}

TEST(GlyphOutlines, LineBoundsAreTheBoundsOfQtsOutline)
{
    const QString fonts[] = {
        dejaVuSans(72),
        dejaVuSans(9.3),
        QStringLiteral("DejaVu Serif,31,-1,5,50,1,0,0,0,0"),
        QStringLiteral("DejaVu Sans Mono,12,-1,5,50,0,0,0,0,0"),
        QStringLiteral("DejaVu Sans,24,-1,5,50,0,1,0,0,0"), // underlined
    };
    QStringList lines = Lines;
    lines << QStringLiteral(".,;:!?'\"-_()[]{}|/\\~`^") << QStringLiteral("i.j.l.1.7.") << QStringLiteral("_ . _ , _")
          << QStringLiteral("ygpqj ygpqj ygpqj TThhkk");
    for (const QString& description : fonts) {
        const QFont font = fontFrom(description);
        const QString key = lettering::glyph_outlines::fontKey(font);
        for (const QString& line : lines) {
            const QRectF expected = qtText(font, line).boundingRect();
            // Twice: once laid out, once from the store.
            for (int pass = 0; pass < 2; ++pass) {
                const QRectF ours = lettering::glyph_outlines::linePieces(font, key, line)->bounds;
                // Bit for bit: QRectF's own comparison is a fuzzy one.
                EXPECT_TRUE(ours.x() == expected.x() && ours.y() == expected.y() && ours.width() == expected.width()
                            && ours.height() == expected.height())
                    << description.toStdString() << " | " << line.toStdString() << " | pass " << pass;
            }
        }
    }
}

TEST(GlyphOutlines, PlacedCharactersAreTheOutlinesQtBuildsThere)
{
    const QFont font = fontFrom(dejaVuSans(72));
    const QString characters = QStringLiteral("AgQ@&%sS8e") + QString::fromUtf8("\xc3\xa9\xc3\x9f");
    // Positions on the font engine's grid of 1/64, as layouts give them.
    const double offsets[] = {0.0, -100.0, -99.984375, 37.5, 1234.015625, -3000.703125};
    for (const QChar ch : characters) {
        for (double dx : offsets) {
            const QPainterPath expected = qtText(font, QString(ch), QPointF(dx, 0.0));
            const QPainterPath ours = lettering::glyph_outlines::placed(lettering::glyph_outlines::textOutline(font, QString(ch)), dx, 0.0);
            EXPECT_EQ(firstDifference(ours, expected), -1) << QString(ch).toStdString() << " at " << dx;
        }
    }
}

TEST(GlyphOutlines, CubicPiecesMoveUnchangedAndRaisedQuadraticsAreWorkedOutAgain)
{
    // A true cubic whose controls are no raised quadratic moves as it is.
    QPainterPath cubic;
    cubic.moveTo(0, 0);
    cubic.cubicTo(1, 5, 7, 5, 8, 0);
    const QPainterPath movedCubic = lettering::glyph_outlines::placed(cubic, 0.1, 2.0);
    EXPECT_EQ(movedCubic.elementAt(1).x, 1.1);
    EXPECT_EQ(movedCubic.elementAt(2).x, 7.1);
    EXPECT_EQ(movedCubic.elementAt(3).y, 2.0);

    // A raised quadratic: control (1/64, 3/64) between (0,0) and (5/64,0);
    // its controls come from the moved points, as the font engine makes them.
    const double q = 1.0 / 64.0;
    const double qy = 3.0 / 64.0;
    const double e = 5.0 / 64.0;
    QPainterPath raised;
    raised.moveTo(0, 0);
    raised.cubicTo((2 * q + 0.0) / 3, (2 * qy + 0.0) / 3, (2 * q + e) / 3, (2 * qy + 0.0) / 3, e, 0);
    const double dx = 1000.015625;
    const QPainterPath moved = lettering::glyph_outlines::placed(raised, dx, 0.0);
    EXPECT_EQ(moved.elementAt(1).x, (2 * (q + dx) + (0.0 + dx)) / 3);
    EXPECT_EQ(moved.elementAt(2).x, (2 * (q + dx) + (e + dx)) / 3);
    EXPECT_EQ(moved.elementAt(3).x, e + dx);
}

} // namespace glyph_outlines_test
} // namespace krel::test
