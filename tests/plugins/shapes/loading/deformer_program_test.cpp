// The deformers and the picking commands in the running program, tried as
// a new user would: the bend's ring, pivot and length handles and the
// perspective node's corner and edge handles dragged on the canvas, each
// drag one undo step; the boolean and path-deform commands picking a second
// vector layer, refusing raster picks and empty selections, one undo step
// whose undo and redo give the same project records.

#include "shapes_program_fixture.h"

#include "studio/commands/command_container.h"
#include "studio/graph/undo_group.h"
#include "studio/graph/undo_stack.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic_builder.h"

#include <QTest>

#include <cmath>
#include <memory>

namespace krel::test {
namespace deformer_program_test {

const QByteArray kBend = QByteArrayLiteral("krel.plugin.node.bend");
const QByteArray kPerspective = QByteArrayLiteral("krel.plugin.node.perspective_deform");
const QByteArray kBoolean = QByteArrayLiteral("krel.plugin.node.graphic_boolean");
const QByteArray kPathDeformer = QByteArrayLiteral("krel.plugin.node.path_deformer");

class DeformersInTheProgram : public ShapesProgramTest
{
protected:
    // A vector layer whose content is a square of `side` at the origin.
    Layer* squareLayer(const QString& name, double side = 100)
    {
        Layer* layer = addLayer(true, name);
        auto* content = static_cast<StaticVirudiNode*>(Layer::getRenderNode(layer, 0));
        auto* g = new Graphic();
        GraphicBuilder builder(g);
        builder.startGraphic();
        builder.drawRect(0, 0, side, side);
        builder.endGraphic();
        g->recalculate();
        g->rebuildBounds(true);
        content->setGraphic(g);
        return layer;
    }

    // Appends a node of `kind` behind the selected layer with its command.
    Node* appendTo(Layer* layer, const QByteArray& kind)
    {
        m_scene->sortForDependencies();
        // The new node starts from its input's evaluated graphic.
        if (!evaluated(Layer::getRenderNode(layer, 0)))
            return nullptr;
        select({layer});
        settle();
        if (runCommand(kind) != Command::Acted)
            return nullptr;
        const QList<Node*> nodes = nodesOfKind(kind);
        Node* node = nodes.isEmpty() ? nullptr : nodes.last();
        return node && evaluated(node) ? node : nullptr;
    }

    // The gizmo layer of class `className` that the viewport of `kind` shows
    // once the layer is selected; null without the viewport or the layer.
    NodeGizmoLayer* shownGizmos(Layer* layer, const QByteArray& kind, const char* className)
    {
        ViewportController* c = viewport(kind);
        if (!c)
            return nullptr;
        select({layer});
        settle();
        return gizmoLayer(c, className);
    }

    // A left-button drag with keyboard modifiers held throughout.
    void dragWith(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers)
    {
        auto sendMove = [&](const QPoint& p, Qt::MouseButtons buttons) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(m_canvas->mapToGlobal(p)), Qt::NoButton, buttons,
                             modifiers);
            QApplication::sendEvent(m_canvas, &move);
        };
        sendMove(from, Qt::NoButton);
        QTest::mousePress(m_canvas, Qt::LeftButton, modifiers, from);
        for (int step = 1; step <= 4; ++step)
            sendMove(from + (to - from) * step / 4, Qt::LeftButton);
        QTest::mouseRelease(m_canvas, Qt::LeftButton, modifiers, to);
        settle();
    }

    int undoSize() { return UndoManager::current()->index(); }
    QString lastStepName()
    {
        UndoManager* undo = UndoManager::current();
        if (undo->index() < 1)
            return QString();
        Undo* step = undo->undoAtIndex(undo->index() - 1);
        return step ? step->name() : QString();
    }
    static Node* sourceOf(Port* port)
    {
        return port && !port->connections().isEmpty() ? port->connections().first()->node() : nullptr;
    }
};

