// Parameter groups, keyframe buttons and parameter menus on real nodes with
// tracks and connected ports, reached through their caches, driven as a
// person drives them.

#include "kernel/raster/raster.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/gui/application.h"
#include "studio/commands/graph_utils.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graph_inputs_node.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/keyframe_button.h"
#include "studio/parameter_views/parameter_connection_button.h"
#include "studio/parameter_views/parameter_menu_button.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/parameter_view_label.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/track.h"
#include "studio/plugins/menu_plugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/arrow_widget.h"
#include "studio/widgets/parameter_spin_box.h"
#include "support/log_capture.h"
#include "popup_menu_driver.h"
#include "widget_fixture.h"

#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>

namespace krel::test {
namespace parameter_rows_test {

// Shows the parameters of test nodes in groups, keyframe buttons and menus, drives these with
// clicks, drags and triggered entries, and checks the widgets together with the nodes' ports,
// tracks and undo count. The fixture builds a scene of three such nodes and a nested graph holding
// a fourth; the first node feeds the scene's output. Most rows and menus are opened on a node's
// cache, while a node used directly as the model gives a shorter form. A menu reflects the state
// at the time it is made, so tests set frame, tracks and links first and make a new menu after a
// change.
enum RowParameter : unsigned int { Speed = 2, Length = 3, Wide = 4, Fixed = 5, NoMenu = 6, Flag = 7 };

// A scene node with decimal parameters of every row shape, and an address
// without a view.
class RowNode : public SceneNode
{
public:
    RowNode() : SceneNode("krel.test.rows", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(Speed, QVariant(1.0), 0x82));
        // Length is the one decimal here that is given a unit. With the mask returned for it in
        // parameterData(), it is the parameter used to test the units menu and the suffix of the
        // views.
        auto* length = new DoubleParameter(Length, QVariant(2.0), 0x82);
        length->setUnit(Pixel);
        addParameter(length);
        addParameter(new DoubleParameter(Wide, QVariant(3.0), 0x82));
        addParameter(new DoubleParameter(Fixed, QVariant(4.0), 0x82));
        addParameter(new DoubleParameter(NoMenu, QVariant(5.0), 0x82));
        // A kind that has no view of its own: a flag of the brush type.
        addParameter(new BoolParameter(Flag, false, 0x82, 1, DataBrush));
    }
    // The row shapes come from these answers alone, since the decimals are otherwise built alike.
    // Any id or role without a special case goes to SceneNode, so names and the remaining roles
    // are the ordinary ones.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::UnitMaskRole && id == Length)
            return 255;
        if (role == Parameter::ViewFlagsRole && id == Wide)
            return 1;
        if (role == Parameter::ViewFlagsRole && id == NoMenu)
            return 2;
        if (role == Parameter::AnimatableRole && id == Fixed)
            return false;
        return SceneNode::parameterData(id, role);
    }
    // The cast is unchecked, so the id must be that of a decimal, Speed to NoMenu. Flag is a
    // BoolParameter and must not be asked for here.
    DoubleParameter* decimal(unsigned int id) const { return static_cast<DoubleParameter*>(parameter(id)); }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        // The result does not depend on the context: at each frame a single grey pixel is put on
        // output 0, which keeps the evaluations that the tests wait for short.
        Q_UNUSED(context)
        cache->setData(0, new Raster(1, 1, Gray8, Color()), true, 0);
    }
};

// A parameter-menu plug-in that notes what it was made with and when it
// goes. The registry keeps factories for the process, so the factory makes
// plug-ins only while a test has switched it on.
struct PluginProbe {
    // The factory reads this switch at the moment a menu is built. While it is false the factory
    // returns null and the other tests see no extra entry.
    bool active = false;
    void* cache = nullptr;
    void* parameter = nullptr;
    int made = 0;
    // Rises in the plug-in's constructor and falls in its destructor, so 0 means that no plug-in
    // is left, whereas made only grows until the record is reset.
    int alive = 0;
    int triggered = 0;
};

// One record serves the whole process, because the plug-ins are made by a registered factory that
// has no access to the fixture. A test resets it by assigning a new PluginProbe.
PluginProbe& probe()
{
    static PluginProbe p;
    return p;
}

class ProbePlugin : public MenuPlugin
{
public:
    ProbePlugin(void* cache, void* parameter) : MenuPlugin(cache, parameter)
    {
        ++probe().made;
        ++probe().alive;
        probe().cache = cache;
        probe().parameter = parameter;
        action.setText(QStringLiteral("Probe Entry"));
    }
    ~ProbePlugin() override { --probe().alive; }
    QAction* menuAction() override { return &action; }
    void actionTriggered() override { ++probe().triggered; }
    // The action is a member, so the pointer handed out by menuAction() is good only as long as
    // the plug-in lives.
    QAction action;
};

class ParameterRowsTest : public WidgetTest
{
protected:
    // The nodes are made first and inserted by openScene(). The inner graph is filled before that,
    // so it enters the scene complete with its node. A failed ASSERT here leaves the remaining
    // members null.
    void SetUp() override
    {
        WidgetTest::SetUp();
        node = new RowNode();
        other = new RowNode();
        third = new RowNode();
        inner = new Graph("krel.test.inner_graph", Node::GraphAttribute);
        inner->init();
        innerNode = new RowNode();
        inner->insertNode(innerNode);
        auto* outputs = new GraphOutputsNode();
        outputs->init();
        openScene({node, other, third, inner, outputs});
        Graph* graph = core().graph();
        ASSERT_NE(graph, nullptr);
        graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
        // The first node feeds the scene's result, and it is this node's cache whose frame
        // gotoFrame() waits for.
        graph->connectPorts(node->defaultOutputPort(), outputs->dataInputPorts().value(0));
        cache = cacheOf(node);
        ASSERT_NE(cache, nullptr);
        settleEvaluation();
    }

