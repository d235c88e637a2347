/*
 * Tests the background, grid, scene frame, guide and snap layers through the pixels they paint and
 * the snap candidates they give, together with the byte form of guides. LayerView ties a scene to
 * a controller, and the snap tests either question a layer directly or go through the controller's
 * snap manager, which joins candidates into one point. Painting bypasses the controller:
 * paintLayer draws into a transparent image under a transform chosen by the test. Layer settings
 * are changed by parameter number, and capture distances are given in view pixels, so they shrink
 * in scene units as the scale grows. Guide drags are built from single mouse events placed with
 * the controller's transform.
 */
#include "viewport_test_support.h"

#include "studio/document/viewport_guide.h"
#include "studio/parameters/event_code.h"
#include "studio/viewport/background_layer.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/scene_frame_layer.h"
#include "studio/viewport/snap_layer.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_feedback.h"

#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

namespace krel {
namespace backdrop_layers_test {

// A controller showing a scene at scale 1, its centre on the view's.
struct LayerView
{
    // The view's size and the scene are set before scale and offset, and the transform is updated
    // last so that it takes in all of them. With the default sizes the view matches the scene, so
    // scene and view coordinates agree.
    explicit LayerView(double sceneWidth = 1920, double sceneHeight = 1080, int viewWidth = 1920,
                       int viewHeight = 1080)
        : shown(sceneWidth, sceneHeight)
    {
        test::followViewTransform(c);
        test::resizeViewport(c, viewWidth, viewHeight);
        c.setCache(shown.cache(), GraphAddress());
        c.setScale(1.0);
        c.setOffset(point_d(0, 0));
        test::updateViewTransform(c);
    }
    template <class L>
    L* add()
    {
        // The layer is initialised before it joins the controller, so its parameters are ready
        // when the viewport first uses it.
        auto* layer = new L();
        layer->init();
        c.addLayer(layer, ViewportController::AboveCategory);
        return layer;
    }
    // Asks one source alone, without the manager, so a test sees the raw candidates and their
    // order.
    QVector<SnapResult> ask(SnapSource* source, const point_d& p)
    {
        QVector<SnapResult> results;
        source->snap(p, results, &c);
        return results;
    }

