// The curve parameter views on a real node's curve parameter through its
// cache: the expanded editor writes on every move and one drag is one undo
// step; the swatch opens a non-modal curve dialog whose result is written
// before the view finishes editing; edits come back with unit bounds.

#include "curve_editor_fixture.h"
#include "popup_menu_driver.h"
#include "kernel/raster/raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameter_views/curve_parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/curve_dialog.h"
#include "studio/widgets/curve_swatch.h"
#include "support/test_support.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace krel::test {
namespace curve_parameter_view_test {

// Drives a node's curve parameter through the collapsed swatch with its dialog, the expanded
// editor and the compact swatch view. Each fixture test starts from a small graph that has been
// connected and evaluated. The views are built on the node's cache, while the assertions read the
// curve stored in the node, so a write shows before the cache has caught up. The node counts write
// requests and can claim to be read-only, and the undo manager shows how those writes are grouped
// into steps. The last tests leave the parameter views aside to check swatch painting,
// serialization and curve arithmetic.
enum CurveId : unsigned int { Shape = 2 };

// A node with one curve parameter whose stored curve has wide bounds; it
// counts the writes it is asked for.
class ShapeNode : public Node
{
public:
    ShapeNode() : Node("krel.test.curve_shape", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        // Three keys, so index 1 is an inner key at height 0.8. The tests drag, select and delete
        // that key, and a count of 2 afterwards proves the deletion.
        FalloffCurve wide(curveThrough({point_d(0, 0), point_d(0.5, 0.8), point_d(1, 1)}));
        // A height of 2 instead of 1 makes the bounds a marker: the swatch and an edited value
        // come back with 1, the compact view and an untouched parameter still have 2.
        wide.setValueBounds(bounds_d(0, 0, 1, 2));
        addParameter(new CurveParameter(Shape, wide, 0x82));
    }
    // Counts before forwarding, so a request that the base class turned down would be counted as
    // well.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        ++writes;
        return Node::setParameterValue(id, value);
    }
    // Overrides one role, and just while the flag is set; other roles keep the node's own answer.
    // Flipping the flag announces nothing, so a test has to call metadataDidUpdate() on the view
    // before it can notice.
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        if (role == Parameter::ReadOnlyRole && readOnly)
            return true;
        return Node::parameterData(id, role);
    }
    // A single grey pixel on output 0 is enough for an evaluation to finish with a result. The
    // curve does not affect it.
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        cache->setData(0, new Raster(1, 1, Gray8, Color()), true, 0);
    }
    // The unchecked cast holds because the constructor registers a CurveParameter under this id.
    CurveParameter* shape() const { return static_cast<CurveParameter*>(parameter(Shape)); }
    // Asks the node rather than the cache, which answers with the value of its last evaluation. A
    // write is therefore visible here at once.
    FalloffCurve stored() const { return parameterValue(Shape).value<FalloffCurve>(); }

    // Runs from construction and is not reset by the tests here: they compare with zero before the
    // first write, or with a count saved earlier.
    int writes = 0;
    bool readOnly = false;
};

// Supplies a connected node, its cache and helpers for making views and finding open dialogs. Any
// dialog that a test leaves behind is removed in TearDown().
class CurveParameterViewTest : public CurveEditorFixture
{
protected:
    void SetUp() override
    {
        CurveEditorFixture::SetUp();
        node = new ShapeNode();
        auto* outputs = new GraphOutputsNode();
        outputs->init();
        openGraph({node, outputs});
        Graph* graph = core().graph();
        ASSERT_NE(graph, nullptr);
        graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
        // The outputs node gets no port of its own here; its first input is looked up after the
        // graph has gained the Result port. value(0) would give null on an empty list instead of
        // failing.
        graph->connectPorts(node->defaultOutputPort(), outputs->dataInputPorts().value(0));
        cache = cacheOf(node);
        ASSERT_NE(cache, nullptr);
        // Lets the evaluation caused by building the graph finish before a test makes its views,
        // so that its refresh is not mistaken for an effect of the test.
        settleEvaluation();
    }

