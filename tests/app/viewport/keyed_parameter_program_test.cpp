// A parameter keyed through its row's keyframe button and then typed into
// at the key's frame, on a star drawn in a layer of a vector scene in the
// running program: the typed value stays, is drawn, and waits for the key.

#include "key_scene_support.h"
#include "studio/widgets/widget_fixture.h"

#include "studio/commands/undo_manager.h"

#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/gui/gui_manager.h"
#include "studio/gui/main_window.h"
#include "studio/gui/panel.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/graphic_scene.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameter_views/keyframe_button.h"
#include "studio/parameter_views/parameter_menu_button.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/channel.h"
#include "studio/parameters/track.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/curve_editor.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/core/core.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace krel::test {
namespace keyed_parameter_program_test {

constexpr unsigned int Radius1 = 6;
constexpr unsigned int Radius2 = 7;

class KeyedParameterInTheProgram : public WidgetTest
{
protected:
    void TearDown() override
    {
        // The curve editor's window closes as a person closes it.
        for (int tries = 0; tries < 4; ++tries) {
            Panel* panel = core().gui()->findPanel(QByteArrayLiteral("krel.panel.curve-editor"));
            if (!panel || panel->window() == core().gui()->mainWindow())
                break;
            panel->window()->close();
            settle();
        }
        waitForRequestedFrame();
        core::selection()->clearSelection();
        settle();
        WidgetTest::TearDown();
    }

    // A scene of frames 0 to 40 with one layer drawn by a star, selected.
    void openStar()
    {
        Project* project = nullptr;
        scene = openFortyFrameScene(project);
        PluginFactory* registry = PluginFactory::installed();
        ASSERT_NE(registry, nullptr);
        star = registry->createNode(QByteArrayLiteral("krel.plugin.node.star"), true);
        ASSERT_NE(star, nullptr);
        star->setName(QStringLiteral("Star"));
        scene->insertNode(star);
        Layer* layer = scene->createLayer(nullptr);
        layer->setName(QStringLiteral("Shape"));
        star->setLayer(layer);
        auto* drawn = dynamic_cast<SceneNode*>(star);
        ASSERT_NE(drawn, nullptr);
        layer->setRenderNode(drawn, 0);
        editInLibrary(project, scene);
        ASSERT_TRUE(spinUntil([&] {
            CacheController* controller = core::controller();
            return controller && controller->lastFrame() == 40.0 && !controller->isEvaluating();
        }));
        core::selection()->setSelection(layer, SelectionReplace);
        settle();
        cache = cacheOf(star);
        ASSERT_NE(cache, nullptr);
    }

    bool gotoFrame(double frame)
    {
        core::controller()->gotoFrame(frame);
        const bool reached = spinUntil(
            [&] { return cache->frame() == frame && !core::controller()->isEvaluating(); }, 5000);
        settle();
        return reached;
    }

    // The star's radius rows as the parameter editor lays them out for the
    // selected layer: on the cache of the layer's render node.
    void showRow()
    {
        auto* layerCache = dynamic_cast<LayerCache*>(cacheOf(star->layer()));
        ASSERT_NE(layerCache, nullptr);
        ASSERT_EQ(layerCache->renderCache(0), cache);
        auto* g = new ParameterViewGroup(cache, QStringLiteral("Star"));
        g->addParameter(Radius1);
        g->addParameter(Radius2);
        show(g, QSize(420, 160));
        g->expandGroup(false);
        settle();
        QLayoutItem* first = g->bodyLayout()->itemAtPosition(0, 1);
        QLayoutItem* b = g->bodyLayout()->itemAtPosition(1, 1);
        QLayoutItem* v = g->bodyLayout()->itemAtPosition(1, 3);
        firstButton = first ? dynamic_cast<KeyframeButton*>(first->widget()) : nullptr;
        button = b ? dynamic_cast<KeyframeButton*>(b->widget()) : nullptr;
        view = v ? qobject_cast<DoubleParameterView*>(v->widget()) : nullptr;
    }

