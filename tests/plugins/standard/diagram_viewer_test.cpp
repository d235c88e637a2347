// The diagram viewer as a person meets it: wheel zoom, the grid, the lane
// header with its pin buttons, scrolling at the edges, and dropping node
// kinds and library items onto the canvas.

#include "tests/plugins/standard/diagram_viewer_fixture.h"
#include "tests/plugins/standard/library_panel_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/node_library_widget.h"
#include "studio/nodes/node_library_item.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace diagram_viewer_test {

// Sends wheel events to a fixed viewport point, so the zoom and scroll tests differ only in delta,
// modifiers and held buttons.
class ViewerZoomAndGrid : public DiagramViewerTest
{
protected:
    void wheel(int delta, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = Qt::NoButton)
    {
        const QPoint at(200, 150);
        QCursor::setPos(viewport()->mapToGlobal(at));
        // Qt reports an Alt-wheel on the horizontal axis.
        const QPoint angle = (modifiers & Qt::AltModifier) ? QPoint(delta, 0) : QPoint(0, delta);
        // The pixel delta is null and there is no scroll phase, as with an ordinary mouse wheel,
        // so the movement is carried by the angle delta alone. A delta of 120 is one notch.
        QWheelEvent event(QPointF(at), QPointF(viewport()->mapToGlobal(at)), QPoint(), angle, buttons, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &event);
    }
};

TEST_F(ViewerZoomAndGrid, AltWheelZoomsByHalfANotchWithinTheLimits)
{
    openDiagram(false);
    viewer();
    // Created after the viewer is open, so signals from opening it are not counted.
    QSignalSpy changed(m_viewer, &DiagramViewer::zoomChanged);
    m_viewer->zoom(3.0);
    // One notch adds 0.5, and 3.0 + 0.5 = 3.5 is held at the upper limit of 3.25. The transform is
    // checked too, because the stored value and the drawn scale must agree on both axes.
    wheel(120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 3.25);
    EXPECT_DOUBLE_EQ(m_viewer->transform().m11(), 3.25);
    EXPECT_DOUBLE_EQ(m_viewer->transform().m22(), 3.25);
    m_viewer->zoom(0.5);
    // Here 0.5 - 0.5 = 0 is raised to the lower limit of 0.25, so the scale never reaches zero.
    wheel(-120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 0.25);
    // Two direct zooms and two wheel turns each changed the value, which gives at least four
    // signals. More are allowed, and only the last value is fixed.
    ASSERT_GE(changed.count(), 4);
    EXPECT_DOUBLE_EQ(changed.last().at(0).toDouble(), 0.25);
    m_viewer->zoom(1.0);
    // Away from the limits the full half step shows: 1.0 becomes 1.5.
    wheel(120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 1.5);

    // While the left button is held the wheel does nothing at all, with or
    // without Alt.
    const int scroll = m_viewer->verticalScrollBar()->value();
    // Counting the signals as well catches a zoom that is announced again without changing its
    // value.
    const int emitted = changed.count();
    wheel(120, Qt::AltModifier, Qt::LeftButton);
    wheel(-120, Qt::NoModifier, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 1.5);
    EXPECT_EQ(m_viewer->verticalScrollBar()->value(), scroll);
    EXPECT_EQ(changed.count(), emitted);

    // A plain wheel scrolls and leaves the zoom.
    wheel(-120, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 1.5);
    EXPECT_NE(m_viewer->verticalScrollBar()->value(), scroll);
}

// A plain wheel over a block scrolls the canvas just as one over empty
// canvas does, and leaves the block where it is in the scene.
TEST_F(ViewerZoomAndGrid, APlainWheelOverABlockScrollsTheCanvas)
{
    openDiagram(false);
    Node* node = addAt(QStringLiteral("A"), QPoint(150, 120));
    viewer();
    Block* block = m_scene->findBlockForNode(node);
    ASSERT_NE(block, nullptr);
    const QPointF before = block->scenePos();
    QScrollBar* bar = m_viewer->verticalScrollBar();
    const int start = bar->value();
    const QPoint over = m_viewer->mapFromScene(block->sceneBoundingRect().center());
    // These two checks make sure the event really lands on the block. Without them the test could
    // pass by scrolling over empty canvas, which proves nothing about blocks.
    ASSERT_TRUE(m_viewer->viewport()->rect().contains(over));
    ASSERT_EQ(m_scene->topBlock(m_viewer->mapToScene(over)), block);
    QCursor::setPos(m_viewer->viewport()->mapToGlobal(over));
    QWheelEvent event(QPointF(over), QPointF(m_viewer->viewport()->mapToGlobal(over)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_viewer->viewport(), &event);
    // A negative delta turns the wheel towards the user, which moves the view down and so raises
    // the scroll bar's value.
    EXPECT_GT(bar->value(), start);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 1.0);
    EXPECT_EQ(block->scenePos(), before);
}

