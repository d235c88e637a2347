// The info overlay and the spreadsheet panel in the running program. The
// overlay takes the stand-in's place in the viewport stack with its own
// texts. The panel is tried as a new user would: opened from its command,
// it lists the selected layer's points, switches tables from its "Mode"
// menu, follows the canvas's selection mode while "Link to Scene" is
// checked, mirrors points selected on the canvas as selected rows, and
// empties and disables itself when its node goes.

#include "shapes_program_fixture.h"

#include "support/log_capture.h"

#include "studio/core/core.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/selection_set.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/graphic/graphic.h"
#include "studio/document/selection_manager.h"
#include "studio/tools/tool_manager.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace krel::test {
namespace info_spreadsheet_program_test {

const QByteArray kPanelId = QByteArrayLiteral("krel.panel.spreadsheet");
const QByteArray kPanelCommand = QByteArrayLiteral("krel.plugin.command.create_spreadsheet_panel");

class InfoAndSpreadsheetInTheProgram : public ShapesProgramTest
{
protected:
    void SetUp() override
    {
        ShapesProgramTest::SetUp();
        openScene();
        core::selection()->setSelectionMode(PointComponent);
    }

    void TearDown() override
    {
        // The main window's viewport outlives the test: later tests compare
        // its pictures without the labels and start in the point mode.
        if (core().gui())
            for (ViewportController* c : core().gui()->viewports())
                if (ViewportLayer* info = c->findLayerByType(QByteArrayLiteral("krel.layer.virudi_info")))
                    info->setEnabled(false);
        core::selection()->setSelectionMode(PointComponent);
        // The panel's own window goes with it.
        if (Panel* shown = core().gui() ? core().gui()->findPanel(kPanelId) : nullptr) {
            QWidget* window = shown->window();
            if (window != static_cast<QWidget*>(core().gui()->mainWindow()))
                delete window;
            else
                delete shown;
        }
        ShapesProgramTest::TearDown();
    }

    // Opens the panel as its menu entry does; its table and its "Mode" menu.
    bool openPanel()
    {
        if (runCommand(kPanelCommand) != Command::Acted)
            return false;
        settle();
        panel = core().gui()->findPanel(kPanelId);
        table = panel ? panel->findChild<QTableView*>() : nullptr;
        if (!table)
            return false;
        panel->window()->resize(400, 500);
        table->resize(380, 400);
        for (QAction* entry : panel->menubar()->actions())
            if (entry->menu() && entry->text() == QStringLiteral("Mode"))
                modeMenu = entry->menu();
        return modeMenu != nullptr;
    }

