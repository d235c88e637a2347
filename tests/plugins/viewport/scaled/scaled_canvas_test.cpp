// The canvas on a screen scaled to twice its density, as a person works it:
// the pointer's position reaches the layers in the same logical pixels the
// view transform speaks, a drag lands corner to corner where the pointer
// went, the wheel zooms about the pointer, and what a layer paints shows
// where the pointer is on the device's own pixels.
//
// The scale must be set before the application object exists, so this area
// makes its own (screen_scale_main.cpp).

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"
#include "tests/plugins/viewport/scaled/pointer_positions_layer.h"

#include "tests/support/event_loop.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace krel {
namespace scaled_canvas_test {

using test::RecordingLayer;

constexpr double kScale = 2.0;

// Keeps the scene position of every press, move and release, and paints a
// 4 x 4 mark at scene (100, 100).
class PointerLayer : public test::PointerPositionsLayer
{
public:
    explicit PointerLayer(QStringList* log) : PointerPositionsLayer(log, "pointer", 9, true, "krel.test.pointer") {}
    void paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform, const bounds_d&) override
    {
        const point_d p = transform.map(point_d(100, 100));
        painter->fillRect(QRectF(p.x, p.y, 4, 4), Qt::magenta);
    }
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

// Stands where the vector scene's picture stands, and draws as the
// renderer does, through the row accessor: a vertical line one row pixel
// wide at scene x = 100 and a 2 x 2 pixel dot at scene (200, 150), within
// the clip it is given.
class RowsLayer : public RecordingLayer
{
public:
    explicit RowsLayer(QStringList* log) : RecordingLayer(log, "rows", 1, false, "krel.layer.vector_scene") {}
    void paint(QPainter*, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override
    {
        ++paints;
        const point_d line = transform.map(point_d(100, 0));
        const int x = int(std::floor(line.x));
        for (int y = std::max(0, int(rect.y1)); y < std::min(int(rows.height()), int(rect.y2)); ++y) {
            if (x >= int(rect.x1) && x < int(rect.x2) && x >= 0 && x < int(rows.width()))
                put(rows, x, y);
        }
        const point_d dot = transform.map(point_d(200, 150));
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                const int px = int(std::floor(dot.x)) + dx, py = int(std::floor(dot.y)) + dy;
                if (px >= int(rect.x1) && px < int(rect.x2) && py >= int(rect.y1) && py < int(rect.y2) && px >= 0
                    && py >= 0 && px < int(rows.width()) && py < int(rows.height()))
                    put(rows, px, py);
            }
        }
    }
    static void put(row_accessor<unsigned char>& rows, int x, int y)
    {
        unsigned char* p = rows.row_ptr(y) + 4 * x;
        // Green of 200 on blue, green, red, alpha bytes.
        p[0] = 0;
        p[1] = 200;
        p[2] = 0;
        p[3] = 255;
    }
    int paints = 0;
};

const QColor kRowsColour(0, 200, 0);

class DensePicture : public ScaledCanvas
{
protected:
    void SetUp() override
    {
        ScaledCanvas::SetUp();
        rows = new RowsLayer(&log);
        c()->addLayer(rows, ViewportController::AboveCategory);
        canvas->repaint();
    }
    // The device columns of one device row that show the line (in the
    // picture's colour).
    std::vector<int> lineColumns(const QImage& shown, int deviceRow) const
    {
        std::vector<int> columns;
        for (int x = 0; x < shown.width(); ++x) {
            if (shown.pixelColor(x, deviceRow) == kRowsColour)
                columns.push_back(x);
        }
        return columns;
    }
    RowsLayer* rows = nullptr;
};

TEST_F(DensePicture, TheScenePictureIsRenderedAtTheScreensDensity)
{
    const QImage shown = canvas->grab().toImage();
    ASSERT_EQ(shown.width(), int(canvas->width() * kScale));
    // One row pixel is one device pixel, not a logical pixel shown twice
    // as wide, and it lies where the scene point is on the device.
    const double at = toView(point_d(100, 0)).x * kScale;
    const std::vector<int> columns = lineColumns(shown, 51);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns.front(), int(std::floor(at)));
    const point_d dot = toView(point_d(200, 150));
    const int dx = int(std::floor(dot.x * kScale)), dy = int(std::floor(dot.y * kScale));
    EXPECT_EQ(shown.pixelColor(dx, dy), kRowsColour);
    EXPECT_EQ(shown.pixelColor(dx + 1, dy + 1), kRowsColour);
    EXPECT_NE(shown.pixelColor(dx + 2, dy + 2), kRowsColour);
    EXPECT_NE(shown.pixelColor(dx - 1, dy - 1), kRowsColour);
}

TEST_F(DensePicture, APanShiftsTheDensePictureWithThePointer)
{
    const int paints = rows->paints;
    // A middle drag of 30 logical pixels to the right.
    for (const auto& step : {std::make_pair(QEvent::MouseButtonPress, QPoint(300, 300)),
                             std::make_pair(QEvent::MouseMove, QPoint(330, 300)),
                             std::make_pair(QEvent::MouseButtonRelease, QPoint(330, 300))}) {
        const Qt::MouseButton button = step.first == QEvent::MouseMove ? Qt::NoButton : Qt::MiddleButton;
        const Qt::MouseButtons buttons = step.first == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MiddleButton;
        QMouseEvent e(step.first, QPointF(step.second), QPointF(canvas->mapToGlobal(step.second)), button, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &e);
    }
    const QImage shown = canvas->grab().toImage();
    EXPECT_GT(rows->paints, paints) << "the uncovered strip is painted";
    const double at = toView(point_d(100, 0)).x * kScale;
    const std::vector<int> columns = lineColumns(shown, 51);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns.front(), int(std::floor(at)));
}

TEST_F(DensePicture, AWheelZoomShowsTheDensePictureScaledUntilTheWheelRests)
{
    const QPoint cursor(250, 180);
    QWheelEvent e(QPointF(cursor), QPointF(canvas->mapToGlobal(cursor)), QPoint(), QPoint(0, 120), Qt::NoButton,
                  Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas.get(), &e);
    // Until the wheel rests the old picture is shown scaled about the
    // pointer: the dot stays near the view point of its scene point.
    const QImage scaled = canvas->grab().toImage();
    const point_d dot = toView(point_d(200, 150));
    bool near = false;
    for (int dy = -3; dy <= 3 && !near; ++dy) {
        for (int dx = -3; dx <= 3 && !near; ++dx)
            near = scaled.pixelColor(int(dot.x * kScale) + dx, int(dot.y * kScale) + dy) == kRowsColour;
    }
    EXPECT_TRUE(near);
    const int paints = rows->paints;
    EXPECT_TRUE(test::spinUntil(
        [&] {
            canvas->repaint();
            return rows->paints > paints;
        },
        3000));
    const QImage shown = canvas->grab().toImage();
    const std::vector<int> columns = lineColumns(shown, 51);
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(columns.front(), int(std::floor(toView(point_d(100, 0)).x * kScale)));
}

} // namespace scaled_canvas_test
} // namespace krel

