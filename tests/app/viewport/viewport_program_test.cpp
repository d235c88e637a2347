// The viewport panel in the running program, tried as a new user would: the
// main window docks it from the program's default layout; a project whose
// scene has vector layers opens fitted into it; the layer selection tool
// outlines the layer clicked; a hover renders the vector scene no second
// time; the active tool takes a press before the guides do; a raster dragged
// in from the library shows its pixels in the vector scene; closing the
// panel takes its controller out of the GUI manager and frees it; and the
// panel's options bar shows the active tool's rows, follows the tool and
// hands values typed into it to the tool.

#include "studio/widgets/widget_fixture.h"
#include "support/file_dialog_driver.h"

#include "studio/document/library.h"
#include "studio/document/library_item.h"
#include "studio/document/raster_scene.h"
#include "studio/document/selection_manager.h"
#include "studio/document/viewport_guide.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/graph/layer.h"
#include "studio/gui/panel.h"
#include "studio/gui/panel_dock.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/graphic_scene_layer.h"
#include "studio/viewport/uber_selection_layer.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "studio/core/core.h"
#include "studio/document/project.h"

#include <QAbstractSpinBox>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <memory>

namespace krel::test {
namespace viewport_program_test {

const QByteArray kViewportPanel = QByteArrayLiteral("krel.panel.viewport");
const QByteArray kPressTool = QByteArrayLiteral("krel.plugin.tool.test_press");
const QByteArray kOptionsTool = QByteArrayLiteral("krel.plugin.tool.test_options");
const QByteArray kPlainOptionsTool = QByteArrayLiteral("krel.plugin.tool.test_plain_options");

// Notes the presses it is given and takes them while told to.
class PressTool : public Tool
{
public:
    PressTool() : Tool(kPressTool) {}
    int mouseDown(const ToolContext&) override
    {
        ++presses;
        return takes ? 1 : 0;
    }
    int mouseUp(const ToolContext&) override { return takes ? 2 : 0; }
    bool keyDown(const ToolContext& context) override
    {
        keys.append(context.key);
        return false;
    }

    QList<int> keys;
    int presses = 0;
    bool takes = true;
};

// A tool with rows of its own order on the options bar; one more row shows
// while its "more" switch is on, and another while it draws (told by its
// selection features, as an edit tool tells a change of its edit mode).
class OptionsTool : public Tool
{
public:
    enum : unsigned int { CountParameter = 0, SizeParameter = 1, ApplyParameter = 2, MoreParameter = 3 };
    static constexpr unsigned int DrawingFeatures = 0x4;

    OptionsTool() : Tool(kOptionsTool)
    {
        addParameter(IntegerParameter::createBoundedMin(CountParameter, 4, 1, 0));
        addParameter(new DoubleParameter(SizeParameter, 1.5, 0, 1, DataDecimal, QByteArray()));
        addParameter(new ButtonParameter(ApplyParameter, 0));
        addParameter(new BoolParameter(MoreParameter, false, 0));
    }
    void buildToolbar(ParameterToolbar* toolbar) override
    {
        ++fills;
        toolbar->addParameter(this, ApplyParameter);
        toolbar->addSpacer(4);
        toolbar->addParameter(this, SizeParameter);
        toolbar->addParameter(this, CountParameter);
        if (parameterValue(MoreParameter).toBool())
            toolbar->addParameter(this, MoreParameter);
        if (selectionLayerFeatures() & DrawingFeatures)
            toolbar->addSpacer(-1);
    }

