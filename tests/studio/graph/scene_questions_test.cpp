// What a scene node asks of the graph that holds it (its scene, the root
// layers around a root layer, the default channel), answered by the graph
// itself.

#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_channel.h"
#include "studio/graph/scene_node.h"

#include <gtest/gtest.h>

#include <QVector>

#include <memory>

namespace krel {
namespace scene_questions_test {

// Answers the root list and the default channel from fields of its own,
// as a scene answers from its tree.
class RootListGraph : public Graph
{
public:
    RootListGraph() : Graph("krel.test.roots", 0) {}
    Layer* sceneRootLayerAt(int index) const override
    {
        return index >= 0 && index < roots.size() ? roots.at(index) : nullptr;
    }
    unsigned int sceneDefaultChannel() const override { return channel; }

    QVector<Layer*> roots;
    unsigned int channel = 4;
};

class Drawn : public SceneNode
{
public:
    Drawn() : SceneNode("krel.test.drawn", 0) {}
};

// Two root layers at indices 0 and 1, members of the graph.
struct TwoRoots
{
    explicit TwoRoots(Graph& graph) : first(Layer::create()), second(Layer::create())
    {
        graph.insertNode(first);
        graph.insertNode(second);
        first->setIndex(0);
        second->setIndex(1);
    }
    Layer* first;
    Layer* second;
};

TEST(SceneQuestions, AGraphThatIsNoSceneAnswersNoSceneNoRootsAndTheBaseChannel)
{
    Graph graph("krel.test.graph", 0);
    EXPECT_EQ(graph.asScene(), nullptr);
    EXPECT_EQ(graph.sceneRootLayerAt(0), nullptr);
    EXPECT_EQ(graph.sceneDefaultChannel(), SceneChannel::BaseChannel);

    TwoRoots layers(graph);
    EXPECT_EQ(layers.first->scene(), nullptr);
    EXPECT_EQ(layers.first->nextSibling(), nullptr);
    EXPECT_EQ(layers.second->previousSibling(), nullptr);
    // Channel 0 stands for the default channel.
    Drawn node;
    layers.first->addNode(&node);
    layers.first->setRenderNode(&node, 0);
    EXPECT_EQ(node.renderChannels(), SceneChannel::BaseChannel);
    layers.first->removeNode(&node);
}

TEST(SceneQuestions, ALayerOutsideAnyGraphHasNoSceneNoRootSiblingsAndTheBaseChannel)
{
    std::unique_ptr<Layer> layer(Layer::create());
    layer->setIndex(1);
    EXPECT_EQ(layer->scene(), nullptr);
    EXPECT_EQ(layer->nextSibling(), nullptr);
    EXPECT_EQ(layer->previousSibling(), nullptr);
    Drawn node;
    layer->addNode(&node);
    layer->setRenderNode(&node, 0);
    EXPECT_EQ(node.renderChannels(), SceneChannel::BaseChannel);
    layer->removeNode(&node);
}

TEST(SceneQuestions, RootSiblingsAndTheDefaultChannelAreTheGraphsAnswers)
{
    RootListGraph graph;
    TwoRoots layers(graph);
    graph.roots = {layers.first, layers.second};
    EXPECT_EQ(layers.first->nextSibling(), layers.second);
    EXPECT_EQ(layers.second->previousSibling(), layers.first);
    EXPECT_EQ(layers.second->nextSibling(), nullptr);
    EXPECT_EQ(layers.first->previousSibling(), nullptr);
    // Still no scene: only a scene says it is one.
    EXPECT_EQ(layers.first->scene(), nullptr);

    Drawn node;
    layers.second->addNode(&node);
    layers.second->setRenderNode(&node, 0);
    EXPECT_EQ(node.renderChannels(), 4u);
    EXPECT_EQ(layers.second->renderNode(0), &node);
    graph.channel = 2;
    EXPECT_EQ(layers.second->renderNode(0), nullptr);
    layers.second->removeNode(&node);

    // Children take their siblings from their parent, not from the graph.
    Layer* child = Layer::create();
    graph.insertNode(child);
    child->setParent(layers.first);
    layers.first->addChildLayer(child, 0);
    ASSERT_EQ(child->index(), 0);
    graph.roots = {child, child};
    EXPECT_EQ(child->nextSibling(), nullptr);
    EXPECT_EQ(child->previousSibling(), nullptr);
    layers.first->removeChildLayer(child);
    child->setParent(nullptr);
}

} // namespace scene_questions_test
} // namespace krel
