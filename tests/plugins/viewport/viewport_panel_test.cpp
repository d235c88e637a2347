// The viewport panel: it holds the canvas with a controller of the
// standard stack, takes keys through its key hooks only, offers the
// viewport's switches on its tool bar and in the viewport menu of the
// canvas's context menu, and frees the controller on closing.

#include "plugins/viewport/viewport_panel.h"
#include "studio/viewport/viewport_test_support.h"

#include "studio/viewport/grid_layer.h"
#include "studio/viewport/uber_selection_layer.h"

#include "studio/core/program_version.h"
#include "studio/plugins/plugin_factory.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace krel {
namespace viewport_panel_test {

// Exercises a ViewportPanel through its key hooks, its tool bar actions, the canvas's context menu
// and its destruction. The fixture gives the panel a factory that makes a RecordingController,
// whose selection layer writes the calls it receives to the fixture's log, so a test can count how
// often a key arrived. The last test does without the fixture and gets its panel from the plug-in
// registry instead.
class RecordingSelection : public test::Recording<UberSelectionLayer>
{
public:
    // The "sel" prefix is what turns a recorded key into the log entry "sel:key".
    explicit RecordingSelection(QStringList* log) : test::Recording<UberSelectionLayer>(log, "sel", 6, true) {}
};

// Replaces just the creation of the selection layer; the rest of the stack is the one
// ViewportController builds. The log is borrowed and has to outlive the controller.
class RecordingController : public ViewportController
{
public:
    RecordingController(QWidget* widget, QStringList* log) : ViewportController(widget), m_log(log) {}

protected:
    UberSelectionLayer* createSelectionLayer() override { return new RecordingSelection(m_log); }

private:
    QStringList* m_log;
};

class PanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel = std::make_unique<viewport::ViewportPanel>(nullptr, [this](QWidget* w) { return new RecordingController(w, &log); });
        panel->resize(800, 600);
        panel->show();
        // The tests set focus and open pop-up menus, so the window must really be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    // Finds the first action with exactly this text, or null, so renaming a switch on the tool bar
    // breaks the tests that look it up.
    QAction* action(const QString& text) const
    {
        for (QAction* a : panel->toolbar()->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    // Declared before the panel so that it is destroyed after it, as the recording layer holds a
    // pointer to it.
    QStringList log;
    std::unique_ptr<viewport::ViewportPanel> panel;
};

TEST_F(PanelTest, ThePanelHoldsTheCanvasWithTheStandardStack)
{
    EXPECT_EQ(panel->id(), QByteArray("krel.panel.viewport"));
    ASSERT_NE(panel->canvas(), nullptr);
    EXPECT_EQ(panel->panelWidget(), panel->canvas());
    EXPECT_EQ(panel->controller()->layers().size(), 12u);
}

TEST_F(PanelTest, KeysReachTheControllerOnceThroughThePanelHooks)
{
    panel->canvas()->setFocus();
    for (int key : {Qt::Key_Q, Qt::Key_B, Qt::Key_Return, Qt::Key_Escape}) {
        // Emptied for each key, so the count of one below belongs to this key alone.
        log.clear();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        panel->panelKeyPress(&press);
        // The same event offered again, as an ancestor's delivery does, and
        // the canvas's own delivery add nothing.
        panel->panelKeyPress(&press);
        // QTest builds an event of its own here, so this repeat cannot be told by its being the
        // same event object as the two before.
        QTest::keyPress(panel->canvas(), Qt::Key(key));
        EXPECT_EQ(log.count("sel:key"), 1) << key;
    }
}

TEST_F(PanelTest, TheToolBarSwitchesReachTheController)
{
    ViewportController* c = panel->controller();
    QAction* grid = action(QStringLiteral("Grid"));
    ASSERT_NE(grid, nullptr);
    grid->trigger();
    EXPECT_TRUE(c->gridIsEnabled());
    QAction* snapping = action(QStringLiteral("Snapping"));
    ASSERT_NE(snapping, nullptr);
    // The starting state is read and not assumed; the last trigger of this test turns snapping
    // back to it.
    const bool snap = c->isSnapEnabled();
    snapping->trigger();
    EXPECT_NE(c->isSnapEnabled(), snap);
    QAction* lasso = action(QStringLiteral("Lasso"));
    ASSERT_NE(lasso, nullptr);
    lasso->trigger();
    EXPECT_EQ(c->marqueeMode(), 1);
    action(QStringLiteral("Rectangle"))->trigger();
    EXPECT_EQ(c->marqueeMode(), 0);
    const double scale = c->scale();
    action(QStringLiteral("Zoom In"))->trigger();
    EXPECT_GT(c->scale(), scale);
    snapping->trigger();
}

// The tool bar is hidden, so a person reaches the switches through the
// canvas's context menu: its "Viewport" sub-menu holds every one of them.
TEST_F(PanelTest, TheContextMenusViewportMenuHoldsTheSwitches)
{
    QWidget* canvas = panel->canvas();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40), canvas->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(canvas, &event);
    QMenu* menu = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* m = qobject_cast<QMenu*>(w);
        // Asking for a visible menu passes over menus that exist but are not open.
        if (m && m->isVisible() && m->testAttribute(Qt::WA_DeleteOnClose))
            menu = m;
    }
    ASSERT_NE(menu, nullptr);
    QMenu* viewportMenu = nullptr;
    for (QAction* a : menu->actions())
        if (a->menu() && a->text() == QStringLiteral("Viewport"))
            viewportMenu = a->menu();
    ASSERT_NE(viewportMenu, nullptr);
    QStringList texts;
    for (QAction* a : viewportMenu->actions())
        if (!a->isSeparator())
            texts << a->text();
    QStringList barTexts;
    for (QAction* a : panel->toolbar()->actions())
        if (!a->isSeparator())
            barTexts << a->text();
    // The lists are compared in order, so a switch added to, or moved in, just one of the two
    // places fails here.
    EXPECT_EQ(texts, barTexts);
    EXPECT_TRUE(texts.contains(QStringLiteral("Grid")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Fit")));

    // Picked with the keys as a person would: open the sub-menu, walk to
    // "Grid" and choose it.
    ViewportController* c = panel->controller();
    const bool grid = c->gridIsEnabled();
    QAction* gridAction = nullptr;
    for (QAction* a : viewportMenu->actions())
        if (a->text() == QStringLiteral("Grid"))
            gridAction = a;
    ASSERT_NE(gridAction, nullptr);
    // This relies on "Viewport" being the last entry of the context menu: the Right key opens the
    // sub-menu of whichever action is active.
    menu->setActiveAction(menu->actions().last());
    QTest::keyClick(menu, Qt::Key_Right);
    // The sub-menu may open a little after the key, and it has to be visible before it is given a
    // key itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewportMenu->isVisible(); }));
    viewportMenu->setActiveAction(gridAction);
    QTest::keyClick(viewportMenu, Qt::Key_Return);
    EXPECT_NE(c->gridIsEnabled(), grid);
    menu->close();
    // Delivers the deletion that closing scheduled, so the menu is gone before the panel is torn
    // down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(PanelTest, ClosingThePanelFreesTheController)
{
    // QPointers turn null when their objects are destroyed, which lets the test look at both after
    // the panel has gone.
    QPointer<ViewportController> controller = panel->controller();
    QPointer<ViewportLayer> selection = controller->selectionLayer();
    panel.reset();
    EXPECT_TRUE(controller.isNull());
    EXPECT_TRUE(selection.isNull());
}

TEST(PanelPlugin, ThePlugInLoadsThroughTheRegistryAndMakesTheViewportPanel)
{
    // The registry checks plug-ins against the running program's version,
    // which the application object would set.
    setRunningVersion(programVersion());
    PluginFactory registry;
    PluginFactory::install(&registry);
    registry.loadPluginsFromFolder(QDir(QStringLiteral(KREL_TEST_EXTENSIONS_DIR)));
    // The running version is global, so it is emptied again for the tests that follow.
    setRunningVersion(QVersionNumber());
    EXPECT_NE(registry.pluginWithId("krel.viewport"), nullptr);
    // Declared after the registry, the panel is destroyed before it, while the registry that
    // loaded its plug-in still exists.
    std::unique_ptr<Panel> panel(registry.createPanel("krel.panel.viewport"));
    // The registry is a local, so it is uninstalled before the first ASSERT could return and leave
    // a dangling pointer behind.
    PluginFactory::install(nullptr);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->id(), QByteArray("krel.panel.viewport"));
    // The name comes from the object's own meta-object, so it shows the class the plug-in really
    // made behind the Panel pointer.
    EXPECT_STREQ(panel->metaObject()->className(), "krel::viewport::ViewportPanel");
    ASSERT_NE(panel->panelWidget(), nullptr);
    EXPECT_STREQ(panel->panelWidget()->metaObject()->className(), "krel::viewport::ViewportCanvas");
}

} // namespace viewport_panel_test
} // namespace krel
