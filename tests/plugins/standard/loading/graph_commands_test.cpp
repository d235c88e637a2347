// Cutting, packaging and framing selected nodes, run by id through the
// command manager on a vector scene shown in the stand-in viewport: what
// the source graph and the package hold afterwards, that the picture stays
// the same, and that undo and redo give the records of before and after
// byte for byte.

#include "scene_commands_fixture.h"
#include "studio/core/core.h"

#include "support/log_capture.h"

#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/port.h"
#include "studio/graph/serialized_node.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/plugins/plugin_factory.h"

#include <QClipboard>
#include <QImage>
#include <QMimeData>

namespace krel::test {
namespace graph_commands_test {

// Builds chains of nodes in a scene and runs the cut, package and frame commands on selected parts
// of them. chain() and extend() link the nodes and let the last one render; select() then sets the
// selection directly. After packaging, the tests follow the links through the instance that took
// the nodes' place and through the scene it holds, using ofKind() and packageOf(). Pictures
// grabbed from the canvas before and after show whether the rendering survived, and records taken
// at the same points are used to try undo and redo.
const QByteArray kCut = QByteArrayLiteral("krel.plugin.command.graph.cut_nodes");
const QByteArray kPackage = QByteArrayLiteral("krel.plugin.command.graph.package_nodes");
const QByteArray kFrame = QByteArrayLiteral("krel.plugin.command.graph.frame_selected_blocks");

class GraphCommands : public SceneCommands
{
protected:
    // A layer whose chain is a rectangle followed by `modifiers` nodes of
    // the built-in vector kinds, the last one rendering.
    QList<Node*> chain(const bounds_d& r, const QList<QByteArray>& modifiers, const QString& name)
    {
        return extend(rectLayer(r, name), modifiers, name);
    }
    // Links new nodes one after another behind the layer's render node and returns the chain in
    // order, the original node first. The layer then renders the last of them.
    QList<Node*> extend(Layer* layer, const QList<QByteArray>& modifiers, const QString& name)
    {
        QList<Node*> nodes {layer->renderNode(0)};
        for (const QByteArray& kind : modifiers) {
            Node* node = PluginFactory::current()->createNode(kind, true);
            // The number is the node's place in the chain, with the original at 0: modifiers on
            // "Cut" are named "Cut1", "Cut2" and so on. The tests look nodes up by these names.
            node->setName(name + QString::number(nodes.size()));
            m_scene->appendNode(node, nodes.last());
            nodes.append(node);
        }
        // Without this the layer would go on rendering its original node and the modifiers would
        // not show. The cast requires the last node to be a scene node; with no modifiers the same
        // node is simply set again.
        layer->setRenderNode(static_cast<SceneNode*>(nodes.last()), 0);
        return nodes;
    }
    // The canvas without the selection's decoration.
    QImage canvasImage()
    {
        // Moves the pointer into the corner, away from the drawn rectangles, so that no hover
        // effect gets into the picture.
        hover(QPoint(2, 2));
        settle();
        return m_canvas->grab().toImage();
    }
    // The instance's content evaluates in passes of its own: the canvas
    // may show the picture a few passes after the graph is clean.
    bool showsAgain(const QImage& picture)
    {
        // The selection's outline is not the scene's picture.
        core::selection()->clearSelection();
        settle();
        QImage last;
        // Evaluates and grabs again until the picture matches or five seconds have passed. The
        // last grab is kept outside the lambda for the report below.
        const bool same = spinUntil(
            [&] {
                evaluated();
                last = canvasImage();
                return last == picture;
            },
            5000);
        // Only the area common to both images is counted, so a mere difference in size reports 0
        // pixels. The sample at (100, 75) is the centre of the rectangle {40, 30, 160, 120} that
        // the callers draw.
        if (!same) {
            int differing = 0;
            for (int y = 0; y < picture.height() && y < last.height(); ++y)
                for (int x = 0; x < picture.width() && x < last.width(); ++x)
                    differing += picture.pixel(x, y) != last.pixel(x, y) ? 1 : 0;
            ADD_FAILURE() << differing << " pixels differ; the rectangle's centre shows "
                          << std::hex << last.pixel(at(point_d(100, 75))) << " for "
                          << picture.pixel(at(point_d(100, 75)));
        }
        return same;
    }
    // The nodes are handed over in the order of the list, which lets a test select a chain back to
    // front.
    void select(const QList<Node*>& nodes)
    {
        core::selection()->setSelection(nodes, SelectionReplace);
        settle();
    }
    // Looks only at nodes directly in the given graph. A node inside a package is not found from
    // the scene that holds the instance, and the tests rely on that to tell moved nodes from left
    // ones.
    static QList<Node*> ofKind(Graph* graph, const QByteArray& kind)
    {
        QList<Node*> found;
        for (Node* n : graph->nodes())
            if (n->nodeType() == kind)
                found.append(n);
        return found;
    }
    // The first node of that name directly in the scene, or nullptr. Searching by name avoids
    // touching pointers to nodes that a command may have deleted.
    Node* named(const QString& name) const
    {
        for (Node* n : m_scene->nodes())
            if (n->name() == name)
                return n;
        return nullptr;
    }
    static int layerCount(Graph* graph)
    {
        int count = 0;
        for (Node* n : graph->nodes())
            count += (n->attributes() & Node::LayerAttribute) ? 1 : 0;
        return count;
    }
    // The package the instance holds, checked for what every package is.
    Scene* packageOf(Node* instance)
    {
        // Null when the node is no instance or holds no scene. The checks further down do not end
        // the test: a package with wrong properties is still returned after the failures are
        // recorded.
        auto* holder = dynamic_cast<InstanceNode*>(instance);
        if (!holder)
            return nullptr;
        auto* package = dynamic_cast<Scene*>(holder->containedNode());
        if (!package)
            return nullptr;
        EXPECT_EQ(package->name(), QStringLiteral("Package"));
        EXPECT_TRUE(package->isTransparent());
        EXPECT_EQ(package->width(), m_scene->width());
        EXPECT_EQ(package->height(), m_scene->height());
        EXPECT_EQ(package->pixelFormat(1), m_scene->pixelFormat(1));
        return package;
    }
};

const QByteArray kTransform = TransformPointsNode::IdType;
const QByteArray kMaterial = SetMaterialNode::IdType;

TEST_F(GraphCommands, PackagingTheMiddleNodePutsAnInstanceInItsPlaceAndKeepsThePicture)
{
    openScene(true, 300, 200);
    const QList<Node*> abc = chain({40, 30, 160, 120}, {kTransform, kMaterial}, QStringLiteral("L"));
    Node* a = abc[0];
    Node* b = abc[1];
    Node* c = abc[2];
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Cleared before the reference picture is grabbed, because showsAgain() also compares without
    // a selection.
    core::selection()->clearSelection();
    const QImage picture = canvasImage();
    // Guards the comparison at the end: if the rectangle did not show at all, two blank pictures
    // would match.
    ASSERT_NE(picture.pixel(at(point_d(100, 75))), picture.pixel(QPoint(2, 2))) << "the rectangle shows";
    // The moved node is deleted from the source graph: keep what names it.
    const QString bName = b->name();
    const QUuid bId = b->uniqueId();
    select({b});
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kPackage), Command::Acted);
    ASSERT_TRUE(evaluated());
    const QList<Node*> instances = ofKind(m_scene, InstanceNode::IdType);
    ASSERT_EQ(instances.size(), 1);
    Node* instance = instances.first();
    // The instance must take the place of b on both sides, so that the chain reads a, instance, c,
    // and it must stay in the same layer.
    EXPECT_EQ(a->nextNode(0), instance);
    EXPECT_EQ(instance->previousNode(0), a);
    EXPECT_EQ(instance->nextNode(0), c);
    EXPECT_EQ(instance->layer(), a->layer());
    // The transform is gone from the scene itself; the one found below lies in the package.
    EXPECT_TRUE(ofKind(m_scene, kTransform).isEmpty());
    EXPECT_EQ(selected(), QList<Node*>({instance}));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Package"));

