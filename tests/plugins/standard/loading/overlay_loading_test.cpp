// The overlay manager and the rows-and-columns overlay as the built module
// registers them: the panel made by the registry adds the overlay through
// its "Create" menu to the viewport panel's real stack, where it snaps.

#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"

#include "studio/core/core.h"
#include "studio/document/project.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/panel.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/viewport/viewport_controller.h"
#include "studio/viewport/viewport_layer.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <memory>

namespace krel::test {
namespace overlay_loading_test {

// Takes an overlay from plugin registration to a working layer: the test creates the manager panel
// through the factory, triggers the overlay's entry in the Create menu, and checks the viewport's
// layer, the panel's rows and the snapping. The panel and the layer are identified by class name
// and id, since their classes are not included here. The active viewport is set before the panel
// is created, and the layer is removed before the panel and the project go.
class OverlaysInTheProgram : public WidgetTest
{
protected:
    // The panel's rows, one per visible layer.
    static int rowCount(QWidget* panel)
    {
        // Searches children at any depth and compares class names as text, so renaming the row
        // class would make the count 0.
        int rows = 0;
        for (QWidget* w : panel->findChildren<QWidget*>())
            rows += QByteArray(w->metaObject()->className()) == "krel::standard::OverlayButton" ? 1 : 0;
        return rows;
    }
};

TEST_F(OverlaysInTheProgram, TheManagerAddsTheRegisteredOverlayToTheViewport)
{
    const QByteArray overlayId = QByteArrayLiteral("krel.plugin.overlay.rows_and_columns");
    EXPECT_TRUE(PluginFactory::installed()->layerIds().contains(overlayId));
    EXPECT_EQ(translateString("krel.panel.overlay_manager"), QStringLiteral("Overlays"));
    openSceneItem([] { return new GraphicScene(); }, 300, 300);
    QWidget* canvas = nullptr;
    ViewportController* c = showViewportPanel(QPoint(40, 30), canvas);
    ASSERT_NE(c, nullptr);
    core().gui()->setActiveViewport(c);
    c->setIsSnapEnabled(true);
    settle();

    std::unique_ptr<Panel> panel(PluginFactory::installed()->createPanel(QByteArrayLiteral("krel.panel.overlay_manager")));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(QByteArray(panel->metaObject()->className()), QByteArray("krel::standard::OverlayManager"));
    panel->init();
    panel->resize(500, 300);
    panel->show();
    settle();
    // A count above zero shows that the name match in rowCount() works, which gives the later
    // plus-one comparison its meaning.
    const int rowsBefore = rowCount(panel.get());
    EXPECT_GT(rowsBefore, 0);

    QMenuBar bar;
    panel->buildMenu(&bar);
    QAction* create = nullptr;
    // The entry is picked by the overlay id in its data; its visible text is checked separately
    // below. Actions without a menu are skipped before their entries are read.
    for (QAction* a : bar.actions())
        if (a->menu() && a->text() == QStringLiteral("Create"))
            for (QAction* item : a->menu()->actions())
                if (item->data().toByteArray() == overlayId)
                    create = item;
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->text(), QStringLiteral("Rows and Columns"));
    create->trigger();
    settle();

    ViewportLayer* layer = c->findLayerByType(overlayId);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(QByteArray(layer->metaObject()->className()), QByteArray("krel::standard::RowsAndColumnsOverlay"));
    EXPECT_EQ(rowCount(panel.get()), rowsBefore + 1);
    bool labelled = false;
    for (QLabel* label : panel->findChildren<QLabel*>())
        labelled = labelled || label->text() == QStringLiteral("Rows and Columns");
    EXPECT_TRUE(labelled);
    point_d out;
    // Snapping was switched on earlier for this. The x of 98 must be pulled 2 units to 100; y is
    // not checked.
    EXPECT_TRUE(c->snap(point_d(98, 40), &out));
    EXPECT_EQ(out.x, 100.0);

    // The layer leaves the controller before it is deleted, so the stack does not keep a dead
    // pointer. The row count must then fall back to its starting value.
    c->removeLayer(layer);
    delete layer;
    settle();
    EXPECT_EQ(rowCount(panel.get()), rowsBefore);
    c->setIsSnapEnabled(false);
    // The panel is destroyed while the project it was showing is still open.
    panel.reset();
    if (Project::current())
        core().closeProject(false);
    settle();
}

} // namespace overlay_loading_test
} // namespace krel::test
