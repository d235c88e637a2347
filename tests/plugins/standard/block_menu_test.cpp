// The block's context menu as a person meets it: what it offers for layer
// nodes, scene members and plain graph nodes, what its items change, the
// rename pop-over that outlives the menu, and undo of the node it appends.

#include "plugins/standard/commands/graph/delete_nodes.h"
#include "plugins/standard/commands/layers/rename_layer.h"
#include "plugins/standard/diagram/block_menu.h"
#include "plugins/standard/diagram/diagram.h"
#include "plugins/standard/panels/graph_panel.h"
#include "studio/commands/command_container.h"
#include "studio/commands/graph_utils.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/menu_factory.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/parameters/double_parameter.h"
#include "studio/plugins/command_factory.h"
#include "tests/plugins/standard/diagram_viewer_fixture.h"
#include "tests/studio/widgets/popup_menu_driver.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QPointer>

#include <map>
#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace block_menu_test {

// A node whose parameters from id 10 on carry the names given and may be
// exposed unless their name starts with "Hidden".
class NamedRowsNode : public SceneNode
{
public:
    // The map is moved into m_names, keyed by parameter id, and the attributes go straight to
    // SceneNode, so each test decides which kind of node it gets.
    NamedRowsNode(std::map<unsigned int, QString> names, int attributes)
        : SceneNode(QByteArrayLiteral("krel.test.named_rows"), attributes), m_names(std::move(names))
    {
        // One input and one output. The port ids 0 and 100 stay clear of the parameter ids, which
        // the tests start at 10.
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 100, QStringLiteral("Out"), OutputDirection));
        // Walks m_names and not names, because the argument was already moved from in the
        // initializer list and can no longer be relied on to hold the rows.
        for (const auto& row : m_names)
            addParameter(new DoubleParameter(row.first, QVariant(1.0), 2));
    }
    // Answers just two roles from the map. Any other role, and any id the map lacks, falls through
    // to SceneNode, so the exposed state that the menu changes is kept by the base class and not
    // by this test node.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        const auto found = m_names.find(id);
        if (found != m_names.end()) {
            if (role == Parameter::NameRole)
                return found->second;
            // Listed means the menu may offer the parameter: "Mid" gives true, "Hidden width"
            // gives false.
            if (role == Parameter::ListedRole)
                return !found->second.startsWith(QStringLiteral("Hidden"));
        }
        return SceneNode::parameterData(id, role);
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}

private:
    std::map<unsigned int, QString> m_names;
};