    Scene* package = packageOf(instance);
    ASSERT_NE(package, nullptr);
    const QList<Node*> inputs = ofKind(package, GraphInputsNode::IdType);
    const QList<Node*> moved = ofKind(package, kTransform);
    const QList<Node*> outputs = ofKind(package, GraphOutputsNode::IdType);
    ASSERT_EQ(inputs.size(), 1);
    ASSERT_EQ(moved.size(), 1);
    ASSERT_EQ(outputs.size(), 1);
    EXPECT_EQ(moved.first()->name(), bName);
    // The node in the package is a copy with an id of its own, so only its name ties it to the
    // original.
    EXPECT_NE(moved.first()->uniqueId(), bId);
    // Inside, the chain runs from the inputs node through the moved node to the outputs node,
    // which carries on what entered and left b.
    EXPECT_EQ(inputs.first()->nextNode(0), moved.first());
    EXPECT_EQ(moved.first()->nextNode(0), outputs.first());
    // One layer holds all three; the read's own layer is not left behind.
    EXPECT_EQ(layerCount(package), 1);
    EXPECT_EQ(moved.first()->layer(), inputs.first()->layer());
    EXPECT_EQ(outputs.first()->layer(), inputs.first()->layer());

    // Comes after the check of the selection above, because showsAgain() clears it.
    EXPECT_TRUE(showsAgain(picture)) << "the scene renders the same pixels";
    expectRoundTrip(before, record());
}

