// The breadcrumb of a graph address: which crumbs it shows, where Up and
// a click lead, renames, and nodes deleted while shown.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"
#include "studio/document/graph_session_manager.h"

#include "studio/graph/graph.h"
#include "studio/widgets/graph_address_navigator_widget.h"

#include <QPushButton>
#include <QSignalSpy>

namespace krel::test {

namespace graph_address_navigator_test {

// Checks a breadcrumb bar against a small tree of nested graphs: the scene holds A, and A holds B.
// Each test gives the navigator an address and looks at the crumbs, dividers and Up button it
// builds from it. Clicks come back as addressChanged, which is a request: the shown address
// changes only when someone calls setAddress. Replaced crumbs may outlive that call for a moment,
// so tests let the event loop turn before checking that they are gone.
class NavigatorTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // QSignalSpy keeps signal arguments as QVariants and needs the address type registered to
        // record them.
        qRegisterMetaType<krel::GraphAddress>();
        openGraph({});
        scene = core::sessions()->activeSession()->graph();
        a = makeGraph("A");
        scene->insertNode(a);
        b = makeGraph("B");
        // B goes into A and not into the scene, so its address has three steps: scene, A, B.
        a->insertNode(b);
        navigator = show(new GraphAddressNavigatorWidget, QSize(400, 30));
    }

    // Builds an initialised, named graph that has no parent yet; the caller inserts it where it
    // belongs.
    static Graph* makeGraph(const char* name)
    {
        auto* graph = new Graph("krel.test.widget_graph", Node::GraphAttribute);
        graph->init();
        graph->setName(QString::fromLatin1(name));
        return graph;
    }

    // Reads the crumbs from left to right, so a test can compare the whole path at once.
    QStringList crumbTexts() const
    {
        QStringList texts;
        for (NavigatorNode* crumb : navigator->crumbs())
            texts << crumb->text();
        return texts;
    }

    Graph* scene = nullptr;
    Graph* a = nullptr;
    Graph* b = nullptr;
    GraphAddressNavigatorWidget* navigator = nullptr;
};

TEST_F(NavigatorTest, EmptyOrUnresolvableAddressGivesAnEmptyBarWithoutUp)
{
    navigator->setAddress(b->address());
    // Starting from three crumbs shows that the empty address removes them, and not merely that a
    // new bar is empty.
    ASSERT_EQ(navigator->crumbs().size(), 3);
    navigator->setAddress(GraphAddress());
    EXPECT_TRUE(navigator->crumbs().isEmpty());
    EXPECT_EQ(navigator->upButton(), nullptr);
    // Old child widgets are deleted once the event loop runs, so looking for children sooner could
    // still find them.
    settle();
    EXPECT_TRUE(navigator->findChildren<QWidget*>().isEmpty());

    GraphAddress nowhere = a->address();
    // A's address is valid, but the added step has a fresh random id that no node carries, so the
    // whole address fails to resolve. No partial path is shown, yet the navigator keeps the
    // address it was given.
    nowhere.append(GraphAddress::AddressNode{QUuid::createUuid(), GraphAddress::NodeType});
    navigator->setAddress(nowhere);
    EXPECT_TRUE(navigator->crumbs().isEmpty());
    EXPECT_EQ(navigator->upButton(), nullptr);
    EXPECT_EQ(navigator->address(), nowhere);
}

TEST_F(NavigatorTest, OneStepGivesOneDisabledCrumbAndAHiddenUpButton)
{
    navigator->setAddress(scene->address());
    ASSERT_EQ(navigator->crumbs().size(), 1);
    EXPECT_EQ(crumbTexts(), QStringList{"Main"});
    EXPECT_FALSE(navigator->crumbs().first()->isEnabled());
    EXPECT_TRUE(navigator->upAddress().isEmpty());
    // With one step the button exists but is hidden, unlike the empty bar, where upButton() is
    // null.
    ASSERT_NE(navigator->upButton(), nullptr);
    EXPECT_FALSE(navigator->upButton()->isVisible());
}

