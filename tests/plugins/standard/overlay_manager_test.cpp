// The overlay manager panel as a person uses it: rows for the visible layers
// of the active viewport, check boxes that switch them, clicks that select
// one and show its parameters, and the "Create" menu.

#include "tests/plugins/standard/overlay_fixture.h"

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

namespace krel::test {
using namespace krel::standard;
namespace overlay_manager_test {

// A plain layer with parameters of its own kind: one group when selected.
class PlainLayer : public ViewportLayer
{
public:
    // The hidden flag is settled in the constructor, before a test can hand the layer to
    // addLayer(), so the panel meets a hidden layer already hidden.
    explicit PlainLayer(const QByteArray& id, bool hidden = false) : ViewportLayer(id)
    {
        setIsHidden(hidden);
    }
};

// Joins the panel to the overlay fixture. A test normally shows a canvas, then the panel, clicks
// on its rows, and compares what the panel holds with the controller's own layer stack.
class OverlayManagerPanel : public OverlayTest
{
protected:
    // The panel goes before the base class clears the active viewport and deletes the canvases. As
    // a member it would otherwise outlive that teardown and still be following them.
    void TearDown() override
    {
        manager.reset();
        OverlayTest::TearDown();
    }

    // The panel as the registry makes it, shown on its own.
    OverlayManager* showManager()
    {
        Panel* made = PluginFactory::current()->createPanel(OverlayManager::PanelId);
        // The cast gives null for a panel of another class. `manager` then owns nothing, so the
        // raw pointer has to be deleted here.
        manager.reset(qobject_cast<OverlayManager*>(made));
        if (!manager) {
            delete made;
            return nullptr;
        }
        // Tests that need the menu build it into a bar of their own through createAction(), so the
        // panel's own bar need not show.
        manager->menubar()->hide();
        manager->init();
        manager->resize(500, 400);
        manager->show();
        if (!QTest::qWaitForWindowExposed(manager.get()))
            return nullptr;
        settle();
        return manager.get();
    }

    // Keeps the order of the rows, so a comparison with visibleLayers() checks the order as well
    // as the contents. The panel must exist.
    std::vector<ViewportLayer*> rowLayers() const
    {
        std::vector<ViewportLayer*> layers;
        for (OverlayButton* row : manager->rows())
            layers.push_back(row->layer());
        return layers;
    }
    // What the rows are expected to match: the controller's stack in its own order, without the
    // hidden layers.
    static std::vector<ViewportLayer*> visibleLayers(ViewportController* c)
    {
        std::vector<ViewportLayer*> layers;
        for (ViewportLayer* layer : c->layers())
            if (!layer->isHidden())
                layers.push_back(layer);
        return layers;
    }
    void clickRow(OverlayButton* row)
    {
        // The point lies 4 pixels inside the right edge and halfway down, (196, 12) on a row of
        // 200 by 24. A hit on the check box would switch the layer, and the selection test expects
        // the grid to stay disabled.
        QTest::mouseClick(row, Qt::LeftButton, Qt::NoModifier, QPoint(row->width() - 4, row->height() / 2));
        settle();
    }
    void clickBox(OverlayButton* row)
    {
        QCheckBox* box = row->checkBox();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
        settle();
    }
    // Finds the item by the type id in its data, because its text is translated. Gives null when
    // the menu or the item is absent. The caller supplies the bar and keeps it alive while it
    // triggers the action.
    QAction* createAction(QMenuBar& bar, const QByteArray& id)
    {
        manager->buildMenu(&bar);
        for (QAction* a : bar.actions())
            if (a->menu() && a->text() == QStringLiteral("Create"))
                for (QAction* item : a->menu()->actions())
                    if (item->data().toByteArray() == id)
                        return item;
        return nullptr;
    }
    // Read from the settings at each call, so the expectation follows the configured colour. Rows
    // that are not selected are expected to be transparent.
    static QColor selectedColor()
    {
        return applicationSetting(QByteArrayLiteral("krel.settings.ui.color.viewport.bg")).value<QColor>();
    }

    // The canvas and the panel shown, with the grid layer's row.
    bool showGridRow()
    {
        // The canvas comes first and becomes the active viewport, so the panel has layers to list
        // as soon as it is initialised. A false result may leave the pointers below null, so tests
        // assert on it before using them.
        m_canvas = showCanvas();
        if (!m_canvas || !showManager())
            return false;
        m_grid = m_canvas->findLayerByType(QByteArrayLiteral("krel.layer.grid"));
        m_gridRow = m_grid ? manager->buttonForLayer(m_grid) : nullptr;
        return m_gridRow != nullptr;
    }

