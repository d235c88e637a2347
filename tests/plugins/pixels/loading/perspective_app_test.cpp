// The perspective deform as a user of the program meets it: its append
// command on raster and vector layers and without a cache, undone byte for
// byte, its record read back byte for byte, and its handles dragged with
// the mouse on the viewport panel's canvas.

#include "tests/studio/command_manager/command_fixture.h"
#include "tests/support/log_capture.h"
#include "support/event_loop.h"

#include "studio/commands/command.h"
#include "studio/gui/krel_core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/gizmo_layer.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/node_gizmo_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/raster/raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QDir>
#include <QMouseEvent>
#include <QTest>

#include <memory>
#include <optional>

namespace krel::test {
namespace perspective_app_test {

// Names the kind under test wherever the tests ask the registry for its record, command or node,
// and finds the appended node in the scene.
const QByteArray kPerspective = QByteArrayLiteral("krel.plugin.node.raster.perspective_deform");

PluginFactory* registry()
{
    return PluginFactory::installed();
}

// Checks the variant's type before casting its raw data. A parameter that holds no point gives
// (-1e9, -1e9), which fails the comparison in the calling test instead of reading the wrong type.
point_d pointOf(const Node* node, unsigned int id)
{
    const QVariant v = node->parameterValue(id);
    return v.userType() == qMetaTypeId<point_d>() ? *static_cast<const point_d*>(v.constData()) : point_d(-1e9, -1e9);
}

class PerspectiveApp : public CommandTest
{
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // Shared by both fixtures here, since PerspectiveHandles calls this setup too: whichever
        // test comes first in the process loads the folder.
        static const bool loaded = [] {
            registry()->loadPluginsFromFolder(QDir(QStringLiteral(KREL_TEST_EXTENSIONS_DIR)));
            return true;
        }();
        (void)loaded;
    }
    // The content node evaluated, so that its data reaches the new node.
    void waitForContent(Layer* layer)
    {
        Node* content = Layer::getRenderNode(layer, 0);
        // Settles on every turn, because evaluation moves on only while events are handled, and
        // asks for the cache afresh each time since it may not exist at first.
        EXPECT_TRUE(spinUntil([&] {
            settle();
            NodeCache* c = cacheOf(content);
            // A cache in a pass is its job's to write: read it once the
            // pass has ended.
            if (!c || c->isDirty() || c->isInPass())
                return false;
            // The data comes as an untyped pointer, so the type number has to pick the cast: 1 is
            // read as a Raster, 2 as a Graphic. Empty bounds count as not ready.
            const int type = c->defaultOutputDataType();
            const void* data = c->defaultOutputData();
            if (type == 1)
                return data && static_cast<const Raster*>(data)->bounds().isValid();
            if (type == 2)
                return data && static_cast<const Graphic*>(data)->boundsWithStroke().isValid();
            // Any other output type is never ready, so the wait runs out and the expectation
            // fails.
            return false;
        }));
    }
    // Builds the layer by hand around a 100 by 100 raster, which is where the tests get their
    // expected bounds of (0, 0) to (100, 100). The node joins the scene before the layer takes it
    // as render node.
    Layer* rasterLayer(const QString& name)
    {
        auto* raster = new Raster(100, 100, RGBA8, Color(0.2, 0.4, 0.6, 1.0, Color::RGB));
        auto* node = new StaticRasterNode(raster);
        node->init();
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        return layer;
    }
    // The same steps as for the raster layer, but the content puts out a Graphic, so the command
    // has to take its other way of finding bounds.
    Layer* vectorLayer(const QString& name)
    {
        auto* graphic = new Graphic();
        GraphicBuilder b(graphic);
        b.drawRect(30, 20, 60, 40, 1, 0.0);
        b.endGraphic();
        auto* node = new StaticVirudiNode(graphic);
        node->init();
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        return layer;
    }
    // Returns the first match, which is enough because each test appends once to a fresh scene.
    // Null means nothing was added, and one test relies on that.
    Node* perspectiveNode()
    {
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kPerspective)
                return node;
        return nullptr;
    }
    // Gives no value when the registry makes no command. An empty optional equals no result, so
    // the caller's comparison with Acted or Stopped fails as well. A gtest ASSERT would not
    // compile here, as it needs a function that returns void.
    std::optional<Command::Result> append()
    {
        std::unique_ptr<Command> command(registry()->createCommand(nullptr, kPerspective));
        EXPECT_TRUE(command);
        if (!command)
            return std::nullopt;
        EXPECT_EQ(int(command->enableMode()), 7);
        CommandContext context;
        context.takeServices();
        context.selection = core::selection();
        return command->execute(context);
    }
    // Parameters 2 and 3 hold two opposite corners of the source rectangle, 4 to 7 the target
    // corners in order around it. For bounds (20, 30) to (50, 50), 4 is (20, 30), 5 is (50, 30), 6
    // is (50, 50) and 7 is (20, 50).
    void expectQuad(const Node* node, const bounds_d& b)
    {
        EXPECT_EQ(pointOf(node, 2), point_d(b.x1, b.y1));
        EXPECT_EQ(pointOf(node, 3), point_d(b.x2, b.y2));
        EXPECT_EQ(pointOf(node, 4), point_d(b.x1, b.y1));
        EXPECT_EQ(pointOf(node, 5), point_d(b.x2, b.y1));
        EXPECT_EQ(pointOf(node, 6), point_d(b.x2, b.y2));
        EXPECT_EQ(pointOf(node, 7), point_d(b.x1, b.y2));
    }
};

