// The dope sheet and the curve editor that the parameter menu opens, in
// the running program with the viewport module installed: the keyed
// parameters of the selected layer listed with their keys over the scene's
// frames, a click going to a key's frame, a drag moving a key and Delete
// removing one, each one undo step; the curve editor showing the chosen
// parameter's track and editing its keys the same way.

#include "studio/widgets/screenshot_compare.h"
#include "key_scene_support.h"
#include "studio/widgets/widget_fixture.h"
#include "studio/widgets/popup_menu_driver.h"
#include "support/event_loop.h"

#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/graph/layer.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameter_views/parameter_menu_button.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/track.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/curve_editor.h"

#include "kernel/graphic/graphic.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace krel::test {
namespace key_panels_program_test {

const QByteArray kDopeSheet = QByteArrayLiteral("krel.panel.dope-sheet");
const QByteArray kCurveEditor = QByteArrayLiteral("krel.panel.curve-editor");

// The dope sheet's geometry, as a person sees it: names on the left, the
// ruler on top, one row per keyed parameter.
constexpr int NameWidth = 160;
constexpr int RulerHeight = 24;
constexpr int RowHeight = 22;
constexpr int Margin = 10;

class KeyPanelsInTheProgram : public WidgetTest
{
protected:
    GuiManager* gui() { return core().gui(); }

    void TearDown() override
    {
        // The floating windows close as a person closes them.
        for (const QByteArray& id : {kDopeSheet, kCurveEditor}) {
            for (int tries = 0; tries < 4; ++tries) {
                Panel* panel = gui()->findPanel(id);
                if (!panel || panel->window() == gui()->mainWindow())
                    break;
                panel->window()->close();
                settle();
            }
        }
        // A frame a test asked for is shown before the next test starts, so
        // that no request is left pending in the shared controller.
        waitForRequestedFrame();
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
    }

    // A scene of frames 0 to 40 with one layer whose rotation is keyed at
    // frames 0 and 20 and whose opacity at 10 and 30; the layer selected.
    void openKeyedLayer()
    {
        Project* project = nullptr;
        scene = openFortyFrameScene(project);
        auto* content = new StaticVirudiNode(new Graphic());
        content->init();
        scene->insertNode(content);
        layer = scene->createLayer(nullptr);
        layer->setName(QStringLiteral("Layer"));
        content->setLayer(layer);
        layer->setRenderNode(content, 0);
        editInLibrary(project, scene);
        Track* rotation = layer->createParameterTrack(Layer::RotationParameter);
        rotation->insertKeyAtFrame(QVariant(0.0), 0.0, SplinePoint::Linear);
        rotation->insertKeyAtFrame(QVariant(90.0), 20.0, SplinePoint::Linear);
        Track* opacity = layer->createParameterTrack(Layer::OpacityParameter);
        opacity->insertKeyAtFrame(QVariant(100.0), 10.0, SplinePoint::Linear);
        opacity->insertKeyAtFrame(QVariant(40.0), 30.0, SplinePoint::Linear);
        core::selection()->setSelection(layer, SelectionReplace);
        settle();
    }

    // Opens a panel as the rotation row's parameter menu does.
    Panel* openFromParameterMenu(const QByteArray& id)
    {
        ParameterMenuButton button(cacheOf(layer), Layer::RotationParameter);
        if (id == kDopeSheet)
            button.showDopeSheet();
        else
            button.showCurveEditor();
        settle();
        Panel* panel = gui()->findPanel(id);
        if (panel) {
            panel->window()->resize(640, 320);
            settle();
        }
        return panel;
    }

    static QWidget* dopeSheetView(Panel* panel)
    {
        return panel ? panel->findChild<QWidget*>(QStringLiteral("krel.dope_sheet.view")) : nullptr;
    }
    static CurveEditor* curveEditor(Panel* panel) { return panel ? panel->findChild<CurveEditor*>() : nullptr; }

    QPoint keyPoint(QWidget* view, int row, double frame)
    {
        CacheController* controller = core::controller();
        const double first = controller->firstFrame();
        const double last = std::max(controller->lastFrame(), first + 1.0);
        const double width = view->width() - NameWidth - 2 * Margin;
        const double x = NameWidth + Margin + (frame - first) * width / (last - first);
        return QPoint(int(std::lround(x)), RulerHeight + row * RowHeight + RowHeight / 2);
    }

