// The decimal parameter view on real nodes through their caches: a drag is
// one preview and one undo step with a write per movement, typed values
// go through the display unit, and views follow the model's events and
// survive their model going away.

#include "kernel/raster/raster.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/parameter_views/double_parameter_view.h"
#include "studio/parameters/abstract_parameter_model.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/widgets/parameter_spin_box.h"
#include "widget_fixture.h"

#include <QSignalSpy>

namespace krel::test {
namespace double_parameter_view_test {

// Drives decimal parameter views with real presses, moves and keys, and checks the writes, signals
// and undo steps that result. The fixture connects and evaluates a small graph whose node offers
// an unlimited value, a narrow one, a length and a bystander. Most views sit on the node's cache,
// which answers with the value of its last evaluation, so tests read the node for a fresh write
// and wait for the field's text to follow. Others sit on the node or on a small model of their own
// to see events arrive directly. The tests on closing and deleting check that a drag in progress
// ends cleanly when its model or view disappears.
enum DialParameter : unsigned int { Free = 2, Unit01 = 3, Length = 4, Other = 5 };

// A node with decimal parameters that counts the writes it is asked for,
// answers a chosen resolution and can refuse values.
class DialNode : public Node
{
public:
    DialNode() : Node("krel.test.dial", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Out"), OutputDirection));
        addParameter(new DoubleParameter(Free, QVariant(10.0), 0x82));
        // The range of 1 is what makes a drag on this parameter move in fine steps; the other
        // parameters have no limits set here.
        auto* narrow = new DoubleParameter(Unit01, QVariant(0.5), 0x82);
        narrow->setMinimum(0.0);
        narrow->setMaximum(1.0);
        addParameter(narrow);
        auto* length = new DoubleParameter(Length, QVariant(0.0), 0x82);
        length->setUnit(Pixel);
        addParameter(length);
        addParameter(new DoubleParameter(Other, QVariant(1.0), 0x82));
    }
    // Counts first and refuses second, so a refused request is still recorded as an attempt.
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        ++writes;
        if (refuse)
            return false;
        return Node::setParameterValue(id, value);
    }
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        // Answers the same resolution for every parameter. Neither dpi nor the read-only flag
        // announces a change, so tests set them before they build the view.
        if (role == Parameter::ResolutionRole)
            return dpi;
        if (role == Parameter::ReadOnlyRole && readOnly)
            return true;
        return Node::parameterData(id, role);
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        cache->setData(0, new Raster(1, 1, Gray8, Color()), true, 0);
    }
    // The unchecked cast holds for the ids above, each of which the constructor registers with a
    // DoubleParameter.
    DoubleParameter* decimal(unsigned int id) const { return static_cast<DoubleParameter*>(parameter(id)); }

    int writes = 0;
    // At 72 a length converts one to one: a pixel of dragging is 72 / 72 = 1 pixel of length.
    int dpi = 72;
    bool refuse = false;
    bool readOnly = false;
};

// A view that notes the order of its refreshes.
class NotingView : public DoubleParameterView
{
public:
    using DoubleParameterView::DoubleParameterView;
    // Notes the call before forwarding it, so the list keeps the order in which the refreshes
    // start.
    void metadataDidUpdate() override
    {
        calls << QStringLiteral("metadata");
        DoubleParameterView::metadataDidUpdate();
    }
    void valueDidUpdate(const QVariant& value) override
    {
        calls << QStringLiteral("value");
        DoubleParameterView::valueDidUpdate(value);
    }
    QStringList calls;
};