    void TearDown() override
    {
        // The active parameter for linking is kept outside the fixture. It is cleared before the
        // nodes go, so no later test starts with a link source from this scene; the linking test
        // expects none at its start.
        core::setParameterToLink(nullptr, 0);
        WidgetTest::TearDown();
    }

    // Like the fixture's graph, but a scene, so that the frame can move.
    void openScene(const QList<Node*>& nodes)
    {
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        auto* graph = new Graph("krel.test.widget_scene", Node::GraphAttribute | Node::SceneAttribute);
        graph->init();
        graph->setName(QStringLiteral("Main"));
        for (Node* n : nodes)
            graph->insertNode(n);
        auto* item = new NodeLibraryItem(graph, NodeLibraryItem::TypeId, QString());
        // After the item is added and opened for editing, the fixture and the tests reach the
        // scene through core().graph().
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        // Building the scene is not to count as an unsaved change.
        project->setModifiedSinceSave(false);
    }

    bool gotoFrame(double frame)
    {
        // Moving the frame starts work that ends later, so the wait needs both conditions: the
        // cache has arrived at this frame and nothing is being evaluated. The exact comparison of
        // doubles holds because the same number was passed in. After five seconds the result is
        // false, which callers assert on.
        core::controller()->gotoFrame(frame);
        const bool reached = spinUntil(
            [&] { return cache->frame() == frame && !core::controller()->isEvaluating(); }, 5000);
        settle();
        return reached;
    }

    ParameterViewGroup* group(AbstractParameterModel* model, const QList<unsigned int>& ids)
    {
        // The parameters are added before the group is shown and expanded, so a test starts with a
        // collapsed group unless it expands it itself.
        auto* g = new ParameterViewGroup(model, QStringLiteral("Rows"));
        for (unsigned int id : ids)
            g->addParameter(id);
        return show(g, QSize(420, 300));
    }

    QWidget* at(ParameterViewGroup* g, int row, int column)
    {
        // A collapsed group has no layout and a grid place may be empty. Both give null, so a
        // caller can assert on a missing widget instead of crashing.
        QLayoutItem* item = g->bodyLayout() ? g->bodyLayout()->itemAtPosition(row, column) : nullptr;
        return item ? item->widget() : nullptr;
    }

    // Column and span of a widget in the group's grid.
    QPair<int, int> placeOf(ParameterViewGroup* g, QWidget* w)
    {
        // The group must be expanded and the widget must be in its grid, since neither is checked.
        // A result of (3, 3) means that the widget covers columns 3, 4 and 5.
        const int index = g->bodyLayout()->indexOf(w);
        int row = 0, column = 0, rows = 0, columns = 0;
        g->bodyLayout()->getItemPosition(index, &row, &column, &rows, &columns);
        return {column, columns};
    }

    KeyframeButton* keyframeButton(unsigned int id)
    {
        ParameterViewGroup* g = group(cache, {id});
        g->expandGroup(false);
        auto* button = dynamic_cast<KeyframeButton*>(at(g, 0, 1));
        // An ASSERT needs a function that returns nothing, so a failure is only noted here and the
        // callers assert on the returned pointer.
        EXPECT_NE(button, nullptr);
        return button;
    }

