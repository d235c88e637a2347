/*
 * Checks the state a ViewportController keeps about its view: scale, offset, unit, resolution,
 * display settings and snapping. Some tests use a bare controller, while those built on the
 * ShownView fixture give it an 800 x 600 view and a 1000 x 500 scene, because fitting, clamping
 * and visible bounds depend on both sizes. Each test calls setters and then compares the stored
 * value with the signals sent, which may differ in value or in number. The snapping tests at the
 * end follow a point through the snap manager and the rounding to whole pixels.
 */
#include "viewport_test_support.h"

#include "studio/viewport/snap_manager.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace krel {
namespace view_state_test {

// One requested scale and the value the controller must hold afterwards.
struct ScaleCase
{
    double requested;
    double stored;
};

class ScaleClamp : public ::testing::TestWithParam<ScaleCase>
{
};

TEST_P(ScaleClamp, StoresTheClampedAndSnappedScale)
{
    ViewportController c(nullptr);
    // Starts away from 1.0, so the case that ends at 1.0 has to get there through the call under
    // test.
    c.setScale(2.0);
    c.setScale(GetParam().requested);
    EXPECT_DOUBLE_EQ(c.scale(), GetParam().stored);
}

// 0.97 is close enough to 1 to be pulled onto it, while 0.95 and 1.05 are kept. 100 is cut to the
// upper limit of 32, and 0 and -3 are raised to the lower limit of 0.01.
INSTANTIATE_TEST_SUITE_P(Scales, ScaleClamp,
                         ::testing::Values(ScaleCase{0.97, 1.0}, ScaleCase{1.05, 1.05}, ScaleCase{100, 32},
                                           ScaleCase{0, 0.01}, ScaleCase{0.95, 0.95}, ScaleCase{-3, 0.01}));

TEST(ViewZoom, PresetStepsUpAndDown)
{
    ViewportController c(nullptr);
    QSignalSpy scales(&c, &ViewportController::scaleWasSet);
    c.zoomIn();
    EXPECT_DOUBLE_EQ(c.scale(), 1.5);
    // 0.3 is not a preset itself; zooming in moves on to the next one above, 0.5.
    c.setScale(0.3);
    c.zoomIn();
    EXPECT_DOUBLE_EQ(c.scale(), 0.5);
    c.setScale(1.0);
    c.zoomOut();
    EXPECT_DOUBLE_EQ(c.scale(), 0.667);
    c.setScale(32);
    scales.clear();
    c.zoomIn();
    c.setScale(0.01);
    scales.clear();
    c.zoomOut();
    EXPECT_EQ(scales.count(), 0);
    // The scale is the square of the linear scale, so 2 is stored as 4 and read back as 2.
    c.setLinearScale(2);
    EXPECT_DOUBLE_EQ(c.scale(), 4);
    EXPECT_DOUBLE_EQ(c.linearScale(), 2);
}

class ShownView : public ::testing::Test
{
protected:
    // The view gets its size before the scene is shown, because showing the scene fits it to the
    // view at that moment.
    void SetUp() override
    {
        test::followViewTransform(c);
        test::resizeViewport(c, 800, 600);
        c.setCache(shown.cache(), GraphAddress());
    }
    // Declared before the controller, so it is destroyed after it and the scene outlives the
    // controller that shows it.
    test::ShownScene shown{1000, 500};
    ViewportController c{nullptr};
};

// The controller's isolation mode and channel are the shown cache's: set
// before the cache is shown they reach it when it is, and later changes
// reach it at once.
TEST_F(ShownView, IsolationModeAndChannelReachTheShownSceneCache)
{
    SceneCache* cache = shown.cache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(c.isolationMode(), IsolationHide);
    EXPECT_EQ(cache->isolationMode(), IsolationHide);
    c.setIsolationMode(IsolationDim);
    EXPECT_EQ(cache->isolationMode(), IsolationDim);
    c.setSceneChannel(3);
    EXPECT_EQ(cache->channelId(), 3u);

    test::ShownScene next{200, 100};
    // Set while the first scene is still shown, so the new cache can receive the mode through
    // setCache alone.
    c.setIsolationMode(IsolationOff);
    c.setCache(next.cache(), GraphAddress());
    EXPECT_EQ(next.cache()->isolationMode(), IsolationOff);
    // Showing another scene starts again on the first channel.
    EXPECT_EQ(c.sceneChannel(), 1u);
    EXPECT_EQ(next.cache()->channelId(), 1u);
    EXPECT_EQ(c.sceneBounds(), bounds_d(0, 0, 200, 100));
    // The second scene is local and is destroyed before the fixture's controller, so it must be
    // taken out of the view first.
    c.setCache(nullptr, GraphAddress());
}

// A scene cache is a snap source the snap manager can ask; it offers no
// candidate of its own, so the query point comes back unchanged.
TEST_F(ShownView, TheSnapManagerAsksTheSceneCache)
{
    SnapManager* manager = c.snapManager();
    ASSERT_NE(manager, nullptr);
    manager->addSnapSource(shown.cache());
    // A start value different from the query, which shows that the point is written even though
    // the call returns false.
    point_d out(-1, -1);
    EXPECT_FALSE(manager->snap({SnapQuery{point_d(12, 7), point_d(0, 0)}}, &out));
    EXPECT_EQ(out, point_d(12, 7));
    manager->removeSnapSource(shown.cache());
}

TEST_F(ShownView, ZoomToBoundsFitsAndCentres)
{
    // Showing the 1000 x 500 scene fitted it already; fit again from elsewhere.
    c.setScale(3);
    c.setOffset(point_d(40, 40));
    c.zoomToBounds(bounds_d(0, 0, 1000, 500));
    // The width decides: 800 / 1000 is less than 600 / 500. At 0.7 the scene is 700 pixels wide,
    // which leaves 50 free on each side.
    EXPECT_DOUBLE_EQ(c.scale(), 0.7);
    const point_d centre = c.transform().map(point_d(500, 250));
    EXPECT_NEAR(centre.x, 400, 1e-9);
    EXPECT_NEAR(centre.y, 300, 1e-9);

    // Rectangles without area are ignored.
    c.zoomToBounds(bounds_d(0, 0, 0, 100));
    EXPECT_DOUBLE_EQ(c.scale(), 0.7);
}

TEST_F(ShownView, LinearScaleAboutAPointKeepsItsViewPosition)
{
    // A point away from the middle of the scene, so that scaling about the centre instead would
    // move it on screen.
    const point_d p(700, 100);
    const point_d before = c.transform().map(p);
    c.setLinearScale(1.5, p);
    EXPECT_DOUBLE_EQ(c.scale(), 2.25);
    const point_d after = c.transform().map(p);
    EXPECT_NEAR(after.x, before.x, 1e-9);
    EXPECT_NEAR(after.y, before.y, 1e-9);
}

TEST_F(ShownView, AnOffsetFarOutsideIsClampedButAnnouncedAsRequested)
{
    c.setScale(1.0);
    QSignalSpy offsets(&c, &ViewportController::offsetWasSet);
    // The scene is 1000 x 500 at scale 1, so the limits are 500 + 390 = 890 and 250 + 290 = 540.
    // The signal carries the request, and the clamped value has to be read from offset().
    c.setOffset(point_d(1e6, -1e6));
    ASSERT_EQ(offsets.count(), 1);
    EXPECT_EQ(offsets.first().first().value<point_d>(), point_d(1e6, -1e6));
    // Margins 390 and 290 around 1000 x 500, centred on zero.
    EXPECT_EQ(c.offset(), point_d(890, -540));

    // The current offset again: nothing.
    offsets.clear();
    c.setOffset(c.offset());
    EXPECT_EQ(offsets.count(), 0);
}

TEST_F(ShownView, VisibleSceneBoundsAndCentres)
{
    // After the reset one pixel is one scene unit and the scene centre (500, 250) is in the middle
    // of the view. Half the view size to each side gives x from 100 to 900 and y from -50 to 550.
    c.reset();
    EXPECT_EQ(c.center(), point_i(400, 300));
    EXPECT_EQ(c.sceneCenter(), point_d(500, 250));
    EXPECT_EQ(c.visibleSceneBounds(), bounds_d(100, -50, 900, 550));
    EXPECT_EQ(c.sceneOffset(), point_i(0, 0));
}

TEST_F(ShownView, LayersSeeTheSceneThroughTheirTransform)
{
    auto* sceneLayer = new ViewportLayer("krel.test.scene_space");
    sceneLayer->setCoordinateSpace(ViewportLayer::SceneSpace);
    auto* viewLayer = new ViewportLayer("krel.test.view_space");
    c.addLayer(sceneLayer, ViewportController::AboveCategory);
    c.addLayer(viewLayer, ViewportController::AboveCategory);
    // Fitted at 0.7: the 1000 x 500 scene covers 700 x 350 pixels about
    // the centre.
    EXPECT_EQ(sceneLayer->boundsInViewport(), bounds_i(50, 125, 750, 475));
    EXPECT_EQ(viewLayer->boundsInViewport(), bounds_i(0, 0, 800, 600));
    // The left and top edges belong to the layer: column 50 is inside, 49 is not.
    EXPECT_TRUE(sceneLayer->contains(point_i(50, 125)));
    EXPECT_FALSE(sceneLayer->contains(point_i(49, 125)));
    const bounds_d visible = c.visibleSceneBounds();
    // A layer in view space reports its visible bounds in scene units, with the fractions cut off
    // towards zero.
    EXPECT_EQ(viewLayer->visibleBounds(), bounds_i(int(visible.x1), int(visible.y1), int(visible.x2), int(visible.y2)));
    EXPECT_EQ(sceneLayer->sceneBounds(), bounds_d(0, 0, 1000, 500));
    EXPECT_EQ(sceneLayer->rootSceneBounds(), bounds_d(0, 0, 1000, 500));
    EXPECT_EQ(sceneLayer->scene(), &shown.scene);
    EXPECT_DOUBLE_EQ(sceneLayer->scale(), 0.7);
}

TEST(ViewUnits, LengthsAreLabelledInTheViewportUnit)
{
    ViewportController c(nullptr);
    c.setUnit(Pixel);
    c.setDpi(72);
    // Whole values are written without decimals, others with three.
    EXPECT_EQ(c.convertAndLabel(12.0), QStringLiteral("12 px"));
    EXPECT_EQ(c.convertAndLabel(12.5), QStringLiteral("12.500 px"));
    EXPECT_EQ(c.convertAndLabel(0.0), QStringLiteral("0 px"));

    // Angle units are not lengths.
    QSignalSpy units(&c, &ViewportController::unitChanged);
    // The degree is refused and the pixel is already set, so neither call sends a signal.
    c.setUnit(Degree);
    c.setUnit(Pixel);
    EXPECT_EQ(units.count(), 0);
    c.setUnit(Inch);
    EXPECT_EQ(units.count(), 1);
    // At 72 dots per inch, 144 pixels are 2 inches.
    EXPECT_EQ(c.convertAndLabel(144.0), QStringLiteral("2 in"));
}

TEST(ViewUnits, APositiveDpiIsAlwaysAnnounced)
{
    ViewportController c(nullptr);
    QSignalSpy dpis(&c, &ViewportController::dpiChanged);
    c.setDpi(72);
    c.setDpi(72);
    EXPECT_EQ(dpis.count(), 2);
    // The two positive calls above were announced although the value was the same. Of these two
    // zero calls one more signal comes, which makes 3.
    c.setDpi(0);
    c.setDpi(0);
    EXPECT_EQ(dpis.count(), 3);
}

TEST(ViewDisplay, ColourSpaceIsolationAndChannelAnnounceOnlyChanges)
{
    ViewportController c(nullptr);
    QSignalSpy spaces(&c, &ViewportController::colorSpaceChanged);
    // sRGB is what a new controller already has, so setting it is no change. The same goes for the
    // hiding mode and channel 1 below.
    c.setColorSpace(QColorSpace(QColorSpace::SRgb));
    EXPECT_EQ(spaces.count(), 0);
    c.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
    EXPECT_EQ(spaces.count(), 1);
    QSignalSpy isolation(&c, &ViewportController::isolationModeSet);
    c.setIsolationMode(IsolationHide);
    c.setIsolationMode(IsolationDim);
    EXPECT_EQ(isolation.count(), 1);
    QSignalSpy channels(&c, &ViewportController::channelChanged);
    c.setSceneChannel(1);
    c.setSceneChannel(4);
    EXPECT_EQ(channels.count(), 1);
    EXPECT_EQ(c.sceneChannel(), 4u);
}

TEST(ViewSelectionSettings, PaintRadiusIsClampedAndAnnouncedOnEveryChange)
{
    ViewportController c(nullptr);
    QSignalSpy radii(&c, &ViewportController::paintSelectionRadiusChanged);
    c.setPaintSelectionRadius(0);
    EXPECT_EQ(c.paintSelectionRadius(), 1);
    c.setPaintSelectionRadius(800);
    EXPECT_EQ(c.paintSelectionRadius(), 500);
    c.setPaintSelectionRadius(800);
    // The third call leaves the radius at 500 and is announced all the same. The signal carries
    // the clamped value and not the 800 asked for.
    ASSERT_EQ(radii.count(), 3);
    EXPECT_EQ(radii.last().first().toUInt(), 500u);
}

// Offers one vertical line at x = 100 within 20 units.
class VerticalLine : public SnapSource
{
public:
    void snap(const point_d p, QVector<SnapResult>& results, ViewportController*) override
    {
        // A distance of exactly 20 still gets the line. The query at 90.4 used below is 9.6 away,
        // the one at 500.4 far outside.
        if (std::fabs(p.x - 100) > 20)
            return;
        SnapResult r;
        r.kind = SnapResult::LineKind;
        r.point = point_d(100, p.y);
        r.distance = std::fabs(p.x - 100);
        r.angle = 90;
        results.append(r);
    }
};

TEST(ViewSnapping, PixelSnappingAloneRoundsHalvesAwayFromZero)
{
    ViewportController c(nullptr);
    point_d out;
    EXPECT_FALSE(c.snap(point_d(2.5, -2.5), &out));
    EXPECT_EQ(out, point_d(2.5, -2.5));
    c.setPixelSnapEnabled(true);
    EXPECT_TRUE(c.snap(point_d(2.5, -2.5), &out));
    EXPECT_EQ(out, point_d(3, -3));
    // This overload returns the point itself and does not tell whether anything snapped.
    EXPECT_EQ(c.snap(point_d(2.5, -2.5)), point_d(3, -3));
}

TEST(ViewSnapping, AnEmptyQueryListWithSnappingOffLeavesTheOutputAlone)
{
    ViewportController c(nullptr);
    // Pixel snapping has no point to round in an empty list, so switching it on must not change
    // the answer.
    for (bool pixel : {false, true}) {
        c.setPixelSnapEnabled(pixel);
        point_d out(7, 7);
        EXPECT_FALSE(c.snap(QVector<SnapQuery>(), &out));
        EXPECT_EQ(out, point_d(7, 7));
    }
    // Snapping on: the manager's rule, the same answer.
    c.setIsSnapEnabled(true);
    point_d out(7, 7);
    EXPECT_FALSE(c.snap(QVector<SnapQuery>(), &out));
    EXPECT_EQ(out, point_d(7, 7));
}

TEST(ViewSnapping, SnappingOnGoesThroughTheManager)
{
    ViewportController c(nullptr);
    VerticalLine line;
    c.snapManager()->addSnapSource(&line);
    point_d out;
    EXPECT_FALSE(c.snap(point_d(90.4, 3.6), &out)) << "snapping is off";
    c.setIsSnapEnabled(true);
    EXPECT_TRUE(c.snap(point_d(90.4, 3.6), &out));
    EXPECT_EQ(out, point_d(100, 3.6));
    EXPECT_EQ(c.snap(point_d(500.4, 3.6)), point_d(500.4, 3.6));
    c.setPixelSnapEnabled(true);
    // Snapping to the line comes first and rounding second: x becomes 100 from the line, and y
    // goes from 3.6 to 4. Where no line is near, rounding alone turns 500.4 into 500.
    EXPECT_EQ(c.snap(point_d(90.4, 3.6)), point_d(100, 4));
    EXPECT_EQ(c.snap(point_d(500.4, 3.6)), point_d(500, 4));
    QVector<SnapQuery> queries{SnapQuery{point_d(95, 1.2), point_d(10, 0)}};
    // The line moves x from 95 to 100, the offset of 10 takes it to 90, and rounding brings y from
    // 1.2 to 1.
    EXPECT_TRUE(c.snap(queries, &out));
    EXPECT_EQ(out, point_d(90, 1));

    QSignalSpy cleared(c.snapManager(), &SnapManager::snapCleared);
    c.clearSnap();
    EXPECT_EQ(cleared.count(), 1);
    c.setIsSnapEnabled(false);
    // With snapping off the call does not reach the manager's signal, so the count stays at 1.
    c.clearSnap();
    EXPECT_EQ(cleared.count(), 1);
}

} // namespace view_state_test
} // namespace krel
