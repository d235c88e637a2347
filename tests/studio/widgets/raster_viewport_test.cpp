// The raster viewport's zoom and pan rules on its content, the scroll area
// driven with the wheel and the middle button as a person does, the tool
// bar, and the raster swatch's thumbnail.

#include "widget_fixture.h"
#include "kernel/raster/raster.h"
#include "studio/widgets/advanced_scroll_bar.h"
#include "studio/widgets/raster_input_dialog.h"
#include "studio/widgets/raster_swatch.h"
#include "studio/widgets/raster_viewport.h"
#include "studio/widgets/viewport_content.h"
#include "studio/widgets/viewport_scroll_area.h"

#include <QAction>
#include <QLabel>
#include <QSignalSpy>
#include <QToolBar>
#include <QWheelEvent>

namespace krel::test {
namespace raster_viewport_test {

QImage filledImage(int w, int h, QColor color = Qt::red)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

class RasterViewportTest : public WidgetTest
{
protected:
    // A content shown at `view` with `image` set before its first resize.
    ViewportContent* contentWith(QSize image, QSize view)
    {
        // The image is set before show(), so the first resize already has something to fit.
        // Setting it afterwards would test a different path.
        auto* content = new ViewportContent();
        content->setImage(filledImage(image.width(), image.height()));
        return show(content, view);
    }