    // Declared before the controller, so it is built first and destroyed last. The controller
    // holds this scene's cache and must not outlive it.
    test::ShownScene shown;
    ViewportController c{nullptr};
};

// The image starts fully transparent, so an alpha above 0 later means that the layer painted
// there.
QImage blankImage(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The painter and the row accessor share the same pixels, so the result is in the image whichever
// of the two a layer draws with. The bounds passed on cover the whole image, leaving nothing out
// of the repaint.
void paintLayer(ViewportLayer* layer, QImage& image, const trans_affine& t)
{
    QPainter painter(&image);
    row_accessor<unsigned char> rows(image.bits(), unsigned(image.width()), unsigned(image.height()),
                                     image.bytesPerLine());
    layer->paint(&painter, rows, t, bounds_d(0, 0, image.width(), image.height()));
}

// ---- Background --------------------------------------------------------

TEST(BackgroundLayer, CheckerboardTileHasTwoSquaresOfColourBAndOddSizesKeepTheEdgeInA)
{
    BackgroundLayer layer;
    layer.init();
    const QColor a(200, 200, 200);
    const QColor b(Qt::white);
    QImage tile = layer.tile().toImage();
    ASSERT_EQ(tile.size(), QSize(40, 40));
    // The default tile has squares of 20 pixels. Colour B lies on the diagonal, at 0 to 19 and 20
    // to 39 in both directions, and colour A fills the other two.
    EXPECT_EQ(tile.pixelColor(0, 0), b);
    EXPECT_EQ(tile.pixelColor(19, 19), b);
    EXPECT_EQ(tile.pixelColor(20, 20), b);
    EXPECT_EQ(tile.pixelColor(39, 39), b);
    EXPECT_EQ(tile.pixelColor(20, 0), a);
    EXPECT_EQ(tile.pixelColor(0, 39), a);

    // Parameter 3 is the tile size. Half of 41 is cut to 20, so the squares of B end at pixel 39
    // and the last row and column, at 40, stay in A.
    ASSERT_TRUE(layer.setParameterValue(3, 41));
    tile = layer.tile().toImage();
    ASSERT_EQ(tile.size(), QSize(41, 41));
    for (int i = 0; i < 41; ++i) {
        EXPECT_EQ(tile.pixelColor(40, i), a) << i;
        EXPECT_EQ(tile.pixelColor(i, 40), a) << i;
    }
    EXPECT_EQ(tile.pixelColor(39, 39), b);

    // With parameter 0 at 1 the pattern gives way to plain colour A, also where B was before.
    ASSERT_TRUE(layer.setParameterValue(0, 1));
    tile = layer.tile().toImage();
    for (const QPoint& p : {QPoint(0, 0), QPoint(25, 25), QPoint(40, 40)})
        EXPECT_EQ(tile.pixelColor(p), a);
}

TEST(BackgroundLayer, TheSceneIsFilledInWholePixelsWithATileCornerAtItsTopLeft)
{
    LayerView view(1000, 500);
    auto* layer = view.add<BackgroundLayer>();
    // The scene lands on x 10.4 to 110.2 and y 20.6 to 220.9. Only pixels wholly inside are
    // filled: the near edges round up to 11 and 21, the far ones down to 110 and 220, which are
    // themselves left out.
    const trans_affine t(99.8 / 1000, 0, 0, 200.3 / 500, 10.4, 20.6);
    QImage image = blankImage(200, 260);
    paintLayer(layer, image, t);
    const QColor a(200, 200, 200);
    const QColor b(Qt::white);
    EXPECT_EQ(image.pixelColor(11, 21), b) << "a tile corner";
    // One square of 20 to the right of the corner at (11, 21) the colour changes to A, and one
    // further down it is B again, so the pattern starts at the scene's corner and not at the
    // image's.
    EXPECT_EQ(image.pixelColor(31, 21), a);
    EXPECT_EQ(image.pixelColor(31, 41), b);
    EXPECT_NE(image.pixelColor(109, 219).alpha(), 0);
    // These four probes sit one pixel beyond the filled area, one on each side.
    EXPECT_EQ(image.pixelColor(10, 21).alpha(), 0);
    EXPECT_EQ(image.pixelColor(11, 20).alpha(), 0);
    EXPECT_EQ(image.pixelColor(110, 219).alpha(), 0);
    EXPECT_EQ(image.pixelColor(109, 220).alpha(), 0);
}

// ---- Grid --------------------------------------------------------------

struct GridCase
{
    point_d offset;
    double scale;
    point_d query;
    // How many candidates are expected. At 0 the test stops after the count, and the fields below
    // are not used.
    int count;
    double x;
    double distance;
    // The capture distance in scene units, which is 15 divided by the scale: 15 at scale 1 and 7.5
    // at scale 2.
    double tolerance;
};

class GridSnapping : public ::testing::TestWithParam<GridCase>
{
};

TEST_P(GridSnapping, OffersTheNearestLineWithinTheCaptureDistance)
{
    const GridCase g = GetParam();
    LayerView view(400, 300);
    auto* grid = view.add<GridLayer>();
    // Parameter 2 is the grid's offset, which moves its lines: an offset of 10 puts the line at 80
    // on 90.
    grid->setParameterValue(2, QVariant::fromValue(g.offset));
    view.c.setScale(g.scale);
    const QVector<SnapResult> r = view.ask(grid, g.query);
    ASSERT_EQ(r.size(), g.count);
    if (g.count == 0)
        return;
    EXPECT_EQ(r[0].kind, SnapResult::LineKind);
    EXPECT_DOUBLE_EQ(r[0].point.x, g.x);
    EXPECT_DOUBLE_EQ(r[0].point.y, g.query.y);
    EXPECT_DOUBLE_EQ(r[0].distance, g.distance);
    EXPECT_DOUBLE_EQ(r[0].angle, 90);
    EXPECT_DOUBLE_EQ(r[0].tolerance, g.tolerance);
    EXPECT_EQ(r[0].label, QStringLiteral("Grid"));
    EXPECT_EQ(r[0].reference, g.query);
}

// Lines lie 80 apart. The query's y of 50 is 30 from the nearest one, so a horizontal line never
// joins in and the count is 0 or 1. At scale 1, x 87 is 7 from 80 and caught, while 100 is 20
// away. At scale 2, 88 is missed because 8 exceeds 7.5.
INSTANTIATE_TEST_SUITE_P(Cases, GridSnapping,
                         ::testing::Values(GridCase{{0, 0}, 1, {87, 50}, 1, 80, 7, 15},
                                           GridCase{{0, 0}, 1, {100, 50}, 0, 0, 0, 0},
                                           GridCase{{0, 0}, 2, {83, 50}, 1, 80, 3, 7.5},
                                           GridCase{{0, 0}, 2, {88, 50}, 0, 0, 0, 0},
                                           GridCase{{10, 0}, 1, {93, 50}, 1, 90, 3, 15}));

TEST(GridLayer, TwoLinesMeetThroughTheManagerAndADisabledGridOffersNothing)
{
    LayerView view(400, 300);
    auto* grid = view.add<GridLayer>();
    // The point is 0.5 from the line at x 80 and 0.2 from the one at y 160, so both are offered,
    // the vertical one first.
    const QVector<SnapResult> r = view.ask(grid, point_d(79.5, 160.2));
    ASSERT_EQ(r.size(), 2);
    EXPECT_DOUBLE_EQ(r[0].angle, 90);
    EXPECT_DOUBLE_EQ(r[0].distance, 0.5);
    EXPECT_DOUBLE_EQ(r[1].angle, 0);
    // Compared with a margin because 160.2 has no exact binary form, unlike 79.5.
    EXPECT_NEAR(r[1].distance, 0.2, 1e-9);
    point_d out;
    // The manager crosses the two lines, so both coordinates snap at once.
    EXPECT_TRUE(view.c.snapManager()->snap(point_d(79.5, 160.2), &out));
    EXPECT_EQ(out, point_d(80, 160));

    grid->setEnabled(false);
    EXPECT_TRUE(view.ask(grid, point_d(79.5, 160.2)).isEmpty());
    // Removed from the viewport, it is no longer asked.
    grid->setEnabled(true);
    view.c.removeLayer(grid);
    EXPECT_FALSE(view.c.snapManager()->snap(point_d(79.5, 160.2), &out));
    // A removed layer belongs to the caller again, so the test deletes it.
    delete grid;
}

TEST(GridLayer, ACandidateOutsideTheVisibleSceneIsNotOffered)
{
    LayerView view(400, 300, 200, 200);
    auto* grid = view.add<GridLayer>();
    const bounds_i visible = grid->visibleBounds();
    ASSERT_TRUE(visible.isValid());
    EXPECT_EQ(view.ask(grid, point_d(163, 163)).size(), 2);
    // The point is 3 from the lines at 80000 in both directions, well within capture distance, so
    // only its place outside the visible part can rule it out.
    EXPECT_TRUE(view.ask(grid, point_d(1000 * 80 + 3, 1000 * 80 + 3)).isEmpty());
}

// Gives the painted columns of one row from left to right. Subtracting neighbours yields the line
// spacing only while a line covers a single column.
std::vector<int> inkedColumns(const QImage& image, int row)
{
    std::vector<int> xs;
    for (int x = 0; x < image.width(); ++x) {
        if (image.pixelColor(x, row).alpha() > 0)
            xs.push_back(x);
    }
    return xs;
}

TEST(GridLayer, TheDrawnSpacingFollowsTheZoom)
{
    // In scene units the spacing is 96 / 12 = 8, then 400 / 0.5 = 800, then 4000 / 0.05 = 80000.
    // The step is thus 80 times a power of ten, chosen so that lines neither crowd nor vanish.
    for (const auto& [scale, spacing] : {std::pair<double, int>{12, 96}, {0.5, 400}, {0.05, 4000}}) {
        LayerView view(400, 300);
        auto* grid = view.add<GridLayer>();
        view.c.setScale(scale);
        // The layer is painted with a transform of the same scale below, so the controller must
        // have taken the value unchanged for the two to agree.
        ASSERT_DOUBLE_EQ(view.c.scale(), scale);
        // Two spacings and a little more leave room for at least two lines.
        QImage image = blankImage(spacing * 2 + 10, 3);
        paintLayer(grid, image, trans_affine(scale, 0, 0, scale, 0, 0));
        // Row 1 is read because the horizontal line at scene y 0 lies along the top edge and would
        // ink a full row there.
        const std::vector<int> xs = inkedColumns(image, 1);
        ASSERT_GE(xs.size(), 2u) << scale;
        EXPECT_EQ(xs[1] - xs[0], spacing) << scale;
    }
}

// ---- Scene frame --------------------------------------------------------

TEST(SceneFrameLayer, EdgesAndCentreLinesSnapWithinTheCaptureDistance)
{
    LayerView view;
    auto* frame = view.add<SceneFrameLayer>();
    // The point is 3 from the left edge but 40 from the centre line at y 540, so a single
    // candidate is expected.
    QVector<SnapResult> r = view.ask(frame, point_d(3, 500));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].point, point_d(0, 500));
    EXPECT_DOUBLE_EQ(r[0].distance, 3);
    EXPECT_EQ(r[0].label, QStringLiteral("Frame"));