// Holds the connected node and its cache, with helpers that reach the line edit inside a view's
// field and the value stored in the node.
class DoubleParameterViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        node = new DialNode();
        auto* outputs = new GraphOutputsNode();
        outputs->init();
        openGraph({node, outputs});
        Graph* graph = core().graph();
        ASSERT_NE(graph, nullptr);
        graph->addDataPort(new Port(nullptr, DataRaster, 0, QStringLiteral("Result"), OutputDirection));
        graph->connectPorts(node->defaultOutputPort(), outputs->dataInputPorts().value(0));
        cache = cacheOf(node);
        ASSERT_NE(cache, nullptr);
        // Finishes the first evaluation, so the cache has a current value when a view first reads
        // it.
        settleEvaluation();
    }

    DoubleParameterView* viewOf(unsigned int id, AbstractParameterModel* model = nullptr)
    {
        auto* view = new DoubleParameterView(model ? model : cache, node->decimal(id), 0, 0);
        return show(view);
    }

    QLineEdit* editOf(DoubleParameterView* view) { return lineEditOf(view->field()); }

    // Reads the node and not the cache, which lags behind until the next evaluation ends.
    double stored(unsigned int id) { return node->parameterValue(id).toDouble(); }

    // Not deleted here, as the node belongs to the opened project and goes away when that is
    // closed.
    DialNode* node = nullptr;
    NodeCache* cache = nullptr;
};

TEST_F(DoubleParameterViewTest, TheFactoryMakesTheViewForDecimals)
{
    ParameterView* view = core().parameters()->createParameterView(cache, node->decimal(Free), 0);
    ASSERT_NE(view, nullptr);
    EXPECT_NE(qobject_cast<DoubleParameterView*>(view), nullptr);
    delete view;
}