    void dragOn(QWidget* view, const QPoint& from, const QPoint& to)
    {
        QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, from);
        for (int step = 1; step <= 4; ++step) {
            const QPoint p = from + (to - from) * step / 4;
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(view->mapToGlobal(p)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, to);
        settle();
    }

    // The editor takes the key it shows hovered: the pointer goes there
    // first, then the click selects it.
    static void clickKey(CurveEditor* editor, double frame, double value)
    {
        const QPoint at = editor->viewTransform().map(QPointF(frame, value)).toPoint();
        QCursor::setPos(editor->mapToGlobal(at));
        QMouseEvent hover(QEvent::MouseMove, QPointF(at), QPointF(editor->mapToGlobal(at)), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &hover);
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, at);
    }

    // A right press opens the editor's menu as the window system does: the
    // press, then the menu event; the menu's loop takes the release.
    void chooseFromMenu(CurveEditor* editor, const QStringList& path)
    {
        PopupMenuDriver driver;
        driver.arm(path);
        const QPoint at(editor->width() / 2, editor->height() / 2);
        QTest::mousePress(editor, Qt::RightButton, Qt::NoModifier, at);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
        QApplication::sendEvent(editor, &menu);
        EXPECT_TRUE(driver.finished) << path.join(QStringLiteral(" > ")).toStdString();
        settle();
    }

    QVector<double> keysOf(unsigned int id)
    {
        QVector<double> frames;
        if (Track* track = layer->parameterTrack(id))
            for (Channel* channel : track->channels())
                for (const SplinePoint& key : channel->points())
                    if (!frames.contains(key.x))
                        frames.append(key.x);
        std::sort(frames.begin(), frames.end());
        return frames;
    }

    // The controller follows the opened scene once it was evaluated.
    bool sceneShown()
    {
        return spinUntil([&] {
            CacheController* controller = core::controller();
            return controller && controller->lastFrame() == 40.0 && !controller->isEvaluating();
        });
    }

    GraphicScene* scene = nullptr;
    Layer* layer = nullptr;
};

TEST_F(KeyPanelsInTheProgram, TheDopeSheetGoesToKeysMovesAndDeletesThemOneUndoStepEach)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());
    Panel* panel = openFromParameterMenu(kDopeSheet);
    ASSERT_NE(panel, nullptr) << "the viewport module registers the dope sheet";
    EXPECT_NE(panel->window(), gui()->mainWindow()) << "it opens in a window of its own";
    QWidget* view = dopeSheetView(panel);
    ASSERT_NE(view, nullptr);

    // Row 0 is the rotation (id 8), row 1 the opacity (id 15).
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, keyPoint(view, 1, 30.0));
    settle();
    EXPECT_EQ(core::controller()->requestedFrame(), 30.0) << "a click goes to the key's frame";

    const int undoBefore = undoSize();
    dragOn(view, keyPoint(view, 0, 20.0), keyPoint(view, 0, 25.0));
    EXPECT_EQ(keysOf(Layer::RotationParameter), QVector<double>({0.0, 25.0}));
    EXPECT_EQ(layer->parameterTrack(Layer::RotationParameter)->valueAtFrame(25.0).toDouble(), 90.0);
    EXPECT_EQ(undoSize(), undoBefore + 1);

    // The moved key is selected: Delete removes it.
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    EXPECT_EQ(keysOf(Layer::RotationParameter), QVector<double>({0.0}));
    EXPECT_EQ(undoSize(), undoBefore + 2);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(keysOf(Layer::RotationParameter), QVector<double>({0.0, 25.0}));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(keysOf(Layer::RotationParameter), QVector<double>({0.0, 20.0}));
    UndoManager::current()->redo();
    settle();
    EXPECT_EQ(keysOf(Layer::RotationParameter), QVector<double>({0.0, 25.0}));
    EXPECT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0, 30.0}));

    // A press away from any key selects none: Delete removes nothing.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, keyPoint(view, 1, 20.0));
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    EXPECT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0, 30.0}));
}

