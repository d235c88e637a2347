// The layout the program ships as defaults/startup.layout: the viewport
// large, layers and library on the left, the parameter editor on the right
// and the graph below. It is written by the program's own writer:
// KREL_UPDATE_REFERENCES=1 builds the arrangement and saves it again.

#include "shell_fixture.h"

#include "studio/gui/layout_file.h"

#include <QDir>

namespace krel::test {
namespace default_layout_test {

// Checks the shipped startup layout twice: the parsed file must list one window with the docks of
// expectedDocks() in that order, and the restored layout must show each dock in its area with the
// viewport largest. When KREL_UPDATE_REFERENCES is 1 the arrangement is built and saved over the
// shipped file first, and the same checks then run on the new file. expectedDocks() drives both
// the building and the checking, so the two cannot drift apart.
QString shippedPath()
{
    return QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR)
                           + QStringLiteral("/../../../../resources/program/defaults/startup.layout"));
}

// The order is part of the contract: the file is compared with it, and the building code picks
// docks by index, 0 for the viewport to 4 for the graph. The list is static, so iterators from
// separate calls belong to the same container.
const QVector<LayoutDock>& expectedDocks()
{
    static const QVector<LayoutDock> docks{{"krel.panel.viewport", Qt::RightDockWidgetArea},
                                           {"krel.panel.layer", Qt::LeftDockWidgetArea},
                                           {"krel.panel.library", Qt::LeftDockWidgetArea},
                                           {"krel.panel.parameter-editor", Qt::RightDockWidgetArea},
                                           {"krel.panel.graph", Qt::BottomDockWidgetArea}};
    return docks;
}

using DefaultLayoutTest = ShellTest;

TEST_F(DefaultLayoutTest, TheShippedLayoutIsTheProgramsOwn)
{
    if (qEnvironmentVariableIntValue("KREL_UPDATE_REFERENCES") == 1) {
        Window* window = gui()->windowAtIndex(0);
        QVector<QDockWidget*> docks;
        for (const LayoutDock& dock : expectedDocks()) {
            Panel* panel = gui()->createPanel(dock.panelId);
            gui()->insertPanel(panel, 0);
            // insertPanel() has already docked the panel, so it is taken out and added again in
            // the wanted area. Removing a dock hides it, hence the show() below.
            window->removeDockWidget(dockOf(panel));
            window->addDockWidget(Qt::DockWidgetArea(dock.area), dockOf(panel));
            dockOf(panel)->show();
            docks.append(dockOf(panel));
        }
        // Puts the library below the layers; the next call puts the parameter editor to the right
        // of the viewport.
        window->splitDockWidget(docks[1], docks[2], Qt::Vertical);
        window->splitDockWidget(docks[0], docks[3], Qt::Horizontal);
        // The shares of 150, 400 and 170 make the viewport the widest, and 360 against 150 makes
        // it taller than the graph. Together they keep the size check at the end true.
        window->resizeDocks({docks[1], docks[0], docks[3]}, {150, 400, 170}, Qt::Horizontal);
        window->resizeDocks({docks[0], docks[4]}, {360, 150}, Qt::Vertical);
        settle();
        ASSERT_TRUE(gui()->saveLayout(shippedPath()));
    }
    QFile file(shippedPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    LayoutFile shipped;
    ASSERT_TRUE(LayoutFile::read(file.readAll(), &shipped));
    ASSERT_EQ(shipped.windows.size(), 1);
    EXPECT_EQ(shipped.windows.first().docks, expectedDocks());

    ASSERT_TRUE(gui()->restoreLayout(shippedPath()));
    settle();
    Window* window = gui()->windowAtIndex(0);
    ASSERT_EQ(window->docks().size(), 5);
    for (PanelDock* dock : window->docks()) {
        const QByteArray id = dock->panel()->id();
        const auto it = std::find_if(expectedDocks().begin(), expectedDocks().end(),
                                     [&](const LayoutDock& each) { return each.panelId == id; });
        // The iterator must be asserted before it is read, because a dock with an unexpected id
        // would leave it at the end.
        ASSERT_NE(it, expectedDocks().end());
        EXPECT_EQ(int(window->dockWidgetArea(dock)), it->area) << id.constData();
        EXPECT_TRUE(dock->isVisible());
    }
    // The viewport is the largest dock.
    PanelDock* viewport = dockOf(gui()->findPanel("krel.panel.viewport"));
    for (PanelDock* dock : window->docks()) {
        // The viewport is skipped, since its area cannot be less than itself; each other dock must
        // be strictly smaller.
        if (dock != viewport) {
            EXPECT_LT(dock->width() * dock->height(), viewport->width() * viewport->height());
        }
    }
}

} // namespace default_layout_test
} // namespace krel::test
