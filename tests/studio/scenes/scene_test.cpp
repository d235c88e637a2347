/*
 * Exercises a scene through its public calls: sizing, pixel selection, channels, guides, frame
 * range, the layer tree, search by id and reading back stored records. The fixture gives each test
 * an initialised scene with an event log attached, so a test changes the scene and then compares
 * both its state and the events it sent. Stored form is checked by streaming a node into bytes and
 * reading a second node from them. The last two tests make long seeded runs of random changes and
 * compare the scene with a simple model after the steps.
 */
#include "scene_test_kinds.h"

#include "studio/document/viewport_guide.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/option_parameter.h"
#include "tests/studio/document/event_log.h"

#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHash>
#include <QSet>

#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace scene_test {

using test::DrawNode;
using test::TestScene;

// The pointer starts null, so a read that yields no node gives null back. The caller owns the
// result: the tests hold it in a unique_ptr or hand it on to insertNodes.
Node* readRecord(const QByteArray& bytes)
{
    QDataStream in(bytes);
    Node* node = nullptr;
    in >> node;
    return node;
}

// Takes a snapshot: the bytes hold the node as it is at this call, so a test can change or destroy
// parts of the scene afterwards and still read the earlier state with readRecord.
QByteArray record(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

class SceneTest : public ::testing::Test
{
protected:
    // The log joins after initGraph, so the events of setting the scene up never reach it and a
    // test can count from zero without clearing first.
    void SetUp() override
    {
        test::registerSceneKinds();
        scene.initGraph(1920, 1080, RGBA8);
        scene.addEventListener(&log, "log");
    }
    // Each node enters the scene before it is given its layer. Because createLayer puts a new
    // layer at the front, the layer from the latest call is root layer 0 and earlier ones move
    // back by one.
    Layer* layerWithNodes(int count)
    {
        Layer* layer = scene.createLayer(nullptr);
        for (int i = 0; i < count; ++i) {
            auto* node = new DrawNode;
            scene.insertNode(node);
            node->setLayer(layer);
        }
        return layer;
    }
    // Declared before the scene, which holds a pointer to it: members are destroyed in reverse
    // order, so the log outlives the scene that may still send events to it.
    test::EventLog log;
    TestScene scene;
};

// ---- Scenes ----

TEST_F(SceneTest, InitGraphSetsBoundsChannelAndSize)
{
    EXPECT_EQ(scene.bounds(), bounds_d(0, 0, 1920, 1080));
    ASSERT_EQ(scene.channelCount(), 1);
    EXPECT_EQ(scene.channels().first().name(), QStringLiteral("Base"));
    EXPECT_EQ(scene.channels().first().id(), 1u);
    // Parameter 2 holds the scene size as a point, x for the width and y for the height. Later
    // tests resize the scene by writing this parameter.
    EXPECT_EQ(scene.parameterValue(2).value<point_d>(), point_d(1920, 1080));
    EXPECT_EQ(scene.colorDepth(), 0u);
    EXPECT_EQ(scene.pixelFormat(1), RGBA8);
    EXPECT_TRUE(scene.attributes() & 0x80);
    // Colour depth follows the pixel format given to initGraph: 0 for RGBA8 above, 1 for RGBA16
    // here.
    TestScene deep;
    deep.initGraph(10, 10, RGBA16);
    EXPECT_EQ(deep.colorDepth(), 1u);
}

// With alignment 4 the origin sits in the middle: a 100 x 50 scene has the offset (50, 25), and
// its bounds run from minus the offset to the size less the offset, so -50 to 50 and -25 to 25.
// Setting 9 afterwards leaves the offset as it was.
TEST_F(SceneTest, AlignmentMovesTheOrigin)
{
    TestScene small;
    small.initGraph(100, 50, RGBA8);
    small.setSceneAlignment(SceneAlignment {4});
    EXPECT_EQ(small.offset(), point_d(50, 25));
    EXPECT_EQ(small.bounds(), bounds_d(-50, -25, 50, 25));
    small.setSceneAlignment(SceneAlignment {9});
    EXPECT_EQ(small.offset(), point_d(50, 25));
}

// The new bounds start at (10, 20), so the scene becomes 100 x 50 and the root layer moves back by
// that corner: (5, 5) becomes (-5, -15), which keeps it at the same spot of the picture.
TEST_F(SceneTest, ResizingToBoundsMovesTheRootLayers)
{
    Layer* layer = scene.createLayer(nullptr);
    layer->setPosition(point_d(5, 5));
    scene.resize(bounds_i(10, 20, 110, 70));
    EXPECT_EQ(scene.size(), size_d(100, 50));
    EXPECT_EQ(layer->position(), point_d(-5, -15));
    EXPECT_EQ(log.count(SceneResized), 1);
    // Here x2 is 5 and x1 is 10, a width of -5. Such bounds are ignored and the size stays at 100
    // x 50.
    scene.resize(bounds_i(10, 20, 5, 70));
    EXPECT_EQ(scene.size(), size_d(100, 50));
}

// Two ways to change the size differ in their effect on the selection. Writing parameter 2 brings
// the selection raster to the new width of 64 and still reports a selection; resize drops it, and
// the selection bounds become empty.
TEST_F(SceneTest, SizeParameterKeepsThePixelSelectionFlagButResizeClearsIt)
{
    auto* selection = new Raster(4, 4, Gray8, Color(1, 1, 1, 0, 1.0));
    scene.setPixelSelection(selection);
    ASSERT_TRUE(scene.hasPixelSelection());
    EXPECT_TRUE(scene.setParameterValue(2, QVariant::fromValue(point_d(64, 32))));
    EXPECT_TRUE(scene.hasPixelSelection());
    EXPECT_EQ(scene.pixelSelection()->width(), 64u);
    scene.resize(size_i(30, 40));
    EXPECT_FALSE(scene.hasPixelSelection());
    EXPECT_EQ(scene.pixelSelectionBounds(), bounds_i());
}

// A size with NaN or infinity in either coordinate is refused and the old size stays. A finite but
// absurd size may be accepted or not, as its result goes unchecked; what counts is that the
// selection raster stays small.
TEST_F(SceneTest, SizesThatAreNotFiniteOrTooLargeAllocateNothingLarge)
{
    EXPECT_FALSE(scene.setParameterValue(2, QVariant::fromValue(point_d(qQNaN(), 10))));
    EXPECT_FALSE(scene.setParameterValue(2, QVariant::fromValue(point_d(10, qInf()))));
    EXPECT_EQ(scene.parameterValue(2).value<point_d>(), point_d(1920, 1080));
    scene.setParameterValue(2, QVariant::fromValue(point_d(-5, 1e12)));
    const Raster* selection = scene.pixelSelection();
    // Widening to 64 bits before multiplying keeps the product from wrapping, which could make a
    // huge raster look small enough to pass.
    EXPECT_LE(quint64(selection->width()) * selection->height(), quint64(Raster::MaxDimension));
}

TEST_F(SceneTest, PixelSelectionMovesOnlyWhileThereIsOne)
{
    scene.translatePixelSelection(point_d(5, 5));
    EXPECT_EQ(log.count(PixelSelectionChanged), 0);
    // The pixel is addressed as row 3 times the scan width plus column 2. The scan width is used
    // rather than the 8 pixels of the width, as the two need not be equal.
    auto* selection = new Raster(8, 8, Gray8, Color());
    // One marked pixel at (2, 3): the trimmed selection is that pixel.
    selection->pixelData()[3 * selection->scanWidth() + 2] = 255;
    scene.setPixelSelection(selection);
    ASSERT_TRUE(scene.hasPixelSelection());
    const bounds_i before = scene.pixelSelectionBounds();
    // The far edge is exclusive, so a single marked pixel gives a difference of 1.
    EXPECT_EQ(before.x2 - before.x1, 1);
    scene.translatePixelSelection(point_d(10, 20));
    const bounds_i after = scene.pixelSelectionBounds();
    EXPECT_EQ(after.x1, before.x1 + 10);
    EXPECT_EQ(after.y1, before.y1 + 20);
    // One event comes from setting the selection and one from moving it. The move made before
    // there was a selection adds none.
    EXPECT_EQ(log.count(PixelSelectionChanged), 2);
    EXPECT_GE(scene.memoryUsage(), scene.Graph::memoryUsage() + selection->memoryUsage());
}

// The values 255, 768 and 3072 select a group of units, and each group answers with its own
// current unit: setting Millimeter changes the first and leaves Degree and Percent. Parameter 11
// stores the place of the unit within its group's list, not the unit's own value.
TEST_F(SceneTest, UnitsAnswerByKind)
{
    scene.setUnit(Millimeter);
    EXPECT_EQ(scene.unit(Unit(255)), Millimeter);
    EXPECT_EQ(scene.unit(Unit(768)), Degree);
    EXPECT_EQ(scene.unit(Unit(3072)), Percent);
    EXPECT_EQ(scene.parameterValue(11).toInt(), UnitManager::breakdownUnits(Unit(255)).indexOf(Millimeter));
}

// Ids combine as bits when several channels are asked for: 6 is 2 + 4, so channels(6) finds both
// added channels. An id that no channel carries, such as 99, gets the first channel instead of
// null.
TEST_F(SceneTest, ChannelsAreReplacedAndRemovedFromTheBack)
{
    EXPECT_EQ(scene.addChannel(SceneChannel(QStringLiteral("Two"), RGBA8, 2)),
              SceneChannel(QStringLiteral("Two"), RGBA8, 2))
        << "adding hands back the channel added";
    const SceneChannel four = scene.addChannel(SceneChannel(QStringLiteral("Four"), Gray8, 4));
    EXPECT_EQ(four.id(), 4u);
    EXPECT_EQ(four.name(), QStringLiteral("Four"));
    EXPECT_EQ(scene.pixelFormat(4), Gray8);
    EXPECT_EQ(scene.channel(2)->name(), QStringLiteral("Two"));
    EXPECT_EQ(scene.channel(99)->name(), QStringLiteral("Base"));
    EXPECT_EQ(scene.channels(6).size(), 2);
    log.clear();
    // One channel replaces three. The first takes the new name and format but keeps its id 1, not
    // the 77 it was given, and the two left over are removed, each removal followed by its own
    // Modified event.
    scene.replaceChannels({SceneChannel(QStringLiteral("Renamed"), RGB8, 77)});
    EXPECT_EQ(log.codes(), QVector<int>({ChannelReplaced, ChannelRemoved, Modified, ChannelRemoved, Modified}));
    ASSERT_EQ(scene.channelCount(), 1);
    EXPECT_EQ(scene.channels().first().id(), 1u);
    EXPECT_EQ(scene.channels().first().name(), QStringLiteral("Renamed"));
}

// Adding a listed guide or removing an unlisted one changes nothing and sends no event, so two
// calls of each kind give one event of each kind.
TEST_F(SceneTest, GuidesAreListedOnce)
{
    ViewportGuide guide(point_d(3, 4), 90);
    scene.addGuide(&guide);
    scene.addGuide(&guide);
    EXPECT_EQ(scene.guides().size(), 1);
    EXPECT_EQ(log.count(GuideAdded), 1);
    scene.removeGuide(&guide);
    scene.removeGuide(&guide);
    EXPECT_EQ(log.count(GuideRemoved), 1);
}

// Every value is set away from what a fresh scene has, so a field missed in writing or reading
// shows up as a difference. Alignment 4, for one, makes the offset (960, 540) instead of leaving
// the comparison to two zero points.
TEST_F(SceneTest, RecordReadsBackRootsGuidesChannelsMarginsAndUnit)
{
    Layer* first = layerWithNodes(1);
    Layer* second = layerWithNodes(0);
    ViewportGuide guide(point_d(3, 4), 90);
    scene.addGuide(&guide);
    scene.addChannel(SceneChannel(QStringLiteral("Two"), Gray8, 2));
    Margin margin;
    margin.name = QStringLiteral("Print");
    margin.bounds = bounds_d(1, 2, 3, 4);
    margin.first = 7;
    scene.setMargins({margin});
    scene.setSceneAlignment(SceneAlignment {4});
    scene.setUnit(Inch);
    scene.setDefaultChannel(2);

    std::unique_ptr<Node> read(readRecord(record(&scene)));
    auto* copy = dynamic_cast<Scene*>(read.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->rootLayerCount(), 2);
    // The layer created last is at the front, so second comes before first in the scene and must
    // do so in the copy as well.
    EXPECT_EQ(copy->rootLayerAtIndex(0)->uniqueId(), second->uniqueId());
    EXPECT_EQ(copy->rootLayerAtIndex(1)->uniqueId(), first->uniqueId());
    EXPECT_EQ(copy->rootLayerAtIndex(1)->nodes().size(), 1);
    ASSERT_EQ(copy->guides().size(), 1);
    EXPECT_EQ(copy->guides().first()->position(), point_d(3, 4));
    EXPECT_EQ(copy->channels(), scene.channels());
    ASSERT_EQ(copy->margins().size(), 1);
    EXPECT_EQ(copy->margins().first().name, QStringLiteral("Print"));
    EXPECT_EQ(copy->margins().first().first, 7);
    EXPECT_EQ(copy->offset(), scene.offset());
    EXPECT_EQ(copy->bounds(), scene.bounds());
    EXPECT_EQ(copy->unit(Unit(255)), Inch);
    EXPECT_EQ(copy->defaultChannel(), 2u);
}

// The frame range runs forwards: a last frame before the first is held at
// the first, and a first frame moved past the last takes the last along.
TEST_F(SceneTest, TheLastFrameIsHeldAtOrAfterTheFirst)
{
    // One write to a fresh scene whose range is 0 to 100, with the range expected afterwards.
    // Writing -5 as the last frame gives 0 to 0, since it is held at the first; writing 150 as the
    // first gives 150 to 150, since the last is taken along.
    struct Case
    {
        const char* what;
        unsigned int id;
        QVariant value;
        int first;
        int last;
    };
    const Case cases[] = {
        {"a last frame before the first", Scene::LastFrameParameter, QVariant(-5), 0, 0},
        {"a last frame before the first, as a decimal", Scene::LastFrameParameter, QVariant(-0.6), 0, 0},
        {"a last frame at the first", Scene::LastFrameParameter, QVariant(0), 0, 0},
        {"a last frame after the first", Scene::LastFrameParameter, QVariant(30), 0, 30},
        {"a first frame moved earlier", Scene::FirstFrameParameter, QVariant(-20), -20, 100},
        {"a first frame past the last", Scene::FirstFrameParameter, QVariant(150), 150, 150},
        {"a first frame at the last", Scene::FirstFrameParameter, QVariant(100), 100, 100},
    };
    for (const Case& c : cases) {
        // Each case gets its own scene, as a range left by one case would change what the next
        // write does.
        TestScene fresh;
        fresh.initGraph(100, 100, RGBA8);
        ASSERT_EQ(fresh.firstFrame(), 0);
        ASSERT_EQ(fresh.lastFrame(), 100);
        fresh.setParameterValue(c.id, c.value);
        EXPECT_EQ(fresh.firstFrame(), c.first) << c.what;
        EXPECT_EQ(fresh.lastFrame(), c.last) << c.what;
    }
}

// Values given back together (as undo gives them) come back whole in
// either direction, whatever order the hash keeps them in.
TEST_F(SceneTest, AFrameRangeGivenBackTogetherComesBackWhole)
{
    // The way back down is where order matters. From 50 to 60, writing the last frame 10 on its
    // own first would hold it at 50, and the first frame 0 would then leave 0 to 50 instead of 0
    // to 10. The scene therefore has to treat the two values as one change.
    const QHash<unsigned int, QVariant> early {{Scene::FirstFrameParameter, 0}, {Scene::LastFrameParameter, 10}};
    const QHash<unsigned int, QVariant> late {{Scene::FirstFrameParameter, 50}, {Scene::LastFrameParameter, 60}};
    scene.setParameterValues(late);
    EXPECT_EQ(scene.firstFrame(), 50);
    EXPECT_EQ(scene.lastFrame(), 60);
    scene.setParameterValues(early);
    EXPECT_EQ(scene.firstFrame(), 0);
    EXPECT_EQ(scene.lastFrame(), 10);
}

// A stored scene whose range runs backwards (written before the range was
// held forwards) opens with the frames it holds, nothing dropped; its next
// edit puts the range right.
TEST_F(SceneTest, AStoredReversedRangeReadsBackAsItIsAndAnEditPutsItRight)
{
    // Writing through the parameter itself goes past the rule that the scene applies in
    // setParameterValue, which is how the test gets a range of 0 to -5 to store.
    Parameter* last = scene.parameter(Scene::LastFrameParameter);
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(last->setValue(QVariant(-5)));
    ASSERT_EQ(scene.lastFrame(), -5);
    std::unique_ptr<Node> read(readRecord(record(&scene)));
    auto* copy = dynamic_cast<Scene*>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->firstFrame(), 0);
    EXPECT_EQ(copy->lastFrame(), -5);
    // A first frame of -10 lies before the last at -5, so the range already runs forwards and the
    // last frame stays. Moving the first to 0 passes the last, which is then taken along to 0.
    copy->setFirstFrame(-10);
    EXPECT_EQ(copy->firstFrame(), -10);
    EXPECT_EQ(copy->lastFrame(), -5);
    copy->setFirstFrame(0);
    EXPECT_EQ(copy->lastFrame(), 0) << "the next edit of the first frame puts the range right";
}