TEST_F(KeyPanelsInTheProgram, AKeyMovedOnTheDopeSheetKeepsItsInterpolationTangentsAndChannels)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());

    // The rotation key at 20 holds its value towards a third key at 40 and
    // carries tangents of its own.
    Track* rotation = layer->parameterTrack(Layer::RotationParameter);
    rotation->insertKeyAtFrame(QVariant(0.0), 40.0, SplinePoint::Linear);
    Channel* angle = rotation->channels().at(0);
    Spline shaped = angle->spline();
    for (SplinePoint& key : shaped.points()) {
        if (key.x != 20.0)
            continue;
        key.outType = SplinePoint::Step;
        key.autoTangents = false;
        key.tangentsLinked = false;
        key.in = point_d(-3.0, 5.0);
        key.out = point_d(6.0, -2.0);
    }
    angle->setSpline(shaped);
    rotation->updateChannels();
    SplinePoint expected;
    for (const SplinePoint& key : angle->points())
        if (key.x == 20.0)
            expected = key;
    expected.x = 25.0;

    // The position is keyed in its x channel alone.
    Track* position = layer->createParameterTrack(Layer::PositionParameter);
    position->channels().at(0)->insertKeyAtFrame(10.0, 10.0, SplinePoint::Linear);
    position->channels().at(0)->insertKeyAtFrame(50.0, 30.0, SplinePoint::Linear);
    position->updateChannels();
    settle();

    Panel* panel = openFromParameterMenu(kDopeSheet);
    QWidget* view = dopeSheetView(panel);
    ASSERT_NE(view, nullptr);
    // Rows follow the parameter ids: position (3), rotation (8), opacity (15).
    dragOn(view, keyPoint(view, 1, 20.0), keyPoint(view, 1, 25.0));
    ASSERT_EQ(keysOf(Layer::RotationParameter), QVector<double>({0.0, 25.0, 40.0}));
    SplinePoint moved;
    for (const SplinePoint& key : angle->points())
        if (key.x == 25.0)
            moved = key;
    EXPECT_EQ(moved, expected) << "the key keeps its out interpolation, its tangents and its flags";
    EXPECT_EQ(rotation->valueAtFrame(30.0).toDouble(), 90.0) << "the held value stays held after the move";

    dragOn(view, keyPoint(view, 0, 30.0), keyPoint(view, 0, 35.0));
    EXPECT_EQ(keysOf(Layer::PositionParameter), QVector<double>({10.0, 35.0}));
    EXPECT_EQ(position->channels().at(1)->count(), 0u) << "a channel without a key at the old frame gets none";

    UndoManager::current()->undo();
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(keysOf(Layer::PositionParameter), QVector<double>({10.0, 30.0}));
    expected.x = 20.0;
    SplinePoint restored;
    for (const SplinePoint& key : angle->points())
        if (key.x == 20.0)
            restored = key;
    EXPECT_EQ(restored, expected);
}

TEST_F(KeyPanelsInTheProgram, ASelectedLayerBringsTheKeysOfItsRenderNode)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());

    // A second layer drawn by a star whose second radius is keyed, as the
    // parameter editor keys it while the layer is selected.
    PluginFactory* registry = PluginFactory::installed();
    ASSERT_NE(registry, nullptr);
    Node* star = registry->createNode(QByteArrayLiteral("krel.plugin.node.star"), true);
    ASSERT_NE(star, nullptr);
    star->setName(QStringLiteral("Star"));
    scene->insertNode(star);
    Layer* shape = scene->createLayer(nullptr);
    shape->setName(QStringLiteral("Shape"));
    star->setLayer(shape);
    auto* drawn = dynamic_cast<SceneNode*>(star);
    ASSERT_NE(drawn, nullptr);
    shape->setRenderNode(drawn, 0);
    const unsigned int radius2 = 7;
    Track* track = star->createParameterTrack(radius2);
    ASSERT_NE(track, nullptr);
    track->insertKeyAtFrame(QVariant(100.0), 5.0, SplinePoint::Linear);
    track->insertKeyAtFrame(QVariant(40.0), 15.0, SplinePoint::Linear);
    core::selection()->setSelection(shape, SelectionReplace);
    settle();

    Panel* sheet = openFromParameterMenu(kDopeSheet);
    QWidget* view = dopeSheetView(sheet);
    ASSERT_NE(view, nullptr);
    // The layer's own tracks have no keys: the star's radius is row 0.
    dragOn(view, keyPoint(view, 0, 15.0), keyPoint(view, 0, 25.0));
    QVector<double> frames;
    for (Channel* channel : track->channels())
        for (const SplinePoint& key : channel->points())
            frames.append(key.x);
    EXPECT_EQ(frames, QVector<double>({5.0, 25.0})) << "the render node's key is on the sheet and moves";

    Panel* curves = openFromParameterMenu(kCurveEditor);
    auto* title = curves ? curves->findChild<QLabel*>(QStringLiteral("krel.curve_editor.title")) : nullptr;
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("Star: "))) << title->text().toStdString();
}

