// The pen tool on the stand-in canvas, tried as a person draws: mouse
// drags and synthesised tablet strokes make pen nodes in the project's
// scene, with a live preview while the drag lasts.

#include "shapes_canvas_fixture.h"

#include "plugins/shapes/pen/virudi_pen_node.h"
#include "plugins/shapes/pen/virudi_pen_preview_overlay.h"
#include "plugins/shapes/pen/virudi_pen_tool.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/port.h"
#include "studio/graph/undo.h"
#include "studio/tools/tool_manager.h"

#include <QTabletEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
using namespace krel::shapes;
namespace pen_canvas_test {

// Fixture that puts the pen tool on the project's scene and gives the tests ways to draw and to
// look at the outcome. A test activates the tool with usePen(), then sends a mouse drag with
// stroke() or pen events with tablet(). While the drag lasts, overlay() exposes the collected
// samples and the preview; after the release, pens() lists the nodes made in the scene. sceneAt()
// turns canvas points into the scene points that samples are compared with. The tool has to be
// active before drawing starts, and tests that need a selection or none set that up before the
// stroke.
class PenCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // Being static, the flag limits registration to the first test of the process; later tests
        // activate the same entry.
        static bool registered = false;
        if (!registered) {
            registered = true;
            // Id and factory come from the tool's own description, so the tests run the real pen
            // tool and not a test subclass.
            const ToolInformation info = VirudiPenTool::info();
            core::tools()->registerPluginTool(info.id, info.factory, ToolManager::AlwaysEnabled, {});
        }
        // The project's own scene on the canvas: strokes land in it, and its
        // cache is the one the preview waits for.
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        // An identity view transform gives the tests a known starting view whatever showScene()
        // set. Together with an identity hierarchy transform, canvas point (40, 60) is scene point
        // (40, 60).
        controller()->setTransform(trans_affine());
        settle();
    }

    VirudiPenTool* usePen()
    {
        core::tools()->activateTool(VirudiPenTool::TypeName);
        settle();
        // Null when the pen tool did not become current; tests assert on it first.
        return dynamic_cast<VirudiPenTool*>(core::tools()->currentTool());
    }

    VirudiPenPreviewOverlay* overlay() const
    {
        // The overlay is found by type among the controller's viewport layers, and the result is
        // null if there is none. The pointer belongs to the controller's layer list, not to the
        // caller.
        for (ViewportLayer* layer : controller()->layers())
            if (auto* preview = qobject_cast<VirudiPenPreviewOverlay*>(layer))
                return preview;
        return nullptr;
    }

    QList<VirudiPenNode*> pens() const
    {
        // The list follows the order of the scene's nodes, which need not be the order of drawing.
        // A test with two strokes therefore tells them apart by pointer.
        QList<VirudiPenNode*> found;
        for (Node* node : m_scene->nodes())
            if (auto* pen = dynamic_cast<VirudiPenNode*>(node))
                found.append(pen);
        return found;
    }

    // The scene point under a canvas point.
    point_d sceneAt(const QPoint& p) const
    {
        // This product takes scene points to the canvas, so its inverse takes a canvas point back.
        // Expected values are worked out with it instead of assuming one pixel per unit, which
        // keeps them right if the hierarchy transform is not the identity.
        const trans_affine toView = controller()->hierarchyTransform() * controller()->transform();
        return toView.inverted().map(point_d(p.x(), p.y()));
    }

    // A drag through the points, one move each.
    void stroke(const QVector<QPoint>& points)
    {
        // The press gives the first sample and the moves give one each, so 12 points make 12
        // samples; the release repeats the last point and adds none. The list must not be empty,
        // since first() and last() need an element.
        press(points.first());
        for (int i = 1; i < points.size(); ++i)
            moveTo(points[i]);
        release(points.last());
    }

    void tablet(QEvent::Type type, const QPoint& p, double pressure, Qt::MouseButtons buttons)
    {
        // Tilt is fixed at 12 and -24 degrees and rotation at 30, values the pressure test looks
        // for again in the samples. As Qt expects, the button that changed is named for press and
        // release alone, while `buttons` holds what is down during the event.
        QTabletEvent event(type, QPointF(p), QPointF(canvas->mapToGlobal(p)), int(QTabletEvent::Stylus),
                           int(QTabletEvent::Pen), pressure, 12, -24, 0.0, 30.0, 0, Qt::NoModifier, 7,
                           type == QEvent::TabletPress || type == QEvent::TabletRelease ? Qt::LeftButton
                                                                                          : Qt::NoButton,
                           buttons);
        // sendEvent() delivers before it returns, so the event can live on the stack.
        QApplication::sendEvent(canvas.get(), &event);
    }

    int undoSteps() { return UndoManager::current()->size(); }
    QString newestStep()
    {
        UndoManager* undo = UndoManager::current();
        // index() stands just after the last step done, so the newest step is one before it. On an
        // empty stack this is -1, and the bounds check answers an empty name.
        const int at = undo->index() - 1;
        return at >= 0 && at < undo->size() ? undo->undoAtIndex(at)->name() : QString();
    }

    static QVector<QPoint> zigzag(const QPoint& from)
    {
        // Twelve points 15 apart that alternate between two heights 20 apart. From (40, 60) they
        // run (40, 60), (55, 80), (70, 60) and so on to (205, 80).
        QVector<QPoint> points;
        for (int i = 0; i < 12; ++i)
            points.append(from + QPoint(i * 15, (i % 2) ? 20 : 0));
        return points;
    }
};

