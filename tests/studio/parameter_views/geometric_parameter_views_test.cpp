// The bounds, margin, rectangle, size and transform views on a real node's
// composite parameters through its cache: what they show in the display
// unit at the model's resolution, what typing and dragging store, one undo
// step and one preview per edit, and that a click in and out rewrites
// nothing.

#include "studio/parameter_views/bounds_d_parameter_view.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/parameter_views/margin_d_parameter_view.h"
#include "studio/parameter_views/rect_d_parameter_view.h"
#include "studio/parameter_views/size_d_parameter_view.h"
#include "studio/parameter_views/transform_parameter_view.h"
#include "studio/parameters/bounds_d_parameter.h"
#include "studio/parameters/margin_d_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/parameters/rect_d_parameter.h"
#include "studio/parameters/size_d_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"
#include "studio/widgets/spinner_widget.h"
#include "view_node.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

#include <cstring>
#include <functional>

namespace krel::test {
namespace geometric_parameter_views_test {

// Counts up from 40 to 44. The unsigned underlying type matches the ids that the cache and node
// calls in the fixture take.
enum GeoParameter : unsigned int {
    BoundsId = 40,
    MarginId,
    RectId,
    SizeId,
    TransformId,
};

// A node with one parameter of each composite type. The channels within a value all differ, so a
// view that swaps two of them shows it, and the expected numbers in the tests are these values
// plus the edit. The pivot of the transform keeps its default.
class GeoNode : public ViewNode
{
public:
    GeoNode()
    {
        addParameter(new BoundsDParameter(BoundsId, bounds_d(10, 20, 110, 220), 0x82));
        addParameter(new MarginDParameter(MarginId, margin_d(5, 6, 7, 8), 0x82));
        addParameter(new RectDParameter(RectId, rect_d(10, 20, 30, 40), 0x82));
        addParameter(new SizeDParameter(SizeId, size_d(200, 100), 0x82));
        LayerTransform t;
        t.tx = 10;
        t.ty = 20;
        t.sx = 1.5;
        t.sy = 0.5;
        t.rot = 45;
        addParameter(new TransformParameter(TransformId, t, 0x82));
    }
};

// Fixture for the composite views. A test opens a GeoNode, builds a view with makeView, edits it
// by typing or dragging, and reads the node through bounds(), margin() and the other accessors.
// The helpers for edits end in settleCache, because the views show the cache's copy, which trails
// the node's until the next pass.
class GeoViewTest : public ViewTest
{
protected:
    void open(Unit unit = NoUnit) { openNode(unit, new GeoNode()); }

    // Gives the raw bytes of the held value, so the five types can be compared without knowing
    // which one it is. It is stricter than a numeric comparison and suits plain values only: with
    // a pointer inside, the address would be compared. An invalid variant gives an empty array and
    // so differs from any real value.
    static QByteArray bytesOf(const QVariant& v)
    {
        return v.isValid() ? QByteArray(static_cast<const char*>(v.constData()), QMetaType::sizeOf(v.userType()))
                           : QByteArray();
    }

    // The cache's copies of the values follow the node's after a pass;
    // waits for that pass (and its refresh of the views).
    void settleCache()
    {
        settleEvaluation();
        // A wait that runs out does not fail here; the caller's own expectations then report the
        // difference.
        spinUntil(
            [this] {
                for (unsigned int id : {BoundsId, MarginId, RectId, SizeId, TransformId})
                    if (bytesOf(cache->parameterValue(id)) != bytesOf(node->parameterValue(id)))
                        return false;
                return true;
            },
            3000);
        settle();
    }

    // The expansion state is set before the view is shown, so it first appears in the requested
    // layout. Expanded, the height of the size argument is replaced by 130 and the width kept: 360
    // by 30 becomes 360 by 130.
    template <class View, class Kind>
    View* makeView(unsigned int id, bool expanded, QSize size = QSize(360, 30))
    {
        auto* made = new View(cache, node->kind<Kind>(id), 0);
        made->setIsExpanded(expanded);
        return show(made, expanded ? QSize(size.width(), 130) : size);
    }

    // Writes through the cache, as an edit from outside the view would. A refused write fails the
    // test, but ASSERT leaves only this helper, so the calling test goes on.
    void store(unsigned int id, const QVariant& value)
    {
        ASSERT_TRUE(cache->setParameterValue(id, value));
        // The cache's values follow once the next pass ran.
        settleCache();
    }

    // Clicks into the line, replaces its text and commits with Return.
    void typeInto(QLineEdit* line, const QString& text)
    {
        click(line);
        // Selecting everything first makes the typed text replace the old number together with its
        // unit suffix.
        line->selectAll();
        QTest::keyClicks(line, text);
        QTest::keyClick(line, Qt::Key_Return);
        // Qt's spin boxes report the end of editing on Return and again when focus leaves. The
        // tests that expect one more undo step after this helper therefore also check that the
        // second report records nothing.
        line->clearFocus();
        settleCache();
    }

