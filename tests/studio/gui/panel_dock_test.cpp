// Docks as a person uses them: the panel menu moves panels between windows,
// shields cover locked and obscured docks, the close button closes.

#include "shell_fixture.h"

#include "support/event_loop.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QPushButton>
#include <QSignalSpy>

namespace krel::test {
namespace panel_dock_test {

// Operates docks through the panel menu, the close button and the shield, then reads the outcome
// from the windows, docks and panels. Menu entries are found by their text, and a lookup gives
// null when nothing matches, as here for a menu without the move submenu. A move builds a fresh
// panel menu, triggers the entry and lets events settle before the test looks at the result.
// Guarded pointers show whether a panel, dock or window survived.
QMenu* moveMenu(QMenu* menu)
{
    for (QAction* action : menu->actions()) {
        if (action->menu() && action->text() == QStringLiteral("Move To Window"))
            return action->menu();
    }
    return nullptr;
}

// The menu must not be null. The whole text has to match, and the first match wins.
QAction* entry(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// Lists the texts in order with "-" for a separator, such as "Window 2", "-", "New Window".
QStringList texts(QMenu* menu)
{
    QStringList list;
    for (QAction* action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

class PanelDockTest : public ShellTest
{
protected:
    // Chooses an entry of the dock's "Move To Window" submenu.
    void choose(Panel* panel, const QString& text)
    {
        // The entries depend on the windows and docks present when the menu is built, so it is
        // built for each choice. It stays owned here until the triggered action has run.
        std::unique_ptr<QMenu> menu(dockOf(panel)->title()->buildPanelMenu());
        QAction* action = entry(moveMenu(menu.get()), text);
        // A missing entry ends this helper before the null action is used; the calling test
        // carries on.
        ASSERT_NE(action, nullptr) << text.toStdString();
        action->trigger();
        settle();
    }
};

TEST_F(PanelDockTest, ThePanelMenuOffersOtherWindowsAndANewOneOnlyBesideAnotherDock)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    std::unique_ptr<QMenu> menu(dockOf(a)->title()->buildPanelMenu());
    EXPECT_EQ(texts(menu.get()), (QStringList{"Move To Window", "Help", "Close"}));
    // The submenu is there even when it has nothing to offer.
    EXPECT_TRUE(moveMenu(menu.get())->actions().isEmpty()) << "one window, one dock";

    insert("krel.test.panel.b");
    menu.reset(dockOf(a)->title()->buildPanelMenu());
    // With a second dock beside it, the panel can leave without emptying the window, so a new
    // window is offered. No other window exists yet, hence nothing before the separator.
    EXPECT_EQ(texts(moveMenu(menu.get())), (QStringList{"-", "New Window"}));

    gui()->createWindow(QByteArray("krel.test.panel.c"), 0.0, 0.0, nullptr);
    menu.reset(dockOf(a)->title()->buildPanelMenu());
    // Window numbers are the index plus one: the new window at index 1 is "Window 2". The panel's
    // own window is not listed.
    EXPECT_EQ(texts(moveMenu(menu.get())), (QStringList{"Window 2", "-", "New Window"}));
}

TEST_F(PanelDockTest, ANewWindowFloatsTheSamePanelAndWindowOneBringsItBack)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    insert("krel.test.panel.b");
    // Shows that the same panel object moves and is not destroyed and built again.
    QPointer<RecordingPanel> held(a);
    choose(a, QStringLiteral("New Window"));
    ASSERT_FALSE(held.isNull());
    ASSERT_EQ(gui()->windowCount(), 2u);
    QPointer<Window> floating = gui()->windowAtIndex(1);
    EXPECT_EQ(dockOf(a)->window(), floating.data());
    EXPECT_EQ(floating->parentWidget(), gui()->windowAtIndex(0));
    EXPECT_TRUE(floating->isVisible());
    EXPECT_EQ(gui()->windowAtIndex(0)->docks().size(), 1);

    // "Window 1" is the window at index 0.
    choose(a, QStringLiteral("Window 1"));
    ASSERT_FALSE(held.isNull());
    EXPECT_EQ(dockOf(a)->window(), gui()->windowAtIndex(0));
    EXPECT_TRUE(floating.isNull()) << "the emptied floating window closes";
    EXPECT_EQ(gui()->windowCount(), 1u);
    EXPECT_EQ(gui()->findPanel("krel.test.panel.a"), a);
}

TEST_F(PanelDockTest, MovingTheLastPanelOutOfWindowZeroLeavesItOpen)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    // The width of 300.0 is taken as pixels and the height of 0.5 as a share of the screen: 0.5 of
    // 600 gives 300.
    gui()->createWindow(QByteArray("krel.test.panel.b"), 300.0, 0.5, nullptr);
    ASSERT_EQ(gui()->windowCount(), 2u);
    Window* floating = gui()->windowAtIndex(1);
    EXPECT_EQ(floating->width(), 300);
    EXPECT_EQ(floating->height(), 300) << "half the height of the 600 pixel screen";
    choose(a, QStringLiteral("Window 2"));
    EXPECT_EQ(dockOf(a)->window(), floating);
    EXPECT_EQ(floating->dockWidgetArea(dockOf(a)), Qt::RightDockWidgetArea);
    // Unlike a floating window, window zero stays open when its last dock leaves.
    ASSERT_EQ(gui()->windowCount(), 2u);
    EXPECT_TRUE(gui()->windowAtIndex(0)->isVisible());
    EXPECT_TRUE(gui()->windowAtIndex(0)->docks().isEmpty());
}

TEST_F(PanelDockTest, AnObscuredShieldIsDarkAndSwallowsPresses)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    auto* button = new QPushButton(QStringLiteral("Press"));
    a->setPanelWidget(button);
    Window* window = gui()->windowAtIndex(0);
    window->activateWindow();
    settle();
    QSignalSpy clicked(button, &QPushButton::clicked);
    // The global point is taken once, so the same spot is tested before and under the shield.
    const QPoint at = button->mapToGlobal(button->rect().center());
    EXPECT_EQ(QApplication::widgetAt(at), button);

