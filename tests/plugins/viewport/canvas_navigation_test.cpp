// The canvas as a person navigates it: the wheel pans, Alt or Control with
// the wheel zooms about the cursor, a middle-button or Space drag pans
// without reaching the layers; and what each frame paints again: only the
// layer that asked, only where it asked, the strips a pan uncovers, and a
// scaled picture until the wheel rests.

#include "plugins/viewport/viewport_canvas.h"
#include "studio/viewport/viewport_test_support.h"

#include "tests/support/event_loop.h"

#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>

namespace krel {
namespace canvas_navigation_test {

using test::RecordingLayer;

// Counts its paints and keeps the last clip it was given.
class CountingLayer : public RecordingLayer
{
public:
    // The name given here prefixes this layer's log entries, such as the "counting press" looked
    // for in the Space drag test.
    CountingLayer(QStringList* log, int category) : RecordingLayer(log, "counting", category, true, "krel.test.counting")
    {
    }
    void paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
               const bounds_d& rect) override
    {
        ++paints;
        // Clips pile up, one per paint, so a test either clears them first or reads the last one.
        clips.push_back(rect);
        // A mark at scene (100, 100), so a shifted picture can be checked.
        const point_d p = transform.map(point_d(100, 100));
        painter->fillRect(QRectF(p.x, p.y, 4, 4), Qt::magenta);
    }
    int paints = 0;
    std::vector<bounds_d> clips;
};

// Shades the view square of a scene square with half-transparent black
// through the row accessor, as the rasterisers draw: within the rectangle
// it is given, whatever the painter's clip.
class ShadingLayer : public RecordingLayer
{
public:
    explicit ShadingLayer(QStringList* log) : RecordingLayer(log, "shading", 1, true, "krel.test.shading") {}
    void paint(QPainter*, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override
    {
        // The two mapped corners are taken as top left and bottom right, which holds while the
        // view transform neither flips nor rotates.
        const point_d a = transform.map(point_d(100, 100));
        const point_d b = transform.map(point_d(300, 300));
        // Clamping to the given rectangle is the only clipping here. If the square lies outside
        // it, the lower bound meets or passes the upper one and the loops do nothing.
        const int x1 = std::max(int(a.x), int(rect.x1));
        const int y1 = std::max(int(a.y), int(rect.y1));
        const int x2 = std::min(int(b.x), int(rect.x2));
        const int y2 = std::min(int(b.y), int(rect.y2));
        for (int y = y1; y < y2; ++y) {
            unsigned char* row = rows.row_ptr(y);
            for (int x = x1; x < x2; ++x) {
                unsigned char* p = row + 4 * x;
                // Halving makes a repeated paint visible: a channel of 200 becomes 100 after one
                // pass and 50 after a second.
                for (int channel = 0; channel < 3; ++channel)
                    p[channel] = static_cast<unsigned char>(p[channel] / 2);
                // Alpha moves halfway to opaque: 0 becomes 128, while 255 gives 127 + 128 and
                // stays 255.
                p[3] = static_cast<unsigned char>(p[3] / 2 + 128);
            }
        }
    }
};

// Shows a canvas of 800 x 600 with two counting layers, one of category 1 and one of category 9,
// and starts each test after a first repaint with an empty log. Paint counts and clips are not
// reset, so tests compare against a count taken beforehand or clear the clips themselves.
class Navigation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(800, 600);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        // The tool layer is taken out so that it plays no part in the events and paints measured
        // here. It is removed from the controller before it is deleted, so the controller never
        // lists a dead layer.
        if (ViewportLayer* toolLayer = c()->findLayerByType("krel.layer.tool")) {
            c()->removeLayer(toolLayer);
            delete toolLayer;
        }
        canvas->showScene(shown.cache(), GraphAddress());
        scene = new CountingLayer(&log, 1);
        overlay = new CountingLayer(&log, 9);
        c()->addLayer(scene, ViewportController::AboveCategory);
        c()->addLayer(overlay, ViewportController::AboveCategory);
        canvas->repaint();
        log.clear();
    }
    // The canvas goes first, while the scene and the log that its layers write to are still alive.
    void TearDown() override { canvas.reset(); }
    ViewportController* c() const { return canvas->controller(); }
    point_d toView(const point_d& scenePoint) const { return c()->transform().map(scenePoint); }
    point_d toScene(const QPointF& viewPoint) const
    {
        return c()->transform().inverted().map(point_d(viewPoint.x(), viewPoint.y()));
    }
    // Sends only an angle, with an empty pixel delta. sendEvent() delivers at once, so the
    // transform can be read right after the call.
    void wheel(const QPoint& at, QPoint angle, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWheelEvent e(QPointF(at), QPointF(canvas->mapToGlobal(at)), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas.get(), &e);
    }
    // `button` is the one that changed and `buttons` those still held after the event: a move
    // passes NoButton with the held button, a release the reverse.
    void mouse(QEvent::Type type, const QPoint& at, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(at), QPointF(canvas->mapToGlobal(at)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas.get(), &e);
    }