    std::unique_ptr<OverlayManager> manager;
    // These three are borrowed and filled by showGridRow(); a test that calls showCanvas() itself
    // leaves them null. The row pointer must not be used once the grid layer has been removed.
    ViewportController* m_canvas = nullptr;
    ViewportLayer* m_grid = nullptr;
    OverlayButton* m_gridRow = nullptr;
};

TEST_F(OverlayManagerPanel, ShowsARowForEveryVisibleLayerAndSelectsTheFirst)
{
    ViewportController* c = showCanvas();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(showManager(), nullptr);
    EXPECT_EQ(manager->viewport(), c);
    const std::vector<ViewportLayer*> visible = visibleLayers(c);
    ASSERT_FALSE(visible.empty());
    // At least one layer of the canvas has to be hidden, or the comparison of the rows would not
    // prove that hidden layers are left out.
    ASSERT_LT(visible.size(), c->layers().size());
    EXPECT_EQ(rowLayers(), visible);
    for (OverlayButton* row : manager->rows()) {
        EXPECT_EQ(row->checkBox()->isChecked(), row->layer()->isEnabled());
        EXPECT_EQ(row->label()->text(), translateString(row->layer()->layerId()));
        EXPECT_TRUE(row->isVisible());
    }
    EXPECT_EQ(manager->selectedLayer(), visible.front());
    EXPECT_EQ(manager->rows().front()->backgroundColor(), selectedColor());
    // Needs two or more rows: with a single one, front and back would be the same button and the
    // two colour checks would contradict each other.
    EXPECT_EQ(manager->rows().back()->backgroundColor(), QColor(Qt::transparent));
    EXPECT_EQ(manager->parameterLayout()->id(), visible.front()->layerId());

    // A hidden layer added later gets no row; a visible one comes last.
    auto* hidden = new PlainLayer("krel.test.hidden", true);
    // Both layers belong to the viewport once added and are deleted with it, so the test does not
    // delete them.
    auto* shown = new PlainLayer("krel.test.shown");
    c->addLayer(hidden, ViewportController::AboveCategory);
    c->addLayer(shown, ViewportController::AboveCategory);
    settle();
    EXPECT_EQ(manager->buttonForLayer(hidden), nullptr);
    ASSERT_NE(manager->buttonForLayer(shown), nullptr);
    EXPECT_EQ(manager->rows().back()->layer(), shown);
    // Two layers were added but the count grows by one.
    EXPECT_EQ(manager->rows().size(), visible.size() + 1);
}

TEST_F(OverlayManagerPanel, CheckBoxesSwitchLayersAndFollowThem)
{
    ASSERT_TRUE(showGridRow());
    ViewportController* c = m_canvas;
    ViewportLayer* grid = m_grid;
    OverlayButton* row = m_gridRow;
    // The grid has to start switched off, since the clicks below are read as on, then off.
    ASSERT_FALSE(grid->isEnabled());
    EXPECT_FALSE(row->checkBox()->isChecked());

    clickBox(row);
    EXPECT_TRUE(grid->isEnabled());
    EXPECT_TRUE(row->checkBox()->isChecked());
    clickBox(row);
    EXPECT_FALSE(grid->isEnabled());
    EXPECT_FALSE(row->checkBox()->isChecked());

    // Switched elsewhere: the box follows.
    c->toggleGrid(true);
    settle();
    EXPECT_TRUE(row->checkBox()->isChecked());
    c->toggleGrid(false);
    settle();
    EXPECT_FALSE(row->checkBox()->isChecked());
}

TEST_F(OverlayManagerPanel, ClickingARowSelectsItsLayerAndShowsItsParameters)
{
    ASSERT_TRUE(showGridRow());
    ViewportLayer* grid = m_grid;
    OverlayButton* row = m_gridRow;
    // Were the grid selected from the start, the click below would prove nothing.
    ASSERT_NE(manager->selectedLayer(), grid);

    clickRow(row);
    EXPECT_EQ(manager->selectedLayer(), grid);
    // Selecting a row must not switch its layer on.
    EXPECT_FALSE(grid->isEnabled());
    for (OverlayButton* other : manager->rows())
        EXPECT_EQ(other->backgroundColor(), other == row ? selectedColor() : QColor(Qt::transparent));
    EXPECT_EQ(manager->parameterLayout()->id(), grid->layerId());
    ASSERT_EQ(manager->parameterLayout()->groups().size(), 1);
    EXPECT_EQ(manager->parameterLayout()->groups().first()->model(), grid);
    // The order counts here and is not numeric: 2 comes ahead of 1. The rows-and-columns overlay
    // begins with the same four ids and adds 4, 5 and 6.
    EXPECT_EQ(manager->parameterLayout()->groups().first()->parameterIds(), (QVector<unsigned int> {0, 2, 1, 3}));

    // The same row again changes nothing.
    ParameterViewGroup* group = manager->parameterLayout()->groups().first();
    clickRow(row);
    // Compares addresses: a sheet built anew would hold another group object.
    EXPECT_EQ(manager->parameterLayout()->groups().first(), group);
}

TEST_F(OverlayManagerPanel, RemovingTheSelectedLayerSelectsTheFirstRemaining)
{
    ASSERT_TRUE(showGridRow());
    ViewportController* c = m_canvas;
    ViewportLayer* grid = m_grid;
    clickRow(m_gridRow);
    ASSERT_EQ(manager->selectedLayer(), grid);
    const size_t before = manager->rows().size();

    c->removeLayer(grid);
    // The layer is no longer the viewport's, so the test takes it over. It lives to the end of the
    // test, which keeps `grid` valid for the lookup below.
    std::unique_ptr<ViewportLayer> removed(grid);
    settle();
    EXPECT_EQ(manager->buttonForLayer(grid), nullptr);
    EXPECT_EQ(manager->rows().size(), before - 1);
    EXPECT_EQ(manager->selectedLayer(), manager->rows().front()->layer());
    EXPECT_EQ(manager->parameterLayout()->id(), manager->rows().front()->layer()->layerId());
    EXPECT_EQ(manager->rows().front()->backgroundColor(), selectedColor());

    // A viewport of two overlays: removing the selected one selects the
    // other, removing the last one empties the sheet.
    auto bare = std::make_unique<ViewportController>(nullptr);
    // This controller has no canvas and no layers yet, so switching to it must empty both the rows
    // and the sheet.
    core().gui()->setActiveViewport(bare.get());
    settle();
    EXPECT_TRUE(manager->rows().empty());
    EXPECT_TRUE(manager->parameterLayout()->groups().isEmpty());
    // The test keeps ownership of both overlays and takes them off again before `bare` is
    // destroyed, so they are not deleted twice.
    std::unique_ptr<RowsAndColumnsOverlay> a(makeOverlay());
    std::unique_ptr<RowsAndColumnsOverlay> b(makeOverlay());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    bare->addLayer(a.get(), ViewportController::AboveCategory);
    bare->addLayer(b.get(), ViewportController::AboveCategory);
    settle();
    ASSERT_EQ(rowLayers(), (std::vector<ViewportLayer*> {a.get(), b.get()}));
    // The second row is picked on purpose: after its removal the selection has to move back to the
    // first.
    clickRow(manager->buttonForLayer(b.get()));
    ASSERT_EQ(manager->selectedLayer(), b.get());
    bare->removeLayer(b.get());
    settle();
    EXPECT_EQ(rowLayers(), (std::vector<ViewportLayer*> {a.get()}));
    EXPECT_EQ(manager->selectedLayer(), a.get());
    ASSERT_EQ(manager->parameterLayout()->groups().size(), 1);
    EXPECT_EQ(manager->parameterLayout()->groups().first()->model(), a.get());
    bare->removeLayer(a.get());
    settle();
    EXPECT_TRUE(manager->rows().empty());
    EXPECT_EQ(manager->selectedLayer(), nullptr);
    EXPECT_TRUE(manager->parameterLayout()->groups().isEmpty());
    // The controller stops being the active viewport before it is destroyed, so the GUI manager is
    // not left with a pointer to a deleted object.
    core().gui()->setActiveViewport(nullptr);
    bare.reset();
    EXPECT_EQ(manager->viewport(), nullptr);
}

TEST_F(OverlayManagerPanel, FollowsTheActiveViewport)
{
    ViewportController* first = showCanvas();
    // Shown but not made active: the panel below has to start on the first canvas although this
    // one opened later.
    ViewportController* second = showCanvas(1.0, QPoint(10, 10), false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(showManager(), nullptr);
    RowsAndColumnsOverlay* overlay = makeOverlay();
    ASSERT_NE(overlay, nullptr);
    second->addLayer(overlay, ViewportController::BelowCategory);
    settle();
    EXPECT_EQ(manager->buttonForLayer(overlay), nullptr);
    // Moves the selection off the first row, so that finding the first layer selected after the
    // switch shows a fresh selection.
    clickRow(manager->rows().back());

    core().gui()->setActiveViewport(second);
    settle();
    EXPECT_EQ(manager->viewport(), second);
    EXPECT_EQ(rowLayers(), visibleLayers(second));
    EXPECT_NE(manager->buttonForLayer(overlay), nullptr);
    EXPECT_EQ(manager->selectedLayer(), visibleLayers(second).front());

    // The first viewport's stack no longer reaches the panel.
    auto* late = new PlainLayer("krel.test.late");
    first->addLayer(late, ViewportController::AboveCategory);
    settle();
    EXPECT_EQ(manager->buttonForLayer(late), nullptr);
    // Going back lists the stack as it is now, including the layer added while the panel was
    // looking elsewhere.
    core().gui()->setActiveViewport(first);
    settle();
    EXPECT_NE(manager->buttonForLayer(late), nullptr);
    EXPECT_EQ(manager->buttonForLayer(overlay), nullptr);
}

TEST_F(OverlayManagerPanel, CreateAddsTheChosenOverlayToTheActiveViewport)
{
    ViewportController* c = showCanvas();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(showManager(), nullptr);
    QMenuBar bar;
    QAction* create = createAction(bar, RowsAndColumnsOverlay::TypeName);
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->text(), translateString(RowsAndColumnsOverlay::TypeName));
    const size_t before = c->layers().size();

    create->trigger();
    settle();
    ASSERT_EQ(c->layers().size(), before + 1);
    ViewportLayer* added = c->findLayerByType(RowsAndColumnsOverlay::TypeName);
    ASSERT_NE(added, nullptr);
    // The type id alone would also fit a plain layer constructed with that id; the class name
    // shows that the factory made the real overlay.
    EXPECT_EQ(QByteArray(added->metaObject()->className()), QByteArray("krel::standard::RowsAndColumnsOverlay"));
    OverlayButton* row = manager->buttonForLayer(added);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->checkBox()->isChecked());
    // Made by its factory and initialised: it snaps with its defaults.
    point_d out;
    // Works because showCanvas() turned snapping on and pixel snapping off. The x of 98 is moved 2
    // units to 100.
    EXPECT_TRUE(c->snap(point_d(98, 40), &out));
    EXPECT_EQ(out.x, 100.0);