    int fills = 0;
};

// A tool that leaves its bar to the base: every parameter, ascending ids.
class PlainOptionsTool : public Tool
{
public:
    PlainOptionsTool() : Tool(kPlainOptionsTool)
    {
        addParameter(new BoolParameter(1, true, 0));
        addParameter(IntegerParameter::createBoundedMin(0, 2, 0, 0));
    }
};

// The items of a bar, each by its widget's class and what tells it apart:
// a view's parameter, a label's text, a spacer's width.
QStringList barRows(QToolBar* bar)
{
    QStringList rows;
    for (QAction* action : bar->actions()) {
        QWidget* widget = bar->widgetForAction(action);
        if (!widget)
            continue;
        QString row = QString::fromLatin1(widget->metaObject()->className());
        if (auto* view = qobject_cast<ParameterView*>(widget))
            row += QStringLiteral(" #%1").arg(view->id());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            row += QStringLiteral(" '%1'").arg(label->text());
        else
            row += QStringLiteral(" %1..%2").arg(widget->minimumWidth()).arg(widget->maximumWidth());
        rows.append(row);
    }
    return rows;
}

// The rows the tool gives a bar of its own.
QStringList rowsOf(Tool* tool)
{
    ParameterToolbar direct;
    tool->buildToolbar(&direct);
    return barRows(&direct);
}

ParameterView* viewOf(QToolBar* bar, unsigned int id)
{
    for (auto* view : bar->findChildren<ParameterView*>())
        if (view->id() == id)
            return view;
    return nullptr;
}

Graphic filledRect(const bounds_d& r, const QColor& color)
{
    Graphic g;
    GraphicBuilder builder(&g);
    builder.drawRect(r.x1, r.y1, r.x2 - r.x1, r.y2 - r.y1, 1, 0.0);
    builder.endGraphic();
    Material m;
    Color fill;
    fill.fromQColor(color);
    m.setFillColor(fill);
    m.setStrokeFill(NoFill);
    g.material = m;
    return g;
}

int colorDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

class ViewportInTheProgram : public WidgetTest
{
protected:
    GuiManager* gui() { return core().gui(); }

    void SetUp() override
    {
        WidgetTest::SetUp();
        if (!tools()->hasTool(kPressTool)) {
            tools()->registerPluginTool(
                kPressTool, [] { return new PressTool(); }, ToolManager::AlwaysEnabled, {});
        }
        if (!tools()->hasTool(kOptionsTool)) {
            tools()->registerPluginTool(
                kOptionsTool, [] { return new OptionsTool(); }, ToolManager::AlwaysEnabled, {});
            tools()->registerPluginTool(
                kPlainOptionsTool, [] { return new PlainOptionsTool(); }, ToolManager::AlwaysEnabled, {});
        }
    }

    void TearDown() override
    {
        tools()->setTool(nullptr);
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
        if (layoutChanged) {
            // The next test finds the interface the program starts with,
            // with its one viewport panel.
            gui()->destroyInterface();
            gui()->launchInterface();
            settle();
        }
    }

    ToolManager* tools() { return core::tools(); }

    static ParameterToolbar* optionsBarOf(Panel* panel)
    {
        return panel ? panel->findChild<ParameterToolbar*>() : nullptr;
    }
    template <class T>
    T* activate(const QByteArray& id)
    {
        tools()->activateTool(id);
        settle();
        return dynamic_cast<T*>(tools()->currentTool());
    }

    // The main window's viewport panel; a test that closed it gets a new
    // one docked.
    Panel* viewportPanel()
    {
        Panel* panel = gui()->findPanel(kViewportPanel);
        if (!panel)
            panel = gui()->insertPanel(kViewportPanel, 0);
        settle();
        return panel;
    }
    ViewportController* controllerOf(Panel* panel)
    {
        for (ViewportController* c : gui()->viewports())
            if (panel && c->widget() == panel->panelWidget())
                return c;
        return nullptr;
    }
    static PanelDock* dockOf(Panel* panel)
    {
        for (QWidget* up = panel ? panel->parentWidget() : nullptr; up; up = up->parentWidget())
            if (auto* dock = qobject_cast<PanelDock*>(up))
                return dock;
        return nullptr;
    }
    static GraphicSceneLayer* vectorLayerOf(ViewportController* c)
    {
        for (ViewportLayer* layer : c->layers())
            if (auto* vector = dynamic_cast<GraphicSceneLayer*>(layer))
                return vector;
        return nullptr;
    }

