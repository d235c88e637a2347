// The small row widgets driven as a person drives them: the disclosure
// arrow, the three-bar menu button, the spinner strip, the draggable icon
// and the two-field point edit.

#include "studio/core/core.h"
#include "studio/widgets/arrow_widget.h"
#include "studio/widgets/icon_label.h"
#include "studio/widgets/menu_button.h"
#include "studio/widgets/parameter_spin_box.h"
#include "studio/widgets/point_edit.h"
#include "studio/widgets/spinner_widget.h"
#include "widget_fixture.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSignalSpy>

namespace krel::test {
namespace drag_handles_test {

using DragHandlesTest = WidgetTest;

// grab() renders the widget at the moment of the call, so a colour read right after a state change
// is already the new one. The point is in the widget's own coordinates, from its top left corner.
QColor pixelOf(QWidget* widget, QPoint at)
{
    return widget->grab().toImage().pixelColor(at);
}

// The deltas of valueShifted(point_d) in order, zero steps left out.
QVector<QPointF> shiftedSteps(const QSignalSpy& spy)
{
    // Dropping zero steps lets a test compare a whole drag with a list of one step, even if the
    // drag also reports shifts of nothing.
    QVector<QPointF> steps;
    for (const QList<QVariant>& args : spy) {
        const point_d p = args.at(0).value<point_d>();
        if (p.x != 0.0 || p.y != 0.0)
            steps << QPointF(p.x, p.y);
    }
    return steps;
}

// Unlike shiftedSteps, this keeps zero steps, so a test can notice a signal sent for a movement of
// nothing.
QVector<QPointF> pointSteps(const QSignalSpy& spy)
{
    QVector<QPointF> steps;
    for (const QList<QVariant>& args : spy)
        steps << args.at(0).toPointF();
    return steps;
}

TEST_F(DragHandlesTest, ANewArrowIsClosedAndOpensAtOnceWithSignalsInOrder)
{
    auto* arrow = show(new ArrowWidget(), QSize(30, 12));
    EXPECT_FALSE(arrow->isOpen());
    // The comparison allows just a few units of rounding, so the angle has to come from this same
    // shortened constant. A full-precision pi would fail here, and the open angle 4.71239 is held
    // to the same rule.
    EXPECT_DOUBLE_EQ(arrow->angle(), 3.14159);
    EXPECT_EQ(arrow->sizeHint(), QSize(30, 20));
    EXPECT_EQ(arrow->maximumHeight(), 12);
    EXPECT_EQ(arrow->cursor().shape(), Qt::PointingHandCursor);

    // One list fed by all three signals shows their order relative to each other, which separate
    // spies would lose. The lambdas hold it by reference, so the arrow must not emit once this
    // test has returned.
    QStringList order;
    QObject::connect(arrow, &ArrowWidget::opened, [&] { order << "opened"; });
    QObject::connect(arrow, &ArrowWidget::closed, [&] { order << "closed"; });
    QObject::connect(arrow, &ArrowWidget::toggled, [&](bool v) { order << (v ? "toggled true" : "toggled false"); });
    // Set from code, the arrow reaches its final angle before the call returns. A click gets there
    // through an animation instead.
    arrow->setIsOpen(true);
    EXPECT_EQ(order, (QStringList{"opened", "toggled true"}));
    EXPECT_DOUBLE_EQ(arrow->angle(), 4.71239);
    arrow->setIsOpen(true);
    EXPECT_EQ(order.size(), 2) << "the same state again emits nothing";
    arrow->setIsOpen(false);
    EXPECT_EQ(order.mid(2), (QStringList{"closed", "toggled false"}));
}

TEST_F(DragHandlesTest, TheTriangleSitsAtTheRightEndOfAWideArrow)
{
    auto* arrow = show(new ArrowWidget(), QSize(30, 12));
    // The probe points below are fixed pixels, so any other size would make them miss the
    // triangle. The centre (24, 6) lies 6 pixels from the right edge and halfway down the 12 pixel
    // height.
    ASSERT_EQ(arrow->size(), QSize(30, 12));
    EXPECT_EQ(pixelOf(arrow, QPoint(24, 6)), QColor(Qt::white));
    EXPECT_NE(pixelOf(arrow, QPoint(6, 6)), QColor(Qt::white)) << "the left part stays empty";
    // Closed, the triangle points right: its tip reaches x 24 + 7.
    EXPECT_EQ(pixelOf(arrow, QPoint(27, 6)), QColor(Qt::white));
    arrow->setIsOpen(true);
    // Open, it points down: the tip is below the centre, the top is empty.
    EXPECT_EQ(pixelOf(arrow, QPoint(24, 10)), QColor(Qt::white));
    // This point is close to where the tip was while closed, so finding it empty shows that the
    // triangle turned and was not merely painted larger.
    EXPECT_NE(pixelOf(arrow, QPoint(29, 6)), QColor(Qt::white));
}

TEST_F(DragHandlesTest, AClickTogglesAtTheStartOfATwoHundredMillisecondTurn)
{
    auto* arrow = show(new ArrowWidget(), QSize(30, 12));
    QSignalSpy toggled(arrow, &ArrowWidget::toggled);
    click(arrow);
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    EXPECT_TRUE(arrow->isOpen());
    // The animation is a child of the arrow for as long as the turn lasts, so a null result from
    // findChild serves below as the sign that it is over.
    auto* turn = arrow->findChild<QPropertyAnimation*>();
    ASSERT_NE(turn, nullptr) << "the turn is still running when the signal has been sent";
    EXPECT_EQ(turn->duration(), 200);
    EXPECT_EQ(turn->propertyName(), QByteArray("angle"));
    // The angle advances as events are processed, so just after the click it is still short of the
    // open value although isOpen() is already true.
    EXPECT_LT(arrow->angle(), 4.71239);
    EXPECT_TRUE(spinUntil([&] { return arrow->findChild<QPropertyAnimation*>() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ(arrow->angle(), 4.71239);
    // The end of the turn must not announce the change again; the one signal came at its start.
    EXPECT_EQ(toggled.count(), 1);

    press(arrow, Qt::NoModifier, Qt::MiddleButton);
    release(Qt::MiddleButton);
    EXPECT_TRUE(arrow->isOpen()) << "the middle button is left to the parent";
}

TEST_F(DragHandlesTest, TheMenuButtonAsksForTwentyPixelsAndChangesColourWithThePointer)
{
    // The accent must differ from the highlight for the press to show; the
    // button reads its colours once, when it is made.
    const QVariant accentBefore = applicationSetting("krel.settings.ui.color.accent");
    setApplicationSetting("krel.settings.ui.color.accent", QColor(200, 40, 30));
    auto* button = show(new MenuButton(), QSize(20, 20));
    // Restored before the first check, so a failing assertion cannot leave the test's accent
    // behind for later tests. The button keeps the colour it read while being made.
    setApplicationSetting("krel.settings.ui.color.accent", accentBefore);
    EXPECT_EQ(button->sizeHint(), QSize(20, 20));
    EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    EXPECT_EQ(button->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    EXPECT_TRUE(button->hasMouseTracking());

    const QColor normal = applicationSetting("krel.settings.ui.color.parameter.menu.default").value<QColor>();
    const QColor highlight = applicationSetting("krel.settings.ui.color.parameter.menu.highlight").value<QColor>();
    const QColor accent(200, 40, 30);
    ASSERT_TRUE(normal.isValid() && highlight.isValid() && accent.isValid());
    ASSERT_NE(highlight, accent);

    // The two probes are opposite corners of the bar block: x 2 to 13 is 12 pixels, so 13 still
    // has the bar colour and 14 does not. A 2 pixel bar starting at y 5 covers rows 5 and 6, which
    // leaves row 7 empty.
    EXPECT_EQ(pixelOf(button, QPoint(2, 5)), normal);
    EXPECT_EQ(pixelOf(button, QPoint(13, 16)), normal);
    EXPECT_NE(pixelOf(button, QPoint(14, 5)), normal) << "bars are 12 pixels wide";
    EXPECT_NE(pixelOf(button, QPoint(5, 7)), normal) << "and 2 high";

    // sendEvent delivers at once and does not take ownership, so an event on the stack is fine and
    // the colour can be read on the next line.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(button, &enter);
    EXPECT_EQ(pixelOf(button, QPoint(5, 10)), highlight);
    press(button);
    EXPECT_EQ(pixelOf(button, QPoint(5, 10)), accent);
    release();
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    EXPECT_EQ(pixelOf(button, QPoint(5, 10)), normal);
}

TEST_F(DragHandlesTest, ASpinnerScrollsItsTextureFasterWithControlButReportsTheRawMovement)
{
    auto* spinner = show(new SpinnerWidget(), QSize(60, 20));
    // Taken before the press, since the scrolled texture is compared with this picture pixel by
    // pixel.
    const QImage before = spinner->grab().toImage();
    QSignalSpy changed(spinner, &SpinnerWidget::valueChanged);
    QSignalSpy began(spinner, &SpinnerWidget::beginEditing);
    QSignalSpy ended(spinner, &SpinnerWidget::endEditing);
    press(spinner, Qt::ControlModifier);
    EXPECT_EQ(began.count(), 1);
    moveBy(QPoint(3, 0), Qt::ControlModifier);
    release();
    EXPECT_EQ(ended.count(), 1);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_EQ(pointSteps(changed).last(), QPointF(3, 0));
    // Control multiplies the texture's movement by 4, so 3 pixels become 12, while the value
    // reported above stays 3.
    EXPECT_EQ(spinner->textureOffset(), QPoint(12, 0));
    // The grooves moved 12 pixels: 2 px past a whole 10 px tile.
    const QImage after = spinner->grab().toImage();
    // With 40 columns the shifted index ends at 51, inside the 60 pixel width. The assertion ends
    // the test at the first mismatch instead of reporting every column.
    for (int x = 0; x < 40; ++x)
        ASSERT_EQ(after.pixelColor(x + 12, 5), before.pixelColor(x, 5)) << x;
    // Column 0 now shows what column 8 showed before, as 0 - 12 + 20 = 8. A scroll by a whole
    // number of tiles would look unchanged and prove nothing.
    EXPECT_NE(after.pixelColor(0, 5), before.pixelColor(0, 5));
    EXPECT_EQ(spinner->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DragHandlesTest, SpinnerTexturesFollowTheDirectionAtTheNextPaint)
{
    auto* spinner = show(new SpinnerWidget(), QSize(20, 20));
    const QColor dark(75, 75, 75), light(90, 90, 90);
    QImage tile = spinner->grab().toImage();
    // The points (8, 2) and (2, 8) mirror each other across the diagonal, so swapping the
    // direction must swap their colours.
    EXPECT_EQ(tile.pixelColor(8, 2), dark) << "vertical grooves";
    EXPECT_EQ(tile.pixelColor(2, 8), light);
    spinner->setDirection(SpinnerWidget::Vertical);
    tile = spinner->grab().toImage();
    EXPECT_EQ(tile.pixelColor(2, 8), dark) << "horizontal grooves";
    EXPECT_EQ(tile.pixelColor(8, 2), light);
    spinner->setDirection(SpinnerWidget::AllDirections);
    tile = spinner->grab().toImage();
    // With all directions the pattern is symmetric: the mirrored points (4, 1) and (1, 4) are both
    // dark.
    EXPECT_EQ(tile.pixelColor(4, 1), dark);
    EXPECT_EQ(tile.pixelColor(1, 4), dark);
    EXPECT_EQ(tile.pixelColor(1, 1), light);
    EXPECT_EQ(tile.pixelColor(7, 7), light);

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(spinner, &enter);
    EXPECT_EQ(spinner->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(DragHandlesTest, AnIconLabelReportsScaledMovementAndNeverAStandstill)
{
    auto* label = show(new IconLabel(createIcon("krel.core.lock_icon", QSize(24, 24)), QStringLiteral("Offset"),
                                     QSize(24, 24)),
                       QSize(24, 24));
    EXPECT_EQ(label->toolTip(), QStringLiteral("Offset"));
    EXPECT_EQ(label->minimumSize(), QSize(24, 24));
    QSignalSpy changed(label, &IconLabel::valueChanged);
    press(label, Qt::ControlModifier);
    EXPECT_EQ(label->cursor().shape(), Qt::BlankCursor);
    moveBy(QPoint(3, 0), Qt::ControlModifier);
    moveBy(QPoint(0, 0), Qt::ControlModifier);
    moveBy(QPoint(4, 0), Qt::AltModifier);
    release();
    // Three moves give two entries: 3 pixels times 4 with Control is 12, the move by nothing adds
    // none, and 4 pixels times a quarter with Alt is 1.
    EXPECT_EQ(pointSteps(changed), (QVector<QPointF>{QPointF(12, 0), QPointF(1, 0)}));
    EXPECT_EQ(label->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(DragHandlesTest, NoInteractionKeepsTheCursorAndReportsNothing)
{
    auto* spinner = show(new SpinnerWidget(), QSize(60, 20));
    spinner->setDirection(SpinnerWidget::NoInteraction);
    // A cross differs from the cursors these widgets show in the tests above, so any cursor change
    // on enter, press or release would be seen. It is set after the direction, so the check does
    // not depend on what setDirection does to the cursor.
    spinner->setCursor(Qt::CrossCursor);
    auto* label = show(new IconLabel(QIcon(), QString(), QSize(24, 24)), QSize(24, 24));
    label->setDirection(IconLabel::NoInteraction);
    label->setCursor(Qt::CrossCursor);
    QSignalSpy spun(spinner, &SpinnerWidget::valueChanged);
    QSignalSpy spinBegan(spinner, &SpinnerWidget::beginEditing);
    QSignalSpy dragged(label, &IconLabel::valueChanged);
    QSignalSpy labelBegan(label, &IconLabel::beginEditing);
    for (QWidget* w : {static_cast<QWidget*>(spinner), static_cast<QWidget*>(label)}) {
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(w, &enter);
        press(w);
        moveBy(QPoint(5, 2));
        release();
        EXPECT_EQ(w->cursor().shape(), Qt::CrossCursor);
    }
    EXPECT_TRUE(spun.isEmpty());
    EXPECT_TRUE(spinBegan.isEmpty());
    EXPECT_TRUE(dragged.isEmpty());
    EXPECT_TRUE(labelBegan.isEmpty());
}

class PointEditTest : public WidgetTest
{
protected:
    PointDEdit* row(point_d value)
    {
        auto* edit = show(new PointDEdit(), QSize(240, 26));
        // With this off, the tests below expect one unit per pixel before the modifier scale is
        // applied.
        edit->setScaleWithViewport(false);
        edit->setValue(value);
        return edit;
    }

    // Presses on one widget, a field's line edit or a label, and listens to the whole row. The spy
    // is new for each call, so steps of an earlier drag never show up in the result.
    QVector<QPointF> drag(PointDEdit* edit, QWidget* on, QPoint by, Qt::KeyboardModifiers modifiers)
    {
        QSignalSpy shifted(edit, &PointDEdit::valueShifted);
        press(on, modifiers);
        moveBy(by, modifiers);
        release();
        return shiftedSteps(shifted);
    }

    // Selecting everything first makes the keys replace the old text instead of adding to it.
    // Nothing is committed here; the caller ends the entry by taking the focus away.
    void typeInto(QLineEdit* line, const QString& text)
    {
        line->selectAll();
        QTest::keyClicks(line, text);
    }
};

TEST_F(PointEditTest, ADragStepIsReportedWithTheModifierScale)
{
    PointDEdit* edit = row(point_d(1, 1));
    QLineEdit* x = lineEditOf(edit->xField());
    // The same drag is scaled three ways: by 1 to (3, -2), by a quarter with Alt to (0.75, -0.5),
    // and by 4 with Control to (12, -8). The last one starts on the label, which must act like the
    // field.
    EXPECT_EQ(drag(edit, x, QPoint(3, -2), Qt::NoModifier), QVector<QPointF>{QPointF(3, -2)});
    EXPECT_EQ(drag(edit, x, QPoint(3, -2), Qt::AltModifier), QVector<QPointF>{QPointF(0.75, -0.5)});
    EXPECT_EQ(drag(edit, edit->xLabel(), QPoint(3, -2), Qt::ControlModifier), QVector<QPointF>{QPointF(12, -8)});
    EXPECT_EQ(edit->value(), point_d(1, 1)) << "the owner applies the steps";
    EXPECT_FALSE(edit->isEditing());
}

// A starting value, a drag in pixels and the one step that a linked row must report for it.
struct LinkedCase {
    point_d value;
    QPoint drag;
    QPointF step;
};

class LinkedDrag : public PointEditTest, public ::testing::WithParamInterface<LinkedCase>
{
};

TEST_P(LinkedDrag, OnlyTheHorizontalMovementCountsAndYKeepsItsRatio)
{
    PointDEdit* edit = row(GetParam().value);
    // Linking is allowed first and then switched on, the order used by every linked test here.
    edit->setCanLink(true);
    edit->setIsLinked(true);
    EXPECT_FALSE(edit->yField()->isEnabled());
    EXPECT_EQ(drag(edit, lineEditOf(edit->xField()), GetParam().drag, Qt::NoModifier),
              QVector<QPointF>{GetParam().step});
}

// From (4, 2), 3 pixels across give y 3 * 2 / 4 = 1.5, and the 10 pixels down are ignored. With x
// at 0 there is no ratio, so y takes the same step as x; with y at 0 it stays there. From (0, 0)
// the step is (1, 1) whatever the drag, even one to the left.
INSTANTIATE_TEST_SUITE_P(Ratios, LinkedDrag,
                         ::testing::Values(LinkedCase{point_d(4, 2), QPoint(3, 10), QPointF(3, 1.5)},
                                           LinkedCase{point_d(0, 5), QPoint(3, 0), QPointF(3, 3)},
                                           LinkedCase{point_d(5, 0), QPoint(3, 0), QPointF(3, 0)},
                                           LinkedCase{point_d(0, 0), QPoint(3, 7), QPointF(1, 1)},
                                           LinkedCase{point_d(0, 0), QPoint(-9, 0), QPointF(1, 1)}));

TEST_F(PointEditTest, WithShiftModifiesValueTheFieldsFollowTheDrag)
{
    PointDEdit* edit = row(point_d(1, 1));
    edit->setShiftModifiesValue(true);
    drag(edit, lineEditOf(edit->yField()), QPoint(3, -2), Qt::NoModifier);
    // The row is not linked, so both movements count although the drag began on the y field: 1 + 3
    // = 4 and 1 - 2 = -1.
    EXPECT_EQ(edit->value(), point_d(4, -1));
    EXPECT_DOUBLE_EQ(edit->xField()->value(), 4.0);
    EXPECT_DOUBLE_EQ(edit->yField()->value(), -1.0);
}

// The value before typing 8 into the x field, and the value the row must hold once the entry ends.
struct TypedCase {
    point_d stored;
    point_d committed;
};

class LinkedTyping : public PointEditTest, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(LinkedTyping, ANewXScalesYByTheSameFactor)
{
    PointDEdit* edit = row(GetParam().stored);
    edit->setCanLink(true);
    edit->setIsLinked(true);
    QSignalSpy finished(edit, &PointDEdit::editingFinished);
    QLineEdit* x = lineEditOf(edit->xField());
    click(x);
    ASSERT_TRUE(edit->isEditing());
    // clearFocus() does nothing on a line without focus, so the commit further down would never be
    // triggered if this did not hold.
    ASSERT_TRUE(x->hasFocus());
    EXPECT_EQ(x->selectedText(), x->text()) << "the clicked field's text is selected";
    typeInto(x, QStringLiteral("8"));
    x->clearFocus();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(edit->value(), GetParam().committed);
    EXPECT_DOUBLE_EQ(edit->yField()->value(), GetParam().committed.y);
    EXPECT_FALSE(edit->isEditing());
    EXPECT_TRUE(edit->xField()->isReadOnly());
}

// From (4, 2), typing 8 doubles x, so y becomes 4. From x = 0 there is no factor and y keeps its
// 2, unlike a drag from x = 0, which moves y along with x.
INSTANTIATE_TEST_SUITE_P(Ratios, LinkedTyping,
                         ::testing::Values(TypedCase{point_d(4, 2), point_d(8, 4)},
                                           TypedCase{point_d(0, 2), point_d(8, 2)}));

TEST_F(PointEditTest, AClickOnALabelOfAFreshRowMakesBothFieldsEditableWithoutFocus)
{
    PointDEdit* edit = row(point_d(1, 2));
    EXPECT_EQ(edit->xLabel()->text(), QStringLiteral("<font color='#aaaaaa'>x:</font>"));
    click(edit->xLabel());
    EXPECT_TRUE(edit->isEditing());
    EXPECT_FALSE(edit->xField()->isReadOnly());
    EXPECT_FALSE(edit->yField()->isReadOnly());
    // A click on a field focuses it and selects its text. A click on the label opens both fields
    // and leaves it to the user to pick one.
    EXPECT_FALSE(lineEditOf(edit->xField())->hasFocus());
    EXPECT_FALSE(lineEditOf(edit->yField())->hasFocus());
    EXPECT_EQ(edit->cursor().shape(), Qt::IBeamCursor);
}

TEST_F(PointEditTest, WithEditingNotAllowedNothingStarts)
{
    PointDEdit* edit = row(point_d(1, 2));
    edit->setAllowEditing(false);
    EXPECT_EQ(edit->cursor().shape(), Qt::ArrowCursor);
    QSignalSpy began(edit, &PointDEdit::beginShifting);
    // The casts give the list a single element type. Both ways into a drag are tried, a field and
    // the labels, since each has to respect the ban.
    for (QWidget* target : {static_cast<QWidget*>(lineEditOf(edit->xField())), static_cast<QWidget*>(edit->xLabel()),
                            static_cast<QWidget*>(edit->yLabel())}) {
        press(target);
        moveBy(QPoint(4, 4));
        release();
    }
    EXPECT_TRUE(began.isEmpty());
    EXPECT_FALSE(edit->isEditing());
}

TEST_F(PointEditTest, LinkingTwiceSignalsTwiceAndLabelsShowNewNamesFromTheNextValue)
{
    PointDEdit* edit = row(point_d(1, 2));
    edit->setCanLink(true);
    EXPECT_TRUE(edit->linkButton()->isVisible());
    // Created after setCanLink, so whatever that call may emit is not counted.
    QSignalSpy linked(edit, &PointDEdit::linkToggled);
    edit->setIsLinked(true);
    // The first call emits twice and the repeated one once more although nothing changes, so a
    // listener must cope with hearing the same state again.
    EXPECT_EQ(linked.count(), 2);
    edit->setIsLinked(true);
    EXPECT_EQ(linked.count(), 3);
    edit->setLabelText(QStringLiteral("w"), QStringLiteral("h"));
    // New names are stored but not shown yet; the label texts are rebuilt when the next value is
    // set.
    EXPECT_EQ(edit->yLabel()->text(), QStringLiteral("<font color='#aaaaaa'>y:</font>"));
    edit->setValue(point_d(3, 4));
    EXPECT_EQ(edit->yLabel()->text(), QStringLiteral("<font color='#aaaaaa'>h:</font>"));
    // Switching the whole row off and on again must not free the y field, which follows x while
    // the two are linked.
    edit->setEnabled(false);
    edit->setEnabled(true);
    EXPECT_TRUE(edit->xField()->isEnabled());
    EXPECT_FALSE(edit->yField()->isEnabled()) << "the y field stays off while linked";
}

} // namespace drag_handles_test
} // namespace krel::test