    point_d out;
    EXPECT_TRUE(view.c.snapManager()->snap(point_d(958, 541), &out));
    EXPECT_EQ(out, point_d(960, 540));
    // Near a corner the two edges are joined in the same way as the centre lines are above.
    EXPECT_TRUE(view.c.snapManager()->snap(point_d(1917, 2), &out));
    EXPECT_EQ(out, point_d(1920, 0));

    // Parameter 1 switches snapping to the edges and parameter 2 snapping to the centre lines.
    // They are turned off one after the other to show that neither affects the other.
    frame->setParameterValue(1, false);
    EXPECT_TRUE(view.ask(frame, point_d(3, 500)).isEmpty());
    EXPECT_EQ(view.ask(frame, point_d(958, 541)).size(), 2);
    frame->setParameterValue(2, false);
    EXPECT_TRUE(view.ask(frame, point_d(958, 541)).isEmpty());

    frame->setParameterValue(1, true);
    frame->setParameterValue(2, true);
    view.c.setScale(4);
    // The frame captures within 5 view pixels, which is 5 / 4 = 1.25 scene units at this scale. An
    // offset of 1.2 is just inside.
    r = view.ask(frame, point_d(960 - 1.2, 540));
    ASSERT_FALSE(r.isEmpty());
    EXPECT_DOUBLE_EQ(r[0].tolerance, 1.25);
}

TEST(SceneFrameLayer, TheFrameRunsOnePixelOutsideTheTopLeftAndTheAxesLeaveIt)
{
    LayerView view;
    auto* frame = view.add<SceneFrameLayer>();
    // Places the scene on x 100 to 500 and y 50 to 350. The axes, parameter 4, are off at first so
    // that they cannot add ink to the frame's pixels.
    const trans_affine t(400.0 / 1920, 0, 0, 300.0 / 1080, 100, 50);
    frame->setParameterValue(4, false);
    QImage image = blankImage(600, 400);
    paintLayer(frame, image, t);
    // A one-pixel pen along x = 99 and x = 500 covers half of the pixels
    // on either side.
    for (int x : {98, 99, 499, 500})
        EXPECT_GT(image.pixelColor(x, 200).alpha(), 0) << x;
    for (int x : {97, 101, 498, 501})
        EXPECT_EQ(image.pixelColor(x, 200).alpha(), 0) << x;
    for (int y : {48, 49, 349, 350})
        EXPECT_GT(image.pixelColor(300, y).alpha(), 0) << y;

    frame->setParameterValue(4, true);
    image = blankImage(600, 400);
    paintLayer(frame, image, t);
    // This pixel is above the frame on its left edge, where the red axis runs. The one read below
    // is to the left of the frame at its top edge, where the green axis runs.
    const QColor up = image.pixelColor(100, 20);
    EXPECT_GT(up.red(), 0);
    EXPECT_EQ(up.green(), 0);
    const QColor left = image.pixelColor(20, 50);
    EXPECT_GT(left.green(), 0);
    EXPECT_EQ(left.red(), 0);
    EXPECT_EQ(image.pixelColor(300, 200).alpha(), 0) << "nothing inside the frame";
}

// ---- Guides -------------------------------------------------------------

TEST(ViewportGuideRecord, IsTwentySixBytesAndAShortRecordGivesNoGuide)
{
    ViewportGuide guide(point_d(12.5, -3), 90);
    guide.setSnappable(true);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << &guide;
    }
    // Three doubles of 8 bytes and two flags of one byte make 26. Comparing the bytes themselves
    // pins the stored form, which a round trip alone would not.
    EXPECT_EQ(bytes.toHex(' '), QByteArray("40 56 80 00 00 00 00 00 40 29 00 00 00 00 00 00 c0 08 00 00 00 00 00 "
                                           "00 01 01"));
    QDataStream in(bytes);
    ViewportGuide* read = nullptr;
    in >> read;
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->position(), point_d(12.5, -3));
    EXPECT_EQ(read->angle(), 90);
    EXPECT_TRUE(read->visible());
    EXPECT_TRUE(read->snappable());
    delete read;

    QDataStream cut(bytes.left(25));
    // The pointer starts out not null, so a null afterwards shows that the failed read set it. It
    // points at a guide on the stack, so the reader must overwrite it without deleting.
    ViewportGuide* none = reinterpret_cast<ViewportGuide*>(&guide);
    cut >> none;
    EXPECT_EQ(none, nullptr);
}

