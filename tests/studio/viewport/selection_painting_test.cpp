// What the selection layer draws over the scene: point markers, component
// and layer outlines, the vertex holes of spans mode, and the angle lines
// of the Q-key anchor. Painted into a transparent buffer of the view's
// size and read back pixel by pixel.

#include "selection_fixture.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace krel {
namespace selection_painting_test {

using test::SelectionScene;

// The selection layer's picture alone, as the host paints it.
QImage paintSelection(SelectionScene& t, QPainter::CompositionMode* modeAfter = nullptr)
{
    // The picture has the size of the bounds handed to the layer below, so a pixel at (x, y) can
    // be compared directly with a point of the view.
    QImage image(1000, 500, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory. Without this fill the alpha checks in the tests
    // would read leftovers as paint.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The row accessor lies over the image's own memory, so what is written through it and what
    // the painter draws end up in the same picture. The bytes per line go along as the stride
    // between rows.
    row_accessor<unsigned char> rows(image.bits(), unsigned(image.width()), unsigned(image.height()),
                                     image.bytesPerLine());
    t.layer->paint(&painter, rows, t.layer->sceneTransform(), bounds_d(0, 0, 1000, 500));
    // Read before end(), because an ended painter no longer holds the state that the layer left
    // behind.
    if (modeAfter)
        *modeAfter = painter.compositionMode();
    painter.end();
    return image;
}

QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, y); }

// Full opacity is required as well as the hue, so a marker pixel that was merely blended over a
// transparent background does not pass.
bool isRed(const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60 && c.alpha() == 255; }
bool isCyan(const QColor& c) { return c.red() < 60 && c.green() > 200 && c.blue() > 200 && c.alpha() == 255; }

// Counts pixels whose alpha is not zero, whatever their colour, so even the faintest trace of
// drawing makes the result positive. Each comparison adds 0 or 1.
int paintedPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

TEST(SelectionPainting, WithoutFeatureBitsNothingIsDrawn)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.vectorLayer(test::rectGraphic(500, 100, 100, 100));
    t.show();
    // The bits are on while the component is selected and the pointer moves onto the corner, so
    // both have been set up before the bits drop to 0 just ahead of painting.
    t.layer->setFeatures(0xC101);
    t.selectComponents(square, PointComponent, {0});
    t.hover(100, 100);
    t.layer->setFeatures(0);
    EXPECT_EQ(paintedPixels(paintSelection(t)), 0);
}

TEST(SelectionPainting, ASelectedHoveredPointIsRedWithACyanBorderAndOthersFollowTheirState)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    t.selectComponents(square, PointComponent, {0, 1});
    // A copy, so the coordinates used for the later checks stay as they were before hovering and
    // painting.
    const std::vector<point_d> points = t.graphicOf(square)->points;
    t.hover(int(points[0].x), int(points[0].y));
    // Stops the test here if the hover missed, since the border colours checked below depend on
    // which point is hovered.
    ASSERT_EQ(t.layer->hover().pointIndex, 0);
    const QImage image = paintSelection(t);
    // Gives the top left pixel of a point's marker: a point at (100, 100) yields (97, 97). That
    // pixel belongs to the border, while two further right and down, (99, 99), lies inside it.
    auto marker = [&](std::size_t i) { return QPoint(int(points[i].x) - 3, int(points[i].y) - 3); };
    // Hovered and selected: cyan border, red inside.
    QPoint m = marker(0);
    EXPECT_TRUE(isCyan(at(image, m.x(), m.y())));
    EXPECT_TRUE(isRed(at(image, m.x() + 2, m.y() + 2)));
    // Selected only: black border, red inside.
    m = marker(1);
    EXPECT_EQ(at(image, m.x(), m.y()), QColor(Qt::black));
    EXPECT_TRUE(isRed(at(image, m.x() + 2, m.y() + 2)));
    // Neither: black border, white inside.
    m = marker(2);
    EXPECT_EQ(at(image, m.x(), m.y()), QColor(Qt::black));
    EXPECT_EQ(at(image, m.x() + 2, m.y() + 2), QColor(Qt::white));
}