    // A failed assertion can leave a non-modal dialog open. Such dialogs go first, while the graph
    // still exists. topLevelWidgets() returns its list by value, so deleting inside the loop does
    // not disturb the iteration.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CurveDialog*>(w))
                delete w;
        CurveEditorFixture::TearDown();
    }

    // Expands before showing, so the view first appears in its final form. The fixed sizes give
    // the editor enough room for pixel-based dragging.
    CurveParameterView* viewOf(bool expanded)
    {
        auto* view = new CurveParameterView(cache, node->shape(), 0, nullptr);
        if (expanded)
            view->setIsExpanded(true);
        return show(view, expanded ? QSize(430, 330) : QSize(200, 30));
    }

    // Looks at visible dialogs only: one that has closed but still awaits its deferred deletion is
    // not counted.
    QList<CurveDialog*> dialogs() const
    {
        QList<CurveDialog*> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<CurveDialog*>(w))
                if (dialog->isVisible())
                    found << dialog;
        return found;
    }

    ShapeNode* node = nullptr;
    NodeCache* cache = nullptr;
};

TEST_F(CurveParameterViewTest, TheFactoryMakesTheViewForCurves)
{
    // Made without a parent and not shown, so the test deletes the view itself at the end.
    ParameterView* view = core().parameters()->createParameterView(cache, node->shape(), 0);
    ASSERT_NE(view, nullptr);
    auto* curveView = qobject_cast<CurveParameterView*>(view);
    ASSERT_NE(curveView, nullptr);
    EXPECT_TRUE(curveView->isExpandable());
    ASSERT_NE(curveView->swatch(), nullptr);
    // Swatch and editor exclude each other: a collapsed view has the swatch and a null editor, an
    // expanded one the reverse.
    EXPECT_EQ(curveView->editor(), nullptr);
    EXPECT_EQ(curveView->swatch()->curve().valueBounds(), bounds_d(0, 0, 1, 1)) << "the swatch shows unit bounds";
    delete view;
}

TEST_F(CurveParameterViewTest, AnExpandedDragWritesEveryMoveAndIsOneUndoStep)
{
    CurveParameterView* view = viewOf(true);
    CurveEditor* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(view->swatch(), nullptr);
    // Taken before the press, because this is the value a single undo has to bring back after four
    // separate writes.
    const FalloffCurve before = node->stored();
    const UniqueId id = firstId(editor);
    // Compared as plain splines, which leaves the value bounds out: the stored curve still has its
    // wide ones at this point.
    EXPECT_EQ(editor->splineAtIndex(id), static_cast<const Spline&>(before));
    EXPECT_EQ(node->writes, 0) << "building the editor writes nothing";
    const int stepsBefore = undoSize();

    const QPoint from = keyPixel(editor, id, 1);
    hoverAt(editor, from);
    pressAt(editor, from);
    // Preview lasts from the press to the release; the check after the release makes sure it is
    // switched off again.
    EXPECT_TRUE(core::controller()->isPreview());
    for (int i = 1; i <= 4; ++i) {
        // Offsets count from the press point, not from the previous move: 5, 10, 15, then 20
        // pixels up, as widget y grows downwards. One move per pass is why the write count equals
        // i.
        dragTo(editor, from + QPoint(0, -5 * i));
        EXPECT_EQ(node->writes, i);
        EXPECT_EQ(editor->state(), CurveEditor::KeyDrag) << "the echo keeps the drag";
        EXPECT_TRUE(editor->isSelected(id, 1)) << "and the selection";
        // Delivers queued refreshes while the button is still down. If one of them reset the
        // editor, the state and selection checks of the next pass would fail.
        QCoreApplication::processEvents();
    }
    releaseAt(editor, from + QPoint(0, -20));
    settle();
    EXPECT_FALSE(core::controller()->isPreview());
    // A capture left pending would swallow later edits into this step.
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(undoSize(), stepsBefore + 1) << "one drag, one step";
    const FalloffCurve after = node->stored();
    EXPECT_EQ(after.valueBounds(), bounds_d(0, 0, 1, 1)) << "an edit stores unit bounds";
    // The key started at 0.8 and moved 20 pixels in total; dividing by the editor's pixels per
    // unit turns that into curve height. At 200 pixels per unit it would end at 0.9.
    EXPECT_NEAR(after.points()[1].y, 0.8 + 20 / editor->scale().y(), 1e-9);
    EXPECT_EQ(static_cast<const Spline&>(after), editor->splineAtIndex(id));

    UndoManager::current()->undo();
    EXPECT_EQ(node->stored(), before) << "undo restores the value before the press";

    // A change outside a press is a step of its own.
    editor->selectPoint(id, 1);
    // The undo has put the parameter back, but the editor keeps its dragged curve. That is why the
    // next check counts keys instead of comparing whole curves.
    const FalloffCurve beforeDelete = node->stored();
    editor->deletePoints();
    EXPECT_EQ(node->stored().count(), 2u);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    UndoManager::current()->undo();
    EXPECT_EQ(node->stored(), beforeDelete);

    // "In && Out Curve" > "Step" from the open menu writes twice: one step.
    editor->updateSpline(id, before, Qt::red);
    // Index 1 is the inner key again because the editor has just been handed the three-key curve;
    // after the deletion its own copy held two keys, and undo restored the parameter alone.
    editor->selectPoint(id, 1);
    const FalloffCurve beforeMenu = node->stored();
    const int writes = node->writes;
    PopupMenuDriver driver;
    // Armed before the event is sent, since the menu has to be worked while sendEvent() is still
    // running. The doubled ampersand is Qt's way of writing a literal one in a menu text.
    driver.arm({QStringLiteral("In && Out Curve"), QStringLiteral("Step")});
    // Forty pixels below the key, so the entry has to act on the selected key and not on one under
    // the pointer.
    const QPoint at = keyPixel(editor, id, 1) + QPoint(0, 40);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, editor->mapToGlobal(at));
    QApplication::sendEvent(editor, &menuEvent);
    ASSERT_TRUE(driver.finished);
    ASSERT_EQ(driver.seen.size(), 2) << "the menu and its submenu were reached";
    EXPECT_EQ(node->writes, writes + 2) << "one write per side";
    EXPECT_EQ(node->stored().points()[1].outType, SplinePoint::Step);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    // The menu's writes are grouped without leaving the view in a gesture, which would otherwise
    // catch the next edit too.
    EXPECT_FALSE(view->isInGesture());
    UndoManager::current()->undo();
    EXPECT_EQ(node->stored(), beforeMenu) << "the menu's two writes are one step";
}

