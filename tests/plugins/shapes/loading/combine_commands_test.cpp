// The merge, create-variable, extract-to-layer and children-to-layers
// commands of the vector module, run in the program on a scene of layers as
// a menu runs them: what each adds, moves and selects, that each is one
// undo step of its own name, and that undo and redo give the project back
// byte for byte. The mirror's ring is turned on the canvas, and the merge
// node reads the material of an input's layer.

#include "shapes_program_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/graph/undo.h"
#include "studio/graph/undo_stack.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/viewport/gizmo_shapes.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/plugins/plugin_factory.h"

#include <QTest>

#include <cmath>

namespace krel::test {
namespace combine_commands_test {

// Builds small vector layers from a known drawing, runs a command on them by its id and reads the
// resulting graph back. A typical test lays out layers with vectorLayer, selects them, notes the
// undo count and the project record, runs the command, then finds what it made by node kind, since
// a command returns only a status. The count and name of the undo step are read before
// expectRoundTrip, which comes last. Commands may replace a layer's render node or remove the
// layer, so content nodes are fetched beforehand. The material and mirror tests run no command and
// place their node through GraphBuilder.
const QByteArray kMerge = QByteArrayLiteral("krel.plugin.node.merge_virudi");
const QByteArray kMirror = QByteArrayLiteral("krel.plugin.node.mirror");
const QByteArray kExtract = QByteArrayLiteral("krel.plugin.node.extract_component");
const QByteArray kCreateVariable = QByteArrayLiteral("krel.plugin.node.create_variable");
const QByteArray kNull = QByteArrayLiteral("krel.plugin.node.null_virudi");

// Two open strokes that differ only in height with y: the first has three points and two spans,
// the second two points and one span. The tests count on these totals of 5 points, 3 spans and 2
// paths, so a changed shape means changed expectations further down.
Graphic strokes(double y)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.startGraphic();
    builder.moveTo(point_d(0, y));
    builder.lineTo(point_d(40, y));
    builder.lineTo(point_d(40, y + 30));
    builder.moveTo(point_d(60, y));
    builder.lineTo(point_d(90, y + 10));
    builder.endGraphic();
    g.recalculate();
    // sceneBounds reads the stored bounds field, so it has to be filled once the points are in
    // place.
    g.rebuildBounds(true);
    return g;
}

// Shared helpers for building vector layers, reading the undo stack and looking up layers. They
// report trouble through EXPECT and still return, so a test goes on after a failed helper with a
// recorded failure and perhaps an empty result.
class CombineCommands : public ShapesProgramTest
{
protected:
    // A root layer rendering a static node that holds `graphic`.
    Layer* vectorLayer(const QString& name, const Graphic& graphic)
    {
        Layer* layer = addLayer(true, name);
        // The cast is unchecked and relies on addLayer(true, ...) giving the layer a static node
        // as its render node.
        auto* content = static_cast<StaticVirudiNode*>(layer->renderNode(0));
        // The node gets a heap copy, so the argument may be a temporary, as strokes(0) is in the
        // tests.
        content->setGraphic(new Graphic(graphic));
        EXPECT_TRUE(evaluated(content));
        return layer;
    }
    int steps() { return UndoManager::current()->size(); }
    QString newestStep()
    {
        UndoManager* undo = UndoManager::current();
        // An empty stack is caught first, because size() - 1 would then ask for index -1; the name
        // comes back as an empty string.
        Undo* step = undo->size() > 0 ? undo->undoAtIndex(undo->size() - 1) : nullptr;
        return step ? step->name() : QString();
    }
    QList<Layer*> rootLayers() const
    {
        QList<Layer*> layers;
        // The scene's node list can hold nodes that are not layers, and the cast drops those. The
        // list keeps the scene's order.
        for (Node* node : m_scene->nodes())
            if (auto* layer = dynamic_cast<Layer*>(node))
                layers.append(layer);
        return layers;
    }
    Layer* layerNamed(const QString& name) const
    {
        // The first layer of that name wins, so tests give their layers distinct names. A null
        // result is also used to show that a layer was not made.
        for (Layer* layer : rootLayers())
            if (layer->name() == name)
                return layer;
        return nullptr;
    }
    // The scene bounds of what the layer's render node shows.
    bounds_d sceneBounds(Layer* layer)
    {
        // A null layer or missing render node records a failure and leads to default bounds
        // instead of a crash.
        Node* render = layer ? layer->renderNode(0) : nullptr;
        EXPECT_TRUE(render && evaluated(render));
        const Graphic* g = render ? outputOf(render) : nullptr;
        auto* cache = dynamic_cast<SceneNodeCache*>(render ? cacheOf(render) : nullptr);
        if (!g || !cache)
            return bounds_d();
        // The graphic's bounds are in the layer's own coordinates. Mapping them through the cached
        // scene transform makes layers at different positions comparable.
        return cache->globalSceneTransform().mapBounds(g->bounds);
    }
};

// ---- The table ----

TEST_F(CombineCommands, TheEightCommandsAndTheMergePickingAreRegistered)
{
    PluginFactory* registry = PluginFactory::installed();
    // The order matters: a name's index here is the value expected in the command's type argument,
    // so point is 2, the number the create-variable test later reads from the node.
    const char* types[] = {"double", "integer", "point", "vector", "color"};
    for (int type = 0; type < 5; ++type) {
        const QByteArray id = QByteArray("krel.plugin.command.create_variable.") + types[type];
        // Created without a parent, so the unique_ptr is what deletes the command.
        std::unique_ptr<Command> command(registry->createCommand(nullptr, id));
        ASSERT_NE(command, nullptr) << id.constData();
        EXPECT_EQ(command->id(), id);
        EXPECT_EQ(command->enableMode(), Command::VirudiSelection);
        EXPECT_EQ(command->arguments(), (QHash<QString, QVariant> {{QStringLiteral("type"), type}}));
    }
    const std::pair<const char*, Command::EnableMode> others[] = {
        {"krel.plugin.command.graphic_merge", Command::NodeSelection},
        {"krel.plugin.command.extract_to_layer", Command::VirudiSelection},
        {"krel.plugin.command.virudi_children_to_layers", Command::VirudiSelection}};
    for (const auto& row : others) {
        std::unique_ptr<Command> command(registry->createCommand(nullptr, row.first));
        ASSERT_NE(command, nullptr) << row.first;
        EXPECT_EQ(command->id(), QByteArray(row.first));
        EXPECT_EQ(command->enableMode(), row.second) << row.first;
    }

    // Here the id is that of the merge node itself, not of a command: the factory answers it with
    // a command that picks inputs and then appends the node.
    std::unique_ptr<Command> pick(registry->createCommand(nullptr, kMerge));
    auto* picking = dynamic_cast<PickAndAppendNodeCommand*>(pick.get());
    ASSERT_NE(picking, nullptr);
    EXPECT_EQ(picking->nodeType(), kMerge);
    EXPECT_EQ(picking->enableMode(), Command::VirudiSelection);
    ASSERT_EQ(picking->steps().size(), 1);
    const PickingSession::SelectionStep step = picking->steps().first();
    EXPECT_EQ(step.text, QStringLiteral("Pick additional Vectors to merge. Press 'Enter' when finished."));
    // Port 0 is the input on which the merge tests find all the merged contents connected.
    EXPECT_EQ(step.portIndex, 0u);
    EXPECT_EQ(step.flags, 2);
    EXPECT_EQ(int(step.dataType), 2);
}

// ---- Create variable ----

TEST_F(CombineCommands, CreateVariableAppendsOneNodePerVectorLayerInOneStep)
{
    openScene();
    Layer* a = vectorLayer(QStringLiteral("A"), strokes(0));
    Layer* b = vectorLayer(QStringLiteral("B"), strokes(50));
    Layer* raster = addLayer(false, QStringLiteral("R"));
    // The raster layer stands between the two vector layers, so the command has to skip it and
    // still go on to B.
    select({a, raster, b});
    // Counted after the layers are built and selected, so that the difference at the end is the
    // command's own.
    const int before = steps();
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand("krel.plugin.command.create_variable.point"), Command::Acted);
    const QList<Node*> made = nodesOfKind(kCreateVariable);
    ASSERT_EQ(made.size(), 2);
    for (Node* node : made) {
        // 2 is the index of point in the type table of the registration test.
        EXPECT_EQ(node->parameterValue(4).toInt(), 2);
        EXPECT_NE(node->layer(), raster);
        // The new node has taken over as what its layer renders, rather than being left beside the
        // old content.
        EXPECT_EQ(Layer::getRenderNode(node->layer(), 0), node);
    }
    QList<Node*> selected = core::selection()->currentNodeSelection();
    // Compared as sets, because the order of the selected nodes is not part of what is promised.
    EXPECT_EQ(QSet<Node*>(selected.begin(), selected.end()), QSet<Node*>(made.begin(), made.end()));
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Create Variable"));
    expectRoundTrip(record0, record());
}

