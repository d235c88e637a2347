// The node mode on the layers of a vector scene: the layer box lists the
// enclosing layers from the outermost, a layer with a render node shows the
// render node's groups first, then the layer's own, and the layer's own
// material editor steps aside while a library material paints the layer.

#include "parameter_editor_fixture.h"

#include "studio/command_manager/program_scene_support.h"
#include "studio/commands/graph_utils.h"
#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"

#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameter_views/material_parameter_view.h"
#include "studio/parameters/value_parameter.h"

#include <QComboBox>

namespace krel::test {
using namespace krel::standard;
namespace node_editor_layers_test {

// A scene node with one group of its own.
class RenderedNode : public SceneNode
{
public:
    // Gives the node one graphic output, port 100, and one number, parameter 10, which
    // layoutParameters puts on the sheet. The name "Render" is what the family box is expected to
    // show.
    RenderedNode() : SceneNode("krel.test.rendered", NoNodeGroup)
    {
        init();
        setName(QStringLiteral("Render"));
        addDataPort(new Port(nullptr, DataGraphic, 100u, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(10, QVariant(1.0), 2));
    }
    // Left empty because these tests look at the sheet and the boxes, not at a drawn result.
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        // The title "Render group" belongs to this node alone, which lets the tests tell its group
        // from the layer's own.
        auto* group = new ParameterViewGroup(cache, QStringLiteral("Render group"));
        group->addParameter(10);
        layout->addGroup(group);
    }
};

class NodeModeLayers : public ParameterEditorFixture
{
protected:
    // Builds the nesting Outer, then Inner, then the render node. The node is inserted and put in
    // Inner before Inner takes it as its render node, and the editor is created last, when the
    // scene is complete.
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
    // The box holds the path down to the render node's layer: index 0 is Outer and index 1 is
    // Inner, the layer the node lies in, which is therefore the current entry.
    EXPECT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Inner"}));
    EXPECT_EQ(mode->layerBox()->currentIndex(), 1);
    // Choosing the outer layer moves the editor to it.
    mode->layerBox()->setFocus();
    // One step up goes from index 1 to index 0, which is Outer.
    QTest::keyClick(mode->layerBox(), Qt::Key_Up);
    EXPECT_TRUE(shows(outer));
    // The box moves only what the editor shows. The selection stays on the render node, so the
    // shown node and the selected node may differ.
    EXPECT_EQ(core::selection()->firstNode(), render);
}

TEST_F(NodeModeLayers, ALayerShowsItsRenderNodesGroupsBeforeItsOwn)
{
    select(inner);
    ASSERT_TRUE(shows(inner));
    NodeEditorMode* mode = nodeMode();
    // With a layer shown, the mode also keeps track of the layer's render node, whose groups and
    // name appear on the same sheet.
    EXPECT_EQ(mode->watchedRenderNode(), render);
    const QStringList titles = groupTitles(mode);
    // At least two groups are needed for an order to exist: the render node's one and one or more
    // of the layer's.
    ASSERT_GE(titles.size(), 2);
    EXPECT_EQ(titles.first(), QStringLiteral("Render group"));
    EXPECT_EQ(titles.count(QStringLiteral("Render group")), 1) << "the layer's own groups follow";
    EXPECT_EQ(boxItems(mode->familyBox()), QStringList({"Render"})) << "the boxes describe the render node";
    EXPECT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Inner"}));
}

// A text node renames its layer as its text is typed; the boxes show the new
// names straight away, the layer's and the render node's.
TEST_F(NodeModeLayers, TheBoxesFollowARenameOfTheShownLayerAndItsRenderNode)
{
    select(inner);
    ASSERT_TRUE(shows(inner));
    NodeEditorMode* mode = nodeMode();
    ASSERT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Inner"}));
    // Nothing waits between the rename and the checks, so the box has to be up to date by the time
    // setName returns.
    inner->setName(QStringLiteral("Hello"));
    EXPECT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Hello"}));
    // Refilling the box must not lose the current entry: Inner stays at index 1 under its new
    // name.
    EXPECT_EQ(mode->layerBox()->currentIndex(), 1);
    render->setName(QStringLiteral("Drawn"));
    EXPECT_EQ(boxItems(mode->familyBox()), QStringList({"Drawn"}));
    EXPECT_TRUE(shows(inner)) << "a rename does not move the editor";
}

TEST_F(NodeModeLayers, TheLayerBoxFollowsARenameOfTheShownRenderNodesLayer)
{
    select(render);
    ASSERT_TRUE(shows(render));
    NodeEditorMode* mode = nodeMode();
    // Here the render node is shown and its layer is renamed, so the box must follow a layer that
    // is not itself the shown node.
    inner->setName(QStringLiteral("Hello"));
    EXPECT_EQ(boxItems(mode->layerBox()), QStringList({"Outer", "Hello"}));
    EXPECT_TRUE(shows(render));
}

// A bake or any other swap of a layer's content destroys the render node the
// sheet shows: the layer is still what is selected, so the sheet is built
// again for it and its new render node instead of going blank.
TEST_F(NodeModeLayers, ALayerStaysShownWhenItsRenderNodeIsReplaced)
{
    select(inner);
    ASSERT_TRUE(shows(inner));
    // Taken before the node is deleted, so that a higher count later proves the sheet was built
    // again and not just left standing.
    const int loads = nodeMode()->loadCount();
    // After this call the old pointer must not be used; the member is given the replacement on the
    // next line.
    GraphUtils::deleteNodes({render});
    render = new RenderedNode;
    render->setName(QStringLiteral("Baked"));
    scene->insertNode(render);
    render->setLayer(inner);
    inner->setRenderNode(render, 0);
    ASSERT_NE(nodeMode(), nullptr) << "the editor keeps its node mode";
    // The mode is fetched anew on each turn instead of being kept from before the swap. The wait
    // ends once a further load has happened and the refresh timer has stopped, so no rebuild is
    // still pending when the sheet is read.
    EXPECT_TRUE(spinUntil([&] {
        NodeEditorMode* mode = nodeMode();
        return mode && mode->loadCount() > loads && !mode->refreshTimer()->isActive();
    }));
    ASSERT_TRUE(shows(inner));
    EXPECT_EQ(nodeMode()->watchedRenderNode(), render);
    EXPECT_EQ(boxItems(nodeMode()->familyBox()), QStringList({"Baked"}));
    // value(0) yields an empty string for an empty list, so a blank sheet fails this check instead
    // of reading past the end.
    EXPECT_EQ(groupTitles(nodeMode()).value(0), QStringLiteral("Render group"));
}

// What the layer's "Material" group holds, and whether the sheet carries
// the editor of the layer's own material.
struct MaterialGroup
{
    QVector<unsigned int> ids;
    bool ownEditor = false;
};

// Reads both facts from the sheet as it stands now, so a caller waiting for a new layout has to
// call it again. Without a node mode or a layout the result is empty, with no ids and no editor.
MaterialGroup materialGroup(NodeEditorMode* mode)
{
    MaterialGroup shown;
    if (!mode || !mode->parameterLayout())
        return shown;
    for (ParameterViewGroup* group : mode->parameterLayout()->groups())
        if (group->groupTitle() == QStringLiteral("Material"))
            shown.ids = group->parameterIds();
    // The search covers the whole layout, not just the "Material" group, so an editor placed in
    // another group would be found too.
    shown.ownEditor = !mode->parameterLayout()->findChildren<MaterialParameterView*>().isEmpty();
    return shown;
}

// Where the address given to the layer leads: nowhere, to an item held by the current library, or
// to an item that exists but was never added to it.
enum class LibraryMaterial { None, InTheLibrary, NotInTheLibrary };

struct MaterialCase
{
    const char* name;
    LibraryMaterial library;
    bool ownMaterialShown;
};

// Lets GoogleTest print a case by its name in messages instead of dumping the bytes of the struct.
void PrintTo(const MaterialCase& c, std::ostream* os)
{
    *os << c.name;
}

class NodeModeLayerMaterial : public NodeModeLayers, public ::testing::WithParamInterface<MaterialCase>
{
protected:
    // The address a person's drop of a material item writes.
    GraphAddress addressFor(LibraryMaterial library)
    {
        // Only the InTheLibrary case changes the project: it adds a new item under the root folder
        // on each call and returns the address of what addItem gave back.
        switch (library) {
        case LibraryMaterial::None: return GraphAddress();
        case LibraryMaterial::InTheLibrary: {
            Library* items = Project::current()->library();
            return items->addItem(new MaterialItem(Material(), QStringLiteral("Paint")), items->rootFolder())
                ->address();
        }
        // The item is a member of the fixture, so it lives as long as the test does, yet the
        // library never receives it.
        case LibraryMaterial::NotInTheLibrary: return stray.address();
        }
        // Reached only for a value outside the enum; it keeps every path returning an address.
        return GraphAddress();
    }
    MaterialItem stray{Material(), QStringLiteral("Elsewhere")};
};

TEST_P(NodeModeLayerMaterial, TheOwnMaterialIsOfferedOnlyWhileNoLibraryMaterialPaintsTheLayer)
{
    const MaterialCase& c = GetParam();
    // For the two real addresses the layer must accept the value. For None the result is not
    // required, as an empty address gives the layer no library material to take.
    ASSERT_TRUE(inner->setParameterValue(Layer::LibraryMaterialParameter,
                                         QVariant::fromValue(addressFor(c.library)))
                || c.library == LibraryMaterial::None);
    select(inner);
    ASSERT_TRUE(shows(inner));
    const MaterialGroup shown = materialGroup(nodeMode());
    ASSERT_FALSE(shown.ids.isEmpty()) << "the layer has its material group";
    // The library material comes first in the group in all three cases, so a user can still choose
    // or clear one when the layer's own material is hidden.
    EXPECT_EQ(shown.ids.first(), unsigned(Layer::LibraryMaterialParameter));
    EXPECT_EQ(shown.ids.contains(Layer::MaterialParameterId), c.ownMaterialShown);
    // The parameter id and its editor have to appear and vanish together: an id without the
    // editor, or an editor left behind without the id, fails one of the two checks.
    EXPECT_EQ(shown.ownEditor, c.ownMaterialShown);
}

// The third case sets the rule apart from a plain test for an empty address: an address the
// library cannot resolve counts as no library material, so the layer's own one stays on offer.
INSTANTIATE_TEST_SUITE_P(
    Cases, NodeModeLayerMaterial,
    ::testing::Values(MaterialCase{"NoLibraryMaterial", LibraryMaterial::None, true},
                      MaterialCase{"AMaterialOfTheLibrary", LibraryMaterial::InTheLibrary, false},
                      MaterialCase{"AnItemTheLibraryDoesNotHold", LibraryMaterial::NotInTheLibrary, true}),
    [](const ::testing::TestParamInfo<MaterialCase>& info) { return std::string(info.param.name); });

// Unlike the cases above, the layer is already selected when its value changes, so the open sheet
// has to lay itself out again, once in each direction.
TEST_F(NodeModeLayers, TheOwnMaterialComesBackWhenTheLibraryMaterialIsTakenAway)
{
    Library* items = Project::current()->library();
    LibraryItem* paint = items->addItem(new MaterialItem(Material(), QStringLiteral("Paint")), items->rootFolder());
    ASSERT_NE(paint, nullptr);
    select(inner);
    ASSERT_TRUE(shows(inner));
    ASSERT_TRUE(materialGroup(nodeMode()).ownEditor);

    ASSERT_TRUE(inner->setParameterValue(Layer::LibraryMaterialParameter, QVariant::fromValue(paint->address())));
    // The new layout may come after setParameterValue has returned, so the test waits for it.
    // materialGroup reads the sheet afresh on each turn.
    EXPECT_TRUE(spinUntil([&] { return !materialGroup(nodeMode()).ownEditor; }))
        << "the sheet is laid out again without the layer's own material";
    // A default address takes the library material away again.
    ASSERT_TRUE(inner->setParameterValue(Layer::LibraryMaterialParameter, QVariant::fromValue(GraphAddress())));
    EXPECT_TRUE(spinUntil([&] { return materialGroup(nodeMode()).ownEditor; }));
}

} // namespace node_editor_layers_test
} // namespace krel::test
