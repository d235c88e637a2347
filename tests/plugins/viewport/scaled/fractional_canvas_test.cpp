// The canvas on a screen of one and a half device pixels per logical pixel:
// a drag lands where the pointer went, and a straight line drawn by a layer
// stays the same along its length, row after row of device pixels, beside
// the scene's picture.
//
// The scale must be set before the application object exists: these
// suites run in a process of their own at that density
// (screen_scale_main.cpp).

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"
#include "tests/plugins/viewport/scaled/pointer_positions_layer.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace krel {
namespace fractional_canvas_test {

using test::RecordingLayer;

constexpr double kScale = 1.5;

// Draws, as the scene frame does, an antialiased line one logical pixel
// wide across the view at a view height that falls between pixels.
class LineLayer : public test::PointerPositionsLayer
{
public:
    explicit LineLayer(QStringList* log) : PointerPositionsLayer(log, "line", 9, true, "krel.test.line") {}
    void paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine&, const bounds_d&) override
    {
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->setPen(QPen(QColor(70, 70, 70), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->drawLine(QPointF(10.0, 200.5), QPointF(590.0, 200.5));
    }
};

// Stands where the vector scene's picture stands, and fills the view
// through the row accessor.
class FillLayer : public RecordingLayer
{
public:
    explicit FillLayer(QStringList* log) : RecordingLayer(log, "fill", 1, false, "krel.layer.vector_scene") {}
    void paint(QPainter*, row_accessor<unsigned char> rows, const trans_affine&, const bounds_d& rect) override
    {
        for (int y = std::max(0, int(rect.y1)); y < std::min(int(rows.height()), int(rect.y2)); ++y) {
            unsigned char* row = rows.row_ptr(y);
            for (int x = std::max(0, int(rect.x1)); x < std::min(int(rows.width()), int(rect.x2)); ++x) {
                unsigned char* p = row + 4 * x;
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    }
};

class FractionalCanvas : public ::testing::Test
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
        // Only the two layers below show: nothing else crosses the rows.
        for (ViewportLayer* other : c()->layers())
            other->setEnabled(false);
        fill = new FillLayer(&log);
        line = new LineLayer(&log);
        line->pressAnswer = 1;
        c()->addLayer(fill, ViewportController::AboveCategory);
        c()->addLayer(line, ViewportController::AboveCategory);
        canvas->repaint();
    }
    void TearDown() override { canvas.reset(); }
    ViewportController* c() const { return canvas->controller(); }
    point_d toScene(const QPoint& at) const { return c()->transform().inverted().map(point_d(at.x(), at.y())); }

    QStringList log;
    test::ShownScene shown{1000, 500};
    std::unique_ptr<viewport::ViewportCanvas> canvas;
    FillLayer* fill = nullptr;
    LineLayer* line = nullptr;
};

TEST_F(FractionalCanvas, ALineKeepsItsRowsAlongItsLength)
{
    const QImage shown = canvas->grab().toImage();
    ASSERT_EQ(shown.width(), 900);
    // The device rows about the line, from well inside its ends.
    bool sawLine = false;
    for (int y = 295; y <= 306; ++y) {
        const QRgb first = shown.pixel(60, y);
        sawLine = sawLine || qRed(first) < 200;
        for (int x = 61; x < 840; ++x) {
            if (shown.pixel(x, y) != first) {
                ADD_FAILURE() << "device row " << y << " changes at x " << x;
                break;
            }
        }
    }
    EXPECT_TRUE(sawLine);
}

TEST_F(FractionalCanvas, ADragLandsWhereThePointerWent)
{
    const QPoint from(133, 77), to(401, 289);
    QTest::mousePress(canvas.get(), Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(canvas->mapToGlobal(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(canvas.get(), &move);
    QTest::mouseRelease(canvas.get(), Qt::LeftButton, Qt::NoModifier, to);
    ASSERT_EQ(line->presses.size(), 1u);
    ASSERT_EQ(line->releases.size(), 1u);
    EXPECT_NEAR(line->presses.front().x, toScene(from).x, 1e-6);
    EXPECT_NEAR(line->presses.front().y, toScene(from).y, 1e-6);
    EXPECT_NEAR(line->releases.front().x, toScene(to).x, 1e-6);
    EXPECT_NEAR(line->releases.front().y, toScene(to).y, 1e-6);
}

} // namespace fractional_canvas_test
} // namespace krel