TEST_F(ViewerZoomAndGrid, WithoutAGraphTheMouseAndKeysDoNothingButTheWheelStillZooms)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(60, 30));
    viewer();
    // The graph is taken away after the viewer has shown it, so the test covers a viewer that
    // loses its graph. The project still owns the graph.
    m_scene->setGraph(nullptr);
    settle();
    // A drag that would draw a band draws none; a key is not even held.
    pressAt(QPoint(300, 300));
    moveTo(QPoint(400, 350));
    EXPECT_FALSE(m_viewer->tool()->rubberBandItem());
    releaseAt(QPoint(400, 350));
    QTest::keyPress(m_viewer, Qt::Key_Space);
    // The value -1 stands for no key held, so the press was dropped before the tool recorded it.
    EXPECT_EQ(m_viewer->tool()->heldKey(), -1);
    QTest::keyRelease(m_viewer, Qt::Key_Space);
    // Starting from a known 1.0, one notch must give 1.5, which shows that zooming does not depend
    // on a graph.
    m_viewer->zoom(1.0);
    wheel(120, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 1.5);
}

// A pinch cannot be synthesised; its zoom path scales the zoom it started at.
TEST_F(ViewerZoomAndGrid, APinchScalesTheZoomItStartedAtWithinTheLimits)
{
    openDiagram(false);
    viewer();
    m_viewer->zoom(2.0);
    // Fixes 2.0 as the base for every pinchTo that follows, until another pinch starts.
    m_viewer->startPinch();
    m_viewer->pinchTo(1.5);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 3.0);
    // The factor applies to the base and not to the current zoom: 2.0 * 0.5 = 1.0, where scaling
    // the current 3.0 would give 1.5.
    m_viewer->pinchTo(0.5);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 1.0);
    // The products 20 and 0.02 lie outside the range and are held at 3.25 and 0.25. Going from one
    // limit to the other also shows that a clamped value does not replace the base.
    m_viewer->pinchTo(10.0);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 3.25);
    m_viewer->pinchTo(0.01);
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 0.25);
}

TEST_F(ViewerZoomAndGrid, TheGridStaysFortyScreenPixelsApartAndStillAtEveryZoomAndScroll)
{
    openDiagram(false);
    viewer();
    const QColor background = m_viewer->backgroundColor();
    ASSERT_TRUE(background.isValid());
    EXPECT_EQ(background, QColor(QStringLiteral("#26272b")));
    const QColor grid(QStringLiteral("#34363c"));
    struct View
    {
        double zoom;
        QPoint scroll;
    };
    // The scrolls add up, because translateViewport moves from where the view already is. The
    // offsets that are not multiples of 40 would shift a grid tied to the scene, while one tied to
    // the screen stays in place.
    const View views[] = {{1.0, {0, 0}}, {0.25, {0, 0}}, {3.25, {0, 0}}, {1.0, {37, 23}}, {3.25, {-113, 71}}};
    for (const View& v : views) {
        SCOPED_TRACE(testing::Message() << "zoom " << v.zoom << " scroll " << v.scroll.x() << "," << v.scroll.y());
        m_viewer->zoom(v.zoom);
        m_viewer->translateViewport(v.scroll);
        const QImage image = viewport()->grab().toImage();
        // Lines run through every 40th column and row, from 20 on.
        for (int k = 0; k < 5; ++k) {
            // Gives 20, 60, 100, 140 and 180, all well inside the 600 by 400 viewport.
            const int line = 20 + 40 * k;
            // Columns are sampled along row 7 and rows along column 7. Neither is a grid line, so
            // a sample shows just the line it is meant to test.
            EXPECT_EQ(image.pixelColor(line, 7), grid) << "column " << line;
            EXPECT_EQ(image.pixelColor(7, line), grid) << "row " << line;
            // Background on both sides of a column shows the line is one pixel wide at every zoom.
            // The row check looks 20 pixels on, halfway to the next line.
            EXPECT_EQ(image.pixelColor(line + 1, 7), background);
            EXPECT_EQ(image.pixelColor(line - 1, 7), background);
            EXPECT_EQ(image.pixelColor(7, line + 20), background);
        }
    }
}