// A press and release on one point must leave no trace: no node, no undo step, and an overlay
// emptied of the sample that the press may have put there.
TEST_F(PenCanvas, AClickWithoutMovingMakesNothing)
{
    ASSERT_NE(usePen(), nullptr);
    ASSERT_NE(overlay(), nullptr);
    const int steps = undoSteps();
    press(QPoint(100, 100));
    release(QPoint(100, 100));
    EXPECT_TRUE(pens().isEmpty());
    EXPECT_TRUE(overlay()->preview().isEmpty());
    EXPECT_TRUE(overlay()->strokes().isEmpty());
    EXPECT_EQ(undoSteps(), steps);
    // A move without a press is not a stroke.
    moveTo(QPoint(150, 150), Qt::NoButton);
    EXPECT_TRUE(overlay()->strokes().isEmpty());
}

TEST_F(PenCanvas, ADragMakesAPenNodeInANewLayerWithItsSamplesInTheScene)
{
    // With nothing selected the stroke has no node to continue from, so it must come out in a
    // layer of its own with an unconnected input.
    core::selection()->clearSelection();
    VirudiPenTool* tool = usePen();
    ASSERT_NE(tool, nullptr);
    // Taken after the tool is active and before the press, so that the comparison after undo
    // covers the stroke and nothing earlier.
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();
    const QVector<QPoint> points = zigzag(QPoint(40, 60));

    // Press and moves are sent one by one instead of through stroke(), because the preview has to
    // be examined before the release.
    press(points.first());
    for (int i = 1; i < points.size(); ++i)
        moveTo(points[i]);
    // While dragging: samples, a preview and its cyan guide on the canvas.
    VirudiPenPreviewOverlay* preview = overlay();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->strokes().size(), points.size());
    EXPECT_FALSE(preview->preview().isEmpty());
    EXPECT_FALSE(preview->path().isEmpty());
    {
        const QImage shown = canvas->grab().toImage();
        // Halfway between (100, 60) and (115, 80), a spot on a straight run of the zigzag and away
        // from its corners.
        const QPoint mid = (points[4] + points[5]) / 2;
        bool cyan = false;
        // The pixels up to 2 away in both directions are searched, because rounding and
        // antialiasing can shift the guide or thin its colour. The loops stop at the first match,
        // so a later pixel cannot overwrite it.
        for (int dy = -2; dy <= 2 && !cyan; ++dy)
            for (int dx = -2; dx <= 2 && !cyan; ++dx) {
                const QColor c = shown.pixelColor(mid + QPoint(dx, dy));
                cyan = c.red() < 80 && c.green() > 180 && c.blue() > 180;
            }
        EXPECT_TRUE(cyan);
    }
    // Released where the last move ended, so the number of samples stays that of the points.
    release(points.last());

    const QList<VirudiPenNode*> made = pens();
    ASSERT_EQ(made.size(), 1);
    VirudiPenNode* pen = made.first();
    ASSERT_NE(pen->layer(), nullptr);
    EXPECT_TRUE(pen->dataPort(VirudiPenNode::InputPort)->connections().isEmpty());
    const QVector<StrokeData> samples = pen->samples();
    ASSERT_EQ(samples.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        // Samples are kept in the node's own coordinates. In the new layer these agree with scene
        // coordinates; a stroke over a translated layer shows the case where they differ.
        const point_d at = sceneAt(points[i]);
        EXPECT_NEAR(samples[i].x, at.x, 1e-9) << i;
        EXPECT_NEAR(samples[i].y, at.y, 1e-9) << i;
        // A mouse has no pressure of its own, and its samples count as full pressure.
        EXPECT_EQ(samples[i].pressure, 1.0);
    }
    // Times start from 0 at the first sample.
    EXPECT_EQ(samples.first().time, 0);
    // These are the values a stroke gets when the tool's settings are left alone. The settings
    // test picks other numbers, so that a match there cannot come from these.
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::RefinementParameter).toDouble(), 20.0);
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::ConnectRadiusParameter).toDouble(), 20.0);
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::ThicknessParameter).toInt(), 0);
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::LineModeParameter).toInt(), 1);
    EXPECT_FALSE(pen->parameterValue(VirudiPenNode::ClosePathParameter).toBool());

    // The preview is gone once the scene has evaluated the new node.
    ASSERT_TRUE(evaluated(pen));
    // The node's evaluation and the overlay's notice of it are separate events, so the test waits
    // for the overlay before it expects the preview to be gone.
    EXPECT_TRUE(spinUntil([&] { return !preview->isWaitingForCache(); }, 30000));
    EXPECT_TRUE(preview->preview().isEmpty());
    EXPECT_TRUE(preview->strokes().isEmpty());
    const Graphic* out = outputOf(pen);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->points.empty());

    // One "Add nodes" step; undoing it gives the project of before.
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Add nodes"));
    UndoManager::current()->undo();
    settle();
    // The whole project record is compared, so the undo has to remove the new layer along with the
    // node, all in the single step counted above.
    EXPECT_EQ(record(), before);
    EXPECT_TRUE(pens().isEmpty());
}

