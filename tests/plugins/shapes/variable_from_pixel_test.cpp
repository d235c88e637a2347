// The variable from pixel node: sampling a raster at the components'
// positions in graphs, the channel mapping, its parameter layout and, in a
// scene of moved layers, sampling where the components are shown.

#include "shapes_fixture.h"

#include "plugins/shapes/variables/variable_from_pixel.h"

#include "tests/support/raster_layer_scene.h"

#include "studio/document/scene.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace variable_from_pixel_test {

using P = VariableFromPixel;

// The members follow the order of the bytes in an RGBA8 raster, blue first, because splitRaster
// copies the struct over a pixel as it is. Reordering them would swap channels without an error:
// {153, 102, 51, 204} has to read back as red 51 / 255 = 0.2 and blue 0.6.
struct Bgra
{
    unsigned char b, g, r, a;
};

// A transparent raster of the size with the pixels left of `splitX` in
// the colour.
Raster* splitRaster(unsigned int width, unsigned int height, unsigned int splitX, Bgra colour)
{
    auto* raster = new Raster(width, height, RGBA8, Color(false));
    for (unsigned int j = 0; j < height; ++j)
        for (unsigned int i = 0; i < width; ++i) {
            // A split at the full width colours the whole raster. With width 20 and split 10,
            // columns 0 to 9 get the colour and 10 to 19 stay transparent.
            const Bgra p = i < splitX ? colour : Bgra {0, 0, 0, 0};
            // A row starts scanWidth() bytes after the one before, which need not be width * 4, so
            // the address is the row's start plus 4 bytes for each pixel to the left.
            std::memcpy(raster->pixelData() + std::size_t(j) * raster->scanWidth() + i * 4, &p, 4);
        }
    return raster;
}

constexpr Bgra Red {0, 0, 255, 255};

Graphic pointsAt(const std::vector<point_d>& points)
{
    Graphic g;
    g.points = points;
    g.recalculate();
    return g;
}

// Holds a graph in which a source feeds the input graphic to the sampling node. Tests set
// parameters on `node` before run() or doubles(), since those evaluate the graph with the values
// of that moment.
struct PixelRun
{
    ShapesGraph graph;
    Node* node = nullptr;

    PixelRun(const Graphic& input, Raster* raster)
    {
        Node* source = graph.addSource(input);
        node = graph.add(P::IdType);
        graph.connect(source, node);
        node->setParameterValue(P::NameParameter, QStringLiteral("v"));
        if (raster) {
            auto* held = new StaticRasterNode(raster);
            held->init();
            graph.graph.insertNode(held);
            graph.graph.connectPorts(held->defaultOutputPort(), node->dataPort(P::RasterInputPort));
        }
    }
    const Graphic& run()
    {
        EXPECT_TRUE(graph.run());
        // Static, so that the reference returned for a missing output stays valid after the call.
        static const Graphic none;
        const Graphic* out = graph.output(node);
        return out ? *out : none;
    }
    std::vector<double> doubles(Component kind = PointComponent)
    {
        // The kind starts with the colour type, so the type is set to decimal (0) before the run;
        // otherwise the lookup of doubles would find nothing.
        node->setParameterValue(P::TypeParameter, 0);
        const auto* v = run().variableIfExists<double, VariableDouble>("v", kind);
        EXPECT_NE(v, nullptr);
        return v ? v->items : std::vector<double>();
    }
};

TEST(VariableFromPixel, WithoutARasterTheGraphicPassesWithoutTheVariable)
{
    PixelRun run(pointsAt({{5, 5}}), nullptr);
    const Graphic& out = run.run();
    EXPECT_EQ(out.points.size(), 1u);
    EXPECT_TRUE(out.variables.empty());
}