TEST(SelectionPainting, AHoveredPointOfAnUnselectedLayerShowsOnlyWhileNoLayerIsSelected)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    Layer* other = t.vectorLayer(test::rectGraphic(500, 100, 100, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    // This corner belongs to the layer that is not selected at any time in the test. The selection
    // made further down goes to the other layer.
    const point_d corner = t.graphicOf(other)->points[0];
    t.hover(int(corner.x), int(corner.y));
    ASSERT_EQ(t.layer->hover().pointIndex, 0);
    QImage image = paintSelection(t);
    EXPECT_TRUE(isCyan(at(image, int(corner.x) - 3, int(corner.y) - 3)));
    // One pixel up and left of the point is two pixels in from the marker's corner, so this reads
    // the inside. It is white because the point is hovered but not selected.
    EXPECT_EQ(at(image, int(corner.x) - 1, int(corner.y) - 1), QColor(Qt::white));

    t.selectComponents(square, PointComponent, {0});
    // Hovers the same corner again after the selection changed, so the two pictures differ in the
    // selection and not in where the pointer is.
    t.hover(int(corner.x), int(corner.y));
    image = paintSelection(t);
    EXPECT_FALSE(isCyan(at(image, int(corner.x) - 3, int(corner.y) - 3)));
}

TEST(SelectionPainting, ASelectedRasterLayerGetsATwoPixelRectangleOnePixelInside)
{
    SelectionScene t;
    Layer* raster = t.rasterLayer(Color(0.2, 0.4, 0.6, 0, 1), point_d(400, 150), 100, 80);
    t.show();
    t.layer->setFeatures(0x104042);
    // The layer's position plus half its size: 400 + 100 / 2 and 150 + 80 / 2.
    t.click(450, 190);
    ASSERT_EQ(t.layer->selectedLayers().size(), 1);
    ASSERT_EQ(t.layer->selectedLayers().front(), raster);
    const QImage image = paintSelection(t);
    // The expected edge is taken from the cache's scene bounds instead of being written down, and
    // the middle row keeps the samples away from the horizontal sides of the rectangle.
    const bounds_d b = t.layerCache(raster)->globalSceneBounds(1);
    const int left = int(b.x1);
    const int mid = int((b.y1 + b.y2) / 2);
    // Columns left and left + 1 must be strongly painted. Column left + 3 shows that the rectangle
    // is not filled, and left - 2 that nothing spills outside. The columns in between are not
    // looked at.
    EXPECT_GT(qAlpha(image.pixel(left, mid)), 200);
    EXPECT_GT(qAlpha(image.pixel(left + 1, mid)), 200);
    EXPECT_EQ(qAlpha(image.pixel(left + 3, mid)), 0);
    EXPECT_EQ(qAlpha(image.pixel(left - 2, mid)), 0);
}

TEST(SelectionPainting, ASelectedVectorLayerIsOutlinedByThinSolidStrokes)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x104042);
    // Clicks the middle of the top edge, on the shape's outline and not in its interior.
    t.click(200, 100);
    ASSERT_EQ(t.layer->selectedLayers().size(), 1);
    ASSERT_EQ(t.layer->selectedLayers().front(), square);
    const QImage image = paintSelection(t);
    // A solid top edge: every pixel along it is painted, and the stroke
    // stays within two pixels of the edge.
    for (int x = 110; x < 290; x += 7)
        EXPECT_GT(qAlpha(image.pixel(x, 100)) + qAlpha(image.pixel(x, 99)), 100) << x;
    // Row 96 lies four pixels above the edge at y = 100 and must be empty. Row 150 is half-way
    // down the shape, so paint there would mean a filled area and not an outline.
    EXPECT_EQ(qAlpha(image.pixel(200, 96)), 0);
    EXPECT_EQ(qAlpha(image.pixel(200, 150)), 0);
}