TEST(ViewportGuideRecord, AListStopsAtTheFirstFailureAndACountBeyondTheBytesMakesNothing)
{
    ViewportGuide a(point_d(1, 2), 0);
    ViewportGuide b(point_d(3, 4), 90);
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        writeGuideList(out, {&a, &b});
    }
    // The list is a count of 4 bytes followed by the records.
    ASSERT_EQ(bytes.size(), 4 + 2 * 26);

    // The second record cut short: the bytes left cannot hold the count,
    // so the list fails before making any guide.
    QByteArray cut = bytes.left(4 + 26 + 10);
    QBuffer cutBuffer(&cut);
    cutBuffer.open(QIODevice::ReadOnly);
    QDataStream cutIn(&cutBuffer);
    std::vector<ViewportGuide*> read;
    EXPECT_FALSE(readGuideList(cutIn, read));
    EXPECT_NE(cutIn.status(), QDataStream::Ok);
    EXPECT_TRUE(read.empty());

    // A count far beyond the bytes present is refused before any guide
    // is made.
    QByteArray hostile;
    {
        QDataStream out(&hostile, QIODevice::WriteOnly);
        // The count is followed by one real record, so the refusal comes from comparing count and
        // bytes, not from an empty stream.
        out << quint32(0xFFFFFFFF);
        out << &a;
    }
    QDataStream hostileIn(hostile);
    std::vector<ViewportGuide*> none;
    EXPECT_FALSE(readGuideList(hostileIn, none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(hostileIn.status(), QDataStream::ReadCorruptData);

    QDataStream whole(bytes);
    std::vector<ViewportGuide*> both;
    ASSERT_TRUE(readGuideList(whole, both));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1]->position(), point_d(3, 4));
    EXPECT_EQ(both[1]->angle(), 90);
    // The guides that a successful read makes belong to the caller.
    for (ViewportGuide* g : both)
        delete g;
}

