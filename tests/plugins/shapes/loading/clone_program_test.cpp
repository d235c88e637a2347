// The clone kinds in the running program, tried as a new user would: the
// clone node's handles on the canvas, each drag one undo step; the
// clone-along-path command with a click on a path layer; and a grid far
// past the point budget, which leaves the program responsive.

#include "shapes_program_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"

#include "kernel/graphic/graphic_builder.h"
#include "studio/plugins/plugin_factory.h"

#include <QTimer>

#include <cmath>
#include <memory>
#include <optional>

namespace krel::test {
namespace clone_program_test {

const QByteArray kClone = QByteArrayLiteral("krel.plugin.node.virudi_clone");
const QByteArray kAlongPath = QByteArrayLiteral("krel.plugin.node.virudi_clone_along_path");
const QByteArray kAlongPathCommand = QByteArrayLiteral("krel.plugin.command.virudi_clone_along_path");

Graphic squareGraphic(double x, double y, double size)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.drawRect(x, y, size, size);
    builder.endGraphic();
    g.recalculate();
    g.rebuildBounds(true);
    return g;
}

QStringList& cloneWarnings()
{
    static QStringList lines;
    return lines;
}

class ClonesInTheProgram : public ShapesProgramTest
{
protected:
    // A root layer showing a static vector node that holds `graphic`.
    Layer* addVectorLayer(const QString& name, const Graphic& graphic)
    {
        auto* node = new StaticVirudiNode(new Graphic(graphic));
        node->init();
        node->setName(name + QStringLiteral(" content"));
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        layer->setName(name);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        m_scene->sortForDependencies();
        return layer;
    }

    // Runs a registered command on the current selection, as a menu does;
    // the command lives on, as a menu's does, until its picking is done.
    std::optional<Command::Result> runOnSelection(const QByteArray& id)
    {
        m_command.reset(PluginFactory::installed()->createCommand(nullptr, id));
        Command* command = m_command.get();
        if (!command)
            return std::nullopt;
        CommandContext context;
        context.takeServices();
        context.selection = core::selection();
        context.arguments = command->arguments();
        const Command::Result answer = command->execute(context);
        settle();
        return answer;
    }

    // A clone node appended to a layer of a 40 x 40 square by its command.
    Node* cloneOnASquare()
    {
        openScene();
        Layer* layer = addVectorLayer(QStringLiteral("Square"), squareGraphic(0, 0, 40));
        // The default connection reads the evaluated input.
        if (!evaluated(Layer::getRenderNode(layer, 0)))
            return nullptr;
        select({layer});
        settle();
        if (runOnSelection(kClone) != Command::Acted)
            return nullptr;
        const QList<Node*> made = nodesOfKind(kClone);
        Node* node = made.isEmpty() ? nullptr : made.last();
        return node && evaluated(node) ? node : nullptr;
    }

    void TearDown() override
    {
        m_command.reset();
        ShapesProgramTest::TearDown();
    }

    std::unique_ptr<Command> m_command;