TEST_F(CombineCommands, CreateVariableWithNothingSelectedChangesNothing)
{
    openScene();
    vectorLayer(QStringLiteral("A"), strokes(0));
    select({});
    const int before = steps();
    const QByteArray record0 = record();
    // The command reports Acted even when it has nothing to work on, so only the record, the node
    // list and the undo count can show that nothing happened.
    ASSERT_EQ(runCommand("krel.plugin.command.create_variable.double"), Command::Acted);
    EXPECT_TRUE(nodesOfKind(kCreateVariable).isEmpty());
    EXPECT_EQ(record(), record0);
    EXPECT_EQ(steps(), before);
    EXPECT_TRUE(core::selection()->currentNodeSelection().isEmpty());
}

// ---- Extract to layer ----

class ExtractToLayer : public CombineCommands
{
protected:
    // A layer at (10, 20) holding two strokes, selected, with `mask` as its
    // component selection in `mode`.
    Layer* prepare(Component mode, const GraphicMask& mask)
    {
        openScene();
        Layer* layer = vectorLayer(QStringLiteral("Source"), strokes(0));
        layer->setPosition(point_d(10, 20));
        // The opacity and position are marks that the tests look for again on the layer made by
        // the command.
        layer->setParameterValue(Layer::OpacityParameter, 0.5);
        // vectorLayer evaluated the content before the layer was moved and its opacity changed, so
        // it is evaluated again here.
        EXPECT_TRUE(evaluated(layer->renderNode(0)));
        SelectionManager* selection = core::selection();
        selection->setSelectionMode(mode);
        select({layer});
        // The mask is stored for the render node, not for the layer, which is why callers that
        // replace it pass the same node.
        selection->storeComponentSelection(layer->renderNode(0), mask);
        return layer;
    }
    GraphicMask maskOf(Layer* layer, Component kind, unsigned int first, unsigned int last)
    {
        // The mask is keyed by the id of the evaluated graphic, so the layer must have been
        // evaluated. Without an output the mask comes back with no range set.
        const Graphic* g = outputOf(layer->renderNode(0));
        GraphicMask mask(kind);
        mask.maskMode = GraphicMask::CustomMask;
        // Both ends belong to the range: 2 to 2 marks one component.
        if (g)
            mask.maskForGraphicId(g->graphicId()).setRange(first, last, true);
        return mask;
    }
};