TEST_F(DeformersInTheProgram, TheBendRingTurnsTheDirectionAndShiftStepsItByFifteenDegrees)
{
    openScene();
    Layer* layer = squareLayer(QStringLiteral("A"));
    Node* bend = appendTo(layer, kBend);
    ASSERT_NE(bend, nullptr);
    // The default connection puts the pivot on the square's left edge.
    EXPECT_EQ(bend->parameterValue(4).value<point_d>(), point_d(0, 50));
    EXPECT_DOUBLE_EQ(bend->parameterValue(5).toDouble(), 100.0);
    NodeGizmoLayer* gizmos = shownGizmos(layer, kBend, "krel::shapes::BendLayer");
    ASSERT_NE(gizmos, nullptr);
    ASSERT_EQ(gizmos->gizmos().size(), 3);

    const QByteArray before = record();
    const int steps = undoSize();
    // From the ring at 45 degrees to 135 degrees: a quarter turn. The
    // pivot sits at (0, 50).
    const double r = 40.0 / std::sqrt(2.0);
    drag(onCanvas(gizmos, point_d(r, 50 + r)), onCanvas(gizmos, point_d(-r, 50 + r)));
    EXPECT_NEAR(bend->parameterValue(6).toDouble(), 90.0, 1.5);
    EXPECT_EQ(undoSize(), steps + 1);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "the drag is one undo step";

    // With Shift the turn moves in steps of 15 degrees from the value at
    // the press: about 50 degrees of travel gives 45.
    bend->setParameterValue(6, 10.0);
    ASSERT_TRUE(evaluated(bend));
    settle();
    const double a0 = (10.0 + 45.0) * M_PI / 180.0;
    const double a1 = (10.0 + 95.0) * M_PI / 180.0;
    dragWith(onCanvas(gizmos, point_d(40 * std::cos(a0), 50 + 40 * std::sin(a0))),
             onCanvas(gizmos, point_d(40 * std::cos(a1), 50 + 40 * std::sin(a1))), Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(bend->parameterValue(6).toDouble(), 55.0);
}

TEST_F(DeformersInTheProgram, TheBendLengthCrosshairWritesItsDistanceAlongTheAxis)
{
    openScene();
    Layer* layer = squareLayer(QStringLiteral("A"));
    Node* bend = appendTo(layer, kBend);
    ASSERT_NE(bend, nullptr);
    NodeGizmoLayer* gizmos = shownGizmos(layer, kBend, "krel::shapes::BendLayer");
    ASSERT_NE(gizmos, nullptr);
    // The length crosshair at (100, 0) from the pivot (0, 50).
    drag(onCanvas(gizmos, point_d(100, 50)), onCanvas(gizmos, point_d(70, 62)));
    EXPECT_NEAR(bend->parameterValue(5).toDouble(), 70.0, 1e-9);
    EXPECT_EQ(bend->parameterValue(4).value<point_d>(), point_d(0, 50)) << "the pivot stays";
}

TEST_F(DeformersInTheProgram, ThePerspectiveEdgeHandleMovesItsTwoCornersAndFitSetsTheSource)
{
    openScene();
    Layer* layer = squareLayer(QStringLiteral("A"));
    Node* node = appendTo(layer, kPerspective);
    ASSERT_NE(node, nullptr);
    auto at = [&](unsigned int id) { return node->parameterValue(id).value<point_d>(); };
    // Source and target both the square: the output is the input.
    EXPECT_EQ(at(6), point_d(0, 0));
    EXPECT_EQ(at(8), point_d(100, 100));
    NodeGizmoLayer* gizmos = shownGizmos(layer, kPerspective, "krel::PerspectiveGraphicLayer");
    ASSERT_NE(gizmos, nullptr);
    ASSERT_EQ(gizmos->gizmos().size(), 12);
    const QByteArray before = record();
    // The edge handle ab sits midway between a (0, 0) and b (100, 0).
    drag(onCanvas(gizmos, point_d(50, 0)), onCanvas(gizmos, point_d(50, 20)));
    EXPECT_EQ(at(6), point_d(0, 20));
    EXPECT_EQ(at(7), point_d(100, 20));
    EXPECT_EQ(at(8), point_d(100, 100));
    EXPECT_EQ(at(9), point_d(0, 100));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "the drag is one undo step";

    // In source mode the node passes its input through, so fitting takes
    // the input's scene bounds.
    node->setParameterValue(4, QVariant::fromValue(point_d(5, 5)));
    node->setParameterValue(5, QVariant::fromValue(point_d(6, 6)));
    node->setParameterValue(10, 0);
    ASSERT_TRUE(evaluated(node));
    auto* cache = dynamic_cast<SceneNodeCache*>(cacheOf(node));
    ASSERT_NE(cache, nullptr);
    // The scene bounds of what the node shows, its stroke included.
    const bounds_d shown = cache->globalBounds(1);
    ASSERT_TRUE(shown.isValid());
    EXPECT_LE(shown.x1, 0.0);
    EXPECT_GE(shown.x2, 100.0);
    node->setParameterValue(11, true);
    EXPECT_EQ(at(4), point_d(shown.x1, shown.y1));
    EXPECT_EQ(at(5), point_d(shown.x2, shown.y2));
    EXPECT_EQ(at(6), point_d(0, 0)) << "the target stays";
}

struct BooleanCase
{
    const char* command;
    int mode;
};

class BooleanPicking : public DeformersInTheProgram, public ::testing::WithParamInterface<BooleanCase>
{
};

TEST_P(BooleanPicking, PicksASecondLayerAndWritesItsMode)
{
    const BooleanCase c = GetParam();
    openScene();
    Layer* a = squareLayer(QStringLiteral("A"));
    Layer* b = squareLayer(QStringLiteral("B"), 60);
    Node* aContent = Layer::getRenderNode(a, 0);
    Node* bContent = Layer::getRenderNode(b, 0);
    const QUuid bId = b->uniqueId();
    m_scene->sortForDependencies();
    select({a});
    settle();
    const QByteArray before = record();
    const int steps = undoSize();
    std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, c.command));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->enableMode(), Command::VirudiSelection);
    CommandContext context;
    context.takeServices();
    context.selection = core::selection();
    command->execute(context);
    EXPECT_TRUE(nodesOfKind(kBoolean).isEmpty()) << "waits for the pick";
    // The user picks the second layer.
    select({b});
    settle();
    const QList<Node*> made = nodesOfKind(kBoolean);
    ASSERT_EQ(made.size(), 1);
    Node* node = made[0];
    EXPECT_EQ(node->parameterValue(4).toInt(), c.mode);
    EXPECT_EQ(sourceOf(node->dataPort(0)), aContent);
    EXPECT_EQ(sourceOf(node->dataPort(1)), bContent);
    EXPECT_EQ(bContent->layer(), a) << "the picked content moves into the first layer";
    EXPECT_EQ(m_scene->findNodeByUniqueId(bId), nullptr) << "and its own layer goes";
    EXPECT_EQ(undoSize(), steps + 1);
    const QByteArray after = record();
    for (int i = 0; i < 2; ++i) {
        UndoManager::current()->undo();
        settle();
        EXPECT_EQ(record(), before) << "undo " << i;
        UndoManager::current()->redo();
        settle();
        EXPECT_EQ(record(), after) << "redo " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    DeformersInTheProgram, BooleanPicking,
    ::testing::Values(BooleanCase {"krel.plugin.command.graphic_boolean_union", 0},
                      BooleanCase {"krel.plugin.command.graphic_boolean_subtract_a_minus_b", 1},
                      BooleanCase {"krel.plugin.command.graphic_boolean_subtract_b_minus_a", 2},
                      BooleanCase {"krel.plugin.command.graphic_boolean_intersection", 3},
                      BooleanCase {"krel.plugin.command.graphic_boolean_intersection_remove", 4}));