// Starts each test with a scene graph whose two layers, holding one node each, are already laid
// out as lanes side by side. Tests name lanes by their layer and look them up again on each use.
class ViewerLanes : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(true);
        first = addLayer(QStringLiteral("First"), {QStringLiteral("A")});
        second = addLayer(QStringLiteral("Second"), {QStringLiteral("B")});
        showLayers({first, second});
    }
    LayerLane* lane(Layer* layer) { return m_scene->laneForLayer(layer); }
    QPoint pinPoint(Layer* layer)
    {
        const int left = viewPointOf(lane(layer)->sceneBoundingRect().topLeft()).x();
        // The x follows the lane as it scrolls, but the y is a plain viewport coordinate, because
        // the header stays at the top of the view wherever the canvas is scrolled.
        return QPoint(left + 15, 12);
    }
    Layer* first = nullptr;
    Layer* second = nullptr;
};

TEST_F(ViewerLanes, APressOnAPinButtonTogglesThePinAndNeverReachesTheTool)
{
    LayerLane* target = lane(second);
    ASSERT_TRUE(target);
    Node* a = nodeNamed(first, QStringLiteral("A"));
    core::selection()->setSelection(a, SelectionReplace);
    const QPoint pin = pinPoint(second);
    // The hover comes first so that the second lane is the active one before the button goes down,
    // as it would be with a real hand.
    moveTo(pin);
    ASSERT_EQ(m_viewer->activeLane(), target);
    clickAt(pin);
    EXPECT_TRUE(target->isPinned());
    // A press on empty canvas reaching the tool would clear the selection.
    EXPECT_EQ(selectedNodes(), QList<Node*> {a});
    // The tool remembers no lane as pressed, so the press was taken before it got there, which the
    // unchanged selection alone would not prove.
    EXPECT_EQ(m_viewer->tool()->pressLane(), nullptr);
    clickAt(pin);
    EXPECT_FALSE(target->isPinned());
    EXPECT_EQ(selectedNodes(), QList<Node*> {a});
    EXPECT_FALSE(lane(first)->isPinned());

    // Further down the same column the press is the tool's.
    clickAt(QPoint(pin.x(), 300));
    EXPECT_TRUE(selectedNodes().isEmpty());
}

TEST_F(ViewerLanes, HoveringAPinButtonShowsItsTipAndARedOutline)
{
    const QPoint pin = pinPoint(second);
    // This point is in the same lane but below the header, so the lane is active while its pin is
    // not hovered. The empty tip here makes the later one meaningful.
    moveTo(QPoint(pin.x() + 60, 200));
    EXPECT_EQ(m_viewer->activeLane(), lane(second));
    EXPECT_FALSE(m_viewer->pinHovered());
    EXPECT_TRUE(m_viewer->toolTip().isEmpty());

    moveTo(pin);
    EXPECT_TRUE(m_viewer->pinHovered());
    EXPECT_EQ(m_viewer->toolTip(), QStringLiteral("Pin Layer"));
    QImage image = viewport()->grab().toImage();
    // The lane's left edge is known in scene units, so it is paired with the scene y of the
    // viewport's top row and mapped back to give a pixel column.
    const int left = m_viewer->mapFromScene(QPointF(lane(second)->left(), m_viewer->mapToScene(QPoint(0, 0)).y())).x();
    // The outline's left edge, halfway down the header.
    const QColor edge = image.pixelColor(left, 15);
    EXPECT_GT(edge.red(), 200);
    EXPECT_LT(edge.green(), 60);
    // The header cell itself is black.
    const QColor cell = image.pixelColor(left + 60, 3);
    EXPECT_EQ(cell, QColor(Qt::black));

    // Leaving the button must also repaint the header: the same pixel that was strongly red has to
    // lose its red again.
    moveTo(QPoint(pin.x() + 60, 200));
    EXPECT_FALSE(m_viewer->pinHovered());
    EXPECT_TRUE(m_viewer->toolTip().isEmpty());
    image = viewport()->grab().toImage();
    EXPECT_LT(image.pixelColor(left, 15).red(), 100);
}