TEST(SelectionPainting, AChildOfASelectedLayerIsOutlinedDashed)
{
    SelectionScene t;
    Layer* parent = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.vectorLayer(test::rectGraphic(500, 100, 300, 100), parent);
    t.show();
    t.layer->setFeatures(0x104042);
    // The click lands on the parent's top edge, far from the child, which starts at x = 500. The
    // child's outline therefore comes from its parent being selected.
    t.click(200, 100);
    ASSERT_EQ(t.layer->selectedLayers().size(), 1);
    ASSERT_EQ(t.layer->selectedLayers().front(), parent);
    const QImage image = paintSelection(t);
    // Each column along the child's top edge counts either as painted or as a gap. A solid line
    // would leave gaps at 0, a missing one would leave painted at 0, so asking for more than 40 of
    // both accepts a dashed line alone.
    int painted = 0;
    int gaps = 0;
    for (int x = 520; x < 780; ++x) {
        // An edge at y = 100 lies on the boundary between rows 99 and 100, so a thin stroke may be
        // shared by the two. Adding their alphas judges the stroke as a whole.
        const bool on = qAlpha(image.pixel(x, 100)) + qAlpha(image.pixel(x, 99)) > 100;
        (on ? painted : gaps) += 1;
    }
    EXPECT_GT(painted, 40);
    EXPECT_GT(gaps, 40);
}

TEST(SelectionPainting, ARemovePaintStrokeShowsItsComponentsInTheOutlineColour)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x10204);
    t.selectComponents(square, SpanComponent, {0, 1, 2, 3});
    const Graphic* g = t.graphicOf(square);
    // Midpoint of a span, where span i runs from point i to point i + 1. The remainder closes the
    // shape: span 3 goes from point 3 back to point 0.
    auto middle = [&](unsigned int span) {
        const point_d a = g->points[span];
        const point_d b = g->points[(span + 1) % 4];
        return QPoint(int((a.x + b.x) / 2), int((a.y + b.y) / 2));
    };
    // Spans 0 and 2 are opposite sides of the rectangle, so a small brush on the middle of one
    // does not touch the other.
    const QPoint brushed = middle(0);
    const QPoint kept = middle(2);
    // The strongest pixel across the stroke at a point of an edge.
    auto strongest = [](const QImage& image, const QPoint& p) {
        // Starts from transparent, so a place without any paint returns a colour that isRed
        // rejects.
        QColor best(Qt::transparent);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor c = image.pixelColor(p.x() + dx, p.y() + dy);
                // The strict comparison keeps the first of several equally opaque pixels in the 5
                // x 5 window.
                if (c.alpha() > best.alpha())
                    best = c;
            }
        return best;
    };
    // Establishes that the span is red before the preview, so its change afterwards can be put
    // down to the stroke.
    EXPECT_TRUE(isRed(strongest(paintSelection(t), brushed)));
    t.layer->makePaintPreview(QPointF(brushed), 6, Qt::ShiftModifier | Qt::ControlModifier);
    const QImage image = paintSelection(t);
    // The expected colour comes from the layer's cache. The margin of 40 per channel leaves room
    // for a stroke pixel that is not fully covered.
    const QColor outline = QColor(t.layerCache(square)->outlineColor());
    const QColor shown = strongest(image, brushed);
    EXPECT_FALSE(isRed(shown));
    EXPECT_NEAR(shown.red(), outline.red(), 40);
    EXPECT_NEAR(shown.green(), outline.green(), 40);
    EXPECT_NEAR(shown.blue(), outline.blue(), 40);
    EXPECT_TRUE(isRed(strongest(image, kept)));
    // Nothing is committed yet.
    EXPECT_TRUE(t.rootMask(square, SpanComponent)[0]);
}

TEST(SelectionPainting, SpansWithoutPointsLeaveGapsAtTheVerticesAndRestoreTheMode)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0x10204);
    t.selectComponents(square, SpanComponent, {0});
    // Starts as a mode that the check does not accept, so SourceOver below has to come from the
    // painter itself.
    QPainter::CompositionMode after = QPainter::CompositionMode_Clear;
    const QImage image = paintSelection(t, &after);
    EXPECT_EQ(after, QPainter::CompositionMode_SourceOver);
    // The vertex pixel must be completely clear, not just fainter than the stroke that meets
    // there.
    const point_d corner = t.graphicOf(square)->points[0];
    EXPECT_EQ(qAlpha(image.pixel(int(corner.x), int(corner.y))), 0);
    // Half-way along the first span the outline is there.
    const point_d next = t.graphicOf(square)->points[1];
    // Takes the stronger of the rows on both sides of the edge, because a stroke on a pixel
    // boundary may fall into either.
    const int mx = int((corner.x + next.x) / 2);
    const int my = int((corner.y + next.y) / 2);
    EXPECT_GT(std::max(qAlpha(image.pixel(mx, my)), qAlpha(image.pixel(mx, my - 1))), 100);
}