TEST_F(DeformersInTheProgram, ThePathDeformCommandLinksThePickToThePathInput)
{
    openScene();
    Layer* a = squareLayer(QStringLiteral("A"));
    Layer* raster = addLayer(false, QStringLiteral("R"));
    Layer* b = squareLayer(QStringLiteral("B"), 60);
    Node* bContent = Layer::getRenderNode(b, 0);
    m_scene->sortForDependencies();
    select({a});
    settle();
    std::unique_ptr<Command> command(PluginFactory::installed()->createCommand(nullptr, "krel.plugin.command.path_deform"));
    ASSERT_NE(command, nullptr);
    CommandContext context;
    context.takeServices();
    context.selection = core::selection();
    command->execute(context);
    select({raster});
    settle();
    EXPECT_TRUE(nodesOfKind(kPathDeformer).isEmpty()) << "a raster pick does not complete the step";
    select({b});
    settle();
    const QList<Node*> made = nodesOfKind(kPathDeformer);
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(sourceOf(made[0]->dataPort(2)), bContent);
}

TEST_F(DeformersInTheProgram, ThePickingCommandsAreOffForARasterOrNoSelection)
{
    openScene();
    Layer* raster = addLayer(false, QStringLiteral("R"));
    Layer* a = squareLayer(QStringLiteral("A"));
    m_scene->sortForDependencies();
    auto* container = new CommandContainer(nullptr, "krel.test.picking");
    Command* boolean = PluginFactory::installed()->createCommand(container, "krel.plugin.command.graphic_boolean_union");
    Command* path = PluginFactory::installed()->createCommand(container, "krel.plugin.command.path_deform");
    ASSERT_NE(boolean, nullptr);
    ASSERT_NE(path, nullptr);
    container->addCommand(boolean);
    container->addCommand(path);
    container->init();
    for (Command* command : {boolean, path}) {
        SCOPED_TRACE(command->id().constData());
        select({});
        EXPECT_FALSE(command->isEnabled()) << "nothing selected";
        select({raster});
        EXPECT_FALSE(command->isEnabled()) << "a raster layer";
        select({a});
        EXPECT_TRUE(command->isEnabled()) << "a vector layer";
    }
    select({});
    delete container;
}

} // namespace deformer_program_test
} // namespace krel::test