// Lanes whose headers the view cuts at either edge still draw their part
// of the header: the black cell, the name in it and the pin button.
TEST_F(ViewerLanes, HeadersCutByTheViewsEdgesAreStillDrawn)
{
    first->setName(QStringLiteral("WWWWWWWWWWWWWWWW"));
    second->setName(QStringLiteral("WWWWWWWWWWWWWWWW"));
    settle();
    QScrollBar* bar = m_viewer->horizontalScrollBar();
    // Both helpers measure at the moment they are called, so after a scroll they give the new
    // viewport positions.
    const auto leftOf = [this](Layer* l) { return viewPointOf(QPointF(lane(l)->left(), 0)).x(); };
    const auto rightOf = [this](Layer* l) { return viewPointOf(QPointF(lane(l)->left() + lane(l)->width(), 0)).x(); };
    // Counts light pixels in the top 20 rows between two columns. The range is clamped to the
    // image, since a cut lane begins or ends outside it. On a black header light pixels mean that
    // something was drawn on it.
    const auto lightIn = [](const QImage& image, int from, int to) {
        int light = 0;
        for (int x = std::max(0, from); x < std::min(image.width(), to); ++x)
            for (int y = 0; y < 20; ++y)
                light += image.pixelColor(x, y).lightness() > 128 ? 1 : 0;
        return light;
    };
    // The first lane's header cut by the left edge, a third of it in view.
    bar->setValue(bar->value() + leftOf(first) + (rightOf(first) - leftOf(first)) * 2 / 3);
    settle();
    // Confirms that the lane is really cut, since a scroll bar stops at its range and might not
    // reach the value asked for.
    ASSERT_LT(leftOf(first), 0);
    ASSERT_GT(rightOf(first), 20);
    QImage image = viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(2, 3), QColor(Qt::black));
    EXPECT_GT(lightIn(image, 0, rightOf(first)), 10) << "the name's letters show";

    // The second lane's header cut by the right edge, its pin in view.
    const int width = viewport()->width();
    // Places the lane's left edge 30 pixels before the right edge of the view. With a width of 600
    // and the edge at 200, the bar moves by 200 - 570 = -370. The pin's centre, 15 pixels into the
    // lane, is then visible.
    bar->setValue(bar->value() + leftOf(second) - (width - 30));
    settle();
    ASSERT_LT(leftOf(second), width);
    ASSERT_GT(rightOf(second), width);
    image = viewport()->grab().toImage();
    EXPECT_EQ(image.pixelColor(width - 3, 3), QColor(Qt::black));
    EXPECT_GT(lightIn(image, leftOf(second), width), 10) << "the pin button shows";
}

// Layers hidden wait in the list until it is next read; one shown again
// before that must come back once, at the end.
TEST_F(ViewerLanes, LayersHiddenAndShownAgainAreListedOnceInTheOrderShown)
{
    Layer* third = addLayer(QStringLiteral("Third"), {QStringLiteral("C")});
    // The first list is shown and the second hidden. With first gone, third joins behind second.
    m_scene->updateLayers({third}, {first});
    EXPECT_EQ(m_scene->shownLayers(), (QList<Layer*> {second, third}));
    // The list must not be read between these two calls. Reading it would settle the hiding, and
    // the case of a layer returning while it still waits to be removed would go untested.
    m_scene->updateLayers({}, {second});
    m_scene->updateLayers({second}, {});
    EXPECT_EQ(m_scene->shownLayers(), (QList<Layer*> {third, second}));
    // Shows and hides in one call, leaving just the layer that was hidden earliest.
    m_scene->updateLayers({first}, {second, third});
    EXPECT_EQ(m_scene->shownLayers(), QList<Layer*> {first});
    // After the layout the lanes and blocks must match the list: one lane, a block for the node of
    // the shown layer and none for a hidden one.
    layOut();
    EXPECT_EQ(m_scene->lanes().size(), 1);
    EXPECT_TRUE(m_scene->findBlockForNode(nodeNamed(first, QStringLiteral("A"))));
    EXPECT_FALSE(m_scene->findBlockForNode(nodeNamed(third, QStringLiteral("C"))));
}

TEST_F(ViewerLanes, HoldingTheButtonNearAnEdgeScrollsEveryFiftyMillisecondsUntilRelease)
{
    const int width = viewport()->width();
    QScrollBar* bar = m_viewer->horizontalScrollBar();
    const int start = bar->value();
    // Five pixels from the right edge lies inside the scrolling margin, and a height of 250 keeps
    // the press clear of the header.
    const QPoint nearRight(width - 5, 250);
    pressAt(nearRight);
    EXPECT_TRUE(m_viewer->isScrolling());
    EXPECT_EQ(m_viewer->scrollStep(), QPoint(30, 0));
    // Two ticks at least, however busy the machine.
    EXPECT_TRUE(spinUntil([&] { return bar->value() - start >= 60; }, 3000));
    const int moved = bar->value() - start;
    EXPECT_GE(moved, 60);
    // Each tick moves the bar by the whole step of 30, so any distance reached is a multiple of
    // it, however many ticks have passed.
    EXPECT_EQ(moved % 30, 0);
    releaseAt(nearRight);
    EXPECT_FALSE(m_viewer->isScrolling()) << "its timer is stopped";
    const int stopped = bar->value();
    // Lets pending events run, so a tick still on its way after the release would show up as a
    // changed value.
    settle();
    EXPECT_EQ(bar->value(), stopped);

    // Near the left edge it scrolls left; leaving the margin stops it.
    pressAt(QPoint(5, 250));
    // The step is a signed distance: the left margin gives -30 where the right one gave 30.
    EXPECT_EQ(m_viewer->scrollStep(), QPoint(-30, 0));
    EXPECT_TRUE(m_viewer->isScrolling());
    moveTo(QPoint(200, 250));
    EXPECT_FALSE(m_viewer->isScrolling());
    releaseAt(QPoint(200, 250));
}