    // Entries of a menu by text, submenus by their title.
    static QAction* entry(QMenu* menu, const QString& text)
    {
        // The first entry with exactly this text wins, and null means there is none. Tests use
        // that null to show that an entry is absent.
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    static QStringList texts(QMenu* menu)
    {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
        return out;
    }

    std::unique_ptr<QMenu> menuOf(AbstractParameterModel* model, unsigned int id)
    {
        // The button is kept in the fixture so that it outlives the returned menu's use. Each call
        // replaces it, so entries of an earlier menu should be triggered before the next call. The
        // menu itself belongs to the caller.
        menuButton = std::make_unique<ParameterMenuButton>(model, id);
        return std::unique_ptr<QMenu>(menuButton->createMenu());
    }

    // These are plain pointers and the fixture does not delete what they point to. A test that
    // removes a node from the graph has to clear the matching pointer itself.
    RowNode* node = nullptr;
    RowNode* other = nullptr;
    RowNode* third = nullptr;
    Graph* inner = nullptr;
    RowNode* innerNode = nullptr;
    NodeCache* cache = nullptr;
    std::unique_ptr<ParameterMenuButton> menuButton;
};

TEST_F(ParameterRowsTest, AGroupFilledWhileCollapsedHasNoRowsUntilItsTitleIsClicked)
{
    ParameterViewGroup* g = group(cache, {Speed, Length});
    EXPECT_FALSE(g->isExpanded());
    // While collapsed the group remembers the ids only; there is no grid and there are no row
    // widgets.
    EXPECT_EQ(g->bodyLayout(), nullptr);
    EXPECT_TRUE(g->findChildren<ParameterView*>().isEmpty());
    EXPECT_TRUE(g->findChildren<ParameterViewLabel*>().isEmpty());
    EXPECT_EQ(g->groupTitle(), QStringLiteral("Rows"));
    EXPECT_EQ(g->parameterIds(), (QVector<unsigned int>{Speed, Length}));

    click(g->titleBar());
    ASSERT_TRUE(g->isExpanded());
    EXPECT_TRUE(g->titleBar()->isOpen());
    // A full row has the label in column 0, the keyframe button in 1, the menu button in 2 and the
    // view from 3 on. With no port connected the view spans three columns, 3 to 5, including the
    // two that connection buttons would use.
    for (int row = 0; row < 2; ++row) {
        auto* label = qobject_cast<ParameterViewLabel*>(at(g, row, 0));
        ASSERT_NE(label, nullptr) << row;
        EXPECT_NE(dynamic_cast<KeyframeButton*>(at(g, row, 1)), nullptr);
        EXPECT_NE(qobject_cast<ParameterMenuButton*>(at(g, row, 2)), nullptr);
        auto* view = qobject_cast<ParameterView*>(at(g, row, 3));
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->id(), row == 0 ? Speed : Length);
        EXPECT_EQ(placeOf(g, view), qMakePair(3, 3));
    }
    QLabel* name = at(g, 0, 0)->findChild<QLabel*>();
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), node->parameterData(Speed, Parameter::NameRole).toString());

    // The guarded pointers must be taken before the second click: they turn null when their widget
    // is deleted, which is how the collapse is checked.
    QPointer<ParameterView> view = qobject_cast<ParameterView*>(at(g, 0, 3));
    QPointer<QWidget> keyframe = at(g, 0, 1);
    click(g->titleBar());
    EXPECT_FALSE(g->isExpanded());
    EXPECT_EQ(g->bodyLayout(), nullptr);
    EXPECT_TRUE(view.isNull()) << "collapsing deletes the views, which leave the model";
    EXPECT_TRUE(keyframe.isNull());
    // Nothing that listened is left behind: the cache's events reach no row.
    cache->dispatchEvent(ParameterMetadataChanged, node->parameter(Speed), nullptr);
    cache->dispatchEvent(CacheClean, nullptr, nullptr);

    // Parameters added while collapsed join at the next expansion.
    g->addParameter(Fixed);
    g->expandGroup(false);
    EXPECT_NE(qobject_cast<ParameterView*>(at(g, 2, 3)), nullptr);
}

TEST_F(ParameterRowsTest, RowShapesFollowTheViewFlagsAndAnimation)
{
    // Wide becomes row 0, Fixed row 1 and NoMenu row 2. Wide has no label, so three parameters
    // give two labels.
    ParameterViewGroup* g = group(cache, {Wide, Fixed, NoMenu});
    g->expandGroup(false);
    auto* wide = qobject_cast<ParameterView*>(at(g, 0, 0));
    ASSERT_NE(wide, nullptr) << "flags 1: the view alone spans the row";
    EXPECT_EQ(placeOf(g, wide), qMakePair(0, 6));
    EXPECT_EQ(g->findChildren<ParameterViewLabel*>().size(), 2);

    // A parameter that cannot be animated still gets a plain widget in column 1, so the menu
    // button stays in column 2 and the rows line up.
    QWidget* placeholder = at(g, 1, 1);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(dynamic_cast<KeyframeButton*>(placeholder), nullptr);
    EXPECT_EQ(placeholder->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    EXPECT_NE(qobject_cast<ParameterMenuButton*>(at(g, 1, 2)), nullptr);

    EXPECT_NE(dynamic_cast<KeyframeButton*>(at(g, 2, 1)), nullptr);
    QWidget* noMenu = at(g, 2, 2);
    ASSERT_NE(noMenu, nullptr);
    EXPECT_EQ(qobject_cast<ParameterMenuButton*>(noMenu), nullptr) << "flags 2: no menu button";
    EXPECT_TRUE(g->findChildren<ParameterConnectionButton*>().isEmpty());
}

TEST_F(ParameterRowsTest, ConnectedPortsPutConnectionButtonsBesideANarrowerView)
{
    Graph* graph = core().graph();
    // Both ends are exposed before they are connected, and the asserts below confirm that the
    // ports exist and are joined before any row is built.
    for (RowNode* n : {node, other, third})
        n->exposeParameter(Speed);
    // The chain runs from other through node to third, so Speed of node is connected on both
    // sides. Length is joined on its input side only.
    graph->connectParameters(other, other->parameter(Speed), node, node->parameter(Speed));
    graph->connectParameters(node, node->parameter(Speed), third, third->parameter(Speed));
    ASSERT_TRUE(node->parameterPort(Speed, InputDirection)->isConnected());
    ASSERT_TRUE(node->parameterPort(Speed, OutputDirection)->isConnected());
    other->exposeParameter(Length);
    node->exposeParameter(Length);
    graph->connectParameters(other, other->parameter(Length), node, node->parameter(Length));
    ASSERT_TRUE(node->parameterPort(Length, InputDirection)->isConnected());

    ParameterViewGroup* g = group(cache, {Speed, Length});
    g->expandGroup(false);
    auto* input = qobject_cast<ParameterConnectionButton*>(at(g, 0, 3));
    ASSERT_NE(input, nullptr) << "the input button stands left of the view";
    auto* view = qobject_cast<ParameterView*>(at(g, 0, 4));
    ASSERT_NE(view, nullptr);
    // With both buttons present the view is left with column 4 alone: input button in 3, view in
    // 4, output button in 5.
    EXPECT_EQ(placeOf(g, view), qMakePair(4, 1));
    auto* output = qobject_cast<ParameterConnectionButton*>(at(g, 0, 5));
    ASSERT_NE(output, nullptr) << "the output button right of it";

    // Only the input: the view takes the last two columns.
    auto* lengthView = qobject_cast<ParameterView*>(at(g, 1, 4));
    ASSERT_NE(lengthView, nullptr);
    EXPECT_EQ(placeOf(g, lengthView), qMakePair(4, 2));

    // The node itself is no cache: no connection buttons, no keyframe buttons.
    ParameterViewGroup* plain = group(node, {Speed});
    plain->expandGroup(false);
    EXPECT_TRUE(plain->findChildren<ParameterConnectionButton*>().isEmpty());
    // Speed is still connected on both sides, yet the view starts at column 3 again because no
    // button takes that place.
    EXPECT_NE(qobject_cast<ParameterView*>(at(plain, 0, 3)), nullptr);
}

TEST_F(ParameterRowsTest, UnknownParametersAndParametersWithoutViewGetNoRow)
{
    ParameterViewGroup* g = group(cache, {Speed});
    {
        LogCapture log;
        // An unknown id and a null pointer go through different overloads. Each logs the message
        // once and adds nothing, so the list of ids stays as it was.
        g->addParameter(77u);
        g->addParameter(static_cast<Parameter*>(nullptr));
        EXPECT_EQ(log.messages().count(QStringLiteral("Parameter does not exist.")), 2);
    }
    EXPECT_EQ(g->parameterIds(), QVector<unsigned int>{Speed});

    g->addParameter(Flag);
    g->addParameter(Length);
    g->expandGroup(false);
    // The flag has no view: no label or buttons of its own, and the next
    // row keeps a grid row of its own.
    EXPECT_EQ(g->findChildren<ParameterViewLabel*>().size(), 2);
    EXPECT_EQ(g->findChildren<ParameterMenuButton*>().size(), 2);
    auto* second = qobject_cast<ParameterView*>(at(g, 1, 3));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->id(), Length);
    // Two rows of four widgets, label, keyframe button, menu button and view, make eight; the flag
    // between them adds none.
    EXPECT_EQ(g->bodyLayout()->count(), 8);
}

