// The variable nodes seen through rendering: a vector scene whose layer
// draws a static graphic through one of the nodes, rendered as the program
// exports a scene, and the pixels read where the paths lie.

#include "shapes_fixture.h"

#include "plugins/shapes/variables/customize_stroke_node.h"
#include "plugins/shapes/variables/fill_color_node.h"
#include "plugins/shapes/variables/fill_material_node.h"

#include "studio/evaluation/graph_renderer.h"
#include "studio/evaluation/pool_thread.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"

#include <gtest/gtest.h>

#include <QImage>

#include <initializer_list>
#include <utility>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace variable_pictures_test {

using Values = std::vector<std::pair<unsigned int, QVariant>>;

// A transparent vector scene of 200 x 100 with one layer that renders a
// static graphic through a node of `kind`.
struct PictureScene
{
    // Wires the static source into the layer but sets no render node; append() does that. The
    // registry outlives one scene, so Layer is registered only when it has no entry yet, and a
    // second PictureScene in the same run does not register it again.
    explicit PictureScene(const Graphic& input)
    {
        ensureShapesKinds();
        PluginFactory* registry = PluginFactory::current();
        if (registry->getNodeInfo(Layer::TypeName).id.isEmpty()) {
            NodeInformation info([] { return Layer::create(); });
            info.id = Layer::TypeName;
            registry->registerPluginNode(info);
        }
        scene.initGraph(200, 100, RGBA8);
        scene.setIsTransparent(true);
        layer = scene.createLayer(nullptr);
        // The node gets its own copy of the graphic, so the caller's object is not touched by
        // rendering.
        source = new StaticVirudiNode(new Graphic(input));
        source->init();
        scene.insertNode(source);
        layer->addNode(source);
    }

    // Puts a node of `kind` behind the source and makes it the layer's render node, so render()
    // shows this node's output and not the source's. A kind that cannot be made fails the
    // expectation and returns null before anything is connected.
    Node* append(const QByteArray& kind, const GraphicMask& mask, Values values = {})
    {
        Node* node = Node::makeKind(kind, true);
        EXPECT_NE(node, nullptr);
        if (!node)
            return nullptr;
        scene.insertNode(node);
        layer->addNode(node);
        EXPECT_TRUE(scene.connectPorts(source->defaultOutputPort(), node->dataPort(0)));
        for (const auto& v : values)
            node->setParameterValue(v.first, v.second);
        // The casts are unchecked: `kind` has to name a node that is both a
        // MaskedVirudiModifierNode and a SceneNode.
        static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(mask);
        layer->setRenderNode(static_cast<SceneNode*>(node), 1);
        return node;
    }

    // The blocks are stored under the source's unique id, so a mask fits only the PictureScene
    // that built it. A block holds its first and last index, both included: {4, 5} covers the
    // outline and the face of square 2.
    GraphicMask pathsMask(std::vector<ComponentMask::MaskBlock> blocks, Component kind = PathComponent) const
    {
        GraphicMask mask(kind);
        mask.maskMode = GraphicMask::CustomMask;
        mask.maskForGraphicId(GraphicId(source->uniqueId())).blocks = std::move(blocks);
        return mask;
    }

    // Renders once and waits for the completion signal. If no raster arrives, the picture stays
    // null and the size check in the calling test fails before a pixel is read.
    QImage render()
    {
        GraphRenderer renderer(&scene, &pools.pool);
        QImage picture;
        int completes = 0;
        QObject::connect(
            &renderer, &GraphRenderer::renderRasterComplete, &renderer,
            [&](RasterPtr raster, const GraphRenderer::RenderContext&) {
                // copy() gives the picture pixels of its own, which remain valid after the raster
                // is released.
                if (raster)
                    picture = raster->toQImage().copy();
            },
            Qt::DirectConnection);
        QObject::connect(&renderer, &GraphRenderer::renderComplete, &renderer, [&] { ++completes; },
                         Qt::DirectConnection);
        renderer.render();
        EXPECT_TRUE(spinUntil([&] { return completes == 1; }));
        return picture.convertToFormat(QImage::Format_ARGB32);
    }

    // Members are destroyed in reverse order, so the pool declared first outlives the scene that
    // is rendered on it.
    PoolThread pools;
    GraphicScene scene;
    Layer* layer = nullptr;
    StaticVirudiNode* source = nullptr;
};

// Builds a solid fill with a solid black stroke of the given width. Stroke is edited as a local
// copy, so the thickness reaches the material only through setStroke().
Material ownMaterial(const Color& fill, double strokeWidth)
{
    Material material;
    material.setFillColor(fill);
    material.setFill(ColorFill);
    material.setStrokeColor(Color(0, 0, 0, 0, 1));
    material.setStrokeFill(ColorFill);
    Stroke stroke = material.stroke();
    stroke.setThickness(strokeWidth);
    material.setStroke(stroke);
    material.setInherit(false);
    return material;
}

