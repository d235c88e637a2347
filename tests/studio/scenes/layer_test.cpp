/*
 * Pins down how a layer answers parameter reads and writes, groups its parameters for display,
 * follows its parent's visibility, shares render channels among its nodes and keeps its children
 * numbered. Tests build layers either through newLayer() or straight from the constructor, change
 * them and read the state back. Where events matter, an EventLog listens to the layer and is
 * cleared before the step under test, so that the setup does not count. The last test makes random
 * changes to a child list and compares the layer with a plain list and hash kept beside it.
 */
#include "scene_test_kinds.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/option_parameter.h"
#include "tests/studio/document/event_log.h"

#include <gtest/gtest.h>

#include <QHash>

#include <memory>
#include <random>
#include <vector>

namespace krel {
namespace layer_test {

using test::DrawNode;

// Calls init() right after create(), so a test gets a layer that has been through both steps; the
// caller owns it. Tests that need only the tree or the channels use the constructor directly and
// skip init().
std::unique_ptr<Layer> newLayer()
{
    std::unique_ptr<Layer> layer(Layer::create());
    layer->init();
    return layer;
}

TEST(Layer, FactoryLayerHasItsBitsVersionAndDefaults)
{
    auto layer = newLayer();
    // Each bit is tested by itself, so a failure prints the one that is missing. It prints in
    // decimal: 0x200 shows as 512.
    for (int bit : {0x100, 0x200, 0x400, 0x2000, 0x200000})
        EXPECT_TRUE(layer->attributes() & bit) << bit;
    EXPECT_EQ(layer->version(), 4u);
    EXPECT_EQ(layer->variable(Layer::ExpandedVariable), QVariant(false));
    EXPECT_EQ(layer->parameterValue(21).toInt(), 1);
    EXPECT_EQ(layer->parameterValue(14).toInt(), 0);
    EXPECT_EQ(layer->parameterValue(6).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(layer->parameterValue(15).toDouble(), 100.0);
    EXPECT_EQ(layer->parameterValue(18).toDouble(), 1.3);
    // The parameter holds a Color, so both sides are turned into QColor to compare it with
    // Qt::cyan.
    const Color cyan = layer->parameterValue(26).value<Color>();
    EXPECT_EQ(QColor(cyan), QColor(Qt::cyan));
    // -1 is the index of a layer that has not been put into a list; positions in a list start at
    // 0.
    EXPECT_EQ(layer->index(), -1);
    EXPECT_TRUE(layer->parameterPort(11, InputDirection) != nullptr);
    // The qualified call asks the base class about the same object, so this fixes the layer's own
    // share at 80 whatever the base part comes to.
    EXPECT_EQ(layer->memoryUsage(), layer->SceneNode::memoryUsage() + 80);
}

struct RoleAnswer
{
    unsigned int id;
    Parameter::ParameterRole role;
    QVariant answer;
};

class LayerParameterData : public ::testing::TestWithParam<RoleAnswer>
{
};

// Each row gets a new layer, so no answer can depend on a row that ran before it.
TEST_P(LayerParameterData, AnswersItsTable)
{
    auto layer = newLayer();
    EXPECT_EQ(layer->parameterData(GetParam().id, GetParam().role), GetParam().answer);
}

// The masks are sums of bits: 255 is the lowest eight, 768 is 256 + 512 and 3072 is 1024 + 2048,
// so these three have no bit in common.
INSTANTIATE_TEST_SUITE_P(
    Roles, LayerParameterData,
    ::testing::Values(RoleAnswer {3, Parameter::UnitMaskRole, 255}, RoleAnswer {5, Parameter::UnitMaskRole, 255},
                      RoleAnswer {15, Parameter::UnitMaskRole, 3072}, RoleAnswer {6, Parameter::UnitMaskRole, 3072},
                      RoleAnswer {8, Parameter::UnitMaskRole, 768}, RoleAnswer {22, Parameter::ViewFlagsRole, 1},
                      RoleAnswer {6, Parameter::DisplayScaleRole, 1.0},
                      RoleAnswer {0, Parameter::ReadOnlyRole, true},
                      RoleAnswer {25, Parameter::NameRole, QStringLiteral("Library Material")},
                      RoleAnswer {26, Parameter::NameRole, QStringLiteral("Color")},
                      RoleAnswer {21, Parameter::NameRole, QStringLiteral("Render Order")}));

// A bolt is asked before the layer's own table, one role at a time. With takenId 3 it answers the
// name of parameter 3, while the unit mask, which it leaves alone, still comes from the layer as
// 255.
TEST(Layer, BoltsComeFirstForDataAndValues)
{
    test::registerSceneKinds();
    auto layer = newLayer();
    auto* bolt = test::made<test::CountingBolt>(test::BoltKind);
    bolt->takenId = 3;
    layer->addBolt(bolt);
    EXPECT_EQ(layer->parameterData(3, Parameter::NameRole), QVariant(QStringLiteral("Taken")));
    EXPECT_EQ(layer->parameterData(3, Parameter::UnitMaskRole), QVariant(255));
    // The bolt takes this write: the call reports success, yet the layer's position stays at (0,
    // 0).
    EXPECT_TRUE(layer->setParameterValue(3, QVariant::fromValue(point_d(7, 7))));
    EXPECT_EQ(layer->position(), point_d(0, 0));
}

TEST(Layer, MaterialValuesAreAnnouncedBeforeTheyAreStored)
{
    test::EventLog log;
    auto layer = newLayer();
    layer->addEventListener(&log, "log");
    layer->setParameterValue(23, 5);
    EXPECT_EQ(log.count(LayerMaterialChanged), 1);
    // Cleared so that the count below belongs to parameter 25 alone; 23 and 25 announce different
    // events.
    log.clear();
    layer->setParameterValue(25, QVariant::fromValue(GraphAddress()));
    EXPECT_EQ(log.count(LayoutChanged), 1);
}

// value() gives a null entry for a group that does not exist, so a missing group reads as an empty
// id list and the comparison fails cleanly, where at() would be out of range.
QVector<unsigned int> groupIds(const ParameterLayout& layout, int group)
{
    return layout.groups().value(group) ? layout.groups().at(group)->parameterIds() : QVector<unsigned int>();
}

TEST(Layer, AdvancedGroupShowsGammaOnlyWithCustomGamma)
{
    auto layer = newLayer();
    SceneNodeCache cache(layer.get(), nullptr);
    {
        ParameterLayout layout("test");
        layer->layoutParameters(&cache, &layout);
        // Asserted, not just expected, because at(2) below needs the third group to exist.
        ASSERT_EQ(layout.groups().size(), 3);
        EXPECT_EQ(groupIds(layout, 0), QVector<unsigned int>({3, 5, 6, 8, 12, 14, 15, 21, 16}));
        EXPECT_EQ(groupIds(layout, 1), QVector<unsigned int>({25, 22, 23, 24}));
        EXPECT_EQ(groupIds(layout, 2), QVector<unsigned int>({13, 17, 26, 19}));
        EXPECT_EQ(layout.groups().at(2)->title(), QStringLiteral("Advanced"));
    }
    // The value is set on the cache and not on the layer, so the layout has to read 17 from the
    // cache. Once it is true, 18 appears between 17 and 26; the other ids keep their order.
    cache.setValue(17, true);
    ParameterLayout layout("test");
    layer->layoutParameters(&cache, &layout);
    EXPECT_EQ(groupIds(layout, 2), QVector<unsigned int>({13, 17, 18, 26, 19}));
}

// A child left at Parent takes its answer from the layer above, while Always and Never decide for
// themselves. The child is never set to Parent before the first checks, so that is also how a new
// layer starts.
TEST(Layer, VisibilityFollowsTheParentOnlyForParent)
{
    auto parent = newLayer();
    auto child = newLayer();
    child->setParent(parent.get());
    EXPECT_TRUE(child->isVisible());
    parent->setVisibility(Layer::Never);
    EXPECT_FALSE(child->isVisible());
    // The parent is still at Never here, so Always has to win over it.
    child->setVisibility(Layer::Always);
    EXPECT_TRUE(child->isVisible());
    EXPECT_EQ(child->visibilty(), Layer::Always);
    child->setVisibility(Layer::Never);
    EXPECT_FALSE(child->isVisible());
    EXPECT_FALSE(child->canSnap());
    child->setVisibility(Layer::Parent);
    // The parent has no parent of its own, and at Parent it counts as visible, so the child may
    // snap again.
    parent->setVisibility(Layer::Parent);
    EXPECT_TRUE(child->canSnap());
    // The block is separate from visibility: the child could snap a moment ago, and only this call
    // makes the answer false.
    child->setTempBlockSnap(true);
    EXPECT_FALSE(child->canSnap());
}

TEST(Layer, RenderNodesTakeChannelsFromEachOther)
{
    test::EventLog log;
    Layer layer(Layer::TypeName, 0);
    DrawNode a;
    DrawNode b;
    layer.addNode(&a);
    layer.addNode(&b);
    layer.addEventListener(&log, "log");

    // A channel has one render node at a time. Giving channel 1 to b takes it from a, and the
    // removal is announced before the addition.
    layer.setRenderNode(&a, 1);
    log.clear();
    layer.setRenderNode(&b, 1);
    ASSERT_EQ(log.codes(), QVector<int>({RenderNodeRemoved, RenderNodeAdded}));
    EXPECT_EQ(log.events.at(0).a, &a);
    EXPECT_EQ(log.events.at(1).a, &b);
    EXPECT_EQ(layer.renderNodes(), QList<SceneNode*>({&b}));

    // Channels are bits, so 3 asks for channels 1 and 2 together. Node a takes both, b then takes
    // 1 back, and a is left with 3 - 1 = 2.
    layer.setRenderNode(&a, 3);
    layer.setRenderNode(&b, 1);
    EXPECT_EQ(layer.renderNode(2), &a);
    EXPECT_EQ(layer.renderNode(1), &b);
    EXPECT_EQ(a.renderChannels(), 2u);

    log.clear();
    // Node b already renders channel 1, so nothing changes and nothing may be announced.
    layer.setRenderNode(&b, 1);
    EXPECT_TRUE(log.events.isEmpty());
    // Asked about a layer, the lookup gives the layer's render node. Asked about a plain node it
    // gives that node itself, even though a does not render channel 1 at this point.
    EXPECT_EQ(Layer::getRenderNode(&layer, 1), &b);
    EXPECT_EQ(Layer::getRenderNode(&a, 1), &a);
}

TEST(Layer, ARenderNodeThatLeavesIsCleared)
{
    Layer first(Layer::TypeName, 0);
    Layer second(Layer::TypeName, 0);
    DrawNode node;
    first.addNode(&node);
    first.setRenderNode(&node, 1);
    // Moving to another layer has to clear both sides: the old layer's entry for channel 1 and the
    // channels kept in the node.
    node.setLayer(&second);
    EXPECT_EQ(first.renderNode(1), nullptr);
    EXPECT_EQ(node.renderChannels(), 0u);
    // On the heap so that it can be destroyed while the layer lives on; the layer must drop it
    // from its render nodes without being told by the test.
    auto* doomed = new DrawNode;
    second.addNode(doomed);
    second.setRenderNode(doomed, 2);
    delete doomed;
    EXPECT_TRUE(second.renderNodes().isEmpty());
}

TEST(Layer, FamilyListsNodesBeforeTheirLayerOnce)
{
    Layer top(Layer::TypeName, 0);
    Layer child(Layer::TypeName, 0);
    DrawNode a;
    DrawNode b;
    top.addNode(&a);
    child.addNode(&b);
    top.addChildLayer(&child, 0);
    // The list already holds a, so a must not be added again. What follows is top, then the
    // child's node b, then child: nodes come before their own layer, and a parent's block before
    // its child's.
    QList<Node*> out {&a};
    Layer::layerFamilyWithNodes(&top, out);
    EXPECT_EQ(out, QList<Node*>({&a, &top, &b, &child}));
    // addChildLayer() above filled the parent's list; this sets the link from the child back up,
    // which the lookups below need to get from child to top.
    child.setParent(&top);
    EXPECT_EQ(Layer::layersWithoutNested({&child, &top}), QList<Layer*>({&top}));
    EXPECT_EQ(Layer::rootLayersUsedInList({&child, &top}), QList<Layer*>({&top}));
    // The order is that of the nodes passed in, not of the tree: b leads to child first, then a
    // leads to top.
    EXPECT_EQ(Layer::layersUsedInList({&b, &a}), QList<Layer*>({&child, &top}));
}

// Each layer is listed once, where the list first comes to it, however
// often and in whatever order its nodes (or, for roots, the layers under
// it) are named; nodes without a layer and null entries are passed over.
TEST(Layer, LayersUsedAreListedOnceInTheOrderFirstMet)
{
    Layer top(Layer::TypeName, 0);
    Layer child(Layer::TypeName, 0);
    Layer other(Layer::TypeName, 0);
    DrawNode a;
    DrawNode b;
    DrawNode c;
    DrawNode loose;
    top.addNode(&a);
    child.addNode(&b);
    other.addNode(&c);
    top.addChildLayer(&child, 0);
    child.setParent(&top);
    // Traced: c gives other, b gives child, null is skipped, a gives top, loose has no layer, and
    // the last three name layers already listed.
    EXPECT_EQ(Layer::layersUsedInList({&c, &b, nullptr, &a, &loose, &b, &c, &a}), QList<Layer*>({&other, &child, &top}));
    EXPECT_EQ(Layer::layersUsedInList({&loose, nullptr}), QList<Layer*>());
    // The first entry, child, leads up to top, so top is listed before other even though it is
    // named later itself.
    EXPECT_EQ(Layer::rootLayersUsedInList({&child, &other, nullptr, &top, &child, &other}), QList<Layer*>({&top, &other}));
    EXPECT_EQ(Layer::rootLayersUsedInList({&other, &child}), QList<Layer*>({&other, &top}));
}

TEST(Layer, SortingPutsSiblingsInIndexOrder)
{
    Layer one(Layer::TypeName, 0);
    Layer two(Layer::TypeName, 0);
    Node plain("krel.test.plain", 0);
    one.setIndex(1);
    two.setIndex(0);
    QList<Node*> out;
    // Goes in as one (index 1), plain, two (index 0). The layers come out by index, and the node
    // that is not a layer ends up behind them.
    Layer::sortLayersInList({&one, &plain, &two}, out);
    EXPECT_EQ(out, QList<Node*>({&two, &one, &plain}));
}

// A layer's child list against a plain model of what each change writes:
// a child put in or taken out renumbers the children behind it (a child
// taken out keeps its index), a reindex numbers them all, a move writes
// nothing, and an index written from outside stays as written. Seeded runs
// mix changes at both ends and in the middle with moves, reindexing,
// outside writes and layers put in twice, reading every index after each.
TEST(Layer, ChildIndicesFollowEveryChangeOfTheList)
{
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        // The same seed gives the same run again, so the seed in the trace is enough to repeat a
        // failure.
        std::mt19937 rng(seed);
        // Gives 0 to n - 1. For n = 0 the max() avoids a division by zero, and the result is 0.
        auto pick = [&](int n) { return int(rng() % unsigned(std::max(n, 1))); };
        Layer parent(Layer::TypeName, 0);
        std::vector<std::unique_ptr<Layer>> pool;
        for (int i = 0; i < 14; ++i)
            pool.push_back(std::make_unique<Layer>(Layer::TypeName, 0));
        QVector<Layer*> list;
        QHash<Layer*, int> index;
        for (const auto& l : pool)
            index.insert(l.get(), l->index());
        // Writes the new position of each entry from `from` to the end. A layer listed twice is
        // written twice and keeps the later position: listed at 1 and 4, it ends with index 4.
        auto renumberFrom = [&](int from) {
            for (int k = from; k < list.size(); ++k)
                index[list.at(k)] = k;
        };
        for (int step = 0; step < 300; ++step) {
            Layer* l = pool.at(std::size_t(pick(int(pool.size())))).get();
            const int op = pick(10);
            // An empty list always leads here, so the branches below may call first() and last()
            // freely.
            if (op < 3 || list.isEmpty()) {
                // Mostly layers not listed yet; now and then one listed
                // already, as a damaged tree could ask for.
                if (list.contains(l) && pick(8) != 0)
                    continue;
                // Op 0 appends. Otherwise the position runs from 0 to size + 1, one further than
                // an insert can go: with three children, 4 is possible and must be treated as 3.
                const int i = op == 0 ? list.size() : pick(list.size() + 2);
                parent.addChildLayer(l, i);
                const int at = std::max(0, std::min(i, int(list.size())));
                list.insert(at, l);
                renumberFrom(at);
                l->setParent(&parent);
            } else if (op < 6) {
                // From the front, the back or anywhere; now and then a
                // layer that is not listed.
                Layer* out = op == 3 ? list.first() : op == 4 ? list.last() : l;
                parent.removeChildLayer(out);
                // indexOf() finds the first entry, so of a layer listed twice the front one goes.
                // Its parent is cleared only when no entry is left.
                const int at = list.indexOf(out);
                if (at >= 0) {
                    list.remove(at);
                    renumberFrom(at);
                    if (!list.contains(out))
                        out->setParent(nullptr);
                }
            } else if (op == 6) {
                // Either number can equal the size, one past the last child; such a move must
                // leave the list as it is.
                const int from = pick(list.size() + 1);
                const int to = pick(list.size() + 1);
                parent.moveChildLayer(from, to);
                if (from < list.size() && to < list.size())
                    list.move(from, to);
            } else if (op == 7) {
                parent.reindexLayers();
                renumberFrom(0);
            } else if (op == 8) {
                // Ranges from -1 to size + 1, so it can clash with a sibling's index or lie
                // outside the list. The layer need not be listed at all.
                const int value = pick(list.size() + 3) - 1;
                l->setIndex(value);
                index[l] = value;
            } else {
                // A run of the ends, as a group is emptied or filled.
                const bool front = pick(2) == 0;
                for (int k = 0; k < 4 && !list.isEmpty(); ++k) {
                    Layer* out = front ? list.first() : list.last();
                    parent.removeChildLayer(out);
                    // A layer taken from the back may also stand further forward; the entry that
                    // goes is then the earlier one, so the position is searched for and not
                    // assumed to be the last.
                    const int at = list.indexOf(out);
                    list.remove(at);
                    renumberFrom(at);
                    if (!list.contains(out))
                        out->setParent(nullptr);
                }
            }
            // Asserted so that a run stops at its first difference; later steps would only repeat
            // it.
            ASSERT_EQ(parent.children(), list) << "step " << step << " op " << op;
            // Goes through the whole pool, so that layers outside the list are checked for keeping
            // their index too.
            for (const auto& each : pool)
                ASSERT_EQ(each->index(), index.value(each.get())) << "step " << step << " op " << op;
        }
    }
}

} // namespace layer_test
} // namespace krel