// Places three blocks far apart, with b at the lower right and c at the far left, so centring on
// one, on two or on all of them gives clearly different views.
class ViewerCentring : public DiagramViewerTest
{
protected:
    void SetUp() override
    {
        DiagramViewerTest::SetUp();
        openDiagram(false);
        a = addAt(QStringLiteral("A"), QPoint(400, 300));
        b = addAt(QStringLiteral("B"), QPoint(1000, 900));
        c = addAt(QStringLiteral("C"), QPoint(-600, 100));
        viewer();
    }
    QPointF viewCentre() { return m_viewer->mapToScene(QPoint(viewport()->width() / 2, viewport()->height() / 2)); }
    QPointF centreOf(Node* node)
    {
        // The result is in scene coordinates because a block's position is its place in the scene,
        // to which the middle of its own rectangle is added. The block must exist, as it is not
        // checked.
        Block* block = m_scene->findBlockForNode(node);
        return block->pos() + block->boundingRect().center();
    }
    // Centring lands on the pixel grid: within a pixel and a half of the
    // point (a centre may fall between two pixels).
    static ::testing::AssertionResult near(QPointF actual, QPointF expected, double zoom = 1.0)
    {
        // The tolerance is one and a half screen pixels turned into scene units, so at zoom 0.5 it
        // grows to 3 units.
        const double slack = 1.5 / zoom;
        if (qAbs(actual.x() - expected.x()) <= slack && qAbs(actual.y() - expected.y()) <= slack)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "(" << actual.x() << ", " << actual.y() << ") instead of ("
                                             << expected.x() << ", " << expected.y() << ")";
    }
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
};

TEST_F(ViewerCentring, TheViewCentresOnTheSelectionOnAllBlocksOrOnTheOrigin)
{
    m_viewer->zoom(0.5);
    // Nothing selected: the scene origin.
    m_viewer->centerOnSelected();
    EXPECT_TRUE(near(viewCentre(), QPointF(0, 0), 0.5));
    // For two blocks of equal size the middle of their common rectangle is the mean of their
    // centres, which is what the next check uses.
    core::selection()->setSelection(QList<Node*> {a, b}, SelectionReplace);
    m_viewer->centerOnSelected();
    EXPECT_TRUE(near(viewCentre(), (centreOf(a) + centreOf(b)) / 2, 0.5));
    // All blocks, selected or not; the zoom stays.
    m_viewer->frameAll();
    // Blocks b and c hold the extremes on both axes, so a does not affect the result. From the
    // stored positions the middle is ((-600 + 1000) / 2, (100 + 900) / 2) = (200, 500), plus half
    // a block.
    const QPointF all((centreOf(c).x() + centreOf(b).x()) / 2, (centreOf(c).y() + centreOf(b).y()) / 2);
    EXPECT_TRUE(near(viewCentre(), all, 0.5));
    EXPECT_DOUBLE_EQ(m_viewer->zoomValue(), 0.5);
}

TEST_F(ViewerCentring, SelectedLanesMoveTheViewUpOrDownOnlyWhenTheSelectionLeavesTheMiddle)
{
    core::selection()->setSelection(a, SelectionReplace);
    m_viewer->centerOnSelected();
    // Shifted by 100 and 37 pixels the block is still well inside the view:
    // only the horizontal position changes.
    m_viewer->translateViewport(QPoint(100, 37));
    // Taken after the shift, because its y has to survive the call while its x returns to the
    // block.
    const QPointF shifted = viewCentre();
    m_viewer->centerOnSelectedLanes();
    EXPECT_TRUE(near(viewCentre(), QPointF(centreOf(a).x(), shifted.y())));
    // Far below the view, the view follows it both ways.
    m_viewer->translateViewport(QPoint(-40, 1000));
    m_viewer->centerOnSelectedLanes();
    EXPECT_TRUE(near(viewCentre(), centreOf(a)));
}