    // Opens a project whose one item, a vector scene of three filled
    // rectangles, each on a layer of its own, is the active graph.
    void openScene()
    {
        registerValueTypes();
        auto* project = new Project(false);
        core().openProject(project);
        scene = new GraphicScene();
        scene->initGraph(1600, 1000, RGBA8);
        scene->setName(QStringLiteral("Scene"));
        layers.clear();
        const bounds_d rects[] = {{200, 200, 600, 500}, {700, 300, 1100, 800}, {1200, 150, 1450, 600}};
        const QColor colors[] = {QColor(220, 40, 40), QColor(40, 60, 220), QColor(40, 170, 60)};
        for (int i = 0; i < 3; ++i) {
            auto* node = new StaticVirudiNode(new Graphic(filledRect(rects[i], colors[i])));
            node->init();
            node->setName(QStringLiteral("Content %1").arg(i));
            scene->insertNode(node);
            Layer* layer = scene->createLayer(nullptr);
            layer->setName(QStringLiteral("Layer %1").arg(i));
            node->setLayer(layer);
            layer->setRenderNode(node, 0);
            layers.append(layer);
            areas.append(rects[i]);
            fills.append(colors[i]);
        }
        auto* item = new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString());
        project->library()->addItem(item, project->library()->rootFolder());
        item->edit();
        project->setModifiedSinceSave(false);
    }

    // Waits until the panel shows the evaluated scene and has painted it.
    ::testing::AssertionResult showsTheScene(Panel* panel)
    {
        ViewportController* c = controllerOf(panel);
        if (!c)
            return ::testing::AssertionFailure() << "the panel's controller is not among the viewports";
        GraphicSceneLayer* vector = vectorLayerOf(c);
        const bool shown = spinUntil([&] {
            CacheController* controller = core::controller();
            return vector && vector->isEnabled() && controller && !controller->isEvaluating()
                   && controller->cacheData().data() && controller->cacheData().dataType() == DataGraphic;
        });
        if (!shown)
            return ::testing::AssertionFailure() << "the vector scene was not shown";
        settle();
        grab(panel);
        return ::testing::AssertionSuccess();
    }

    QImage grab(Panel* panel) { return panel->panelWidget()->grab().toImage(); }

    // Where a scene point shows on the canvas.
    static QPoint at(ViewportController* c, const point_d& p)
    {
        const point_d v = (c->hierarchyTransform() * c->transform()).map(p);
        return QPoint(int(std::lround(v.x)), int(std::lround(v.y)));
    }
    static point_d middle(const bounds_d& r) { return point_d((r.x1 + r.x2) * 0.5, (r.y1 + r.y2) * 0.5); }

