// The selection layer driven through the canvas with real Qt input: clicks
// and drags with the feature words the tools use, and the B key.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/selection_fixture.h"
#include "tests/studio/widgets/screenshot_compare.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace krel {
namespace selection_canvas_test {

class SelectionCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        square = s.vectorLayer(test::rectGraphic(100, 100, 200, 100));
        other = s.vectorLayer(test::rectGraphic(500, 100, 100, 100));
        s.s.makeCache();
        s.s.pass();
        ViewportController::installSelectionManager(&s.selection);
        s.selection.activeGraphChanged(&s.s.scene, nullptr);
        canvas = std::make_unique<ViewportCanvas>();
        canvas->resize(1000, 500);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        canvas->showScene(s.s.cache.get(), GraphAddress());
        c()->setMarqueeMode(RectangleMarquee);
        c()->setPaintSelectionRadius(20);
        layer = c()->selectionLayer();
        ASSERT_NE(layer, nullptr);
    }
    void TearDown() override
    {
        c()->setMarqueeMode(RectangleMarquee);
        c()->setPaintSelectionRadius(20);
        canvas.reset();
        ViewportController::installSelectionManager(nullptr);
    }
    ViewportController* c() const { return canvas->controller(); }
    // Where a scene point shows on the canvas.
    QPoint at(double x, double y) const
    {
        const point_d p = (c()->hierarchyTransform() * c()->transform()).map(point_d(x, y));
        return QPoint(int(std::lround(p.x)), int(std::lround(p.y)));
    }
    void moveTo(const QPoint& p, Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), canvas->mapToGlobal(p), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(canvas.get(), &move);
    }
    void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        moveTo(p, Qt::NoButton, mods);
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, p);
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, p);
    }
    void dragAlong(const QVector<QPoint>& points, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(canvas.get(), Qt::LeftButton, mods, points.first());
        for (int i = 1; i < points.size(); ++i)
            moveTo(points.at(i), Qt::LeftButton, mods);
        QTest::mouseRelease(canvas.get(), Qt::LeftButton, mods, points.last());
    }
    std::vector<unsigned int> points() { return s.rootMask(square, PointComponent).toVector(16); }

    test::SelectionScene s;
    Layer* square = nullptr;
    Layer* other = nullptr;
    std::unique_ptr<ViewportCanvas> canvas;
    UberSelectionLayer* layer = nullptr;
};

TEST_F(SelectionCanvas, PointClicksSelectAndControlTogglesOff)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    const point_d corner = s.graphicOf(square)->points[0];
    click(at(corner.x, corner.y));
    EXPECT_EQ(points(), std::vector<unsigned int>({0}));
    click(at(corner.x, corner.y), Qt::ControlModifier);
    EXPECT_TRUE(points().empty());
}

TEST_F(SelectionCanvas, ARectangleDragSelectsThePointsInside)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    dragAlong({at(90, 90), at(200, 150), at(310, 120)});
    const std::vector<unsigned int> top = points();
    ASSERT_EQ(top.size(), 2u);
    for (unsigned int i : top)
        EXPECT_EQ(s.graphicOf(square)->points[i].y, 100.0);
    // A click on empty canvas empties it again.
    click(at(800, 400));
    EXPECT_TRUE(points().empty());
}

TEST_F(SelectionCanvas, BHeldDuringAPaintDragSizesTheBrushAndCommitsNothing)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    s.selectComponents(square, PointComponent, {2});
    c()->setMarqueeMode(PaintMarquee);
    const QPoint start = at(50, 300);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, start);
    QTest::keyPress(canvas.get(), Qt::Key_B);
    moveTo(start + QPoint(40, 0), Qt::LeftButton);
    EXPECT_EQ(c()->paintSelectionRadius(), 60);
    moveTo(start + QPoint(900, 0), Qt::LeftButton);
    EXPECT_EQ(c()->paintSelectionRadius(), 500);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, start + QPoint(900, 0));
    QTest::keyRelease(canvas.get(), Qt::Key_B);
    EXPECT_EQ(points(), std::vector<unsigned int>({2}));
}

TEST_F(SelectionCanvas, ThePaintBrushSelectsWhatItTouches)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    s.selection.setSelectionMode(PointComponent);
    c()->setMarqueeMode(PaintMarquee);
    dragAlong({at(60, 60), at(95, 98), at(70, 70)});
    EXPECT_EQ(points().size(), 1u);
}

TEST_F(SelectionCanvas, QAnchorsSnappingOnTheHoveredPointAndClearsOffIt)
{
    layer->setFeatures(0xC101);
    s.selection.setSelection(s.render(square), SelectionReplace);
    const point_d corner = s.graphicOf(square)->points[0];
    moveTo(at(corner.x, corner.y), Qt::NoButton);
    QTest::keyPress(canvas.get(), Qt::Key_Q);
    EXPECT_TRUE(layer->isSnapAnchorActive());
    EXPECT_EQ(layer->snapAnchor(), corner);
    moveTo(at(800, 400), Qt::NoButton);
    QTest::keyPress(canvas.get(), Qt::Key_Q);
    EXPECT_FALSE(layer->isSnapAnchorActive());
}

TEST_F(SelectionCanvas, TheLayerSelectionToolPicksLayersAndClearsOnEmptyCanvas)
{
    layer->setFeatures(0x104042);
    click(at(550, 150));
    EXPECT_EQ(s.selection.currentNodeSelection(), QList<Node*>({other}));
    click(at(200, 150), Qt::ShiftModifier);
    EXPECT_EQ(s.selection.currentNodeSelection().size(), 2);
    click(at(900, 450));
    EXPECT_TRUE(s.selection.currentNodeSelection().isEmpty());
}

TEST_F(SelectionCanvas, ASelectedLayerInPointsModeShowsMarkersOutlineAndFrame)
{
    layer->setFeatures(0x10C101 | 0x4000);
    s.selection.setSelection(s.render(square), SelectionReplace);
    s.selectComponents(square, PointComponent, {0});
    const point_d corner = s.graphicOf(square)->points[1];
    moveTo(at(corner.x, corner.y), Qt::NoButton);
    canvas->repaint();
    const QImage shot = canvas->grab().toImage();
    // The selected point's marker: black border, red inside.
    const QPoint selected = at(s.graphicOf(square)->points[0].x, s.graphicOf(square)->points[0].y);
    EXPECT_EQ(shot.pixelColor(selected - QPoint(3, 3)), QColor(Qt::black));
    EXPECT_EQ(shot.pixelColor(selected - QPoint(1, 1)), QColor(Qt::red));
    EXPECT_TRUE(test::matchesReference(shot, QStringLiteral("selection_points_canvas")));
}

} // namespace selection_canvas_test
} // namespace krel