// Compares the whole text exactly and returns the first match, or null when there is none. Tests
// that are not sure of an item assert the result before they use it.
QAction* actionNamed(const QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Separators are left out, so an index into this list is not an index into menu->actions().
// Disabled items are still included.
QStringList texts(const QMenu* menu)
{
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

class BlockMenuTest : public DiagramViewerTest
{
protected:
    // Pop-overs outlive their menus, so any left open by a test are destroyed first. Blocks refer
    // to nodes of m_plain and of the open graph, so they go before m_plain is reset and before the
    // base fixture tears down its part.
    void TearDown() override
    {
        // Guarded pointers, because destroying one pop-over could take another with it. Such an
        // entry turns null, and deleting null does nothing.
        QList<QPointer<TextInputPopOver>> prompts;
        for (QWidget* w : QApplication::allWidgets())
            if (auto* prompt = qobject_cast<TextInputPopOver*>(w))
                prompts << prompt;
        for (const QPointer<TextInputPopOver>& prompt : prompts)
            delete prompt.data();
        m_blocks.clear();
        m_plain.reset();
        m_diagram.reset();
        settle();
        DiagramViewerTest::TearDown();
    }

    // A block of the node outside any scene, owned by the test.
    Block* blockOf(Node* node)
    {
        // Makes a new Block on each call, even for a node that already has one, so whatever a
        // second menu shows must have been stored on the node. The raw pointer stays valid while
        // the vector grows, because the vector moves the owners and not the blocks, and it ends
        // with m_blocks.clear().
        m_blocks.emplace_back(new Block(node));
        return m_blocks.back().get();
    }
    // A canvas whose scene shows the open graph, with a handler that
    // deletes as the graph panel does.
    Diagram* diagram()
    {
        // Built on first use, so the graph must be open by then. Later calls return the same
        // canvas, still set to the graph that was open at that time.
        if (!m_diagram) {
            m_diagram.reset(new Diagram);
            m_diagram->scene()->setGraph(m_graph);
            // Notes the nodes for the test, then stores the selection while the nodes still exist,
            // and only then deletes them.
            m_diagram->setDeleteHandler([this](const QList<Node*>& nodes) {
                m_deleted += nodes;
                undo()->storeSelection();
                GraphUtils::deleteNodes(nodes);
            });
        }
        return m_diagram.get();
    }
    // The block the canvas's scene made for the node once its lane shows.
    Block* diagramBlock(Node* node)
    {
        DiagramScene* scene = diagram()->scene();
        // The node must already be in a layer. The lane is marked for update and the scene's timer
        // slot is called by hand, so the layout happens now and the lookup below does not depend
        // on when a timer fires.
        scene->updateLayers({node->layer()}, {});
        scene->timerFired();
        settle();
        return scene->findBlockForNode(node);
    }

    // Looks through the widgets again and again until a visible pop-over turns up or 3000 ms have
    // passed. Returns null on a timeout, so callers assert the result. The visibility test keeps
    // out a pop-over that exists but is not on screen.
    TextInputPopOver* prompt()
    {
        TextInputPopOver* found = nullptr;
        spinUntil(
            [&] {
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* p = qobject_cast<TextInputPopOver*>(w))
                        if (p->isVisible())
                            found = p;
                return found != nullptr;
            },
            3000);
        return found;
    }
    // Types as a person would. The pop-over starts out filled with the current name, so the text
    // is selected and erased first; otherwise the new name could be added to the old one. Return
    // submits it, and settle lets the outcome arrive before the test checks it.
    void answer(TextInputPopOver* p, const QString& name)
    {
        QLineEdit* edit = p->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        settle();
    }

    // Owns the blocks made by blockOf. Tests that destroy a node or close the project early clear
    // this first, so that no block is left holding a dead node.
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::unique_ptr<Diagram> m_diagram;
    std::unique_ptr<Graph> m_plain;
    // Only good for comparing addresses: by the time a test reads the list, the handler has
    // deleted these nodes from the graph.
    QList<Node*> m_deleted;
};

// ---- what the menu offers ---------------------------------------------------------------------------

TEST_F(BlockMenuTest, OffersItemsByWhatTheNodeIs)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    Node* member = nodeNamed(layer, QStringLiteral("A"));
    // A graph apart from the open project, holding a bare Node that is no SceneNode and is in no
    // layer. It shows that the menu copes with a node that has no scene around it.
    m_plain.reset(new Graph(QByteArrayLiteral("krel.test.plain"), Node::GraphAttribute));
    auto* loose = new Node(QByteArrayLiteral("krel.test.plain_node"), 0);
    m_plain->insertNode(loose);

    // These four come and go together: a scene member has all of them, the other two nodes have
    // none.
    const QStringList sceneItems {QStringLiteral("Render to Layer"), QStringLiteral("Channels"),
                                  QStringLiteral("Nestable"), QStringLiteral("Custom Layout")};
    // One row for each kind of node. linkEnabled covers both "Link to New Layer" and "Add Node
    // After", which are always listed but can be used only for the scene member.
    struct Case
    {
        const char* what;
        Node* node;
        bool sceneItemsShown;
        bool linkEnabled;
    };
    const Case cases[] = {
        {"layer node", layer, false, false},
        {"scene member", member, true, true},
        {"node of a plain graph", loose, false, false},
    };
    for (const Case& c : cases) {
        BlockMenu menu(blockOf(c.node), nullptr);
        const QStringList shown = texts(&menu);
        EXPECT_EQ(menu.title(), QStringLiteral("Block"));
        for (const QString& item : sceneItems)
            EXPECT_EQ(shown.contains(item), c.sceneItemsShown) << c.what << ": " << item.toStdString();
        // These items must be present for all three nodes. Being listed does not mean being
        // enabled, which the checks below test for two of them.
        for (const char* always : {"Rename", "Enabled", "Delete", "Link to New Layer", "Add Node After",
                                   "Show Parameters", "Parameters", "Disconnect All", "Help"})
            EXPECT_TRUE(shown.contains(QString::fromLatin1(always))) << c.what << ": " << always;
        EXPECT_EQ(actionNamed(&menu, QStringLiteral("Link to New Layer"))->isEnabled(), c.linkEnabled) << c.what;
        EXPECT_EQ(actionNamed(&menu, QStringLiteral("Add Node After"))->isEnabled(), c.linkEnabled) << c.what;
        // Without a graph panel around the canvas its commands are missing.
        EXPECT_EQ(shown.at(1), QStringLiteral("Enabled")) << c.what;
    }
}

