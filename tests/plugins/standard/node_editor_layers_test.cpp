// The node mode on the layers of a vector scene: the layer box lists the
// enclosing layers from the outermost, and a layer with a render node
// shows the render node's groups first, then the layer's own.

#include "parameter_editor_fixture.h"

#include "studio/command_manager/program_scene_support.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameters/value_parameter.h"

#include <QComboBox>

namespace krel::test {
using namespace krel::standard;
namespace node_editor_layers_test {

// A scene node with one group of its own.
class RenderedNode : public SceneNode
{
public:
    RenderedNode() : SceneNode("krel.test.rendered", NoNodeGroup)
    {
        init();
        setName(QStringLiteral("Render"));
        addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(10, QVariant(1.0), 2));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        auto* group = new ParameterViewGroup(cache, QStringLiteral("Render group"));
        group->addParameter(10);
        layout->addGroup(group);
    }
};

class NodeModeLayers : public ParameterEditorFixture
{
protected:
    void SetUp() override
    {
        ParameterEditorFixture::SetUp();
        scene = openSceneItem([] { return new GraphicScene(); }, 200, 100);
        outer = scene->createLayer(nullptr);
        outer->setName(QStringLiteral("Outer"));
        inner = scene->createLayer(nullptr);
        inner->setName(QStringLiteral("Inner"));
        inner->setParentLayer(outer, -1);
        render = new RenderedNode;
        scene->insertNode(render);
        render->setLayer(inner);
        inner->setRenderNode(render, 0);
        editor = show(new ParameterEditor, QSize(520, 600));
        editor->init();
    }
    Scene* scene = nullptr;
    Layer* outer = nullptr;
    Layer* inner = nullptr;
    RenderedNode* render = nullptr;
};

TEST_F(NodeModeLayers, TheLayerBoxListsTheOuterLayerFirst)
{
    select(render);
    ASSERT_TRUE(shows(render));
    NodeEditorMode* mode = nodeMode();
    EXPECT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Inner"}));
    EXPECT_EQ(mode->layerBox()->currentIndex(), 1);
    // Choosing the outer layer moves the editor to it.
    mode->layerBox()->setFocus();
    QTest::keyClick(mode->layerBox(), Qt::Key_Up);
    EXPECT_TRUE(shows(outer));
    EXPECT_EQ(core::selection()->firstNode(), render);
}

TEST_F(NodeModeLayers, ALayerShowsItsRenderNodesGroupsBeforeItsOwn)
{
    select(inner);
    ASSERT_TRUE(shows(inner));
    NodeEditorMode* mode = nodeMode();
    EXPECT_EQ(mode->watchedRenderNode(), render);
    const QStringList titles = groupTitles(mode);
    ASSERT_GE(titles.size(), 2);
    EXPECT_EQ(titles.first(), QStringLiteral("Render group"));
    EXPECT_EQ(titles.count(QStringLiteral("Render group")), 1) << "the layer's own groups follow";
    EXPECT_EQ(boxItems(mode->familyBox()), QStringList({"Render"})) << "the boxes describe the render node";
    EXPECT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Inner"}));
}

} // namespace node_editor_layers_test
} // namespace krel::test
