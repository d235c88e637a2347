// The static and empty source nodes: what they output, their records, and
// the blank raster's size, colour and placement.

#include "node_test_support.h"

#include "studio/document/scene.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/prepared_node_cache.h"
#include "studio/parameters/integer_parameter.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace source_nodes_test {

// Bytes of the pixel at (x, y) in B, G, R, A order.
std::vector<int> pixel(const Raster& r, unsigned int x, unsigned int y)
{
    // scanWidth() is the distance between rows and pitch() the distance between pixels, both in
    // bytes. The casts make the products std::size_t, so they cannot wrap at the width of unsigned
    // int.
    const unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * r.pitch();
    // Four bytes are read without a check, so the raster needs at least four bytes per pixel, as
    // RGBA8 has, and (x, y) must lie inside it.
    return {p[0], p[1], p[2], p[3]};
}

TEST(EmptyRaster, GivesAnOpaqueRedHundredSquare)
{
    NodeGraph g;
    auto* node = g.add(made<EmptyRasterNode>());
    EXPECT_EQ(node->attributes() & Node::RasterInput, Node::RasterInput);
    g.run();
    const Raster* out = g.output<Raster>(node, 0);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->width(), 100u);
    EXPECT_EQ(out->height(), 100u);
    EXPECT_EQ(out->format(), RGBA8);
    EXPECT_TRUE(out->isPremultiplied());
    // In B, G, R, A order this is opaque red, the default of the colour parameter. The corner (99,
    // 99) below shows that the fill reaches the last row and column.
    EXPECT_EQ(pixel(*out, 0, 0), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(pixel(*out, 99, 99), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(out->position, point_d(0, 0));

    // Parameter 5 makes the raster fully transparent. The size stays at 100, and the colour bytes
    // are 0 too.
    node->setParameterValue(5, true);
    g.run();
    // The output is fetched again because a new pass may replace the raster that the earlier
    // pointer refers to.
    out = g.output<Raster>(node, 0);
    EXPECT_EQ(out->width(), 100u);
    EXPECT_EQ(pixel(*out, 50, 50), (std::vector<int>{0, 0, 0, 0}));
}

TEST(EmptyRaster, SizeIsAtLeastOnePixel)
{
    NodeGraph g;
    auto* node = g.add(made<EmptyRasterNode>());
    // Ids 2 and 3 are the width and the height. Both 0 and -5 read back as 1, so the parameters
    // clamp when they are set, before any evaluation.
    node->setParameterValue(2, 0);
    node->setParameterValue(3, -5);
    EXPECT_EQ(node->parameterValue(2).toInt(), 1);
    EXPECT_EQ(node->parameterValue(3).toInt(), 1);
    g.run();
    const Raster* out = g.output<Raster>(node, 0);
    EXPECT_EQ(out->width(), 1u);
    EXPECT_EQ(out->height(), 1u);
    // A value pushed past the parameter into the cache is still clamped.
    g.cacheOf(node)->setValue(2, -40);
    // Evaluating on the cache directly, without a new pass, makes the node meet the -40 itself and
    // clamp it to 1.
    node->evaluate(g.cacheOf(node), EvaluationContext());
    EXPECT_EQ(static_cast<const Raster*>(g.cacheOf(node)->data(0, 0))->width(), 1u);
}

TEST(EmptyRaster, LiesAtMinusTheScenesOffset)
{
    ensureNodeKinds();
    GraphicScene scene;
    scene.init();
    scene.resize(size_i(200, 100));
    scene.setSceneAlignment(SceneAlignment{4});
    // With an offset of (0, 0) the position check at the end would pass even if the node ignored
    // the scene.
    ASSERT_NE(scene.offset(), point_d(0, 0));
    auto* node = made<EmptyRasterNode>();
    // The node takes the offset from the scene that holds it, so it is inserted before it is
    // evaluated.
    scene.insertNode(node);
    PreparedNodeCache cache(node, nullptr);
    cache.prepareForEvaluation();
    node->evaluate(&cache, EvaluationContext());
    const auto* out = static_cast<const Raster*>(cache.data(0, 0));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->position, point_d(-scene.offset().x, -scene.offset().y));
}

