/*
 * Checks VirudiQPainter, which paints a Graphic through a QPainter set up by the caller. The tests
 * draw into a transparent QImage, end the QPainter, then read pixels back. The graphic's material
 * decides what is expected, from solid, dashed and pattern strokes to fills, and the colour test
 * compares with a picture drawn by Qt itself.
 */
#include "render_fixtures.h"

#include "kernel/render/virudi_qpainter.h"

#include <QtGui/QImage>
#include <QtGui/QPainter>

namespace virudi_qpainter_test {

using namespace krel;
using namespace krel::test;

const trans_affine identity;

QImage blank(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so the zero-alpha checks depend on this fill.
    img.fill(Qt::transparent);
    return img;
}

int alphaAt(const QImage& img, int x, int y)
{
    return qAlpha(img.pixel(x, y));
}

void strokeOnly(Graphic& g, double thickness, const Color& c = rgb(0, 0, 1))
{
    Material m;
    m.setFill(NoFill);
    m.setStrokeColor(c);
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(thickness);
    s.setCap(Stroke::ButtCap);
    m.setStroke(s);
    g.material = m;
}

TEST(VirudiQPainter, LeavesThePenOffAndPaintsNothingForAnEmptyRoot)
{
    QImage img = blank(20, 20);
    QPainter p(&img);
    // A visible pen is set first, so finding NoPen afterwards shows the painter has changed it.
    // The pen is read before p.end(), while the QPainter is still active.
    p.setPen(Qt::red);
    VirudiQPainter painter(&p);
    Graphic empty;
    painter.paint(&empty, identity);
    EXPECT_EQ(p.pen().style(), Qt::NoPen);
    p.end();
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(alphaAt(img, x, y), 0);
}

TEST(VirudiQPainter, StrokeWidthFollowsTheVerticalScale)
{
    auto rowsCovered = [](bool scaleStrokes) {
        Graphic g = polygon({point_d(2, 10), point_d(30, 10)}, false);
        strokeOnly(g, 2.0);
        QImage img = blank(80, 60);
        QPainter p(&img);
        VirudiQPainter painter(&p);
        painter.setScaleStrokes(scaleStrokes);
        EXPECT_EQ(painter.scaleStroked(), scaleStrokes);
        // Unequal factors show which one sets the width: 2 * 3 = 6 rows by the vertical scale,
        // where the horizontal one would give 4. Column 30 lies within the line, which runs from x
        // = 4 to 60.
        painter.paint(&g, trans_affine::scaling(2.0, 3.0));
        p.end();
        int rows = 0;
        for (int y = 0; y < 60; ++y)
            rows += alphaAt(img, 30, y) > 128;
        return rows;
    };
    // The line at y = 30 is 3 * 2 = 6 wide.
    EXPECT_EQ(rowsCovered(true), 6);
    EXPECT_EQ(rowsCovered(false), 2);
}

TEST(VirudiQPainter, OpenPathIsStrokedNotFilled)
{
    Graphic g = polygon({point_d(2, 2), point_d(30, 2), point_d(30, 30)}, false);
    Material m;
    m.setFillColor(rgb(1, 0, 0));
    // The fill is switched on, so an empty inside comes from the path being open and not from the
    // material.
    m.setFill(ColorFill);
    m.setStrokeColor(rgb(0, 0, 1));
    m.setStrokeFill(ColorFill);
    Stroke s;
    s.setThickness(2.0);
    m.setStroke(s);
    g.material = m;
    QImage img = blank(40, 40);
    QPainter p(&img);
    VirudiQPainter painter(&p);
    painter.paint(&g, identity);
    p.end();
    EXPECT_EQ(alphaAt(img, 22, 10), 0); // inside the hull: no fill
    EXPECT_EQ(img.pixel(15, 2), qRgba(0, 0, 255, 255));
    EXPECT_EQ(img.pixel(30, 15), qRgba(0, 0, 255, 255));
}

TEST(VirudiQPainter, ClosedPathFillsWithItsColourAsQColor)
{
    const Color cmyk(0.1, 0.6, 0.2, 0.1, 0.5, Color::CMYK);
    EXPECT_EQ(QColor(cmyk), QColor::fromCmykF(0.1, 0.6, 0.2, 0.1, 0.5));
    // A format value the conversion does not handle gives an invalid QColor, not some default
    // colour.
    EXPECT_FALSE(QColor(Color(0.1, 0.2, 0.3, 0.0, 1.0, Color::ColorFormat(7))).isValid());

    Graphic g = rectangle(4, 4, 20, 20);
    paintFill(g, cmyk);
    QImage img = blank(24, 24);
    QPainter p(&img);
    VirudiQPainter painter(&p);
    painter.paint(&g, identity);
    p.end();
    // The reference goes through the same CMYK colour and half-transparent blending in Qt, so the
    // pixels can be compared exactly.
    QImage ref = blank(24, 24);
    QPainter q(&ref);
    q.fillRect(QRectF(4, 4, 16, 16), QColor::fromCmykF(0.1, 0.6, 0.2, 0.1, 0.5));
    q.end();
    EXPECT_EQ(img.pixel(12, 12), ref.pixel(12, 12));
    EXPECT_EQ(alphaAt(img, 2, 2), 0);
}

TEST(VirudiQPainter, DashVariableChoosesDashedSolidOrNothing)
{
    Graphic g;
    for (double y : {4.0, 12.0, 20.0}) {
        Graphic line = polygon({point_d(1, y), point_d(39, y)}, false);
        g.mergeGraphic(line, identity);
    }
    g.recalculate();
    strokeOnly(g, 2.0);
    Stroke s = g.material.stroke();
    s.setDashes({{4.0, 4.0}});
    g.material.setStroke(s);
    IntVariable* dash = g.variable<int>("dash", SegmentComponent, 1);
    ASSERT_EQ(g.segments.size(), 3u);
    for (const Segment& seg : g.segments) {
        const double y = seg.first().p0().y;
        // Segments are told apart by their height and not by their order after merging: y = 4 gets
        // 1 and is dashed, 12 gets 0 and is solid, 20 gets -1 and is not drawn.
        dash->items[seg.index] = y < 8 ? 1 : (y < 16 ? 0 : -1);
    }
    QImage img = blank(40, 24);
    QPainter p(&img);
    VirudiQPainter painter(&p);
    painter.paint(&g, identity);
    p.end();
    int on = 0;
    int off = 0;
    for (int x = 2; x < 38; ++x) {
        (alphaAt(img, x, 4) > 200 ? on : off) += 1;
        EXPECT_GT(alphaAt(img, x, 12), 200) << x;
        EXPECT_EQ(alphaAt(img, x, 20), 0) << x;
    }
    EXPECT_GT(on, 10);
    EXPECT_GT(off, 10);
}

TEST(VirudiQPainter, AbsoluteDashesIgnoreThePaintScale)
{
    Graphic g = polygon({point_d(1, 2), point_d(25, 2)}, false);
    strokeOnly(g, 1.0);
    Stroke s = g.material.stroke();
    s.setDashes({{4.0, 2.0}});
    s.setDashMode(Stroke::Absolute);
    g.material.setStroke(s);
    QImage img = blank(80, 12);
    QPainter p(&img);
    VirudiQPainter painter(&p);
    painter.paint(&g, trans_affine::scaling(3.0));
    p.end();
    // From x = 3 on: 4 on, 2 off, repeated.
    for (int x = 3; x < 70; ++x) {
        // Column 3 has phase 0, column 7 phase 4 and the first gap, column 9 phase 0 again. Dashes
        // scaled by 3 would be 12 on and 6 off, and column 7 would be painted.
        const int phase = (x - 3) % 6;
        const int a = alphaAt(img, x, 6);
        if (phase < 4)
            EXPECT_GT(a, 200) << x;
        else
            EXPECT_LT(a, 60) << x;
    }
}

TEST(VirudiQPainter, PatternStrokeSendsTheGraphicWithItsChildrenThroughOneRaster)
{
    for (int order : {0, 1}) {
        Graphic parent = rectangle(4, 4, 20, 20);
        paintFill(parent, rgb(1, 0, 0));
        Pattern pattern;
        pattern.setRaster(Raster(2, 2, RGBA8, rgb(0, 1, 0)));
        parent.material.setStrokePattern(pattern);
        parent.material.setStrokeFill(PatternFill);
        parent.renderOrder = RenderOrder(order);
        Graphic child = rectangle(0, 0, 6, 6);
        paintFill(child, rgb(0, 0, 1, 0.5));
        // The child lands on x = 22 to 28 and y = 4 to 10, with the sampled (25, 7) at its centre.
        parent.addChild(child, trans_affine::translation(22, 4));
        parent.recalculate();

        QImage img = blank(40, 30);
        QPainter p(&img);
        VirudiQPainter painter(&p);
        painter.paint(&parent, identity);
        p.end();
        // The fill came through the raster; the half-transparent child is
        // drawn once, not again over the raster.
        EXPECT_EQ(img.pixel(12, 12), qRgba(255, 0, 0, 255)) << order;
        // Half of 255 is about 128; painting the child twice would leave 0.75 of 255, about 191.
        EXPECT_NEAR(alphaAt(img, 25, 7), 128, 2) << order;
        EXPECT_EQ(alphaAt(img, 35, 25), 0) << order;
    }
}

TEST(VirudiQPainter, MaterialWithoutFillFillsNothing)
{
    Graphic g = rectangle(4, 4, 20, 20);
    paintFill(g, rgb(1, 0, 0));
    // The material was given a fill colour just above; switching the fill off must be enough to
    // leave the shape unpainted.
    g.material.setFill(NoFill);
    QImage img = blank(24, 24);
    QPainter p(&img);
    VirudiQPainter painter(&p);
    painter.paint(&g, identity);
    p.end();
    EXPECT_EQ(alphaAt(img, 12, 12), 0);
}

} // namespace virudi_qpainter_test