TEST_F(BlockMenuTest, SceneMemberShowsRenderStateChannelsDockingAndLayout)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    auto* member = static_cast<SceneNode*>(nodeNamed(layer, QStringLiteral("A")));
    layer->setRenderNode(member, 7);

    BlockMenu menu(blockOf(member), nullptr);
    QAction* render = actionNamed(&menu, QStringLiteral("Render to Layer"));
    ASSERT_TRUE(render);
    EXPECT_TRUE(render->isCheckable());
    // Compared with what the node itself reports for the same mask, so the check mark cannot drift
    // from the node's state.
    EXPECT_EQ(render->isChecked(), member->isRenderNode(7));
    QAction* channels = actionNamed(&menu, QStringLiteral("Channels"));
    ASSERT_TRUE(channels && channels->menu());
    QStringList names;
    // Collected in the scene graph's own order, so the submenu has to match that order as well as
    // the names.
    for (const SceneChannel& channel : sceneGraph()->channels())
        names << channel.name();
    EXPECT_EQ(texts(channels->menu()), names);
    // Each action carries its channel's bit as data and is checked when the node's mask has that
    // bit. With a mask of 2, the channel with bit 2 is checked and the one with bit 1 is not.
    for (QAction* a : channels->menu()->actions())
        EXPECT_EQ(a->isChecked(), bool(member->renderChannels() & a->data().toUInt())) << a->text().toStdString();
    // Nothing has been stored for this node yet, so a missing docking variable has to count as
    // allowed.
    QAction* nestable = actionNamed(&menu, QStringLiteral("Nestable"));
    ASSERT_TRUE(nestable);
    EXPECT_TRUE(nestable->isEnabled());
    EXPECT_TRUE(nestable->isChecked());

    // The read below passes true as its default, so it can only come back false if the trigger
    // really wrote the variable.
    nestable->trigger();
    EXPECT_FALSE(member->variable(Block::UserAllowDocking, true).toBool());
    // A fresh block and menu for the same node: the choice must be read back from the node, as
    // neither of the first two objects is involved.
    BlockMenu again(blockOf(member), nullptr);
    EXPECT_FALSE(actionNamed(&again, QStringLiteral("Nestable"))->isChecked());
}

TEST_F(BlockMenuTest, RenderToLayerAndChannelsSetTheNodesRenderRole)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    auto* member = static_cast<SceneNode*>(nodeNamed(layer, QStringLiteral("A")));
    member->setAttributes(Node::Renderable, true);
    // Takes the render role away from whichever node holds it, so the first menu starts unchecked.
    // The assertion below confirms that starting point.
    layer->setRenderNode(nullptr, 7);
    ASSERT_FALSE(member->isRenderNode(7));
    {
        BlockMenu menu(blockOf(member), nullptr);
        QAction* render = actionNamed(&menu, QStringLiteral("Render to Layer"));
        EXPECT_FALSE(render->isChecked());
        render->trigger();
    }
    EXPECT_TRUE(member->isRenderNode(7));
    {
        // Built anew because the check mark is expected to show the node's state at the time the
        // menu is made. Triggering the checked item takes the role away again, which leaves the
        // channel mask at 0.
        BlockMenu menu(blockOf(member), nullptr);
        QAction* render = actionNamed(&menu, QStringLiteral("Render to Layer"));
        EXPECT_TRUE(render->isChecked());
        render->trigger();
    }
    EXPECT_EQ(member->renderChannels(), 0u);

    // Added only now, with bits 1 and 2. The size check of 2 below also proves that the scene had
    // no channels before this.
    sceneGraph()->addChannel(SceneChannel(QStringLiteral("Colour"), RGBA8, 1));
    sceneGraph()->addChannel(SceneChannel(QStringLiteral("Shadow"), RGBA8, 2));
    const QList<SceneChannel> channels = sceneGraph()->channels();
    ASSERT_EQ(channels.size(), 2);
    {
        BlockMenu menu(blockOf(member), nullptr);
        QMenu* list = actionNamed(&menu, QStringLiteral("Channels"))->menu();
        EXPECT_EQ(texts(list), (QStringList {QStringLiteral("Colour"), QStringLiteral("Shadow")}));
        QAction* shadow = actionNamed(list, QStringLiteral("Shadow"));
        ASSERT_TRUE(shadow);
        EXPECT_FALSE(shadow->isChecked());
        EXPECT_EQ(shadow->data().toUInt(), 2u);
        shadow->trigger();
    }
    // The mask was 0 and only bit 2 was added. A result of 3 would mean that "Colour" had been
    // switched on too.
    EXPECT_EQ(member->renderChannels(), 2u);
}