// Sends real key events to the focused editor, then repeats Delete on a read-only view. The
// parameter and the editor's own curve are checked separately, because undo restores just the
// first.
TEST_F(CurveParameterViewTest, DeleteAndSpaceTypedOverTheExpandedEditorReachIt)
{
    CurveParameterView* view = viewOf(true);
    CurveEditor* editor = view->editor();
    ASSERT_NE(editor, nullptr);
    const UniqueId id = firstId(editor);
    const FalloffCurve before = node->stored();
    ASSERT_EQ(before.count(), 3u);
    // The middle key clicked, which also gives the editor the focus.
    const QPoint key = keyPixel(editor, id, 1);
    hoverAt(editor, key);
    pressAt(editor, key);
    releaseAt(editor, key);
    settle();
    // Selection and focus are asserted, not merely expected: without them the key presses below
    // would test nothing.
    ASSERT_TRUE(editor->isSelected(id, 1));
    ASSERT_TRUE(editor->hasFocus());
    // Read after the click, so the comparisons below measure the keys alone.
    const int steps = undoSize();

    // Delete removes the selected key and writes the parameter: one step.
    QTest::keyClick(editor, Qt::Key_Delete);
    EXPECT_EQ(editor->splineAtIndex(id).count(), 2u);
    EXPECT_EQ(node->stored().count(), 2u);
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    UndoManager::current()->undo();
    EXPECT_EQ(node->stored(), before);

    // Space held shows the closed hand; letting go brings the arrow back.
    QTest::keyPress(editor, Qt::Key_Space);
    EXPECT_TRUE(core::keyIsDown(Qt::Key_Space));
    EXPECT_EQ(editor->cursor().shape(), Qt::ClosedHandCursor);
    QTest::keyRelease(editor, Qt::Key_Space);
    EXPECT_EQ(editor->cursor().shape(), Qt::ArrowCursor);
    // The undone Delete still counts in undoSize(), so steps + 1 means that Space added nothing.
    EXPECT_EQ(undoSize(), steps + 1) << "holding Space edits nothing";

    // A read-only view's editor takes no keys. (Undo leaves the editor's
    // own curve as it was: it holds one key fewer than the parameter.)
    node->readOnly = true;
    // Needed because the flag itself announces nothing; the view re-reads the read-only state
    // here.
    view->metadataDidUpdate();
    // Gives Delete something to remove, so an unchanged count shows that the key was refused and
    // not that nothing was selected.
    editor->selectPoint(id, 1);
    const unsigned int shown = editor->splineAtIndex(id).count();
    // Sent straight to the editor, because a disabled widget loses the focus. QWidget drops key
    // events while it is disabled, so the selected key survives.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(editor, &press);
    EXPECT_EQ(editor->splineAtIndex(id).count(), shown);
    EXPECT_EQ(node->stored(), before);
}

