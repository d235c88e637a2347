// The parameter editor's sheets of the nodes that mirror a graph's inputs
// and outputs, and of a layer, shown as a user meets them by selecting the
// node in an opened graph or scene.

#include "parameter_editor_fixture.h"

#include "studio/core/core.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/graph/layer.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"

#include <QGridLayout>
#include <QLabel>

namespace krel::test {
using namespace krel::standard;
namespace mirrored_and_layer_sheets_test {

// Looks a sheet's groups up by their title, so each test can select a node and then ask for the
// group a user would read on screen.
class MirroredAndLayerSheets : public ParameterEditorFixture
{
protected:
    // Searches the sheet of the node mode shown now and returns the first group with this title.
    // Null stands for no node mode, no layout or no such group, so callers assert on the result
    // before they use it.
    ParameterViewGroup* groupTitled(const QString& title)
    {
        NodeEditorMode* mode = nodeMode();
        if (!mode || !mode->parameterLayout())
            return nullptr;
        for (ParameterViewGroup* group : mode->parameterLayout()->groups())
            if (group->groupTitle() == title)
                return group;
        return nullptr;
    }
};

TEST_F(MirroredAndLayerSheets, GraphInputsAndOutputsShowTheMirroredGraphParameters)
{
    openNodes({QStringLiteral("A")});
    Graph* graph = core().graph();
    ASSERT_NE(graph, nullptr);
    // Id 1000 is the number the mirrored ids below are derived from: each node shows this
    // parameter under 1000 plus its own ParameterShift.
    auto* speed = new DoubleParameter(1000, QVariant(2.5), 2);
    graph->addParameter(speed);

    struct Case
    {
        QByteArray kind;
        unsigned int mirrored;
    };
    for (const Case& row : {Case{GraphInputsNode::IdType, 1000 + GraphInputsNode::ParameterShift},
                            Case{GraphOutputsNode::IdType, 1000 + GraphOutputsNode::ParameterShift}}) {
        SCOPED_TRACE(row.kind.constData());
        Node* node = Node::makeKind(row.kind, true);
        ASSERT_NE(node, nullptr);
        // The node is made on its own and meets the graph only here, so its mirrored parameter can
        // be looked up only after this call.
        graph->insertNode(node);
        ASSERT_NE(node->parameter(row.mirrored), nullptr) << "the graph's parameter is mirrored";
        select(node);
        ASSERT_TRUE(shows(node));
        ParameterViewGroup* group = groupTitled(QStringLiteral("Graph Parameters"));
        ASSERT_NE(group, nullptr) << groupTitles(nodeMode()).join(QLatin1Char(',')).toStdString();
        const QVector<unsigned int> ids = group->parameterIds();
        EXPECT_TRUE(ids.contains(row.mirrored));
        // The node's own parameters stay out of the group.
        for (unsigned int id : ids)
            EXPECT_GT(id, row.kind == GraphInputsNode::IdType ? 3u : 1u);
        // The row is built when the group opens.
        group->expandGroup(false);
        // Lets the opened group finish its work before the body layout is read.
        settle();
        ASSERT_NE(group->bodyLayout(), nullptr);
        EXPECT_GT(group->bodyLayout()->count(), 0);
    }
}

TEST_F(MirroredAndLayerSheets, TheLayersThreeGroupsWearTheLayerColour)
{
    registerValueTypes();
    auto* project = new Project(false);
    core().openProject(project);
    auto* scene = new GraphicScene();
    scene->initGraph(400, 300, RGBA8);
    auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
    // The item joins the library of the opened project before it is edited, and the editor is
    // created only after that, so it starts with the scene already in place.
    project->library()->addItem(item, project->library()->rootFolder());
    item->edit();
    Layer* layer = scene->createLayer(nullptr);
    ASSERT_NE(layer, nullptr);
    editor = show(new ParameterEditor, QSize(520, 600));
    editor->init();

    // The expected colour is read from the settings instead of being written out, so the test
    // holds when the setting changes. It must be valid first, or the comparisons below would prove
    // little.
    const QColor fill = applicationSetting("krel.settings.node.fill.layer").value<QColor>();
    ASSERT_TRUE(fill.isValid()) << "the program's settings give the layer colour";
    select(layer);
    ASSERT_TRUE(shows(layer));
    // The first group is titled with the layer's translated type name, so its title follows the
    // language; the other two are matched by fixed text.
    for (const QString& title : {translateString(Layer::TypeName), QStringLiteral("Material"), QStringLiteral("Advanced")}) {
        ParameterViewGroup* group = groupTitled(title);
        ASSERT_NE(group, nullptr) << title.toStdString();
        EXPECT_EQ(group->backgroundColor(), fill) << title.toStdString();
    }
}

} // namespace mirrored_and_layer_sheets_test
} // namespace krel::test