    void type(const QString& text)
    {
        QLineEdit* edit = lineEditOf(view->field());
        click(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        settleEvaluation();
    }

    QVector<double> keysOf(unsigned int id) const
    {
        QVector<double> frames;
        if (const Track* track = star->parameterTrack(id))
            for (const Channel* channel : track->channels())
                for (const SplinePoint& key : channel->points())
                    if (!frames.contains(key.x))
                        frames.append(key.x);
        std::sort(frames.begin(), frames.end());
        return frames;
    }

    static void undo()
    {
        UndoManager::current()->undo();
        settleEvaluation();
    }

    static void redo()
    {
        UndoManager::current()->redo();
        settleEvaluation();
    }

    GraphicScene* scene = nullptr;
    Node* star = nullptr;
    NodeCache* cache = nullptr;
    KeyframeButton* firstButton = nullptr;
    KeyframeButton* button = nullptr;
    DoubleParameterView* view = nullptr;
};

TEST_F(KeyedParameterInTheProgram, AValueTypedOnAKeyFrameStaysUntilAClickPutsItIntoTheKey)
{
    openStar();
    showRow();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gotoFrame(10));
    const double keyed = star->parameterValue(Radius2).toDouble();
    click(button);
    settleEvaluation();
    Track* track = star->parameterTrack(Radius2);
    ASSERT_NE(track, nullptr);
    ASSERT_TRUE(track->frameHasKey(10));
    ASSERT_EQ(button->fillColor(), QColor(Qt::green));

    type(QStringLiteral("37"));
    EXPECT_DOUBLE_EQ(star->parameterValue(Radius2).toDouble(), 37.0);
    EXPECT_DOUBLE_EQ(cache->doubleValue(Radius2), 37.0) << "the pass draws the typed value";
    EXPECT_DOUBLE_EQ(view->field()->value(), 37.0) << view->field()->text().toStdString();
    EXPECT_EQ(button->fillColor(), QColor(255, 121, 0)) << "the key still holds its own value";
    EXPECT_DOUBLE_EQ(track->valueAtFrame(10).toDouble(), keyed);

    click(button);
    settleEvaluation();
    EXPECT_DOUBLE_EQ(track->valueAtFrame(10).toDouble(), 37.0) << "a click updates the key";
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));
    EXPECT_DOUBLE_EQ(view->field()->value(), 37.0);

    // A key set on another parameter afterwards leaves the typed value.
    type(QStringLiteral("52"));
    ASSERT_EQ(button->fillColor(), QColor(255, 121, 0));
    ASSERT_NE(firstButton, nullptr);
    click(firstButton);
    settleEvaluation();
    ASSERT_NE(star->parameterTrack(Radius1), nullptr);
    EXPECT_EQ(firstButton->fillColor(), QColor(Qt::green));
    EXPECT_DOUBLE_EQ(cache->doubleValue(Radius2), 52.0);
    EXPECT_DOUBLE_EQ(view->field()->value(), 52.0) << view->field()->text().toStdString();
    EXPECT_EQ(button->fillColor(), QColor(255, 121, 0));

    // Away from the key and back: the key's value is shown again.
    ASSERT_TRUE(gotoFrame(20));
    ASSERT_TRUE(gotoFrame(10));
    EXPECT_DOUBLE_EQ(cache->doubleValue(Radius2), 37.0);
    EXPECT_DOUBLE_EQ(view->field()->value(), 37.0) << view->field()->text().toStdString();
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));
}

// The key is set and the value typed before the pass that the key asked
// for has run: both reach one pass, and the typed value still wins.
TEST_F(KeyedParameterInTheProgram, AValueTypedBeforeTheKeysPassRanStaysToo)
{
    openStar();
    showRow();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gotoFrame(10));
    const double keyed = star->parameterValue(Radius2).toDouble();
    // The pass the key asks for is held back until the value is typed.
    QTimer* timer = core::controller()->evaluationTimer();
    QTest::mouseClick(button, Qt::LeftButton);
    timer->stop();
    Track* track = star->parameterTrack(Radius2);
    ASSERT_NE(track, nullptr);
    QLineEdit* edit = lineEditOf(view->field());
    QTest::mouseClick(edit, Qt::LeftButton);
    timer->stop();
    EXPECT_DOUBLE_EQ(cache->doubleValue(Radius2), keyed);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("41"));
    QTest::keyClick(edit, Qt::Key_Return);
    // The held-back pass runs now, with the key change and the edit.
    timer->start();
    settleEvaluation();
    EXPECT_DOUBLE_EQ(star->parameterValue(Radius2).toDouble(), 41.0);
    EXPECT_DOUBLE_EQ(cache->doubleValue(Radius2), 41.0) << "the pass draws the typed value";
    EXPECT_DOUBLE_EQ(view->field()->value(), 41.0) << view->field()->text().toStdString();
    EXPECT_EQ(button->fillColor(), QColor(255, 121, 0));
    EXPECT_DOUBLE_EQ(track->valueAtFrame(10).toDouble(), keyed);

    click(button);
    settleEvaluation();
    EXPECT_DOUBLE_EQ(track->valueAtFrame(10).toDouble(), 41.0);
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));
}