// A clone keeps the unique ids but has objects of its own, so ids are compared as equal and
// pointers as different. The layer with the nodes was created last and is root layer 0 in both
// scenes.
TEST_F(SceneTest, CopiesKeepTheRootLayersTheyHaveNow)
{
    layerWithNodes(0);
    Layer* drawn = layerWithNodes(2);
    drawn->setRenderNode(static_cast<SceneNode*>(drawn->nodes().at(1)), 1);
    std::unique_ptr<Node> copy(scene.clone());
    auto* cloned = dynamic_cast<Scene*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    ASSERT_EQ(cloned->rootLayerCount(), 2);
    EXPECT_EQ(cloned->rootLayerAtIndex(0)->uniqueId(), scene.rootLayerAtIndex(0)->uniqueId());
    EXPECT_NE(cloned->rootLayerAtIndex(0), scene.rootLayerAtIndex(0));
    // The copy's layer lists the copy of the render node.
    SceneNode* render = cloned->rootLayerAtIndex(0)->renderNode(1);
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->uniqueId(), drawn->nodes().at(1)->uniqueId());
    // The render node must belong to the cloned scene. A pointer carried over from the source
    // would have the right id and still fail here.
    EXPECT_EQ(render->graph(), cloned);
}

// Isolating the layer that is already isolated sends nothing. Destroying it clears the isolation
// first-hand, so the scene keeps no pointer to a layer that is gone, and listeners are told.
TEST_F(SceneTest, IsolationIsAnnounced)
{
    Layer* layer = scene.createLayer(nullptr);
    scene.isolateLayer(layer);
    scene.isolateLayer(layer);
    EXPECT_EQ(log.count(LayerIsolated), 1);
    scene.destroyLayer(layer);
    EXPECT_EQ(scene.isolatedLayer(), nullptr);
    EXPECT_EQ(log.count(LayerIsolationCleared), 1);
}