TEST_F(GraphCommands, ASelectedRunIsPackagedFromItsFirstNodeWhicheverWasSelectedFirst)
{
    openScene(true, 300, 200);
    const QList<Node*> abcd = chain({40, 30, 160, 120}, {kTransform, kMaterial, kTransform}, QStringLiteral("L"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    core::selection()->clearSelection();
    const QImage picture = canvasImage();
    const QString bName = abcd[1]->name();
    const QString cName = abcd[2]->name();
    // Selected against the direction of the links, c before b. The package must still run b, c, so
    // the order has to come from the links and not from the selection.
    select({abcd[2], abcd[1]});
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kPackage), Command::Acted);
    ASSERT_TRUE(evaluated());
    const QList<Node*> instances = ofKind(m_scene, InstanceNode::IdType);
    ASSERT_EQ(instances.size(), 1);
    EXPECT_EQ(abcd[0]->nextNode(0), instances.first());
    EXPECT_EQ(instances.first()->nextNode(0), abcd[3]);
    Scene* package = packageOf(instances.first());
    ASSERT_NE(package, nullptr);
    // value(0) gives nullptr for an empty list, which the assertion then catches, where first()
    // would need the list to be filled.
    Node* inputs = ofKind(package, GraphInputsNode::IdType).value(0);
    ASSERT_NE(inputs, nullptr);
    // Walks the package link by link: inputs, b, c, outputs. Each pointer is checked before the
    // next step, as a broken link would end the walk.
    Node* first = inputs->nextNode(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), bName);
    Node* second = first->nextNode(0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->name(), cName);
    ASSERT_NE(second->nextNode(0), nullptr);
    EXPECT_EQ(second->nextNode(0)->nodeType(), GraphOutputsNode::IdType);
    EXPECT_TRUE(showsAgain(picture));
    expectRoundTrip(before, record());
}