TEST_F(ParameterRowsTest, AMiddlePressOnTheTitleDoesNothingAndExpandingTwiceChangesNothing)
{
    ParameterViewGroup* g = group(cache, {Speed});
    QSignalSpy toggled(g->titleBar(), &ParameterViewGroupTitle::toggled);
    // A full press and release with the middle button is sent, so neither half of a click may
    // toggle the group.
    press(g->titleBar(), Qt::NoModifier, Qt::MiddleButton);
    release(Qt::MiddleButton);
    EXPECT_FALSE(g->isExpanded());
    EXPECT_TRUE(toggled.isEmpty());

    g->expandGroup(false);
    EXPECT_TRUE(toggled.isEmpty()) << "expanding sets the title without a signal";
    // If the second call rebuilt the rows, this pointer would be null or differ from the widget
    // now in the grid.
    QPointer<QWidget> view = at(g, 0, 3);
    g->expandGroup();
    EXPECT_EQ(at(g, 0, 3), view.data()) << "the rows are not rebuilt";
    g->contractGroup(false);
    EXPECT_FALSE(g->titleBar()->isOpen());
    EXPECT_TRUE(toggled.isEmpty());
}

TEST_F(ParameterRowsTest, TheGroupPaintsARoundedBorderInItsOutlineColour)
{
    ParameterViewGroup* g = group(cache, {Speed});
    EXPECT_EQ(g->backgroundColor(), applicationSetting("krel.settings.ui.color.window_background").value<QColor>());
    // Being expanded by default is a separate property: group() returns this same kind of group
    // collapsed, and it still answers true.
    EXPECT_TRUE(g->isDefaultExpanded());
    g->setBackgroundColor(QColor(255, 0, 0));
    const QImage image = g->grab().toImage();
    // The middle of the top edge lies on the border, while (0, 0) lies outside the curve of the
    // corner, so the first must be red and the second must not.
    EXPECT_EQ(image.pixelColor(g->width() / 2, 0), QColor(255, 0, 0));
    EXPECT_NE(image.pixelColor(0, 0), QColor(255, 0, 0)) << "the corners are rounded";
}

TEST_F(ParameterRowsTest, TheKeyframeButtonFollowsTheTrackAndTheFrame)
{
    KeyframeButton* button = keyframeButton(Speed);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->fillColor(), QColor(Qt::transparent));
    EXPECT_EQ(button->sizeHint(), QSize(18, 18));
    ASSERT_TRUE(gotoFrame(10));
    // The undo count is taken after the frame has moved, so the difference checked below belongs
    // to the click alone.
    const int undo = undoSize();

    click(button);
    Track* track = node->parameterTrack(Speed);
    ASSERT_NE(track, nullptr);
    EXPECT_TRUE(track->frameHasKey(10));
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));
    // The pixel is next to the centre of the 18 x 18 button, so it shows the fill and not the
    // outline.
    EXPECT_EQ(button->grab().toImage().pixelColor(8, 9), QColor(Qt::green)) << "inside the ring";
    EXPECT_EQ(undoSize(), undo + 1) << "the key is one undo record";

    ASSERT_TRUE(gotoFrame(4));
    // There is a track but no key at frame 4, hence yellow. Green needs a key at the current frame
    // whose value the parameter still has, and no track at all gives transparent.
    EXPECT_EQ(button->fillColor(), QColor(Qt::yellow));
    ASSERT_TRUE(gotoFrame(10));
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));

    // A drag of the value away from the key.
    ParameterViewGroup* g = qobject_cast<ParameterViewGroup*>(button->parentWidget()->parentWidget());
    // The grid's parent lies between the button and the group, so the group is two steps up. The
    // test stops here if that nesting changes.
    ASSERT_NE(g, nullptr);
    auto* view = qobject_cast<DoubleParameterView*>(at(g, 0, 3));
    ASSERT_NE(view, nullptr);
    press(lineEditOf(view->field()));
    moveBy(QPoint(6, 0));
    release();
    settleEvaluation();
    // The key at frame 10 holds 1.0. The drag has to move the value off it, or the orange fill
    // checked next would prove nothing.
    ASSERT_NE(node->parameterValue(Speed).toDouble(), 1.0);
    EXPECT_EQ(button->fillColor(), QColor(255, 121, 0));
    click(button);
    EXPECT_EQ(button->fillColor(), QColor(Qt::green)) << "a click updates the key";
}