TEST_F(ExtractToLayer, SpansGoToANewLayerPlacedAndSetUpLikeTheSource)
{
    // An empty mask goes in first, because the real one needs the graphic id of a layer that
    // exists only once prepare has returned.
    Layer* source = prepare(SpanComponent, GraphicMask());
    // Counting from 0, the first stroke holds spans 0 and 1, so span 2 is the whole second stroke.
    // That is why the new layer is later expected to show exactly one span.
    core::selection()->storeComponentSelection(source->renderNode(0), maskOf(source, SpanComponent, 2, 2));
    // Fetched before the command runs, since afterwards the layer's render node is the extract
    // node and this one is its input.
    Node* content = source->renderNode(0);
    const int before = steps();
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand("krel.plugin.command.extract_to_layer"), Command::Acted);
    const QList<Node*> extracts = nodesOfKind(kExtract);
    ASSERT_EQ(extracts.size(), 1);
    Node* extract = extracts.first();
    // Parameter 4 follows the selection mode: 1 for spans here, 3 in the layer-mode test.
    EXPECT_EQ(extract->parameterValue(4).toInt(), 1);
    EXPECT_EQ(Layer::getRenderNode(source, 0), extract);
    EXPECT_EQ(extract->layer(), source);
    EXPECT_EQ(extract->defaultInputPort()->firstConnection()->node(), content);
    const QList<Node*> nulls = nodesOfKind(kNull);
    ASSERT_EQ(nulls.size(), 1);
    Layer* made = nulls.first()->layer();
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made, source);
    EXPECT_EQ(made->position(), point_d(10, 20));
    EXPECT_DOUBLE_EQ(made->parameterValue(Layer::OpacityParameter).toDouble(), 0.5);
    EXPECT_EQ(Layer::getRenderNode(made, 0), nulls.first());
    // The new layer holds no copy of the shape. Its null node is fed by the extract node's port 2,
    // so it depends on a node that stays in the source layer.
    EXPECT_EQ(nulls.first()->defaultInputPort()->firstConnection(), extract->dataPort(2));
    // The new layer shows the extracted span, the source the rest.
    ASSERT_TRUE(evaluated(nulls.first()));
    const Graphic* shown = outputOf(nulls.first());
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->spanCount, 1u);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Extract"));
    expectRoundTrip(record0, record());
}

