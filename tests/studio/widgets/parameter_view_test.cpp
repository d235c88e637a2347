// The view base's gesture bracket: the writes of one gesture are one undo
// step, a lone write is one step of its own, and a gesture cut short by
// the view's end or its model's still leaves exactly one step.

#include "kernel/raster/raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameters/double_parameter.h"
#include "widget_fixture.h"

namespace krel::test {
namespace parameter_view_test {

// The tests bind a SessionView to parameter 2 of a LevelNode and drive it through setValue and the
// gesture calls. Effects are read from outside the view: the undo size against a count taken
// beforehand, the undo manager's pending capture, the controller's preview state and the value
// held by the node. The fixture builds node, graph, cache and view in that order before each test,
// so each starts from the value 1.0.
class LevelNode : public Node
{
public:
    LevelNode() : Node("krel.test.level", 0)
    {
        init();
        // Id 2 is the key the fixture looks the parameter up by, and 1.0 is the value a full undo
        // must bring back.
        addParameter(new DoubleParameter(2, QVariant(1.0), 0x82));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(cache)
        Q_UNUSED(context)
    }
};

// A view that writes as a pop-over or dialog session would: several values
// between an opening and a closing.
class SessionView : public ParameterView
{
public:
    using ParameterView::ParameterView;
    void session(const QList<double>& values)
    {
        beginGesture();
        for (double v : values)
            setValue(v);
        endGesture();
    }
};

class ParameterViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        node = new LevelNode();
        openGraph({node});
        cache = cacheOf(node);
        // A fatal failure here ends the setup before a view is built on a null cache.
        ASSERT_NE(cache, nullptr);
        view = show(new SessionView(cache, node->parameter(2), 0));
    }

    double level() { return node->parameterValue(2).toDouble(); }

    LevelNode* node = nullptr;
    NodeCache* cache = nullptr;
    SessionView* view = nullptr;
};

TEST_F(ParameterViewTest, TheWritesOfOneGestureAreOneUndoStep)
{
    const int before = undoSize();
    view->session({2.0, 3.0, 4.0});
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_DOUBLE_EQ(level(), 4.0);
    // A single undo goes from 4.0 straight to 1.0 and not to 3.0, so the three writes share one
    // step.
    UndoManager::current()->undo();
    EXPECT_DOUBLE_EQ(level(), 1.0);
}

TEST_F(ParameterViewTest, ALoneWriteIsAStepOfItsOwnAndAnUnchangedOneIsNone)
{
    const int before = undoSize();
    EXPECT_TRUE(view->setValue(5.0));
    EXPECT_TRUE(view->setValue(6.0));
    EXPECT_EQ(undoSize(), before + 2);
    // Writing the value already held returns false and leaves the count at before + 2.
    EXPECT_FALSE(view->setValue(6.0));
    EXPECT_EQ(undoSize(), before + 2);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    // Landing on 5.0 rather than 1.0 shows that the two lone writes were not merged.
    UndoManager::current()->undo();
    EXPECT_DOUBLE_EQ(level(), 5.0);
}

TEST_F(ParameterViewTest, AGestureIsOpenedOnceAndClosedOnce)
{
    view->beginGesture();
    // Opening does not nest: after two openings the first endGesture closes the gesture, and a
    // further end or cancel finds nothing open and returns false.
    view->beginGesture();
    EXPECT_TRUE(view->isInGesture());
    view->setValue(3.0);
    EXPECT_TRUE(view->endGesture());
    EXPECT_FALSE(view->endGesture());
    EXPECT_FALSE(view->cancelGesture());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(ParameterViewTest, AGestureWithoutChangesIsCancelledWithoutTrace)
{
    const int before = undoSize();
    // With true as argument the gesture also switches the controller to preview, which cancelling
    // has to undo.
    view->beginGesture(true);
    EXPECT_TRUE(core::controller()->isPreview());
    EXPECT_TRUE(view->cancelGesture());
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(undoSize(), before);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(ParameterViewTest, AViewEndingInAGestureLeavesOneStepAndFullQuality)
{
    const int before = undoSize();
    view->beginGesture(true);
    view->setValue(7.0);
    // The gesture is still open here, so the view's end must close it: 7.0 becomes one step and
    // preview is switched off. The member is then nulled because the fixture would otherwise keep
    // a dangling pointer.
    delete view;
    view = nullptr;
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_FALSE(core::controller()->isPreview());
}

TEST_F(ParameterViewTest, RebindingMovesTheViewToTheNewModel)
{
    // The view was built on the node's cache and is now given the node itself; reads and writes
    // must still reach parameter 2.
    view->setModel(node);
    EXPECT_EQ(view->model(), node);
    EXPECT_DOUBLE_EQ(view->value().toDouble(), 1.0);
    EXPECT_TRUE(view->setValue(2.5));
    EXPECT_DOUBLE_EQ(level(), 2.5);
    EXPECT_TRUE(view->ParameterView::isEnabled());
    EXPECT_FALSE(view->isReadOnly());
    EXPECT_FALSE(view->isLocked());
    EXPECT_EQ(view->id(), 2u);
    EXPECT_EQ(view->minimumHeight(), 24);
}

} // namespace parameter_view_test
} // namespace krel::test