TEST_F(GraphCommands, RasterNodesGoIntoARasterPackageAndOtherSelectedNodesMoveAlongUnwired)
{
    openScene(false, 200, 150);
    const QList<Node*> ab = extend(rasterLayer(60, 40, point_d(30, 30), QStringLiteral("L")),
                                   {QByteArrayLiteral("krel.plugin.node.raster.invert")}, QStringLiteral("L"));
    Layer* other = rasterLayer(30, 30, point_d(120, 90), QStringLiteral("Other"));
    // The render node of a second layer, with no link to the chain. It is selected along with the
    // inverting node to see what becomes of it.
    Node* loose = other->renderNode(0);
    ASSERT_NE(ab[1], nullptr);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Kept because the source node is replaced by a copy in the package, where the name is what
    // finds it again.
    const QString looseName = loose->name();
    select({ab[1], loose});
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kPackage), Command::Acted);
    ASSERT_TRUE(evaluated());
    const QList<Node*> instances = ofKind(m_scene, InstanceNode::IdType);
    ASSERT_EQ(instances.size(), 1);
    // The instance follows the unselected raster node, so it stands for the inverting node and not
    // for the loose one.
    EXPECT_EQ(ab[0]->nextNode(0), instances.first());
    Scene* package = packageOf(instances.first());
    ASSERT_NE(package, nullptr);
    // The package is of the same kind as the scene it came from, so that raster nodes find a
    // raster scene around them.
    EXPECT_NE(dynamic_cast<RasterScene*>(package), nullptr);
    Node* inputs = ofKind(package, GraphInputsNode::IdType).value(0);
    ASSERT_NE(inputs, nullptr);
    Node* moved = inputs->nextNode(0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->nodeType(), QByteArrayLiteral("krel.plugin.node.raster.invert"));
    ASSERT_NE(moved->nextNode(0), nullptr);
    EXPECT_EQ(moved->nextNode(0)->nodeType(), GraphOutputsNode::IdType);
    // The node outside the chain came along, in the one layer, unwired.
    Node* along = nullptr;
    for (Node* n : package->nodes())
        if (n->name() == looseName)
            along = n;
    ASSERT_NE(along, nullptr);
    EXPECT_EQ(along->layer(), inputs->layer());
    EXPECT_EQ(along->nextNode(0), nullptr);
    EXPECT_EQ(layerCount(package), 1);
    expectRoundTrip(before, record());
}

// A raster node whose input is taken away can make nothing: its layer
// shows nothing, not the picture the node made while it had an input, and
// shows it again once the input is back. In both kinds of scene.
class LinkChange : public GraphCommands, public ::testing::WithParamInterface<bool>
{
};

TEST_P(LinkChange, ALayerFollowsItsRenderNodeLosingAndRegainingItsInput)
{
    openScene(GetParam(), 200, 150);
    const QList<Node*> ab = extend(rasterLayer(60, 40, point_d(30, 30), QStringLiteral("L")),
                                   {QByteArrayLiteral("krel.plugin.node.raster.invert")}, QStringLiteral("L"));
    ASSERT_EQ(ab.size(), 2);
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Grabs the canvas anew at each call, so the colour is that of the moment and not of an
    // earlier picture.
    const auto shown = [&](const point_d& p) { return canvasImage().pixel(at(p)); };
    // The first sample lies within the 60 by 40 picture placed at (30, 30), the second well away
    // from it. The assertion below makes sure the two colours differ, or neither later check could
    // fail.
    const QRgb inverted = shown(point_d(60, 50));
    const QRgb empty = shown(point_d(150, 120));
    ASSERT_NE(inverted, empty);

    m_scene->disconnectPorts(ab[0]->defaultOutputPort(), ab[1]->dataPort(0));
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(shown(point_d(60, 50)), empty);

    // The same two ports are joined again, so the very colour seen at the start has to return.
    m_scene->connectPorts(ab[0]->defaultOutputPort(), ab[1]->dataPort(0));
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(shown(point_d(60, 50)), inverted);
}

INSTANTIATE_TEST_SUITE_P(SceneKinds, LinkChange, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names the two runs by the flag passed to openScene(), so that a
                             // failure tells the kind of scene.
                             return std::string(info.param ? "Vector" : "Raster");
                         });