    QAction* menuEntry(const QString& text) const
    {
        for (QAction* action : modeMenu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // A vector layer holding `g`, evaluated.
    Layer* vectorLayer(const Graphic& g)
    {
        Layer* layer = addLayer(true, QStringLiteral("Shape"));
        content = static_cast<StaticVirudiNode*>(Layer::getRenderNode(layer, 0));
        content->setGraphic(new Graphic(g));
        EXPECT_TRUE(evaluated(content));
        settle();
        return layer;
    }

    void reshape(const Graphic& g)
    {
        content->setGraphic(new Graphic(g));
        content->markDirty();
        EXPECT_TRUE(evaluated(content));
        settle();
    }

    static Graphic points(const std::vector<point_d>& list)
    {
        Graphic g;
        for (const point_d& p : list)
            g.addPoint(p);
        if (list.size() >= 2) {
            std::vector<Span> spans;
            for (std::uint32_t i = 0; i + 1 < list.size(); ++i)
                spans.emplace_back(0, i, i + 1, g.points[i], g.points[i + 1]);
            g.createSegment(spans);
        }
        g.recalculate();
        g.rebuildBounds(true);
        return g;
    }

    QStringList headers() const
    {
        QStringList out;
        for (int c = 0; c < table->model()->columnCount(); ++c)
            out << table->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    int rows() const { return table->model() ? table->model()->rowCount() : -1; }
    QVariant cell(int r, int c) const { return table->model()->index(r, c).data(); }
    std::vector<int> selectedRows() const
    {
        // Rows with any cell selected: a click in the table selects a cell.
        std::vector<int> out;
        for (const QModelIndex& index : table->selectionModel()->selectedIndexes())
            out.push_back(index.row());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    Panel* panel = nullptr;
    QTableView* table = nullptr;
    QMenu* modeMenu = nullptr;
    StaticVirudiNode* content = nullptr;
};

TEST_F(InfoAndSpreadsheetInTheProgram, SelectingALayerListsItsPointsAndEveryEvaluationUpdatesThem)
{
    ASSERT_TRUE(openPanel());
    EXPECT_FALSE(table->isEnabled());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(headers(), (QStringList {"X", "Y"}));

    Layer* layer = vectorLayer(points({{1, 2}, {3, 4}, {5, 6}, {7.5, 8}}));
    EXPECT_EQ(rows(), 0);
    select({layer});
    EXPECT_TRUE(table->isEnabled());
    ASSERT_EQ(rows(), 4);
    EXPECT_EQ(cell(3, 0), QVariant(7.5));
    EXPECT_EQ(cell(3, 1), QVariant(8.0));
    EXPECT_EQ(table->verticalHeader()->model()->headerData(2, Qt::Vertical).toString(), QStringLiteral("2"));

    // A re-evaluation with two points more before the others adds two rows
    // at the top; the tester sees nothing wrong.
    LogCapture log;
    QAbstractItemModelTester tester(table->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    reshape(points({{-1, -1}, {-2, -2}, {1, 2}, {3, 4}, {5, 6}, {7.5, 8}}));
    ASSERT_EQ(rows(), 6);
    EXPECT_EQ(cell(1, 0), QVariant(-2.0));
    EXPECT_EQ(cell(5, 0), QVariant(7.5));
    QStringList modelWarnings;
    for (const QString& m : log.messages())
        if (m.contains(QStringLiteral("FAIL")) || m.contains(QStringLiteral("QAbstractItemModelTester")))
            modelWarnings << m;
    EXPECT_TRUE(modelWarnings.isEmpty()) << modelWarnings.join(QLatin1Char('\n')).toStdString();

    // Typing into a cell keeps nothing.
    EXPECT_FALSE(table->model()->flags(table->model()->index(0, 0)) & Qt::ItemIsEditable);
    table->model()->setData(table->model()->index(0, 0), 42.0);
    EXPECT_EQ(cell(0, 0), QVariant(-1.0));
}

TEST_F(InfoAndSpreadsheetInTheProgram, TheModeMenuSwitchesTablesAndTheShownModeKeepsItsModel)
{
    ASSERT_TRUE(openPanel());
    select({vectorLayer(points({{0, 0}, {10, 0}, {10, 10}}))});
    QAction* span = menuEntry(QStringLiteral("Span"));
    QAction* segment = menuEntry(QStringLiteral("Segment"));
    QAction* path = menuEntry(QStringLiteral("Path"));
    QAction* point = menuEntry(QStringLiteral("Point"));
    ASSERT_TRUE(span && segment && path && point && menuEntry(QStringLiteral("Link to Scene")));
    EXPECT_TRUE(point->isChecked());

    span->trigger();
    EXPECT_TRUE(span->isChecked());
    EXPECT_EQ(headers(), (QStringList {"Pt A", "Out.X", "Out.Y", "In.X", "In.Y", "Pt B", "Type"}));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(cell(1, 0), QVariant(1u));
    EXPECT_EQ(cell(1, 5), QVariant(2u));
    EXPECT_EQ(cell(1, 6), QVariant(QStringLiteral("Line")));
    const QAbstractItemModel* shown = table->model();
    span->trigger();
    EXPECT_EQ(table->model(), shown);

    segment->trigger();
    EXPECT_EQ(headers(), (QStringList {"Start Pt", "End Pt", "Start Span", "End Span", "Span Count"}));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(cell(0, 4), QVariant(2));
    path->trigger();
    EXPECT_EQ(headers(), (QStringList {"Segments", "Interior"}));
    point->trigger();
    EXPECT_EQ(rows(), 3);
}

TEST_F(InfoAndSpreadsheetInTheProgram, LinkedTheTableFollowsTheCanvasModeUnlinkedItStays)
{
    ASSERT_TRUE(openPanel());
    select({vectorLayer(points({{0, 0}, {10, 0}, {10, 10}}))});
    QAction* link = menuEntry(QStringLiteral("Link to Scene"));
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->isChecked());
    SelectionManager* selection = core::selection();

    selection->setSelectionMode(SpanComponent);
    settle();
    EXPECT_TRUE(menuEntry(QStringLiteral("Span"))->isChecked());
    EXPECT_EQ(rows(), 2);

    link->trigger();
    EXPECT_FALSE(link->isChecked());
    selection->setSelectionMode(SegmentComponent);
    settle();
    EXPECT_TRUE(menuEntry(QStringLiteral("Span"))->isChecked());
    EXPECT_EQ(headers().first(), QStringLiteral("Pt A"));

    // Checked again, it takes the canvas's current mode.
    link->trigger();
    EXPECT_TRUE(menuEntry(QStringLiteral("Segment"))->isChecked());
    EXPECT_EQ(headers().first(), QStringLiteral("Start Pt"));
    EXPECT_EQ(rows(), 1);
    // A mode the table has no rows for changes nothing.
    selection->setSelectionMode(LayerComponent);
    settle();
    EXPECT_TRUE(menuEntry(QStringLiteral("Segment"))->isChecked());
}

TEST_F(InfoAndSpreadsheetInTheProgram, PointsSelectedOnTheCanvasSelectTheirRowsAndRowsStayInTheTable)
{
    ASSERT_TRUE(openPanel());
    Layer* layer = vectorLayer(points({{20, 20}, {120, 20}, {120, 120}, {20, 120}}));
    ViewportController* c = viewport(QByteArrayLiteral("krel.test.none"));
    ASSERT_NE(c, nullptr);
    select({layer});
    core::tools()->activateTool(QByteArrayLiteral("krel.plugin.tool.point_move"));
    settle();
    // A click on the third point of the canvas, 60, 80 being the scene's origin.
    const QPoint third(60 + 120, 80 + 120);
    QCursor::setPos(m_canvas->mapToGlobal(third));
    QTest::mouseClick(m_canvas, Qt::LeftButton, Qt::NoModifier, third);
    settle();
    Node* render = Layer::getRenderNode(layer, 0);
    const GraphicMask onCanvas = core::selection()->retrieveComponentSelection(render, PointComponent);
    ASSERT_TRUE(onCanvas.hasSelection());
    EXPECT_EQ(onCanvas.masks.front().toVector(4), std::vector<unsigned int>({2}));
    EXPECT_EQ(selectedRows(), std::vector<int>({2}));

    // Shift adds the first point on the canvas, and the table follows.
    const QPoint first(60 + 20, 80 + 20);
    QCursor::setPos(m_canvas->mapToGlobal(first));
    QTest::mouseClick(m_canvas, Qt::LeftButton, Qt::ShiftModifier, first);
    settle();
    EXPECT_EQ(selectedRows(), std::vector<int>({0, 2}));

    // Clicking rows selects them in the table only.
    const GraphicMask before = core::selection()->retrieveComponentSelection(render, PointComponent);
    table->show();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualRect(table->model()->index(1, 0)).center());
    settle();
    EXPECT_EQ(selectedRows(), std::vector<int>({1}));
    const GraphicMask after = core::selection()->retrieveComponentSelection(render, PointComponent);
    ASSERT_TRUE(after.hasSelection());
    EXPECT_EQ(after.masks.front().toVector(4), before.masks.front().toVector(4));
}

TEST_F(InfoAndSpreadsheetInTheProgram, DeletingTheNodeEmptiesAndDisablesTheTable)
{
    ASSERT_TRUE(openPanel());
    Layer* layer = vectorLayer(points({{0, 0}, {10, 0}}));
    select({layer});
    ASSERT_EQ(rows(), 2);
    ASSERT_TRUE(table->isEnabled());
    GraphUtils::deleteNodes({content});
    settle();
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(table->isEnabled());

    // An empty selection does the same.
    Layer* other = vectorLayer(points({{0, 0}, {10, 0}, {20, 0}}));
    select({other});
    ASSERT_EQ(rows(), 3);
    select({});
    EXPECT_EQ(rows(), 0);
    EXPECT_FALSE(table->isEnabled());
}

TEST_F(InfoAndSpreadsheetInTheProgram, ANodeWithoutOutputListsNothing)
{
    ASSERT_TRUE(openPanel());
    Layer* layer = vectorLayer(points({{0, 0}, {10, 0}}));
    // The cache loses its output, as before the node's first pass.
    NodeCache* cache = cacheOf(content);
    ASSERT_NE(cache, nullptr);
    cache->setData(content->defaultOutputPortId(), nullptr, false, 0);
    ASSERT_EQ(cache->defaultOutputData(), nullptr);
    select({layer});
    EXPECT_TRUE(table->isEnabled());
    EXPECT_EQ(rows(), 0);
    // A raster layer lists nothing either.
    select({addLayer(false, QStringLiteral("Raster"))});
    settle();
    EXPECT_EQ(rows(), 0);
}

TEST_F(InfoAndSpreadsheetInTheProgram, ThePanelOpensInTheCanvasModeWithItsTitleAndToolBar)
{
    select({vectorLayer(points({{0, 0}, {10, 0}, {10, 10}}))});
    // Whatever the link, opening takes the canvas's mode; a mode without a
    // table leaves the points.
    core::selection()->setSelectionMode(SegmentComponent);
    ASSERT_TRUE(openPanel());
    EXPECT_EQ(panel->name(), QStringLiteral("Spreadsheet"));
    EXPECT_FALSE(panel->toolbarIsHidden());
    EXPECT_TRUE(menuEntry(QStringLiteral("Segment"))->isChecked());
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(table->isEnabled());
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::MultiSelection);
}

TEST_F(InfoAndSpreadsheetInTheProgram, TheInfoOverlayTakesTheStandInsPlaceWithItsTexts)
{
    Layer* layer = vectorLayer(points({{0, 0}, {10, 0}, {10, 10}}));
    ViewportController* c = viewport(QByteArrayLiteral("krel.test.none"));
    ASSERT_NE(c, nullptr);
    ViewportLayer* info = c->findLayerByType(QByteArrayLiteral("krel.layer.virudi_info"));
    ASSERT_NE(info, nullptr);
    // The plug-in's own overlay, switched off until the user shows it.
    EXPECT_EQ(info->category(), 7);
    EXPECT_FALSE(info->isEnabled());
    const std::pair<unsigned int, const char*> names[] = {
        {0, "Text Colour"}, {1, "Text Size"}, {2, "Link to Selection Mode"}, {3, "Mode"}, {4, "Variable Name"}};
    for (const auto& name : names)
        EXPECT_EQ(info->parameterData(name.first, Parameter::NameRole).toString(), QString::fromLatin1(name.second));
    auto* mode = dynamic_cast<OptionParameter*>(info->parameter(3));
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->options(), (QStringList {"Point", "Span", "Segment", "Path", "Graphic"}));

    info->setEnabled(true);
    select({layer});
    settle();
    // Three labels grown by 70 around the points, at the canvas's origin.
    EXPECT_EQ(info->bounds(), bounds_i(60 - 70, 80 - 70, 60 + 10 + 70, 80 + 10 + 70));
    core::selection()->setSelectionMode(SpanComponent);
    EXPECT_EQ(info->parameterValue(3).toInt(), 1);
    select({});
    settle();
    EXPECT_FALSE(info->bounds().isValid());
}

} // namespace info_spreadsheet_program_test
} // namespace krel::test
