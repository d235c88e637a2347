// Picking sessions: pre-filled steps, interactive steps through the layer
// selection tool, collecting, cancelling and what stays active afterwards.

#include "tool_test_support.h"

#include "studio/evaluation/layer_scene_fixture.h"

#include "studio/document/selection_manager.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/viewport/component_selection_tool.h"
#include "studio/viewport/picking_session.h"
#include "support/log_capture.h"

#include <QSignalSpy>

#include <optional>

namespace krel {
namespace picking_session_test {

using Step = PickingSession::SelectionStep;
using test::RecordingTool;

// Feeds a picking session its steps and its selection changes, and checks what its completion
// callback receives. The session first takes over pre-filled nodes that fit; the first step left
// open activates the layer selection tool with the step's text as feedback. Selected nodes are
// then handed straight to nodeSelectionChanged(). Completing or cancelling ends the session, which
// deletes itself later, once events are settled. This helper builds one step; without flags or
// nodes it is a required step that a single pick finishes.
Step step(DataType type, const QString& text, int flags = 0, QList<Node*> nodes = {})
{
    Step s;
    s.dataType = type;
    s.text = text;
    s.flags = flags;
    s.nodes = nodes;
    return s;
}

// Two raster layers and one vector layer are enough to test both a node of the wrong type and one
// that was already taken. The recording tool is active beforehand, so the tests can see whether
// the session brings it back.
class PickingSessionTest : public test::ToolCanvasTest
{
protected:
    void SetUp() override
    {
        ToolCanvasTest::SetUp();
        rasterLayer = scene.addLayer();
        scene.addPaint(rasterLayer, DataRaster);
        secondRaster = scene.addLayer();
        scene.addPaint(secondRaster, DataRaster);
        vectorLayer = scene.addLayer();
        scene.addPaint(vectorLayer, DataGraphic);
        // The tool that was active before the picking.
        activateRecording();
    }
    // Settling first lets finished sessions delete themselves while the tools and the scene still
    // exist.
    void TearDown() override
    {
        test::settle();
        ToolCanvasTest::TearDown();
    }
    // The callback writes into the fixture, so it must not run after the test object is gone.
    PickingSession::CompletionCallback record()
    {
        return [this](QVector<Step> steps) { received = steps; };
    }
    // Only the added nodes are filled in. The data goes to the session directly and leaves the
    // real selection unchanged.
    SelectionManager::SelectionData added(QList<Node*> nodes)
    {
        SelectionManager::SelectionData data;
        data.added = nodes;
        return data;
    }
    // Null whenever another kind of tool is current.
    LayerSelectionTool* layerTool() const { return qobject_cast<LayerSelectionTool*>(tools()->currentTool()); }

