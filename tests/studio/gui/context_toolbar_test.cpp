// The context tool bar: the breadcrumb and session button follow the
// active address, the quick bar follows the selection mode with a fade,
// and the session menu.

#include "studio/widgets/widget_fixture.h"
#include "studio/core/core.h"
#include "studio/document/graph_session_manager.h"

#include "studio/document/selection_manager.h"
#include "studio/gui/context_toolbar.h"
#include "studio/widgets/graph_address_navigator_widget.h"
#include "studio/widgets/popup_menu_driver.h"

#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QPushButton>

namespace krel::test {

namespace context_toolbar_test {

// Drives a live ContextToolbar through the selection and session objects that core hands out, then
// reads the result back from its quick bar, breadcrumb navigator and session button. A mode change
// does not swap the quick bar at once: the old bar stays up while a fade runs, so tests turn the
// event loop with waitForQuick() or until fades() is empty before they judge the new bar. The
// session tests open a graph and let events settle in the same way. The selection is reached
// through core and not owned by the fixture, so TearDown puts its mode back.
class ContextToolbarTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        bar = show(new ContextToolbar, QSize(600, 40));
    }

    void TearDown() override
    {
        // Mode 32 maps to the layer bar, the bar a fresh toolbar is expected to start on.
        core::selection()->setSelectionMode(Component(32));
        WidgetTest::TearDown();
    }

    QByteArray quickId() const { return bar->quickToolbar()->id(); }
    double opacity() const
    {
        // The cast is unchecked, so this holds only while the quick bar carries an opacity effect.
        // The effect is fetched on each call because a mode change can put another quick bar in
        // place.
        return static_cast<QGraphicsOpacityEffect*>(bar->quickToolbar()->graphicsEffect())->opacity();
    }

    // Turns the event loop until the quick bar shows `id`.
    bool waitForQuick(const QByteArray& id)
    {
        return spinUntil([&] { return quickId() == id; }, 3000);
    }

    // The running fades of the quick bar, oldest first. A fade that a newer
    // one on the same opacity stopped may still wait for its deletion.
    QList<QPropertyAnimation*> fades() const
    {
        QList<QPropertyAnimation*> running;
        // Only direct children of the bar are searched, so animations owned by the widgets inside
        // it are not counted as fades.
        for (QPropertyAnimation* fade : bar->findChildren<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly))
            if (fade->state() == QAbstractAnimation::Running)
                running << fade;
        return running;
    }

    ContextToolbar* bar = nullptr;
};

TEST_F(ContextToolbarTest, ItIsBuiltInOrderAndStartsOnTheLayerBar)
{
    EXPECT_EQ(bar->objectName(), QStringLiteral("ContextToolbar"));
    EXPECT_TRUE(bar->id().isEmpty());
    EXPECT_EQ(quickId(), QByteArray("krel.core.toolbars.quick.layer"));
    EXPECT_EQ(bar->quickToolbar()->iconSize(), QSize(24, 24));
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
    EXPECT_EQ(bar->sessionButton()->styleSheet(), QStringLiteral("padding-right:6px;"));
    EXPECT_TRUE(bar->sessionButton()->text().isEmpty());
    // The tool bar's actions give the order from left to right: session button, navigator, a gap
    // at least 20 pixels wide, quick bar. The size is asserted because the checks below index into
    // the list.
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(bar->widgetForAction(actions[0]), bar->sessionButton());
    EXPECT_EQ(bar->widgetForAction(actions[1]), bar->navigator());
    EXPECT_EQ(bar->widgetForAction(actions[2])->minimumWidth(), 20);
    EXPECT_EQ(bar->widgetForAction(actions[3]), bar->quickToolbar());
}