TEST(SelectionPainting, ASpanOutlineInPointsModeKeepsItsVertices)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    // Differs from the value in the previous test by the single bit 0x100. With the same shape and
    // selection, the vertex now stays painted.
    t.layer->setFeatures(0x10304);
    t.selectComponents(square, SpanComponent, {0});
    const QImage image = paintSelection(t);
    const point_d corner = t.graphicOf(square)->points[0];
    EXPECT_GT(qAlpha(image.pixel(int(corner.x), int(corner.y))), 0);
}

TEST(SelectionPainting, TheQAnchorOffersFourLinesAtDistanceZeroAndNoneFarAway)
{
    SelectionScene t;
    Layer* square = t.vectorLayer(test::rectGraphic(100, 100, 200, 100));
    t.show();
    t.layer->setFeatures(0xC101);
    t.selectComponents(square, PointComponent, {0});
    const point_d corner = t.graphicOf(square)->points[0];
    // The pointer has to be on the point before the key is pressed, since the anchor is taken from
    // there.
    t.hover(int(corner.x), int(corner.y));
    t.key(Qt::Key_Q);
    ASSERT_TRUE(t.layer->isSnapAnchorActive());
    const point_d anchor = t.layer->snapAnchor();

    QVector<SnapResult> results;
    t.layer->snap(anchor, results, t.c.get());
    int lines = 0;
    QVector<double> angles;
    for (const SnapResult& r : qAsConst(results)) {
        // Other candidates may share the list, so the anchor's lines are picked out by their kind
        // and their label.
        if (r.kind != SnapResult::LineKind || r.label != QStringLiteral("Point"))
            continue;
        ++lines;
        angles.append(r.angle);
        // The query is the anchor itself, which lies on all four lines, so each distance is
        // exactly 0.
        EXPECT_DOUBLE_EQ(r.distance, 0.0);
        EXPECT_DOUBLE_EQ(r.tolerance, 5.0);
        EXPECT_EQ(r.reference, anchor);
    }
    EXPECT_EQ(lines, 4);
    // The whole list is compared, which fixes the order of the angles as well as their values.
    EXPECT_EQ(angles, (QVector<double>{0, 45, 90, 135}));

    // 3 units off the horizontal line only.
    results.clear();
    // Offset (40, 3): the horizontal line is 3 away, inside the tolerance of 5. The vertical one
    // is 40 away and the diagonals are 37 / √2, about 26, and 43 / √2, about 30.
    t.layer->snap(point_d(anchor.x + 40, anchor.y + 3), results, t.c.get());
    ASSERT_FALSE(results.isEmpty());
    EXPECT_EQ(results.front().angle, 0.0);
    EXPECT_NEAR(results.front().distance, 3.0, 1e-9);
    EXPECT_NEAR(results.front().point.y, anchor.y, 1e-9);

    // Six units from every line through the anchor.
    results.clear();
    // Offset (40, 6): the nearest line is the horizontal one at 6, already past the tolerance of
    // 5. The diagonals are about 24 and 33 away.
    t.layer->snap(point_d(anchor.x + 40, anchor.y + 6), results, t.c.get());
    for (const SnapResult& r : qAsConst(results))
        EXPECT_NE(r.label, QStringLiteral("Point"));
}