TEST(VariableFromPixel, AMinimumAboveTheMaximumInvertsTheMapping)
{
    // The raster is 10 wide and split at 10, so it is red all over: (5, 5) is on it and (50, 50)
    // outside, where red counts as 0. The mapping is minimum + channel * (maximum - minimum),
    // which gives 1 + 1 * (0 - 1) = 0 and 1 + 0 * (0 - 1) = 1.
    PixelRun run(pointsAt({{5, 5}, {50, 50}}), splitRaster(10, 10, 10, Red));
    run.node->setParameterValue(P::ConversionParameter, P::Red);
    run.node->setParameterValue(P::MinimumParameter, 1.0);
    run.node->setParameterValue(P::MaximumParameter, 0.0);
    const std::vector<double> values = run.doubles();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_DOUBLE_EQ(values[0], 0.0); // full red gives the maximum
    EXPECT_DOUBLE_EQ(values[1], 1.0); // no red gives the minimum
}

TEST(VariableFromPixel, AlphaOverATransparentAreaGivesTheMinimum)
{
    // x 15 lies right of the split in the transparent half and x 5 in the red one, so the values
    // are 3 + 0 * 4 = 3 and 3 + 1 * 4 = 7, in the order of the points.
    PixelRun run(pointsAt({{15, 5}, {5, 5}}), splitRaster(20, 10, 10, Red));
    run.node->setParameterValue(P::ConversionParameter, P::Alpha);
    run.node->setParameterValue(P::MinimumParameter, 3.0);
    run.node->setParameterValue(P::MaximumParameter, 7.0);
    const std::vector<double> values = run.doubles();
    ASSERT_EQ(values.size(), 2u);
    EXPECT_DOUBLE_EQ(values[0], 3.0);
    EXPECT_DOUBLE_EQ(values[1], 7.0);
}

TEST(VariableFromPixel, EachConversionTakesItsChannel)
{
    ensureShapesKinds();
    std::unique_ptr<Raster> raster(splitRaster(4, 4, 4, Bgra {153, 102, 51, 204}));
    // Brightness has no fixed number here, so it is taken from the raster's colour at the same
    // point. The other four are the bytes divided by 255, not scaled by the alpha of 0.8.
    const Color c = raster->colorAtPoint(point_d(1, 1));
    P node;
    const std::pair<int, double> cases[] = {{P::Brightness, c.getBrightness()},
                                            {P::Red, 0.2},
                                            {P::Green, 0.4},
                                            {P::Blue, 0.6},
                                            {P::Alpha, 0.8}};
    // With the range 10 to 20, red 0.2 becomes 12 and alpha 0.8 becomes 18.
    for (const auto& [conversion, channel] : cases)
        EXPECT_NEAR(node.scalarAtPoint(*raster, point_d(1, 1), conversion, 10.0, 20.0), 10.0 + channel * 10.0, 1e-9)
            << conversion;
    // A conversion outside the list, above or below it, gives 0 and not the minimum of 10.
    EXPECT_EQ(node.scalarAtPoint(*raster, point_d(1, 1), 5, 10.0, 20.0), 0.0);
    EXPECT_EQ(node.scalarAtPoint(*raster, point_d(1, 1), -1, 10.0, 20.0), 0.0);
}