TEST(ContextToolbarIds, EachSelectionModeHasItsQuickBar)
{
    // Besides the named modes, the table covers values that match none of them. 99 is 64 + 32 + 2
    // + 1, so it contains the pixel, span and point bits and must still give the layer bar, as
    // must 0.
    const std::pair<int, const char*> cases[] = {
        {1, "krel.core.toolbars.quick.point"},   {2, "krel.core.toolbars.quick.span"},
        {4, "krel.core.toolbars.quick.segment"}, {8, "krel.core.toolbars.quick.path"},
        {16, "krel.core.toolbars.quick.graphic"}, {64, "krel.core.toolbars.quick.pixel"},
        {32, "krel.core.toolbars.quick.layer"},  {99, "krel.core.toolbars.quick.layer"},
        {0, "krel.core.toolbars.quick.layer"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ContextToolbar::quickToolbarId(Component(c.first)), QByteArray(c.second)) << c.first;
}

TEST_F(ContextToolbarTest, SpanModeShowsTheSpanBarAfterTheFadeOutThenFadesIn)
{
    // Timed from the change itself: a loaded machine can stretch the waits.
    QElapsedTimer sinceChange;
    sinceChange.start();
    core::selection()->setSelectionMode(Component(2));
    // Fading out the old bar.
    EXPECT_EQ(quickId(), QByteArray("krel.core.toolbars.quick.layer"));
    // The size must be asserted before fades()[0] is read, since indexing an empty list is not
    // allowed.
    ASSERT_EQ(fades().size(), 1);
    EXPECT_EQ(fades()[0]->state(), QAbstractAnimation::Running);
    // An end value of 0 tells a fade-out from a fade-in: the old bar is on its way to transparent.
    EXPECT_EQ(fades()[0]->endValue().toDouble(), 0.0);
    ASSERT_TRUE(waitForQuick("krel.core.toolbars.quick.span"));
    // Read straight after the wait, so that the time covers the change, the whole fade-out and the
    // swap. A slow machine can only make it longer, so a lower bound is the one limit that can be
    // checked.
    const qint64 waited = sinceChange.elapsed();
    // The fade runs on the animation clock, which steps in frames and may end a frame early.
    EXPECT_GE(waited, 100);
    // The new bar must come in nearly transparent and be caught early in its fade-in; an opacity
    // of 1 here would mean that it popped up at once.
    EXPECT_LT(opacity(), 0.5);
    EXPECT_EQ(bar->quickToolbar()->styleSheet(), QStringLiteral("padding:0; margin:0; icon-size: 24px;"));
    ASSERT_TRUE(spinUntil([&] { return fades().isEmpty(); }));
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
}

TEST_F(ContextToolbarTest, LayerModeAndUnknownModesShowTheLayerBar)
{
    // The order matters. Mode 2 leads away from the layer bar so that 32 has to bring it back, and
    // 64 leads away again so that the unknown 99 has to do the same.
    for (int mode : {2, 32, 64, 99}) {
        core::selection()->setSelectionMode(Component(mode));
        const QByteArray expected = ContextToolbar::quickToolbarId(Component(mode));
        EXPECT_TRUE(waitForQuick(expected)) << mode;
        // Repeats the comparison so that a wait that ran out also prints the id the bar was left
        // on.
        EXPECT_EQ(quickId(), expected) << mode;
    }
    EXPECT_EQ(quickId(), QByteArray("krel.core.toolbars.quick.layer"));
}

TEST_F(ContextToolbarTest, OfTwoChangesDuringTheFadeTheLastWins)
{
    core::selection()->setSelectionMode(Component(2));
    ASSERT_EQ(quickId(), QByteArray("krel.core.toolbars.quick.layer"));
    // Without a running fade the second change would not overlap the first, and the test would
    // prove nothing.
    ASSERT_EQ(fades().size(), 1) << "the first change fades out";
    core::selection()->setSelectionMode(Component(8));
    // Waits for the fades to end without naming a bar, so the id check below tells which of the
    // two changes won.
    ASSERT_TRUE(spinUntil([&] { return fades().isEmpty(); }));
    EXPECT_EQ(quickId(), QByteArray("krel.core.toolbars.quick.path"));
    EXPECT_DOUBLE_EQ(opacity(), 1.0);
}

TEST_F(ContextToolbarTest, TheBreadcrumbFollowsTheActiveAddress)
{
    openGraph({});
    GraphSession* session = core::sessions()->activeSession();
    ASSERT_NE(session, nullptr);
    // Opening the graph made it active after the bar existed.
    EXPECT_EQ(bar->navigator()->address(), session->address());
    EXPECT_EQ(bar->navigator()->crumbs().size(), 1);
    EXPECT_TRUE(bar->sessionButton()->isEnabled());
    EXPECT_TRUE(bar->navigator()->isEnabled());

    // Appends a random node id to a valid address, which gives an address that leads to nothing in
    // the graph. The bar's handler is then called directly, so its reaction is tested without
    // asking the session to move there.
    GraphAddress nowhere = session->address();
    nowhere.append(GraphAddress::AddressNode{QUuid::createUuid(), GraphAddress::NodeType});
    bar->activeAddressChanged(nowhere, session->address());
    EXPECT_TRUE(bar->navigator()->crumbs().isEmpty());
    EXPECT_FALSE(bar->sessionButton()->isEnabled());
    EXPECT_FALSE(bar->navigator()->isEnabled());

    // Closing the session takes the ordinary route to an empty address, in contrast to the direct
    // call above, and must also leave the button disabled.
    session->close();
    settle();
    EXPECT_TRUE(bar->navigator()->address().isEmpty());
    EXPECT_FALSE(bar->sessionButton()->isEnabled());
}

TEST_F(ContextToolbarTest, ACrumbClickMovesTheActiveSession)
{
    openGraph({});
    GraphSession* session = core::sessions()->activeSession();
    Graph* scene = session->graph();
    auto* inner = new Graph("krel.test.widget_graph", Node::GraphAttribute);
    inner->init();
    inner->setName(QStringLiteral("Inner"));
    scene->insertNode(inner);
    // Moving into the inner graph gives two crumbs, the scene and Inner. A click on the first must
    // move the session itself, not just shorten the breadcrumb.
    session->moveToAddress(inner->address());
    settle();
    ASSERT_EQ(bar->navigator()->crumbs().size(), 2);
    click(bar->navigator()->crumbs().first());
    settle();
    EXPECT_EQ(core::sessions()->activeSession()->address(), scene->address());
    EXPECT_EQ(bar->navigator()->crumbs().size(), 1);
}

TEST_F(ContextToolbarTest, TheSessionMenuAlwaysHoldsCloseGraph)
{
    PopupMenuDriver driver;
    // The driver is armed before the press because the menu has come and gone by the time
    // sessionPress() returns. An empty list records the entries and chooses none.
    driver.arm({});
    bar->sessionPress();
    ASSERT_FALSE(driver.seen.isEmpty());
    EXPECT_EQ(driver.seen.first(), QStringList{"Close Graph"});

    // Choosing it with nothing open does nothing.
    driver.arm({QStringLiteral("Close Graph")});
    bar->sessionPress();
    EXPECT_TRUE(driver.finished);

    openGraph({});
    driver.arm({});
    bar->sessionPress();
    ASSERT_FALSE(driver.seen.isEmpty());
    EXPECT_EQ(driver.seen.first(), (QStringList{"Close Graph", "Main"}));
    // The check mark stands on the open session's entry, while Close Graph carries none.
    EXPECT_EQ(driver.checked.first(), QStringList{"Main"});

    driver.arm({QStringLiteral("Close Graph")});
    bar->sessionPress();
    settle();
    EXPECT_EQ(core::sessions()->activeSession(), nullptr);
}

} // namespace context_toolbar_test

} // namespace krel::test
