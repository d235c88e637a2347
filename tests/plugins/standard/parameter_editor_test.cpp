// The parameter editor and its node mode, driven as a user drives them:
// selecting nodes, moving along the chain with the tool bar, and changes
// to the shown node rebuilding the sheet once per burst.

#include "parameter_editor_fixture.h"

#include "plugins/standard/panels/palette_editor_mode.h"

#include "plugins/standard/panels/abstract_editor_mode.h"
#include "studio/core/core.h"

#include "studio/core/message.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/selection_manager.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_connection_button.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/widgets/krel_scroll_area.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/palette_item.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QElapsedTimer>
#include <QVBoxLayout>

#include <memory>

namespace krel::test {
using namespace krel::standard;
namespace parameter_editor_test {

class ParameterEditorTest : public ParameterEditorFixture
{
protected:
    void SetUp() override
    {
        ParameterEditorFixture::SetUp();
        openNodes({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
        a = nodes[0];
        b = nodes[1];
        c = nodes[2];
        d = nodes[3];
        ASSERT_TRUE(link(a, b));
        ASSERT_TRUE(link(b, c));
    }
    Node* a = nullptr;
    Node* b = nullptr;
    Node* c = nullptr;
    Node* d = nullptr;
};

TEST_F(ParameterEditorTest, ANodeModeIsReusedForNodesAndReplacedForAMaterialItem)
{
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    EXPECT_TRUE(editor->panelKeyPress(&key)) << "with no mode every key is taken";
    EXPECT_TRUE(editor->panelKeyRelease(&key));

    select(a);
    ASSERT_TRUE(shows(a));
    QPointer<NodeEditorMode> first = nodeMode();
    EXPECT_FALSE(editor->panelKeyPress(&key)) << "the node mode takes no keys";
    select(b);
    ASSERT_TRUE(shows(b));
    EXPECT_EQ(nodeMode(), first.data());

    auto* material = new MaterialItem(Material(), QStringLiteral("Red"));
    Library* library = Project::current()->library();
    library->addItem(material, library->rootFolder());
    ASSERT_TRUE(editor->editLibraryItem(material));
    ASSERT_NE(editor->currentMode(), nullptr);
    EXPECT_EQ(editor->currentMode()->modeType(), MaterialEditorMode::IdType);
    settle();
    EXPECT_TRUE(first.isNull()) << "the replaced node mode is deleted";

    // A palette enters the history and is shown in a palette mode.
    auto* palette = new PaletteItem(QStringLiteral("Colours"));
    library->addItem(palette, library->rootFolder());
    const int history = editor->addressHistory().size();
    EXPECT_TRUE(editor->editLibraryItem(palette));
    ASSERT_NE(editor->currentMode(), nullptr);
    EXPECT_EQ(editor->currentMode()->modeType(), PaletteEditorMode::IdType);
    EXPECT_EQ(editor->addressHistory().size(), history + 1);
    AbstractEditorMode* shown = editor->currentMode();

    select(a);
    ASSERT_TRUE(shows(a));
    EXPECT_NE(static_cast<QObject*>(nodeMode()), static_cast<QObject*>(shown));

    editor->selectNode(nullptr);
    EXPECT_EQ(editor->currentMode(), nullptr);
    settle();
    ASSERT_EQ(editor->bodyLayout()->count(), 1);
    QWidget* empty = editor->bodyLayout()->itemAt(0)->widget();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->metaObject(), &QWidget::staticMetaObject);
    EXPECT_TRUE(editor->panelKeyPress(&key));
}

TEST_F(ParameterEditorTest, ANodeInsertedAndSelectedWhileTheGraphEvaluatesShowsItsParameters)
{
    // The node gets its cache when the pass that holds the graph ends; it
    // is selected before that, as a command that inserts and selects does.
    NodeCache* graphCache = core().cache();
    ASSERT_NE(graphCache, nullptr);
    graphCache->setIsEvaluating(true);
    auto* late = new EditedNode(QStringLiteral("Late"));
    core().graph()->insertNode(late);
    ASSERT_EQ(graphCache->cacheForNode(late, true), nullptr);
    select(late);
    graphCache->setIsEvaluating(false);
    ASSERT_NE(graphCache->cacheForNode(late, true), nullptr);
    ASSERT_TRUE(shows(late));
    const QStringList titles = groupTitles(nodeMode());
    EXPECT_TRUE(titles.contains(QStringLiteral("Late one")) && titles.contains(QStringLiteral("Late two")))
        << titles.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(editor->node(), late);
}

TEST_F(ParameterEditorTest, TheToolBarPlacesTheNodeInItsChainAndMovesWithoutSelecting)
{
    select(b);
    ASSERT_TRUE(shows(b));
    NodeEditorMode* mode = nodeMode();
    EXPECT_EQ(boxItems(mode->familyBox()), QStringList({"A", "B", "C"}));
    EXPECT_EQ(mode->familyBox()->currentIndex(), 1);
    EXPECT_TRUE(mode->upstreamAction()->isEnabled());
    EXPECT_TRUE(mode->downstreamAction()->isEnabled());
    EXPECT_TRUE(mode->userParametersAction()->isEnabled());
    EXPECT_EQ(mode->upstreamAction()->menu(), nullptr) << "one connection needs no menu";
    EXPECT_EQ(groupTitles(mode), QStringList({"B one", "B two", "Node"}));

    // Picking "C" in the box, as with the keyboard on the closed box.
    mode->familyBox()->setFocus();
    QTest::keyClick(mode->familyBox(), Qt::Key_Down);
    ASSERT_TRUE(shows(c));
    EXPECT_EQ(editor->node(), c);
    EXPECT_EQ(core::selection()->firstNode(), b) << "moving through the chain leaves the selection alone";
    EXPECT_FALSE(mode->downstreamAction()->isEnabled());

    // Upstream one step with the tool bar button.
    mode->upstreamAction()->trigger();
    ASSERT_TRUE(shows(b));

    // Two connections into B's inputs give a menu of both.
    ASSERT_TRUE(link(d, b, 1));
    ASSERT_TRUE(shows(b)) << "a new connection rebuilds the page";
    QMenu* menu = mode->upstreamAction()->menu();
    ASSERT_NE(menu, nullptr);
    QStringList entries;
    for (QAction* action : menu->actions())
        entries << action->text();
    EXPECT_EQ(entries, QStringList({"In: A", "Side: D"}));
    menu->actions().at(1)->trigger();
    ASSERT_TRUE(shows(d));
    EXPECT_EQ(core::selection()->firstNode(), b);

    // The select button selects what is shown.
    mode->selectNodeAction()->trigger();
    EXPECT_EQ(core::selection()->firstNode(), d);
}

TEST_F(ParameterEditorTest, TwoNodesWithinTheDelayBuildThePageOnceForTheLast)
{
    editor->selectNode(a);
    ASSERT_TRUE(shows(a));
    NodeEditorMode* mode = nodeMode();
    const int before = mode->loadCount();
    editor->selectNode(b);
    editor->selectNode(c);
    EXPECT_EQ(mode->loadCount(), before) << "the old page stays until the timer fires";
    ASSERT_TRUE(shows(c));
    EXPECT_EQ(mode->loadCount(), before + 1);
    EXPECT_EQ(boxItems(mode->familyBox()).value(mode->familyBox()->currentIndex()), QStringLiteral("C"));
}

struct RefreshCase
{
    int code;
    int flags;
    bool rebuilds;
};

class RefreshEvents : public ParameterEditorTest, public ::testing::WithParamInterface<RefreshCase>
{
};

TEST_P(RefreshEvents, ChangesThatAlterTheLayoutRebuildOncePerBurst)
{
    const RefreshCase& event = GetParam();
    select(b);
    ASSERT_TRUE(shows(b));
    NodeEditorMode* mode = nodeMode();
    const int before = mode->loadCount();
    int flags = event.flags;
    // A burst from the cache and the node: at most one rebuild. (Sent to
    // the mode alone: the other listeners read these payloads as their
    // own kinds.)
    for (int i = 0; i < 3; ++i) {
        mode->receiveEvent(event.code, mode->watchedCache(), &flags, nullptr);
        mode->receiveEvent(event.code, b, &flags, nullptr);
    }
    EXPECT_EQ(mode->refreshTimer()->isActive(), event.rebuilds);
    ASSERT_TRUE(spinUntil([mode] { return !mode->refreshTimer()->isActive(); }));
    settle();
    ASSERT_TRUE(shows(b));
    EXPECT_EQ(mode->loadCount(), before + (event.rebuilds ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Codes, RefreshEvents,
                         ::testing::Values(RefreshCase{ParameterAdded, 0, true},
                                           RefreshCase{ParameterRemoved, 0, true},
                                           RefreshCase{LayoutChanged, 0, true},
                                           RefreshCase{PortsConnected, 0, true},
                                           RefreshCase{PortsDisconnected, 0, true},
                                           RefreshCase{RenderCacheAttached, 0, true},
                                           RefreshCase{RenderCacheDetached, 0, true},
                                           RefreshCase{CacheClean, 0x40000 | 0x1, true},
                                           RefreshCase{CacheClean, 0x1, false},
                                           RefreshCase{ParameterDataChanged, 0, false}));

TEST_F(ParameterEditorTest, AConnectionButtonsRequestMovesTheEditorOnlyWithinItsGraph)
{
    select(a);
    ASSERT_TRUE(shows(a));
    NodeEditorMode* mode = nodeMode();
    int seenAfter = 0;
    const int probe = core().addMessageHandler([&](Message message) {
        if (message.id == ParameterConnectionButton::SelectMessage)
            ++seenAfter;
        return false;
    });

    Graph other("krel.test.other_graph", Node::GraphAttribute);
    other.init();
    auto* stranger = new EditedNode(QStringLiteral("Stranger"));
    other.insertNode(stranger);
    EXPECT_FALSE(core::sendMessage(Message{ParameterConnectionButton::SelectMessage, stranger, {}}));
    EXPECT_FALSE(mode->refreshTimer()->isActive());
    EXPECT_EQ(mode->currentNode(), a);

    EXPECT_FALSE(core::sendMessage(Message{ParameterConnectionButton::SelectMessage, c, {}}));
    EXPECT_TRUE(shows(c));
    EXPECT_EQ(seenAfter, 2) << "the mode never consumes the message";
    core().removeMessageHandler(probe);
}

TEST_F(ParameterEditorTest, ExpandedGroupsComeBackWhenTheNodeIsShownAgain)
{
    select(a);
    ASSERT_TRUE(shows(a));
    QList<ParameterViewGroup*> groups = nodeMode()->parameterLayout()->groups();
    ASSERT_EQ(groups.size(), 3);
    const bool wasExpanded = groups[1]->isExpanded();
    click(groups[1]->titleBar());
    ASSERT_NE(groups[1]->isExpanded(), wasExpanded);
    select(b);
    ASSERT_TRUE(shows(b));
    select(a);
    ASSERT_TRUE(shows(a));
    groups = nodeMode()->parameterLayout()->groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_NE(groups[1]->isExpanded(), wasExpanded);
}

TEST_F(ParameterEditorTest, DestroyingTheShownNodeClearsTheEditorAndDropsTheMode)
{
    select(c);
    ASSERT_TRUE(shows(c));
    QPointer<NodeEditorMode> mode = nodeMode();
    core().graph()->removeNode(c);
    c->destroy();
    EXPECT_EQ(editor->currentMode(), nullptr);
    delete c;
    settle();
    EXPECT_TRUE(mode.isNull());
    EXPECT_EQ(editor->node(), nullptr);
    // The editor still works for the next node.
    select(a);
    ASSERT_TRUE(shows(a));

    // The same when the shown node's cache announces its deletion (told
    // to the mode alone: the cache lives on, and its other listeners would
    // let go of it for good).
    QPointer<NodeEditorMode> next = nodeMode();
    NodeCache* cache = next->watchedCache();
    next->receiveEvent(CacheDeleted, cache, nullptr, nullptr);
    EXPECT_EQ(editor->currentMode(), nullptr);
    EXPECT_EQ(next->watchedCache(), nullptr);
    settle();
    EXPECT_TRUE(next.isNull());
}

// A node the editor was asked to show is deleted before its page is built
// (an undo or redo can take it away within the delay): the page is never
// built for it, and the editor goes on with the next node.
TEST_F(ParameterEditorTest, ANodeDeletedBeforeItsPageIsBuiltIsNeverLoaded)
{
    select(a);
    ASSERT_TRUE(shows(a));
    QPointer<NodeEditorMode> mode = nodeMode();
    const int before = mode->loadCount();
    editor->selectNode(d);
    ASSERT_TRUE(mode->refreshTimer()->isActive());
    core().graph()->removeNode(d);
    delete d;
    d = nullptr;
    EXPECT_TRUE(spinPastTimer(NodeEditorMode::RefreshDelayMs));
    settle();
    if (mode) {
        EXPECT_EQ(mode->loadCount(), before);
    }
    select(b);
    ASSERT_TRUE(shows(b));
}

// A node with 100 parameters in 10 groups.
class WideNode : public Node
{
public:
    WideNode() : Node("krel.test.wide", NoNodeGroup)
    {
        init();
        setName(QStringLiteral("Wide"));
        for (unsigned int id = 100; id < 200; ++id)
            addParameter(new DoubleParameter(id, QVariant(double(id)), 2));
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        for (unsigned int g = 0; g < 10; ++g) {
            auto* group = new ParameterViewGroup(cache, QStringLiteral("Group %1").arg(g));
            for (unsigned int id = 100 + g * 10; id < 110 + g * 10; ++id)
                group->addParameter(id);
            if (g % 2 == 0)
                group->expandGroup(false);
            layout->addGroup(group);
        }
    }
};

TEST_F(ParameterEditorTest, AThousandChangesRebuildAtMostOncePerDelay)
{
    select(b);
    ASSERT_TRUE(shows(b));
    NodeEditorMode* mode = nodeMode();
    const int before = mode->loadCount();
    QElapsedTimer clock;
    clock.start();
    // Changes keep coming, the event loop turning between every ten, until
    // a thousand have been sent over several delays' worth of rebuilds.
    int sent = 0;
    while (sent < 1000 || mode->loadCount() - before < 5) {
        ASSERT_LT(clock.elapsed(), 20000) << "the editor stopped rebuilding";
        for (int i = 0; i < 10; ++i, ++sent)
            b->dispatchEvent(LayoutChanged, nullptr, nullptr);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(shows(b));
    const qint64 elapsed = clock.elapsed();
    const int rebuilds = mode->loadCount() - before;
    RecordProperty("elapsed_ms", int(elapsed));
    RecordProperty("rebuilds", rebuilds);
    EXPECT_GE(rebuilds, 1);
    EXPECT_LE(rebuilds, int(elapsed / NodeEditorMode::RefreshDelayMs) + 2);
}

TEST_F(ParameterEditorTest, AWideNodesSheetHoldsEveryGroup)
{
    auto* wide = new WideNode;
    core().graph()->insertNode(wide);
    // The sheet itself is what is measured: the editor is handed the node
    // directly (following the selection is tested above).
    editor->selectNode(wide);
    ASSERT_TRUE(shows(wide));
    NodeEditorMode* mode = nodeMode();
    QElapsedTimer clock;
    clock.start();
    const int rounds = 5;
    for (int i = 0; i < rounds; ++i)
        mode->loadParameters(wide);
    RecordProperty("load_parameters_us", int(clock.nsecsElapsed() / 1000 / rounds));
    EXPECT_EQ(groupTitles(mode).size(), 10);
}

// A sheet taller than the editor: option menus and number fields in twelve
// groups.
class TallNode : public Node
{
public:
    static constexpr unsigned int FirstOption = 300;
    static constexpr unsigned int FirstCount = 400;
    static constexpr unsigned int Rows = 12;

    TallNode() : Node("krel.test.tall", NoNodeGroup)
    {
        init();
        setName(QStringLiteral("Tall"));
        for (unsigned int i = 0; i < Rows; ++i) {
            addParameter(new OptionParameter(FirstOption + i,
                                             {QStringLiteral("Always"), QStringLiteral("Never"), QStringLiteral("Inherit")},
                                             0, 2));
            addParameter(new IntegerParameter(FirstCount + i, QVariant(5), 2));
        }
    }
    void evaluate(NodeCache*, const EvaluationContext&) const override {}
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override
    {
        for (unsigned int i = 0; i < Rows; ++i) {
            auto* group = new ParameterViewGroup(cache, QStringLiteral("Rows %1").arg(i));
            group->addParameter(FirstOption + i);
            group->addParameter(FirstCount + i);
            layout->addGroup(group);
        }
    }
};

// Turning the wheel over the parameter sheet scrolls it: a field the wheel
// passes over changes only once it has the focus (a click or Tab).
class ParameterWheelTest : public ParameterEditorTest
{
protected:
    void SetUp() override
    {
        ParameterEditorTest::SetUp();
        editor->resize(520, 300);
        tall = new TallNode;
        core().graph()->insertNode(tall);
        select(tall);
        ASSERT_TRUE(shows(tall));
        settle();
        area = nodeMode()->scrollArea();
        ASSERT_NE(area, nullptr);
        bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << "the sheet scrolls";
    }

    // The first field of the kind that shows inside the scrolled view.
    template <class Field>
    Field* visibleField()
    {
        const QRect view = area->viewport()->rect();
        for (Field* field : area->widget()->findChildren<Field*>()) {
            const QRect at(field->mapTo(area->viewport(), QPoint(0, 0)), field->size());
            if (field->isVisible() && view.contains(at))
                return field;
        }
        return nullptr;
    }

    // One notch down over the middle of the widget, sent to it as the
    // window system hands it on.
    static void wheelDown(QWidget* over)
    {
        const QPoint p = over->rect().center();
        QWheelEvent wheel(QPointF(p), QPointF(over->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(over, &wheel);
    }

    QList<int> optionValues() const
    {
        QList<int> values;
        for (unsigned int i = 0; i < TallNode::Rows; ++i)
            values << tall->parameterValue(TallNode::FirstOption + i).toInt();
        return values;
    }

    TallNode* tall = nullptr;
    KrelScrollArea* area = nullptr;
    QScrollBar* bar = nullptr;
};

TEST_F(ParameterWheelTest, AnOptionMenuWithoutFocusLetsTheWheelScrollTheSheet)
{
    auto* menu = visibleField<QComboBox>();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->focusPolicy(), Qt::WheelFocus) << "the wheel gives no focus";
    const int undoBefore = undoSize();
    const QList<int> before = optionValues();
    const int scrolled = bar->value();
    wheelDown(menu);
    settle();
    EXPECT_EQ(menu->currentIndex(), 0);
    EXPECT_EQ(optionValues(), before);
    EXPECT_EQ(undoSize(), undoBefore) << "no step for a scroll";
    EXPECT_GT(bar->value(), scrolled) << "the sheet scrolled";

    // Given the focus by Tab, the menu takes the wheel.
    menu = visibleField<QComboBox>();
    ASSERT_NE(menu, nullptr);
    menu->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(menu->hasFocus());
    const int kept = bar->value();
    wheelDown(menu);
    settle();
    EXPECT_EQ(menu->currentIndex(), 1);
    EXPECT_EQ(bar->value(), kept);
    EXPECT_EQ(optionValues().count(1), 1) << "the focused menu's parameter changed";
}

TEST_F(ParameterWheelTest, ANumberFieldWithoutFocusLetsTheWheelScrollTheSheet)
{
    auto* field = visibleField<ParameterSpinBox>();
    ASSERT_NE(field, nullptr);
    const int scrolled = bar->value();
    wheelDown(field);
    settle();
    for (unsigned int i = 0; i < TallNode::Rows; ++i)
        EXPECT_EQ(tall->parameterValue(TallNode::FirstCount + i).toInt(), 5);
    EXPECT_GT(bar->value(), scrolled) << "the sheet scrolled";
}

// A menu outside any scrolling panel keeps taking the wheel.
TEST_F(ParameterWheelTest, AMenuOutsideAScrollingPanelTakesTheWheel)
{
    QComboBox menu;
    menu.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    menu.show();
    settle();
    wheelDown(&menu);
    EXPECT_EQ(menu.currentIndex(), 1);
}

} // namespace parameter_editor_test
} // namespace krel::test