TEST(EmptyRaster, MatchViewportUsesTheViewportOrChangesNothing)
{
    auto* node = made<EmptyRasterNode>();
    std::unique_ptr<Node> owner(node);
    // Parameter 6 works as a command: setting it triggers the match, and the value itself does not
    // matter. With no viewport function installed, the size stays at 100 by 100.
    node->setParameterValue(6, QVariant());
    EXPECT_EQ(node->parameterValue(2).toInt(), 100);
    EXPECT_EQ(node->parameterValue(3).toInt(), 100);

    // The size is the extent of the bounds and not their far corner: 630 - (-10) = 640 wide and
    // 485 - 5 = 480 high.
    EmptyRasterNode::installViewportBounds([](bounds_d* b) {
        *b = bounds_d(-10, 5, 630, 485);
        return true;
    });
    node->setParameterValue(6, QVariant());
    // The function is installed for the whole class, so it is removed before the checks and cannot
    // affect other tests.
    EmptyRasterNode::installViewportBounds(nullptr);
    EXPECT_EQ(node->parameterValue(2).toInt(), 640);
    EXPECT_EQ(node->parameterValue(3).toInt(), 480);
}

TEST(EmptyRaster, ParameterOrderAndNames)
{
    auto* node = made<EmptyRasterNode>();
    std::unique_ptr<Node> owner(node);
    EXPECT_NE(dynamic_cast<IntegerParameter*>(node->parameter(2)), nullptr);
    EXPECT_EQ(node->parameterValue(4).value<Color>(), Color(1, 0, 0, 0, 1.0, Color::RGB));
    EXPECT_FALSE(node->parameterValue(5).toBool());
    for (unsigned int id : {5u, 6u})
        EXPECT_FALSE(node->parameterData(id, Parameter::NameRole).toString().isEmpty()) << id;
    // For these three only the type of the name is checked, so an empty string would pass; ids 5
    // and 6 above must have a text.
    for (unsigned int id : {2u, 3u, 4u})
        EXPECT_EQ(node->parameterData(id, Parameter::NameRole).userType(), QMetaType::QString) << id;
}

TEST(EmptyVirudi, GivesAnEmptyGraphicNamedByTheNode)
{
    NodeGraph g;
    auto* node = g.add(made<EmptyVirudiNode>());
    g.run();
    const Graphic* out = g.graphicOut(node);
    // An empty source still outputs a graphic, one without points, segments or paths, so nodes
    // behind it receive an object and not null.
    ASSERT_NE(out, nullptr);
    EXPECT_TRUE(out->points.empty());
    EXPECT_EQ(out->spanCount, 0u);
    EXPECT_TRUE(out->segments.empty());
    EXPECT_TRUE(out->paths.empty());
    EXPECT_EQ(out->graphicId(), GraphicId(node->uniqueId()));
}

TEST(StaticVirudi, OutputCarriesTheNodesIdAndCurrentName)
{
    NodeGraph g;
    auto* node = addSource(g, polyline(2));
    node->setName(QStringLiteral("First"));
    g.run();
    EXPECT_EQ(g.graphicOut(node)->graphicId(), GraphicId(node->uniqueId()));
    EXPECT_EQ(g.graphicOut(node)->name, "First");
    // polyline(2) makes two spans, which need three points.
    EXPECT_EQ(g.graphicOut(node)->points.size(), 3u);

    // A rename alone brings the next pass to the node.
    node->setName(QStringLiteral("Zweite Form"));
    g.run();
    EXPECT_EQ(g.graphicOut(node)->name, "Zweite Form");
    EXPECT_EQ(g.graphicOut(node)->graphicId(), GraphicId(node->uniqueId()));
}