TEST_F(ParameterRowsTest, AKeyedNodeDeletedUnderItsRowLeavesTheKeyframeButtonInert)
{
    // The parameter editor deletes its rows later than the graph deletes
    // the node they show, and the node deletes its tracks with it.
    NodeCache* otherCache = cacheOf(other);
    // The row shows other, so the node that feeds the scene's output survives the deletion and
    // evaluation goes on.
    ASSERT_NE(otherCache, nullptr);
    ParameterViewGroup* rows = group(otherCache, {Speed});
    rows->expandGroup(false);
    auto* button = dynamic_cast<KeyframeButton*>(at(rows, 0, 1));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gotoFrame(10));
    click(button);
    ASSERT_NE(other->parameterTrack(Speed), nullptr);
    // The button keeps a pointer to the track, so it must let go of it when the node takes the
    // track away.
    ASSERT_EQ(button->track(), other->parameterTrack(Speed));

    GraphUtils::deleteNodes({other});
    // The node is gone, and the fixture's pointer is cleared so that nothing can use it
    // afterwards.
    other = nullptr;
    settleEvaluation();
    EXPECT_EQ(button->track(), nullptr);
    EXPECT_EQ(button->fillColor(), QColor(Qt::transparent));
    click(button);
    EXPECT_EQ(button->track(), nullptr) << "a click on the row of a deleted node makes no track";

    // Deleting the row lets go of nothing that is gone.
    delete rows;
}

TEST_F(ParameterRowsTest, ControlShiftClickRemovesTheTrackAndControlAloneDoesNothing)
{
    KeyframeButton* button = keyframeButton(Speed);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gotoFrame(10));
    click(button);
    ASSERT_NE(node->parameterTrack(Speed), nullptr);

    // Control alone must neither add nor remove anything. The key at the current frame is left in
    // place, so the fill stays green.
    press(button, Qt::ControlModifier);
    release();
    EXPECT_NE(node->parameterTrack(Speed), nullptr);
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));

    // A track of another parameter of the same node leaves the button be.
    Track* lengthTrack = node->createParameterTrack(Length);
    ASSERT_NE(lengthTrack, nullptr);
    lengthTrack->insertKeyAtFrame(QVariant(9.0), 3, SplinePoint::Curve);
    node->destroyParameterTrack(Length);
    // Creating and destroying the track of Length notifies from the same node. The button must
    // compare the parameter too, or it would drop the track of Speed here.
    EXPECT_EQ(button->track(), node->parameterTrack(Speed));
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));

    press(button, Qt::ControlModifier | Qt::ShiftModifier);
    release();
    EXPECT_EQ(node->parameterTrack(Speed), nullptr);
    EXPECT_EQ(button->track(), nullptr);
    EXPECT_EQ(button->fillColor(), QColor(Qt::transparent));

    // Hovering rings the button in the highlight colour.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(button->outlineColor(),
              applicationSetting("krel.settings.ui.color.parameter.menu.highlight").value<QColor>());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(button->outlineColor(),
              applicationSetting("krel.settings.ui.color.parameter.menu.default").value<QColor>());
}