    // The same into one field of a point edit, committed by leaving it.
    void typeInto(PointDEdit* edit, bool x, const QString& text)
    {
        QLineEdit* line = lineEditOf(x ? static_cast<QAbstractSpinBox*>(edit->xField())
                                       : static_cast<QAbstractSpinBox*>(edit->yField()));
        click(line);
        // A press on such a field can also begin a drag, so this makes sure the click opened the
        // text for editing before any key is sent.
        ASSERT_TRUE(edit->isEditing());
        line->selectAll();
        QTest::keyClicks(line, text);
        line->clearFocus();
        settleCache();
    }

    // A complete drag: press, one movement, release. Preview has to be on from the press, before
    // anything moves, and after the release preview is off and no capture is pending. These checks
    // apply to refused drags too, such as those on a locked parameter.
    void drag(QWidget* on, QPoint by, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(on, modifiers);
        EXPECT_TRUE(core::controller()->isPreview()) << "a drag evaluates at preview quality";
        moveBy(by, modifiers);
        release();
        EXPECT_FALSE(core::controller()->isPreview());
        EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
        settleCache();
    }

    bounds_d bounds() { return stored(BoundsId).value<bounds_d>(); }
    margin_d margin() { return stored(MarginId).value<margin_d>(); }
    rect_d rect() { return stored(RectId).value<rect_d>(); }
    size_d size() { return stored(SizeId).value<size_d>(); }
    LayerTransform transform() { return stored(TransformId).value<LayerTransform>(); }

    // Compares channel by channel, so a failure names the wrong one, and allows the tiny rounding
    // left by unit conversion.
    void expectBounds(const bounds_d& expected)
    {
        const bounds_d b = bounds();
        EXPECT_DOUBLE_EQ(b.x1, expected.x1);
        EXPECT_DOUBLE_EQ(b.y1, expected.y1);
        EXPECT_DOUBLE_EQ(b.x2, expected.x2);
        EXPECT_DOUBLE_EQ(b.y2, expected.y2);
    }
};

// --- bounds ----------------------------------------------------------------

TEST_F(GeoViewTest, BoundsShowInInchesAndTypingConvertsBack)
{
    open(Inch);
    auto* view = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, false);
    ASSERT_NE(view->field(0), nullptr);
    EXPECT_EQ(view->spinner(0), nullptr) << "collapsed, no spinners are made";
    // Without a resolution of its own the model counts 72 units to the inch, so the stored 10 is
    // 10 / 72 = 0.1389, shown with three decimals.
    EXPECT_EQ(view->field(0)->text(), QStringLiteral("0.139 in"));
    EXPECT_EQ(view->field(0)->suffix(), QStringLiteral(" in"));

    const int before = undoSize();
    typeInto(lineEditOf(view->field(0)), QStringLiteral("1"));
    // One inch goes back as 1 * 72 = 72; the three channels not typed keep their exact stored
    // values and are not converted from their rounded display.
    expectBounds(bounds_d(72, 20, 110, 220));
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(view->field(0)->text(), QStringLiteral("1 in"));
}

TEST_F(GeoViewTest, TypingXPastX2SwapsTheCorners)
{
    open(Pixel);
    auto* view = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, true);
    // x1 becomes 300 while x2 is 110. The stored bounds keep x1 below x2, so the two trade places,
    // and fields 0 and 2 are refreshed to match.
    typeInto(lineEditOf(view->field(0)), QStringLiteral("300"));
    expectBounds(bounds_d(110, 20, 300, 220));
    EXPECT_DOUBLE_EQ(view->field(0)->value(), 110.0) << "the fields show what is stored";
    EXPECT_DOUBLE_EQ(view->field(2)->value(), 300.0);
}