TEST_F(CurveParameterViewTest, ReadOnlyOrLockedDisablesTheEditorWhileTheSwatchStaysClickable)
{
    node->readOnly = true;
    CurveParameterView* expanded = viewOf(true);
    // The qualified call asks QWidget for its own enabled state, past any member of the same name
    // in a derived class.
    EXPECT_FALSE(expanded->editor()->QWidget::isEnabled());
    CurveParameterView* collapsed = viewOf(false);
    // Built while the node is read-only, yet its swatch stays enabled, unlike the expanded editor
    // above and the compact view below.
    EXPECT_TRUE(collapsed->swatch()->QWidget::isEnabled());
    node->readOnly = false;
    expanded->metadataDidUpdate();
    EXPECT_TRUE(expanded->editor()->QWidget::isEnabled());
    node->shape()->setIsLocked(true);
    // Locking goes through the parameter, not the node's flag, and the view is again told
    // explicitly to re-read its state.
    expanded->metadataDidUpdate();
    EXPECT_FALSE(expanded->editor()->QWidget::isEnabled()) << "locked";
    node->shape()->setIsLocked(false);

    auto* compact = show(new CurveSwatchParameterView(cache, node->shape(), nullptr));
    EXPECT_TRUE(compact->swatch()->QWidget::isEnabled());
    EXPECT_EQ(compact->swatch()->curve().valueBounds(), bounds_d(0, 0, 1, 2)) << "the compact view keeps bounds";
    node->readOnly = true;
    compact->metadataDidUpdate();
    EXPECT_FALSE(compact->swatch()->QWidget::isEnabled());
}

// The dialog works on its own curve and reports once, on closing. Declining therefore also
// produces a write, carrying the opening keys with unit bounds.
TEST_F(CurveParameterViewTest, TheSwatchOpensANonModalDialogWhoseDeclineWritesTheOpeningCurve)
{
    CurveParameterView* view = viewOf(false);
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy finished(view, &ParameterView::finishedEditing);
    // Minus one stands for "not finished yet". The counter is sampled inside the signal handler,
    // since reading it after settle() could not tell whether the write came before or after
    // finishedEditing.
    int writesAtFinish = -1;
    QObject::connect(view, &ParameterView::finishedEditing, view, [&] { writesAtFinish = node->writes; });
    const FalloffCurve opened = node->stored();

    click(view->swatch());
    settle();
    ASSERT_EQ(dialogs().size(), 1);
    CurveDialog* dialog = dialogs().first();
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowModality(), Qt::NonModal);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(began.count(), 1) << "editing begins at once";
    EXPECT_EQ(finished.count(), 0);

    // Edit in the dialog, then decline.
    CurveEditor* editor = dialog->editor();
    const UniqueId id = firstId(editor);
    editor->selectPoint(id, 1);
    editor->deletePoints();
    EXPECT_EQ(node->writes, 0) << "the dialog reports only when it closes";
    // Turns null when the dialog is destroyed, so the deletion can be checked without touching a
    // dangling pointer.
    QPointer<CurveDialog> alive(dialog);
    click(dialog->cancelButton());
    settle();
    EXPECT_TRUE(alive.isNull()) << "it deletes itself";
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(writesAtFinish, 1) << "written before finishedEditing";
    // The keys are compared without the bounds, which the write has changed from a height of 2 to
    // 1.
    EXPECT_EQ(static_cast<const Spline&>(node->stored()), static_cast<const Spline&>(opened));
    EXPECT_EQ(node->stored().valueBounds(), bounds_d(0, 0, 1, 1));

    // Accepting writes the edited curve.
    click(view->swatch());
    settle();
    ASSERT_EQ(dialogs().size(), 1);
    dialog = dialogs().first();
    editor = dialog->editor();
    // The id is fetched again because this is a new dialog with a new editor.
    editor->selectPoint(firstId(editor), 1);
    editor->deletePoints();
    click(dialog->acceptButton());
    settle();
    EXPECT_EQ(node->stored().count(), 2u);
    EXPECT_EQ(finished.count(), 2);
    // The cache answers its last evaluation's value: the swatch follows it.
    EXPECT_TRUE(spinUntil([&] { return view->swatch()->curve().count() == 2u; }, 5000));
}