    void hover(QWidget* canvas, const QPoint& p)
    {
        QCursor::setPos(canvas->mapToGlobal(p));
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
    }
    void dragOn(QWidget* canvas, const QPoint& from, const QPoint& to)
    {
        hover(canvas, from);
        QTest::mousePress(canvas, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = from + (to - from) * step / 4;
            QCursor::setPos(canvas->mapToGlobal(p));
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(canvas->mapToGlobal(p)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
        }
        QTest::mouseRelease(canvas, Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }
    void clickOn(QWidget* canvas, const QPoint& p) { dragOn(canvas, p, p); }

    // The colour closest to `wanted` among the pixels across a horizontal
    // edge at `p` (five rows either side).
    static int closestAcross(const QImage& image, const QPoint& p, const QColor& wanted)
    {
        int best = 256;
        for (int dy = -5; dy <= 5; ++dy)
            if (image.rect().contains(p + QPoint(0, dy)))
                best = std::min(best, colorDistance(image.pixelColor(p + QPoint(0, dy)), wanted));
        return best;
    }

    // Set by a test that adds or closes panels.
    bool layoutChanged = false;
    GraphicScene* scene = nullptr;
    QList<Layer*> layers;
    QList<bounds_d> areas;
    QList<QColor> fills;
};

TEST_F(ViewportInTheProgram, TheMainWindowDocksThePanelAndAVectorSceneOpensFittedIntoIt)
{
    // The program's default layout names the panel; the registry makes it
    // from the installed module.
    Panel* panel = gui()->findPanel(kViewportPanel);
    ASSERT_NE(panel, nullptr) << "the default layout docks the viewport panel";
    EXPECT_STREQ(panel->metaObject()->className(), "krel::viewport::ViewportPanel");
    ASSERT_NE(panel->panelWidget(), nullptr);
    EXPECT_STREQ(panel->panelWidget()->metaObject()->className(), "krel::viewport::ViewportCanvas");
    ASSERT_NE(dockOf(panel), nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    QWidget* canvas = panel->panelWidget();
    ASSERT_LT(canvas->width(), 1600) << "the scene is larger than the view";

    // The whole scene inside the view, 50 pixels clear on the tighter
    // side, centred.
    const bounds_d shown = (c->hierarchyTransform() * c->transform()).mapBounds(c->sceneBounds());
    const double left = shown.x1;
    const double right = canvas->width() - shown.x2;
    const double top = shown.y1;
    const double bottom = canvas->height() - shown.y2;
    EXPECT_LT(c->scale(), 1.0);
    EXPECT_GE(std::min({left, right, top, bottom}), 49.0);
    EXPECT_LE(std::min({left, right, top, bottom}), 51.0 + 1.0 / c->scale());
    EXPECT_NEAR(left, right, 2.0);
    EXPECT_NEAR(top, bottom, 2.0);

    // Each layer's fill where its rectangle lies.
    const QImage image = grab(panel);
    for (int i = 0; i < layers.size(); ++i)
        EXPECT_LE(colorDistance(image.pixelColor(at(c, middle(areas[i]))), fills[i]), 24) << i;
}

TEST_F(ViewportInTheProgram, WithTheLayerSelectionToolAClickOutlinesTheLayerUnderIt)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    QWidget* canvas = panel->panelWidget();
    tools()->activateTool(LayerSelectionTool::ToolId);
    ASSERT_NE(qobject_cast<LayerSelectionTool*>(tools()->currentTool()), nullptr);
    settle();

    Layer* target = layers[1];
    auto* cache = dynamic_cast<LayerCache*>(cacheOf(target));
    ASSERT_NE(cache, nullptr);
    const QColor outline = cache->outlineColor();
    // The rectangle's top edge, away from the corners.
    const QPoint edge = at(c, point_d(middle(areas[1]).x, areas[1].y1));
    hover(canvas, QPoint(5, 5));
    const QImage before = grab(panel);
    ASSERT_GT(closestAcross(before, edge, outline), 40) << "no outline before the click";

    clickOn(canvas, at(c, middle(areas[1])));
    EXPECT_EQ(core::selection()->currentNodeSelection(), QList<Node*>({target}));
    hover(canvas, QPoint(5, 5));
    const QImage after = grab(panel);
    EXPECT_LE(closestAcross(after, edge, outline), 40) << "the layer's outline along its edge";
    // The other layers stay without one.
    const QPoint otherEdge = at(c, point_d(middle(areas[0]).x, areas[0].y1));
    EXPECT_GT(closestAcross(after, otherEdge, outline), 40);

    // Empty canvas clears the selection again.
    clickOn(canvas, QPoint(5, 5));
    EXPECT_TRUE(core::selection()->currentNodeSelection().isEmpty());
}

TEST_F(ViewportInTheProgram, AHoverChangeRendersTheVectorSceneNoSecondTime)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    QWidget* canvas = panel->panelWidget();
    GraphicSceneLayer* vector = vectorLayerOf(c);
    tools()->activateTool(LayerSelectionTool::ToolId);
    settle();
    hover(canvas, QPoint(5, 5));
    const QImage plain = grab(panel);
    const int renders = vector->renderCount();
    EXPECT_GT(renders, 0);

    // Over a layer the selection layer draws the hovered layer's bounds:
    // the picture changes, the scene is not rendered again.
    const QPoint over = at(c, middle(areas[0]));
    hover(canvas, over);
    settle();
    const QImage hovered = grab(panel);
    EXPECT_NE(hovered, plain) << "the hover shows";
    EXPECT_EQ(vector->renderCount(), renders);
    hover(canvas, at(c, middle(areas[2])));
    hover(canvas, QPoint(5, 5));
    settle();
    const QImage left = grab(panel);
    EXPECT_EQ(vector->renderCount(), renders);
    EXPECT_EQ(left, plain) << "the hover is gone again";
}

TEST_F(ViewportInTheProgram, APressReachesTheActiveToolBeforeTheGuides)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    QWidget* canvas = panel->panelWidget();
    // Guides are picked within two scene units: at scale 1 that is two
    // pixels either side.
    c->setScale(1.0);
    auto guide = std::make_unique<ViewportGuide>(point_d(800, 0), 90.0);
    ViewportGuide* line = guide.get();
    scene->addGuide(line);
    scene->keepGuide(std::move(guide));
    c->toggleGuide(true);
    // Guides come locked; a person unlocks them to drag one.
    ViewportLayer* guides = c->findLayerByType("krel.layer.guide");
    ASSERT_NE(guides, nullptr);
    guides->setParameterValue(2, false);
    settle();
    tools()->activateTool(kPressTool);
    auto* tool = dynamic_cast<PressTool*>(tools()->currentTool());
    ASSERT_NE(tool, nullptr);

