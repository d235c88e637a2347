// The point view on a real node in a scene measured in inches: what the
// compact and expanded layouts show, what typed values and drags store,
// the link flag, and that a click without movement leaves nothing open.

#include "studio/parameter_views/point_d_parameter_view.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"
#include "view_node.h"

#include <QPushButton>

namespace krel::test {
namespace point_d_parameter_view_test {

// Runs the point view on a parameter of a live node and checks both directions: how the stored
// point appears in the fields, and what typing or dragging writes back. pointView() makes the
// expanded form with its x and y fields or the compact form with one point edit. A test calls
// openNode() first, since the view is built from its node and cache. It then compares the stored
// point, the write count and the undo size from before and after a gesture.
class PointViewTest : public ViewTest
{
protected:
    PointDParameterView* pointView(bool expanded)
    {
        auto* view = new PointDParameterView(cache, node->kind<PointDParameter>(PointId), 0);
        view->setIsExpanded(expanded);
        return show(view, QSize(300, expanded ? 60 : 30));
    }
    // Reads the node and not the view, so the result is in stored units whatever unit the fields
    // show.
    point_d storedPoint() { return stored(PointId).value<point_d>(); }
};

TEST_F(PointViewTest, ExpandedFieldsShowInchesAndTypingXKeepsY)
{
    openNode(Inch);
    PointDParameterView* view = pointView(true);
    ASSERT_NE(view->xField(), nullptr);
    EXPECT_EQ(view->pointEdit(), nullptr);
    // The stored point is (144, 72). At 72 to the inch that shows as 2 and 1.
    EXPECT_DOUBLE_EQ(view->xField()->value(), 2.0);
    EXPECT_DOUBLE_EQ(view->yField()->value(), 1.0);
    EXPECT_EQ(view->xField()->suffix(), QStringLiteral(" in"));
    EXPECT_TRUE(view->xField()->scaleWithViewport());
    // Building and showing the view converts the value for display but must not write it back.
    EXPECT_EQ(node->writes, 0);

    const int before = undoSize();
    QLineEdit* edit = lineEditOf(view->xField());
    click(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("3"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    // 3 inches are 3 * 72 = 216. The y field was not touched and its 72 must survive, although the
    // point is stored as one value.
    EXPECT_DOUBLE_EQ(storedPoint().x, 216.0);
    EXPECT_DOUBLE_EQ(storedPoint().y, 72.0);
    // The typed digit and Return together make one undo step.
    EXPECT_EQ(undoSize(), before + 1);
    // An edit left pending here would swallow the next change, so the capture must be closed and
    // the preview ended.
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_FALSE(core::controller()->isPreview());
}

TEST_F(PointViewTest, CompactEditShowsTheConvertedPoint)
{
    openNode(Inch);
    PointDParameterView* view = pointView(false);
    ASSERT_NE(view->pointEdit(), nullptr);
    EXPECT_EQ(view->xField(), nullptr);
    EXPECT_DOUBLE_EQ(view->pointEdit()->value().x, 2.0);
    EXPECT_DOUBLE_EQ(view->pointEdit()->value().y, 1.0);
    EXPECT_TRUE(view->pointEdit()->scaleWithViewport());
}

TEST_F(PointViewTest, AClickWithoutMovementLeavesNoCaptureAndNoPreview)
{
    openNode(Inch);
    PointDParameterView* view = pointView(true);
    // Taken after the view is built, so the comparison covers the click alone.
    const int before = undoSize();
    const int writes = node->writes;
    click(lineEditOf(view->xField()));
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_FALSE(view->isInGesture());
    EXPECT_EQ(undoSize(), before);
    EXPECT_EQ(node->writes, writes);
    view->xField()->clearFocus();
    settle();
    EXPECT_EQ(undoSize(), before) << "committing the untouched text is no edit";
}

TEST_F(PointViewTest, DragStepsGoOnFromTheRunningPoint)
{
    openNode();
    PointDParameterView* view = pointView(true);
    const int before = undoSize();
    node->writes = 0;
    press(lineEditOf(view->xField()), Qt::AltModifier);
    EXPECT_TRUE(core::controller()->isPreview());
    for (int i = 0; i < 3; ++i)
        moveBy(QPoint(4, 0), Qt::AltModifier);
    // Each of the three moves writes once while the drag runs, yet after the release they count as
    // one undo step.
    EXPECT_EQ(node->writes, 3);
    release();
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(undoSize(), before + 1);
    // Each reported delta is scaled once more by the decrease setting, and
    // every step goes on from the one before: y does not move.
    const double step = storedPoint().x - 144.0;
    EXPECT_GT(step, 0.0);
    EXPECT_DOUBLE_EQ(storedPoint().y, 72.0);
    UndoManager::current()->undo();
    // One undo takes back the whole drag, to the value from before the press and not to the last
    // move. The second drag below relies on starting from 144 again.
    EXPECT_DOUBLE_EQ(storedPoint().x, 144.0);

    // The same movement without Alt goes sixteen times as far.
    press(lineEditOf(view->xField()));
    for (int i = 0; i < 3; ++i)
        moveBy(QPoint(4, 0));
    release();
    // The tolerance covers rounding from adding up the steps; both distances are measured from the
    // same 144.
    EXPECT_NEAR(storedPoint().x - 144.0, 16.0 * step, 1e-9);
}

TEST_F(PointViewTest, TheLinkToggleReachesTheParameterAndOtherViews)
{
    openNode();
    // Linking is allowed before the views are built, and the link button is asserted visible
    // before it is clicked.
    node->kind<PointDParameter>(PointId)->setCanLinkValues(true);
    PointDParameterView* first = pointView(false);
    PointDParameterView* second = pointView(false);
    ASSERT_TRUE(first->pointEdit()->linkButton()->isVisible());
    click(first->pointEdit()->linkButton());
    EXPECT_TRUE(node->kind<PointDParameter>(PointId)->isValuesLinked());
    // The second view learns of the change through the shared parameter, which may take some turns
    // of the event loop.
    EXPECT_TRUE(spinUntil([&] { return second->pointEdit()->linkButton()->isChecked(); }));
}

TEST_F(PointViewTest, AnglesAndPercentDoNotScaleWithTheViewport)
{
    openNode();
    const struct
    {
        Unit unit;
        bool scales;
    } rows[] = {{Degree, false}, {Radian, false}, {Percent, false}, {Pixel, true}, {Inch, true}, {Millimeter, true}};
    for (const auto& row : rows) {
        // The unit is set before the view is built, so each row tests a view that starts out in
        // that unit.
        node->kind<PointDParameter>(PointId)->setUnit(row.unit);
        PointDParameterView* view = pointView(true);
        EXPECT_EQ(view->xField()->scaleWithViewport(), row.scales) << int(row.unit);
        EXPECT_EQ(view->yField()->scaleWithViewport(), row.scales) << int(row.unit);
        // Turns the same view compact, so the rule has to reach the point edit as well as the two
        // fields.
        view->setIsExpanded(false);
        EXPECT_EQ(view->pointEdit()->scaleWithViewport(), row.scales) << int(row.unit);
    }
}

TEST_F(PointViewTest, ANonPointValueShowsTheOrigin)
{
    openNode();
    PointDParameterView* view = pointView(true);
    // A string holds no point. Both fields go to 0 and do not keep the numbers shown before.
    view->valueDidUpdate(QVariant(QStringLiteral("no point")));
    EXPECT_DOUBLE_EQ(view->xField()->value(), 0.0);
    EXPECT_DOUBLE_EQ(view->yField()->value(), 0.0);
}

} // namespace point_d_parameter_view_test
} // namespace krel::test
