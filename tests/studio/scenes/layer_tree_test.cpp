/*
 * Checks layers as part of a scene graph: moving them under a parent, visiting them, finding
 * siblings, and the events the scene sends when layers or render nodes change. The fixture
 * registers the test kinds and gives each test its own scene of 100 by 100. Tests that count
 * events attach the log to the scene or a layer, act, and take it off again before they end.
 * Transforms live in the node caches, so the test that needs them installs CacheServices, which
 * hands them out for as long as it exists.
 */
#include "scene_test_kinds.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "tests/studio/document/event_log.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>

namespace krel {
namespace layer_tree_test {

using test::DrawNode;
using test::TestScene;

// Hands out one scene-node cache per node, as the cache manager would.
class CacheServices
{
public:
    // The services are installed for all nodes, and the lambda holds `this`, so the object must
    // outlive any use of them. The destructor puts back empty services for the tests that follow.
    CacheServices()
    {
        NodeServices services;
        services.cacheForNode = [this](Node* node) -> NodeCache* {
            auto* sceneNode = dynamic_cast<SceneNode*>(node);
            // Leaves before the map is touched, so a node that is not a scene node adds no empty
            // slot.
            if (!sceneNode)
                return nullptr;
            // The first request adds an empty slot and fills it; later ones get the same cache
            // back, so a transform set by a test is the one the layer finds.
            auto& slot = caches[node];
            if (!slot)
                slot = std::make_shared<SceneNodeCache>(sceneNode, nullptr);
            return slot.get();
        };
        Node::installServices(std::move(services));
    }
    ~CacheServices() { Node::installServices(NodeServices()); }
    // Goes through the installed service, not straight to the map. The static cast holds because
    // the lambda creates nothing but SceneNodeCache objects.
    SceneNodeCache* cache(Node* node) { return static_cast<SceneNodeCache*>(Node::services().cacheForNode(node)); }
    QHash<Node*, std::shared_ptr<SceneNodeCache>> caches;
};

class LayerTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        test::registerSceneKinds();
        scene.initGraph(100, 100, RGBA8);
    }
    // Declared before the scene and therefore destroyed after it, so the log still exists while
    // the scene is taken down.
    test::EventLog log;
    TestScene scene;
};