TEST_F(ParameterRowsTest, TheMenuNavigatesBetweenKeysOfAnyChannel)
{
    // The keys get the values 1, 11 and 21 at frames 0, 10 and 20, so the middle one has a
    // neighbour on both sides.
    Track* track = node->createParameterTrack(Speed);
    ASSERT_NE(track, nullptr);
    for (double frame : {0.0, 10.0, 20.0})
        track->insertKeyAtFrame(QVariant(frame + 1.0), frame, SplinePoint::Curve);
    ASSERT_TRUE(gotoFrame(10));

    std::unique_ptr<QMenu> menu = menuOf(cache, Speed);
    // The same place in the menu offers an update on a key and an addition off a key, so one of
    // the two texts must be absent each time.
    ASSERT_NE(entry(menu.get(), translate(17)), nullptr) << "on a key: the update entry";
    EXPECT_EQ(entry(menu.get(), translate(16)), nullptr);
    EXPECT_TRUE(entry(menu.get(), translate(18))->isEnabled());
    EXPECT_TRUE(entry(menu.get(), translate(19))->isEnabled());
    QAction* previous = entry(menu.get(), QStringLiteral("Previous Keyframe"));
    QAction* next = entry(menu.get(), QStringLiteral("Next Keyframe"));
    ASSERT_TRUE(previous && next);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    QSignalSpy frames(core::controller(), &CacheController::frameChanged);
    previous->trigger();
    ASSERT_EQ(frames.count(), 1);
    EXPECT_EQ(frames.at(0).at(0).toDouble(), 0.0);
    // The menu was made at frame 10 and is still in use, without a wait for the jump to 0. Next
    // therefore leads to 20, the key after 10, and not to 10, the key after 0.
    next->trigger();
    EXPECT_EQ(frames.last().at(0).toDouble(), 20.0);

    ASSERT_TRUE(gotoFrame(20));
    menu = menuOf(cache, Speed);
    // Frame 20 holds the last key, so there is nothing to go on to, only back.
    EXPECT_FALSE(entry(menu.get(), QStringLiteral("Next Keyframe"))->isEnabled());
    EXPECT_TRUE(entry(menu.get(), QStringLiteral("Previous Keyframe"))->isEnabled());

    ASSERT_TRUE(gotoFrame(5));
    menu = menuOf(cache, Speed);
    ASSERT_NE(entry(menu.get(), translate(16)), nullptr) << "off a key: the add entry";
    EXPECT_EQ(entry(menu.get(), translate(17)), nullptr);
    // Frame 5 lies between two keys and has none of its own, so there is nothing to remove yet.
    EXPECT_FALSE(entry(menu.get(), translate(18))->isEnabled());
    entry(menu.get(), translate(16))->trigger();
    EXPECT_TRUE(track->frameHasKey(5));
    // The menu at hand was made before the key existed and has its remove entry disabled, so a new
    // one is needed.
    menu = menuOf(cache, Speed);
    entry(menu.get(), translate(18))->trigger();
    EXPECT_FALSE(track->frameHasKey(5));
    EXPECT_TRUE(track->frameHasKey(10));
    // Three keys are left at this point. The entry takes the whole track with them, where removing
    // single keys leaves the track in place.
    entry(menu.get(), translate(19))->trigger();
    EXPECT_EQ(node->parameterTrack(Speed), nullptr);
}

TEST_F(ParameterRowsTest, TheKeyframeTextsAreTheProgramsOwn)
{
    // The other tests find menu entries through these numbers and would pass with any wording. The
    // actual words are pinned here.
    EXPECT_EQ(translate(11), QStringLiteral("Locked"));
    EXPECT_EQ(translate(16), QStringLiteral("Add Keyframe"));
    EXPECT_EQ(translate(17), QStringLiteral("Update Keyframe"));
    EXPECT_EQ(translate(18), QStringLiteral("Remove Keyframe"));
    EXPECT_EQ(translate(19), QStringLiteral("Remove All Keyframes"));
    EXPECT_FALSE(createIcon("krel.core.lock_icon", QSize(16, 16)).isNull());
}

// The layer's rows take their names from the numbered texts: each number
// must name what the layer shows there.
TEST_F(ParameterRowsTest, LayerRowsAreNamedByTheirCommonTexts)
{
    // This layer is not inserted in a graph, so the test owns it. Its parameters are asked for
    // only after init().
    std::unique_ptr<Layer> layer(Layer::create());
    layer->init();
    const std::pair<unsigned int, const char*> rows[] = {
        {Layer::PositionParameter, "Position"}, {Layer::ScaleParameter, "Scale"},
        {Layer::RotationParameter, "Angle"},    {Layer::AnchorParameter, "Anchor"},
        {Layer::OpacityParameter, "Opacity"},   {Layer::VisibilityParameter, "Visible"},
        {Layer::LockedParameter, "Locked"},     {Layer::ParentParameter, "Parent"}};
    for (const auto& row : rows)
        EXPECT_EQ(layer->parameterData(row.first, Parameter::NameRole).toString(), QString::fromLatin1(row.second))
            << row.first;
}

TEST_F(ParameterRowsTest, TheLockEntryGoesThroughTheModelToEveryView)
{
    auto* view = show(new DoubleParameterView(cache, node->decimal(Speed), 0, 0));
    Q_UNUSED(view)
    std::unique_ptr<QMenu> menu = menuOf(cache, Speed);
    // The entry is triggered on a menu made apart from the view. The view can learn of the lock
    // only through the cache they share as model.
    QAction* lock = entry(menu.get(), translate(11));
    ASSERT_NE(lock, nullptr);
    EXPECT_TRUE(lock->isCheckable());
    EXPECT_FALSE(lock->isChecked());
    lock->trigger();
    EXPECT_TRUE(node->parameter(Speed)->isLocked());
    EXPECT_TRUE(view->isLocked());
    menu = menuOf(cache, Speed);
    // The tick is set when a menu is made, so the state is read from a second menu.
    EXPECT_TRUE(entry(menu.get(), translate(11))->isChecked());
}

TEST_F(ParameterRowsTest, ALengthListsItsUnitsAndAModelThatIsNoCacheShowsTheShortMenu)
{
    std::unique_ptr<QMenu> menu = menuOf(cache, Length);
    QAction* unitsEntry = entry(menu.get(), QStringLiteral("Units"));
    ASSERT_NE(unitsEntry, nullptr);
    ASSERT_NE(unitsEntry->menu(), nullptr);
    // The mask 255 has eight bits set and the list has eight units. Speed, which has no such mask,
    // gets no Units entry below.
    EXPECT_EQ(texts(unitsEntry->menu()), (QStringList{"Pixel", "Inch", "Centimeter", "Feet", "Yard", "Millimeter",
                                                     "Meter", "Point"}));
    for (QAction* a : unitsEntry->menu()->actions())
        EXPECT_EQ(a->isChecked(), a->text() == QStringLiteral("Pixel")) << a->text().toStdString();

    menu = menuOf(cache, Speed);
    EXPECT_EQ(entry(menu.get(), QStringLiteral("Units")), nullptr);

    menu = menuOf(node, Length);
    // Keyframe, link and plug-in entries are missing here: the first two kinds need a cache, and
    // no plug-in is switched on. Separators are left out by texts().
    EXPECT_EQ(texts(menu.get()), (QStringList{translate(11), "Units", "Help"}));
    entry(menu.get(), QStringLiteral("Help"))->trigger();
}