TEST_F(BlockMenuTest, NestableIsDisabledWithoutOneInputAndOneOutput)
{
    openDiagram(true);
    Layer* layer = sceneGraph()->createLayer(nullptr);
    // No inputs and one output, so the node cannot sit between two others in a stack. It joins the
    // graph before the layer.
    auto* source = new ViewerTestNode(0, 1);
    m_graph->insertNode(source);
    layer->addNode(source);
    BlockMenu menu(blockOf(source), nullptr);
    QAction* nestable = actionNamed(&menu, QStringLiteral("Nestable"));
    ASSERT_TRUE(nestable);
    EXPECT_FALSE(nestable->isEnabled());
    // QAction ignores trigger() while it is disabled, so the test would pass without proving
    // anything. Enabling the item by hand lets the trigger through and shows that no handler is
    // attached behind it.
    nestable->setEnabled(true);
    nestable->trigger();
    // Not connected while disabled: nothing is written.
    EXPECT_FALSE(source->hasVariable(Block::UserAllowDocking));
}

TEST_F(BlockMenuTest, GraphPanelAroundTheCanvasAddsItsDeleteAndRenameCommands)
{
    PluginFactory* registry = PluginFactory::current();
    // The diagram and both commands are registered before the panel is built and asked to create
    // commands by id.
    registry->registerPluginDiagram(QByteArrayLiteral("krel.core.diagram"), [] {
        return static_cast<AbstractDiagram*>(new Diagram);
    });
    registry->registerPluginCommand(DeleteNodes::IdType, &commandFactory<DeleteNodes>);
    registry->registerPluginCommand(RenameLayer::IdType, &commandFactory<RenameLayer>);
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});

    GraphPanel panel;
    ASSERT_TRUE(panel.commands()->createCommand(DeleteNodes::IdType));
    ASSERT_TRUE(panel.commands()->createCommand(RenameLayer::IdType));
    // The canvas sits several widgets deep inside the panel.
    QWidget* parent = &panel;
    // Each widget becomes the parent of the next, so the innermost one is six levels below the
    // panel. The menu is given only that widget and has to climb the whole chain to find the
    // panel. The panel owns all six and, being declared first, outlives the menu.
    for (int depth = 0; depth < 6; ++depth)
        parent = new QWidget(parent);

    BlockMenu menu(blockOf(nodeNamed(layer, QStringLiteral("A"))), parent);
    const QList<QAction*> actions = menu.actions();
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions.at(0)->text(), QStringLiteral("Rename"));
    // Compares pointers: the menu must hold the panel's own QAction and not a copy with the same
    // text. The two commands sit between "Rename" and "Enabled", which are neighbours when there
    // is no panel.
    EXPECT_EQ(actions.at(1), panel.actionForCommandId(DeleteNodes::IdType));
    EXPECT_EQ(actions.at(2), panel.actionForCommandId(RenameLayer::IdType));
    EXPECT_EQ(actions.at(3)->text(), QStringLiteral("Enabled"));
}