TEST(VariableFromPixel, ColoursOfEveryKindAndOfChildrenWhereTheyAreShown)
{
    // A square over the red half and a child moved 100 to the right whose
    // point at -95 lies over it too.
    Graphic input;
    // Points 0 to 3 are corners within the red half, x below 10. Point 4 at x 30 is beyond the
    // raster, which is 20 wide, and belongs to no span.
    input.points = {{2, 2}, {8, 2}, {8, 8}, {2, 8}, {30, 5}};
    std::vector<Span> spans;
    for (std::uint32_t k = 0; k < 4; ++k)
        spans.emplace_back(k, k, (k + 1) % 4, input.points[k], input.points[(k + 1) % 4]);
    input.createSegment(std::move(spans));
    input.recalculate();
    Graphic child = pointsAt({{-95, 5}, {-70, 5}});
    // Shown at x + 100, the child's points are at 5, over the red, and at 30, off the raster.
    // Sampled at their local x of -95 and -70, both would be off it.
    input.addChild(child, trans_affine::translation(100, 0));
    input.recalculate();

    for (Component kind : {PointComponent, SpanComponent, SegmentComponent, PathComponent}) {
        PixelRun run(input, splitRaster(20, 10, 10, Red));
        run.node->setParameterValue(P::ComponentParameter, VariableSnippet::componentIndex(kind));
        const Graphic& out = run.run();
        const auto* colors = out.variableIfExists<Color, VariableColor>("v", kind);
        ASSERT_NE(colors, nullptr) << kind;
        ASSERT_GE(colors->items.size(), 1u);
        EXPECT_NEAR(colors->items[0].red(), 1.0, 1e-9) << kind;
        EXPECT_NEAR(colors->items[0].alpha(), 1.0, 1e-9) << kind;
        if (kind == PointComponent) {
            EXPECT_NEAR(colors->items[4].alpha(), 0.0, 1e-9);
            const auto* inner = out.children.front().variableIfExists<Color, VariableColor>("v", kind);
            ASSERT_NE(inner, nullptr);
            EXPECT_NEAR(inner->items[0].red(), 1.0, 1e-9);
            EXPECT_NEAR(inner->items[1].alpha(), 0.0, 1e-9);
        }
    }
    // No range is set, so the numbers come from the default bounds: alpha 1 giving 1.0 and alpha 0
    // giving 0.0 holds these to 0 and 1.
    PixelRun numbers(input, splitRaster(20, 10, 10, Red));
    numbers.node->setParameterValue(P::ConversionParameter, P::Alpha);
    const std::vector<double> own = numbers.doubles();
    ASSERT_EQ(own.size(), 5u);
    EXPECT_EQ(own[0], 1.0);
    EXPECT_EQ(own[4], 0.0);
    const Graphic* out = numbers.graph.output(numbers.node);
    ASSERT_NE(out, nullptr);
    const auto* inner = out->children.front().variableIfExists<double, VariableDouble>("v", PointComponent);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->items, (std::vector<double> {1.0, 0.0}));
}

TEST(VariableFromPixel, TheIntegerTypeWritesNothing)
{
    PixelRun run(pointsAt({{5, 5}}), splitRaster(10, 10, 10, Red));
    run.node->setParameterValue(P::TypeParameter, 1);
    EXPECT_TRUE(run.run().variables.empty());
}

TEST(VariableFromPixel, TheColourTypeDropsConversionAndRangeFromTheLayout)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(P::IdType, true));
    ASSERT_NE(node, nullptr);
    // Lays the parameters out anew on each call, so the ids reflect the values of that moment, and
    // returns the last group's ids, or an empty list when there is no group.
    auto rows = [&node] {
        NodeCache cache(node.get(), nullptr);
        ParameterLayout layout(QByteArrayLiteral("test"));
        node->layoutParameters(&cache, &layout);
        return layout.groups().isEmpty() ? QVector<unsigned int>() : layout.groups().last()->parameterIds();
    };
    EXPECT_EQ(node->parameterValue(P::TypeParameter).toInt(), 2);
    EXPECT_EQ(rows(), (QVector<unsigned int> {6, 4, 5}));
    node->setParameterValue(P::TypeParameter, 0);
    EXPECT_EQ(rows(), (QVector<unsigned int> {6, 4, 5, 7, 8, 9}));
    node->setParameterValue(P::TypeParameter, 2);
    EXPECT_EQ(rows(), (QVector<unsigned int> {6, 4, 5}));
}