// ---- The layer tree ----

TEST_F(SceneTest, CreatedLayersGoToTheFront)
{
    Layer* first = scene.createLayer(nullptr);
    Layer* second = scene.createLayer(nullptr);
    EXPECT_EQ(second->index(), 0);
    EXPECT_EQ(first->index(), 1);
    EXPECT_EQ(scene.rootLayers(), QVector<Layer*>({second, first}));
    EXPECT_EQ(log.count(LayerAdded), 2);
    // A null parent stands for the root list. Adding a layer that is already there, with index -1,
    // neither lists it twice nor changes the order.
    scene.addChildRelationship(nullptr, first, -1);
    EXPECT_EQ(scene.rootLayerCount(), 2);
    EXPECT_EQ(second->nextSibling(), first);
    EXPECT_EQ(first->previousSibling(), second);
}

TEST_F(SceneTest, TheSceneAnswersWhatItsNodesAskOfTheirGraph)
{
    // Asking through a Graph reference limits the test to what Graph declares, the type by which a
    // node knows its owner. Root positions outside the list, 2 and -1 here, answer null.
    Graph& asGraph = scene;
    EXPECT_EQ(asGraph.asScene(), &scene);
    Layer* back = layerWithNodes(1);
    Layer* front = layerWithNodes(0);
    auto* drawn = static_cast<SceneNode*>(back->nodes().first());
    EXPECT_EQ(back->scene(), &scene);
    EXPECT_EQ(drawn->scene(), &scene);
    EXPECT_EQ(asGraph.sceneRootLayerAt(0), front);
    EXPECT_EQ(asGraph.sceneRootLayerAt(1), back);
    EXPECT_EQ(asGraph.sceneRootLayerAt(2), nullptr);
    EXPECT_EQ(asGraph.sceneRootLayerAt(-1), nullptr);
    EXPECT_EQ(front->nextSibling(), back);
    EXPECT_EQ(back->previousSibling(), front);

    // Channel 0 is the scene's default channel, read when it is asked.
    scene.setDefaultChannel(2);
    EXPECT_EQ(asGraph.sceneDefaultChannel(), 2u);
    // Channel 0 is resolved when the render node is set, so the node records channel 2. Once the
    // default is 1, asking for channel 0 looks for channel 1, which no node renders, and gives
    // null.
    back->setRenderNode(drawn, 0);
    EXPECT_EQ(drawn->renderChannels(), 2u);
    EXPECT_EQ(back->renderNode(0), drawn);
    scene.setDefaultChannel(1);
    EXPECT_EQ(back->renderNode(0), nullptr);
}