TEST_F(KeyPanelsInTheProgram, AKeyBeforeTheFirstFrameIsNotDrawnOverTheNames)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());
    scene->setParameterValue(Scene::FirstFrameParameter, QVariant(10));
    ASSERT_TRUE(spinUntil([&] { return core::controller()->firstFrame() == 10.0; }));
    Panel* panel = openFromParameterMenu(kDopeSheet);
    QWidget* view = dopeSheetView(panel);
    ASSERT_NE(view, nullptr);

    // Row 0, the rotation, has a key at frame 0, before the range.
    const QRect names(0, RulerHeight, NameWidth, RowHeight);
    const QImage withKey = view->grab(names).toImage();
    layer->parameterTrack(Layer::RotationParameter)->removeKeyAtFrame(0.0);
    settle();
    ASSERT_EQ(keysOf(Layer::RotationParameter), QVector<double>({20.0}));
    const QImage withoutKey = view->grab(names).toImage();
    EXPECT_EQ(withKey, withoutKey) << "the name column looks the same with or without a key outside the range";
}

TEST_F(KeyPanelsInTheProgram, TheSelectedKeyStaysWithItsParameterWhenTheRowsChange)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());
    Panel* panel = openFromParameterMenu(kDopeSheet);
    QWidget* view = dopeSheetView(panel);
    ASSERT_NE(view, nullptr);

    // The rotation's key at frame 20 is selected in row 0; then its
    // animation is taken away (Control-Shift on its keyframe button) and the
    // opacity, now row 0, gets a key at that frame.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, keyPoint(view, 0, 20.0));
    settle();
    ASSERT_EQ(core::controller()->requestedFrame(), 20.0);
    layer->destroyParameterTrack(Layer::RotationParameter);
    layer->parameterTrack(Layer::OpacityParameter)->insertKeyAtFrame(QVariant(70.0), 20.0, SplinePoint::Linear);
    settle();
    ASSERT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0, 20.0, 30.0}));

    const int undoBefore = undoSize();
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    EXPECT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0, 20.0, 30.0})) << "a key nobody selected stays";
    EXPECT_EQ(undoSize(), undoBefore);

    // Selecting it deletes it.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, keyPoint(view, 0, 20.0));
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    EXPECT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0, 30.0}));
}

TEST_F(KeyPanelsInTheProgram, TheCurveEditorShowsTheChosenTrackAndEditsItsKeys)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());
    Panel* sheet = openFromParameterMenu(kDopeSheet);
    Panel* curves = openFromParameterMenu(kCurveEditor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(curves, nullptr) << "the viewport module registers the curve editor";
    CurveEditor* editor = curveEditor(curves);
    ASSERT_NE(editor, nullptr) << "the project's curve editor shows the track";
    auto* title = curves->findChild<QLabel*>(QStringLiteral("krel.curve_editor.title"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->text().startsWith(QStringLiteral("Layer: "))) << title->text().toStdString();
    ASSERT_EQ(editor->splines().size(), 1) << "the rotation, one channel";
    EXPECT_EQ(editor->splines().begin()->spline.count(), 2u);

    // Choosing the opacity row in the dope sheet shows its track.
    QWidget* view = dopeSheetView(sheet);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(20, RulerHeight + RowHeight + RowHeight / 2));
    settle();
    ASSERT_EQ(editor->splines().size(), 1);
    const Spline shown = editor->splines().begin()->spline;
    ASSERT_EQ(shown.count(), 2u);
    EXPECT_EQ(shown.points()[0].x, 10.0);
    EXPECT_EQ(shown.points()[1].y, 40.0);

    // A key pressed and deleted in the editor leaves the track, as one step.
    const int undoBefore = undoSize();
    const QPoint at = editor->viewTransform().map(QPointF(30.0, 40.0)).toPoint();
    // The editor takes the key it shows hovered.
    QCursor::setPos(editor->mapToGlobal(at));
    QMouseEvent hover(QEvent::MouseMove, QPointF(at), QPointF(editor->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(editor, &hover);
    ASSERT_GE(editor->hoverKey(), 0) << "the key shows under the pointer";
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, at);
    settle();
    QTest::keyClick(editor, Qt::Key_Delete);
    settle();
    EXPECT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0}));
    EXPECT_EQ(undoSize(), undoBefore + 1);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(keysOf(Layer::OpacityParameter), QVector<double>({10.0, 30.0}));
    EXPECT_EQ(editor->splines().begin()->spline.count(), 2u) << "the editor follows the undo";
}

