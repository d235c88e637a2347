// A graphic scene collects its layers into one graphic: one child per layer,
// nested like the layers, carrying the layer's name, transform and display
// settings, rebuilt only where a layer was evaluated again.

#include "tests/studio/evaluation/layer_scene_fixture.h"
#include "tests/support/graph_pass.h"

#include "studio/nodes/graphic_scene.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace graphic_scene_test {

// A scene with the cache it is evaluated on. A test adds layers and paint nodes, calls pass() and
// then reads output(); changing a node and calling pass() again evaluates on the same cache.
struct GraphicLayers
{
    // The value types and cache kinds are registered before the graph is set up and before pass()
    // creates the first cache.
    GraphicLayers()
    {
        ensureValueTypes();
        registerLayerCacheKinds();
        scene.initGraph(200, 100, RGBA8);
        scene.setName(QStringLiteral("Poster"));
    }
    // The cache exists only once pass() has run, so a test that just inspects ports arrives here
    // with none.
    ~GraphicLayers()
    {
        if (cache)
            cache->destroy();
    }
    Layer* addLayer(const QString& name, Layer* parent = nullptr)
    {
        Layer* layer = scene.createLayer(nullptr);
        layer->setName(name);
        // The layer is created at the root first and then moved under its parent, at index 0.
        if (parent)
            layer->setParentLayer(parent, 0);
        return layer;
    }
    // Gives the layer something to show. The node has to be in the scene and in the layer before
    // it is named as the layer's render node.
    PaintNode* addPaint(Layer* layer, DataType type = DataRaster)
    {
        auto* node = new PaintNode(type);
        scene.insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(node, 1);
        return node;
    }
    void pass()
    {
        // The cache is made on the first pass and kept, so a later pass can reuse what earlier
        // ones computed. A new cache each time would defeat the test that only one layer is
        // evaluated again.
        if (!cache)
            cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        test::runControllerPass(cache.get());
        // Clears the dirty state after the pass, so that the next one starts from only what a test
        // marks dirty in between.
        cache->markClean();
    }
    // Port 1 is the scene's output. The graphic is borrowed from the cache, and pass() must have
    // run first because the cache is null until then.
    Graphic* output() const { return static_cast<Graphic*>(cache->data(1, 0)); }
    // Matches by the layer's unique id rather than its name and looks at direct children only. A
    // null result therefore also proves that a layer is not at this level, which the nesting test
    // uses.
    static const Graphic* childFor(const Graphic& parent, Layer* layer)
    {
        // Iterating by reference matters: the address returned is that of the element in the list,
        // so it can be compared across passes.
        for (const Graphic& child : parent.children)
            if (child.id == GraphicId(layer->uniqueId()))
                return &child;
        return nullptr;
    }

    GraphicScene scene;
    // Declared after the scene so that it is destroyed before it.
    std::unique_ptr<SceneCache> cache;
};

TEST(GraphicScene, HasAVectorInputAndOutput)
{
    GraphicLayers s;
    ASSERT_NE(s.scene.dataPort(0), nullptr);
    ASSERT_NE(s.scene.dataPort(1), nullptr);
    EXPECT_EQ(s.scene.dataPort(0)->dataType(), DataGraphic);
    EXPECT_TRUE(s.scene.dataPort(0)->isOptional());
    EXPECT_EQ(s.scene.dataPort(1)->dataType(), DataGraphic);
    // The attributes are a bit mask, so the other bits are left unchecked.
    EXPECT_TRUE(s.scene.attributes() & Node::SceneAttribute);
}

// Even with nothing to collect, a pass yields a graphic and not null, and it carries the scene's
// own name and id.
TEST(GraphicScene, WithoutLayersTheGraphicIsEmptyAndNamedAfterTheScene)
{
    GraphicLayers s;
    s.pass();
    const Graphic* g = s.output();
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->isEmpty());
    EXPECT_EQ(g->name, "Poster");
    EXPECT_EQ(g->id, GraphicId(s.scene.uniqueId()));
}

TEST(GraphicScene, RootLayersAreAddedLastFirst)
{
    GraphicLayers s;
    // createLayer puts each new layer at the front: A ends up first.
    Layer* b = s.addLayer(QStringLiteral("B"));
    Layer* a = s.addLayer(QStringLiteral("A"));
    // Pins the starting order, A then B, since the expectations below are its reverse: B at the
    // front of the children and A at the back.
    ASSERT_EQ(s.scene.rootLayers(), (QVector<Layer*>{a, b}));
    s.addPaint(a, DataGraphic);
    s.addPaint(b, DataGraphic);
    s.pass();
    const Graphic* g = s.output();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->children.size(), 2u);
    EXPECT_EQ(g->children.front().name, "B");
    EXPECT_EQ(g->children.back().name, "A");
    EXPECT_EQ(g->children.front().id, GraphicId(b->uniqueId()));
}

