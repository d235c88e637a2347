// The tool bars of the main window with every plug-in installed: each tool a
// plug-in registers has its button in the root tool bar, the buttons come
// in groups, a click on one makes its tool the active one, and the quick
// tool bar of the context tool bar and the viewport's context menu offer
// the commands of the selection mode.

#include "studio/widgets/widget_fixture.h"

#include "studio/document/selection_manager.h"
#include "studio/gui/context_toolbar.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/toolbar.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/component.h"
#include "studio/core/core.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include <memory>

namespace krel::test {
namespace tool_bars_test {

const QByteArray kRootToolbar = QByteArrayLiteral("krel.core.toolbars.root");

// The application's own selection tools, which pickers and mask editors
// switch to and give back; no button offers them.
bool isApplicationTool(const QByteArray& id)
{
    return id == "krel.plugin.tool.component_selection" || id == "krel.plugin.tool.layer_selection";
}

// The actions of a bar or menu that a person can choose: no separators.
QList<QAction*> choosable(const QList<QAction*>& actions)
{
    QList<QAction*> found;
    for (QAction* action : actions)
        if (!action->isSeparator())
            found.append(action);
    return found;
}

class ToolBarsInTheProgram : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        openGraph({});
        QMainWindow* window = core().gui()->mainWindow();
        ASSERT_NE(window, nullptr);
        // A screen as wide as a person's, so no button waits in the
        // tool bar's overflow.
        window->resize(1920, 1000);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        settle();
    }

    void TearDown() override
    {
        core::selection()->setSelectionMode(PointComponent);
        core::tools()->setTool(nullptr);
        WidgetTest::TearDown();
    }

    Toolbar* rootToolbar() { return core().gui()->findToolbar(kRootToolbar); }

    Toolbar* quickToolbar()
    {
        auto* context = core().gui()->mainWindow()->findChild<ContextToolbar*>();
        return context ? context->quickToolbar() : nullptr;
    }

    // Switches the selection mode and waits out the quick tool bar's fade.
    bool showMode(Component mode)
    {
        // The tool bar follows changes of the mode: the mode in force is
        // left and taken again.
        if (core::selection()->selectionMode() == mode)
            core::selection()->setSelectionMode(mode == LayerComponent ? PointComponent : LayerComponent);
        core::selection()->setSelectionMode(mode);
        const QByteArray wanted = ContextToolbar::quickToolbarId(mode);
        return spinUntil([&] { return quickToolbar() && quickToolbar()->id() == wanted; });
    }
};

TEST_F(ToolBarsInTheProgram, EveryRegisteredToolHasItsButtonInTheRootToolBar)
{
    Toolbar* bar = rootToolbar();
    ASSERT_NE(bar, nullptr);
    const QList<QAction*> actions = bar->actions();
    int tools = 0;
    for (const QByteArray& id : core::tools()->toolIds()) {
        if (isApplicationTool(id))
            continue;
        ++tools;
        QAction* action = core::tools()->actionForToolId(id);
        ASSERT_NE(action, nullptr) << id.constData();
        EXPECT_TRUE(actions.contains(action)) << "no button for " << id.constData();
    }
    // The vector plug-in's twenty-four, the text tool, the raster
    // selection and the layer and gizmo tools at least.
    EXPECT_GE(tools, 28);
    int separators = 0;
    for (QAction* action : actions)
        separators += action->isSeparator() ? 1 : 0;
    EXPECT_GE(separators, 8) << "the tools come in groups";
    // The layer tool leads, as the start-up tool.
    ASSERT_FALSE(actions.isEmpty());
    EXPECT_EQ(actions.first(), core::tools()->actionForToolId("krel.plugin.tool.layer"));
}

TEST_F(ToolBarsInTheProgram, AClickOnTheStarButtonMakesTheStarToolActive)
{
    Toolbar* bar = rootToolbar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isEnabled());
    QAction* star = core::tools()->actionForToolId("krel.plugin.tool.star");
    ASSERT_NE(star, nullptr);
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(star));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << "the star button sits in the overflow";
    EXPECT_FALSE(button->icon().isNull());
    click(button);
    ASSERT_TRUE(spinUntil([&] { return core::tools()->currentTool() != nullptr; }));
    EXPECT_EQ(core::tools()->currentTool()->id(), QByteArray("krel.plugin.tool.star"));
    EXPECT_TRUE(star->isChecked());
}

TEST_F(ToolBarsInTheProgram, TheQuickToolBarOffersCommandsOfEachSelectionMode)
{
    // 64: the pixel mode of raster layers.
    for (Component mode : {PointComponent, SpanComponent, SegmentComponent, PathComponent, GraphicComponent,
                           LayerComponent, Component(64)}) {
        ASSERT_TRUE(showMode(mode)) << int(mode);
        Toolbar* quick = quickToolbar();
        EXPECT_FALSE(choosable(quick->actions()).isEmpty()) << quick->id().constData();
    }
}

TEST_F(ToolBarsInTheProgram, TheViewportContextMenuOffersTheCommandsOfEachSelectionMode)
{
    const QList<ViewportController*> viewports = core().gui()->viewports();
    ASSERT_FALSE(viewports.isEmpty()) << "the default layout docks a viewport";
    ViewportController* viewport = viewports.first();
    for (Component mode : {PointComponent, SpanComponent, SegmentComponent, PathComponent, GraphicComponent,
                           LayerComponent, Component(64)}) {
        ASSERT_TRUE(showMode(mode)) << int(mode);
        std::unique_ptr<QMenu> menu(viewport->createContextMenu(nullptr, nullptr));
        ASSERT_NE(menu, nullptr);
        // The first section, before the node menu's: the mode's commands.
        QList<QAction*> first;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                break;
            first.append(action);
        }
        EXPECT_FALSE(first.isEmpty()) << int(mode);
        for (QAction* action : first)
            EXPECT_FALSE(action->text().startsWith(QLatin1String("krel."))) << int(mode) << ": "
                                                                             << action->text().toStdString();
    }
}

} // namespace tool_bars_test
} // namespace krel::test