    QStringList log;
    test::ShownScene shown{1000, 500};
    std::unique_ptr<viewport::ViewportCanvas> canvas;
    CountingLayer* scene = nullptr;
    CountingLayer* overlay = nullptr;
};

TEST_F(Navigation, TheWheelPansByHalfItsAngle)
{
    const point_d before = toView(point_d(0, 0));
    wheel(QPoint(400, 300), QPoint(0, -120));
    const point_d after = toView(point_d(0, 0));
    // Half of -120 is -60, so the scene's origin moves up by 60 view pixels.
    EXPECT_NEAR(after.y - before.y, -60.0, 1e-9);
    EXPECT_NEAR(after.x - before.x, 0.0, 1e-9);
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
}

TEST_F(Navigation, AltOrControlWithTheWheelZoomsAboutTheCursor)
{
    for (Qt::KeyboardModifier mod : {Qt::AltModifier, Qt::ControlModifier}) {
        // Well away from the view's centre at (400, 300), so a zoom about the centre would not
        // pass.
        const QPoint cursor(613, 211);
        // The scene point is taken before the wheel turns, as toScene() uses the current
        // transform. The second round starts from the scale the first one left.
        const point_d under = toScene(cursor);
        const double scale = c()->scale();
        wheel(cursor, QPoint(0, 120), mod);
        EXPECT_GT(c()->scale(), scale);
        const point_d back = toView(under);
        EXPECT_NEAR(back.x, cursor.x(), 0.5);
        EXPECT_NEAR(back.y, cursor.y(), 0.5);
    }
}

TEST_F(Navigation, AMiddleDragPansAndReachesNoLayer)
{
    const point_d before = toView(point_d(0, 0));
    mouse(QEvent::MouseButtonPress, QPoint(300, 300), Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, QPoint(330, 280), Qt::NoButton, Qt::MiddleButton);
    mouse(QEvent::MouseButtonRelease, QPoint(330, 280), Qt::MiddleButton, Qt::NoButton);
    const point_d after = toView(point_d(0, 0));
    // The pointer went from (300, 300) to (330, 280), so the scene follows by 30 and -20.
    EXPECT_NEAR(after.x - before.x, 30.0, 1e-9);
    EXPECT_NEAR(after.y - before.y, -20.0, 1e-9);
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
}

TEST_F(Navigation, ASpaceDragPansAndReachesNoLayer)
{
    // Space must be down before the left press and stay down until after the release, since that
    // is what makes a left drag pan.
    QTest::keyPress(canvas.get(), Qt::Key_Space);
    const point_d before = toView(point_d(0, 0));
    mouse(QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, QPoint(290, 310), Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, QPoint(290, 310), Qt::LeftButton, Qt::NoButton);
    QTest::keyRelease(canvas.get(), Qt::Key_Space);
    const point_d after = toView(point_d(0, 0));
    EXPECT_NEAR(after.x - before.x, -10.0, 1e-9);
    EXPECT_NEAR(after.y - before.y, 10.0, 1e-9);
    // Looks only for the press, and unlike the middle drag test does not ask for an empty log.
    EXPECT_FALSE(log.contains("counting press")) << log.join(',').toStdString();
}

TEST_F(Navigation, ALayerThatAsksIsPaintedAloneAndOnlyWhereItAsked)
{
    const int scenePaints = scene->paints;
    overlay->requestRedraw(bounds_i(10, 20, 30, 40));
    canvas->repaint();
    EXPECT_EQ(scene->paints, scenePaints);
    ASSERT_FALSE(overlay->clips.empty());
    // The last clip is the one that answers the request; earlier paints left theirs in the list.
    const bounds_d clip = overlay->clips.back();
    EXPECT_LE(clip.x1, 10);
    EXPECT_LE(clip.y1, 20);
    EXPECT_GE(clip.x2, 30);
    EXPECT_GE(clip.y2, 40);
    // The request is 20 pixels wide and high, from (10, 20) to (30, 40). The clip may be somewhat
    // larger but must stay under 40 each way, far from the whole view.
    EXPECT_LT(clip.x2 - clip.x1, 40);
    EXPECT_LT(clip.y2 - clip.y1, 40);
}

