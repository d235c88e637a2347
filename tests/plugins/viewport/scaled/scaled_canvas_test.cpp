// The canvas on a screen scaled to twice its density, as a person works it:
// the pointer's position reaches the layers in the same logical pixels the
// view transform speaks, a drag lands corner to corner where the pointer
// went, the wheel zooms about the pointer, and what a layer paints shows
// where the pointer is on the device's own pixels.
//
// The scale must be set before the application object exists, so this area
// makes its own.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace krel {
namespace scaled_canvas_test {

using test::RecordingLayer;

constexpr double kScale = 2.0;

// Keeps the scene position of every press, move and release, and paints a
// 4 x 4 mark at scene (100, 100).
class PointerLayer : public RecordingLayer
{
public:
    explicit PointerLayer(QStringList* log) : RecordingLayer(log, "pointer", 9, true, "krel.test.pointer") {}
    int mousePressEvent(ViewportMouseEvent* event) override
    {
        presses.push_back(event->scenePosition());
        return RecordingLayer::mousePressEvent(event);
    }
    int mouseMoveEvent(ViewportMouseEvent* event) override
    {
        moves.push_back(event->scenePosition());
        return RecordingLayer::mouseMoveEvent(event);
    }
    int mouseReleaseEvent(ViewportMouseEvent* event) override
    {
        releases.push_back(event->scenePosition());
        return RecordingLayer::mouseReleaseEvent(event);
    }
    void paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform, const bounds_d&) override
    {
        const point_d p = transform.map(point_d(100, 100));
        painter->fillRect(QRectF(p.x, p.y, 4, 4), Qt::magenta);
    }
    std::vector<point_d> presses, moves, releases;
};

class ScaledCanvas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(600, 400);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        ASSERT_DOUBLE_EQ(canvas->devicePixelRatioF(), kScale) << "the screen is not scaled";
        if (ViewportLayer* toolLayer = c()->findLayerByType("krel.layer.tool")) {
            c()->removeLayer(toolLayer);
            delete toolLayer;
        }
        canvas->showScene(shown.cache(), GraphAddress());
        layer = new PointerLayer(&log);
        // Takes the press, so that the drag's moves and release come to it.
        layer->pressAnswer = 1;
        c()->addLayer(layer, ViewportController::AboveCategory);
        canvas->repaint();
    }
    void TearDown() override { canvas.reset(); }
    ViewportController* c() const { return canvas->controller(); }
    point_d toView(const point_d& p) const { return c()->transform().map(p); }
    point_d toScene(const QPoint& at) const { return c()->transform().inverted().map(point_d(at.x(), at.y())); }
    static void expectNear(const point_d& a, const point_d& b, double tolerance)
    {
        EXPECT_NEAR(a.x, b.x, tolerance);
        EXPECT_NEAR(a.y, b.y, tolerance);
    }

    QStringList log;
    test::ShownScene shown{1000, 500};
    std::unique_ptr<viewport::ViewportCanvas> canvas;
    PointerLayer* layer = nullptr;
};

TEST_F(ScaledCanvas, ADragReachesTheLayersCornerToCornerWhereThePointerWent)
{
    const QPoint from(150, 120), to(420, 310);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint& at : {QPoint(300, 200), to}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(canvas->mapToGlobal(at)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &move);
    }
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(layer->presses.size(), 1u);
    ASSERT_EQ(layer->releases.size(), 1u);
    ASSERT_FALSE(layer->moves.empty());
    expectNear(layer->presses.front(), toScene(from), 1e-6);
    expectNear(layer->moves.back(), toScene(to), 1e-6);
    expectNear(layer->releases.front(), toScene(to), 1e-6);
    // Back through the view transform the corners are the pointer's
    // logical positions, not device pixels.
    expectNear(toView(layer->presses.front()), point_d(from.x(), from.y()), 1e-6);
    expectNear(toView(layer->releases.front()), point_d(to.x(), to.y()), 1e-6);
}

TEST_F(ScaledCanvas, TheWheelZoomsAboutThePointer)
{
    const QPoint at(437, 93);
    const point_d under = toScene(at);
    const double scale = c()->scale();
    QWheelEvent e(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &e);
    EXPECT_GT(c()->scale(), scale);
    expectNear(toView(under), point_d(at.x(), at.y()), 0.5);
}

TEST_F(ScaledCanvas, WhatALayerPaintsShowsUnderThePointerOnTheDevicesPixels)
{
    const point_d mark = toView(point_d(100, 100));
    const QImage shown = canvas->grab().toImage();
    ASSERT_EQ(shown.width(), int(canvas->width() * kScale));
    // The 4 x 4 logical mark covers 8 x 8 device pixels from twice its
    // logical corner.
    const int x = int(mark.x * kScale), y = int(mark.y * kScale);
    EXPECT_EQ(shown.pixelColor(x + 1, y + 1), QColor(Qt::magenta));
    EXPECT_EQ(shown.pixelColor(x + 6, y + 6), QColor(Qt::magenta));
    EXPECT_NE(shown.pixelColor(x + 10, y + 10), QColor(Qt::magenta));

    // A press on the mark's middle reaches the layer at the mark.
    QTest::mouseClick(canvas.get(), Qt::LeftButton, Qt::NoModifier, QPoint(int(mark.x) + 2, int(mark.y) + 2));
    ASSERT_EQ(layer->presses.size(), 1u);
    expectNear(layer->presses.front(), toScene(QPoint(int(mark.x) + 2, int(mark.y) + 2)), 1e-6);
}

} // namespace scaled_canvas_test
} // namespace krel

// Twice the density on the offscreen screen, set before the application
// object reads it.
int krelRunTests(int& argc, char** argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