TEST_F(ParameterRowsTest, ChoosingAUnitInTheOpenMenuChangesEveryView)
{
    auto* first = show(new DoubleParameterView(cache, node->decimal(Length), 0, 0));
    auto* second = show(new DoubleParameterView(cache, node->decimal(Length), 0, 0));
    auto* button = show(new ParameterMenuButton(cache, Length), QSize(20, 20));
    // The menu runs modally; a person opens "Units" and clicks "Inch".
    PopupMenuDriver driver;
    // The driver must be armed before the click, because the click returns only after the menu has
    // closed.
    driver.arm({QStringLiteral("Units"), QStringLiteral("Inch")});
    click(button);
    ASSERT_TRUE(driver.finished);
    // The first list seen is the main menu and the second is Units. The size is asserted before
    // the second is read by index.
    ASSERT_EQ(driver.seen.size(), 2) << "the units menu was not reached";
    ASSERT_TRUE(driver.seen[1].contains(QStringLiteral("Inch")));
    EXPECT_EQ(node->decimal(Length)->unit(), Inch);
    // Neither view was touched by the click; both take the new suffix from the change to the
    // shared parameter.
    EXPECT_EQ(first->field()->suffix(), QStringLiteral(" in"));
    EXPECT_EQ(second->field()->suffix(), QStringLiteral(" in"));
}

TEST_F(ParameterRowsTest, LinkingWaitsForAnActiveParameterThenLinksTheTwo)
{
    std::unique_ptr<QMenu> menu = menuOf(cache, Speed);
    // No parameter is active yet, so there is nothing to link with and both entries are disabled.
    EXPECT_FALSE(entry(menu.get(), QStringLiteral("Link Input"))->isEnabled());
    EXPECT_FALSE(entry(menu.get(), QStringLiteral("Link Output"))->isEnabled());
    EXPECT_NE(entry(menu.get(), QStringLiteral("Expose")), nullptr);

    std::unique_ptr<QMenu> otherMenu = menuOf(cacheOf(other), Speed);
    entry(otherMenu.get(), QStringLiteral("Make Active Parameter"))->trigger();
    // Making a parameter active does not alter a menu that already exists, so the menu for node is
    // made again to see the entry enabled.
    menu = menuOf(cache, Speed);
    ASSERT_TRUE(entry(menu.get(), QStringLiteral("Link Input"))->isEnabled());
    entry(menu.get(), QStringLiteral("Link Input"))->trigger();
    Port* input = node->parameterPort(Speed, InputDirection);
    // Speed was not exposed before, as the Expose entry showed. Linking creates the port itself,
    // with the active parameter as the source.
    ASSERT_NE(input, nullptr);
    ASSERT_TRUE(input->isConnected());
    EXPECT_EQ(input->firstConnection()->node(), other);

    // The other way round a third node: back to the first would close a loop.
    otherMenu = menuOf(cacheOf(third), Speed);
    entry(otherMenu.get(), QStringLiteral("Make Active Parameter"))->trigger();
    // Link Output runs the other way: the active parameter, Speed of third, receives the value of
    // Length.
    menu = menuOf(cache, Length);
    entry(menu.get(), QStringLiteral("Link Output"))->trigger();
    Port* output = node->parameterPort(Length, OutputDirection);
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(output->isConnected());
    EXPECT_EQ(output->firstConnection()->node(), third);

    // Connected ports bring their own entries.
    menu = menuOf(cache, Speed);
    EXPECT_NE(entry(menu.get(), QStringLiteral("Conceal")), nullptr);
    EXPECT_NE(entry(menu.get(), QStringLiteral("Go to Input")), nullptr);
    menu = menuOf(cache, Length);
    QAction* outputs = entry(menu.get(), QStringLiteral("Outputs"));
    ASSERT_TRUE(outputs && outputs->menu());
    EXPECT_EQ(texts(outputs->menu()),
              QStringList{third->name() + "/" + third->parameterData(Speed, Parameter::NameRole).toString()});

    // The selection moves a moment later, once the menu has gone.
    core::selection()->clearSelection();
    // The call only starts a short timer. The selection is still empty right after it and arrives
    // while the test waits.
    menuButton->gotoOutput(outputs->menu()->actions().value(0));
    EXPECT_TRUE(core::selection()->currentNodeSelection().isEmpty());
    EXPECT_TRUE(spinUntil([&] { return core::selection()->currentNodeSelection() == QList<Node*>{third}; }, 2000));
    core::selection()->clearSelection();
    QAction beyond;
    // The data of an entry is the index of its connection. Length has one connection, so 0 is
    // valid and 1 is just past the end.
    beyond.setData(1);
    menuButton->gotoOutput(&beyond);
    // The selection would move 10 ms later.
    ASSERT_TRUE(spinPastTimer(10));
    EXPECT_TRUE(core::selection()->currentNodeSelection().isEmpty()) << "an index beyond the connections does nothing";
    menu = menuOf(cache, Speed);
    entry(menu.get(), QStringLiteral("Go to Input"))->trigger();
    EXPECT_TRUE(spinUntil([&] { return core::selection()->currentNodeSelection() == QList<Node*>{other}; }, 2000));

    // A button gone before the moment has passed selects nothing and reads
    // nothing it held (the address checker watches).
    core::selection()->clearSelection();
    // The button is made by hand so that it can be deleted between gotoInput() and the timer. Its
    // pending step must end with it.
    auto* doomed = new ParameterMenuButton(cache, Speed);
    doomed->gotoInput();
    delete doomed;
    ASSERT_TRUE(spinPastTimer(10));
    EXPECT_TRUE(core::selection()->currentNodeSelection().isEmpty());
}