TEST_F(Navigation, AddingAndRemovingALayerRendersNoOtherLayerAgain)
{
    const int scenePaints = scene->paints;
    const int overlayPaints = overlay->paints;
    // Category 8 falls between the scene's 1 and the overlay's 9, so a layer on either side could
    // be disturbed.
    auto* added = new CountingLayer(&log, 8);
    c()->addLayer(added, ViewportController::AboveCategory);
    canvas->repaint();
    EXPECT_EQ(added->paints, 1);
    c()->removeLayer(added);
    delete added;
    // Repaints once more, so that a layer wrongly marked by the removal would show up in the
    // counts.
    canvas->repaint();
    EXPECT_EQ(scene->paints, scenePaints);
    EXPECT_EQ(overlay->paints, overlayPaints);
}

TEST_F(Navigation, APanShiftsTheScenePictureAndPaintsOnlyTheUncoveredStrip)
{
    const QImage before = canvas->grab().toImage();
    const point_d mark = toView(point_d(100, 100));
    // Cleared after the grab, which may itself paint, so that only the pan's clips are counted.
    scene->clips.clear();
    wheel(QPoint(400, 300), QPoint(-40, 0));
    canvas->repaint();
    ASSERT_EQ(scene->clips.size(), 1u);
    const bounds_d strip = scene->clips.front();
    // An angle of -40 pans by -20, so the uncovered strip is 20 wide and as high as the view, 600.
    EXPECT_NEAR(strip.x2 - strip.x1, 20.0, 1.0);
    EXPECT_NEAR(strip.y2 - strip.y1, 600.0, 1.0);
    // The shifted picture still shows the mark where the scene point now is.
    const point_d moved = toView(point_d(100, 100));
    EXPECT_NEAR(moved.x - mark.x, -20.0, 1e-9);
    const QImage after = canvas->grab().toImage();
    // One pixel in from the corner falls inside the 4 x 4 mark, whatever fraction of a pixel its
    // position has.
    EXPECT_EQ(after.pixelColor(int(moved.x) + 1, int(moved.y) + 1), QColor(Qt::magenta));
    EXPECT_EQ(before.pixelColor(int(mark.x) + 1, int(mark.y) + 1), QColor(Qt::magenta));
}

// A diagonal pan uncovers two strips; what the layer paints again there
// must not land a second time on the picture kept between them.
TEST_F(Navigation, ADiagonalPanShowsWhatTheNewViewRenderedAfreshShows)
{
    auto* shading = new ShadingLayer(&log);
    c()->addLayer(shading, ViewportController::AboveCategory);
    canvas->repaint();
    const point_d inside = toView(point_d(200, 200));
    // The colour of a single pass of shading, kept as the reference for the panned picture.
    const QColor shaded = canvas->grab().toImage().pixelColor(int(inside.x), int(inside.y));
    ASSERT_NE(shaded, QColor(c()->backgroundColor())) << "the square is shaded";

    // Pans by -20 on both axes, which uncovers one strip 20 wide and another 20 high.
    wheel(QPoint(400, 300), QPoint(-40, -40));
    canvas->repaint();
    const point_d moved = toView(point_d(200, 200));
    // Confirms that the view moved on both axes; otherwise the comparison below would say nothing
    // about a diagonal pan.
    ASSERT_NE(moved.x, inside.x);
    ASSERT_NE(moved.y, inside.y);
    const QImage after = canvas->grab().toImage();
    EXPECT_EQ(after.pixelColor(int(moved.x), int(moved.y)), shaded);
    // A second sample close to the square's corner at (100, 100), as a pixel in the middle alone
    // could miss a wrongly repainted area.
    const point_d corner = toView(point_d(110, 110));
    EXPECT_EQ(after.pixelColor(int(corner.x), int(corner.y)), shaded);
    c()->removeLayer(shading);
    delete shading;
}

TEST_F(Navigation, AWheelZoomShowsTheScaledPictureAndRendersWhenTheWheelRests)
{
    const int paints = scene->paints;
    wheel(QPoint(400, 300), QPoint(0, 120), Qt::ControlModifier);
    canvas->repaint();
    // The repaint after the zoom must make do with the picture already rendered.
    EXPECT_EQ(scene->paints, paints);
    // The condition asks for no repaint itself, so the new rendering has to come from the canvas
    // within the limit given.
    EXPECT_TRUE(test::spinUntil([&] { return scene->paints > paints; }, 3000));
}

} // namespace canvas_navigation_test
} // namespace krel