TEST_F(BlockMenuTest, TheProgramsGraphPanelMenusGiveTheBlockMenuItsCommands)
{
    PluginFactory* registry = PluginFactory::current();
    registry->registerPluginDiagram(QByteArrayLiteral("krel.core.diagram"), [] {
        return static_cast<AbstractDiagram*>(new Diagram);
    });
    registry->registerPluginCommand(DeleteNodes::IdType, &commandFactory<DeleteNodes>);
    registry->registerPluginCommand(RenameLayer::IdType, &commandFactory<RenameLayer>);
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});

    // The panel's menu bar from the program's menu file, as the GUI
    // manager fills it when the panel docks.
    GraphPanel panel;
    MenuFactory* menus = core().gui()->menus();
    ASSERT_TRUE(menus);
    // Nothing calls createCommand here, unlike in the test above. The two assertions that follow
    // hold only if filling the menu bar has created both commands in the panel's container.
    menus->populateMenuBar(panel.menubar(), panel.id(), panel.commands());
    ASSERT_TRUE(panel.actionForCommandId(DeleteNodes::IdType));
    ASSERT_TRUE(panel.actionForCommandId(RenameLayer::IdType));
    auto* canvas = new QWidget(new QWidget(&panel));

    BlockMenu menu(blockOf(nodeNamed(layer, QStringLiteral("A"))), canvas);
    const QList<QAction*> actions = menu.actions();
    ASSERT_GE(actions.size(), 3);
    EXPECT_EQ(actions.at(1), panel.actionForCommandId(DeleteNodes::IdType));
    EXPECT_EQ(actions.at(2), panel.actionForCommandId(RenameLayer::IdType));
    // No two entries read alike: the panel's commands are named apart from
    // the block's own "Delete" and "Rename".
    QStringList shown;
    // The ampersand marks a keyboard shortcut and is not seen as a letter, so "&Delete" and
    // "Delete" would read alike to a person and must count as equal. text() returns a copy, so the
    // action itself keeps its marker.
    for (QAction* action : actions)
        if (!action->isSeparator())
            shown << action->text().remove(QLatin1Char('&'));
    for (const QString& text : shown)
        EXPECT_EQ(shown.count(text), 1) << text.toStdString();
}

// ---- parameters ---------------------------------------------------------------------------------------

TEST_F(BlockMenuTest, ShowParametersReadsTheStoredVariableOnly)
{
    openDiagram(true);
    Layer* layer = sceneGraph()->createLayer(nullptr);
    auto* node = new NamedRowsNode({{10, QStringLiteral("Amount")}}, Node::ParameterNodeAttribute);
    m_graph->insertNode(node);
    layer->addNode(node);
    Block* block = blockOf(node);
    // The rows already show although no variable is stored. That is the case the test is after,
    // because the item below must still be unchecked.
    ASSERT_TRUE(block->parametersAreVisible());

    {
        BlockMenu menu(block, nullptr);
        QAction* show = actionNamed(&menu, QStringLiteral("Show Parameters"));
        ASSERT_TRUE(show && show->isCheckable());
        EXPECT_FALSE(show->isChecked());
        show->trigger();
    }
    // The first trigger stores true and the rows simply stay visible. The second stores false, and
    // that stored value then hides the rows in spite of the node's attribute.
    EXPECT_TRUE(node->variable(Block::NodeShowParams).toBool());
    EXPECT_TRUE(block->parametersAreVisible());
    {
        BlockMenu menu(block, nullptr);
        QAction* show = actionNamed(&menu, QStringLiteral("Show Parameters"));
        EXPECT_TRUE(show->isChecked());
        show->trigger();
    }
    EXPECT_FALSE(node->variable(Block::NodeShowParams).toBool());
    EXPECT_FALSE(block->parametersAreVisible());
}

TEST_F(BlockMenuTest, ParametersAreListedByNameAndCheckingOneExposesItAndShowsTheRows)
{
    openDiagram(true);
    Layer* layer = sceneGraph()->createLayer(nullptr);
    // The ids run against the alphabet on purpose: by id the order would be Zeta, Alpha, Mid, by
    // name it is Alpha, Mid, Zeta. With attributes 0 the node does not start as the parameter node
    // of the test above.
    auto* node = new NamedRowsNode({{10, QStringLiteral("Zeta")},
                                    {11, QStringLiteral("Alpha")},
                                    {12, QStringLiteral("Hidden width")},
                                    {13, QStringLiteral("Mid")}},
                                   0);
    m_graph->insertNode(node);
    layer->addNode(node);
    Block* block = blockOf(node);

    {
        BlockMenu menu(block, nullptr);
        QAction* parameters = actionNamed(&menu, QStringLiteral("Parameters"));
        ASSERT_TRUE(parameters && parameters->menu());
        // Only parameters that may be exposed, by display name.
        const QStringList listed = texts(parameters->menu());
        // Skips whatever entries come before "Alpha" and compares everything from there to the
        // end, so an extra or misplaced parameter after it fails the check.
        EXPECT_EQ(listed.mid(listed.indexOf(QStringLiteral("Alpha"))),
                  (QStringList {QStringLiteral("Alpha"), QStringLiteral("Mid"), QStringLiteral("Zeta")}));
        EXPECT_FALSE(listed.contains(QStringLiteral("Hidden width")));
        QAction* mid = actionNamed(parameters->menu(), QStringLiteral("Mid"));
        ASSERT_TRUE(mid);
        // The action carries the parameter's id, and the handler's effect is checked on that same
        // id 13 below.
        EXPECT_EQ(mid->data().toUInt(), 13u);
        EXPECT_FALSE(mid->isChecked());
        mid->trigger();
    }
    EXPECT_TRUE(node->parameterData(13, Parameter::ExposedRole).toBool());
    // Exposing one parameter must also switch the rows on, so that the person sees the result.
    EXPECT_TRUE(node->variable(Block::NodeShowParams).toBool());
    EXPECT_TRUE(block->parametersAreVisible());

    // Unchecking conceals it and leaves the rows' variable as it was.
    {
        BlockMenu menu(block, nullptr);
        QMenu* parameters = actionNamed(&menu, QStringLiteral("Parameters"))->menu();
        QAction* mid = actionNamed(parameters, QStringLiteral("Mid"));
        EXPECT_TRUE(mid->isChecked());
        mid->trigger();
    }
    EXPECT_FALSE(node->parameterData(13, Parameter::ExposedRole).toBool());
    EXPECT_TRUE(node->variable(Block::NodeShowParams).toBool());
}