TEST_F(PerspectiveApp, TheRecordCarriesItsOwnCommandAndTitle)
{
    const NodeInformation info = registry()->infoForNode(kPerspective);
    ASSERT_EQ(info.id, kPerspective);
    // The record names no command id but carries a factory, and the command that comes out of it
    // bears the node's own id, as checked below.
    EXPECT_TRUE(info.commandId.isEmpty());
    EXPECT_TRUE(bool(info.commandFactory));
    EXPECT_EQ(info.title, QStringLiteral("Perspective"));
    EXPECT_EQ(info.categories, (QVector<QByteArray> {QByteArray("krel.core.node_category.raster"),
                                                     QByteArray("krel.core.node_category.deformer")}));
    std::unique_ptr<Command> command(registry()->createCommand(nullptr, kPerspective));
    ASSERT_TRUE(command);
    EXPECT_EQ(command->id(), kPerspective);

    std::unique_ptr<Node> node(registry()->createNode(kPerspective, true));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->parameterData(9, Parameter::NameRole).toString(), QStringLiteral("Fit to bounds"));
    // Both numbers are exact in binary, so the point can be compared for equality after the trip
    // through the stream.
    node->setParameterValue(4, QVariant::fromValue(point_d(-3.25, 7.5)));
    QByteArray written;
    {
        QDataStream out(&written, QIODevice::WriteOnly);
        out << node.get();
    }
    Node* read = nullptr;
    QDataStream in(written);
    in >> read;
    std::unique_ptr<Node> owned(read);
    ASSERT_TRUE(read);
    EXPECT_EQ(pointOf(read, 4), point_d(-3.25, 7.5));
    QByteArray again;
    {
        QDataStream out(&again, QIODevice::WriteOnly);
        out << read;
    }
    EXPECT_EQ(again, written);
}

TEST_F(PerspectiveApp, OnARasterLayerTheDefaultConnectionSeedsTheCornersAndUndoRestoresTheRecord)
{
    openScene();
    Layer* layer = rasterLayer(QStringLiteral("Pixels"));
    m_scene->sortForDependencies();
    select({layer});
    settle();
    // The append reads the content's bounds to seed the corners, so the content has to be
    // evaluated first.
    waitForContent(layer);
    const QByteArray before = beforeRecord();
    EXPECT_EQ(append(), Command::Acted);
    settle();
    Node* made = perspectiveNode();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->layer(), layer);
    expectQuad(made, bounds_d(0, 0, 100, 100));
    // Last, because the round trip undoes the append and the node may not be there afterwards.
    expectRoundTrip(before, record());
}