    const QPoint on = at(c, point_d(800, 500));
    ASSERT_TRUE(canvas->rect().contains(on + QPoint(60, 0)));
    dragOn(canvas, on, on + QPoint(60, 0));
    EXPECT_EQ(tool->presses, 1);
    EXPECT_EQ(line->position().x, 800.0) << "the tool took the press: the guide stays";

    // A tool that lets the press go hands it on to the guides.
    tool->takes = false;
    dragOn(canvas, on, on + QPoint(60, 0));
    EXPECT_EQ(tool->presses, 2);
    EXPECT_NEAR(line->position().x, 860.0, 2.0) << "the guide followed the drag";
    guides->setParameterValue(2, true);
    c->toggleGuide(false);
}

// After a click into the viewport its panel has the keys, and its selection
// layers take B and Q for their own use. A name typed into the save dialog
// reaches the dialog whole all the same, and is saved with the project
// suffix; back in the main window the viewport has its keys again.
TEST_F(ViewportInTheProgram, ANameTypedIntoTheSaveDialogArrivesWholeAfterAClickInTheViewport)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    QWidget* canvas = panel->panelWidget();
    tools()->activateTool(kPressTool);
    auto* tool = dynamic_cast<PressTool*>(tools()->currentTool());
    ASSERT_NE(tool, nullptr);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(dockOf(panel), &enter);
    clickOn(canvas, at(c, point_d(100, 100)));
    ASSERT_EQ(gui()->activePanel(), panel);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QSettings().setValue(QStringLiteral("app/savepath"), folder.path());
    tool->keys.clear();
    const QString typed = QStringLiteral("bbb-qqq-BBB-abc");
    FileDialogDriver driver;
    driver.arm(typed);
    // The save command's dialog, as the program opens it.
    QFileDialog dialog(nullptr, QStringLiteral("Save Project"), folder.path(),
                       QStringLiteral("Brevancor Project (*.brv)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("brv"));
    if (dialog.exec() == QDialog::Accepted)
        core().saveProjectAs(dialog.selectedFiles().value(0));
    EXPECT_TRUE(driver.seen);
    EXPECT_EQ(driver.typedName, typed);
    EXPECT_TRUE(tool->keys.isEmpty()) << "the viewport heard none of the typing";
    const QString written = folder.filePath(typed + QStringLiteral(".brv"));
    EXPECT_TRUE(QFile::exists(written));
    EXPECT_EQ(Project::current()->path(), written);
    QSettings().remove(QStringLiteral("app/savepath"));

    // The main window has the focus again: the viewport hears the keys.
    QTest::keyClick(canvas, Qt::Key_X);
    EXPECT_EQ(tool->keys, QList<int>{Qt::Key_X});
}

// Going back to a scene whose picture is still up to date: the pass that
// follows finds nothing to evaluate and hands the picture out again, and
// the panel shows it rather than an empty page.
TEST_F(ViewportInTheProgram, ARasterSceneMadeActiveAgainShowsItsPictureAgain)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    GraphSession* vector = core::sessions()->activeSession();
    ASSERT_NE(vector, nullptr);

    auto* raster = new RasterScene();
    raster->initGraph(1600, 1000, RGBA8);
    raster->setName(QStringLiteral("Raster"));
    raster->setIsTransparent(false);
    const QColor paper(250, 200, 20);
    Color background;
    background.fromQColor(paper);
    raster->setBackgroundColor(background);
    auto* item = new NodeLibraryItem(raster, NodeLibraryItem::TypeId, QString());
    Project::current()->library()->addItem(item, Project::current()->library()->rootFolder());
    item->edit();
    GraphSession* rasterSession = core::sessions()->activeSession();
    ASSERT_EQ(core().graph(), raster);
    ViewportController* c = controllerOf(panel);
    ASSERT_NE(c, nullptr);
    auto showsThePaper = [&] {
        CacheController* controller = core::controller();
        if (!controller || controller->isEvaluating() || controller->cacheData().dataType() != DataRaster)
            return false;
        settle();
        return colorDistance(grab(panel).pixelColor(at(c, point_d(800, 500))), paper) <= 8;
    };
    ASSERT_TRUE(spinUntil(showsThePaper)) << "the raster scene is shown when first opened";

    vector->makeActive();
    ASSERT_TRUE(showsTheScene(panel));
    EXPECT_TRUE(spinUntil([&] {
        settle();
        return colorDistance(grab(panel).pixelColor(at(c, middle(areas[0]))), fills[0]) <= 8;
    })) << "the vector scene is shown again";
    rasterSession->makeActive();
    ASSERT_EQ(core().graph(), raster);
    EXPECT_TRUE(spinUntil(showsThePaper)) << "the raster scene is shown again";
}

// A raster from the library dragged into a vector scene becomes a layer
// that shows the raster's pixels where it was dropped.
TEST_F(ViewportInTheProgram, ARasterDroppedIntoAVectorSceneShowsItsPixels)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    ASSERT_NE(c, nullptr);