TEST_F(GeoViewTest, DisplayAndInputUseTheModelsResolution)
{
    open(Inch);
    // The resolution is given to the model before any view exists. At 300 units to the inch the
    // stored 300 reads as 1 in, where 72 would give 4.167 in.
    node->roles[BoundsId][Parameter::ResolutionRole] = 300;
    node->roles[RectId][Parameter::ResolutionRole] = 300;
    store(BoundsId, QVariant::fromValue(bounds_d(300, 20, 900, 220)));
    store(RectId, QVariant::fromValue(rect_d(300, 20, 30, 40)));

    // This local name hides the fixture's accessor of the same name, which is why the stored value
    // is read through this-> below.
    auto* bounds = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, false);
    EXPECT_EQ(bounds->field(0)->text(), QStringLiteral("1 in"));
    typeInto(lineEditOf(bounds->field(0)), QStringLiteral("2"));
    // 2 in * 300 = 600; a conversion at 72 would store 144.
    EXPECT_DOUBLE_EQ(this->bounds().x1, 600.0);

    auto* rect = makeView<RectDParameterView, RectDParameter>(RectId, true);
    EXPECT_EQ(rect->field(0)->text(), QStringLiteral("1 in"));
    // Changing the expansion replaces the editors: the collapsed view has a position edit, the
    // expanded one four fields. The view pointer stays valid, but its editors must be fetched
    // again after each change.
    rect->setIsExpanded(false);
    ASSERT_NE(rect->positionEdit(), nullptr);
    EXPECT_DOUBLE_EQ(rect->positionEdit()->xField()->value(), 1.0);
    EXPECT_EQ(rect->positionEdit()->xField()->suffix(), QStringLiteral(" in"));
    typeInto(rect->positionEdit(), true, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(this->rect().x1, 600.0);
    EXPECT_DOUBLE_EQ(this->rect().y1, 20.0);
    rect->setIsExpanded(true);
    typeInto(lineEditOf(rect->field(0)), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(this->rect().x1, 300.0);
}

TEST_F(GeoViewTest, BoundsSpinnerDragsFollowTheHorizontalMovement)
{
    open(Pixel);
    auto* view = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, true);
    ASSERT_NE(view->spinner(1), nullptr);
    EXPECT_TRUE(view->spinner(1)->isVisible());
    const int before = undoSize();
    QSignalSpy began(view, &ParameterView::beganEditing);
    // Spinner 1 belongs to y1 yet follows the horizontal part of the movement: 20 + 5 = 25, and
    // the 3 downwards is ignored.
    drag(view->spinner(1), QPoint(5, 3));
    expectBounds(bounds_d(10, 25, 110, 220));
    EXPECT_EQ(undoSize(), before + 1);
    EXPECT_EQ(began.count(), 0) << "a drag emits no editing signals";
    // One undo takes back the complete drag, not just its last movement.
    UndoManager::current()->undo();
    expectBounds(bounds_d(10, 20, 110, 220));
}

TEST_F(GeoViewTest, MarginSpinnersFollowTheirAxis)
{
    open(Pixel);
    auto* view = makeView<MarginDParameterView, MarginDParameter>(MarginId, true);
    const int before = undoSize();
    // Unlike the bounds spinners, these use the direction of their side: the top margin takes the
    // vertical movement, 6 + 4 = 10, and the next drag moves channel 2 horizontally, 7 + 4 = 11.
    drag(view->spinner(1), QPoint(0, 4));
    EXPECT_EQ(margin(), margin_d(5, 10, 7, 8));
    EXPECT_EQ(undoSize(), before + 1);
    drag(view->spinner(2), QPoint(4, 0));
    EXPECT_EQ(margin(), margin_d(5, 10, 11, 8));
    EXPECT_EQ(undoSize(), before + 2);
    // Movement across the spinner's axis gives a change of zero, and a drag that changed nothing
    // leaves no undo step.
    drag(view->spinner(1), QPoint(4, 0));
    EXPECT_EQ(margin(), margin_d(5, 10, 11, 8)) << "horizontal movement leaves top";
    EXPECT_EQ(undoSize(), before + 2);
    EXPECT_EQ(view->field(0)->minimumHeight(), 24);
}

TEST_F(GeoViewTest, ALockedParameterDisablesTheFieldsAndRefusesSpinnerDrags)
{
    open(Pixel);
    // Both parameters are locked before their views are built, so the fields have to come up
    // disabled from the start.
    node->kind<BoundsDParameter>(BoundsId)->setIsLocked(true);
    node->kind<MarginDParameter>(MarginId)->setIsLocked(true);
    auto* bounds = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, true);
    auto* margin = makeView<MarginDParameterView, MarginDParameter>(MarginId, true);
    const int before = undoSize();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(bounds->field(i)->isEnabled());
        EXPECT_FALSE(margin->field(i)->isEnabled());
        // The spinners stay enabled, so the drags below do reach the views and it is the lock that
        // has to refuse the change.
        EXPECT_TRUE(bounds->spinner(i)->isEnabled());
    }
    drag(bounds->spinner(0), QPoint(6, 0));
    drag(margin->spinner(1), QPoint(0, 6));
    expectBounds(bounds_d(10, 20, 110, 220));
    EXPECT_EQ(this->margin(), margin_d(5, 6, 7, 8));
    EXPECT_EQ(undoSize(), before);
}

TEST_F(GeoViewTest, ARefusedTypedValueShowsTheStoredValueAgain)
{
    open(Pixel);
    node->kind<BoundsDParameter>(BoundsId)->setIsLocked(true);
    auto* view = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, true);
    const int before = undoSize();
    // A disabled field takes no keys, so the number is put in directly and the view's handler
    // called as if editing had ended. The handler must put the stored 10 back and close any
    // capture it opened.
    view->field(0)->setValue(99.0);
    view->uiUpdatedX();
    EXPECT_DOUBLE_EQ(view->field(0)->value(), 10.0) << "a field never shows what is not stored";
    expectBounds(bounds_d(10, 20, 110, 220));
    EXPECT_EQ(undoSize(), before);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