TEST(StaticVirudi, RecordRoundTrip)
{
    // Reading through a Node pointer has to create the right class from the kind in the record, so
    // the kinds are registered first.
    ensureNodeKinds();
    StaticVirudiNode original;
    original.init();
    original.setGraphic(new Graphic(polyline(4, true)));
    Node* read = nullptr;
    ASSERT_EQ(fromBytes(toBytes(static_cast<Node*>(&original)), read), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    // The cast succeeds only if the reader made the derived class that was written, not just some
    // node.
    auto* copy = dynamic_cast<StaticVirudiNode*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->graphic()->points, original.graphic()->points);
    EXPECT_EQ(copy->graphic()->paths.size(), original.graphic()->paths.size());
}

TEST(StaticRaster, RecordRoundTripAndFreshCopies)
{
    ensureNodeKinds();
    auto* held = new Raster(3, 2, RGBA8, Color(0, 0, 1, 0, 1.0, Color::RGB));
    held->position = point_d(4, 5);
    // held is used as the reference until the end of the test, so original has to stay alive and
    // keep this raster.
    StaticRasterNode original(held);
    original.init();
    Node* read = nullptr;
    ASSERT_EQ(fromBytes(toBytes(static_cast<Node*>(&original)), read), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    auto* copy = dynamic_cast<StaticRasterNode*>(read);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->raster()->width(), 3u);
    EXPECT_EQ(copy->raster()->height(), 2u);
    EXPECT_EQ(copy->raster()->position, point_d(4, 5));
    EXPECT_EQ(pixel(*copy->raster(), 2, 1), pixel(*held, 2, 1));

    NodeGraph g;
    // The second node gets a copy of the raster, so the two nodes do not end up holding the same
    // object.
    auto* node = g.add(new StaticRasterNode(new Raster(*held)));
    node->init();
    g.run();
    auto* first = const_cast<Raster*>(g.output<Raster>(node, 0));
    ASSERT_NE(first, nullptr);
    // Painting over the output stands for a later step that edits it in place. The node's own
    // raster must stay blue, which it does only if the output is a copy.
    first->fill(Color(0, 1, 0, 0, 1.0, Color::RGB));
    EXPECT_EQ(pixel(*node->raster(), 0, 0), pixel(*held, 0, 0));
    // No parameter has changed, so the cache is marked dirty to force an evaluation. The new
    // output must again be a separate, blue copy.
    g.cacheOf(node)->forceDirty(NodeCache::DirtyEvaluate);
    g.run();
    EXPECT_NE(g.output<Raster>(node, 0), node->raster().get());
    EXPECT_EQ(pixel(*g.output<Raster>(node, 0), 0, 0), pixel(*held, 0, 0));
}

TEST(StaticRaster, ContentReplacedDuringAPassStaysValidForIt)
{
    auto* node = made<StaticRasterNode>();
    std::unique_ptr<Node> owner(node);
    node->setRaster(new Raster(2, 2, Gray8, Color()));
    // The shared pointer keeps the 2 by 2 raster alive after setRaster() replaces it, as a running
    // evaluation would need.
    const std::shared_ptr<const Raster> taken = node->raster();
    node->setRaster(new Raster(5, 5, Gray8, Color()));
    EXPECT_EQ(taken->width(), 2u);
    EXPECT_EQ(node->raster()->width(), 5u);
    node->setRaster(nullptr);
    // Setting null leaves an empty raster of width 0, so raster() can still be dereferenced.
    EXPECT_EQ(node->raster()->width(), 0u);
}

TEST(StaticRaster, ADamagedBodyKeepsTheHeldRaster)
{
    ensureNodeKinds();
    StaticRasterNode original(new Raster(6, 6, Gray8, Color()));
    original.init();
    QByteArray bytes = toBytes(static_cast<Node*>(&original));
    bytes.chop(20);
    Node* read = nullptr;
    // The status is not checked, because the reader may report the cut in different ways,
    // including by giving no node at all.
    fromBytes(bytes, read);
    std::unique_ptr<Node> owner(read);
    if (auto* copy = dynamic_cast<StaticRasterNode*>(read)) {
        ASSERT_NE(copy->raster(), nullptr);
        // If a node does come back, its raster has the full width or is empty. Any other width
        // would mean a half-read raster.
        EXPECT_TRUE(copy->raster()->width() == 6u || copy->raster()->width() == 0u);
    }
}

} // namespace source_nodes_test
} // namespace krel::test
