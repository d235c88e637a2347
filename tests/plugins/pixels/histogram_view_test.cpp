// The histogram view driven with the mouse as a person drags its markers.

#include "pixels_fixture.h"

#include "plugins/pixels/nodes/histogram_node.h"
#include "plugins/pixels/nodes/histogram_parameter.h"
#include "plugins/pixels/nodes/histogram_parameter_view.h"

#include "studio/evaluation/node_cache.h"
#include "studio/widgets/screenshot_compare.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace krel::test {
namespace histogram_view_test {

using namespace krel::pixels;

// Creates a histogram node and its parameter view, sends mouse events to the view, and checks what
// the view shows and what it writes back to the node. ViewOnNode supplies both on a fixed 266 by
// 120 widget, so that pixel positions in the tests stand for known levels. Its drag goes through
// hover, press, move and release in that order, and nodeData reads the outcome from the node
// rather than from the view. The reference picture test builds its own view instead, on a node
// that has already run in a graph.
struct ViewOnNode {
    ViewOnNode()
    {
        ensurePixelKinds();
        node.reset(Node::makeKind(HistogramNode::IdType, true));
        // The cast is unchecked, so it relies on the node answering this parameter id with a
        // HistogramParameterView.
        view.reset(static_cast<HistogramParameterView*>(
            node->createParameterView(HistogramNode::HistogramParameterId, SheetTarget, node.get(), 0)));
        view->resize(266, 120);
        view->show();
        (void)QTest::qWaitForWindowExposed(view.get());
        // A move to where the pointer already is reaches no widget: an
        // earlier test may have left it on the spot this one moves to first.
        QTest::mouseMove(view.get(), QPoint(0, 0));
    }
    HistogramData nodeData() const
    {
        return HistogramParameter::toHistogram(node->parameterValue(HistogramNode::HistogramParameterId));
    }
    // A drag from one marker's tab to x, the way a person does it.
    void drag(int fromX, int toX)
    {
        // With the plot ending at row 99 this is row 109, in the 20 rows left below the plot,
        // where the tabs react to the mouse.
        const int y = view->plotRect().bottom() + 10;
        QTest::mouseMove(view.get(), QPoint(fromX, y));
        EXPECT_NE(view->hoveredMarker(), int(HistogramParameterView::NoMarker)) << fromX;
        QTest::mousePress(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(fromX, y));
        EXPECT_NE(view->draggedMarker(), int(HistogramParameterView::NoMarker)) << fromX;
        // A move with the button held, as the platform delivers it.
        QMouseEvent move(QEvent::MouseMove, QPointF(toX, y), view->mapToGlobal(QPoint(toX, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns after the view has handled the move, so the release below finds the
        // marker already at toX.
        QApplication::sendEvent(view.get(), &move);
        QTest::mouseRelease(view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(toX, y));
    }
    // Declared before the view so that it is destroyed after it: the view was created with a
    // pointer to this node.
    std::unique_ptr<Node> node;
    std::unique_ptr<HistogramParameterView> view;
};

TEST(HistogramParameterView, DraggingTheMarkersSetsTheLevels)
{
    ViewOnNode v;
    EXPECT_EQ(v.view->minimumHeight(), 100);
    // Both corners are inclusive, so the plot is 256 pixels wide and a level sits at x = 5 + 256 *
    // level. Level 1.0 is therefore at 261, one pixel past the right edge.
    EXPECT_EQ(v.view->plotRect(), QRect(QPoint(5, 0), QPoint(260, 99)));
    // The white point to the middle.
    v.drag(261, 133);
    // (133 - 5) / 256 is exactly 0.5; the separate max parameter holds the same level as a
    // percentage.
    EXPECT_DOUBLE_EQ(v.nodeData().max, 0.5);
    EXPECT_DOUBLE_EQ(v.node->parameterValue(HistogramNode::MaxParameter).toDouble(), 50.0);
    EXPECT_EQ(v.view->draggedMarker(), int(HistogramParameterView::NoMarker));
    // The black point past it pushes it along.
    v.drag(5, 197);
    // (197 - 5) / 256 is 0.75, beyond the white point's 0.5, so both ends finish on the same level
    // instead of crossing.
    EXPECT_DOUBLE_EQ(v.nodeData().min, 0.75);
    EXPECT_DOUBLE_EQ(v.nodeData().max, 0.75);
    EXPECT_DOUBLE_EQ(v.node->parameterValue(HistogramNode::MinParameter).toDouble(), 75.0);
}

TEST(HistogramParameterView, HoverIsCyanAndLeavingClearsIt)
{
    ViewOnNode v;
    const int y = v.view->plotRect().bottom() + 10;
    QTest::mouseMove(v.view.get(), QPoint(133, y));
    EXPECT_EQ(v.view->hoveredMarker(), int(HistogramParameterView::MidPoint));
    // Renders the widget afresh and counts exact matches, so a pixel where cyan is blended with
    // another colour does not count.
    const auto countCyan = [&v] {
        const QImage image = v.view->grab().toImage();
        int n = 0;
        for (int yy = 0; yy < image.height(); ++yy)
            for (int xx = 0; xx < image.width(); ++xx)
                n += QColor(image.pixel(xx, yy)) == QColor(Qt::cyan);
        return n;
    };
    EXPECT_GT(countCyan(), 0);
    QEvent leave(QEvent::Leave);
    // The event goes straight to the view while the pointer stays where it was, so the hover has
    // to be cleared by the leave itself.
    QApplication::sendEvent(v.view.get(), &leave);
    EXPECT_EQ(v.view->hoveredMarker(), int(HistogramParameterView::NoMarker));
    EXPECT_EQ(countCyan(), 0);
}

TEST(HistogramParameterView, ValuesArrivingMidDragWait)
{
    ViewOnNode v;
    const int y = v.view->plotRect().bottom() + 10;
    QTest::mouseMove(v.view.get(), QPoint(261, y));
    QTest::mousePress(v.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(261, y));
    HistogramData other;
    other.bins = QVector<qint32>(256, 3);
    other.max = 0.25;
    v.view->valueDidUpdate(QVariant::fromValue(other));
    // Neither the new limit nor the new bins get through while the button is down; the update is
    // held off as a whole.
    EXPECT_DOUBLE_EQ(v.view->data().max, 1.0);
    EXPECT_TRUE(v.view->data().bins.isEmpty());
    // Released where it was pressed, so the drag itself moves no level and the 0.25 below can come
    // from the update alone.
    QTest::mouseRelease(v.view.get(), Qt::LeftButton, Qt::NoModifier, QPoint(261, y));
    v.view->valueDidUpdate(QVariant::fromValue(other));
    EXPECT_DOUBLE_EQ(v.view->data().max, 0.25);
    EXPECT_EQ(v.view->data().bins.size(), 256);
}

TEST(HistogramParameterView, GreyRampPictureMatchesTheReference)
{
    // A horizontal ramp from black to white: uneven counts, every bin used.
    auto* ramp = new Raster(300, 20, Gray8, Color());
    // 300 columns share 256 greys, so each grey fills one or two columns and its bin counts 20 or
    // 40 pixels. Column 0 gives 0 and column 299 gives 255. Rows are stepped by scanWidth, which
    // may be larger than the width.
    for (unsigned y = 0; y < ramp->height(); ++y)
        for (unsigned x = 0; x < ramp->width(); ++x)
            ramp->pixelData()[std::size_t(y) * ramp->scanWidth() + x] = std::uint8_t(x * 255 / 299);
    PixelGraph g(HistogramNode::IdType, ramp);
    ASSERT_TRUE(g.run());
    NodeCache* cache = g.cache->cacheForNode(g.node, false);
    ASSERT_TRUE(cache);
    const HistogramData counted = HistogramParameter::toHistogram(cache->value(HistogramNode::HistogramParameterId));
    ASSERT_EQ(counted.bins.size(), 256);
    // The counts are read from the cache after the run and set on the node before the view is
    // created, which is how the view comes to show them.
    g.set(HistogramNode::HistogramParameterId, QVariant::fromValue(counted));

    std::unique_ptr<HistogramParameterView> view(static_cast<HistogramParameterView*>(
        g.node->createParameterView(HistogramNode::HistogramParameterId, SheetTarget, g.node, 3)));
    view->resize(300, 120);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    EXPECT_EQ(view->data().bins, counted.bins);
    // The mid point's tab: half-way along the 290 pixels of the plot.
    QTest::mouseMove(view.get(), QPoint(150, view->plotRect().bottom() + 10));
    // The reference shows this tab hovered, so a missed hover stops the test here rather than
    // appearing as a picture mismatch.
    ASSERT_EQ(view->hoveredMarker(), int(HistogramParameterView::MidPoint));
    EXPECT_TRUE(matchesReference(view.get(), QStringLiteral("histogram_grey_ramp_mid_hovered")));
}

} // namespace histogram_view_test
} // namespace krel::test