// In layer mode no component table is kept: what marks components is the
// component selection in force, given as a set of the layer kind.
TEST_F(ExtractToLayer, InLayerModeTheComponentSelectionInForceIsExtractedAsPaths)
{
    Layer* source = prepare(LayerComponent, GraphicMask(LayerComponent));
    Node* content = source->renderNode(0);
    SelectionSet set(LayerComponent);
    // Path 1 is the second of the two strokes. The set is keyed by the layer, whereas the stored
    // masks of the other tests are keyed by the render node.
    set.insertMask(source, maskOf(source, LayerComponent, 1, 1));
    core::selection()->setComponentSelection(set, SelectionReplace);
    ASSERT_EQ(core::selection()->selectionMode(), LayerComponent);
    // Checks the starting state: with no selection in force the command would add nothing, and the
    // later failures would point at the wrong place.
    ASSERT_TRUE(core::selection()->retrieveComponentSelection(content, Component(0)).hasSelection());
    const int before = steps();
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand("krel.plugin.command.extract_to_layer"), Command::Acted);
    const QList<Node*> extracts = nodesOfKind(kExtract);
    ASSERT_EQ(extracts.size(), 1);
    Node* extract = extracts.first();
    EXPECT_EQ(extract->parameterValue(4).toInt(), 3);
    EXPECT_EQ(Layer::getRenderNode(source, 0), extract);
    EXPECT_EQ(extract->defaultInputPort()->firstConnection()->node(), content);
    const QList<Node*> nulls = nodesOfKind(kNull);
    ASSERT_EQ(nulls.size(), 1);
    Layer* made = nulls.first()->layer();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->position(), point_d(10, 20));
    ASSERT_TRUE(evaluated(nulls.first()));
    const Graphic* shown = outputOf(nulls.first());
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(shown->isEmpty());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Extract"));
    expectRoundTrip(record0, record());
}

TEST_F(ExtractToLayer, AnEmptyComponentSelectionAddsNothing)
{
    // The mask has the point kind but no range, so a layer is selected while none of its
    // components is.
    prepare(PointComponent, GraphicMask(PointComponent));
    const int before = steps();
    const QByteArray record0 = record();
    ASSERT_EQ(runCommand("krel.plugin.command.extract_to_layer"), Command::Acted);
    EXPECT_TRUE(nodesOfKind(kExtract).isEmpty());
    EXPECT_TRUE(nodesOfKind(kNull).isEmpty());
    EXPECT_EQ(record(), record0);
    EXPECT_EQ(steps(), before);
}