    clickRow(row);
    ASSERT_EQ(manager->parameterLayout()->groups().size(), 1);
    EXPECT_EQ(manager->parameterLayout()->groups().first()->parameterIds(),
              (QVector<unsigned int> {0, 2, 1, 3, 4, 5, 6}));
    clickBox(row);
    EXPECT_FALSE(added->isEnabled());
    // Cleared so that the 100 from the first snap cannot linger. With the overlay off x stays 98,
    // which shows that the earlier pull came from it.
    out = point_d();
    c->snap(point_d(98, 40), &out);
    EXPECT_EQ(out.x, 98.0);
}

TEST_F(OverlayManagerPanel, WithoutAViewportShowsNothingAndCreatesNothing)
{
    core().gui()->setActiveViewport(nullptr);
    ASSERT_NE(showManager(), nullptr);
    EXPECT_TRUE(manager->rows().empty());
    EXPECT_EQ(manager->selectedLayer(), nullptr);
    QMenuBar bar;
    QAction* create = createAction(bar, RowsAndColumnsOverlay::TypeName);
    // The menu offers the overlay even with no viewport, so triggering it has to be harmless.
    ASSERT_NE(create, nullptr);
    create->trigger();
    settle();
    EXPECT_TRUE(manager->rows().empty());

    // A viewport shown later that is not made active is left alone.
    ViewportController* c = showCanvas(1.0, QPoint(40, 30), false);
    ASSERT_NE(c, nullptr);
    const size_t before = c->layers().size();
    // The same action again, now with a canvas on screen: only the active viewport may receive a
    // layer, not whichever one exists.
    create->trigger();
    settle();
    EXPECT_EQ(c->layers().size(), before);
}

// The viewport goes away with its layers and no removal signals: the rows
// and the sheet go with them.
TEST_F(OverlayManagerPanel, ForgetsLayersDeletedWithTheirViewport)
{
    ViewportController* c = showCanvas();
    ASSERT_NE(c, nullptr);
    ASSERT_NE(showManager(), nullptr);
    // Both must hold something first, or finding them empty afterwards would prove nothing.
    ASSERT_FALSE(manager->rows().empty());
    ASSERT_FALSE(manager->parameterLayout()->groups().isEmpty());
    // Deletes the canvas while its controller is still the active viewport, unlike TearDown(),
    // which clears that first.
    canvases.clear();
    settle();
    EXPECT_TRUE(manager->rows().empty());
    EXPECT_EQ(manager->selectedLayer(), nullptr);
    EXPECT_TRUE(manager->parameterLayout()->groups().isEmpty());
    EXPECT_EQ(manager->viewport(), nullptr);
    QMenuBar bar;
    QAction* create = createAction(bar, RowsAndColumnsOverlay::TypeName);
    ASSERT_NE(create, nullptr);
    // Must not reach for the controller that has just been deleted.
    create->trigger();
    settle();
    EXPECT_TRUE(manager->rows().empty());
}

} // namespace overlay_manager_test
} // namespace krel::test