TEST(VariableFromPixel, CreateVariableSetsNameMaskKindAndType)
{
    ensureShapesKinds();
    std::unique_ptr<Node> node(Node::makeKind(P::IdType, true));
    auto* generator = dynamic_cast<IVirudiVariableGeneratorNode*>(node.get());
    ASSERT_NE(generator, nullptr);
    GraphicMask mask(SegmentComponent);
    mask.maskMode = GraphicMask::AllMask;
    // The component arrives as an enum value and is stored as an option index, 2 for segments and
    // 3 for paths. The variable type likewise becomes 0 for decimal and 2 for colour.
    generator->createVariable(mask, QStringLiteral("shade"), SegmentComponent, VariableDouble);
    EXPECT_EQ(node->parameterValue(P::NameParameter).toString(), QStringLiteral("shade"));
    EXPECT_EQ(node->parameterValue(P::ComponentParameter).toInt(), 2);
    EXPECT_EQ(node->parameterValue(P::TypeParameter).toInt(), 0);
    EXPECT_EQ(node->parameterValue(P::MaskParameterId).value<GraphicMask>(), mask);
    generator->createVariable(mask, QStringLiteral("shade"), PathComponent, VariableColor);
    EXPECT_EQ(node->parameterValue(P::ComponentParameter).toInt(), 3);
    EXPECT_EQ(node->parameterValue(P::TypeParameter).toInt(), 2);
}

TEST(VariableFromPixel, RecordsReadBackByteForByte)
{
    ensureShapesKinds();
    // The maximum lies below the minimum, so the record has to keep an inverted range instead of
    // sorting it.
    expectRecordRoundTrip(P::IdType, [](Node* node) {
        node->setParameterValue(P::TypeParameter, 0);
        node->setParameterValue(P::ComponentParameter, 3);
        node->setParameterValue(P::ConversionParameter, P::Alpha);
        node->setParameterValue(P::NameParameter, QStringLiteral("thickness"));
        node->setParameterValue(P::MinimumParameter, 2.0);
        node->setParameterValue(P::MaximumParameter, -4.0);
    });
}

// ---- In a scene of moved layers ----

// A vector scene with a raster layer holding a red square and a vector
// layer whose points are sampled from it, evaluated by the scene job on a
// worker thread.
struct LayeredScene
{
    // Declared before the cache and so destroyed after it: members go in reverse order, and the
    // cache is created from this scene.
    GraphicScene scene;
    std::unique_ptr<SceneCache> cache;
    Node* pixel = nullptr;

    Layer* rasterLayer = nullptr;

    LayeredScene(const point_d& rasterLayerAt, const point_d& vectorLayerAt, const Graphic& input)
    {
        ensureShapesKinds();
        scene.initGraph(200, 100, RGBA8);
        rasterLayer = scene.createLayer(nullptr);
        rasterLayer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(rasterLayerAt));
        auto* raster = new StaticRasterNode(splitRaster(10, 10, 10, Red));
        raster->init();
        scene.insertNode(raster);
        rasterLayer->addNode(raster);
        rasterLayer->setRenderNode(raster, 1);

        Layer* vectorLayer = scene.createLayer(nullptr);
        vectorLayer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(vectorLayerAt));
        auto* source = new StaticVirudiNode(new Graphic(input));
        source->init();
        scene.insertNode(source);
        vectorLayer->addNode(source);
        pixel = Node::makeKind(P::IdType, true);
        scene.insertNode(pixel);
        vectorLayer->addNode(pixel);
        scene.connectPorts(source->defaultOutputPort(), pixel->dataPort(0));
        // This connection crosses from one layer into the other. Each layer has its own position,
        // so the sampling has to account for both to find the pixel a point is shown over.
        scene.connectPorts(raster->defaultOutputPort(), pixel->dataPort(P::RasterInputPort));
        vectorLayer->setRenderNode(static_cast<SceneNode*>(pixel), 1);
        pixel->setParameterValue(P::NameParameter, QStringLiteral("v"));
    }
    ~LayeredScene()
    {
        if (cache)
            cache->destroy();
    }
    const Graphic* pass()
    {
        // The cache is made on the first pass and kept, so a second pass meets the state of the
        // first, and a change in between has to reach the node as a dirty flag. The returned
        // graphic is the node cache's output: read it before the next pass.
        if (!cache)
            cache.reset(static_cast<SceneCache*>(scene.createCache(nullptr)));
        runScenePass(cache.get());
        NodeCache* c = cache->cacheForNode(pixel, true);
        return c ? static_cast<const Graphic*>(c->defaultOutputData()) : nullptr;
    }
};

