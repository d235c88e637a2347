// A raster modifier added to a layer while a pixel selection is up gets a
// mask node made from that selection, placed in the layer's own
// coordinates: in the running program, also when the user has another
// graph open than the scene the node goes into.

#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"

#include "studio/commands/graph_builder.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/raster_modifier_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"

namespace krel::test {
namespace raster_mask_program_test {

const QByteArray ModifierKind = QByteArrayLiteral("krel.test.mask_program.modifier");

class ModifierNode : public RasterModifierNode
{
public:
    ModifierNode() : RasterModifierNode(ModifierKind, 0, StraightAlpha, MaskBlend) {}
};

class RasterMaskInTheProgram : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PluginFactory* registry = PluginFactory::current();
        if (registry->infoForNode(ModifierKind).id != ModifierKind) {
            NodeInformation info([] { return new ModifierNode; });
            info.id = ModifierKind;
            info.title = QStringLiteral("Modifier");
            registry->registerPluginNode(info);
        }
    }
    void TearDown() override
    {
        core::selection()->setSelectionMode(Component(1));
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
    }

    // A scene opened in a graph session of its own.
    GraphicScene* openScene(Project* project, const QString& name)
    {
        auto* scene = new GraphicScene();
        scene->initGraph(400, 300, RGBA8);
        scene->setName(name);
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        settle();
        return scene;
    }
};

TEST_F(RasterMaskInTheProgram, TheMaskFollowsTheLayerOfTheSceneBuiltIntoNotTheOpenGraph)
{
    registerValueTypes();
    auto* project = new Project(false);
    core().openProject(project);
    GraphicScene* target = openScene(project, QStringLiteral("Target"));
    auto* content = new StaticVirudiNode(new Graphic());
    content->init();
    target->insertNode(content);
    Layer* layer = target->createLayer(nullptr);
    content->setLayer(layer);
    layer->setRenderNode(content, 0);
    layer->setPosition(point_d(40, 30));
    // The layer's placement reaches the content's cache once evaluated.
    ASSERT_TRUE(spinUntil([&] {
        auto* cache = dynamic_cast<SceneNodeCache*>(cacheOf(content));
        return cache && !cache->globalTransform().is_identity(1e-14);
    })) << "the target scene is evaluated with the layer moved";

    // The user opens another scene: it becomes the active graph.
    GraphicScene* other = openScene(project, QStringLiteral("Other"));
    ASSERT_EQ(core().graph(), other);

    auto* selection = new Raster(6, 4, Gray8, Color(false));
    selection->fill(Color(1, 1, 1, 0, 1.0, Color::RGB));
    selection->position = point_d(50, 40);
    target->setPixelSelection(selection);
    core::selection()->setSelectionMode(Component(64));

    Node* last = GraphBuilder::appendToNode(ModifierKind, content,
                                            GraphBuilder::RasterMask | GraphBuilder::RecordUndo
                                                | GraphBuilder::SetRenderNode,
                                            {});
    auto* mask = dynamic_cast<RasterMaskGeneratorNode*>(last);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->graph(), target);
    ASSERT_NE(mask->raster(), nullptr);
    // In the layer's coordinates: the selection less the layer's offset.
    EXPECT_NEAR(mask->raster()->bounds().x1, 10.0, 1.0);
    EXPECT_NEAR(mask->raster()->bounds().y1, 10.0, 1.0);
}

} // namespace raster_mask_program_test
} // namespace krel::test
