// A vector scene of text rendered as the program exports it: "Brevancor"
// as one outline and "AB\nC" one glyph per child, both centred, drawn at
// 400 x 200 and compared with the reference picture.

#include "lettering_fixture.h"

#include "studio/evaluation/pool_thread.h"
#include "studio/widgets/screenshot_compare.h"

#include "studio/evaluation/graph_renderer.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/plugins/plugin_factory.h"

#include <gtest/gtest.h>

namespace krel::test {
namespace text_scene_picture_test {

// Builds a small scene, renders it through GraphRenderer on a pool and holds the result against a
// stored picture. For each text addText makes a node, sets its values, and puts it in a layer of
// its own as that layer's render node; it returns null if the kind is not registered, which the
// test asserts on. The test then catches the raster in one signal, waits for the completion signal
// and compares.
Node* addText(GraphicScene& scene, const QHash<unsigned int, QVariant>& values)
{
    Node* node = Node::makeKind(lettering::TextNode::IdType, true);
    if (!node)
        return nullptr;
    // A QHash has no fixed order, so the result must not depend on which parameter is set first.
    for (auto it = values.begin(); it != values.end(); ++it)
        node->setParameterValue(it.key(), it.value());
    Layer* layer = scene.createLayer(nullptr);
    scene.insertNode(node);
    layer->addNode(node);
    layer->setRenderNode(static_cast<SceneNode*>(node), 1);
    return node;
}

TEST(TextScenePicture, CombinedAndPerGlyphTextCentredInAVectorScene)
{
    ensureLetteringKinds();
    PluginFactory* registry = PluginFactory::current();
    // The registry is shared by the whole process, so another test may already have registered the
    // layer kind. An empty id means it is still unknown.
    if (registry->getNodeInfo(Layer::TypeName).id.isEmpty()) {
        NodeInformation info([] { return Layer::create(); });
        info.id = Layer::TypeName;
        registry->registerPluginNode(info);
    }
    // Declared before the renderer, as the scene is, so that both outlive the object that holds
    // pointers to them.
    PoolThread pools;
    GraphicScene scene;
    scene.initGraph(400, 200, RGBA8);
    scene.setIsTransparent(true);
    // One line of 48 centred on y = 55 takes up about 31 to 79.
    ASSERT_NE(addText(scene, {{lettering::TextNode::FontParameter, dejaVuSans(48)},
                              {lettering::TextNode::TextParameter, QStringLiteral("Brevancor")},
                              {lettering::TextNode::FontSizeParameter, 48.0},
                              {lettering::TextNode::PositionParameter, QVariant::fromValue(point_d(200, 55))},
                              {lettering::TextNode::HorizontalAlignmentParameter, 1},
                              {lettering::TextNode::VerticalAlignmentParameter, 1}}),
              nullptr);
    // Two lines of 36 with a leading of 4 make a block of about 76, before the font's own leading
    // is added. Centred on y = 140 it spans about 102 to 178, clear of the first text.
    ASSERT_NE(addText(scene, {{lettering::TextNode::FontParameter, dejaVuSans(36)},
                              {lettering::TextNode::TextParameter, QStringLiteral("AB\nC")},
                              {lettering::TextNode::FontSizeParameter, 36.0},
                              {lettering::TextNode::LeadingParameter, 4.0},
                              {lettering::TextNode::PositionParameter, QVariant::fromValue(point_d(200, 140))},
                              {lettering::TextNode::HorizontalAlignmentParameter, 1},
                              {lettering::TextNode::VerticalAlignmentParameter, 1},
                              {lettering::TextNode::SeparateCharactersParameter, true}}),
              nullptr);

    GraphRenderer renderer(&scene, &pools.pool);
    QImage picture;
    int completes = 0;
    QObject::connect(
        &renderer, &GraphRenderer::renderRasterComplete, &renderer,
        [&](RasterPtr raster, const GraphRenderer::RenderContext&) {
            // copy() gives the picture pixels of its own, so it stays valid after the raster is
            // gone. A null raster leaves the picture null, which the assertion after the wait
            // reports.
            if (raster)
                picture = raster->toQImage().copy();
        },
        Qt::DirectConnection);
    // The direct connection runs the counter inside the emit itself, without needing an event loop
    // to deliver it.
    QObject::connect(&renderer, &GraphRenderer::renderComplete, &renderer, [&] { ++completes; },
                     Qt::DirectConnection);
    renderer.render();
    // The picture is read only after completion has been signalled; before that it may still be
    // unset.
    ASSERT_TRUE(spinUntil([&] { return completes == 1; }));
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(400, 200));
    EXPECT_TRUE(matchesReference(picture, QStringLiteral("text_scene")));
}

} // namespace text_scene_picture_test
} // namespace krel::test