TEST_F(PerspectiveApp, FitToBoundsTakesTheNodesGlobalBoundsAndLeavesTheCorners)
{
    openScene();
    Layer* layer = rasterLayer(QStringLiteral("Pixels"));
    m_scene->sortForDependencies();
    select({layer});
    settle();
    waitForContent(layer);
    ASSERT_EQ(append(), Command::Acted);
    Node* made = perspectiveNode();
    ASSERT_TRUE(made);
    // Moves one source point and one target corner off their seeded places, (0, 0) and (100, 100).
    // The fit may then overwrite the first but has to leave the second.
    made->setParameterValue(2, QVariant::fromValue(point_d(7, 8)));
    made->setParameterValue(6, QVariant::fromValue(point_d(140, 120)));
    // The node's cache is its place in the scene's cache, there once the
    // scene's cache has taken the new node in.
    ASSERT_TRUE(spinUntil([&] { return cacheOf(made) != nullptr; }));
    auto* cache = dynamic_cast<SceneNodeCache*>(cacheOf(made));
    ASSERT_TRUE(cache);
    settle();
    // Copied before the fit is triggered, since setting a parameter can make the cache work its
    // bounds out anew.
    const bounds_d global = cache->globalBounds(1);
    // Setting this parameter acts like a button: it writes parameters 2 and 3 from the node's
    // bounds.
    made->setParameterValue(9, true);
    // Whether the cache has bounds by now is not settled by the setup, so either outcome is
    // accepted, each with its own expected values.
    if (global.isValid()) {
        EXPECT_EQ(pointOf(made, 2), point_d(global.x1, global.y1));
        EXPECT_EQ(pointOf(made, 3), point_d(global.x2, global.y2));
    } else {
        // No bounds to fit to: nothing changes.
        EXPECT_EQ(pointOf(made, 2), point_d(7, 8));
        // Parameter 3 was not touched above, so it still has the value seeded from the 100 by 100
        // raster.
        EXPECT_EQ(pointOf(made, 3), point_d(100, 100));
    }
    EXPECT_EQ(pointOf(made, 6), point_d(140, 120));
}

TEST_F(PerspectiveApp, APixelSelectionInPixelModeNarrowsTheCornersToItsBounds)
{
    openScene();
    Layer* layer = rasterLayer(QStringLiteral("Pixels"));
    m_scene->sortForDependencies();
    auto* selected = new Raster(30, 20, Gray8, Color(1.0, 1.0, 1.0, 1.0, Color::RGB));
    // A 30 by 20 mask placed at (20, 30) covers (20, 30) to (50, 50), well inside the layer, so
    // corners taken from the whole layer would not pass.
    selected->position = point_d(20, 30);
    m_scene->setPixelSelection(selected);
    ASSERT_TRUE(m_scene->hasPixelSelection());
    // The mode belongs to the shared selection manager and would carry over into later tests. It
    // is put back before the next assert, which could leave the test early.
    const Component mode = core::selection()->selectionMode();
    core::selection()->setSelectionMode(Component(64));
    select({layer});
    settle();
    waitForContent(layer);
    EXPECT_EQ(append(), Command::Acted);
    settle();
    core::selection()->setSelectionMode(mode);
    Node* made = perspectiveNode();
    ASSERT_TRUE(made);
    expectQuad(made, bounds_d(20, 30, 50, 50));
}

TEST_F(PerspectiveApp, OnAVectorLayerTheGraphicsBoundsWithStrokeSeedTheCorners)
{
    openScene();
    Layer* layer = vectorLayer(QStringLiteral("Shape"));
    m_scene->sortForDependencies();
    select({layer});
    settle();
    waitForContent(layer);
    NodeCache* contentCache = cacheOf(Layer::getRenderNode(layer, 0));
    ASSERT_TRUE(contentCache);
    ASSERT_EQ(contentCache->defaultOutputDataType(), 2);
    const auto* graphic = static_cast<const Graphic*>(contentCache->defaultOutputData());
    ASSERT_TRUE(graphic);
    // A copy, taken before the append: the cached graphic may be replaced by a later evaluation,
    // and the stroke makes its bounds differ from the drawn rectangle's.
    const bounds_d expected = graphic->boundsWithStroke();
    ASSERT_TRUE(expected.isValid());
    const QByteArray before = beforeRecord();
    EXPECT_EQ(append(), Command::Acted);
    settle();
    Node* made = perspectiveNode();
    ASSERT_TRUE(made);
    expectQuad(made, expected);
    expectRoundTrip(before, record());
}

TEST_F(PerspectiveApp, WithoutACacheTheCommandLogsAndAddsNothing)
{
    openScene();
    settle();
    // A node outside every shown graph has no cache.
    auto* stray = new StaticRasterNode(new Raster(10, 10, RGBA8, Color()));
    stray->init();
    // The node never enters a scene, so the test has to free it.
    std::unique_ptr<Node> owned(stray);
    core::selection()->setSelection({stray}, SelectionReplace);
    const QByteArray before = record();
    const int undos = undoSize();
    // Capturing starts just before the append, so that messages from the setup cannot satisfy the
    // check.
    LogCapture log;
    EXPECT_EQ(append(), Command::Stopped);
    EXPECT_TRUE(log.contains(QStringLiteral("No cache"))) << log.messages().join('\n').toStdString();
    settle();
    EXPECT_EQ(perspectiveNode(), nullptr);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undoSize(), undos);
    // The selection holds a bare pointer to the stray node, so it is cleared before the owner
    // above frees the node at the end of the test.
    core::selection()->clearSelection();
}