TEST_F(PenCanvas, TheToolsSettingsReachTheNode)
{
    core::selection()->clearSelection();
    VirudiPenTool* tool = usePen();
    ASSERT_NE(tool, nullptr);
    // Set before the stroke, since the node takes its values from the tool when it is made. 35, 7
    // and 2 all differ from the untouched 20, 20 and 0.
    tool->setParameterValue(VirudiPenTool::RefinementParameter, 35.0);
    tool->setParameterValue(VirudiPenTool::ConnectRadiusParameter, 7.0);
    tool->setParameterValue(VirudiPenTool::ThicknessParameter, 2);
    stroke(zigzag(QPoint(30, 30)));
    ASSERT_EQ(pens().size(), 1);
    VirudiPenNode* pen = pens().first();
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::RefinementParameter).toDouble(), 35.0);
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::ConnectRadiusParameter).toDouble(), 7.0);
    EXPECT_EQ(pen->parameterValue(VirudiPenNode::ThicknessParameter).toInt(), 2);
    EXPECT_EQ(tool->parameterData(VirudiPenTool::RefinementParameter, Parameter::UnitMaskRole).toInt(), 3072);
    EXPECT_EQ(tool->parameterData(VirudiPenTool::ThicknessParameter, Parameter::NameRole).toString(),
              QStringLiteral("Thickness"));
    EXPECT_EQ(tool->selectionLayerFeatures(), 16707u);
    ASSERT_EQ(tool->hint().options.size(), 1);
}

