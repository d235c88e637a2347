/*
 * Checks the two-sided link between a node and its layer: the node's layer and parent on one side,
 * the layer's node list on the other, whichever side makes or breaks it. Listeners and an
 * overridden hook record what is announced and in which order. Further tests climb the parent
 * chain, for modification events and for ancestor queries across loops, and look at sort values,
 * cloning and time stamps. Listeners are locals declared after the nodes they watch and so die
 * first, which is why each test removes them before it ends.
 */
#include "studio/graph/layer.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/node.h"

#include <gtest/gtest.h>

#include <QSet>

#include <memory>
#include <vector>

namespace krel {
namespace node_layer_test {
struct LayerLog : IEventListener
{
    // Modified events are dropped, so the expected lists hold only the events about layers and
    // destruction.
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        Q_UNUSED(b)
        if (code == Modified)
            return;
        events.push_back({code, sender, a});
    }
    struct Event
    {
        int code;
        void* sender;
        // The event's first payload: the node for LayerNodeAdded, the new layer for LayerChanged.
        void* a;
        // Compares pointers, so two events match only if they concern the very same objects.
        // EXPECT_EQ on the vectors relies on this operator.
        bool operator==(const Event& o) const { return code == o.code && sender == o.sender && a == o.a; }
    };
    std::vector<Event> events;
};

// Records the layers handed to the hook.
class LayerWatchingNode : public Node
{
public:
    LayerWatchingNode() : Node("krel.test.node", 0) {}
    // Stores the pair as new layer first, previous layer second; the expected pairs below follow
    // that order.
    void layerChanged(Layer* layer, Layer* previous) override { calls.push_back({layer, previous}); }
    std::vector<std::pair<Layer*, Layer*>> calls;
};

TEST(NodeLayer, LayerCarriesTheLayerBitsAndIsItsOwnLayer)
{
    std::unique_ptr<Layer> layer(Layer::create());
    EXPECT_EQ(layer->nodeType(), QByteArray("krel.core.layer"));
    // Compares the whole value and not single bits, so an attribute added to layers or taken from
    // them fails here.
    EXPECT_EQ(layer->attributes(), 0x202702);
    EXPECT_EQ(layer->layer(), layer.get());
    // A plain node with the layer bit is no layer object.
    Node plain("krel.test.node", Node::LayerAttribute);
    EXPECT_EQ(plain.layer(), nullptr);
}

TEST(NodeLayer, SetLayerListsTheNodeAndMakesTheLayerItsParent)
{
    Layer layer(Layer::TypeName, 0);
    LayerWatchingNode node;
    LayerLog log;
    node.addEventListener(&log, "log");
    layer.addEventListener(&log, "log");

    node.setLayer(&layer);
    EXPECT_EQ(node.layer(), &layer);
    EXPECT_EQ(node.parent(), &layer);
    EXPECT_EQ(layer.nodes(), QList<Node*>{&node});
    // The order is part of the check: the layer announces its new node before the node reports its
    // changed layer.
    EXPECT_EQ(log.events, (std::vector<LayerLog::Event>{{LayerNodeAdded, &layer, &node},
                                                         {LayerChanged, &node, &layer}}));
    EXPECT_EQ(node.calls, (std::vector<std::pair<Layer*, Layer*>>{{&layer, nullptr}}));

    // The current layer again sends nothing.
    log.events.clear();
    node.setLayer(&layer);
    EXPECT_TRUE(log.events.empty());
    node.removeEventListener(&log);
    layer.removeEventListener(&log);
}

TEST(NodeLayer, MovingBetweenLayersEndsInTheNewLayerOnly)
{
    Layer first(Layer::TypeName, 0);
    Layer second(Layer::TypeName, 0);
    LayerWatchingNode node;
    // Done before the log is attached, so the log holds the move alone.
    node.setLayer(&first);
    LayerLog log;
    node.addEventListener(&log, "log");

    node.setLayer(&second);
    EXPECT_TRUE(first.nodes().isEmpty());
    EXPECT_EQ(second.nodes(), QList<Node*>{&node});
    EXPECT_EQ(node.parent(), &second);
    // Stops the test if nothing was logged, because back() on an empty vector is undefined.
    ASSERT_FALSE(log.events.empty());
    EXPECT_EQ(log.events.back(), (LayerLog::Event{LayerChanged, &node, &second}));
    // Leaving the first layer cleared the link before the new one was set.
    EXPECT_EQ(node.calls.back(), (std::pair<Layer*, Layer*>{&second, nullptr}));
    node.removeEventListener(&log);
}

TEST(NodeLayer, AddNodeIgnoresLayersAndAnnouncesANodeOnce)
{
    Layer layer(Layer::TypeName, 0);
    Layer child(Layer::TypeName, 0);
    Node node("krel.test.node", 0);
    LayerLog log;
    layer.addEventListener(&log, "log");
    // A layer passed as a node is ignored: it is not listed and sends no event, which is why the
    // log below has a single entry despite three calls.
    layer.addNode(&child);
    EXPECT_TRUE(layer.nodes().isEmpty());
    layer.addNode(&node);
    layer.addNode(&node);
    EXPECT_EQ(layer.nodes(), QList<Node*>{&node});
    EXPECT_EQ(log.events, (std::vector<LayerLog::Event>{{LayerNodeAdded, &layer, &node}}));
    // The result tells whether the node was listed. The child never was, so this gives false and
    // changes nothing.
    EXPECT_FALSE(layer.removeNode(&child));
    EXPECT_TRUE(layer.removeNode(&node));
    // Removal from the layer's side must clear the node's own pointers as well.
    EXPECT_EQ(node.layer(), nullptr);
    EXPECT_EQ(node.parent(), nullptr);
    layer.removeEventListener(&log);
}

TEST(NodeLayer, DestroyLeavesTheLayer)
{
    Layer layer(Layer::TypeName, 0);
    Node node("krel.test.node", 0);
    node.setLayer(&layer);
    LayerLog log;
    node.addEventListener(&log, "log");
    // destroy() detaches the node but does not free it, so the object on the stack can still be
    // queried afterwards.
    node.destroy();
    EXPECT_EQ(node.layer(), nullptr);
    EXPECT_TRUE(layer.nodes().isEmpty());
    ASSERT_FALSE(log.events.empty());
    // The warning comes ahead of all other logged events, so listeners hear of the destruction
    // first.
    EXPECT_EQ(log.events.front().code, ModelWillBeDestroyed);
    node.removeEventListener(&log);
}

TEST(NodeLayer, DeletingEitherSideLeavesNoDanglingLink)
{
    auto* layer = new Layer(Layer::TypeName, 0);
    auto* node = new Node("krel.test.node", 0);
    node->setLayer(layer);
    // Deletion without a prior destroy() must also take the node off the layer's list.
    delete node;
    EXPECT_TRUE(layer->nodes().isEmpty());

    // On the stack on purpose: a layer that deleted its nodes along with itself would free memory
    // that was never allocated.
    Node survivor("krel.test.node", 0);
    survivor.setLayer(layer);
    delete layer;
    EXPECT_EQ(survivor.layer(), nullptr);
    EXPECT_EQ(survivor.parent(), nullptr);
}

TEST(NodeLayer, DestroyingALayerReleasesItsNodes)
{
    Layer layer(Layer::TypeName, 0);
    Node a("krel.test.node", 0);
    Node b("krel.test.node", 0);
    a.setLayer(&layer);
    b.setLayer(&layer);
    // Destroying the layer lets its nodes go without destroying them; each is left with neither
    // layer nor parent.
    layer.destroy();
    EXPECT_TRUE(layer.nodes().isEmpty());
    EXPECT_EQ(a.layer(), nullptr);
    EXPECT_EQ(b.parent(), nullptr);
}

TEST(NodeLayer, MarkModifiedReachesTheLayersAbove)
{
    Layer outer(Layer::TypeName, 0);
    Layer inner(Layer::TypeName, 0);
    // Layers are nested with setParent, while the node joins through setLayer. The event has to
    // climb both kinds of link.
    inner.setParent(&outer);
    Node node("krel.test.node", 0);
    node.setLayer(&inner);
    std::vector<void*> senders;
    struct Sink : IEventListener
    {
        // A local struct cannot use the enclosing function's variables, so it reaches the vector
        // through this pointer.
        std::vector<void*>* out;
        void receiveEvent(int code, void* sender, void*, void*) override
        {
            if (code == Modified)
                out->push_back(sender);
        }
    } sink;
    sink.out = &senders;
    for (Node* n : std::initializer_list<Node*>{&outer, &inner, &node})
        n->addEventListener(&sink, "sink");
    node.markModified();
    // One event for each level, from the node upwards: node, inner, outer.
    EXPECT_EQ(senders, (std::vector<void*>{&node, &inner, &outer}));
    for (Node* n : std::initializer_list<Node*>{&outer, &inner, &node})
        n->removeEventListener(&sink);
}

// A damaged tree: a chain of parents running into a loop. Every layer asks
// about every other (and one outside, and none): the walk up finds exactly
// the layers a walk that notes each layer it passes finds, and ends.
TEST(NodeLayer, AncestorsAcrossAParentLoopAreTheLayersTheWalkMeets)
{
    for (int tail = 0; tail <= 5; ++tail) {
        for (int loop = 1; loop <= 9; ++loop) {
            std::vector<std::unique_ptr<Layer>> layers;
            // The extra layer at the end is linked to none of the others and serves as the
            // outsider.
            for (int i = 0; i < tail + loop + 1; ++i)
                layers.emplace_back(new Layer(Layer::TypeName, 0));
            Layer* outside = layers.back().get();
            // Layer i's parent is i + 1; the last of the loop goes back to
            // the loop's first.
            const int count = tail + loop;
            // With tail 2 and loop 3 the count is 5: layers 0 to 3 point to the next one, and for
            // layer 4 the index 5 is out of range, so it points back to layer 2.
            for (int i = 0; i < count; ++i)
                layers.at(std::size_t(i))->setParent(layers.at(std::size_t(i + 1 < count ? i + 1 : tail)).get());
            for (int i = 0; i < count; ++i) {
                Layer* from = layers.at(std::size_t(i)).get();
                // The reference answer: the walk stops at the first repeat or at null. In the
                // example above, layer 0 meets 1, 2, 3 and 4, while layer 3 meets 4, 2 and itself,
                // so a layer inside a loop counts as its own ancestor.
                QSet<const Layer*> above;
                for (Layer* p = from->parentLayer(); p && !above.contains(p); p = p->parentLayer())
                    above.insert(p);
                for (const auto& other : layers)
                    EXPECT_EQ(from->hasParentLayer(other.get()), above.contains(other.get()))
                        << "tail " << tail << ", loop " << loop << ", layer " << i;
                EXPECT_FALSE(from->hasParentLayer(outside));
                EXPECT_FALSE(from->hasParentLayer(nullptr));
            }
            // Out of the loop before the layers go, or each would delete
            // the next for ever.
            for (const auto& layer : layers)
                layer->setParent(nullptr);
        }
    }
}

TEST(NodeOrder, SortIndexAndMarkAreStored)
{
    Node node("krel.test.node", 0);
    EXPECT_EQ(node.sortIndex(), 0);
    EXPECT_FALSE(node.sortMark());
    node.setSortIndex(7);
    node.setSortMark(true);
    Node copy("krel.test.node", 0);
    // copyFrom carries the sort index and the mark, so a copy does not start again from 0 and
    // false.
    copy.copyFrom(node);
    EXPECT_EQ(copy.sortIndex(), 7);
    EXPECT_TRUE(copy.sortMark());
}

TEST(NodeClone, WithoutARegistryThereIsNoClone)
{
    Node node("krel.test.node", 0);
    // Cloning can fail with null, so callers have to check the result.
    EXPECT_EQ(node.clone(), nullptr);
}

} // namespace node_layer_test

} // namespace krel

namespace krel {
namespace node_layer_test {
TEST(NodeModified, StampsReadBackInLocalTime)
{
    Node node("krel.test.node", 0);
    EXPECT_FALSE(node.lastModified().isValid());
    // A second of slack on either side allows for a stamp kept more coarsely than the clock is
    // read.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    node.markModified();
    const QDateTime stamp = node.lastModified();
    // Needs its own check: QDateTime compares moments in time, so a stamp given in UTC would still
    // pass both range checks below.
    EXPECT_EQ(stamp.timeSpec(), Qt::LocalTime);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, QDateTime::currentDateTime().addSecs(1));
}

} // namespace node_layer_test

} // namespace krel