TEST_F(CurveParameterViewTest, TheSwatchPaintsBackgroundAndCurve)
{
    // A curve made from an empty spline has no keys, so every pixel must show the plain
    // background.
    auto* keyless = show(new CurveSwatch(FalloffCurve(Spline())), QSize(60, 30));
    const QImage empty = keyless->grab().toImage();
    for (int y = 0; y < empty.height(); ++y)
        for (int x = 0; x < empty.width(); ++x)
            ASSERT_EQ(empty.pixelColor(x, y), QColor(90, 90, 90)) << x << "," << y;

    // In a swatch 30 pixels high, 15.5/30 lies 30 - 15.5 = 14.5 pixels from the top. That is the
    // centre of row 14, so the line lights that row fully instead of blurring over two.
    auto* line = show(new CurveSwatch(FalloffCurve(point_d(0.25, 15.5 / 30), point_d(0.75, 15.5 / 30))), QSize(60, 30));
    const QImage shot = line->grab().toImage();
    // Extended flat to both edges at half height.
    EXPECT_GE(shot.pixelColor(2, 14).red(), 240);
    // The keys fall on columns 15 and 45 of 60: column 30 lies between them, 2 and 57 lie beyond.
    EXPECT_GE(shot.pixelColor(30, 14).red(), 240);
    EXPECT_GE(shot.pixelColor(57, 14).red(), 240);
    EXPECT_EQ(shot.pixelColor(30, 3), QColor(90, 90, 90));
    // localPt() just scales: 0.5 * 60 = 30 and 0.25 * 30 = 7.5, without turning y upside down.
    EXPECT_EQ(line->localPt(QPointF(0.5, 0.25)), QPointF(30, 7.5));
    EXPECT_EQ(line->minimumSize(), QSize(40, 20));

    QSignalSpy clicked(line, &CurveSwatch::swatchClicked);
    // A press alone is enough, with any release left out, and the right button counts too.
    QTest::mousePress(line, Qt::RightButton);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(CurveParameterViewTest, AStoredCurveReadsBackUnderBothNames)
{
    FalloffCurve curve(point_d(0, 0.2), point_d(1, 0.7));
    // Four different numbers that are not the defaults, so a bound that was dropped or swapped in
    // the stream would show.
    curve.setValueBounds(bounds_d(-1, 2, 3, 4));
    const QByteArray full = toBytes(QVariant::fromValue(curve));
    QVariant back;
    ASSERT_EQ(fromBytes(full, back), QDataStream::Ok);
    EXPECT_EQ(back.userType(), qMetaTypeId<FalloffCurve>());
    EXPECT_EQ(back.value<FalloffCurve>(), curve);

    // The same record under the short name.
    const QByteArray longName("krel::FalloffCurve");
    const int at = full.indexOf(longName);
    // indexOf() gives -1 for a missing name. The name must also have room before it for its
    // four-byte length, which is cut off below.
    ASSERT_GT(at, 4);
    QByteArray name;
    {
        QDataStream s(&name, QIODevice::WriteOnly);
        // QDataStream writes a C string as a four-byte length that includes the terminating null,
        // followed by the characters and that null. Here the length is 13, for 12 characters.
        s << "FalloffCurve";
    }
    // Replaces the long name's whole record: at - 4 drops its length, and size() + 1 skips its 18
    // characters and the null. The curve's own bytes stay untouched.
    const QByteArray aliased = full.left(at - 4) + name + full.mid(at + longName.size() + 1);
    QVariant alias;
    ASSERT_EQ(fromBytes(aliased, alias), QDataStream::Ok);
    EXPECT_EQ(alias.userType(), qMetaTypeId<FalloffCurve>());
    EXPECT_EQ(alias.value<FalloffCurve>(), curve);

    // A value that holds no curve is shown as the default curve.
    EXPECT_EQ(CurveParameterView::curveOf(QVariant(QStringLiteral("x"))), FalloffCurve());
    EXPECT_EQ(CurveParameterView::curveOf(QVariant()), FalloffCurve());
}

TEST_F(CurveParameterViewTest, FalloffCurveZeroWidthInputAtItsStart)
{
    FalloffCurve c;
    // Both x bounds are 2, so there is no width to divide by when the input is scaled. Inputs
    // below 2 must give the lower value 10, and 2 itself the upper value 20.
    c.setValueBounds(bounds_d(2, 10, 2, 20));
    EXPECT_DOUBLE_EQ(c.value(2.0), 20.0) << "x equal to x0 gives the last key";
    EXPECT_DOUBLE_EQ(c.value(1.999), 10.0);
    // The points are passed with the larger x first; the constructor has to put them in rising
    // order.
    FalloffCurve reversed(point_d(1, 1), point_d(0, 0));
    EXPECT_EQ(reversed.points()[0].x, 0.0);
    EXPECT_TRUE(reversed.points()[0].tangentsLinked && reversed.points()[0].autoTangents);
    EXPECT_EQ(reversed.memoryUsage(), int(static_cast<const Spline&>(reversed).memoryUsage()) + 32);
}

} // namespace curve_parameter_view_test
} // namespace krel::test