TEST_F(ViewerCentring, TheViewFollowsTheSelectionOnlyWhenAskedAndBothSwitchesAreOn)
{
    // Nothing connects the selection to the viewer: a selection change
    // alone leaves the view where it is.
    const QPointF start = viewCentre();
    core::selection()->setSelection(a, SelectionReplace);
    settle();
    EXPECT_TRUE(near(viewCentre(), start));
    // Guards the checks below: if the view already stood on a, staying and following would look
    // the same.
    ASSERT_FALSE(near(start, centreOf(a)));
    // Each switch is turned off in its own round while the other is on or still to be tested, and
    // the view moves only in the last round with both on.
    m_viewer->followSelection = false;
    m_viewer->autoCenter();
    EXPECT_TRUE(near(viewCentre(), start));
    m_viewer->followSelection = true;
    m_viewer->autoCenterEnabled = false;
    m_viewer->autoCenter();
    EXPECT_TRUE(near(viewCentre(), start));
    m_viewer->autoCenterEnabled = true;
    m_viewer->autoCenter();
    EXPECT_TRUE(near(viewCentre(), centreOf(a)));
}

TEST_F(ViewerCentring, TheScenesSelectRequestBecomesAReplacingSelection)
{
    QList<QPair<Node*, SelectionMode>> selected;
    QObject::connect(m_viewer, &DiagramViewer::nodeWasSelected,
                     [&selected](Node* node, SelectionMode mode) { selected.append({node, mode}); });
    // The scene only asks. The viewer must pass the request on as its own signal, exactly once,
    // and the fixture's connection then turns that into the selection checked at the end.
    emit m_scene->selectNode(b);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.first().first, b);
    EXPECT_EQ(selected.first().second, SelectionReplace);
    EXPECT_EQ(selectedNodes(), QList<Node*> {b});
}

TEST_F(ViewerCentring, KeysGoToTheToolAndNeverScrollTheView)
{
    const int x = m_viewer->horizontalScrollBar()->value();
    const int y = m_viewer->verticalScrollBar()->value();
    // Arrow and page keys scroll a QAbstractScrollArea by default, so unchanged bars show that the
    // view did not pass them on to its base class.
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown, Qt::Key_End}) {
        QTest::keyPress(m_viewer, key);
        EXPECT_EQ(m_viewer->tool()->heldKey(), int(key));
        QTest::keyRelease(m_viewer, key);
        EXPECT_EQ(m_viewer->tool()->heldKey(), -1);
    }
    EXPECT_EQ(m_viewer->horizontalScrollBar()->value(), x);
    EXPECT_EQ(m_viewer->verticalScrollBar()->value(), y);
}