TEST_F(DoubleParameterViewTest, ADragIsOneUndoStepWithAWritePerMovement)
{
    DoubleParameterView* view = viewOf(Free);
    EXPECT_EQ(view->field()->text(), QStringLiteral("10"));
    QSignalSpy changed(view, &ParameterView::valueChanged);
    QSignalSpy finished(view, &ParameterView::finishedEditing);
    const int stepsBefore = undoSize();
    // Drops any writes made during set-up, so the count below is the drag's alone.
    node->writes = 0;

    press(editOf(view));
    EXPECT_TRUE(core::controller()->isPreview()) << "the drag evaluates at preview quality";
    for (int i = 0; i < 5; ++i)
        moveBy(QPoint(2, 0));
    EXPECT_EQ(node->writes, 5);
    // Five moves of 2 pixels at 1 per pixel: 10 + 10 = 20.
    EXPECT_DOUBLE_EQ(stored(Free), 20.0);
    EXPECT_TRUE(core::controller()->isPreview());
    // The writes arrive during the drag, but listeners of the view hear one valueChanged at its
    // end.
    EXPECT_EQ(changed.count(), 0) << "signals come at the release";
    release();
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(undoSize(), stepsBefore + 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    // The text is awaited, not checked at once, because the view re-reads the cache, whose value
    // changes when the next evaluation is done.
    ASSERT_TRUE(spinUntil([&] { return view->field()->text() == QStringLiteral("20"); }))
        << view->field()->text().toStdString();

    UndoManager::current()->undo();
    EXPECT_DOUBLE_EQ(stored(Free), 10.0) << "undo restores the value before the press";
    EXPECT_TRUE(spinUntil([&] { return view->field()->text() == QStringLiteral("10"); }));
}

TEST_F(DoubleParameterViewTest, ModifiersScaleTheDragBySettingsAndField)
{
    DoubleParameterView* view = viewOf(Free);
    // Alt: the field's quarter and the settings' decrease (0.25).
    press(editOf(view), Qt::AltModifier);
    // The two factors multiply: 4 pixels * 0.25 * 0.25 = 0.25, which takes 10 to 10.25.
    moveBy(QPoint(4, 0), Qt::AltModifier);
    release();
    EXPECT_DOUBLE_EQ(stored(Free), 10.25);
    // A cache answers the value of its last evaluation: the next drag
    // starts from there.
    ASSERT_TRUE(spinUntil([&] { return cache->parameterValue(Free).toDouble() == 10.25; }));
    // Control: four times in the field, the settings' increase (2.5).
    press(editOf(view), Qt::ControlModifier);
    // One pixel * 4 * 2.5 = 10, added to the 10.25 that the cache now holds.
    moveBy(QPoint(1, 0), Qt::ControlModifier);
    release();
    EXPECT_DOUBLE_EQ(stored(Free), 20.25);
}

TEST_F(DoubleParameterViewTest, PixelsAt300DpiMoveByTheResolutionOver72)
{
    node->dpi = 300;
    DoubleParameterView* view = viewOf(Length);
    EXPECT_EQ(view->unit(), Pixel);
    EXPECT_EQ(view->field()->suffix(), QStringLiteral(" px"));
    EXPECT_TRUE(view->field()->scaleWithViewport()) << "lengths drag in scene units";
    press(editOf(view));
    moveBy(QPoint(1, 0));
    release();
    // One pixel is worth 300 / 72 = 4.1666... and is stored in full; the field rounds it to 4.167
    // for display only.
    EXPECT_NEAR(stored(Length), 300.0 / 72.0, 1e-12) << "not rounded to the field's decimals";
    EXPECT_TRUE(spinUntil([&] { return view->field()->text() == QStringLiteral("4.167 px"); }))
        << view->field()->text().toStdString();
    // The resize cursor must be back on both the field and its line edit, so that a further drag
    // is on offer.
    EXPECT_EQ(view->field()->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(editOf(view)->cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(DoubleParameterViewTest, NarrowLimitsMoveAFourHundredthPerUnit)
{
    DoubleParameterView* view = viewOf(Unit01);
    press(editOf(view));
    // With a range of 1, a pixel is worth 1/400: 4 pixels add 0.01 to 0.5.
    moveBy(QPoint(4, 0));
    release();
    EXPECT_NEAR(stored(Unit01), 0.51, 1e-12);
    // The running value is clamped into the limits before each step.
    press(editOf(view));
    // Four hundred pixels are worth the whole range and overshoot the maximum. Held at 1.0, the
    // value then drops by 4/400 to 0.99. Without the clamp the way back would first have to use up
    // the overshoot, and the result would stay at 1.
    moveBy(QPoint(400, 0));
    moveBy(QPoint(-4, 0));
    release();
    EXPECT_NEAR(stored(Unit01), 0.99, 1e-12);
}

TEST_F(DoubleParameterViewTest, AClickWithoutMovementLeavesNoTrace)
{
    DoubleParameterView* view = viewOf(Free);
    QSignalSpy changed(view, &ParameterView::valueChanged);
    QSignalSpy finished(view, &ParameterView::finishedEditing);
    const int stepsBefore = undoSize();
    node->writes = 0;
    // The press opens a gesture, but a release without movement has to discard it: no write, no
    // step, no signal. The click starts text entry instead.
    click(editOf(view));
    EXPECT_EQ(node->writes, 0);
    EXPECT_EQ(undoSize(), stepsBefore);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(view->field()->isReadOnly()) << "the field went to text entry";
    EXPECT_EQ(view->field()->cursor().shape(), Qt::IBeamCursor);
    // The whole number is selected, so the first typed character replaces it. The tests that type
    // after a click rely on this.
    EXPECT_EQ(editOf(view)->selectedText(), QStringLiteral("10"));
    EXPECT_DOUBLE_EQ(stored(Free), 10.0);
    // Ends the text entry that the click has opened, so it does not outlast the test.
    view->field()->clearFocus();
}

TEST_F(DoubleParameterViewTest, TypedInchesAreStoredInPixels)
{
    // Changed before the view is built, so the view starts in inches without needing a metadata
    // event.
    node->decimal(Length)->setUnit(Inch);
    DoubleParameterView* view = viewOf(Length);
    EXPECT_EQ(view->field()->text(), QStringLiteral("0 in"));
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy changed(view, &ParameterView::valueChanged);
    const int stepsBefore = undoSize();
    click(editOf(view));
    QTest::keyClicks(editOf(view), QStringLiteral("10"));
    QTest::keyClick(editOf(view), Qt::Key_Return);
    // Ten inches at 72 pixels each. The parameter keeps pixels whatever unit the field displays.
    EXPECT_DOUBLE_EQ(stored(Length), 720.0);
    EXPECT_EQ(undoSize(), stepsBefore + 1);
    EXPECT_GE(began.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(spinUntil([&] { return view->field()->text() == QStringLiteral("10 in"); }))
        << view->field()->text().toStdString();
    // Typing takes over the keyboard for the field; after Return it must have been given back.
    EXPECT_FALSE(core().keyboardOverride());

    // The same value typed again: an edit that changes nothing.
    QSignalSpy beganAgain(view, &ParameterView::beganEditing);
    // Fresh spies start at zero, so the second edit is counted apart from the first.
    QSignalSpy changedAgain(view, &ParameterView::valueChanged);
    QSignalSpy finishedAgain(view, &ParameterView::finishedEditing);
    click(editOf(view));
    QTest::keyClicks(editOf(view), QStringLiteral("10"));
    QTest::keyClick(editOf(view), Qt::Key_Return);
    // Typing the old value still begins and finishes an edit, but there is no valueChanged and the
    // empty undo capture is dropped.
    EXPECT_EQ(beganAgain.count(), 1);
    EXPECT_EQ(finishedAgain.count(), 1);
    EXPECT_EQ(changedAgain.count(), 0);
    EXPECT_EQ(undoSize(), stepsBefore + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_DOUBLE_EQ(stored(Length), 720.0);
    EXPECT_TRUE(spinUntil([&] { return view->field()->text() == QStringLiteral("10 in"); }));
}

// The field reports the end of editing on Return and again when it gives up the focus. The view
// must treat the pair as one, or listeners would see two edits.
TEST_F(DoubleParameterViewTest, AReturnIsOneEditThoughTheFieldReportsItTwice)
{
    DoubleParameterView* view = viewOf(Free);
    QSignalSpy began(view, &ParameterView::beganEditing);
    QSignalSpy changed(view, &ParameterView::valueChanged);
    QSignalSpy finished(view, &ParameterView::finishedEditing);
    const int stepsBefore = undoSize();
    click(editOf(view));
    QTest::keyClicks(editOf(view), QStringLiteral("12"));
    QTest::keyClick(editOf(view), Qt::Key_Return);
    EXPECT_EQ(began.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(undoSize(), stepsBefore + 1);
    EXPECT_DOUBLE_EQ(stored(Free), 12.0);

    // A drag's stray commit (focus leaving without typing) is no edit.
    ASSERT_TRUE(spinUntil([&] { return view->field()->text() == QStringLiteral("12"); }));
    press(editOf(view));
    moveBy(QPoint(1, 0));
    release();
    QSignalSpy beganLater(view, &ParameterView::beganEditing);
    // Emitted by hand to imitate the report of a field that loses the focus after a drag. Nothing
    // was typed, so the view has to ignore it.
    emit view->field()->editingFinished();
    EXPECT_EQ(beganLater.count(), 0);
}

TEST_F(DoubleParameterViewTest, ARefusedValueIsReplacedByTheModels)
{
    DoubleParameterView* view = viewOf(Free);
    const int stepsBefore = undoSize();
    click(editOf(view));
    // Switched on after the click and off after Return, so exactly the typed commit is refused.
    node->refuse = true;
    QTest::keyClicks(editOf(view), QStringLiteral("55"));
    QTest::keyClick(editOf(view), Qt::Key_Return);
    node->refuse = false;
    EXPECT_DOUBLE_EQ(stored(Free), 10.0);
    // No waiting is needed: on a refusal the view puts the model's value back at once, replacing
    // the typed 55.
    EXPECT_EQ(view->field()->text(), QStringLiteral("10"));
    // The capture opened for the edit is thrown away, since undoing it would change nothing.
    EXPECT_EQ(undoSize(), stepsBefore);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(DoubleParameterViewTest, TheOtherViewFollowsWithoutSignalsOfItsOwn)
{
    DoubleParameterView* dragged = viewOf(Free);
    DoubleParameterView* other = viewOf(Free);
    // Moved aside so that the second view does not lie over the one being dragged.
    other->move(100, 200);
    QSignalSpy otherChanged(other, &ParameterView::valueChanged);
    QSignalSpy otherBegan(other, &ParameterView::beganEditing);
    QSignalSpy otherFinished(other, &ParameterView::finishedEditing);
    press(editOf(dragged));
    moveBy(QPoint(3, 0));
    release();
    // Three pixels take 10 to 13; the second view learns of it through the shared cache and not
    // from the first view.
    EXPECT_TRUE(spinUntil([&] { return other->field()->text() == QStringLiteral("13"); }))
        << other->field()->text().toStdString();
    // Following a model is not editing: a view that signalled here would make listeners count the
    // same change twice.
    EXPECT_EQ(otherChanged.count(), 0);
    EXPECT_EQ(otherBegan.count(), 0);
    EXPECT_EQ(otherFinished.count(), 0);
}

TEST_F(DoubleParameterViewTest, EventsForOtherParametersChangeNothing)
{
    // On the node itself, which announces every value change (event 6).
    auto* view = new NotingView(node, node->decimal(Free), 0, 0);
    show(view);
    // Forgets the refreshes made while the view was built and shown.
    view->calls.clear();
    node->setParameterValue(Other, 7.0);
    EXPECT_TRUE(view->calls.isEmpty());
    node->setParameterValue(Free, 12.0);
    EXPECT_EQ(view->calls, QStringList{QStringLiteral("value")});
    // Checked without waiting, since the node passes the event and its new value on within
    // setParameterValue().
    EXPECT_EQ(view->field()->text(), QStringLiteral("12"));
}

TEST_F(DoubleParameterViewTest, MetadataChangesRereadMetadataThenValue)
{
    auto* view = new NotingView(cache, node->decimal(Length), 0, 0);
    show(view);
    EXPECT_EQ(view->field()->suffix(), QStringLiteral(" px"));
    view->calls.clear();
    node->setParameterData(Length, Parameter::UnitRole, int(Inch));
    // Each announcement re-reads metadata, then value.
    ASSERT_GE(view->calls.size(), 2);
    // One change may be announced more than once, so the test fixes the pattern, not the number:
    // even entries are metadata and odd ones value. Metadata comes first because the value is
    // displayed in the unit it supplies.
    for (int i = 0; i < view->calls.size(); ++i)
        EXPECT_EQ(view->calls[i], i % 2 == 0 ? QStringLiteral("metadata") : QStringLiteral("value"));
    EXPECT_EQ(view->field()->suffix(), QStringLiteral(" in"));
    // An inch is a length like a pixel, so changing the unit leaves the viewport scaling on.
    EXPECT_TRUE(view->field()->scaleWithViewport());

    node->setParameterData(Length, Parameter::LockedRole, true);
    EXPECT_FALSE(view->field()->isEnabled()) << "a locked parameter disables the field";
    node->setParameterData(Length, Parameter::LockedRole, false);
    EXPECT_TRUE(view->field()->isEnabled());
}

TEST_F(DoubleParameterViewTest, AFinishedEvaluationRefreshesEveryViewOfTheCache)
{
    auto* other = new NotingView(cache, node->decimal(Other), 0, 0);
    show(other);
    other->calls.clear();
    // Changes a parameter that this view does not show; the refresh can only come from the
    // evaluation it causes.
    node->setParameterValue(Free, 30.0);
    EXPECT_TRUE(spinUntil([&] { return other->calls.contains(QStringLiteral("value")); }))
        << "event 97 reaches views of every parameter";
    EXPECT_EQ(other->field()->text(), QStringLiteral("1"));
}

TEST_F(DoubleParameterViewTest, AReadOnlyParameterKeepsTheFieldButRefusesEdits)
{
    node->readOnly = true;
    DoubleParameterView* view = viewOf(Free);
    // Unlike a locked parameter, which disables the field, a read-only one leaves it enabled and
    // blocks just the editing.
    EXPECT_TRUE(view->field()->isEnabled());
    EXPECT_FALSE(view->field()->allowEditing());
    node->writes = 0;
    press(editOf(view));
    moveBy(QPoint(5, 0));
    release();
    EXPECT_EQ(node->writes, 0);
    EXPECT_TRUE(view->field()->isReadOnly()) << "no text entry either";
    EXPECT_FALSE(core::controller()->isPreview());
}

// Free was created without a unit, so its number is shown as stored, and a drag on it does not
// depend on the zoom of the viewport.
TEST_F(DoubleParameterViewTest, NoUnitMeansNoSuffixAndNoConversion)
{
    DoubleParameterView* view = viewOf(Free);
    EXPECT_EQ(view->unit(), NoUnit);
    EXPECT_TRUE(view->field()->suffix().isEmpty());
    EXPECT_FALSE(view->field()->scaleWithViewport());
}

TEST_F(DoubleParameterViewTest, ADeletedCacheIsNeverTouchedAgainEvenMidDrag)
{
    DoubleParameterView* view = viewOf(Free);
    QSignalSpy changed(view, &ParameterView::valueChanged);
    press(editOf(view));
    moveBy(QPoint(2, 0));
    EXPECT_TRUE(view->isInGesture());
    // Closing the project deletes the caches (event 98) and the nodes.
    ASSERT_TRUE(core().closeProject(false));
    // The view has dropped its model in response to the event, before anything could use the
    // deleted cache.
    EXPECT_EQ(view->model(), nullptr);
    EXPECT_FALSE(view->isInGesture());
    EXPECT_FALSE(core::controller()->isPreview()) << "the drag ended as a release would";
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    // The mouse is still down as far as the field is concerned, so these events do reach it. They
    // must neither write nor start a new gesture.
    moveBy(QPoint(2, 0));
    release();
    EXPECT_EQ(changed.count(), 0);
    // From here on each accessor is tried without a model: values come back invalid, a write
    // returns false and the state queries answer false.
    EXPECT_FALSE(view->value().isValid());
    EXPECT_FALSE(view->setValue(3.0));
    EXPECT_FALSE(view->isReadOnly());
    EXPECT_FALSE(view->isAnimatable());
    // The qualified name picks the view's own notion of enabled, which depends on the model, and
    // not that of QWidget.
    EXPECT_FALSE(view->ParameterView::isEnabled());
    EXPECT_FALSE(view->unitConvertedValue().isValid());
    // The node was deleted with the project, so the fixture's pointer is cleared.
    node = nullptr;
    // The view's destructor runs in the tear-down; ASan sees any touch.
}

TEST_F(DoubleParameterViewTest, DestroyingTheViewMidDragClosesTheCaptureAndThePreview)
{
    DoubleParameterView* view = viewOf(Free);
    const int stepsBefore = undoSize();
    press(editOf(view));
    moveBy(QPoint(2, 0));
    moveBy(QPoint(2, 0));
    // What collapsing its group does to a view.
    delete view;
    // The view's destructor has to end the gesture itself, because no release will reach it. A
    // capture or preview left open would affect later edits.
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_FALSE(core::controller()->isPreview());
    // The unfinished drag is kept as one step, not rolled back: 10 + 2 + 2 = 14 stays until it is
    // undone.
    EXPECT_EQ(undoSize(), stepsBefore + 1);
    EXPECT_DOUBLE_EQ(stored(Free), 14.0);
    moveBy(QPoint(2, 0));
    release();
    EXPECT_DOUBLE_EQ(stored(Free), 14.0) << "the rest of the drag goes nowhere";
    UndoManager::current()->undo();
    EXPECT_DOUBLE_EQ(stored(Free), 10.0);
}

// A model of its own, deleted under a view (event 3).
class LoneModel : public AbstractParameterModel
{
public:
    LoneModel() : value(new DoubleParameter(1, QVariant(4.0), 0)) {}
    // Runs before the base class destructor, so the parameter is already gone when the base tears
    // down. A view must not read the parameter while it is letting go of the model.
    ~LoneModel() override { delete value; }
    Parameter* parameter(const unsigned int& id) const override { return id == 1 ? value : nullptr; }
    QVariant parameterValue(const unsigned int& id) const override
    {
        return id == 1 ? value->value() : QVariant();
    }
    bool setParameterValue(const unsigned int& id, const QVariant& v) override
    {
        // A foreign id or a value the parameter turns down returns before the event, so views hear
        // of successful writes only.
        if (id != 1 || !value->setValue(v))
            return false;
        QVariant stored = value->value();
        // Passes the address of a local copy, which is valid only during this call; a listener
        // that needs the value later has to copy it.
        dispatchEvent(ParameterValueChanged, value, &stored);
        return true;
    }
    DoubleParameter* value;
};

TEST_F(DoubleParameterViewTest, AModelDeletedUnderAViewIsForgotten)
{
    auto* model = new LoneModel();
    auto* view = show(new DoubleParameterView(model, model->value, 0, 0));
    EXPECT_EQ(view->field()->text(), QStringLiteral("4"));
    EXPECT_TRUE(view->setValue(6.0)) << "a write outside a gesture";
    // This model dispatches the event inside the write, so the field is up to date as soon as
    // setValue() returns.
    EXPECT_EQ(view->field()->text(), QStringLiteral("6"));
    delete model;
    EXPECT_EQ(view->model(), nullptr);
    EXPECT_FALSE(view->value().isValid());
    EXPECT_FALSE(view->setValue(1.0));
    // A drag on a view that has lost its model must not open a gesture, as there is nothing left
    // to write to.
    press(editOf(view));
    moveBy(QPoint(3, 0));
    release();
    EXPECT_FALSE(view->isInGesture());
}

TEST_F(DoubleParameterViewTest, ExpansionFollowsTheChannelsAndRebuildsOnce)
{
    class CountingView : public DoubleParameterView
    {
    public:
        using DoubleParameterView::DoubleParameterView;
        // Counts and does not call the base, so nothing is rebuilt. A layout made in the base
        // constructor does not count, since virtual calls made there do not reach this override.
        void layoutView() override { ++layouts; }
        int layouts = 0;
    };
    auto* view = new CountingView(cache, node->decimal(Free), 0, 0);
    show(view);
    EXPECT_FALSE(view->isExpandable()) << "one channel";
    view->setIsExpanded(true);
    view->setIsExpanded(true);
    // The second call asks for the state the view already has and must not lay it out again.
    EXPECT_EQ(view->layouts, 1);
    EXPECT_TRUE(view->isExpanded());
    // Declared before the view that refers to it, so it is destroyed after that view. Two channels
    // are what makes a view expandable.
    DoubleParameter pair(DataDecimal, 2);
    ParameterView twoChannels(cache, &pair, 0);
    EXPECT_TRUE(twoChannels.isExpandable());
}

TEST_F(DoubleParameterViewTest, AToolBarViewIsCompact)
{
    // The third argument is 2 where the other views pass 0; this is what selects the narrow tool
    // bar form checked below.
    auto* view = show(new DoubleParameterView(cache, node->decimal(Free), 2, 0));
    EXPECT_EQ(view->field()->maximumWidth(), 50);
    EXPECT_EQ(view->field()->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    EXPECT_EQ(view->maximumHeight(), 28);
    EXPECT_EQ(view->field()->property("styleClass").toString(), QStringLiteral("parameterField"));
}

} // namespace double_parameter_view_test
} // namespace krel::test