TEST_F(GeoViewTest, AReadOnlyViewTakesNoTypedValues)
{
    open(Pixel);
    // Here the node as a whole is marked read-only, where the tests above lock a single parameter;
    // the keys are sent all the same and must not change the bounds.
    node->readOnly = true;
    auto* view = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, false);
    QLineEdit* line = lineEditOf(view->field(0));
    click(line);
    QTest::keyClicks(line, QStringLiteral("5"));
    QTest::keyClick(line, Qt::Key_Return);
    line->clearFocus();
    settleCache();
    expectBounds(bounds_d(10, 20, 110, 220));
}

TEST_F(GeoViewTest, AValueEventDuringASpinnerDragLeavesTheDragsStartValue)
{
    open(Pixel);
    auto* view = makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, true);
    // Press, movement and release are sent one by one instead of through drag(), because the event
    // has to arrive between two movements.
    press(view->spinner(0));
    moveBy(QPoint(2, 0));
    // An event from elsewhere shows in the fields at once.
    view->valueDidUpdate(QVariant::fromValue(bounds_d(50, 60, 110, 220)));
    EXPECT_DOUBLE_EQ(view->field(0)->value(), 50.0);
    EXPECT_DOUBLE_EQ(view->field(1)->value(), 60.0);
    // The drag adds to the value it started from: 10 + 2 + 2 = 14, not 50 + 2 = 52. It writes the
    // complete bounds, so the 60 shown for y1 gives way to the 20 from the start. The event itself
    // only reached the view and stored nothing.
    moveBy(QPoint(2, 0));
    release();
    settleCache();
    // The next step wrote the accumulated start channel over it.
    expectBounds(bounds_d(14, 20, 110, 220));
    EXPECT_DOUBLE_EQ(view->field(0)->value(), 14.0);
}

TEST_F(GeoViewTest, ExpansionRebuildsTheWidgets)
{
    open(Pixel);
    auto* view = makeView<MarginDParameterView, MarginDParameter>(MarginId, false);
    const int fields = view->findChildren<ParameterDoubleSpinBox*>().size();
    // A QPointer turns null when its widget is destroyed, so the check below tells a deleted field
    // from one that is merely hidden.
    QPointer<ParameterDoubleSpinBox> first = view->field(0);
    view->setIsExpanded(true);
    view->setIsExpanded(false);
    EXPECT_NE(view->field(0), nullptr);
    EXPECT_DOUBLE_EQ(view->field(3)->value(), 8.0);
    // The rows of the earlier layouts, nested ones too, are gone.
    EXPECT_TRUE(first.isNull());
    // findChildren searches at every depth, so a row left behind in a nested layout would raise
    // the count. The test does not run the event loop after the changes, so widgets left to
    // deleteLater would be counted as well.
    EXPECT_EQ(view->findChildren<ParameterDoubleSpinBox*>().size(), fields);
}

TEST_F(GeoViewTest, AnUnreadableValueShowsTheDefault)
{
    open(Pixel);
    auto* margin = makeView<MarginDParameterView, MarginDParameter>(MarginId, true);
    // A string cannot be read as a margin. The view falls back to the default value, all zeros,
    // and does not keep showing 5, 6, 7, 8.
    margin->valueDidUpdate(QVariant(QStringLiteral("no margin")));
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(margin->field(i)->value(), 0.0);
    auto* transform = makeView<TransformParameterView, TransformParameter>(TransformId, false);
    transform->valueDidUpdate(QVariant(QStringLiteral("no transform")));
    // The default transform has a scale factor of 1, which this field shows as 100 percent.
    EXPECT_DOUBLE_EQ(transform->scaleEdit()->xField()->value(), 100.0);
}

// --- rectangle -------------------------------------------------------------

TEST_F(GeoViewTest, RectangleSizeDragsAddTheScaledMovement)
{
    open(Pixel);
    auto* view = makeView<RectDParameterView, RectDParameter>(RectId, false);
    ASSERT_NE(view->sizeEdit(), nullptr);
    EXPECT_EQ(view->field(0), nullptr);
    const int before = undoSize();
    // The drag starts on the width field but moves both channels of the pair: 30 + 3 = 33 and 40 +
    // 2 = 42, with the position untouched.
    drag(lineEditOf(view->sizeEdit()->xField()), QPoint(3, 2));
    EXPECT_EQ(rect(), rect_d(10, 20, 33, 42));
    EXPECT_EQ(undoSize(), before + 1);
    // Control multiplies the movement by ten: 33 + 30 = 63 and 42 + 20 = 62.
    drag(lineEditOf(view->sizeEdit()->xField()), QPoint(3, 2), Qt::ControlModifier);
    EXPECT_EQ(rect(), rect_d(10, 20, 63, 62));
    // 63 - 80 = -17. The drag neither stops at zero nor moves the corner to make the width
    // positive.
    drag(lineEditOf(view->sizeEdit()->xField()), QPoint(-80, 0));
    EXPECT_EQ(rect(), rect_d(10, 20, -17, 62)) << "a negative width is stored as it is";
    drag(lineEditOf(view->positionEdit()->xField()), QPoint(1, -1));
    EXPECT_EQ(rect(), rect_d(11, 19, -17, 62));
    EXPECT_EQ(undoSize(), before + 4);
}