TEST_F(LayerTree, ReparentingKeepsThePlaceOnTheCanvas)
{
    Layer* parent = scene.createLayer(nullptr);
    Layer* other = scene.createLayer(nullptr);
    Layer* layer = scene.createLayer(nullptr);
    CacheServices caches;
    caches.cache(layer)->setLocalTransform(trans_affine::translation(30, 40));
    // The layer sits at (30, 40) and its new parent at (10, 5), so to stay in place it needs the
    // position (30 - 10, 40 - 5) = (20, 35) within the parent.
    caches.cache(parent)->setLocalTransform(trans_affine::translation(10, 5));
    layer->setParameterValue(5, QVariant::fromValue(point_d(3, 3)));
    // Placed at 0 first, so that inserting layer at 0 afterwards has to push it back to second
    // place.
    other->setParentLayer(parent, 0);
    layer->addEventListener(&log, "log");
    layer->setParentLayer(parent, 0);
    EXPECT_EQ(layer->position(), point_d(20, 35));
    EXPECT_EQ(layer->parameterValue(6).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(layer->parameterValue(8).toDouble(), 0.0);
    // The (3, 3) set above is gone: the move is expressed wholly in the position, with 5 back at
    // zero and 6 and 8 at the values checked here.
    EXPECT_EQ(layer->parameterValue(5).value<point_d>(), point_d(0, 0));
    EXPECT_EQ(parent->children(), QVector<Layer*>({layer, other}));
    EXPECT_EQ(log.count(ParentLayerWillChange), 1);
    EXPECT_EQ(log.count(ParentLayerChanged), 1);
    layer->removeEventListener(&log);
}

// No services are installed here, so there is no transform to work from. The move then counts as
// the identity: (7, 8) stays as it was, and pendingIndex() holds the index asked for.
TEST_F(LayerTree, ALayerWithoutACacheMovesWithTheIdentity)
{
    Layer* parent = scene.createLayer(nullptr);
    Layer* layer = scene.createLayer(nullptr);
    layer->setPosition(point_d(7, 8));
    layer->setParentLayer(parent, 0);
    EXPECT_EQ(layer->parentLayer(), parent);
    EXPECT_EQ(layer->position(), point_d(7, 8));
    EXPECT_EQ(layer->pendingIndex(), 0);
}

TEST_F(LayerTree, VisitingGoesDepthFirstAndStopsAtTheFirstYes)
{
    // b is created first but visited last, since a new layer goes in front of the existing root
    // layers.
    Layer* b = scene.createLayer(nullptr);
    Layer* a = scene.createLayer(nullptr);
    Layer* a1 = scene.createLayer(nullptr);
    a1->setParentLayer(a, 0);
    QVector<Layer*> seen;
    // A callback that keeps saying no sees the whole tree, a parent before its children, and the
    // visit returns false.
    EXPECT_FALSE(visitLayers(scene.rootLayers(), [&seen](Layer* l) {
        seen.append(l);
        return false;
    }));
    EXPECT_EQ(seen, QVector<Layer*>({a, a1, b}));
    seen.clear();
    // The yes at a1 ends the visit at once, so b is never reached.
    EXPECT_TRUE(visitLayers(scene.rootLayers(), [&seen, a1](Layer* l) {
        seen.append(l);
        return l == a1;
    }));
    EXPECT_EQ(seen, QVector<Layer*>({a, a1}));
}

TEST_F(LayerTree, AttachingAndDetachingAreAnnouncedAroundTheChange)
{
    scene.addEventListener(&log, "log");
    Layer* parent = scene.createLayer(nullptr);
    auto* child = Layer::create();
    child->init();
    // Parent and index are set before the scene knows the child; inserting it must then build the
    // relationship. Index 3 lies past the end of an empty list, so the child lands at 0.
    child->setParent(parent);
    child->setIndex(3);
    log.clear();
    scene.insertNode(child);
    EXPECT_EQ(log.count(LayerAdded), 1);
    EXPECT_EQ(log.count(ChildRelationshipWillBeAdded), 1);
    EXPECT_EQ(log.count(ChildRelationshipAdded), 1);
    EXPECT_EQ(child->index(), 0);
    EXPECT_EQ(parent->children(), QVector<Layer*>({child}));
    // The relationship exists already, so asking again announces nothing and the count stays at 1.
    scene.addChildRelationship(parent, child, 0);
    EXPECT_EQ(log.count(ChildRelationshipAdded), 1);
    // Without a parent there is nothing to take apart, so not even the "will be" event may be
    // sent.
    scene.removeChildRelationship(nullptr, child);
    EXPECT_EQ(log.count(ChildRelationshipWillBeRemoved), 0);
    scene.removeNode(child);
    EXPECT_EQ(log.count(ChildRelationshipRemoved), 1);
    EXPECT_EQ(log.count(LayerRemoved), 1);
    EXPECT_TRUE(parent->children().isEmpty());
    // A node taken out of the scene is no longer the scene's to destroy, so the test deletes it.
    delete child;
    scene.removeEventListener(&log);
}

TEST_F(LayerTree, RenderNodeChangesOfALayerReachTheScene)
{
    Layer* layer = scene.createLayer(nullptr);
    auto* node = new DrawNode;
    scene.insertNode(node);
    node->setLayer(layer);
    // The log listens to the scene, not to the layer, so the counts below show that the layer's
    // changes are passed on.
    scene.addEventListener(&log, "log");
    layer->setRenderNode(node, 1);
    // Asserted first, because the loop below would check nothing if the event were absent.
    ASSERT_EQ(log.count(LayerRenderNodeChanged), 1);
    for (const auto& e : log.events) {
        if (e.code == LayerRenderNodeChanged) {
            EXPECT_EQ(e.b, node);
        }
    }
    layer->setVisibility(Layer::Never);
    EXPECT_EQ(log.count(LayerVisibilityChanged), 1);
    scene.removeEventListener(&log);
}

TEST_F(LayerTree, InsertNodeAndMakeLayerPutsTheNodeInANewLayer)
{
    auto* node = new DrawNode;
    node->setName(QStringLiteral("Star"));
    scene.insertNodeAndMakeLayer(node);
    ASSERT_EQ(scene.rootLayerCount(), 1);
    Layer* layer = scene.rootLayerAtIndex(0);
    EXPECT_EQ(layer->name(), QStringLiteral("Star"));
    EXPECT_EQ(node->layer(), layer);
    EXPECT_EQ(layer->nodes(), QList<Node*>({node}));
    auto* next = new DrawNode;
    // The second argument names a neighbour: the new node joins that node's layer and gets none of
    // its own.
    scene.appendNode(next, node);
    EXPECT_EQ(next->layer(), layer);
}

TEST_F(LayerTree, SiblingsComeFromTheParentOrTheRootList)
{
    Layer* parent = scene.createLayer(nullptr);
    Layer* first = scene.createLayer(nullptr);
    Layer* second = scene.createLayer(nullptr);
    first->setParentLayer(parent, 0);
    second->setParentLayer(parent, 1);
    EXPECT_EQ(first->nextSibling(), second);
    EXPECT_EQ(second->previousSibling(), first);
    EXPECT_EQ(second->nextSibling(), nullptr);
    EXPECT_EQ(first->previousSibling(), nullptr);
    // Both children have moved out of the root list, which leaves parent alone there.
    EXPECT_EQ(parent->nextSibling(), nullptr);
}

TEST_F(LayerTree, SceneGroupOffersColourAndChannelsOnlyWhereTheyMatter)
{
    // A raster scene outputs a raster, so its group offers the channels.
    std::unique_ptr<NodeCache> cache(scene.createCache(nullptr));
    ParameterLayout layout("scene");
    scene.layoutParameters(cache.get(), &layout);
    ASSERT_FALSE(layout.groups().isEmpty());
    EXPECT_EQ(layout.groups().first()->parameterIds(), QVector<unsigned int>({2, 10, 3, 11, 6, 7, 8, 12, 5, 9}));
    // Changes the cache and not the scene. With 5 false, 4 is offered between 5 and 9; the rest of
    // the group stays the same.
    cache->setValue(5, false);
    ParameterLayout opaque("scene");
    scene.layoutParameters(cache.get(), &opaque);
    EXPECT_EQ(opaque.groups().first()->parameterIds(), QVector<unsigned int>({2, 10, 3, 11, 6, 7, 8, 12, 5, 4, 9}));
}

TEST_F(LayerTree, SceneParameterDataAnswersItsTable)
{
    EXPECT_EQ(scene.parameterData(4, Parameter::NameRole), QVariant(QStringLiteral("Background")));
    EXPECT_EQ(scene.parameterData(12, Parameter::NameRole), QVariant(QStringLiteral("Default Key Type")));
    EXPECT_EQ(scene.parameterData(2, Parameter::UnitMaskRole), QVariant(255));
    EXPECT_EQ(scene.parameterData(7, Parameter::AnimatableRole), QVariant(false));
    EXPECT_EQ(scene.parameterData(3, Parameter::ReadOnlyRole), QVariant(true));
    // The resolution of parameter 15 follows the scene's dpi, so it is set to a known number
    // before it is asked for.
    scene.setDpi(300);
    EXPECT_EQ(scene.parameterData(15, Parameter::ResolutionRole), QVariant(300));
    // From here on the values are the ones the scene starts with; the fixture sets none of them by
    // name.
    EXPECT_EQ(scene.frameRate(), 24.0);
    EXPECT_EQ(scene.lastFrame(), 100);
    EXPECT_TRUE(scene.isTransparent());
    EXPECT_EQ(scene.backgroundColor(), Color(1, 1, 1, 0, 1.0));
}

} // namespace layer_tree_test
} // namespace krel