    PanelDock* dock = dockOf(a);
    dock->setIsObscured(true);
    settle();
    EXPECT_TRUE(dock->shield()->isVisible());
    EXPECT_EQ(dock->tint(), QColor(0, 0, 0, 200));
    EXPECT_EQ(dock->shield()->geometry(), dock->rect());
    QWidget* hit = QApplication::widgetAt(at);
    EXPECT_EQ(hit, dock->shield());
    // QTest delivers the click to the widget it is given, whatever lies above it. Asking widgetAt
    // first makes the click go where a person's would.
    QTest::mouseClick(hit, Qt::LeftButton, Qt::NoModifier, hit->mapFromGlobal(at));
    EXPECT_EQ(clicked.size(), 0);
    const QImage picture = dock->grab().toImage();
    const QColor shown = picture.pixelColor(picture.rect().center());
    // Black at alpha 200 lets 55 of 255 parts through, so even a white panel drops to about 55,
    // below the limit of 80.
    EXPECT_LT(shown.lightness(), 80) << "darkened";

    dock->setIsObscured(false);
    settle();
    EXPECT_FALSE(dock->shield()->isVisible());
    // The same button answers again, so the count of zero above was the shield's doing.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.size(), 1);
}

TEST_F(PanelDockTest, LockAndObscureShareOneShield)
{
    PanelDock* dock = dockOf(insert("krel.test.panel.a"));
    dock->setIsObscured(true);
    dock->setIsLocked(true);
    EXPECT_EQ(dock->tint().alpha(), 200) << "locking an obscured dock keeps it dark";
    dock->setIsObscured(false);
    // isVisibleTo asks whether the shield would show if the dock did, so the check needs no wait
    // for events.
    EXPECT_TRUE(dock->shield()->isVisibleTo(dock)) << "still locked";
    // A lock alone covers the dock with a fully transparent shield.
    EXPECT_EQ(dock->tint().alpha(), 0);
    dock->setIsLocked(false);
    EXPECT_FALSE(dock->shield()->isVisibleTo(dock));
}

TEST_F(PanelDockTest, TheCloseButtonClosesTheDockAndItsPanel)
{
    QPointer<RecordingPanel> a = insert("krel.test.panel.a");
    QPointer<PanelDock> dock = dockOf(a);
    QSignalSpy closing(dock.data(), &PanelDock::closeDock);
    // Makes the panel active, so that the null active panel below results from the close.
    gui()->activatePanel(a);
    dock->title()->closeButton()->click();
    // Gives pending deletions their turn before the guarded pointers are read.
    settle();
    EXPECT_EQ(closing.size(), 1);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(dock.isNull());
    EXPECT_EQ(gui()->panelCount(), 0);
    EXPECT_EQ(gui()->activePanel(), nullptr);
    EXPECT_TRUE(gui()->windowAtIndex(0)->docks().isEmpty());
}

TEST_F(PanelDockTest, TheTitleShowsNameMenusAndFrameWidgets)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    PanelDockTitle* title = dockOf(a)->title();
    EXPECT_EQ(title->closeButton()->toolTip(), QStringLiteral("Close the Panel"));
    EXPECT_EQ(title->menuButton()->toolTip(), QStringLiteral("Panel Menu"));
    EXPECT_EQ(a->menubar()->parentWidget(), title);
    QSignalSpy added(a, &Panel::frameWidgetAdded);
    QSignalSpy removed(a, &Panel::frameWidgetRemoved);
    auto* extra = new QWidget;
    a->addWindowFrameWidget(extra);
    // Adding the same widget twice must count once.
    a->addWindowFrameWidget(extra);
    EXPECT_EQ(added.size(), 1);
    EXPECT_EQ(extra->parentWidget(), title);
    QWidget stranger;
    // Removing a widget that was not added must emit nothing.
    a->removeWindowFrameWidget(&stranger);
    EXPECT_EQ(removed.size(), 0);
    a->removeWindowFrameWidget(extra);
    EXPECT_EQ(removed.size(), 1);
    EXPECT_EQ(title->findChildren<QLabel*>().size(), 1) << "one name label after every rebuild";
    // Removal leaves the widget alive, so the test deletes it.
    delete extra;
}

TEST_F(PanelDockTest, APanelShowsNoToolBarUntilAsked)
{
    RecordingPanel* a = insert("krel.test.panel.a");
    EXPECT_TRUE(a->toolbarIsHidden());
    EXPECT_FALSE(a->toolbar()->isVisibleTo(a));
    a->showToolbar();
    EXPECT_TRUE(a->toolbar()->isVisibleTo(a));
    a->setToolbarIsHidden(true);
    EXPECT_FALSE(a->toolbar()->isVisibleTo(a));
    EXPECT_EQ(a->property("styleClass").toString(), QStringLiteral("panel"));
}

} // namespace panel_dock_test
} // namespace krel::test