    static Node* sourceOf(Port* port)
    {
        return port && !port->connections().isEmpty() ? port->connections().first()->node() : nullptr;
    }
};

TEST_F(ClonesInTheProgram, TheCloneHandlesEditTheGridAndTheRadiusEachDragOneUndoStep)
{
    Node* node = cloneOnASquare();
    ASSERT_NE(node, nullptr);
    // The node was added with its input connected: centred on the square.
    const point_d centre = node->parameterValue(3).value<point_d>();
    EXPECT_DOUBLE_EQ(centre.x, 20.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(6).toDouble(), 88.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(10).toDouble(), 48.0);

    ViewportController* c = viewport(kClone);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::VirudiCloneLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(evaluated(node));
    settle();
    const QList<ToolGizmo*> gizmos = layer->gizmos();
    ASSERT_EQ(gizmos.size(), 4);
    EXPECT_TRUE(gizmos[1]->visible() && gizmos[2]->visible()) << "the grid handles show in grid mode";
    EXPECT_FALSE(gizmos[3]->visible());

    // The width handle sits at half the grid width right of the crosshair.
    QByteArray before = record();
    const int steps = UndoManager::current()->size();
    drag(onCanvas(layer, point_d(centre.x + 44, centre.y)), onCanvas(layer, point_d(centre.x + 150, centre.y)));
    EXPECT_DOUBLE_EQ(node->parameterValue(6).toDouble(), 300.0);
    EXPECT_EQ(UndoManager::current()->size(), steps + 1);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";

    node->setParameterValue(2, 1);
    ASSERT_TRUE(evaluated(node));
    settle();
    EXPECT_FALSE(gizmos[1]->visible() || gizmos[2]->visible());
    EXPECT_TRUE(gizmos[3]->visible()) << "the radius handle shows in circle mode";
    before = record();
    drag(onCanvas(layer, point_d(centre.x + 48, centre.y)), onCanvas(layer, point_d(centre.x + 70, centre.y + 9)));
    EXPECT_DOUBLE_EQ(node->parameterValue(10).toDouble(), 70.0) << "the radius takes the handle's x";
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
}

TEST_F(ClonesInTheProgram, TheAlongPathCommandAndAClickOnAPathLayerAppendTheNodeFedByBoth)
{
    openScene();
    Layer* shape = addVectorLayer(QStringLiteral("Shape"), squareGraphic(0, 0, 6));
    Layer* path = addVectorLayer(QStringLiteral("Path"), squareGraphic(100, 20, 40));
    Node* shapeContent = Layer::getRenderNode(shape, 0);
    Node* pathContent = Layer::getRenderNode(path, 0);
    ASSERT_TRUE(evaluated(shapeContent) && evaluated(pathContent));
    QWidget* canvas = nullptr;
    ViewportController* c = showViewportPanel(QPoint(20, 20), canvas);
    ASSERT_NE(c, nullptr);
    m_canvas = canvas;
    settle();
    select({shape});
    settle();
    const QByteArray before = record();
    const int steps = UndoManager::current()->size();

    ASSERT_EQ(runOnSelection(kAlongPathCommand), Command::Acted);
    EXPECT_TRUE(nodesOfKind(kAlongPath).isEmpty()) << "it waits for the pick";
    // A click inside the path layer's square picks that layer.
    const point_d inside = (c->hierarchyTransform() * c->transform()).map(point_d(120, 40));
    const QPoint click(int(std::lround(inside.x)), int(std::lround(inside.y)));
    drag(click, click);
    ASSERT_TRUE(spinUntil([&] { return !nodesOfKind(kAlongPath).isEmpty(); }));
    Node* made = nodesOfKind(kAlongPath).first();
    EXPECT_EQ(sourceOf(made->dataPort(0)), shapeContent);
    EXPECT_EQ(sourceOf(made->dataPort(1)), pathContent) << "the path arrives on port 1";
    EXPECT_EQ(UndoManager::current()->size(), steps + 1) << "one undo step";
    ASSERT_TRUE(evaluated(made));
    const Graphic* out = outputOf(made);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->points.empty()) << "copies along the square's outline";

    UndoManager::current()->undo();
    settle();
    EXPECT_TRUE(nodesOfKind(kAlongPath).isEmpty());
    EXPECT_EQ(record(), before);
}

TEST_F(ClonesInTheProgram, AGridFarPastThePointBudgetGivesAnEmptyOutputAndALogLineAndTheProgramGoesOn)
{
    Node* node = cloneOnASquare();
    ASSERT_NE(node, nullptr);
    cloneWarnings().clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&,
                                                                const QString& text) {
        if (type == QtWarningMsg)
            cloneWarnings().append(text);
    });
    node->setParameterValue(8, 10000);
    node->setParameterValue(9, 10000);
    // The interface keeps answering while the node evaluates: a zero timer
    // fires on every turn of the event loop, and the loop turns only while
    // the evaluation is still going on elsewhere.
    int turns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++turns; });
    timer.start(0);
    const bool done = evaluated(node);
    timer.stop();
    qInstallMessageHandler(previous);
    ASSERT_TRUE(done);
    EXPECT_GT(turns, 0);
    const Graphic* out = outputOf(node);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->graphicId(), GraphicId(node->uniqueId()));
    EXPECT_TRUE(out->points.empty());
    EXPECT_TRUE(out->children.empty());
    bool logged = false;
    for (const QString& line : cloneWarnings())
        logged = logged || line.contains(QStringLiteral("point budget"));
    EXPECT_TRUE(logged);
}

} // namespace clone_program_test
} // namespace krel::test