TEST_F(GeoViewTest, ARectangleDragOverwritesAValueEventWithItsRunningValue)
{
    open(Pixel);
    auto* view = makeView<RectDParameterView, RectDParameter>(RectId, false);
    press(lineEditOf(view->sizeEdit()->xField()));
    moveBy(QPoint(1, 0));
    // Another edit lands in the middle of the drag and is really stored, unlike an event sent to
    // the view alone. The next movement writes the rectangle the drag has been carrying, 30 + 1 +
    // 1 = 32 wide at 10, 20, so the 99s disappear.
    store(RectId, QVariant::fromValue(rect_d(99, 99, 31, 40)));
    moveBy(QPoint(1, 0));
    release();
    EXPECT_EQ(rect(), rect_d(10, 20, 32, 40));
}

TEST_F(GeoViewTest, ExpandedRectangleFieldsShowTheChannelsInOrderAndTakeTypedValues)
{
    open(Pixel);
    auto* view = makeView<RectDParameterView, RectDParameter>(RectId, true);
    EXPECT_EQ(view->positionEdit(), nullptr);
    // The fields run x, y, width, height, which is also the order of the channels in rect_d.
    const double expected[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(view->field(i)->value(), expected[i]);
    typeInto(lineEditOf(view->field(3)), QStringLiteral("55"));
    EXPECT_EQ(rect(), rect_d(10, 20, 30, 55));
    // Dragging on a field changes nothing.
    press(lineEditOf(view->field(2)));
    moveBy(QPoint(10, 0));
    release();
    EXPECT_EQ(rect(), rect_d(10, 20, 30, 55));
}

// --- size ------------------------------------------------------------------

TEST_F(GeoViewTest, ALinkedSizeDragKeepsTheRatio)
{
    open(Pixel);
    auto* parameter = node->kind<SizeDParameter>(SizeId);
    // Being allowed to link and being linked are two separate settings; the test sets both before
    // the view is made.
    parameter->setCanLinkValues(true);
    parameter->setIsValuesLinked(true);
    auto* view = makeView<SizeDParameterView, SizeDParameter>(SizeId, false);
    ASSERT_NE(view->sizeEdit(), nullptr);
    EXPECT_EQ(view->sizeEdit()->xLabel()->text().contains(QStringLiteral("W")), true);
    const int before = undoSize();
    // With the link on, the horizontal movement decides: the width becomes 200 + 10 = 210, and the
    // height follows the 2 to 1 ratio to 105. The vertical 7 is not added.
    drag(lineEditOf(view->sizeEdit()->xField()), QPoint(10, 7));
    EXPECT_EQ(size(), size_d(210, 105));
    EXPECT_EQ(undoSize(), before + 1);
}

TEST_F(GeoViewTest, AnExpandedSizeFieldDragsItsChannelFromTheShownNumbers)
{
    open(Pixel);
    auto* view = makeView<SizeDParameterView, SizeDParameter>(SizeId, true);
    ASSERT_NE(view->widthField(), nullptr);
    // In the expanded size view a press on a field can drag it, unlike the expanded rectangle's
    // fields. Only the channel of that field moves, so the height stays 100.
    drag(lineEditOf(view->widthField()), QPoint(10, 0));
    EXPECT_EQ(size(), size_d(210, 100));

    store(SizeId, QVariant::fromValue(size_d(10.0004, 20.0006)));
    // The drag starts from the numbers as shown, with three decimals: 10.0004 reads 10.000 and
    // becomes 11, and the height, though not dragged, is stored as its displayed 20.001 and not as
    // 20.0006.
    drag(lineEditOf(view->widthField()), QPoint(1, 0));
    EXPECT_DOUBLE_EQ(size().width, 11.0);
    EXPECT_DOUBLE_EQ(size().height, 20.001);
}

TEST_F(GeoViewTest, AClickOnASizeFieldRecordsNothingAndTypingKeepsTheOtherChannel)
{
    open(Pixel);
    auto* view = makeView<SizeDParameterView, SizeDParameter>(SizeId, true);
    const int before = undoSize();
    // The second edit has to pick up the 80 stored by the first, or it would write the old height
    // of 100 back. The clicks that open the fields add no undo steps of their own, so two edits
    // make exactly two.
    typeInto(lineEditOf(view->heightField()), QStringLiteral("80"));
    typeInto(lineEditOf(view->widthField()), QStringLiteral("50"));
    EXPECT_EQ(size(), size_d(50, 80));
    EXPECT_EQ(undoSize(), before + 2);
    EXPECT_FALSE(core::controller()->isPreview());
}

TEST_F(GeoViewTest, TheSizeLinkIsTheParametersOwnAndNoUndoStep)
{
    open(Pixel);
    auto* parameter = node->kind<SizeDParameter>(SizeId);
    parameter->setCanLinkValues(true);
    auto* view = makeView<SizeDParameterView, SizeDParameter>(SizeId, false);
    ASSERT_TRUE(view->sizeEdit()->linkButton()->isVisible());
    const int before = undoSize();
    // The link belongs to the parameter and not to its value: the click changes isValuesLinked,
    // while the size and the undo stack stay as they were.
    click(view->sizeEdit()->linkButton());
    EXPECT_TRUE(parameter->isValuesLinked());
    EXPECT_EQ(undoSize(), before);
    EXPECT_EQ(size(), size_d(200, 100));
}

TEST_F(GeoViewTest, SizesShowInMillimetresAndPointsAsWidthAndHeight)
{
    open(Millimeter);
    // At 72 units to the inch, 72 is one inch and shows as 25.4 mm.
    store(SizeId, QVariant::fromValue(size_d(72, 36)));
    auto* view = makeView<SizeDParameterView, SizeDParameter>(SizeId, true);
    EXPECT_EQ(view->widthField()->text(), QStringLiteral("25.4 mm"));
    // A point is accepted in place of a size, with x read as width and y as height: 144 / 72 *
    // 25.4 = 50.8 and 72 / 72 * 25.4 = 25.4.
    view->valueDidUpdate(QVariant::fromValue(point_d(144, 72)));
    EXPECT_DOUBLE_EQ(view->widthField()->value(), 50.8);
    EXPECT_DOUBLE_EQ(view->heightField()->value(), 25.4);
}

// --- transform -------------------------------------------------------------

TEST_F(GeoViewTest, ACollapsedTransformShowsEachComponent)
{
    open(Pixel);
    auto* view = makeView<TransformParameterView, TransformParameter>(TransformId, false, QSize(300, 110));
    ASSERT_NE(view->translateEdit(), nullptr);
    // The separate x field is absent in the collapsed layout, where the translation has a paired
    // edit instead.
    EXPECT_EQ(view->xField(), nullptr);
    EXPECT_DOUBLE_EQ(view->translateEdit()->xField()->value(), 10.0);
    EXPECT_DOUBLE_EQ(view->translateEdit()->yField()->value(), 20.0);
    // Scale is stored as a factor and shown in percent, so 1.5 reads 150 and 0.5 reads 50, while
    // the rotation is shown in degrees exactly as stored.
    EXPECT_EQ(view->scaleEdit()->xField()->text(), QStringLiteral("150 %"));
    EXPECT_EQ(view->scaleEdit()->yField()->text(), QStringLiteral("50 %"));
    EXPECT_EQ(view->rotationField()->text(), QStringLiteral("45 °"));
}

TEST_F(GeoViewTest, TypedTransformComponentsReplaceOnlyTheirChannels)
{
    open(Inch);
    auto* view = makeView<TransformParameterView, TransformParameter>(TransformId, false, QSize(300, 110));
    // The typed percentage is divided by 100, giving 2.0, and the display unit plays no part in
    // it. The translation typed next does use the unit: 1 in * 72 = 72.
    typeInto(view->scaleEdit(), true, QStringLiteral("200"));
    EXPECT_DOUBLE_EQ(transform().sx, 2.0);
    EXPECT_DOUBLE_EQ(transform().sy, 0.5);
    typeInto(view->translateEdit(), true, QStringLiteral("1"));
    LayerTransform t = transform();
    EXPECT_DOUBLE_EQ(t.tx, 72.0);
    EXPECT_DOUBLE_EQ(t.ty, 20.0);
    EXPECT_DOUBLE_EQ(t.sx, 2.0);
    EXPECT_DOUBLE_EQ(t.rot, 45.0);
    typeInto(lineEditOf(view->rotationField()), QStringLiteral("90"));
    EXPECT_DOUBLE_EQ(transform().rot, 90.0);
    // The pivot shows and takes the display unit, like the translation.
    EXPECT_EQ(view->pivotEdit()->xField()->suffix(), QStringLiteral(" in"));
    // Passing false picks the y field, so 0.5 in * 72 = 36 goes to py, and the translation typed
    // earlier must still be there.
    typeInto(view->pivotEdit(), false, QStringLiteral("0.5"));
    EXPECT_DOUBLE_EQ(transform().py, 36.0);
    EXPECT_DOUBLE_EQ(transform().tx, 72.0);
}

TEST_F(GeoViewTest, TransformDragsMoveOneComponent)
{
    open(Pixel);
    auto* view = makeView<TransformParameterView, TransformParameter>(TransformId, false, QSize(300, 110));
    const int before = undoSize();
    // Ten pixels raise the factor from 1.5 to 2.5, so one pixel is worth 0.1, or ten percent as
    // displayed. The movement has no vertical part, and sy stays 0.5.
    drag(lineEditOf(view->scaleEdit()->xField()), QPoint(10, 0));
    EXPECT_DOUBLE_EQ(transform().sx, 2.5);
    EXPECT_DOUBLE_EQ(transform().sy, 0.5);
    // Rotation moves one degree for each pixel: 45 + 10 = 55.
    drag(lineEditOf(view->rotationField()), QPoint(10, 0));
    EXPECT_DOUBLE_EQ(transform().rot, 55.0);
    EXPECT_EQ(undoSize(), before + 2);

    // A click without movement on the rotation field records nothing.
    click(lineEditOf(view->rotationField()));
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    // Leaving the field ends the editing that the click began, and that is a second moment at
    // which an unchanged value could be committed.
    view->rotationField()->clearFocus();
    settle();
    EXPECT_EQ(undoSize(), before + 2);
}

TEST_F(GeoViewTest, ATransformDragOverwritesAValueEvent)
{
    open(Pixel);
    auto* view = makeView<TransformParameterView, TransformParameter>(TransformId, false, QSize(300, 110));
    press(lineEditOf(view->translateEdit()->xField()));
    moveBy(QPoint(1, 0));
    // The copy already holds the tx of 11 from the first movement, so tx would reach 12 either
    // way. The rotation is the real check: the 10 stored in mid-drag is replaced by the 45 the
    // drag began with.
    LayerTransform other = transform();
    other.rot = 10;
    store(TransformId, QVariant::fromValue(other));
    moveBy(QPoint(1, 0));
    release();
    EXPECT_DOUBLE_EQ(transform().tx, 12.0);
    EXPECT_DOUBLE_EQ(transform().rot, 45.0);
}

TEST_F(GeoViewTest, ALockedTransformDisablesItsEditors)
{
    open(Pixel);
    // The lock is on the transform as a whole, so all four editors must be disabled, not single
    // channels.
    node->kind<TransformParameter>(TransformId)->setIsLocked(true);
    auto* view = makeView<TransformParameterView, TransformParameter>(TransformId, false, QSize(300, 110));
    EXPECT_FALSE(view->translateEdit()->isEnabled());
    EXPECT_FALSE(view->pivotEdit()->isEnabled());
    EXPECT_FALSE(view->scaleEdit()->isEnabled());
    EXPECT_FALSE(view->rotationField()->isEnabled());
}

// --- the family --------------------------------------------------------------

// Clicking into every field of a view and out again, without typing.
TEST_F(GeoViewTest, AClickInAndOutRewritesNothingInAnyView)
{
    // Metres show a 1-pixel width as 0.000; committing that would store 0.
    open(Meter);
    store(SizeId, QVariant::fromValue(size_d(1, 1)));
    store(RectId, QVariant::fromValue(rect_d(1, 1, 1, 1)));
    store(BoundsId, QVariant::fromValue(bounds_d(1, 1, 2, 2)));
    LayerTransform tiny;
    tiny.tx = 1;
    tiny.px = 1;
    store(TransformId, QVariant::fromValue(tiny));
    store(MarginId, QVariant::fromValue(margin_d(1, 1, 1, 1)));

    // Each of the five types gets a collapsed and an expanded view, and all ten stay alive
    // together. A click in one view therefore also runs while others show the same parameter.
    QList<QPair<unsigned int, QWidget*>> views;
    for (bool expanded : {false, true}) {
        views.append({BoundsId, makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, expanded)});
        views.append({MarginId, makeView<MarginDParameterView, MarginDParameter>(MarginId, expanded)});
        views.append({RectId, makeView<RectDParameterView, RectDParameter>(RectId, expanded)});
        views.append({SizeId, makeView<SizeDParameterView, SizeDParameter>(SizeId, expanded)});
        views.append(
            {TransformId, makeView<TransformParameterView, TransformParameter>(TransformId, expanded, QSize(300, 110))});
    }
    QHash<unsigned int, QByteArray> before;
    for (unsigned int id : {BoundsId, MarginId, RectId, SizeId, TransformId}) {
        const QVariant v = stored(id);
        // The exact bytes are kept, so a value rounded to its display and written back is noticed
        // however small the difference.
        before[id] = QByteArray(static_cast<const char*>(v.constData()), int(QMetaType::sizeOf(v.userType())));
    }
    const int undoBefore = undoSize();
    // The write count catches a store of the identical value, which neither the bytes nor the undo
    // stack would reveal.
    const int writes = node->writes;
    for (const auto& entry : views) {
        for (QLineEdit* line : entry.second->findChildren<QLineEdit*>()) {
            // Editors that are not on screen cannot be clicked, so they are passed over.
            if (!line->isVisible())
                continue;
            click(line);
            line->clearFocus();
            // Focus may end up on another widget once the line gives it up. Clearing that one too
            // makes sure editing has ended, and any commit has happened, before the comparison.
            QWidget* focus = QApplication::focusWidget();
            if (focus)
                focus->clearFocus();
            settle();
            const QVariant v = stored(entry.first);
            EXPECT_EQ(QByteArray(static_cast<const char*>(v.constData()), int(QMetaType::sizeOf(v.userType()))),
                      before[entry.first])
                << entry.second->metaObject()->className();
        }
    }
    EXPECT_EQ(undoSize(), undoBefore);
    EXPECT_EQ(node->writes, writes);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_FALSE(core::controller()->isPreview());
}