TEST_F(ParameterRowsTest, ExposeInParentUsesTheGraphThatHoldsTheNode)
{
    NodeCache* innerCache = cacheOf(innerNode);
    ASSERT_NE(innerCache, nullptr);
    ASSERT_NE(core().graph(), inner) << "another graph is active";
    // The node count of the active graph is noted first, to show later that the new node went into
    // the inner graph.
    const int mainCount = core().graph()->nodes().size();
    std::unique_ptr<QMenu> menu = menuOf(innerCache, Speed);
    entry(menu.get(), QStringLiteral("Expose in Parent"))->trigger();

    Node* inputs = nullptr;
    for (Node* n : inner->nodes())
        if (n->nodeType() == GraphInputsNode::IdType)
            inputs = n;
    // The fixture put no inputs node in the inner graph, so the one found here was created by the
    // entry.
    ASSERT_NE(inputs, nullptr);
    EXPECT_EQ(core().graph()->nodes().size(), mainCount) << "the active graph is left alone";
    EXPECT_TRUE(inputs->variable("krel.diagram.node.showParams").toBool());
    ASSERT_EQ(inner->userParameterCount(), 1);
    const unsigned int newId = inner->userParameterAtIndex(0)->id();
    EXPECT_GE(newId, 1000u);
    // The new parameter belongs to the inner graph and takes over the displayed name of the one it
    // exposes.
    EXPECT_EQ(inner->parameterData(newId, Parameter::NameRole), innerNode->parameterData(Speed, Parameter::NameRole));
    Port* input = innerNode->parameterPort(Speed, InputDirection);
    ASSERT_TRUE(input && input->isConnected());
    EXPECT_EQ(input->firstConnection()->node(), inputs);
    // The port id is the parameter's id moved up by a fixed shift: an id of 1000 would give port
    // 1000 + ParameterShift.
    EXPECT_EQ(input->firstConnection()->id(), newId + GraphInputsNode::ParameterShift);

    // A second exposure reuses the inputs node.
    menu = menuOf(innerCache, Length);
    entry(menu.get(), QStringLiteral("Expose in Parent"))->trigger();
    int count = 0;
    // Each comparison adds 1 or 0, so the loop counts the inputs nodes.
    for (Node* n : inner->nodes())
        count += n->nodeType() == GraphInputsNode::IdType;
    EXPECT_EQ(count, 1);
}

} // namespace parameter_rows_test
} // namespace krel::test

namespace krel::test {
namespace parameter_rows_test {

TEST_F(ParameterRowsTest, PlugInEntriesComeBeforeHelpAndLiveAsLongAsTheMenu)
{
    // A registered factory stays for the life of the process. If the test is run again in one
    // process, a second registration would make two plug-ins for each menu and break the count of
    // one.
    static bool registered = false;
    if (!registered) {
        registered = true;
        PluginFactory::installed()->registerPluginParameterMenu([](void* c, void* p) -> MenuPlugin* {
            return probe().active ? new ProbePlugin(c, p) : nullptr;
        });
    }
    probe() = PluginProbe();
    probe().active = true;
    std::unique_ptr<QMenu> menu = menuOf(cache, Speed);
    // The switch is on only while the menu is made. The plug-in that already exists goes on
    // working.
    probe().active = false;
    EXPECT_EQ(probe().made, 1);
    EXPECT_EQ(probe().cache, static_cast<void*>(cache));
    EXPECT_EQ(probe().parameter, static_cast<void*>(node->parameter(Speed)));
    const QStringList shown = texts(menu.get());
    ASSERT_GE(shown.size(), 2);
    // Only the last two entries are compared, since what comes before them depends on the state of
    // the parameter.
    EXPECT_EQ(shown.mid(shown.size() - 2), (QStringList{"Probe Entry", "Help"}));
    entry(menu.get(), QStringLiteral("Probe Entry"))->trigger();
    EXPECT_EQ(probe().triggered, 1);
    EXPECT_EQ(probe().alive, 1);
    // The menu goes first and the plug-ins after it, so the menu does not outlive the actions it
    // shows. createMenu() was called directly here, so the test releases the plug-ins itself.
    menu.reset();
    menuButton->releaseMenuPlugins();
    EXPECT_EQ(probe().alive, 0);

    // Opened and closed by a person: the plug-ins go with the menu.
    auto* button = show(new ParameterMenuButton(node, Speed), QSize(20, 20));
    probe().active = true;
    PopupMenuDriver driver;
    // With an empty path the driver chooses nothing and only lets the menu open and close. The
    // click must still release the plug-ins on its own, without the explicit call used above.
    driver.arm({});
    click(button);
    probe().active = false;
    ASSERT_TRUE(driver.finished);
    EXPECT_TRUE(driver.seen.value(0).contains(QStringLiteral("Probe Entry")));
    EXPECT_EQ(probe().parameter, static_cast<void*>(node->parameter(Speed)));
    EXPECT_EQ(probe().cache, nullptr) << "a model that is no cache hands none";
    EXPECT_EQ(probe().alive, 0);
}

} // namespace parameter_rows_test
} // namespace krel::test