// Three closed squares of side 40 at x = 10, 70 and 130, y from 30 to 70,
// filled blue without a stroke. Square k traces into paths 2k (its
// outline) and 2k + 1 (its filled face).
Graphic threeSquares()
{
    Graphic g;
    for (int s = 0; s < 3; ++s) {
        const double x = 10 + s * 60.0;
        // Point indexes run through the whole graphic while span ids restart at 0 in each segment.
        // Square 1 has x = 70 and first = 4, giving spans 4-5, 5-6, 6-7 and 7-4; the modulo makes
        // the last one close the outline.
        const std::uint32_t first = std::uint32_t(g.points.size());
        for (const point_d& p : {point_d(x, 30), point_d(x + 40, 30), point_d(x + 40, 70), point_d(x, 70)})
            g.addPoint(p);
        std::vector<Span> spans;
        for (std::uint32_t i = 0; i < 4; ++i)
            spans.emplace_back(i, first + i, first + (i + 1) % 4, g.points[first + i], g.points[first + (i + 1) % 4]);
        g.createSegment(spans);
    }
    g.recalculate();
    g.rebuildBounds(true);
    g.setMaterial(ownMaterial(Color(0, 0, 1, 0, 1), 0.0));
    return g;
}

// QImage::pixel is undefined outside the picture, so callers check the size first.
QRgb at(const QImage& picture, int x, int y)
{
    return picture.pixel(x, y);
}

TEST(VariablePictures, FillColourPaintsTheSelectedPathsAndTheMaterialTheRest)
{
    // The blocks select squares 0 and 2. The samples at x = 30, 90 and 150 are the centres of the
    // squares (10, 70 and 130 plus 20), and x = 60 lies in the gap between 50 and 70, where the
    // transparent scene has to show through.
    PictureScene scene(threeSquares());
    scene.append(FillColorNode::IdType, scene.pathsMask({{0, 1}, {4, 5}}),
                 {{FillColorNode::ColorParameterId, QVariant::fromValue(Color(0, 1, 0, 0, 1))}});
    const QImage picture = scene.render();
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(at(picture, 30, 50), qRgba(0, 255, 0, 255));
    EXPECT_EQ(at(picture, 90, 50), qRgba(0, 0, 255, 255));
    EXPECT_EQ(at(picture, 150, 50), qRgba(0, 255, 0, 255));
    EXPECT_EQ(qAlpha(at(picture, 60, 50)), 0);
}

TEST(VariablePictures, AFillOfNoneLeavesThePathTransparent)
{
    PictureScene scene(threeSquares());
    // Paths 2 and 3 are the middle square, so mode 3 must empty x = 90 while its neighbours keep
    // their blue.
    scene.append(FillMaterialNode::IdType, scene.pathsMask({{2, 3}}), {{FillMaterialNode::ModeParameter, 3}});
    const QImage picture = scene.render();
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(at(picture, 30, 50), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(at(picture, 90, 50)), 0);
    EXPECT_EQ(at(picture, 150, 50), qRgba(0, 0, 255, 255));
}

TEST(VariablePictures, AFillMaterialColourPaintsOnlyItsPath)
{
    PictureScene scene(threeSquares());
    // Only the colour is set, so the test also relies on the node's initial mode painting with
    // that colour.
    scene.append(FillMaterialNode::IdType, scene.pathsMask({{4, 5}}),
                 {{FillMaterialNode::ColorParameterId, QVariant::fromValue(Color(1, 1, 0, 0, 1))}});
    const QImage picture = scene.render();
    ASSERT_EQ(picture.size(), QSize(200, 100));
    EXPECT_EQ(at(picture, 30, 50), qRgba(0, 0, 255, 255));
    EXPECT_EQ(at(picture, 150, 50), qRgba(255, 255, 0, 255));
}

// Counts a pixel with any coverage as painted, so faint edge pixels weigh as much as solid ones.
int paintedPixels(const QImage& picture)
{
    int painted = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) > 0)
                ++painted;
    return painted;
}

// An open horizontal path, stroked only.
Graphic openLine()
{
    // The two spans run 0-1 and 1-2 and none leads back, which keeps the path open. The fill set
    // by ownMaterial() is switched off afterwards, so every painted pixel comes from the stroke.
    Graphic g;
    g.addPoint(point_d(20, 50));
    g.addPoint(point_d(100, 50));
    g.addPoint(point_d(180, 50));
    g.createSegment(
        std::vector<Span>{Span(0, 0, 1, g.points[0], g.points[1]), Span(1, 1, 2, g.points[1], g.points[2])});
    g.recalculate();
    g.rebuildBounds(true);
    Material material = ownMaterial(Color(0, 0, 1, 0, 1), 2.0);
    material.setFill(NoFill);
    g.setMaterial(material);
    return g;
}

TEST(VariablePictures, AThickerPointWidensTheStroke)
{
    // The line is 160 long, so widths 4 and 12 cover roughly 640 and 1920 pixels, a ratio of 3.
    // Asking for more than double leaves room for line ends and edge pixels.
    std::vector<int> painted;
    for (double thickness : {4.0, 12.0}) {
        PictureScene scene(openLine());
        scene.append(CustomizeStrokeNode::IdType, scene.pathsMask({{0, 2}}, PointComponent),
                     {{CustomizeStrokeNode::ThicknessParameter, thickness}});
        const QImage picture = scene.render();
        ASSERT_EQ(picture.size(), QSize(200, 100));
        painted.push_back(paintedPixels(picture));
        EXPECT_GT(qAlpha(at(picture, 100, 50)), 0) << thickness;
    }
    // Without this check an empty first picture would let any stroke at width 12 pass the
    // comparison below.
    EXPECT_GT(painted[0], 0);
    EXPECT_GT(painted[1], painted[0] * 2);
}

} // namespace variable_pictures_test
} // namespace krel::test