// ---- Children to layers ----

Graphic withChildren(int count)
{
    // The parent has its own strokes besides the children. Child i is strokes(10 * i) moved by
    // (100 * (i + 1), 5), so the third child's first point (0, 20) lies at (300, 25) in the
    // parent.
    Graphic g = strokes(0);
    for (int i = 0; i < count; ++i) {
        Graphic child = strokes(double(10 * i));
        // Each child gets an id of its own.
        child.id = GraphicId(QUuid::createUuid());
        g.addChild(child, trans_affine::translation(100.0 * (i + 1), 5.0));
    }
    // The bounds made by strokes cover the parent's points alone, so they are rebuilt once the
    // children are attached.
    g.rebuildBounds(true);
    return g;
}

TEST_F(CombineCommands, ChildrenToLayersMakesOneNumberedLayerPerChild)
{
    openScene();
    Layer* shapes = vectorLayer(QStringLiteral("Shapes"), withChildren(3));
    Layer* other = vectorLayer(QStringLiteral("Other"), withChildren(2));
    // A graphic without children, to show that such a layer in the selection adds nothing and does
    // not stop the command.
    Layer* bare = vectorLayer(QStringLiteral("Bare"), withChildren(0));
    select({shapes, other, bare});
    const QList<Node*> selectedBefore = core::selection()->currentNodeSelection();
    const int before = steps();
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand("krel.plugin.command.virudi_children_to_layers"), Command::Acted);
    const Graphic source = withChildren(3);
    for (int i = 1; i <= 3; ++i) {
        Layer* layer = layerNamed(QStringLiteral("Shapes %1").arg(i));
        ASSERT_NE(layer, nullptr) << i;
        auto* fixed = dynamic_cast<StaticVirudiNode*>(layer->renderNode(0));
        ASSERT_NE(fixed, nullptr);
        const std::shared_ptr<const Graphic> held = fixed->graphic();
        ASSERT_NE(held, nullptr);
        // The child's placement must be worked into its points, with no transform left on the
        // graphic.
        EXPECT_TRUE(held->m_transform.is_identity(0.0));
        const Graphic child = strokes(double(10 * (i - 1)));
        ASSERT_EQ(held->points.size(), child.points.size());
        // Layer names count from 1 and children from 0. For i = 2 the child is strokes(10), whose
        // first point (0, 10) must now be (200, 15). Exact comparison works because these are
        // small whole numbers.
        EXPECT_EQ(held->points[0].x, child.points[0].x + 100.0 * i);
        EXPECT_EQ(held->points[0].y, child.points[0].y + 5.0);
    }
    EXPECT_NE(layerNamed(QStringLiteral("Other 1")), nullptr);
    EXPECT_NE(layerNamed(QStringLiteral("Other 2")), nullptr);
    EXPECT_EQ(layerNamed(QStringLiteral("Other 3")), nullptr);
    EXPECT_EQ(layerNamed(QStringLiteral("Bare 1")), nullptr);
    // The three source layers stay, and Shapes adds three, Other two and Bare none.
    EXPECT_EQ(rootLayers().size(), 3 + 5);
    // Unlike the create-variable command, this one leaves the user's selection as it was, order
    // included.
    EXPECT_EQ(core::selection()->currentNodeSelection(), selectedBefore);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Virudi Children to Layers"));
    expectRoundTrip(record0, record());
}

// ---- Merge ----

TEST_F(CombineCommands, MergingOneNodeChangesNothing)
{
    openScene();
    Layer* a = vectorLayer(QStringLiteral("A"), strokes(0));
    select({a});
    const QByteArray record0 = record();
    // One selected layer leaves nothing to merge, yet the command still reports Acted; the
    // unchanged record is the real check.
    ASSERT_EQ(runCommand("krel.plugin.command.graphic_merge"), Command::Acted);
    EXPECT_EQ(record(), record0);
    EXPECT_TRUE(nodesOfKind(kMerge).isEmpty());
}