    const QColor paint(250, 200, 20);
    Color colour;
    colour.fromQColor(paint);
    auto* item = new InternalRasterItem(new Raster(120, 80, RGBA8, colour), QStringLiteral("Patch"));
    Library* library = Project::current()->library();
    library->addItem(item, library->rootFolder());

    // Dropped on empty paper left of the second rectangle.
    const point_d corner(100, 600);
    QWidget* canvas = panel->panelWidget();
    const QPoint p = at(c, corner);
    QMimeData mime;
    mime.setData(QString::fromLatin1(LibraryItem::LibraryItemMime), Library::writeItemPayload({item}));
    QDragEnterEvent enter(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(p, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &move);
    QDropEvent drop(QPointF(p), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas, &drop);
    ASSERT_TRUE(drop.isAccepted());

    const point_d inside(corner.x + 60, corner.y + 40);
    EXPECT_TRUE(spinUntil([&] {
        CacheController* controller = core::controller();
        if (!controller || controller->isEvaluating())
            return false;
        settle();
        return colorDistance(grab(panel).pixelColor(at(c, inside)), paint) <= 8;
    })) << "the dropped raster is drawn";
    // Outside the raster the paper shows as before.
    EXPECT_GT(colorDistance(grab(panel).pixelColor(at(c, point_d(corner.x + 140, corner.y + 40))), paint), 8);
}

TEST_F(ViewportInTheProgram, AnEmptyRasterSetToMatchTheViewportTakesTheViewportsSize)
{
    Panel* panel = viewportPanel();
    ASSERT_NE(panel, nullptr);
    openScene();
    ASSERT_TRUE(showsTheScene(panel));
    ViewportController* c = controllerOf(panel);
    clickOn(panel->panelWidget(), QPoint(5, 5));
    ASSERT_EQ(gui()->activeViewport(), c);
    ASSERT_EQ(c->sceneBounds().x2 - c->sceneBounds().x1, 1600.0);

    auto* node = dynamic_cast<EmptyRasterNode*>(Node::makeKind(EmptyRasterNode::IdType, true));
    ASSERT_NE(node, nullptr) << "the program registers the empty raster";
    scene->insertNode(node);
    EXPECT_EQ(node->parameterValue(EmptyRasterNode::WidthParameter).toInt(), 100);
    // The parameter panel's button sets the button parameter.
    node->setParameterValue(EmptyRasterNode::MatchViewportParameter, QVariant(true));
    EXPECT_EQ(node->parameterValue(EmptyRasterNode::WidthParameter).toInt(), 1600);
    EXPECT_EQ(node->parameterValue(EmptyRasterNode::HeightParameter).toInt(), 1000);
}

TEST_F(ViewportInTheProgram, ClosingThePanelRemovesItsViewportAndFreesTheController)
{
    layoutChanged = true;
    QPointer<Panel> first = viewportPanel();
    ASSERT_FALSE(first.isNull());
    QPointer<Panel> second = gui()->insertPanel(kViewportPanel, 0);
    ASSERT_FALSE(second.isNull());
    settle();
    openScene();
    ASSERT_TRUE(showsTheScene(first));
    QPointer<ViewportController> closing = controllerOf(first);
    ViewportController* staying = controllerOf(second);
    ASSERT_FALSE(closing.isNull());
    ASSERT_NE(staying, nullptr);
    QPointer<UberSelectionLayer> selection = closing->selectionLayer();

    // A press makes the panel's viewport the active one.
    QWidget* canvas = first->panelWidget();
    clickOn(canvas, QPoint(5, 5));
    ASSERT_EQ(gui()->activeViewport(), closing.data());

    QSignalSpy changed(gui(), &GuiManager::activeViewportDidChange);
    PanelDock* dock = dockOf(first);
    ASSERT_NE(dock, nullptr);
    dock->title()->closeButton()->click();
    settle();
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(closing.isNull()) << "the controller is freed";
    EXPECT_TRUE(selection.isNull()) << "with its layers";
    // Only the GUI manager's removal hands the active viewport on.
    EXPECT_EQ(gui()->viewports(), QList<ViewportController*>({staying}));
    EXPECT_EQ(gui()->activeViewport(), staying);
    EXPECT_GE(changed.count(), 1);
    // The remaining panel keeps working.
    clickOn(second->panelWidget(), QPoint(5, 5));
    EXPECT_EQ(gui()->activeViewport(), staying);
}

TEST_F(ViewportInTheProgram, TheOptionsBarShowsTheActiveToolsRowsAndFollowsTheTool)
{
    Panel* panel = viewportPanel();
    ParameterToolbar* bar = optionsBarOf(panel);
    ASSERT_NE(bar, nullptr) << "the panel has an options bar";
    tools()->setTool(nullptr);
    settle();
    EXPECT_EQ(barRows(bar), QStringList()) << "no tool, no rows";

    // Across the panel, above the rulers and the canvas.
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->height(), 36);
    EXPECT_EQ(bar->width(), panel->width());
    EXPECT_LE(bar->geometry().bottom(), panel->panelWidget()->mapTo(panel, QPoint(0, 0)).y());
    const int narrowest = panel->minimumSizeHint().width();
    const int width = panel->width();