TEST_F(KeyPanelsInTheProgram, TheDopeSheetAndCurveEditorLookAsTheyShould)
{
    ReferenceFont font;
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());
    core::controller()->gotoFrame(15.0);
    ASSERT_TRUE(spinUntil([&] { return core::controller()->requestedFrame() == 15.0; }));
    Panel* sheet = openFromParameterMenu(kDopeSheet);
    Panel* curves = openFromParameterMenu(kCurveEditor);
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(curves, nullptr);
    QWidget* view = dopeSheetView(sheet);
    CurveEditor* editor = curveEditor(curves);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(editor, nullptr);
    // Fixed sizes, outside the windows' own chrome.
    view->setFixedSize(600, 90);
    editor->setFixedSize(600, 240);
    settle();
    editor->fitCurve();
    settle();
    EXPECT_TRUE(matchesReference(view, QStringLiteral("dope_sheet")));
    EXPECT_TRUE(matchesReference(editor, QStringLiteral("curve_editor")));
}

TEST_F(KeyPanelsInTheProgram, WhatTheCurveEditorsMenuChangesIsOneStepKeptByTheTrack)
{
    openKeyedLayer();
    ASSERT_TRUE(sceneShown());
    Panel* curves = openFromParameterMenu(kCurveEditor);
    CurveEditor* editor = curveEditor(curves);
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->splines().size(), 1) << "the rotation";
    Track* rotation = layer->parameterTrack(Layer::RotationParameter);
    const auto firstKey = [&] {
        const Channel* channel = rotation->channels().at(0);
        return channel->points().at(0);
    };

    // The first key's way out becomes a step: the rotation holds until 20.
    clickKey(editor, 0.0, 0.0);
    settle();
    const int undoBefore = undoSize();
    chooseFromMenu(editor, {QStringLiteral("Out Curve"), QStringLiteral("Step")});
    EXPECT_EQ(firstKey().outType, SplinePoint::Step);
    EXPECT_EQ(rotation->valueAtFrame(15.0).toDouble(), 0.0);
    EXPECT_EQ(undoSize(), undoBefore + 1) << "the menu's change is a step once the menu closes";

    // The editor follows the track again after its menu: a key the
    // parameter editor adds shows at once.
    rotation->insertKeyAtFrame(QVariant(45.0), 30.0, SplinePoint::Linear);
    settle();
    EXPECT_EQ(editor->splines().begin()->spline.count(), 3u);

    // A lock set from the menu stays with the key it was set on.
    chooseFromMenu(editor, {QStringLiteral("Lock X")});
    EXPECT_TRUE(firstKey().xLocked) << "the track keeps the lock";
    EXPECT_TRUE(editor->splines().begin()->spline.points().at(0).xLocked) << "the editor shows it still";
    EXPECT_EQ(undoSize(), undoBefore + 2);

    UndoManager::current()->undo();
    settle();
    EXPECT_FALSE(firstKey().xLocked);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(firstKey().outType, SplinePoint::Linear);
    EXPECT_EQ(editor->splines().begin()->spline.points().at(0).outType, SplinePoint::Linear)
        << "the editor follows the undo";
}

} // namespace key_panels_program_test
} // namespace krel::test