// ---- docking stacks -----------------------------------------------------------------------------------

TEST_F(BlockMenuTest, CustomLayoutOnAMiddleSliceFlipsTheStackTop)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    // Has an output but no input, so it can only feed the stack from above and is not a slice of
    // it.
    auto* g = new ViewerTestNode(0, 1);
    m_graph->insertNode(g);
    layer->addNode(g);
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    Node* b = nodeNamed(layer, QStringLiteral("B"));
    Node* c = nodeNamed(layer, QStringLiteral("C"));
    ASSERT_TRUE(m_graph->connectPorts(g->dataOutputPorts().first(), a->dataInputPorts().first()));
    ASSERT_TRUE(m_graph->connectPorts(a->dataOutputPorts().first(), b->dataInputPorts().first()));
    ASSERT_TRUE(m_graph->connectPorts(b->dataOutputPorts().first(), c->dataInputPorts().first()));
    // The blocks linked as the scene links a generator and a stack of three.
    Block* gb = blockOf(g);
    Block* ab = blockOf(a);
    Block* bb = blockOf(b);
    Block* cb = blockOf(c);
    // These blocks belong to no scene, so connecting the ports does not link them. Each pair is
    // joined in both directions, from the generator down to the last slice.
    for (auto pair : {std::make_pair(gb, ab), std::make_pair(ab, bb), std::make_pair(bb, cb)}) {
        pair.first->addNextBlock(pair.second);
        pair.second->addPreviousBlock(pair.first);
    }
    // Confirms the setup before the menu is used: the top of the stack seen from the middle block
    // is A's block, not the generator's, even though the generator is linked above it.
    ASSERT_EQ(bb->dockType(), 3);
    ASSERT_EQ(bb->firstDockedBlock(), ab);

    {
        BlockMenu menu(bb, nullptr);
        QAction* layout = actionNamed(&menu, QStringLiteral("Custom Layout"));
        ASSERT_TRUE(layout);
        EXPECT_FALSE(layout->isChecked());
        layout->trigger();
    }
    // Triggered on B but stored on A: the layout choice belongs to the stack's top node, and B
    // gets no variable of its own. The last slice then shows the same check mark, because it too
    // reads the top.
    EXPECT_TRUE(a->variable(Block::NodeIsCustomLayout).toBool());
    EXPECT_FALSE(b->hasVariable(Block::NodeIsCustomLayout));
    EXPECT_TRUE(ab->useCustomPosition());
    BlockMenu again(cb, nullptr);
    EXPECT_TRUE(actionNamed(&again, QStringLiteral("Custom Layout"))->isChecked());
}

// ---- edits without undo -------------------------------------------------------------------------------