// Layers are created in the order c, b, a so that the list reads a, b, c. Both an index past the
// end and -1 mean the last place, and a move to the place a layer already has sends no events.
TEST_F(SceneTest, MovingBeyondTheEndMovesToTheEnd)
{
    Layer* c = scene.createLayer(nullptr);
    Layer* b = scene.createLayer(nullptr);
    Layer* a = scene.createLayer(nullptr);
    log.clear();
    scene.moveLayerToIndex(a, 99);
    EXPECT_EQ(scene.rootLayers(), QVector<Layer*>({b, c, a}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(scene.rootLayerAtIndex(i)->index(), i);
    ASSERT_EQ(log.count(LayerWillMove), 1);
    ASSERT_EQ(log.count(LayerMoved), 1);
    scene.moveLayerToIndex(c, -1);
    EXPECT_EQ(scene.rootLayers(), QVector<Layer*>({b, a, c}));
    log.clear();
    scene.moveLayerToIndex(c, 2);
    EXPECT_TRUE(log.events.isEmpty());
}

// A place past the end is cut to the end: two asks for place 5 under a parent with one child and
// gets index 1. With a null parent, one goes back to the root list at the front, and the siblings
// left behind are renumbered.
TEST_F(SceneTest, ChildrenMoveUnderTheirParent)
{
    Layer* parent = scene.createLayer(nullptr);
    Layer* one = scene.createLayer(nullptr);
    Layer* two = scene.createLayer(nullptr);
    one->setParentLayer(parent, 0);
    two->setParentLayer(parent, 5);
    EXPECT_EQ(parent->children(), QVector<Layer*>({one, two}));
    EXPECT_EQ(scene.rootLayers(), QVector<Layer*>({parent}));
    EXPECT_EQ(two->index(), 1);
    EXPECT_EQ(one->nextSibling(), two);
    scene.moveLayerToIndex(two, 0);
    EXPECT_EQ(parent->children(), QVector<Layer*>({two, one}));
    EXPECT_EQ(one->index(), 1);
    one->setParentLayer(nullptr, 0);
    EXPECT_EQ(scene.rootLayers(), QVector<Layer*>({one, parent}));
    EXPECT_EQ(parent->children(), QVector<Layer*>({two}));
}

// Both moves, under its own child and under itself, must leave the tree alone. Carried out, either
// would make a loop that no longer hangs from the root list.
TEST_F(SceneTest, ALayerNeverMovesUnderItself)
{
    Layer* top = scene.createLayer(nullptr);
    Layer* child = scene.createLayer(nullptr);
    child->setParentLayer(top, 0);
    top->setParentLayer(child, 0);
    top->setParentLayer(top, 0);
    EXPECT_EQ(top->parentLayer(), nullptr);
    EXPECT_EQ(scene.rootLayers(), QVector<Layer*>({top}));
    EXPECT_EQ(top->children(), QVector<Layer*>({child}));
}

// The entries name the children before their parent and in reverse, and entry 2 is given no node.
// The order in the pasted layer must come from the parent's own record, one then two, and not from
// the entries.
TEST_F(SceneTest, PastedLayerRestoresItsChildrenInStoredOrder)
{
    Layer* parent = scene.createLayer(nullptr);
    Layer* one = scene.createLayer(nullptr);
    Layer* two = scene.createLayer(nullptr);
    one->setParentLayer(parent, 0);
    two->setParentLayer(parent, 1);
    const QByteArray parentBytes = record(parent);
    const QByteArray oneBytes = record(one);
    const QByteArray twoBytes = record(two);
    TestScene target;
    target.initGraph(10, 10, RGBA8);
    QVector<SerializedNode> entries(4);
    entries[0].node = readRecord(twoBytes);
    entries[1].node = readRecord(oneBytes);
    entries[3].node = readRecord(parentBytes);
    target.insertNodes(entries);
    ASSERT_EQ(target.rootLayerCount(), 1);
    Layer* pasted = target.rootLayerAtIndex(0);
    // insertNodes takes the given objects into the scene rather than copies of them, so the
    // entries' pointers are the pasted layers and must not be deleted here.
    EXPECT_EQ(pasted, entries[3].node);
    EXPECT_EQ(pasted->children(), QVector<Layer*>({static_cast<Layer*>(entries[1].node),
                                                   static_cast<Layer*>(entries[0].node)}));
    EXPECT_EQ(pasted->childAtIndex(1)->index(), 1);
}

// The loop is made with setParent on layers outside a scene, because setParentLayer does not put a
// layer under its own child. Following parents upwards would never reach a top, so insertNodes has
// to notice the loop; the time limit catches a way out that is merely slow.
TEST_F(SceneTest, LayersWhoseParentsFormALoopGoToTheRoot)
{
    TestScene target;
    target.initGraph(10, 10, RGBA8);
    QVector<SerializedNode> entries(2);
    auto* a = Layer::create();
    auto* b = Layer::create();
    a->init();
    b->init();
    a->setParent(b);
    b->setParent(a);
    entries[0].node = a;
    entries[1].node = b;
    QElapsedTimer timer;
    timer.start();
    target.insertNodes(entries);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(target.rootLayerCount(), 2);
    EXPECT_EQ(a->parentLayer(), nullptr);
    EXPECT_EQ(b->parentLayer(), nullptr);
}

// The chain runs up, middle, down. Removing middle hands channel 1 to its downstream neighbour.
// The caller owns a node once it is removed, and each one is deleted before the layer is asked, so
// the layer may not hold on to the old pointer.
TEST_F(SceneTest, RemovingARenderNodeHandsTheRoleOn)
{
    Layer* layer = scene.createLayer(nullptr);
    auto* up = new DrawNode;
    auto* middle = new DrawNode;
    auto* down = new DrawNode;
    for (DrawNode* n : {up, middle, down}) {
        scene.insertNode(n);
        n->setLayer(layer);
    }
    ASSERT_TRUE(scene.connectPorts(up->dataPort(1), middle->dataPort(0)));
    ASSERT_TRUE(scene.connectPorts(middle->dataPort(1), down->dataPort(0)));
    layer->setRenderNode(middle, 1);
    scene.removeNode(middle);
    delete middle;
    EXPECT_EQ(layer->renderNode(1), down);

    // Without a downstream neighbour the role goes upstream.
    scene.removeNode(down);
    delete down;
    EXPECT_EQ(layer->renderNode(1), up);
    scene.removeNode(up);
    delete up;
    EXPECT_EQ(layer->renderNode(1), nullptr);
}

// The node is a plain Node and is put into the layer by addNode. Removing it must empty the
// layer's list and clear the node's own layer, while the layer itself stays under its parent.
TEST_F(SceneTest, RemovingANonSceneNodeTakesItOutOfItsLayerOnly)
{
    Layer* top = scene.createLayer(nullptr);
    Layer* child = scene.createLayer(nullptr);
    child->setParentLayer(top, 0);
    auto* plain = new Node("krel.test.plain", 0);
    scene.insertNode(plain);
    child->addNode(plain);
    scene.removeNode(plain);
    EXPECT_TRUE(child->nodes().isEmpty());
    EXPECT_EQ(plain->layer(), nullptr);
    delete plain;
    EXPECT_EQ(top->children(), QVector<Layer*>({child}));
}

// The kind string alone marks the node. While one is in the scene, attribute 0x4000000 is set and
// evaluateAfterChildren leaves the processed count at 0; once it is removed, the same call raises
// the count to 1.
TEST_F(SceneTest, AGraphOutputsNodeStopsTheLayerProcessing)
{
    auto* outputs = new Node("krel.core.node.graph_outputs", 0);
    scene.insertNode(outputs);
    EXPECT_TRUE(scene.attributes() & 0x4000000);
    scene.evaluateAfterChildren(nullptr, EvaluationContext());
    EXPECT_EQ(scene.processed, 0);
    scene.removeNode(outputs);
    delete outputs;
    EXPECT_FALSE(scene.attributes() & 0x4000000);
    scene.evaluateAfterChildren(nullptr, EvaluationContext());
    EXPECT_EQ(scene.processed, 1);
}

// The search must follow a member's id as it changes: the new id finds the node at once and the
// old one finds nothing. The scene also answers to its own id.
TEST_F(SceneTest, MembersAreFoundByTheirPresentIds)
{
    Layer* layer = layerWithNodes(2);
    Node* node = layer->nodes().first();
    const QUuid old = node->uniqueId();
    EXPECT_EQ(scene.findNodeByUniqueId(old), node);
    EXPECT_EQ(scene.findNodeByUniqueId(scene.uniqueId()), &scene);
    const QUuid fresh = QUuid::createUuid();
    node->setUniqueId(fresh);
    EXPECT_EQ(scene.findNodeByUniqueId(fresh), node);
    EXPECT_EQ(scene.findNodeByUniqueId(old), nullptr);
    scene.removeNode(node);
    EXPECT_EQ(scene.findNodeByUniqueId(fresh), nullptr);
    delete node;
    // The allocator may give this node the address of the one just deleted, so a stale entry kept
    // by address could answer wrongly here.
    auto* later = new DrawNode;
    scene.insertNode(later);
    EXPECT_EQ(scene.findNodeByUniqueId(later->uniqueId()), later);
}

// A bolt enters through its layer, without insertNode, and must still be found by the scene and
// know the scene as its graph.
TEST_F(SceneTest, BoltsAreFoundByTheirId)
{
    Layer* layer = scene.createLayer(nullptr);
    auto* bolt = test::made<test::CountingBolt>(test::BoltKind);
    layer->addBolt(bolt);
    EXPECT_EQ(scene.findNodeByUniqueId(bolt->uniqueId()), bolt);
    EXPECT_EQ(bolt->graph(), &scene);
}

// ---- Layer records ----

TEST_F(SceneTest, LayerRecordComesBackWithChildrenNodesRenderNodeAndBolt)
{
    Layer* layer = layerWithNodes(3);
    Layer* one = scene.createLayer(nullptr);
    Layer* two = scene.createLayer(nullptr);
    one->setParentLayer(layer, 0);
    two->setParentLayer(layer, 1);
    auto* render = static_cast<SceneNode*>(layer->nodes().at(1));
    layer->setRenderNode(render, 2);
    layer->addBolt(test::made<test::CountingBolt>(test::BoltKind));

    // The whole scene is recorded, not just the layer, because the layer's children, nodes and
    // render node are separate nodes that it refers to by id. They must be in the copy for those
    // ids to lead anywhere.
    std::unique_ptr<Node> readNode(readRecord(record(&scene)));
    auto* copy = dynamic_cast<Scene*>(readNode.get());
    ASSERT_NE(copy, nullptr);
    auto* read = dynamic_cast<Layer*>(copy->findNodeByUniqueId(layer->uniqueId()));
    ASSERT_NE(read, nullptr);
    QVector<QUuid> childIds;
    for (Layer* child : read->children())
        childIds.append(child->uniqueId());
    EXPECT_EQ(childIds, QVector<QUuid>({one->uniqueId(), two->uniqueId()}));
    QVector<QUuid> nodeIds;
    for (Node* n : read->nodes())
        nodeIds.append(n->uniqueId());
    QVector<QUuid> expected;
    for (Node* n : layer->nodes())
        expected.append(n->uniqueId());
    EXPECT_EQ(nodeIds, expected);
    ASSERT_NE(read->renderNode(2), nullptr);
    EXPECT_EQ(read->renderNode(2)->uniqueId(), render->uniqueId());
    EXPECT_EQ(read->renderNode(2)->renderChannels(), 2u);
    EXPECT_EQ(read->storedRenderNodeIds(), QVector<QUuid>({render->uniqueId()}));
    ASSERT_EQ(read->bolts().size(), 1);
    EXPECT_EQ(read->bolts().first()->index(), 0);
    EXPECT_EQ(read->bolts().first()->layer(), read);
    EXPECT_EQ(read->bolts().first()->uniqueId(), layer->bolts().first()->uniqueId());
    EXPECT_EQ(copy->findNodeByUniqueId(layer->bolts().first()->uniqueId()), read->bolts().first());
}

TEST_F(SceneTest, OlderLayerRecordsResetTheFilterModeAndGainTheColor)
{
    Layer* layer = scene.createLayer(nullptr);
    auto* filter = dynamic_cast<OptionParameter*>(layer->parameter(13));
    ASSERT_NE(filter, nullptr);
    // Three options make 2 a valid choice, so a value of 0 read back later can only come from the
    // reset and not from a choice out of range.
    filter->setOptions({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    ASSERT_TRUE(layer->setParameterValue(13, 2));
    // Version 4 is the first that keeps the stored filter mode of the two tried: it reads back 2,
    // while version 3 reads back 0.
    for (unsigned int version : {4u, 3u}) {
        layer->setVersion(version);
        std::unique_ptr<Node> read(readRecord(record(layer)));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->parameterValue(13).toInt(), version == 4 ? 2 : 0) << version;
    }
    // The unique_ptr takes the parameter over, so it has to be removed from the layer before both
    // would delete it. With it gone, the record lacks parameter 26, and reading it as version 1
    // must add the parameter in cyan.
    std::unique_ptr<Parameter> color(layer->parameter(26));
    layer->removeParameter(color.get());
    layer->setVersion(1);
    std::unique_ptr<Node> read(readRecord(record(layer)));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->parameter(26), nullptr);
    EXPECT_EQ(QColor(read->parameterValue(26).value<Color>()), QColor(Qt::cyan));
}

// The record is taken while all three children exist, so it stores three ids. One child is
// destroyed before restore looks the ids up in the scene; the two found close up, in order, with
// no null between them.
TEST_F(SceneTest, AMissingChildLeavesNoGap)
{
    Layer* parent = scene.createLayer(nullptr);
    QVector<Layer*> children;
    for (int i = 0; i < 3; ++i) {
        children.append(scene.createLayer(nullptr));
        children.last()->setParentLayer(parent, i);
    }
    const QByteArray bytes = record(parent);
    scene.destroyLayer(children.at(1));
    std::unique_ptr<Node> readNode(readRecord(bytes));
    auto* read = dynamic_cast<Layer*>(readNode.get());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->storedChildIds().size(), 3);
    read->restore(&scene);
    EXPECT_EQ(read->children(), QVector<Layer*>({children.at(0), children.at(2)}));
    EXPECT_TRUE(read->bolts().isEmpty());
}

// The first listed member with the id, as a search down the list finds it.
Node* firstMemberWithId(const Scene& scene, const QUuid& id)
{
    // List order decides between members that share an id, so this plain walk defines the answer
    // that the scene's own search has to match.
    for (Node* n : scene.nodes())
        if (n->uniqueId() == id)
            return n;
    return nullptr;
}

// Searches by id agree with a search down the member list while members
// come and go (as undo and redo take them out and put them back), change
// their ids and share them.
TEST_F(SceneTest, SearchByIdFollowsMembersLeavingAndSharedIds)
{
    std::mt19937 random(20261216);
    auto pick = [&random](int size) { return int(std::uniform_int_distribution<int>(0, size - 1)(random)); };
    // Ids are added and never taken out, so ids whose nodes have left or changed are asked again
    // after every step. An entry left behind in the scene's search would show here.
    std::vector<QUuid> asked;
    auto add = [&] {
        auto* node = new DrawNode;
        scene.insertNode(node);
        asked.push_back(node->uniqueId());
        return node;
    };
    for (int i = 0; i < 8; ++i)
        add();
    for (int step = 0; step < 300; ++step) {
        const QList<Node*> members = scene.nodes();
        const int kind = pick(6);
        // A scene with fewer than three members always gets a new one, so the branches below can
        // pick from a list that is not empty.
        if (kind <= 1 || members.size() < 3) {
            add();
        } else if (kind == 2) {
            Node* n = members.at(pick(members.size()));
            scene.removeNode(n);
            delete n;
        } else if (kind == 3) {
            // A newcomer that carries a member's id.
            auto* n = new DrawNode;
            n->setUniqueId(members.at(pick(members.size()))->uniqueId());
            scene.insertNode(n);
        } else if (kind == 4) {
            // Half the time the node gets a fresh id, otherwise that of a random member, which may
            // make two nodes share it or, if the same node is picked twice, change nothing.
            const QUuid id = pick(2) ? QUuid::createUuid() : members.at(pick(members.size()))->uniqueId();
            members.at(pick(members.size()))->setUniqueId(id);
            asked.push_back(id);
        } else {
            // Out and back in, as undo and redo of a step do.
            Node* n = members.at(pick(members.size()));
            // Coming back may give the node another place in the list, and with a shared id that
            // can change which member is found first.
            scene.removeNode(n);
            scene.insertNode(n);
        }
        for (Node* n : scene.nodes())
            ASSERT_EQ(scene.findNodeByUniqueId(n->uniqueId()), firstMemberWithId(scene, n->uniqueId())) << step;
        for (const QUuid& id : asked)
            ASSERT_EQ(scene.findNodeByUniqueId(id), firstMemberWithId(scene, id)) << step;
    }
}

// The root list against a plain model of its indices: a layer put in or
// taken out anywhere leaves every listed layer its place as index and the
// layer taken out the index it had; a move renumbers the list; an index
// written from outside reads as written (and is not modelled once the list
// changes, until a move renumbers it); a layer put in twice makes every
// later change write the indices it moves, in order. Long runs of changes
// in the middle go unread, as undo and redo of thousands of layers make
// them; after each step all, some or none of the indices are read.
TEST_F(SceneTest, RootIndicesFollowEveryChangeOfTheList)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        TestScene roots;
        roots.initGraph(640, 480, RGBA8);
        std::mt19937 rng(seed);
        // Taking the remainder gives the same numbers from a seed with any standard library,
        // unlike a distribution object. A size of 0 is raised to 1, so the result is 0 instead of
        // a division by zero.
        auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
        // The model: list is the expected root order, out holds the layers taken away and ready to
        // return, and model has the index expected of each layer, those in out included. Layers in
        // loose had their index written from outside and are not compared. Once a layer has been
        // listed twice, twice stays set for the rest of the seed.
        QVector<Layer*> list;
        QVector<Layer*> out;
        QHash<Layer*, int> model;
        QSet<Layer*> loose;
        bool twice = false;
        for (int i = 0; i < 120; ++i) {
            Layer* layer = roots.createLayer(nullptr);
            list.prepend(layer);
        }
        for (int k = 0; k < list.size(); ++k)
            model[list.at(k)] = k;
        // Runs upwards, so a layer listed twice ends with the later of its places.
        auto writeFrom = [&](int from) {
            for (int k = from; k < list.size(); ++k)
                model[list.at(k)] = k;
        };
        // The layer's own index is written last. Putting C at 0 into A, B, C gives C, A, B, C;
        // numbering from 1 sets C to 3, and the final line brings it back to 0, the place it was
        // just put in.
        auto put = [&](Layer* layer, int i) {
            const int at = std::min(i, int(list.size()));
            if (list.contains(layer))
                twice = true;
            roots.addChildRelationship(nullptr, layer, at);
            list.insert(at, layer);
            out.removeOne(layer);
            loose.remove(layer);
            writeFrom(at + 1);
            model[layer] = at;
        };
        // The first listing goes, even if the place picked was a later one: taking place 3 of C,
        // A, B, C removes place 0 and leaves A, B, C. The layer joins out only when no listing
        // remains, and its model index is left as it was.
        auto take = [&](int at) {
            if (list.isEmpty())
                return;
            at = std::clamp(at, 0, int(list.size()) - 1);
            Layer* layer = list.at(at);
            roots.removeChildRelationship(nullptr, layer);
            const int first = list.indexOf(layer);
            list.remove(first);
            if (!list.contains(layer))
                out.append(layer);
            writeFrom(twice ? 0 : first);
        };
        for (int step = 0; step < 250; ++step) {
            const int size = list.size();
            // Below 40 layers the step always puts one back, so the list never runs down. While
            // nothing is out, the put falls through to the next branch and becomes a take.
            const int op = size < 40 ? 0 : pick(12);
            if (op == 0 && !out.isEmpty()) {
                put(out.at(pick(out.size())), pick(size + 1));
            } else if (op <= 1) {
                take(pick(size));
            } else if (op == 2) {
                // Copies put in beside their originals, each behind the
                // last, then taken out again from the front or the back.
                const int from = size / 4 + pick(size / 2);
                int at = from;
                for (int k = 0; k < 24 && !out.isEmpty(); ++k, at += 2)
                    put(out.at(pick(out.size())), at);
                if (pick(2) == 0) {
                    // The copies went in at every second place from the start. Taking one closes
                    // the gap, so the next copy is one place further on, not two; going from the
                    // back nothing before it moves, and the step stays at two.
                    for (int k = 0; k < 24; ++k)
                        take(from + k);
                } else {
                    for (int k = 0; k < 24; ++k)
                        take(from + 2 * (23 - k));
                }
            } else if (op == 3) {
                // Every second layer of a stretch in the middle, both ways.
                int at = size / 4 + pick(size / 4);
                // The same closing up explains the two steps: going down it is -2, but going up +1
                // already skips a layer, as the rest have moved forward by one.
                const bool down = pick(2) == 0;
                if (down)
                    at += 40;
                for (int k = 0; k < 20; ++k, at += down ? -2 : 1)
                    take(at);
            } else if (op == 4) {
                if (pick(2) == 0)
                    take(size - 1);
                else
                    take(0);
            } else if (op == 5 && !out.isEmpty()) {
                put(out.at(pick(out.size())), pick(2) == 0 ? 0 : size);
            } else if (op == 6) {
                // A loose layer, or a move to the index a layer already has, ends the step early.
                // The index runs from -1 to the list size, and both ends mean the last place: with
                // 40 layers, -1 and 40 both go to 39.
                Layer* layer = list.at(pick(size));
                if (loose.contains(layer))
                    continue;
                const int index = pick(size + 2) - 1;
                if (index == model.value(layer))
                    continue;
                const int from = list.indexOf(layer);
                const int to = (index < 0 || index >= size) ? size - 1 : index;
                roots.moveLayerToIndex(layer, index);
                list.move(from, to);
                writeFrom(0);
                for (Layer* each : list)
                    loose.remove(each);
            } else if (op == 7) {
                // Writes an index from -5 up to 4 past the list size, so negative and too large
                // values occur as well. Only the number changes; the list order is compared below
                // and must stay.
                Layer* layer = list.at(pick(size));
                const int value = pick(size + 10) - 5;
                layer->setIndex(value);
                model[layer] = value;
                ASSERT_EQ(layer->index(), value) << "step " << step;
                loose.insert(layer);
            } else if (op == 8 && seed % 4 == 0 && step > 150) {
                // A damaged tree names a layer twice.
                put(list.at(pick(size)), pick(size + 1));
            } else {
                // A put and a take together leave the length as it was. When no layer is out, the
                // first one is put in a second time, so a double listing can also arise here.
                put(out.isEmpty() ? list.at(0) : out.at(pick(out.size())), pick(size + 1));
                take(pick(list.size()));
            }
            ASSERT_EQ(roots.rootLayers(), list) << "step " << step << " op " << op;
            // 0 reads every index, 1 about one in six and 2 none. Steps without reads let changes
            // pile up, so indices that are worked out only when asked for are tested over several
            // changes at once.
            const int reads = pick(3);
            for (Layer* layer : model.keys()) {
                if (loose.contains(layer) || (reads == 1 && pick(6) != 0) || reads == 2)
                    continue;
                ASSERT_EQ(layer->index(), model.value(layer)) << "step " << step << " op " << op;
            }
        }
        // A last check straight against the list, without the model. A layer listed twice has one
        // index for two places, so it is left out, as are the loose ones.
        for (int k = 0; k < list.size(); ++k) {
            if (!loose.contains(list.at(k)) && list.indexOf(list.at(k)) == list.lastIndexOf(list.at(k))) {
                ASSERT_EQ(list.at(k)->index(), k);
            }
        }
        if (HasFatalFailure())
            return;
    }
}

} // namespace scene_test
} // namespace krel