// ---- handles on the canvas ---------------------------------------------

class PerspectiveHandles : public PerspectiveApp
{
protected:
    // Builds on the append tested above, then opens a viewport panel and finds the layer that
    // draws the handles. The order matters: the node must exist before it can be selected, and the
    // selection must settle before its handles can be found. A failed assert here makes gtest skip
    // the test's body.
    void SetUp() override
    {
        PerspectiveApp::SetUp();
        openScene();
        Layer* layer = rasterLayer(QStringLiteral("Pixels"));
        m_scene->sortForDependencies();
        select({layer});
        settle();
        waitForContent(layer);
        ASSERT_EQ(append(), Command::Acted);
        settle();
        node = perspectiveNode();
        ASSERT_TRUE(node);

        panel = registry()->createPanel(QByteArrayLiteral("krel.panel.viewport"));
        ASSERT_TRUE(panel);
        panel->init();
        show(panel, QSize(800, 600));
        settle();
        canvas = panel->panelWidget();
        ASSERT_TRUE(canvas);
        // Looks under the canvas first and falls back on the program's active viewport, for a
        // controller that is not a child of the canvas.
        controller = canvas->findChild<ViewportController*>();
        if (!controller && core().gui())
            controller = core().gui()->activeViewport();
        ASSERT_TRUE(controller);
        ASSERT_TRUE(controller->cache());
        // The append selected the node before the panel was up: select it
        // again, as a click in the layers would, for the panel to see it.
        core::selection()->clearSelection();
        settle();
        core::selection()->setSelection({node}, SelectionReplace);
        controller->setGizmoLayerIsVisible(true);
        settle();
        waitClean();
        gizmos = dynamic_cast<GizmoLayer*>(controller->findLayerByType(NodeGizmoLayer::LayerId));
        ASSERT_TRUE(gizmos);
        ASSERT_TRUE(gizmos->isEnabled());
    }
    // Drops the selected node before the base fixture takes the scene down.
    void TearDown() override
    {
        core::selection()->clearSelection();
        PerspectiveApp::TearDown();
    }
    // Lets the evaluation finish so that the handles show the values.
    void waitClean()
    {
        // A clean cache alone is not enough, since a started timer may be about to begin another
        // pass. So the timer, the running evaluation and the node's own cache all have to be at
        // rest. The local controller hides the viewport controller of the same name.
        EXPECT_TRUE(spinUntil([this] {
            CacheController* controller = core::controller();
            NodeCache* c = cacheOf(node);
            return controller && !controller->evaluationTimer()->isActive() && !controller->isEvaluating() && c &&
                   !c->isDirty() && !c->isInPass();
        }));
        settle();
    }
    // Mouse positions here are whole pixels, so the mapped point is rounded and can be up to half
    // a pixel off on each axis. The drag tests therefore map the pixel back instead of expecting
    // the point they asked for.
    QPoint onCanvas(const point_d& p) const
    {
        const point_d v = gizmos->gizmoLayerTransform().map(p);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }
    // Counts only gizmos that are shown at the moment; hidden ones stay in the layer's list. The
    // cast also accepts types derived from G.
    template <class G>
    QList<G*> visible() const
    {
        QList<G*> found;
        for (ToolGizmo* g : gizmos->gizmos())
            if (auto* typed = dynamic_cast<G*>(g); typed && g->visible())
                found.append(typed);
        return found;
    }
    // Moves the real cursor as well, so that code asking for the cursor's position agrees with the
    // event. As Qt has it, a move names no button of its own and carries the held ones in the
    // buttons argument.
    void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
    {
        QCursor::setPos(canvas->mapToGlobal(at));
        QMouseEvent e(type, QPointF(at), QPointF(canvas->mapToGlobal(at)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(canvas, &e);
    }
    // Goes through the midpoint so that the drag arrives in two moves, which gives the undo test
    // something to merge. The release passes no buttons, because that argument tells the state
    // after the event.
    void drag(QPoint from, QPoint to)
    {
        mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
        const QPoint mid = (from + to) / 2;
        mouse(QEvent::MouseMove, mid, Qt::LeftButton);
        mouse(QEvent::MouseMove, to, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
        settle();
        waitClean();
    }

    // Set during setup and borrowed throughout: the scene, the panel and the program keep these
    // objects, and nothing in the fixture deletes them.
    Node* node = nullptr;
    Panel* panel = nullptr;
    QWidget* canvas = nullptr;
    ViewportController* controller = nullptr;
    GizmoLayer* gizmos = nullptr;
};

TEST_F(PerspectiveHandles, TheModeChoosesTheHandlesShown)
{
    // Target mode: four corners, four edge handles and the quad's outline.
    EXPECT_EQ(visible<PointGizmo>().size(), 4);
    EXPECT_EQ(visible<RectangleGizmo>().size(), 4);
    ASSERT_EQ(visible<PolygonGizmo>().size(), 1);

    // Parameter 8 switches the mode. With 0 the quad's handles give way to two points and a
    // rectangle over the source area, here (0, 0) to (100, 100).
    node->setParameterValue(8, 0);
    waitClean();
    EXPECT_EQ(visible<PointGizmo>().size(), 2);
    ASSERT_EQ(visible<RectangleGizmo>().size(), 1);
    EXPECT_EQ(visible<RectangleGizmo>().first()->rect(), bounds_d(0, 0, 100, 100));
    EXPECT_TRUE(visible<PolygonGizmo>().isEmpty());
}

TEST_F(PerspectiveHandles, DraggingTheTopEdgeMovesAAndBOnlyInOneUndoStep)
{
    // The edge handle between A (0, 0) and B (100, 0) sits at (50, 0).
    RectangleGizmo* top = nullptr;
    for (RectangleGizmo* g : visible<RectangleGizmo>())
        if (g->position() == point_d(50, 0))
            top = g;
    ASSERT_TRUE(top);
    // Canvas pixels per unit of the node's space. One pixel is 1 / scale units, so at a scale of 2
    // the check on dx below allows half a unit for rounding.
    const double scale = gizmos->gizmoLayerTransform().scale();
    ASSERT_GT(scale, 0.0);
    const QByteArray before = record();
    const int undos = undoSize();

    const QPoint from = onCanvas(point_d(50, 0));
    const QPoint to = onCanvas(point_d(50 + 5, 0));
    drag(from, to);
    // The pointer's last position, back in the node's space, less the
    // handle's: what the drag moved both corners by.
    const point_d last = gizmos->gizmoLayerTransform().inverted().map(point_d(to.x(), to.y()));
    const double dx = last.x - 50.0;
    // Not simply 0: the target pixel was rounded, so mapping it back can leave a small vertical
    // shift, and both corners have to share it.
    const double dy = last.y;
    EXPECT_NEAR(dx, 5.0, 1.0 / scale + 1e-9);
    EXPECT_NEAR(pointOf(node, 4).x, dx, 1e-6);
    EXPECT_NEAR(pointOf(node, 4).y, dy, 1e-6);
    EXPECT_NEAR(pointOf(node, 5).x, 100.0 + dx, 1e-6);
    EXPECT_NEAR(pointOf(node, 5).y, dy, 1e-6);
    // The two lower corners are compared exactly, as the drag must not write to them at all.
    EXPECT_EQ(pointOf(node, 6), point_d(100, 100));
    EXPECT_EQ(pointOf(node, 7), point_d(0, 100));
    // The press, both moves and the release together may add just one entry, so that the single
    // undo below brings back the whole record.
    EXPECT_EQ(undoSize(), undos + 1);
    EXPECT_NE(record(), before);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

TEST_F(PerspectiveHandles, DraggingACornerMovesThatCornerToThePointer)
{
    // The handle of parameter 6 starts at (100, 100), the seeded corner. After the drag it should
    // be near (130, 120), off by the pixel rounding only.
    const QPoint from = onCanvas(point_d(100, 100));
    const QPoint to = onCanvas(point_d(130, 120));
    drag(from, to);
    // Inverts the transform that placed the pointer, so the expected point holds only if the drag
    // leaves the view as it was.
    const trans_affine back = gizmos->gizmoLayerTransform().inverted();
    const point_d expected = back.map(point_d(to.x(), to.y()));
    EXPECT_NEAR(pointOf(node, 6).x, expected.x, 1e-6);
    EXPECT_NEAR(pointOf(node, 6).y, expected.y, 1e-6);
    EXPECT_EQ(pointOf(node, 4), point_d(0, 0));
}

} // namespace perspective_app_test
} // namespace krel::test