TEST_F(BlockMenuTest, EnabledAndDisconnectAllChangeTheNodeWithoutAnUndoStep)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")});
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    Node* b = nodeNamed(layer, QStringLiteral("B"));
    ASSERT_TRUE(m_graph->connectPorts(a->dataOutputPorts().first(), b->dataInputPorts().first()));
    // Counted after the ports were connected, so the comparison at the end covers only the edits
    // made through the menu.
    const int steps = undo()->size();

    {
        BlockMenu menu(blockOf(b), nullptr);
        QAction* enabled = actionNamed(&menu, QStringLiteral("Enabled"));
        ASSERT_TRUE(enabled && enabled->isCheckable() && enabled->isEnabled());
        EXPECT_TRUE(enabled->isChecked());
        enabled->trigger();
    }
    EXPECT_FALSE(b->isEnabled());
    {
        BlockMenu menu(blockOf(b), nullptr);
        EXPECT_FALSE(actionNamed(&menu, QStringLiteral("Enabled"))->isChecked());
        actionNamed(&menu, QStringLiteral("Disconnect All"))->trigger();
    }
    // Both ends are checked because the link was A to B: disconnecting B must free A's output as
    // well.
    EXPECT_FALSE(b->dataInputPorts().first()->isConnected());
    EXPECT_FALSE(a->dataOutputPorts().first()->isConnected());
    EXPECT_EQ(undo()->size(), steps);

    // A node that belongs to no node group cannot be switched off here.
    b->setAttributes(Node::NoNodeGroup, true);
    BlockMenu menu(blockOf(b), nullptr);
    EXPECT_FALSE(actionNamed(&menu, QStringLiteral("Enabled"))->isEnabled());
}

TEST_F(BlockMenuTest, DeleteHandsTheNodeToTheCanvasAndTellsTheBlock)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")});
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    Block* block = diagramBlock(a);
    // Taken once the lane is laid out, so the comparison after undo covers the deletion and not
    // the layout.
    const QByteArray before = viewerGraphRecord(m_graph);

    // The canvas is passed as the parent because the deletion has to reach the handler installed
    // on it.
    BlockMenu menu(block, diagram());
    EXPECT_FALSE(menu.deleteTriggered());
    actionNamed(&menu, QStringLiteral("Delete"))->trigger();
    EXPECT_TRUE(menu.deleteTriggered());
    // From here on the node is used only as an address, because the handler has already deleted
    // it.
    EXPECT_EQ(m_deleted, QList<Node*> {a});
    EXPECT_EQ(nodeNamed(layer, QStringLiteral("A")), nullptr);
    undo()->undo();
    settle();
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
}

// ---- rename through the pop-over ----------------------------------------------------------------------

TEST_F(BlockMenuTest, RenameAfterTheMenuClosedRenamesTheNodeItWasOpenedFor)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    // Renaming here adds no undo step, unlike appending a node, so the count must be the same at
    // the end.
    const int steps = undo()->size();
    {
        BlockMenu menu(blockOf(a), nullptr);
        actionNamed(&menu, QStringLiteral("Rename"))->trigger();
    }
    TextInputPopOver* asked = prompt();
    ASSERT_TRUE(asked);
    // Offers the current name as the starting text, so the person edits it and does not begin with
    // an empty field.
    EXPECT_EQ(asked->lineEdit()->text(), QStringLiteral("A"));
    answer(asked, QStringLiteral("Renamed"));
    EXPECT_EQ(a->name(), QStringLiteral("Renamed"));
    EXPECT_EQ(undo()->size(), steps);
}

TEST_F(BlockMenuTest, RenameSkipsANodeDeletedWhileThePromptWasOpen)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A"), QStringLiteral("B")});
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    {
        BlockMenu menu(blockOf(a), nullptr);
        actionNamed(&menu, QStringLiteral("Rename"))->trigger();
    }
    // The block refers to the node that is about to be deleted, so it has to go first. The
    // pop-over stays open without it.
    m_blocks.clear();
    TextInputPopOver* asked = prompt();
    ASSERT_TRUE(asked);
    // The node goes away before the answer (its memory with it).
    GraphUtils::deleteNodes({a});
    settle();
    // Recorded after the deletion, so the only thing that could still change the graph is the late
    // answer.
    const QByteArray before = viewerGraphRecord(m_graph);
    answer(asked, QStringLiteral("Renamed"));
    EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before));
    EXPECT_EQ(nodeNamed(layer, QStringLiteral("Renamed")), nullptr);
}

TEST_F(BlockMenuTest, RenameSkipsANodeOfAProjectClosedWhileThePromptWasOpen)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    {
        BlockMenu menu(blockOf(nodeNamed(layer, QStringLiteral("A"))), nullptr);
        actionNamed(&menu, QStringLiteral("Rename"))->trigger();
    }
    m_blocks.clear();
    TextInputPopOver* asked = prompt();
    ASSERT_TRUE(asked);
    core().closeProject();
    settle();
    // The old pointer belongs to the closed project, so it is dropped before another project is
    // opened.
    m_graph = nullptr;
    openDiagram(true);
    answer(asked, QStringLiteral("Renamed"));
    // The late answer must neither reach the old node nor leave anything behind in the new, still
    // empty project.
    EXPECT_TRUE(m_graph->nodes().isEmpty());
}