    void wheel(QWidget* target, QPoint at, int dy, Qt::KeyboardModifiers modifiers, int dx = 0)
    {
        // The pointer and the event name the same place, so it makes no difference which of the
        // two a handler reads. One notch of an ordinary wheel is 120, and dx is for a sideways
        // step.
        QCursor::setPos(target->mapToGlobal(at));
        QWheelEvent event(QPointF(at), QPointF(target->mapToGlobal(at)), QPoint(), QPoint(dx, dy), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    }

    RasterViewport* viewportWith(QSize image, QSize size = QSize(600, 500))
    {
        // The view is shown before it gets its image, the reverse of contentWith(). The first
        // resize is then already over and the image appears at 1:1, which the tests below take as
        // their starting scale.
        auto* viewport = show(new RasterViewport(), size);
        viewport->setImage(filledImage(image.width(), image.height()));
        settle();
        return viewport;
    }
};

// One row of the clamping test: the scale passed to setScale() and the scale that must be in force
// afterwards.
struct ScaleCase
{
    double asked;
    double kept;
};

class ViewportScaleTest : public RasterViewportTest, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(ViewportScaleTest, ScaleIsClampedAndSnappedToOne)
{
    ViewportContent content;
    // A content starts at scale 1, which is also the expected result of the snapping cases. Moving
    // to 2 first makes sure those cases really change the scale.
    content.setScale(2.0);
    content.setScale(GetParam().asked);
    EXPECT_DOUBLE_EQ(content.scale(), GetParam().kept);
    // The linear scale is the square root of the scale: a scale of 32 has a linear scale of about
    // 5.66. The wheel and the pinch work on the linear value.
    EXPECT_DOUBLE_EQ(content.linearScale(), std::sqrt(GetParam().kept));
}

// The scale is held between 0.01 and 32, and values close to 1 become exactly 1. The snapping band
// lies strictly between 0.95 and 1.05: 0.97 and 1.04 snap, while the two ends are kept as asked.
INSTANTIATE_TEST_SUITE_P(Cases, ViewportScaleTest,
                         ::testing::Values(ScaleCase {40, 32}, ScaleCase {0.001, 0.01}, ScaleCase {0.97, 1.0},
                                           ScaleCase {1.04, 1.0}, ScaleCase {1.05, 1.05}, ScaleCase {0.95, 0.95},
                                           ScaleCase {32, 32}, ScaleCase {0.5, 0.5}));

TEST_F(RasterViewportTest, TheSameScaleAgainEmitsNothing)
{
    ViewportContent content;
    QSignalSpy spy(&content, &ViewportContent::scaleWasSet);
    content.setScale(2.0);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_DOUBLE_EQ(spy.at(0).at(0).toDouble(), 2.0);
    content.setScale(2.0);
    content.setScale(2.0 + 1e-14);
    content.setScale(1.01); // snaps to 1
    content.setScale(1.0);
    // Only two calls changed anything: the first to 2.0 and the one that snapped to 1. A
    // difference of 1e-14 counts as the same scale, and the last call asks for the 1 that is
    // already set.
    EXPECT_EQ(spy.count(), 2);
}

TEST_F(RasterViewportTest, TheFirstResizeFitsWithAMarginAndNeverZoomsIn)
{
    ViewportContent* small = contentWith(QSize(100, 100), QSize(1000, 1000));
    // Filling the view would need a scale far above 1, but the first fit stops at 1, so a small
    // image is shown at its own size in the middle.
    EXPECT_DOUBLE_EQ(small->scale(), 1.0);
    EXPECT_EQ(small->offset(), point_d(0, 0));
    // The image centre sits at the view centre.
    EXPECT_EQ(small->transform().map(point_d(50, 50)), point_d(500, 500));

    ViewportContent* wide = contentWith(QSize(2000, 1000), QSize(500, 500));
    // The width is the tighter side here. An exact fit would be 500 / 2000 = 0.25; the margin
    // brings it down to 500 / 2100, about 0.238.
    EXPECT_DOUBLE_EQ(wide->scale(), 500.0 / 2100.0);
    EXPECT_EQ(wide->bounds(), bounds_d(0, 0, 2000, 1000));
}

TEST_F(RasterViewportTest, AnOffsetFarOutsideIsClampedButReportedAsAsked)
{
    ViewportContent* content = contentWith(QSize(100, 100), QSize(200, 200));
    ASSERT_DOUBLE_EQ(content->scale(), 1.0);
    QSignalSpy spy(content, &ViewportContent::offsetWasSet);
    content->setOffset(point_d(1e6, -1e6));
    // The image may move until its edge is 10 px from the far side: half
    // the view (100) less 10, beyond half the image (50), either way.
    EXPECT_EQ(content->offset(), point_d(140, -140));
    ASSERT_EQ(spy.count(), 1);
    // The signal carries the offset that was asked for, so a listener that needs the real position
    // has to read offset(), which here is (140, -140).
    EXPECT_EQ(spy.at(0).at(0).value<point_d>(), point_d(1e6, -1e6));
    // Asking for the same again changes nothing and says nothing.
    content->setOffset(point_d(1e6, -1e6));
    EXPECT_EQ(spy.count(), 2) << "the kept offset differs from the asked one, so it is applied again";
    content->setOffset(point_d(140, -140));
    EXPECT_EQ(spy.count(), 2) << "the offset kept now is asked for: nothing changes";
}

TEST_F(RasterViewportTest, BeforeAnyImageOffsetChangesAreIgnored)
{
    auto* content = show(new ViewportContent(), QSize(300, 200));
    QSignalSpy spy(content, &ViewportContent::offsetWasSet);
    content->setOffset(point_d(30, 40));
    EXPECT_EQ(content->offset(), point_d(0, 0));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(content->bounds().isValid());
    // With no image there are no valid bounds to fit, so the scale must stay at 1 instead of being
    // worked out from an empty size.
    content->zoomToFit();
    EXPECT_DOUBLE_EQ(content->scale(), 1.0);
}

TEST_F(RasterViewportTest, AltWheelZoomsAboutThePointer)
{
    RasterViewport* viewport = viewportWith(QSize(4000, 3000));
    ViewportContent* content = viewport->content();
    ASSERT_DOUBLE_EQ(content->scale(), 1.0);
    const QPoint at(150, 120);
    // This is the image point beneath the pointer before the zoom. Mapping it forward again with
    // the new transform must bring it back to within half a pixel of the pointer.
    const point_d under = content->transform().inverted().map(point_d(at.x(), at.y()));
    wheel(viewport->scrollArea()->viewport(), at, 120, Qt::AltModifier);
    // 1.2544 is 1.12 squared, so one notch takes the linear scale from 1 to 1.12. A notch the
    // other way takes it back to 1.
    EXPECT_NEAR(content->scale(), 1.2544, 1e-12);
    const point_d now = content->transform().map(under);
    EXPECT_NEAR(now.x, at.x(), 0.5);
    EXPECT_NEAR(now.y, at.y(), 0.5);
    // And back out.
    wheel(viewport->scrollArea()->viewport(), at, -120, Qt::AltModifier);
    EXPECT_NEAR(content->scale(), 1.0, 1e-12);
}

TEST_F(RasterViewportTest, APlainWheelStepPansByImagePixelsAtAnyZoom)
{
    RasterViewport* viewport = viewportWith(QSize(4000, 3000));
    ViewportContent* content = viewport->content();
    for (double scale : {1.0, 2.0, 0.5}) {
        content->setScale(scale);
        // The offset is reset in each round because the steps of the last one are still in it. It
        // is measured in image pixels, so the same notch gives 120 at every scale, although the
        // image moves twice as far on the screen at 2.0 as at 1.0.
        content->setOffset(point_d(0, 0));
        wheel(viewport->scrollArea()->viewport(), QPoint(100, 100), 120, Qt::NoModifier);
        EXPECT_EQ(content->offset(), point_d(0, 120)) << scale;
        wheel(viewport->scrollArea()->viewport(), QPoint(100, 100), 0, Qt::NoModifier, -120);
        EXPECT_EQ(content->offset(), point_d(-120, 120)) << scale;
        // The scroll bars follow: their values are minus the offset.
        EXPECT_EQ(viewport->scrollArea()->verticalBar()->value(), -120);
        EXPECT_EQ(viewport->scrollArea()->horizontalBar()->value(), 120);
    }
}

TEST_F(RasterViewportTest, AMiddleButtonDragPans)
{
    RasterViewport* viewport = viewportWith(QSize(4000, 3000));
    ViewportContent* content = viewport->content();
    content->setScale(2.0);
    content->setOffset(point_d(0, 0));
    const QPoint from(200, 200);
    QCursor::setPos(content->mapToGlobal(from));
    QTest::mousePress(content, Qt::MiddleButton, Qt::NoModifier, from);
    EXPECT_TRUE(viewport->scrollArea()->isDragging());
    EXPECT_EQ(content->cursor().shape(), Qt::ClosedHandCursor);
    const QPoint to = from + QPoint(40, -20);
    QCursor::setPos(content->mapToGlobal(to));
    // The event is built by hand so that it looks like a move during a drag: no button has just
    // changed, but the middle one is held down.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), QPointF(content->mapToGlobal(to)), Qt::NoButton,
                     Qt::MiddleButton, Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    // The pointer moved by (40, -20) at scale 2, so the offset moves by (40 / 2, -20 / 2) = (20,
    // -10) image pixels.
    EXPECT_EQ(content->offset(), point_d(20, -10)) << "screen pixels over the scale";
    QTest::mouseRelease(content, Qt::MiddleButton, Qt::NoModifier, to);
    EXPECT_FALSE(viewport->scrollArea()->isDragging());
    EXPECT_EQ(content->cursor().shape(), Qt::ArrowCursor);
    // A left drag does not pan.
    QTest::mousePress(content, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_FALSE(viewport->scrollArea()->isDragging());
    QTest::mouseRelease(content, Qt::LeftButton, Qt::NoModifier, from);
}

TEST_F(RasterViewportTest, TheToolBarZoomsFitsAndCentres)
{
    RasterViewport* viewport = viewportWith(QSize(4000, 3000));
    ViewportContent* content = viewport->content();
    content->setScale(0.5);
    EXPECT_EQ(viewport->zoomLabel()->text(), QStringLiteral("Zoom: 50%"));
    content->setScale(1.2544);
    // The percentage is cut off and not rounded, so 125.44 reads as 125. The check after "Fit"
    // repeats the same cut with int().
    EXPECT_EQ(viewport->zoomLabel()->text(), QStringLiteral("Zoom: 125%"));

    QHash<QString, QAction*> actions;
    for (QAction* action : viewport->toolBar()->actions())
        actions.insert(action->text(), action);
    ASSERT_TRUE(actions.contains(QStringLiteral("Fit")));
    ASSERT_TRUE(actions.contains(QStringLiteral("Center")));
    ASSERT_TRUE(actions.contains(QStringLiteral("1:1")));

    content->setOffset(point_d(100, 50));
    viewport->center();
    EXPECT_EQ(content->offset(), point_d(100, 50)) << "center() does nothing";
    // The click goes to the button the tool bar made for the action. The button does recentre the
    // image, unlike the center() method called just before.
    QTest::mouseClick(viewport->toolBar()->widgetForAction(actions.value(QStringLiteral("Center"))),
                      Qt::LeftButton);
    EXPECT_EQ(content->offset(), point_d(0, 0));

    QTest::mouseClick(viewport->toolBar()->widgetForAction(actions.value(QStringLiteral("1:1"))), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(content->scale(), 1.0);
    QTest::mouseClick(viewport->toolBar()->widgetForAction(actions.value(QStringLiteral("Fit"))), Qt::LeftButton);
    // A width of 600 for 4000 image pixels allows 0.15 at most, so any fit lies below 0.2 whatever
    // the margin and the tool bar take away.
    EXPECT_LT(content->scale(), 0.2);
    EXPECT_EQ(viewport->zoomLabel()->text(), QStringLiteral("Zoom: %1%").arg(int(content->scale() * 100)));
}

TEST_F(RasterViewportTest, EveryNewImageIsShownAtOneToOneCentred)
{
    RasterViewport* viewport = viewportWith(QSize(4000, 3000));
    ViewportContent* content = viewport->content();
    // The zoom and pan are set to values the new image must not inherit. If either were kept, the
    // checks after setImage() would still see 3.0 or (30, 30).
    content->setScale(3.0);
    content->setOffset(point_d(30, 30));
    viewport->setImage(filledImage(300, 200));
    EXPECT_DOUBLE_EQ(content->scale(), 1.0);
    EXPECT_EQ(content->offset(), point_d(0, 0));
    EXPECT_EQ(content->bounds(), bounds_d(0, 0, 300, 200));
    // A view wider than the image has nothing to scroll.
    EXPECT_EQ(viewport->scrollArea()->horizontalBar()->minimum(), 0);
    EXPECT_EQ(viewport->scrollArea()->horizontalBar()->maximum(), 0);
}

TEST_F(RasterViewportTest, TheFirstImageSetBeforeTheViewIsSizedIsFitted)
{
    auto* viewport = new RasterViewport();
    // The image is given before show(), so the first resize finds it and fits it. With the order
    // of viewportWith() the same image would appear at 1:1.
    viewport->setImage(filledImage(4000, 3000));
    show(viewport, QSize(600, 500));
    settle();
    EXPECT_LT(viewport->content()->scale(), 0.2);
    EXPECT_EQ(viewport->content()->offset(), point_d(0, 0));
}

TEST_F(RasterViewportTest, AScrollBarKnobZoomsAndThePinchZoomsAboutItsCentre)
{
    RasterViewport* viewport = viewportWith(QSize(4000, 3000));
    ViewportScrollArea* area = viewport->scrollArea();
    ViewportContent* content = viewport->content();
    content->setScale(2.0);
    area->scrollbarScaled(40);
    EXPECT_DOUBLE_EQ(content->scale(), 3.0);

    content->setScale(1.0);
    const QPointF centre(120, 90);
    const point_d under = content->transform().inverted().map(point_d(centre.x(), centre.y()));
    // The start of the gesture fixes the linear scale that later factors refer to, and a factor of
    // 1 leaves the zoom as it is. The update then gives a linear scale of 1 * 1.5, and so a scale
    // of 1.5 squared, 2.25.
    area->pinchUpdated(Qt::GestureStarted, 1.0, centre);
    EXPECT_DOUBLE_EQ(content->scale(), 1.0);
    area->pinchUpdated(Qt::GestureUpdated, 1.5, centre);
    EXPECT_NEAR(content->scale(), 2.25, 1e-12) << "the factor scales the linear zoom at the start";
    const point_d now = content->transform().map(under);
    EXPECT_NEAR(now.x, centre.x(), 0.5);
    EXPECT_NEAR(now.y, centre.y(), 0.5);
}

TEST_F(RasterViewportTest, TheSwatchDrawsTheRasterKeepingItsAspectAtTheTopLeft)
{
    // The height limits the thumbnail: 24 / 100 = 0.24, and 200 * 0.24 = 48. Column 47 is thus the
    // last red one, and columns 48 and 49 show the background.
    auto* swatch = show(new RasterSwatch(Raster(200, 100, RGBA8, Color(1, 0, 0, 0, 1))), QSize(50, 24));
    ASSERT_EQ(swatch->size(), QSize(50, 24));
    const QImage shot = swatch->grab().toImage();
    const QColor red(255, 0, 0);
    EXPECT_EQ(shot.pixelColor(0, 0), red);
    EXPECT_EQ(shot.pixelColor(47, 23), red);
    EXPECT_NE(shot.pixelColor(48, 5), red) << "the thumbnail is 48 x 24";
    EXPECT_NE(shot.pixelColor(49, 20), red);
    EXPECT_EQ(swatch->minimumSize(), QSize(50, 24));

    QSignalSpy changed(swatch, &RasterSwatch::rasterChanged);
    // The first grab has already made the swatch draw its thumbnail. Setting a null raster must
    // discard that picture, or the second grab would still be red.
    swatch->setRaster(Raster());
    ASSERT_EQ(changed.count(), 1);
    EXPECT_TRUE(swatch->raster().isNull());
    EXPECT_NE(swatch->grab().toImage().pixelColor(10, 10), red) << "a new raster replaces the kept thumbnail";
}

TEST_F(RasterViewportTest, ClickingTheSwatchOpensTheRasterDialogWhoseRasterItTakes)
{
    auto* swatch = show(new RasterSwatch(), QSize(60, 30));
    QSignalSpy clicked(swatch, &RasterSwatch::swatchClicked);
    QSignalSpy changed(swatch, &RasterSwatch::rasterChanged);
    click(swatch);
    ASSERT_EQ(clicked.count(), 1);
    RasterInputDialog* dialog = nullptr;
    // The swatch does not hand out its dialog, so the test looks for it among the top-level
    // widgets. Hidden dialogs are passed over, as one may still exist after it was closed.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<RasterInputDialog*>(w))
            if (found->isVisible())
                dialog = found;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->parentWidget(), swatch->window());
    // The dialog's signal is emitted directly instead of working through its controls, so this
    // tests only the connection: the swatch must take the raster over and report the change once.
    emit dialog->rasterCreated(Raster(3, 2, RGBA8, Color()));
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(swatch->raster().width(), 3u);
    dialog->close();
    settle();
}

} // namespace raster_viewport_test
} // namespace krel::test