TEST_F(PenCanvas, ASecondStrokeIsAppendedAfterTheFirst)
{
    core::selection()->clearSelection();
    ASSERT_NE(usePen(), nullptr);
    const int steps = undoSteps();
    stroke(zigzag(QPoint(30, 40)));
    ASSERT_EQ(pens().size(), 1);
    VirudiPenNode* first = pens().first();
    // The first stroke is evaluated before the second is drawn, so the second begins with a
    // finished node to attach to. The test itself selects nothing in between.
    ASSERT_TRUE(evaluated(first));
    stroke(zigzag(QPoint(30, 140)));
    const QList<VirudiPenNode*> made = pens();
    ASSERT_EQ(made.size(), 2);
    // Whichever of the two is not the first stroke's node; the order of the list is not relied on.
    VirudiPenNode* second = made.first() == first ? made.last() : made.first();
    const QVector<Port*>& feeds = second->dataPort(VirudiPenNode::InputPort)->connections();
    ASSERT_EQ(feeds.size(), 1);
    EXPECT_EQ(feeds.first()->node(), first);
    EXPECT_EQ(second->layer(), first->layer());
    // Two strokes, two steps: the second is not merged into the first.
    EXPECT_EQ(undoSteps(), steps + 2);
    // The chain's end holds both strokes once stumps are kept: the second
    // stroke touches nothing, so stump removal would take it whole.
    second->setParameterValue(VirudiPenNode::RemoveStumpsParameter, false);
    ASSERT_TRUE(evaluated(second));
    const Graphic* out = outputOf(second);
    ASSERT_NE(out, nullptr);
    // The strokes cover heights 40 to 60 and 140 to 160 on the canvas. A top above 70 needs the
    // first stroke and a bottom below 130 needs the second, as y grows downwards. The starting
    // values make an output without points fail both checks.
    double top = 1e9, bottom = -1e9;
    for (const point_d& p : out->points) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    EXPECT_LT(top, sceneAt(QPoint(0, 70)).y);
    EXPECT_GT(bottom, sceneAt(QPoint(0, 130)).y);
}

TEST_F(PenCanvas, AStrokeOverATranslatedLayerIsTakenIntoItsNode)
{
    addContent(line());
    layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(100, 50)));
    ASSERT_TRUE(evaluated(content));
    // Selecting the content makes it the node that the stroke is appended to, so the pen joins its
    // layer and must store its samples in that layer's coordinates.
    select({content});
    ASSERT_NE(usePen(), nullptr);
    const QVector<QPoint> points = zigzag(QPoint(150, 120));
    stroke(points);
    ASSERT_EQ(pens().size(), 1);
    VirudiPenNode* pen = pens().first();
    const QVector<Port*>& feeds = pen->dataPort(VirudiPenNode::InputPort)->connections();
    ASSERT_EQ(feeds.size(), 1);
    EXPECT_EQ(feeds.first()->node(), content);
    EXPECT_EQ(pen->layer(), layer);
    const QVector<StrokeData> samples = pen->samples();
    ASSERT_EQ(samples.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        const point_d at = sceneAt(points[i]);
        // The layer's offset is taken off. With an identity view the first point (150, 120) is
        // stored as (50, 70).
        EXPECT_NEAR(samples[i].x, at.x - 100.0, 1e-9) << i;
        EXPECT_NEAR(samples[i].y, at.y - 50.0, 1e-9) << i;
    }
    // Evaluated and placed by the layer, the stroke lies where it was drawn
    // (beside the line, so kept whole only without stump removal).
    pen->setParameterValue(VirudiPenNode::RemoveStumpsParameter, false);
    ASSERT_TRUE(evaluated(pen));
    auto* cache = dynamic_cast<SceneNodeCache*>(core::cacheManager()->cacheForNode(pen, true, false));
    ASSERT_NE(cache, nullptr);
    const Graphic* out = outputOf(pen);
    ASSERT_NE(out, nullptr);
    // The way back: (50, 70) through the node's global transform must give (150, 120) again, so
    // the stroke does not jump when the preview is replaced by the evaluated node.
    const point_d start = cache->globalSceneTransform().map(point_d(samples.first().x, samples.first().y));
    const point_d drawnAt = sceneAt(points.first());
    EXPECT_NEAR(start.x, drawnAt.x, 1e-9);
    EXPECT_NEAR(start.y, drawnAt.y, 1e-9);
    bool startsThere = false;
    // The search covers all output points, so the check does not depend on where in the list the
    // stroke's start ends up.
    for (const point_d& p : out->points)
        startsThere = startsThere || (std::abs(p.x - samples.first().x) < 1e-9 && std::abs(p.y - samples.first().y) < 1e-9);
    EXPECT_TRUE(startsThere);
}