TEST_F(GraphCommands, AChainStartingAtAGeneratorIsNotPackaged)
{
    openScene(true, 300, 200);
    const QList<Node*> ab = chain({40, 30, 160, 120}, {kTransform}, QStringLiteral("L"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // The selection begins with the rectangle itself, which has no node before it. There is no
    // incoming link for the package's input to take over, so the command must stop and leave scene
    // and history alone.
    select({ab[0], ab[1]});
    const QByteArray before = beforeRecord();
    const int steps = undo()->size();
    EXPECT_EQ(run(kPackage), Command::Stopped);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undo()->size(), steps);
    EXPECT_TRUE(ofKind(m_scene, InstanceNode::IdType).isEmpty());
}

TEST_F(GraphCommands, CuttingOneNodeCutsItsWholeLayerAndPastingBringsItBack)
{
    openScene(true, 300, 200);
    const QList<Node*> cut = chain({40, 30, 120, 100}, {kTransform}, QStringLiteral("Cut"));
    Layer* kept = rectLayer({150, 100, 250, 180}, QStringLiteral("Kept"));
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    // Only the modifier is selected, yet the layer and its content must go with it.
    select({cut[1]});
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kCut), Command::Acted);
    const QMimeData* clip = QApplication::clipboard()->mimeData(QClipboard::Clipboard);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->hasFormat(QStringLiteral("application/x-krelserializednode")));
    // The nodes are looked up by name because the cut has taken them out of the scene. The other
    // layer has to be the very same object as before.
    EXPECT_EQ(named(QStringLiteral("Cut")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Cut1")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Cut content")), nullptr);
    EXPECT_EQ(named(QStringLiteral("Kept")), kept);
    const QByteArray after = record();
    // Tried before pasting, so that the cut is still the latest step in the history.
    expectRoundTrip(before, after);

    const QList<Node*> pasted = GraphUtils::pasteNodes(nullptr, m_scene);
    settle();
    // One selected node brought three to the clipboard: the layer, its content and the modifier.
    // The checks below show that layer membership and the link between the nodes came back too.
    EXPECT_EQ(pasted.size(), 3);
    Node* layer = named(QStringLiteral("Cut"));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->attributes() & Node::LayerAttribute);
    Node* modifier = named(QStringLiteral("Cut1"));
    ASSERT_NE(modifier, nullptr);
    EXPECT_EQ(modifier->layer(), layer);
    EXPECT_EQ(modifier->previousNode(0), named(QStringLiteral("Cut content")));
}

TEST_F(GraphCommands, CuttingWithNothingSelectedChangesNothing)
{
    openScene(true, 300, 200);
    rectLayer({40, 30, 120, 100}, QStringLiteral("A"));
    core::selection()->clearSelection();
    // Known text on the clipboard shows at the end whether the command wrote to it although it had
    // nothing to cut.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    const QByteArray before = beforeRecord();
    Command* cut = command(kCut);
    ASSERT_NE(cut, nullptr);
    // The command is executed directly with a context built here, so the answer checked is the one
    // execute() itself gives for an empty selection.
    CommandContext context;
    context.takeServices();
    context.selection = core::selection();
    EXPECT_EQ(cut->execute(context), Command::Stopped);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
}

TEST_F(GraphCommands, FramingSelectedBlocksLogsAndAsksTheGraphPanel)
{
    openScene(true, 300, 200);
    const QList<Node*> ab = chain({40, 30, 160, 120}, {kTransform}, QStringLiteral("L"));
    select({ab[1]});
    Command* frame = command(kFrame);
    ASSERT_NE(frame, nullptr);
    // The module's graph panel, when it registers one.
    auto panel = std::unique_ptr<Panel>(PluginFactory::current()->createPanel(QByteArrayLiteral("krel.panel.graph")));
    CommandContext context;
    context.takeServices();
    context.selection = core::selection();
    context.panel = panel.get();
    // Has to exist before the command runs in order to catch its message.
    LogCapture log;
    EXPECT_EQ(frame->execute(context), Command::Acted);
    EXPECT_TRUE(log.contains(QStringLiteral("Frame blocks")));
    // From no graph panel it only logs.
    context.panel = nullptr;
    EXPECT_EQ(frame->execute(context), Command::Acted);
    // Framing concerns the view only, so the selection is still the one node after both runs.
    EXPECT_EQ(selected(), QList<Node*>({ab[1]}));
}

} // namespace graph_commands_test
} // namespace krel::test