TEST_F(CombineCommands, TwoLayersAtOnePlacementMergeWithoutAPointTransform)
{
    openScene();
    Layer* a = vectorLayer(QStringLiteral("A"), strokes(0));
    Layer* b = vectorLayer(QStringLiteral("B"), strokes(50));
    Node* contentA = a->renderNode(0);
    // Kept from before the merge, because B's layer leaves the scene and its content can then be
    // reached only through this pointer.
    Node* contentB = b->renderNode(0);
    select({a, b});
    const int before = steps();
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand("krel.plugin.command.graphic_merge"), Command::Acted);
    const QList<Node*> merges = nodesOfKind(kMerge);
    ASSERT_EQ(merges.size(), 1);
    Node* merge = merges.first();
    // With both layers at the same position the points already agree, so no node is needed to move
    // them.
    EXPECT_TRUE(nodesOfKind(TransformPointsNode::IdType).isEmpty());
    const QVector<Port*> inputs = merge->dataPort(0)->connections();
    ASSERT_EQ(inputs.size(), 2);
    // The inputs follow the order of the selection, A before B.
    EXPECT_EQ(inputs[0]->node(), contentA);
    EXPECT_EQ(inputs[1]->node(), contentB);
    EXPECT_EQ(rootLayers(), QList<Layer*>({a}));
    EXPECT_EQ(contentB->layer(), a);
    EXPECT_EQ(Layer::getRenderNode(a, 0), merge);
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({merge}));
    ASSERT_TRUE(evaluated(merge));
    // Five points from each of the two drawings.
    EXPECT_EQ(outputOf(merge)->points.size(), 10u);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Merge Vector"));
    expectRoundTrip(record0, record());
}

TEST_F(CombineCommands, LayersPlacedApartKeepThePicturesBoundsWhenMerged)
{
    openScene();
    Layer* a = vectorLayer(QStringLiteral("A"), strokes(0));
    Layer* b = vectorLayer(QStringLiteral("B"), strokes(50));
    // The content now has to shift when it changes layers. By points alone A spans (-5, 2) to (85,
    // 32) and B (30, 95) to (120, 125), so the union runs from (-5, 2) to (120, 125).
    b->setPosition(point_d(30, 45));
    a->setPosition(point_d(-5, 2));
    ASSERT_TRUE(evaluated(a->renderNode(0)));
    ASSERT_TRUE(evaluated(b->renderNode(0)));
    // Both bounds are taken before the merge, as B's layer is gone afterwards.
    bounds_d expected = sceneBounds(a);
    const bounds_d other = sceneBounds(b);
    // Including two opposite corners of B's box grows the expected box to the union of both.
    expected.include(other.x1, other.y1);
    expected.include(other.x2, other.y2);
    select({a, b});
    const QByteArray record0 = beforeRecord();
    ASSERT_EQ(runCommand("krel.plugin.command.graphic_merge"), Command::Acted);
    // One transform node for two inputs: A's content stays in its own layer, and only B's has to
    // be brought into A's coordinates.
    ASSERT_EQ(nodesOfKind(TransformPointsNode::IdType).size(), 1);
    const bounds_d merged = sceneBounds(a);
    EXPECT_NEAR(merged.x1, expected.x1, 1e-9);
    EXPECT_NEAR(merged.y1, expected.y1, 1e-9);
    EXPECT_NEAR(merged.x2, expected.x2, 1e-9);
    EXPECT_NEAR(merged.y2, expected.y2, 1e-9);
    expectRoundTrip(record0, record());
}