TEST_F(PenCanvas, ASelectedNodeWithoutAnInverseGetsAStrokeOfItsOwn)
{
    addContent(line());
    // A scale of 0 in x flattens the layer to a line. Its transform has no inverse, so a scene
    // point cannot be expressed in the layer's coordinates.
    layer->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(0, 100)));
    ASSERT_TRUE(evaluated(content));
    select({content});
    ASSERT_NE(usePen(), nullptr);
    const QVector<QPoint> points = zigzag(QPoint(50, 80));
    stroke(points);
    ASSERT_EQ(pens().size(), 1);
    VirudiPenNode* pen = pens().first();
    // Although the content is selected, the stroke is not connected to it and gets another layer,
    // where its samples can keep their scene positions.
    EXPECT_TRUE(pen->dataPort(VirudiPenNode::InputPort)->connections().isEmpty());
    ASSERT_NE(pen->layer(), nullptr);
    EXPECT_NE(pen->layer(), layer);
    const QVector<StrokeData> samples = pen->samples();
    ASSERT_EQ(samples.size(), points.size());
    for (int i = 0; i < points.size(); ++i) {
        // Dividing by a determinant of zero would show up here as infinite or undefined
        // coordinates.
        EXPECT_TRUE(std::isfinite(samples[i].x) && std::isfinite(samples[i].y)) << i;
        EXPECT_NEAR(samples[i].x, sceneAt(points[i]).x, 1e-9) << i;
    }
}

TEST_F(PenCanvas, TabletPressureReachesThePressureVariable)
{
    core::selection()->clearSelection();
    ASSERT_NE(usePen(), nullptr);
    const QVector<QPoint> points = zigzag(QPoint(40, 200));
    // The pressure is the same for the whole stroke, so any point computed between samples must
    // carry 0.3 too. This lets the output be checked point by point without knowing how it was
    // refined.
    tablet(QEvent::TabletPress, points.first(), 0.3, Qt::LeftButton);
    for (int i = 1; i < points.size(); ++i)
        tablet(QEvent::TabletMove, points[i], 0.3, Qt::LeftButton);
    ASSERT_NE(overlay(), nullptr);
    EXPECT_FALSE(overlay()->preview().isEmpty());
    // No button is held any more, and the release adds no sample of its own, as with the mouse.
    tablet(QEvent::TabletRelease, points.last(), 0.3, Qt::NoButton);
    settle();
    ASSERT_EQ(pens().size(), 1);
    VirudiPenNode* pen = pens().first();
    const QVector<StrokeData> samples = pen->samples();
    ASSERT_EQ(samples.size(), points.size());
    for (const StrokeData& s : samples) {
        EXPECT_NEAR(s.pressure, 0.3, 1e-6);
        // Tilt is stored as a share of 60 degrees, the limit of Qt's tilt range: 12 becomes 0.2
        // and -24 becomes -0.4.
        EXPECT_NEAR(s.tiltX, 12.0 / 60.0, 1e-9);
        EXPECT_NEAR(s.tiltY, -24.0 / 60.0, 1e-9);
        EXPECT_EQ(s.rotation, 30.0);
    }
    ASSERT_TRUE(evaluated(pen));
    const Graphic* out = outputOf(pen);
    ASSERT_NE(out, nullptr);
    // The lookups give null when the node did not write a variable, hence the assertion before
    // use.
    auto* pressure = out->variableIfExists<double>("pressure", PointComponent);
    auto* rotation = out->variableIfExists<double>("rotation", PointComponent);
    auto* tilt = out->variableIfExists<point_d>("tilt", PointComponent);
    ASSERT_TRUE(pressure && rotation && tilt);
    // A point variable needs one item per point. Checking this first keeps the loop, which counts
    // points, within the variable's items.
    ASSERT_EQ(pressure->items.size(), out->points.size());
    for (std::size_t i = 0; i < out->points.size(); ++i) {
        EXPECT_NEAR(pressure->items[i], 0.3, 1e-6) << i;
        EXPECT_EQ(rotation->items[i], 30.0) << i;
        EXPECT_NEAR(tilt->items[i].x, 0.2, 1e-9) << i;
    }
}

} // namespace pen_canvas_test
} // namespace krel::test