// Builds drag payloads and sends the enter and drop events straight to the viewport, so no real
// drag has to run.
class ViewerDrops : public DiagramViewerTest
{
protected:
    // The count written is the number of ids unless one is given.
    static QByteArray nodeIdPayload(const QList<QByteArray>& ids, qint64 pid = QCoreApplication::applicationPid(),
                                    qint64 count = -1)
    {
        // The layout is a qint64 process id, a qint32 count and then the ids, each with a
        // four-byte length in front. Since -1 selects the real count, a test of a negative count
        // has to use another number.
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << pid << (count == -1 ? qint32(ids.size()) : qint32(count));
        for (const QByteArray& id : ids)
            out << id;
        return bytes;
    }
    bool drop(const QByteArray& format, const QByteArray& payload, QPoint at)
    {
        // The events keep only a pointer to this object. It may live on the stack because
        // sendEvent returns after the handlers have finished.
        QMimeData mime;
        mime.setData(QString::fromLatin1(format), payload);
        return drop(mime, at);
    }
    // Enter (which must accept) and drop; true when the drop was taken.
    bool drop(const QMimeData& mime, QPoint at)
    {
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Both events are ignored before sending, so an accepted state afterwards can come only
        // from the handlers.
        enter.ignore();
        QApplication::sendEvent(viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(viewport(), &event);
        settle();
        return event.isAccepted();
    }
};

TEST_F(ViewerDrops, NodeKindsDroppedOnAWireEachConnectInOrderAndAreSelected)
{
    openDiagram(false);
    // A has only an output and B only an input, so the single wire between them is the only one
    // the drop can land on.
    Node* a = addAt(QStringLiteral("A"), QPoint(60, 30), 0, 1);
    Node* b = addAt(QStringLiteral("B"), QPoint(60, 250), 1, 0);
    Port* aOut = a->dataOutputPorts().first();
    Port* bIn = b->dataInputPorts().first();
    ASSERT_TRUE(m_graph->connectPorts(aOut, bIn));
    viewer();
    ASSERT_EQ(m_scene->wires().size(), 1);
    const QPointF middle = m_scene->wires().first()->path().pointAtPercent(0.5);
    const QPoint at = viewPointOf(middle);
    // Taken after the wire is made and before the drop, so it is the exact state that one undo has
    // to restore.
    const QByteArray before = viewerGraphRecord(m_graph);
    const int steps = undo()->size();

    const QByteArray kind("krel.test.viewer_node");
    ASSERT_TRUE(drop(NodeLibraryWidget::NodeIdMime, nodeIdPayload({kind, kind, kind}), at));
    ASSERT_EQ(m_graph->nodeCount(), 5);
    // All three are selected, in the order they were added.
    const QList<Node*> added = selectedNodes();
    ASSERT_EQ(added.size(), 3);
    for (Node* n : added)
        EXPECT_TRUE(n != a && n != b && n->graph() == m_graph);
    // Mapped back from the whole pixel that was dropped on, since the wire's middle itself may lie
    // between pixels and would round differently.
    const QPointF p = m_viewer->mapToScene(at);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        Node* n = added.at(i);
        EXPECT_EQ(n->defaultInputPort()->connections(), QVector<Port*> {aOut});
        Block* block = m_scene->findBlockForNode(n);
        ASSERT_TRUE(block);
        EXPECT_TRUE(block->useCustomPosition());
        // Each block is centred on the drop horizontally and starts 15 units above it, with every
        // further one shifted by (6, 10). For a drop at (90, 150) and a width of 60 the positions
        // are (60, 135), (66, 145) and (72, 155).
        const QPoint expected(qRound(p.x()) - int(0.5 * block->boundingRect().width()) + 6 * i,
                              qRound(p.y()) - 15 + 10 * i);
        EXPECT_EQ(block->customPosition(), expected);
    }
    // The single-link input ends up fed by the last of them.
    EXPECT_EQ(bIn->connections(), QVector<Port*> {added.at(2)->defaultOutputPort()});

    // One step, and undoing it gives A -> B back as it was.
    EXPECT_EQ(undo()->size(), steps + 1);
    undo()->undo();
    settle();
    EXPECT_EQ(m_graph->nodeCount(), 2);
    EXPECT_EQ(bIn->connections(), QVector<Port*> {aOut});
    EXPECT_EQ(aOut->connections(), QVector<Port*> {bIn});
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
    // The wire item is checked apart from the record, because the scene has to redraw the link as
    // well as the graph restoring it.
    EXPECT_TRUE(m_scene->findWireForPort(aOut, bIn));
}