TEST(GraphicScene, LayerSettingsReachTheChild)
{
    GraphicLayers s;
    Layer* layer = s.addLayer(QStringLiteral("Half"));
    s.addPaint(layer, DataGraphic);
    // The parameter is a percentage while the graphic holds a fraction: 50.0 arrives as 0.5.
    layer->setParameterValue(Layer::OpacityParameter, 50.0);
    layer->setParameterValue(Layer::ScaleStrokesParameter, false);
    // The parameter takes a plain number; 1 arrives in the graphic as BelowChildren.
    layer->setParameterValue(Layer::RenderOrderParameter, 1);
    s.pass();
    const Graphic* child = GraphicLayers::childFor(*s.output(), layer);
    ASSERT_NE(child, nullptr);
    EXPECT_DOUBLE_EQ(child->opacity, 0.5);
    EXPECT_FALSE(child->scaleStrokes);
    EXPECT_EQ(child->renderOrder, RenderOrder::BelowChildren);
}

TEST(GraphicScene, ARasterLayerHoldsItsRasterAtItsPosition)
{
    GraphicLayers s;
    Layer* layer = s.addLayer(QStringLiteral("Photo"));
    PaintNode* paint = s.addPaint(layer);
    paint->width = 8;
    paint->height = 6;
    paint->position = point_d(30, 40);
    s.pass();
    const Graphic* child = GraphicLayers::childFor(*s.output(), layer);
    ASSERT_NE(child, nullptr);
    // The raster does not sit in the layer's child itself but in a holder graphic one level below
    // it.
    ASSERT_EQ(child->children.size(), 1u);
    const Graphic& holder = child->children.front();
    // Left and top are the paint position, right and bottom add its size: 30 + 8 = 38 and 40 + 6 =
    // 46.
    EXPECT_EQ(holder.selfBounds, bounds_d(30, 40, 38, 46));
    EXPECT_FALSE(holder.points.empty());
}

TEST(GraphicScene, ReevaluatingOneLayerReplacesOnlyItsChild)
{
    GraphicLayers s;
    Layer* a = s.addLayer(QStringLiteral("A"));
    Layer* b = s.addLayer(QStringLiteral("B"));
    PaintNode* pa = s.addPaint(a);
    PaintNode* pb = s.addPaint(b);
    s.pass();
    // The address of B's child is kept across the second pass, so the comparison below tells an
    // untouched child from an equal one that was rebuilt.
    const Graphic* before = GraphicLayers::childFor(*s.output(), b);
    ASSERT_NE(before, nullptr);
    const int bEvaluations = pb->evaluations.load();
    pa->width = 14;
    // The width is written straight to the field, so the node has to be marked dirty for the next
    // pass to evaluate it.
    pa->markDirty();
    s.pass();
    EXPECT_EQ(pb->evaluations.load(), bEvaluations);
    // The same graphic in the list, untouched; A's child was replaced.
    EXPECT_EQ(GraphicLayers::childFor(*s.output(), b), before);
    const Graphic* after = GraphicLayers::childFor(*s.output(), a);
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->children.size(), 1u);
    // Only the width was changed, so the new bounds are 14 wide and still 10 high.
    EXPECT_EQ(after->children.front().selfBounds, bounds_d(0, 0, 14, 10));
    EXPECT_EQ(s.output()->children.size(), 2u);
}

TEST(GraphicScene, ChildLayersNestAndMoveToTheRoot)
{
    GraphicLayers s;
    Layer* group = s.addLayer(QStringLiteral("Group"));
    Layer* inner = s.addLayer(QStringLiteral("Inner"), group);
    s.addPaint(group, DataGraphic);
    s.addPaint(inner, DataGraphic);
    s.pass();
    const Graphic* g = GraphicLayers::childFor(*s.output(), group);
    ASSERT_NE(g, nullptr);
    EXPECT_NE(GraphicLayers::childFor(*g, inner), nullptr);
    EXPECT_EQ(GraphicLayers::childFor(*s.output(), inner), nullptr);

    // The move takes two steps: the layer leaves the group, then joins the root, which a null
    // parent stands for, at index 0.
    s.scene.removeChildRelationship(group, inner);
    s.scene.addChildRelationship(nullptr, inner, 0);
    s.pass();
    // The group's child is looked up again because the pass may have replaced it, leaving the
    // earlier pointer dangling.
    g = GraphicLayers::childFor(*s.output(), group);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(GraphicLayers::childFor(*g, inner), nullptr);
    EXPECT_NE(GraphicLayers::childFor(*s.output(), inner), nullptr);
}

} // namespace graphic_scene_test
} // namespace krel::test