TEST_F(GeoViewTest, AViewDestroyedDuringADragClosesItsCaptureAndPreview)
{
    open(Pixel);
    auto* view = makeView<SizeDParameterView, SizeDParameter>(SizeId, true);
    press(lineEditOf(view->widthField()));
    moveBy(QPoint(5, 0));
    EXPECT_TRUE(core::controller()->isPreview());
    // The view goes away while the mouse button is still down, so its destruction has to end the
    // capture and the preview, because no release will reach it. The release below comes after the
    // pointer is dead and must not touch it.
    delete view;
    release();
    EXPECT_FALSE(core::controller()->isPreview());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    // The movement had already been stored when the view was deleted, 200 + 5 = 205, and closing
    // the capture keeps it.
    EXPECT_EQ(size(), size_d(205, 100));
}

TEST_F(GeoViewTest, AViewDeletedWithATypedFieldFocusedCommitsNothing)
{
    open(Pixel);
    // Each view's field where a person can be typing when the panel goes.
    const std::function<QAbstractSpinBox*()> fields[] = {
        [this] { return makeView<SizeDParameterView, SizeDParameter>(SizeId, false)->sizeEdit()->xField(); },
        [this] { return makeView<SizeDParameterView, SizeDParameter>(SizeId, true)->widthField(); },
        [this] { return makeView<BoundsDParameterView, BoundsDParameter>(BoundsId, false)->field(0); },
        [this] { return makeView<MarginDParameterView, MarginDParameter>(MarginId, true)->field(1); },
        [this] { return makeView<RectDParameterView, RectDParameter>(RectId, false)->positionEdit()->yField(); },
        [this] { return makeView<TransformParameterView, TransformParameter>(TransformId, false)->rotationField(); },
    };
    // Each view is built only when its turn comes, so one view at a time has the typed field and
    // the keyboard focus.
    for (const auto& makeField : fields) {
        QAbstractSpinBox* field = makeField();
        ASSERT_NE(field, nullptr);
        // Deleting the window that holds the field takes the view and its editors with it.
        QWidget* view = field->window();
        const int before = undoSize();
        QLineEdit* line = lineEditOf(field);
        click(line);
        ASSERT_TRUE(line->hasFocus());
        line->selectAll();
        QTest::keyClicks(line, QStringLiteral("7"));
        // The 7 has been typed but not committed. Destroying a focused field can take its focus
        // away, which is normally the moment of committing, so the view must not store anything on
        // its way out.
        delete view;
        // Gives a late write the time to arrive, so that the undo count below would show it.
        settleCache();
        EXPECT_EQ(undoSize(), before);
    }
    EXPECT_EQ(size(), size_d(200, 100));
    expectBounds(bounds_d(10, 20, 110, 220));
    EXPECT_EQ(rect(), rect_d(10, 20, 30, 40));
}

TEST_F(GeoViewTest, TheFactoryMakesTheViewsOfTheCompositeTypes)
{
    open(Pixel);
    ParameterFactory factory;
    const struct
    {
        unsigned int id;
        const char* className;
    } rows[] = {{BoundsId, "krel::BoundsDParameterView"},
                {MarginId, "krel::MarginDParameterView"},
                {RectId, "krel::RectDParameterView"},
                {SizeId, "krel::SizeDParameterView"},
                {TransformId, "krel::TransformParameterView"}};
    for (const auto& row : rows) {
        // These views are neither shown nor given a parent here, so the unique_ptr deletes each
        // one before the next row is tried.
        std::unique_ptr<ParameterView> made(factory.createParameterView(cache, node->parameter(row.id), 0));
        ASSERT_NE(made, nullptr) << row.className;
        // The name comes from Qt's meta object and includes the namespace. A view class without
        // its own Q_OBJECT macro would report the name of its base class and fail here.
        EXPECT_STREQ(made->metaObject()->className(), row.className);
    }
}

} // namespace geometric_parameter_views_test
} // namespace krel::test