// An open polyline of `n` points packed so densely over the view that
// most markers overlap others.
Graphic densePolyline(int n)
{
    Graphic g;
    GraphicBuilder b(&g);
    for (int i = 0; i < n; ++i) {
        // The remainders wrap x into 30 to 970 and y into 30 to 470, so a marker reaching 3 pixels
        // to each side stays inside the 1000 x 500 view. Point 129, for example, has x = 30 +
        // (941.7 - 940) = 31.7 and y = 30 + (477.3 - 440) = 67.3. The fractions also exercise the
        // rounding of marker positions.
        const point_d p(30.0 + std::fmod(i * 7.3, 940.0), 30.0 + std::fmod(i * 3.7, 440.0));
        if (i == 0)
            b.moveTo(p);
        else
            b.lineTo(p);
    }
    b.endGraphic();
    return g;
}

// What many point markers must look like: each a six-pixel square with a
// one-pixel border, drawn in point order over the rest of the picture.
void drawMarkers(QImage& image, const std::vector<point_d>& points, const std::vector<bool>& selected, qint64 hovered)
{
    QPainter painter(&image);
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The corner is cut to whole pixels after subtracting 3: x = 31.7 gives 28.7 and then 28,
        // so the square covers columns 28 to 33.
        const QRect r(int(std::trunc(points[i].x - 3.0)), int(std::trunc(points[i].y - 3.0)), 6, 6);
        // Fills all six pixels first and then the inner four, which leaves the border. Later
        // points cover earlier ones, and the hovered point is not raised above them. A hovered
        // index of -1 matches no point, so all borders are black.
        painter.fillRect(r, qint64(i) == hovered ? Qt::cyan : Qt::black);
        painter.fillRect(r.adjusted(1, 1, -1, -1), selected[i] ? Qt::red : Qt::white);
    }
}

TEST(SelectionPainting, ManyMarkersLookTheSameFrameAfterFrameAsTheHoverMoves)
{
    SelectionScene t;
    Layer* layer = t.vectorLayer(densePolyline(6000));
    t.show();
    t.layer->setFeatures(0xC101);
    const std::vector<point_d> points = t.graphicOf(layer)->points;
    ASSERT_EQ(points.size(), 6000u);
    std::vector<unsigned int> chosen;
    std::vector<bool> selected(points.size(), false);
    // Selects every third point, 2000 in all. Of the points hovered below, 0 and 3000 are selected
    // while 2999 and 5999 are not.
    for (unsigned int i = 0; i < points.size(); i += 3) {
        chosen.push_back(i);
        selected[i] = true;
    }
    t.selectComponents(layer, PointComponent, chosen);
    // Over the first, a middle, a selected and the last point, over nothing,
    // and back: each frame after the others.
    const std::size_t targets[] = {0, 2999, 3000, 5999};
    struct Step {
        QPoint at;
        const char* name;
    };
    std::vector<Step> steps;
    for (std::size_t i : targets)
        steps.push_back({QPoint(int(points[i].x), int(points[i].y)), "a point"});
    // The polyline starts at 30 in both directions, so (5, 5) is clear of every marker.
    steps.push_back({QPoint(5, 5), "nothing"});
    steps.push_back({QPoint(int(points[2999].x), int(points[2999].y)), "a point again"});
    for (const Step& step : steps) {
        t.hover(step.at.x(), step.at.y());
        // The index is read back and not assumed to be the target. With points this close together
        // another one may be picked, so the check asks for some point and the drawing below uses
        // the one reported.
        const qint64 hovered = t.layer->hover().pointIndex;
        if (std::string(step.name) == "nothing")
            EXPECT_EQ(hovered, -1);
        else
            EXPECT_GE(hovered, 0);
        const QImage shown = paintSelection(t);
        // The same frame with the markers drawn by hand over the rest.
        t.layer->setFeatures(0xC001);
        // The value set just before lacks the bit 0x100, which leaves the markers out and keeps
        // the rest of the frame.
        QImage expected = paintSelection(t);
        // Put back before the next step, whose hover needs the points again.
        t.layer->setFeatures(0xC101);
        drawMarkers(expected, points, selected, hovered);
        // Compares the complete images, so a single pixel left over from an earlier hover fails
        // the step.
        EXPECT_TRUE(shown == expected) << step.name << " at " << step.at.x() << "," << step.at.y();
    }
}

} // namespace selection_painting_test
} // namespace krel