TEST_F(ViewerDrops, ForeignDamagedOrUnshownDropsAddNothing)
{
    openDiagram(false);
    addAt(QStringLiteral("A"), QPoint(60, 30));
    viewer();
    const QByteArray kind("krel.test.viewer_node");
    const QPoint at(300, 200);
    struct Case
    {
        const char* name;
        QByteArray payload;
    };
    // In the cut case the 20 bytes hold the process id (8), the count (4), the first length (4)
    // and just 4 characters of the first id, so reading fails inside that id.
    const Case cases[] = {
        {"another process", nodeIdPayload({kind}, QCoreApplication::applicationPid() + 1)},
        {"count beyond the bytes", nodeIdPayload({kind}, QCoreApplication::applicationPid(), 1000000)},
        {"negative count", nodeIdPayload({kind}, QCoreApplication::applicationPid(), -5)},
        {"cut short", nodeIdPayload({kind, kind}).left(20)},
        {"empty", QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(drop(NodeLibraryWidget::NodeIdMime, c.payload, at));
        // The count stays at the one node added above, so a refused payload leaves no partial
        // result behind.
        EXPECT_EQ(m_graph->nodeCount(), 1);
    }
    // A scene that shows no graph takes nothing.
    m_scene->setGraph(nullptr);
    EXPECT_FALSE(drop(NodeLibraryWidget::NodeIdMime, nodeIdPayload({kind}), at));
    EXPECT_EQ(m_graph->nodeCount(), 1);
    m_scene->setGraph(m_graph);
    // The same payload is taken once the graph is back, which shows that the refusal before came
    // from the missing graph and not from the bytes.
    EXPECT_TRUE(drop(NodeLibraryWidget::NodeIdMime, nodeIdPayload({kind}), at));
    EXPECT_EQ(m_graph->nodeCount(), 2);
}

TEST_F(ViewerDrops, LibraryItemsDroppedIntoALaneGoIntoItsLayer)
{
    openDiagram(true);
    Layer* first = addLayer(QStringLiteral("First"), {QStringLiteral("A")});
    Layer* second = addLayer(QStringLiteral("Second"), {QStringLiteral("B")});
    showLayers({first, second});
    Library* library = Project::current()->library();
    auto* node = new ViewerTestNode(0, 1);
    node->setName(QStringLiteral("Item"));
    LibraryItem* item = library->addItem(new NodeLibraryItem(node, NodeLibraryItem::TypeId, QStringLiteral("Item")),
                                         nullptr);
    LayerLane* lane = m_scene->laneForLayer(second);
    const QPoint at = viewPointOf(QPointF(lane->sceneBoundingRect().center().x(), 200));
    // Makes sure the point really lies in the second lane, since the layer that receives the node
    // depends on it.
    ASSERT_EQ(m_viewer->laneAtPoint(m_viewer->mapToScene(at)), lane);
    const int nodesBefore = m_graph->nodeCount();
    const int secondBefore = second->nodes().size();

    // A payload of another process adds nothing.
    QByteArray foreign = Library::writeItemPayload({item});
    {
        // ReadWrite keeps the existing bytes, and writing at the start replaces just the leading
        // process id. The rest stays a valid payload, so the sender is the only reason to refuse
        // it.
        QDataStream patch(&foreign, QIODevice::ReadWrite);
        patch << qint64(QCoreApplication::applicationPid() + 1);
    }
    EXPECT_FALSE(drop(LibraryItem::LibraryItemMime, foreign, at));
    EXPECT_EQ(m_graph->nodeCount(), nodesBefore);

    EXPECT_TRUE(drop(LibraryItem::LibraryItemMime, Library::writeItemPayload({item}), at));
    // The node must land in the lane's layer alone, so the first layer still holds its single
    // node.
    EXPECT_EQ(second->nodes().size(), secondBefore + 1);
    EXPECT_EQ(first->nodes().size(), 1);
}

TEST_F(ViewerDrops, DroppedFilesAreImportedIntoTheLibraryRoot)
{
    // The library panel's tests' reader, under its own id: registered once
    // in the shared registry whichever test comes first.
    static LibraryTestReader reader;
    // The factory is shared and keeps running after this test, so the reader handed to it is
    // static and stays alive.
    PluginFactory::current()->registerPluginIO(&reader);
    openDiagram(true);
    Layer* first = addLayer(QStringLiteral("First"), {QStringLiteral("A")});
    showLayers({first});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dropped.libtest"));
    {
        // The inner scope closes the file, so its content is on disk before the drop makes the
        // library read it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    FolderItem* root = Project::current()->library()->rootFolder();
    const int before = root->children().size();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    EXPECT_TRUE(drop(mime, QPoint(300, 200)));
    EXPECT_EQ(root->children().size(), before + 1);
    QStringList names;
    // The names are collected so that a failure can print what was imported instead. The expected
    // name is the file's without its extension.
    for (LibraryItem* child : root->children())
        names << child->name();
    EXPECT_TRUE(names.contains(QStringLiteral("dropped"))) << names.join(QStringLiteral(", ")).toStdString();
}

// Needs no fixture, since the reader is a static function that works on plain bytes.
TEST(ViewerNodeIdPayload, ReadsOnlyWholePayloadsOfThisProcess)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        // The second id is empty on purpose: it is a valid entry and must come back as one, so the
        // result has two ids.
        out << qint64(QCoreApplication::applicationPid()) << qint32(2) << QByteArray("a.b") << QByteArray();
    }
    QList<QByteArray> ids;
    ASSERT_TRUE(DiagramViewer::readNodeIdPayload(bytes, &ids));
    EXPECT_EQ(ids, (QList<QByteArray> {QByteArray("a.b"), QByteArray()}));
    // Tries each length from 0 to 22 of the 23 bytes (8 + 4 + 7 + 4). At 19 the first id is whole
    // but the count promises two, so even that is refused. The first round also shows that a
    // failure clears the ids left by the successful read.
    for (int cut = 0; cut < bytes.size(); ++cut) {
        EXPECT_FALSE(DiagramViewer::readNodeIdPayload(bytes.left(cut), &ids)) << cut;
        EXPECT_TRUE(ids.isEmpty());
    }
}

} // namespace diagram_viewer_test
} // namespace krel::test