// A view with three guides, lying at y 100, at x 50 and along the diagonal through the origin.
// Tests query points near one of them and far from the others.
struct GuideView : LayerView
{
    GuideView() : LayerView(400, 300)
    {
        layer = add<GuideLayer>();
        for (ViewportGuide* g : {&horizontal, &vertical, &inclined}) {
            g->setSnappable(true);
            shown.scene.addGuide(g);
        }
    }
    // The scene holds plain pointers to these members, so they are taken out before they are
    // destroyed. A test may already have removed one by dragging, so removeGuide must accept a
    // guide that the scene no longer holds.
    ~GuideView()
    {
        for (ViewportGuide* g : {&horizontal, &vertical, &inclined})
            shown.scene.removeGuide(g);
    }
    ViewportGuide horizontal{point_d(0, 100), 0};
    ViewportGuide vertical{point_d(50, 0), 90};
    ViewportGuide inclined{point_d(0, 0), 45};
    GuideLayer* layer = nullptr;
};

TEST(GuideLayer, ANewLayerIsLockedAndHitsWithinTwoWholeSceneUnits)
{
    GuideView view;
    EXPECT_TRUE(view.layer->isLocked());
    // At scale 10 view y 1019 is scene y 101.9. x 3000 is scene x 300, far from the vertical and
    // inclined guides.
    view.layer->updateSceneTransform(trans_affine(10, 0, 0, 10, 0, 0), 10);
    EXPECT_EQ(view.layer->guideAt(point_i(3000, 1019)), nullptr);
    // Parameter 2 is the lock. The same point that gave nothing while locked now finds the guide.
    view.layer->setParameterValue(2, false);
    EXPECT_EQ(view.layer->guideAt(point_i(3000, 1019)), &view.horizontal) << "scene y 101.9";
    EXPECT_EQ(view.layer->guideAt(point_i(3000, 1020)), nullptr) << "scene y 102.0";
    // The scene position is cut to whole units before measuring: 98.9 becomes 98, which is 2 away
    // and misses, although the real distance is 1.1. On the other side 101.9 becomes 101 and hits.
    EXPECT_EQ(view.layer->guideAt(point_i(3000, 989)), nullptr) << "scene y 98.9";
    view.horizontal.setVisible(false);
    EXPECT_EQ(view.layer->guideAt(point_i(3000, 1005)), nullptr);
}