    struct Case
    {
        QByteArray id;
        QList<unsigned int> views;
    };
    const Case cases[] = {
        {kOptionsTool, {OptionsTool::ApplyParameter, OptionsTool::SizeParameter, OptionsTool::CountParameter}},
        {kPlainOptionsTool, {0, 1}},
        {kOptionsTool, {OptionsTool::ApplyParameter, OptionsTool::SizeParameter, OptionsTool::CountParameter}},
    };
    for (const Case& c : cases) {
        Tool* tool = activate<Tool>(c.id);
        ASSERT_NE(tool, nullptr) << c.id.constData();
        const QStringList rows = barRows(bar);
        EXPECT_EQ(rows, rowsOf(tool)) << c.id.constData();
        QList<unsigned int> views;
        for (const QString& row : rows)
            if (row.contains(QLatin1Char('#')))
                views.append(row.section(QLatin1Char('#'), 1).toUInt());
        EXPECT_EQ(views, c.views) << c.id.constData();
        for (auto* view : bar->findChildren<ParameterView*>())
            EXPECT_EQ(view->model(), tool) << c.id.constData() << " shows only the active tool's views";
        // Rows that do not fit go behind the bar's extension button; they
        // never widen the panel or its dock.
        EXPECT_EQ(panel->minimumSizeHint().width(), narrowest) << c.id.constData();
        EXPECT_EQ(panel->width(), width) << c.id.constData();
    }
    tools()->setTool(nullptr);
    settle();
    EXPECT_EQ(barRows(bar), QStringList());
    EXPECT_TRUE(bar->findChildren<ParameterView*>().isEmpty());
}

TEST_F(ViewportInTheProgram, AValueTypedIntoTheOptionsBarReachesTheTool)
{
    ParameterToolbar* bar = optionsBarOf(viewportPanel());
    ASSERT_NE(bar, nullptr);
    auto* tool = activate<OptionsTool>(kOptionsTool);
    ASSERT_NE(tool, nullptr);
    QPointer<ParameterView> view = viewOf(bar, OptionsTool::CountParameter);
    ASSERT_FALSE(view.isNull());
    auto* edit = view->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isVisible());
    click(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(tool->parameterValue(OptionsTool::CountParameter).toInt(), 12);
    // The rows stay the same, so the field stays where it was typed into.
    EXPECT_FALSE(view.isNull());
    EXPECT_EQ(viewOf(bar, OptionsTool::CountParameter), view.data());

    // The next instance of the tool starts with the value.
    activate<Tool>(kPlainOptionsTool);
    tool = activate<OptionsTool>(kOptionsTool);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->parameterValue(OptionsTool::CountParameter).toInt(), 12);
    view = viewOf(bar, OptionsTool::CountParameter);
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->value().toInt(), 12);
}