// ---- appending a node ---------------------------------------------------------------------------------

TEST_F(BlockMenuTest, AddNodeAfterAppendsTheChosenKindInTheLayerAsOneUndoStep)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    // Supplies the kinds that "Add Node After" lists, so it is set before the menu is built. The
    // action's data names the node type to create; its text is only what the person sees.
    diagram()->setMenuHandler([] {
        auto* menu = new QMenu;
        menu->addAction(QStringLiteral("Viewer node"))->setData(QByteArrayLiteral("krel.test.viewer_node"));
        return menu;
    });
    Block* block = diagramBlock(a);
    // The record, the step count and the node count are all taken after the lane is shown, so the
    // differences found later come from the append alone.
    const QByteArray before = viewerGraphRecord(m_graph);
    const int steps = undo()->size();
    const int count = m_graph->nodes().size();

    {
        BlockMenu menu(block, diagram());
        QAction* add = actionNamed(&menu, QStringLiteral("Add Node After"));
        ASSERT_TRUE(add && add->menu() && add->isEnabled());
        QAction* kind = actionNamed(add->menu(), QStringLiteral("Viewer node"));
        ASSERT_TRUE(kind);
        kind->trigger();
    }
    settle();
    ASSERT_EQ(m_graph->nodes().size(), count + 1);
    EXPECT_EQ(undo()->size(), steps + 1);
    // Following A's output 0 shows that the new node was connected behind A and not just put into
    // the graph.
    Node* added = a->nextNode(0);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->nodeType(), QByteArrayLiteral("krel.test.viewer_node"));
    EXPECT_EQ(added->layer(), layer);
    diagram()->scene()->timerFired();
    EXPECT_TRUE(diagram()->scene()->findBlockForNode(added));
    const QByteArray after = viewerGraphRecord(m_graph);

    // The canvas lays its lane out again after each step, making blocks
    // for the nodes that come back.
    for (int round = 0; round < 2; ++round) {
        // Two rounds, because a redo can look right and still leave a state that cannot be undone
        // again. Records are compared and not node pointers, as the node that was added may come
        // back as a different object.
        undo()->undo();
        settle();
        diagram()->scene()->timerFired();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), before)) << "undo " << round;
        undo()->redo();
        settle();
        diagram()->scene()->timerFired();
        EXPECT_TRUE(sameRecord(viewerGraphRecord(m_graph), after)) << "redo " << round;
    }
}

// ---- the menu on the canvas ---------------------------------------------------------------------------

TEST_F(BlockMenuTest, ContextMenuOnABlockOpensTheBlockMenuAndLeavesTheBlockUnlocked)
{
    openDiagram(true);
    Layer* layer = addLayer(QStringLiteral("L"), {QStringLiteral("A")});
    Node* a = nodeNamed(layer, QStringLiteral("A"));
    // This test uses the fixture's own scene and viewport, not the canvas from diagram(), because
    // the event has to travel through a viewer on screen.
    showLayers({layer});
    Block* block = m_scene->findBlockForNode(a);
    ASSERT_TRUE(block);
    const QPoint at = bodyPoint(a);

    QString title;
    QStringList items;
    // The menu opens in answer to the event sent further down, so the reply must be armed before
    // that. It copies the title and the items out, because the popup is not to be used once it has
    // closed.
    PopupMenuAnswer person;
    person.arm([&](QMenu* popup) {
        title = popup->title();
        items = texts(popup);
        popup->close();
    });
    // The cursor and the event name the same global point, so the result does not depend on which
    // of the two is read.
    QCursor::setPos(viewport()->mapToGlobal(at));
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport()->mapToGlobal(at));
    QApplication::sendEvent(viewport(), &event);
    settle();
    EXPECT_EQ(title, QStringLiteral("Block"));
    EXPECT_TRUE(items.contains(QStringLiteral("Render to Layer")));
    // The same block object must still stand for the node: opening and closing the menu without
    // choosing anything may not rebuild it or leave a port marked as hovered.
    EXPECT_EQ(m_scene->findBlockForNode(a), block);
    EXPECT_EQ(block->hoverPort(), nullptr);
}

} // namespace block_menu_test
} // namespace krel::test