TEST(GuideLayer, SnapsToVisibleSnappableGuides)
{
    GuideView view;
    // The default capture distance of 5 view pixels is 2.5 scene units here, so 2.4 snaps and 2.6
    // does not.
    view.c.setScale(2);
    QVector<SnapResult> r = view.ask(view.layer, point_d(52.4, 10));
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].point, point_d(50, 10));
    EXPECT_NEAR(r[0].distance, 2.4, 1e-12);
    EXPECT_EQ(r[0].label, QStringLiteral("Guide"));
    EXPECT_TRUE(view.ask(view.layer, point_d(52.6, 10)).isEmpty());

    view.c.setScale(1);
    // Parameter 3 is the capture distance. The point (10, 0) is about 7.07 from the diagonal, out
    // of reach at 5 but within 10, and its foot on the guide is (5, 5).
    view.layer->setParameterValue(3, 10.0);
    r = view.ask(view.layer, point_d(10, 0));
    ASSERT_EQ(r.size(), 1);
    EXPECT_NEAR(r[0].point.x, 5, 1e-9);
    EXPECT_NEAR(r[0].point.y, 5, 1e-9);
    EXPECT_NEAR(r[0].distance, std::sqrt(50.0), 1e-9);
    EXPECT_DOUBLE_EQ(r[0].angle, 45);

    view.inclined.setSnappable(false);
    EXPECT_TRUE(view.ask(view.layer, point_d(10, 0)).isEmpty());
}

