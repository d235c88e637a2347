// The node menu: the node menu definition's entries and, with a layer
// among the nodes, one "Create Bolt" sub-menu that attaches to the
// selection's layers.

#include "studio/widgets/widget_fixture.h"

#include "kernel/raster/pixel_format.h"
#include "studio/core/core.h"

#include "studio/document/selection_manager.h"
#include "studio/graph/bolt.h"
#include "studio/graph/layer.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/node_menu.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QPointer>

namespace krel::test {

namespace node_menu_test {

// Compares the texts of a NodeMenu with those its menu definition gives alone, and follows a
// chosen bolt to the layers that receive it. The expected lists start from the definition as it is
// populated at run time, so the checks do not depend on its entries. Tests with layers first open
// a project whose library holds a graphic scene. The bolt kind goes into the shared plugin factory
// before the menu is built, and teardown replaces that record and clears the selection.
inline const QByteArray TestBoltKind = QByteArrayLiteral("krel.test.node_menu.bolt");

class PlainBolt : public Bolt
{
public:
    PlainBolt() : Bolt(TestBoltKind, 0) {}
};

class NodeMenuTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        if (core::selection())
            core::selection()->clearSelection();
        // Registrations last for the run: the test bolt leaves the bolt
        // menus again (registering anew replaces the record), so a test
        // without bolt kinds finds none whatever ran before it.
        NodeInformation info([] { return new PlainBolt; });
        // Same id and title as in registerBolt, but the attributes stay at their default. The
        // missing BoltMenus flag is what takes the kind out.
        info.id = TestBoltKind;
        info.title = QStringLiteral("Test Bolt");
        PluginFactory::installed()->registerPluginNode(info);
        WidgetTest::TearDown();
    }

    // Flattens a menu to its texts in order, with "-" for a separator, so that one comparison
    // covers content, order and grouping.
    static QStringList entries(const QMenu* menu)
    {
        QStringList list;
        for (QAction* action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    }

    // The entries the node menu definition gives on its own.
    static QStringList definitionEntries()
    {
        QMenu menu;
        KrelCore::instance()->gui()->menus()->populateMenu(&menu, "krel.core.menus.node", nullptr);
        return entries(&menu);
    }

    static void registerBolt()
    {
        NodeInformation info([] { return new PlainBolt; });
        info.id = TestBoltKind;
        info.title = QStringLiteral("Test Bolt");
        info.attributes = NodeInformation::BoltMenus;
        PluginFactory::installed()->registerPluginNode(info);
    }

    // The project is opened before the scene's library item is added, and edit() comes last, on an
    // item that is already in the library. Callers borrow the scene and do not delete it.
    GraphicScene* openScene()
    {
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        auto* scene = new GraphicScene();
        scene->initGraph(200, 100, RGBA8);
        scene->setName(QStringLiteral("Scene"));
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        return scene;
    }
};

TEST_F(NodeMenuTest, AnEmptyListGivesOnlyTheDefinitionsEntries)
{
    // The guarded pointer turns null when the menu deletes itself.
    QPointer<NodeMenu> menu = new NodeMenu(QList<Node*>());
    EXPECT_FALSE(definitionEntries().isEmpty());
    EXPECT_EQ(entries(menu), definitionEntries());
    EXPECT_EQ(menu->boltMenu(), nullptr);
    EXPECT_EQ(menu->parent(), nullptr);
    EXPECT_TRUE(menu->testAttribute(Qt::WA_DeleteOnClose));
    // Closing with WA_DeleteOnClose posts the deletion, so the pointer is checked after settle()
    // has let events run.
    menu->show();
    menu->close();
    settle();
    EXPECT_TRUE(menu.isNull());
}

TEST_F(NodeMenuTest, NodesWithoutALayerGiveNoBoltMenu)
{
    Graph graph("krel.test.widget_graph", Node::GraphAttribute);
    // A null entry and a node that is no layer must both be passed over. The menu is destroyed
    // before the graph it was given.
    std::unique_ptr<NodeMenu> menu(new NodeMenu(QList<Node*>{nullptr, &graph}));
    EXPECT_EQ(entries(menu.get()), definitionEntries());
    EXPECT_EQ(menu->boltMenu(), nullptr);
}

TEST_F(NodeMenuTest, SeveralLayersGiveOneBoltMenuEmptyWithoutBoltKinds)
{
    GraphicScene* scene = openScene();
    Layer* a = scene->createLayer(nullptr);
    Layer* b = scene->createLayer(nullptr);
    std::unique_ptr<NodeMenu> menu(new NodeMenu(QList<Node*>{a, b}));
    // Two layers still add one separator and one sub-menu.
    QStringList expected = definitionEntries();
    expected << QStringLiteral("-") << QStringLiteral("Create Bolt");
    EXPECT_EQ(entries(menu.get()), expected);
    ASSERT_NE(menu->boltMenu(), nullptr);
    EXPECT_TRUE(menu->boltMenu()->actions().isEmpty());
}

TEST_F(NodeMenuTest, AChosenBoltGoesToTheSelectedLayersWithUndo)
{
    registerBolt();
    GraphicScene* scene = openScene();
    Layer* shown = scene->createLayer(nullptr);
    Layer* selected = scene->createLayer(nullptr);
    // The menu is built for one layer while another gets selected, which tells apart the menu's
    // nodes and the selection as targets.
    std::unique_ptr<NodeMenu> menu(new NodeMenu(shown));
    ASSERT_NE(menu->boltMenu(), nullptr);
    QAction* bolt = nullptr;
    // Finds actions that are children of the sub-menu; the second loop covers those merely added
    // to it.
    for (QAction* action : menu->boltMenu()->findChildren<QAction*>())
        if (action->data().toByteArray() == TestBoltKind)
            bolt = action;
    if (!bolt)
        for (QAction* action : menu->boltMenu()->actions())
            if (action->data().toByteArray() == TestBoltKind)
                bolt = action;
    ASSERT_NE(bolt, nullptr);

    // With nothing selected nothing is attached.
    bolt->trigger();
    EXPECT_TRUE(shown->bolts().isEmpty());
    EXPECT_TRUE(selected->bolts().isEmpty());

    core::selection()->setSelection(selected, SelectionReplace);
    const int before = undoSize();
    bolt->trigger();
    EXPECT_TRUE(shown->bolts().isEmpty());
    ASSERT_EQ(selected->bolts().size(), 1);
    EXPECT_EQ(selected->bolts().first()->nodeType(), TestBoltKind);
    // Attaching the bolt must be one undo step.
    EXPECT_EQ(undoSize(), before + 1);
}

} // namespace node_menu_test

} // namespace krel::test