TEST_F(NavigatorTest, SceneThroughAToBShowsThreeCrumbsAndUpGoesToA)
{
    navigator->setAddress(b->address());
    EXPECT_EQ(crumbTexts(), (QStringList{"Main", "A", "B"}));
    // Dividers stand between crumbs, so three crumbs need two.
    EXPECT_EQ(navigator->findChildren<NodeDivider*>().size(), 2);
    const QVector<NavigatorNode*> crumbs = navigator->crumbs();
    EXPECT_TRUE(crumbs[0]->isEnabled());
    EXPECT_TRUE(crumbs[1]->isEnabled());
    // The last crumb is the place already shown, so it cannot be clicked.
    EXPECT_FALSE(crumbs[2]->isEnabled());
    EXPECT_EQ(crumbs[0]->address(), scene->address());
    EXPECT_EQ(crumbs[1]->address(), a->address());
    EXPECT_EQ(navigator->upAddress(), a->address());
    ASSERT_NE(navigator->upButton(), nullptr);
    EXPECT_TRUE(navigator->upButton()->isVisible());
    EXPECT_EQ(navigator->upButton()->toolTip(), QStringLiteral("Up"));

    // New crumbs show once the event loop turns, as in the program.
    settle();
    QSignalSpy spy(navigator, &GraphAddressNavigatorWidget::addressChanged);
    click(navigator->upButton());
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<GraphAddress>(), a->address());
    // The widget only asks; it shows the same address until told otherwise.
    EXPECT_EQ(navigator->address(), b->address());
}

TEST_F(NavigatorTest, AClickOnACrumbAsksForItsAddress)
{
    navigator->setAddress(b->address());
    QSignalSpy spy(navigator, &GraphAddressNavigatorWidget::addressChanged);
    click(navigator->crumbs()[1]);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<GraphAddress>(), a->address());
}

TEST_F(NavigatorTest, AnOwnerThatMovesAtOnceMayRebuildFromInsideTheClick)
{
    // The owner answers a click by showing the new address straight away,
    // which replaces the clicked crumb while its press is still handled.
    QObject::connect(navigator, &GraphAddressNavigatorWidget::addressChanged, navigator,
                     &GraphAddressNavigatorWidget::setAddress);
    navigator->setAddress(b->address());
    settle();
    click(navigator->crumbs()[1]);
    // Checked without settle(): the bar has already been rebuilt when the click returns.
    EXPECT_EQ(crumbTexts(), (QStringList{"Main", "A"}));
    settle();
    click(navigator->crumbs()[0]);
    EXPECT_EQ(crumbTexts(), QStringList{"Main"});
    navigator->setAddress(b->address());
    settle();
    click(navigator->upButton());
    EXPECT_EQ(navigator->address(), a->address());
}

TEST_F(NavigatorTest, HoveringTintsAnEnabledCrumbOnly)
{
    navigator->setAddress(b->address());
    NavigatorNode* enabled = navigator->crumbs()[1];
    NavigatorNode* disabled = navigator->crumbs()[2];
    // Events are sent by hand, so the result does not depend on where the real pointer is. The
    // same enter event later goes to the disabled crumb.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(enabled, &enter);
    EXPECT_EQ(enabled->styleSheet(), QStringLiteral("color: #c2c2c2;"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(enabled, &leave);
    EXPECT_EQ(enabled->styleSheet(), QStringLiteral("color: white;"));
    QApplication::sendEvent(disabled, &enter);
    EXPECT_TRUE(disabled->styleSheet().isEmpty());
    EXPECT_EQ(enabled->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(NavigatorTest, RenamingANodeRenamesItsCrumbWithoutARebuild)
{
    navigator->setAddress(b->address());
    NavigatorNode* crumb = navigator->crumbs()[1];
    a->setName(QStringLiteral("Renamed"));
    // Comparing pointers shows that the same crumb object took the new text; a rebuild would have
    // put another one in its place.
    EXPECT_EQ(navigator->crumbs()[1], crumb);
    EXPECT_EQ(crumb->text(), QStringLiteral("Renamed"));
}

TEST_F(NavigatorTest, ANodeDeletedWhileShownIsNeverTouchedAgain)
{
    navigator->setAddress(b->address());
    NavigatorNode* crumb = navigator->crumbs()[2];
    // The node leaves its graph before it is destroyed and deleted. The navigator still shows B's
    // address throughout, so the crumb has to drop its pointer by itself.
    a->removeNode(b);
    b->destroy();
    delete b;
    b = nullptr;
    EXPECT_EQ(crumb->node(), nullptr);
    // The text lives in the crumb, so it stays readable after the node is gone.
    EXPECT_EQ(crumb->text(), QStringLiteral("B"));
    // The next address deletes the crumb; its destructor leaves the
    // forgotten node alone (the sanitizer would catch a touch).
    QPointer<NavigatorNode> gone = crumb;
    navigator->setAddress(a->address());
    settle();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(crumbTexts(), (QStringList{"Main", "A"}));
}

} // namespace graph_address_navigator_test

} // namespace krel::test