TEST(VariableFromPixelInScenes, ComponentsOverTheMovedSquareTakeItsColour)
{
    // Local x of each point and where the layers put the square's left
    // edge relative to the vector layer: the points at 5 and 25 past that
    // edge are over the square and beside it.
    const struct
    {
        point_d rasterAt;
        point_d vectorAt;
    } cases[] = {{{50, 0}, {50, 0}}, {{50, 0}, {20, 0}}, {{0, 0}, {30, 0}}};
    for (const auto& c : cases) {
        // In the second case the edge is 50 - 20 = 30, so the points have local x 35, 55 and 25
        // and are shown at 55, 75 and 45, while the square spans 50 to 60. In the third it is -30,
        // so a point with a negative local x, -25, is still over the square.
        const double edge = c.rasterAt.x - c.vectorAt.x;
        LayeredScene layered(c.rasterAt, c.vectorAt, pointsAt({{edge + 5, 5}, {edge + 25, 5}, {edge - 5, 5}}));
        const Graphic* out = layered.pass();
        ASSERT_NE(out, nullptr);
        const auto* colors = out->variableIfExists<Color, VariableColor>("v", PointComponent);
        ASSERT_NE(colors, nullptr);
        ASSERT_EQ(colors->items.size(), 3u);
        EXPECT_NEAR(colors->items[0].red(), 1.0, 1e-9) << c.rasterAt.x << " " << c.vectorAt.x;
        EXPECT_NEAR(colors->items[0].alpha(), 1.0, 1e-9);
        EXPECT_NEAR(colors->items[1].alpha(), 0.0, 1e-9);
        EXPECT_NEAR(colors->items[2].alpha(), 0.0, 1e-9);
    }
}

TEST(VariableFromPixelInScenes, MovingTheRasterLayerSamplesItAgain)
{
    // The point at x 55 is over the square at 50 and beside it once the
    // raster layer moved to 0; the same scene made there gives the same.
    const Graphic points = pointsAt({{55, 5}, {5, 5}});
    LayeredScene moved({50, 0}, {0, 0}, points);
    // The sampled raster is a member of its layer but not what the layer
    // shows: only the layer's own move tells the sampling node.
    auto* shown = new StaticRasterNode(splitRaster(4, 4, 4, Red));
    shown->init();
    moved.scene.insertNode(shown);
    moved.rasterLayer->addNode(shown);
    moved.rasterLayer->setRenderNode(shown, 1);
    const Graphic* before = moved.pass();
    ASSERT_NE(before, nullptr);
    const auto* first = before->variableIfExists<Color, VariableColor>("v", PointComponent);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->items.size(), 2u);
    EXPECT_NEAR(first->items[0].alpha(), 1.0, 1e-9);
    EXPECT_NEAR(first->items[1].alpha(), 0.0, 1e-9);

    moved.rasterLayer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(0, 0)));
    NodeCache* pixelCache = moved.cache->cacheForNode(moved.pixel, true);
    ASSERT_NE(pixelCache, nullptr);
    // The flag is read before the next pass, so it shows that the move itself reached the sampling
    // node, though neither that node nor the raster it samples was changed.
    EXPECT_NE(pixelCache->dirtyType() & NodeCache::DirtyEvaluate, 0u) << "the sampling node is to evaluate again";
    const Graphic* after = moved.pass();
    ASSERT_NE(after, nullptr);
    const auto* second = after->variableIfExists<Color, VariableColor>("v", PointComponent);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->items.size(), 2u);

    LayeredScene fresh({0, 0}, {0, 0}, points);
    const Graphic* expected = fresh.pass();
    ASSERT_NE(expected, nullptr);
    const auto* third = expected->variableIfExists<Color, VariableColor>("v", PointComponent);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->items.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(second->items[i], third->items[i]) << i;
    // After the move the square spans 0 to 10: x 55 is beside it and x 5 over it, the reverse of
    // the first pass.
    EXPECT_NEAR(second->items[0].alpha(), 0.0, 1e-9);
    EXPECT_NEAR(second->items[1].alpha(), 1.0, 1e-9);
}

} // namespace variable_from_pixel_test
} // namespace krel::test