// Follows Qt's rule for buttons: a move names no button but lists the left one as held, and a
// release names the left one but lists none as held.
QMouseEvent mouseEvent(QEvent::Type type, const QPointF& p, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    return QMouseEvent(type, p, p, p, button, type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                       modifiers);
}

TEST(GuideLayer, AGuideDraggedOutOfTheViewAndReleasedIsRemoved)
{
    GuideView view;
    QStringList shown;
    int cleared = 0;
    // The callbacks capture locals of this test and are installed for the whole process, so they
    // are reset at the end. The checks in between do not stop the test, so the reset is reached.
    ViewportFeedback::install([&](const QStringList& t, const QStringList& v) { shown = t + v; }, [&] { ++cleared; });
    view.layer->setParameterValue(2, false);
    const point_d onGuide = view.c.transform().map(point_d(50, 40));
    QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, QPointF(onGuide.x, onGuide.y));
    ViewportMouseEvent p(&press, &view.c, onGuide);
    EXPECT_EQ(view.layer->mousePressEvent(&p), ViewportLayer::Taken);
    EXPECT_EQ(view.layer->activeGuide(), &view.vertical);
    // A held guide stops being snappable, otherwise it would attract its own drag.
    EXPECT_FALSE(view.vertical.snappable());

    const point_d inside = view.c.transform().map(point_d(70.2, 40));
    QMouseEvent move = mouseEvent(QEvent::MouseMove, QPointF(inside.x, inside.y));
    ViewportMouseEvent m(&move, &view.c, inside);
    view.layer->mouseMoveEvent(&m);
    EXPECT_NEAR(view.vertical.position().x, 70.2, 1e-9);
    EXPECT_EQ(shown.mid(0, 2), QStringList({"X:", "Y:"}));

    // With Alt held the drag turns the guide, one degree for one scene unit. The pointer has not
    // moved since the last event, so the 20.2 is counted from the press at x 50.
    QMouseEvent turn = mouseEvent(QEvent::MouseMove, QPointF(inside.x, inside.y), Qt::AltModifier);
    ViewportMouseEvent tm(&turn, &view.c, inside);
    view.layer->mouseMoveEvent(&tm);
    EXPECT_NEAR(view.vertical.angle(), 90 + 20.2, 1e-9);
    EXPECT_EQ(shown.first(), QStringLiteral("Angle:"));

    // Leaving the view hides the guide, and the release out there then removes it from the scene.
    QMouseEvent away = mouseEvent(QEvent::MouseMove, QPointF(-50, -50));
    ViewportMouseEvent a(&away, &view.c, point_d(-50, -50));
    view.layer->mouseMoveEvent(&a);
    EXPECT_FALSE(view.vertical.visible());
    QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, QPointF(-50, -50));
    ViewportMouseEvent r(&release, &view.c, point_d(-50, -50));
    EXPECT_EQ(view.layer->mouseReleaseEvent(&r), ViewportLayer::ReleaseMouse);
    EXPECT_FALSE(view.shown.scene.guides().contains(&view.vertical));
    EXPECT_EQ(view.layer->activeGuide(), nullptr);
    EXPECT_EQ(cleared, 1);
    ViewportFeedback::install(nullptr, nullptr);
}