    test::LayerScene scene;
    Layer* rasterLayer = nullptr;
    Layer* secondRaster = nullptr;
    Layer* vectorLayer = nullptr;
    // Optional, to tell a callback that never ran from one that ran with an empty list; cancelling
    // gives the former, skipping an optional first step the latter.
    std::optional<QVector<Step>> received;
};

// Skipping the first step ends the whole session, even though the second one is required and was
// never reached.
TEST_F(PickingSessionTest, EscapeOnAnOptionalFirstStepCompletesWithNothing)
{
    // Nothing here deletes the session. The QPointer turns null when it has deleted itself, which
    // the test checks after settling.
    QPointer<PickingSession> picking = new PickingSession(
        {step(DataRaster, "A", PickingSession::OptionalStep), step(DataRaster, "B")}, record());
    ASSERT_NE(layerTool(), nullptr);
    EXPECT_EQ(layerTool()->feedback(), QStringLiteral("A"));
    keyClick(Qt::Key_Escape);
    ASSERT_TRUE(received.has_value());
    EXPECT_TRUE(received->isEmpty());
    test::settle();
    EXPECT_FALSE(picking);
    // The tool active before comes back.
    ASSERT_NE(tools()->currentTool(), nullptr);
    EXPECT_EQ(tools()->currentTool()->id(), QByteArray("krel.plugin.tool.test_recording"));
}

// The vector layer does not fit a raster step, so it is removed from the step and the session
// stops there, at index 1.
TEST_F(PickingSessionTest, APrefilledNodeOfTheWrongTypeLeavesItsStepToPick)
{
    auto* picking = new PickingSession(
        {step(DataRaster, "A", 0, {rasterLayer}), step(DataRaster, "B", 0, {vectorLayer})}, record());
    EXPECT_FALSE(received.has_value());
    EXPECT_EQ(picking->currentStep(), 1);
    EXPECT_TRUE(picking->steps()[1].nodes.isEmpty());
    ASSERT_NE(layerTool(), nullptr);
    EXPECT_EQ(layerTool()->feedback(), QStringLiteral("B"));

    // A node already taken is not taken again; the step still finishes.
    picking->nodeSelectionChanged(added({rasterLayer, secondRaster}));
    ASSERT_TRUE(received.has_value());
    ASSERT_EQ(received->size(), 2);
    EXPECT_EQ((*received)[0].nodes, QList<Node*>({rasterLayer}));
    EXPECT_EQ((*received)[1].nodes, QList<Node*>({secondRaster}));
}

// The callback runs inside the constructor, before the caller has the pointer. No step needs
// picking, so no tool is activated and pickingTool() is null. The session object still exists
// until events are settled, which makes that call valid.
TEST_F(PickingSessionTest, FullyPrefilledStepsCompleteDuringConstruction)
{
    // Created before the session, so that an activation during construction would be counted too.
    QSignalSpy activations(tools(), &ToolManager::toolActivated);
    QPointer<PickingSession> picking = new PickingSession(
        {step(DataRaster, "A", 0, {rasterLayer}), step(DataGraphic, "B", 0, {vectorLayer})}, record());
    ASSERT_TRUE(received.has_value());
    EXPECT_EQ(received->size(), 2);
    EXPECT_EQ(activations.count(), 0);
    EXPECT_EQ(picking->pickingTool(), nullptr);
    test::settle();
    EXPECT_FALSE(picking);
    // Deleting it still activates the previous tool id again.
    EXPECT_EQ(activations.count(), 1);
    EXPECT_EQ(tools()->currentTool()->id(), QByteArray("krel.plugin.tool.test_recording"));
}

// A collect step stays open after a pick and gathers nodes over several changes. The vector layer
// in the second change is ignored for its type without rejecting the raster layer that came with
// it.
TEST_F(PickingSessionTest, ACollectStepTakesSelectionsUntilCommit)
{
    auto* picking = new PickingSession({step(DataRaster, "Pick rasters", PickingSession::CollectStep)}, record());
    LayerSelectionTool* tool = layerTool();
    ASSERT_NE(tool, nullptr);
    picking->nodeSelectionChanged(added({rasterLayer}));
    EXPECT_TRUE(tool->isCommitEnabled());
    picking->nodeSelectionChanged(added({vectorLayer, secondRaster}));
    EXPECT_FALSE(received.has_value());
    // Raising the commit value by one acts as the commit: the callback has run by the time the
    // call returns.
    tool->setParameterValue(LayerSelectionTool::CommitParameter, tool->parameterValue(0).toInt() + 1);
    ASSERT_TRUE(received.has_value());
    ASSERT_EQ(received->size(), 1);
    EXPECT_EQ((*received)[0].nodes, QList<Node*>({rasterLayer, secondRaster}));
}

TEST_F(PickingSessionTest, AFilterRejectsCandidates)
{
    auto* picking = new PickingSession({step(DataRaster, "A", PickingSession::CollectStep)}, record());
    // Set after construction, so it applies to the selection changes that follow.
    picking->setFilter([this](Node* node) { return node != rasterLayer; });
    picking->nodeSelectionChanged(added({rasterLayer, secondRaster}));
    EXPECT_EQ(picking->steps()[0].nodes, QList<Node*>({secondRaster}));
    // A collect step does not finish by itself, so the session is ended here.
    picking->cancel();
}

// Unlike a completed session, a cancelled one must not bring the earlier tool back here, because
// the user has just chosen another.
TEST_F(PickingSessionTest, ActivatingAnotherToolCancelsAndLeavesThatToolActive)
{
    bool cancelled = false;
    QPointer<PickingSession> picking = new PickingSession({step(DataRaster, "A")}, record());
    picking->setCancelHandler([&cancelled] { cancelled = true; });
    QPointer<Tool> layer = layerTool();
    ASSERT_TRUE(layer);
    tools()->activateTool(ComponentSelectionTool::ToolId);
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(received.has_value());
    // The picking tool is gone at once, while the session itself is only checked after settling.
    EXPECT_FALSE(layer);
    test::settle();
    EXPECT_FALSE(picking);
    ASSERT_NE(tools()->currentTool(), nullptr);
    EXPECT_EQ(tools()->currentTool()->id(), ComponentSelectionTool::ToolId);
}

TEST_F(PickingSessionTest, ASinglePrefilledStepCompletesAtOnce)
{
    QPointer<PickingSession> picking = new PickingSession({step(DataRaster, "A", 0, {rasterLayer})}, record());
    ASSERT_TRUE(received.has_value());
    ASSERT_EQ(received->size(), 1);
    EXPECT_EQ((*received)[0].nodes, QList<Node*>({rasterLayer}));
    test::settle();
    EXPECT_FALSE(picking);
}

TEST_F(PickingSessionTest, AnEmptyCallbackIsLoggedNotCalled)
{
    test::LogCapture capture;
    // The pre-filled step completes at once, so the missing callback is met during construction;
    // the capture has to exist before that. The pointer is not kept, since the session deletes
    // itself.
    new PickingSession({step(DataRaster, "A", 0, {rasterLayer})}, PickingSession::CompletionCallback());
    EXPECT_TRUE(capture.containsPart(QStringLiteral("without a completion callback")));
}

// Calls the notification directly, with null for both graphs. The session is still there
// afterwards because its deletion waits for events, so the late selection change reaches an object
// that has finished and must ignore it.
TEST_F(PickingSessionTest, ChangingTheActiveGraphCancels)
{
    bool cancelled = false;
    auto* picking = new PickingSession({step(DataRaster, "A")}, record());
    picking->setCancelHandler([&cancelled] { cancelled = true; });
    picking->activeGraphChanged(nullptr, nullptr);
    EXPECT_TRUE(cancelled);
    // Finished: a late selection change completes nothing.
    picking->nodeSelectionChanged(added({rasterLayer}));
    EXPECT_FALSE(received.has_value());
}

} // namespace picking_session_test
} // namespace krel