TEST_F(CombineCommands, TheMergeNodeGivesAChildTheMaterialOfItsInputsLayer)
{
    openScene();
    Layer* a = vectorLayer(QStringLiteral("A"), strokes(0));
    Material material;
    Stroke stroke = material.stroke();
    stroke.setThickness(7.5);
    // stroke is a copy, so the new thickness reaches the material only when it is set back.
    material.setStroke(stroke);
    // The thickness is put on layer A alone, and the merge node is placed in B, so finding 7.5 in
    // the output shows that it came from the input's layer.
    a->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(material));
    Layer* b = addLayer(true, QStringLiteral("B"));
    Node* merge = GraphBuilder::insertNode(kMerge, 0, {});
    ASSERT_NE(merge, nullptr);
    merge->setLayer(b);
    // With this parameter on, the input arrives as a child of the output that keeps its own
    // material and 5 points.
    merge->setParameterValue(4, true);
    ASSERT_TRUE(m_scene->connectPorts(a->renderNode(0)->defaultOutputPort(), merge->dataPort(0)));
    ASSERT_TRUE(evaluated(merge));
    const Graphic* out = outputOf(merge);
    ASSERT_NE(out, nullptr);
    // Stops the test on an empty list, since front() below needs an element.
    ASSERT_EQ(out->children.size(), 1u);
    EXPECT_DOUBLE_EQ(out->children.front().material.stroke().thickness(), 7.5);
    EXPECT_EQ(out->children.front().points.size(), 5u);
}

// ---- The mirror's ring ----

TEST_F(CombineCommands, TheMirrorRingDraggedWithShiftTurnsTheLineIn15DegreeSteps)
{
    openScene();
    Layer* a = vectorLayer(QStringLiteral("A"), strokes(0));
    Node* mirror = GraphBuilder::appendToNode(kMirror, a->renderNode(0), 0x73, {});
    ASSERT_NE(mirror, nullptr);
    mirror->setParameterValue(4, QVariant::fromValue(point_d(100, 60)));
    // A start angle that is no multiple of 15, so that snapping the turn can be told from snapping
    // the angle itself.
    mirror->setParameterValue(5, 10.0);
    ASSERT_TRUE(evaluated(mirror));
    ViewportController* c = viewport(kMirror);
    ASSERT_NE(c, nullptr);
    select({mirror});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::MirrorLayer");
    ASSERT_NE(layer, nullptr);
    settle();
    const QPoint centre = onCanvas(layer, point_d(100, 60));
    // On the ring right of the centre, then 50 degrees further round it.
    const QPoint from = centre + QPoint(40, 0);
    const double turn = 50.0 * M_PI / 180.0;
    // The offsets are canvas pixels. For 50 degrees they round to (26, 31), which is still about
    // 50.01 degrees, well away from a boundary between two steps.
    const QPoint to = centre + QPoint(int(std::lround(40 * std::cos(turn))), int(std::lround(40 * std::sin(turn))));
    // QTest::mouseMove takes neither buttons nor modifiers, so the moves are built by hand to keep
    // Shift and the button held during the drag.
    const auto move = [this](const QPoint& p, Qt::MouseButtons buttons) {
        QMouseEvent event(QEvent::MouseMove, QPointF(p), QPointF(m_canvas->mapToGlobal(p)), Qt::NoButton, buttons,
                          Qt::ShiftModifier);
        QApplication::sendEvent(m_canvas, &event);
    };
    // A move without a button comes first, so the pointer is already over the ring when the press
    // arrives.
    move(from, Qt::NoButton);
    QTest::mousePress(m_canvas, Qt::LeftButton, Qt::ShiftModifier, from);
    for (int step = 1; step <= 4; ++step)
        move(from + (to - from) * step / 4, Qt::LeftButton);
    QTest::mouseRelease(m_canvas, Qt::LeftButton, Qt::ShiftModifier, to);
    settle();
    const double angle = mirror->parameterValue(5).toDouble();
    // The 50 degrees of travel become 45, the nearest multiple of 15. The absolute value accepts
    // either sense of rotation, so 55 and -35 both pass.
    EXPECT_NEAR(std::fabs(angle - 10.0), 45.0, 1e-9) << angle;
    // The steps count from the value at the press: 55 is not a multiple of 15, but 55 - 10 is.
    EXPECT_NEAR(std::remainder(angle - 10.0, 15.0), 0.0, 1e-9);
}

} // namespace combine_commands_test
} // namespace krel::test