TEST(GuideLayer, AGuideReleasedInsideStaysAndSnapsAgain)
{
    GuideView view;
    view.layer->setParameterValue(2, false);
    const point_d onGuide = view.c.transform().map(point_d(50, 40));
    QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, QPointF(onGuide.x, onGuide.y));
    ViewportMouseEvent p(&press, &view.c, onGuide);
    view.layer->mousePressEvent(&p);
    QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, QPointF(onGuide.x, onGuide.y));
    ViewportMouseEvent r(&release, &view.c, onGuide);
    view.layer->mouseReleaseEvent(&r);
    EXPECT_TRUE(view.shown.scene.guides().contains(&view.vertical));
    // The press turned snapping off for the guide, and the release must turn it back on.
    EXPECT_TRUE(view.vertical.snappable());
}

// ---- Snap layer -----------------------------------------------------------

class FixedLine : public SnapSource
{
public:
    void snap(const point_d p, QVector<SnapResult>& results, ViewportController*) override
    {
        SnapResult r;
        r.kind = SnapResult::LineKind;
        r.point = point_d(x, p.y);
        r.reference = p;
        r.angle = 90;
        r.distance = std::fabs(p.x - x);
        r.tolerance = 5;
        if (r.distance < 5)
            results.append(r);
    }
    double x = 300;
};

TEST(SnapLayer, EqualSnapsRepaintOnceAndAVerticalSnapDrawsItsLineAndMarker)
{
    // The recorder and the line are declared before the view and so outlive it, since the view's
    // layer and snap manager hold pointers to them.
    test::LayerEventRecorder recorder;
    FixedLine line;
    LayerView view(1920, 1080, 1920, 1080);
    auto* layer = view.add<SnapLayer>();
    line.x = 300;
    view.c.snapManager()->addSnapSource(&line);
    layer->addEventListener(&recorder, "recorder");
    point_d out;
    const point_d q = view.c.transform().inverted().map(point_d(302, 200));
    ASSERT_TRUE(view.c.snapManager()->snap(q, &out));
    // The second snap equals the first, so the layer keeps what it holds and asks for no further
    // redraw.
    ASSERT_TRUE(view.c.snapManager()->snap(q, &out));
    int redraws = 0;
    for (const auto& e : recorder.events)
        redraws += e.code == RedrawRequested;
    EXPECT_EQ(redraws, 1);
    ASSERT_EQ(layer->snaps().size(), 1);

    QImage image = blankImage(1920, 1080);
    paintLayer(layer, image, view.c.transform());
    const point_d v = view.c.transform().map(point_d(300, 0));
    // Scene and view coordinates agree in this setup, so the snapped line falls on pixel column
    // 300, which the checks below rely on.
    ASSERT_DOUBLE_EQ(v.x, 300.0);
    // Rows 10 and 1000 are far from the snap at y 200, which shows that the line runs along the
    // height of the view and not just around the marker.
    EXPECT_GT(image.pixelColor(300, 10).alpha(), 0);
    EXPECT_GT(image.pixelColor(300, 1000).alpha(), 0);
    EXPECT_EQ(image.pixelColor(310, 10).alpha(), 0);
    // The marker is small: the pixels touching the snap point diagonally are red, and one step
    // further out they are not.
    const QColor marker = image.pixelColor(299, 199);
    EXPECT_EQ(marker, QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(298, 198), QColor(Qt::red));

    recorder.events.clear();
    view.c.snapManager()->clearSnap();
    EXPECT_TRUE(layer->snaps().isEmpty());
    EXPECT_EQ(recorder.events.size(), 1u);
    recorder.events.clear();
    // Called directly, as the manager would, while the layer holds no snaps.
    layer->snapCleared();
    EXPECT_TRUE(recorder.events.empty()) << "nothing held, nothing to repaint";
    view.c.snapManager()->removeSnapSource(&line);
    layer->removeEventListener(&recorder);
}

} // namespace backdrop_layers_test
} // namespace krel