TEST_F(ViewportInTheProgram, TheOptionsBarIsRefilledWhenTheToolsRowsChange)
{
    ParameterToolbar* bar = optionsBarOf(viewportPanel());
    ASSERT_NE(bar, nullptr);
    auto* tool = activate<OptionsTool>(kOptionsTool);
    ASSERT_NE(tool, nullptr);
    const int rowsAtFirst = barRows(bar).size();

    // A parameter whose value the rows depend on.
    tool->setParameterValue(OptionsTool::MoreParameter, true);
    EXPECT_TRUE(spinUntil([&] { return viewOf(bar, OptionsTool::MoreParameter) != nullptr; }));
    EXPECT_EQ(barRows(bar), rowsOf(tool));
    // A change of mode, told by the selection features.
    tool->setSelectionLayerFeatures(tool->selectionLayerFeatures() | OptionsTool::DrawingFeatures);
    EXPECT_TRUE(spinUntil([&] { return barRows(bar) == rowsOf(tool); }));
    // The switch with its label and gap, and the stretch.
    EXPECT_EQ(barRows(bar).size(), rowsAtFirst + 4);
    tool->setParameterValue(OptionsTool::MoreParameter, false);
    tool->setSelectionLayerFeatures(tool->selectionLayerFeatures() & ~OptionsTool::DrawingFeatures);
    EXPECT_TRUE(spinUntil([&] { return barRows(bar).size() == rowsAtFirst; }));
    EXPECT_EQ(barRows(bar), rowsOf(tool));

    // A value the rows do not depend on leaves the views in place.
    QPointer<ParameterView> size = viewOf(bar, OptionsTool::SizeParameter);
    const int fills = tool->fills;
    tool->setParameterValue(OptionsTool::SizeParameter, 7.25);
    settle();
    EXPECT_FALSE(size.isNull());
    EXPECT_EQ(viewOf(bar, OptionsTool::SizeParameter), size.data());
    EXPECT_DOUBLE_EQ(size->value().toDouble(), 7.25);
    // Told once, asked once (the check), not refilled.
    EXPECT_EQ(tool->fills, fills + 1);
}

TEST_F(ViewportInTheProgram, EveryViewportPanelShowsTheActiveToolsOptions)
{
    layoutChanged = true;
    QPointer<Panel> first = viewportPanel();
    QPointer<Panel> second = gui()->insertPanel(kViewportPanel, 0);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    settle();
    auto* tool = activate<OptionsTool>(kOptionsTool);
    ASSERT_NE(tool, nullptr);
    const QStringList rows = rowsOf(tool);
    EXPECT_EQ(barRows(optionsBarOf(first)), rows);
    EXPECT_EQ(barRows(optionsBarOf(second)), rows);

    // A value typed in one bar shows in the other.
    ParameterView* there = viewOf(optionsBarOf(second), OptionsTool::CountParameter);
    ASSERT_NE(there, nullptr);
    tool->setParameterValue(OptionsTool::CountParameter, 9);
    settle();
    EXPECT_EQ(there->value().toInt(), 9);

    // A closed panel no longer follows the tool; the other one does.
    PanelDock* dock = dockOf(first);
    ASSERT_NE(dock, nullptr);
    dock->title()->closeButton()->click();
    settle();
    ASSERT_TRUE(first.isNull());
    Tool* plain = activate<Tool>(kPlainOptionsTool);
    ASSERT_NE(plain, nullptr);
    plain->setParameterValue(0, 5);
    settle();
    EXPECT_EQ(barRows(optionsBarOf(second)), rowsOf(plain));
    tools()->setTool(nullptr);
    settle();
    EXPECT_EQ(barRows(optionsBarOf(second)), QStringList());
}

} // namespace viewport_program_test
} // namespace krel::test