// Each click of the keyframe button is one undo step: the first takes the
// track back with its key, a later one only its own key, and the
// Ctrl+Shift click that drops the track gives it back whole. A click that
// changes no key leaves no step.
TEST_F(KeyedParameterInTheProgram, EveryKeyTheButtonSetsOrDropsIsOneUndoStep)
{
    openStar();
    showRow();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(button, nullptr);
    UndoManager* undoManager = UndoManager::current();
    ASSERT_NE(undoManager, nullptr);
    ASSERT_TRUE(gotoFrame(10));
    const double first = star->parameterValue(Radius2).toDouble();
    const int before = undoManager->size();

    click(button);
    settleEvaluation();
    ASSERT_EQ(keysOf(Radius2), QVector<double>({10.0}));
    EXPECT_EQ(undoManager->size(), before + 1);
    click(button);
    settleEvaluation();
    EXPECT_EQ(undoManager->size(), before + 1) << "the key held the value already";

    undo();
    EXPECT_EQ(star->parameterTrack(Radius2), nullptr) << "the parameter is unkeyed again";
    EXPECT_EQ(button->fillColor(), QColor(Qt::transparent));
    redo();
    ASSERT_EQ(keysOf(Radius2), QVector<double>({10.0}));
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));

    ASSERT_TRUE(gotoFrame(30));
    type(QStringLiteral("25"));
    const int typed = undoManager->size();
    click(button);
    settleEvaluation();
    ASSERT_EQ(keysOf(Radius2), QVector<double>({10.0, 30.0}));
    EXPECT_DOUBLE_EQ(star->parameterTrack(Radius2)->valueAtFrame(30).toDouble(), 25.0);
    EXPECT_EQ(undoManager->size(), typed + 1);
    undo();
    EXPECT_EQ(keysOf(Radius2), QVector<double>({10.0}));
    EXPECT_DOUBLE_EQ(star->parameterTrack(Radius2)->valueAtFrame(10).toDouble(), first);
    redo();
    ASSERT_EQ(keysOf(Radius2), QVector<double>({10.0, 30.0}));

    QTest::mouseClick(button, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    settleEvaluation();
    ASSERT_EQ(star->parameterTrack(Radius2), nullptr);
    EXPECT_EQ(undoManager->size(), typed + 2);
    undo();
    ASSERT_EQ(keysOf(Radius2), QVector<double>({10.0, 30.0}));
    EXPECT_DOUBLE_EQ(star->parameterTrack(Radius2)->valueAtFrame(30).toDouble(), 25.0);
    EXPECT_EQ(button->fillColor(), QColor(Qt::green)) << "the button hears of the track it got back";
    redo();
    EXPECT_EQ(star->parameterTrack(Radius2), nullptr);
}

// The curve editor shows the parameter while it is typed into at its key's
// frame: showing the curves again after the edit gives the node no key
// change, so the typed value stays until a click puts it into the key.
TEST_F(KeyedParameterInTheProgram, AValueTypedOnAKeyFrameStaysWhileTheCurveEditorShowsIt)
{
    openStar();
    showRow();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(gotoFrame(10));
    const double keyed = star->parameterValue(Radius2).toDouble();
    click(button);
    settleEvaluation();
    Track* track = star->parameterTrack(Radius2);
    ASSERT_NE(track, nullptr);
    ParameterMenuButton menu(cache, Radius2);
    menu.showCurveEditor();
    settle();
    Panel* curves = core().gui()->findPanel(QByteArrayLiteral("krel.panel.curve-editor"));
    ASSERT_NE(curves, nullptr);
    ASSERT_EQ(curves->findChild<CurveEditor*>()->splines().size(), 1) << "the radius, one channel";

    type(QStringLiteral("37"));
    EXPECT_DOUBLE_EQ(cache->doubleValue(Radius2), 37.0) << "the pass draws the typed value";
    EXPECT_DOUBLE_EQ(view->field()->value(), 37.0) << view->field()->text().toStdString();
    EXPECT_EQ(button->fillColor(), QColor(255, 121, 0)) << "the key still holds its own value";
    EXPECT_DOUBLE_EQ(track->valueAtFrame(10).toDouble(), keyed);

    click(button);
    settleEvaluation();
    EXPECT_DOUBLE_EQ(track->valueAtFrame(10).toDouble(), 37.0) << "a click updates the key";
    EXPECT_EQ(button->fillColor(), QColor(Qt::green));
    const Spline shown = curves->findChild<CurveEditor*>()->splines().begin()->spline;
    ASSERT_EQ(shown.count(), 1u);
    EXPECT_DOUBLE_EQ(shown.points()[0].y, 37.0) << "the editor shows the key's new value";
}

} // namespace keyed_parameter_program_test
} // namespace krel::test
