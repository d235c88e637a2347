// The curve editor under a person's hands: adding keys with Control,
// dragging keys (merging, snapping, locks) and handles, selecting by
// click, rubber band and whole curve, deleting, segment types, the
// context menu, the frame marker and the pan and zoom gestures.

#include "curve_editor_fixture.h"
#include "popup_menu_driver.h"
#include "studio/core/core.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>

namespace krel::test {
namespace curve_editor_interaction_test {

using CurveEditorInteraction = CurveEditorFixture;

// An editor that notes its selection hooks.
class HookedEditor : public CurveEditor
{
public:
    // Logs the index behind a plus sign and drops the curve id, so entries from two curves would
    // look alike. The tests that read this log keep to a single curve.
    void pointSelected(const QUuid& id, int index) override
    {
        Q_UNUSED(id)
        calls << QStringLiteral("+%1").arg(index);
    }
    // Writes to the same list as pointSelected with a minus sign, so the order between selecting
    // and deselecting is kept as well.
    void pointDeselected(const QUuid& id, int index) override
    {
        Q_UNUSED(id)
        calls << QStringLiteral("-%1").arg(index);
    }
    // Nothing here empties the list, so an expectation on it must spell out the history since the
    // editor was made, not just the last step.
    QStringList calls;
};

// Copies the x values in stored key order. Comparing the result therefore checks the number of
// keys, their order and their positions at once, but says nothing about y.
std::vector<double> xsOf(const Spline& s)
{
    std::vector<double> xs;
    for (const SplinePoint& k : s.points())
        xs.push_back(k.x);
    return xs;
}

// Returns the flags by value, one per key. Each call is a snapshot, so it has to be called again
// after a step that changes the selection or the keys.
std::vector<bool> flagsOf(CurveEditor* editor, const UniqueId& id)
{
    return editor->splines().value(id).selection;
}

TEST_F(CurveEditorInteraction, ControlClickAddsAKeyAtAWholeX)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 1), point_d(5, 1)}), Qt::red);
    const UniqueId id = firstId(editor);
    // Connected after setSpline, which announces too; a spy made earlier would count one signal
    // more.
    QSignalSpy updated(editor, &CurveEditor::splineUpdated);
    // On the flat curve at y = 1 the click is on the line, and its x of 2.4 has to be rounded to
    // 2.
    const QPoint at = pixelAt(editor, 2.4, 1);
    hoverAt(editor, at);
    pressAt(editor, at, Qt::LeftButton, Qt::ControlModifier);
    releaseAt(editor, at, Qt::ControlModifier);
    EXPECT_EQ(xsOf(editor->splineAtIndex(id)), (std::vector<double> {0, 2, 5}));
    // The selection flags run parallel to the keys, so inserting a key must insert a flag as well.
    EXPECT_EQ(flagsOf(editor, id).size(), 3u);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(editor->state(), CurveEditor::Idle);

    // Rounded onto the existing key at 2: nothing is added.
    const QPoint again = pixelAt(editor, 2.2, 1);
    hoverAt(editor, again + QPoint(0, 10));
    hoverAt(editor, again);
    pressAt(editor, again, Qt::LeftButton, Qt::ControlModifier);
    releaseAt(editor, again, Qt::ControlModifier);
    // A second key at the same x would show here as 0, 2, 2, 5.
    EXPECT_EQ(xsOf(editor->splineAtIndex(id)), (std::vector<double> {0, 2, 5}));

    // Away from every curve: nothing.
    const QPoint off = pixelAt(editor, 3.2, 6);
    hoverAt(editor, off);
    pressAt(editor, off, Qt::LeftButton, Qt::ControlModifier);
    releaseAt(editor, off, Qt::ControlModifier);
    // The click at x = 3.2 would round to 3, where no key stands, so it is the five units between
    // pointer and curve that prevent the insertion, not a duplicate x.
    EXPECT_EQ(editor->splineAtIndex(id).count(), 3u);
}

TEST_F(CurveEditorInteraction, AMergedNeighbourComesBackWhenTheDragReturns)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0), point_d(3, 1)}), Qt::red);
    const UniqueId id = firstId(editor);
    QSignalSpy updated(editor, &CurveEditor::splineUpdated);
    const QPoint from = keyPixel(editor, id, 1);
    hoverAt(editor, from);
    // Stops the test if the pointer is not on key 1, since the press would then start some other
    // gesture and the later failures would mislead.
    ASSERT_EQ(editor->hoverKey(), 1);
    pressAt(editor, from);
    EXPECT_EQ(editor->state(), CurveEditor::KeyDrag);
    // The press by itself selects the key; no movement or release has been sent yet.
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, true, false, false}));

    // 0.95 units right: within 0.1 of the still key at 2, which goes.
    const int step = int(std::round(0.95 * editor->scale().x()));
    // The three units are fitted to 400 pixels, about 133.3 per unit, so 0.95 units round to 127
    // pixels. That is 0.9525 units, which puts the key at 1.9525, less than 0.1 from the key at 2.
    dragTo(editor, from + QPoint(step, 0));
    const std::vector<double> merged = xsOf(editor->splineAtIndex(id));
    ASSERT_EQ(merged.size(), 3u);
    // The tolerance covers the rounding to whole pixels: half a pixel is about 0.004 units at this
    // scale.
    EXPECT_NEAR(merged[1], 1.95, 0.01);
    EXPECT_EQ(merged[2], 3.0);
    // Dropping the key at 2 must drop its flag too. If the flags kept their old length, they would
    // no longer line up with the keys.
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, true, false})) << "the dragged key stays selected";

    // Positions are given relative to the press, not to the previous move. Integer division makes
    // 127 / 3 = 42 pixels, so the key stands near 1.315, clear of both neighbours.
    dragTo(editor, from + QPoint(step / 3, 0));
    EXPECT_EQ(editor->splineAtIndex(id).count(), 4u) << "the merged key is back while dragging";
    dragTo(editor, from);
    releaseAt(editor, from);
    // Exact equality works because the pointer is back on the pressed pixel: the total
    // displacement is zero, and no rounding error has gathered over the moves in between.
    EXPECT_EQ(xsOf(editor->splineAtIndex(id)), (std::vector<double> {0, 1, 2, 3}));
    // The three moves are out, part of the way back and home. The press and the release add no
    // announcement of their own.
    EXPECT_EQ(updated.count(), 3) << "one announcement per move";
    EXPECT_EQ(editor->state(), CurveEditor::Idle);
}

TEST_F(CurveEditorInteraction, SnapXLandsOnWholeNumbersAndALockedXMovesOnlyInY)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(3, 1), point_d(6, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    editor->setSnapX(true);
    const QPoint from = keyPixel(editor, id, 1);
    // Six units on 400 pixels give about 66.7 per unit, so the step is 47 pixels, or 0.705 units.
    // The key would land on 3.705, which snaps to 4.
    const int step = int(std::round(0.7 * editor->scale().x()));
    dragFromTo(editor, from, from + QPoint(step, -20));
    // A copy, not a reference: the second drag changes the key, and its result is compared with
    // this earlier y.
    const SplinePoint snapped = editor->splineAtIndex(id).points()[1];
    EXPECT_EQ(snapped.x, 4.0);
    EXPECT_GT(snapped.y, 1.0) << "y is free";

    editor->setSnapX(false);
    // The lock goes to the selected key, which is still key 1 from the drag before. Snapping is
    // switched off first so that an unchanged x can be put down to the lock alone.
    editor->lockX(true);
    EXPECT_TRUE(editor->splineAtIndex(id).points()[1].xLocked);
    // Measured again because the first drag moved the key; the old pixel no longer lies on it.
    const QPoint again = keyPixel(editor, id, 1);
    hoverAt(editor, again + QPoint(0, 30));
    dragFromTo(editor, again, again + QPoint(step, 30));
    const SplinePoint locked = editor->splineAtIndex(id).points()[1];
    EXPECT_EQ(locked.x, 4.0) << "x is locked";
    // Widget y grows downwards, so 30 pixels down lower the value. One unit of height fills 300
    // pixels, which makes the change 0.1, and the tight tolerance shows that y is not rounded.
    EXPECT_NEAR(locked.y, snapped.y - 30.0 / editor->scale().y(), 1e-9);
}

TEST_F(CurveEditorInteraction, AHiddenInHandleOfASelectedKeyIsHoveredAndDragged)
{
    CurveEditor* editor = makeEditor();
    // Handles are offsets from their key. With the key at the origin, the in handle set below sits
    // at (-1, 0.5), to the left of the whole curve.
    Spline s = curveThrough({point_d(0, 0), point_d(4, 3)}, SplinePoint::Curve);
    s.points()[0].in = point_d(-1, 0.5);
    s.points()[0].out = point_d(1, 0);
    editor->setSpline(s, Qt::red);
    // Fitting the curve itself would push x = -1 out of the widget. These bounds span 8 by 5
    // units, giving 50 pixels per unit in x and 60 in y, and fitBounds must follow because
    // setBounds does not refit.
    editor->setBounds(QRectF(-2, -1, 8, 5));
    editor->fitBounds();
    const UniqueId id = firstId(editor);
    editor->selectPoint(id, 0);
    // The first key has no incoming segment: its in handle is not drawn.
    const QPoint handle = handlePixel(editor, id, 0, false);
    // Approaches from 40 pixels away, so that reaching the handle is a real movement of the
    // pointer.
    hoverAt(editor, handle + QPoint(0, 40));
    hoverAt(editor, handle);
    EXPECT_EQ(editor->hoverHandle(), 0);
    EXPECT_EQ(editor->hoverKey(), -1);
    QSignalSpy updated(editor, &CurveEditor::splineUpdated);
    pressAt(editor, handle);
    EXPECT_EQ(editor->state(), CurveEditor::HandleDrag);
    dragTo(editor, handle + QPoint(-20, -10));
    releaseAt(editor, handle + QPoint(-20, -10));
    const SplinePoint key = editor->splineAtIndex(id).points()[0];
    // 20 pixels left at 50 per unit take the offset from -1 to -1.4, and 10 pixels up at 60 per
    // unit raise it from 0.5 to about 0.667.
    EXPECT_NEAR(key.in.x, -1 - 20 / editor->scale().x(), 1e-9);
    EXPECT_NEAR(key.in.y, 0.5 + 10 / editor->scale().y(), 1e-9);
    EXPECT_FALSE(key.autoTangents);
    EXPECT_EQ(updated.count(), 1);

    // A plain press on the key clears the others and selects it; Shift adds.
    const QPoint last = keyPixel(editor, id, 1);
    hoverAt(editor, last + QPoint(0, 40));
    hoverAt(editor, last);
    pressAt(editor, last, Qt::LeftButton, Qt::ShiftModifier);
    releaseAt(editor, last, Qt::ShiftModifier);
    // Key 0 still has its flag from selectPoint, and the press with Shift adds key 1 without
    // clearing it.
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {true, true}));
}

TEST_F(CurveEditorInteraction, RubberBandsStartEmptyWithoutShiftAndAddWithIt)
{
    auto* editor = new HookedEditor();
    show(editor, QSize(430, 330));
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0), point_d(3, 1)}), Qt::red);
    const UniqueId id = firstId(editor);
    QSignalSpy changed(editor, &CurveEditor::selectionChanged);
    editor->selectPoint(id, 0);
    EXPECT_EQ(editor->calls, QStringList {QStringLiteral("+0")});

    // Around key 2 only, from empty space.
    const QPoint a = pixelAt(editor, 1.6, 0.5);
    // The band spans x from 1.6 to 2.4, leaving out the keys at 1 and 3. Its lower edge is 0.04
    // units, or 12 pixels, below key 2, which still fits within the 15 pixel margin.
    const QPoint b = pixelAt(editor, 2.4, -0.04);
    hoverAt(editor, a);
    pressAt(editor, a);
    // The press alone enters the band state, before the pointer has moved.
    EXPECT_EQ(editor->state(), CurveEditor::RubberBand);
    dragTo(editor, b);
    EXPECT_GT(editor->marquee().width(), 0.0);
    releaseAt(editor, b);
    // Key 0 was selected in code before the gesture. It is unselected now because a press without
    // Shift clears the selection before the band adds to it.
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, false, true, false}));
    EXPECT_TRUE(editor->marquee().isNull());
    // The spy existed before selectPoint ran, so a count of two also shows that selectPoint calls
    // its hook without emitting this signal.
    EXPECT_EQ(changed.count(), 2) << "the press's clearing and the band";

    // This band runs from x = 2.6 to 3.4 around key 3. Its end lies past the right edge of the
    // widget, and the key inside it must be taken all the same.
    const QPoint c = pixelAt(editor, 2.6, 1.04);
    const QPoint d = pixelAt(editor, 3.4, 0.5);
    hoverAt(editor, c);
    pressAt(editor, c, Qt::LeftButton, Qt::ShiftModifier);
    dragTo(editor, d, Qt::ShiftModifier);
    releaseAt(editor, d, Qt::ShiftModifier);
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, false, true, true}));
}

TEST_F(CurveEditorInteraction, ARightPressOnEmptySpaceKeepsTheSelectionAndTheMenuResetsTheState)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    editor->selectPoint(id, 1);
    const QPoint empty = pixelAt(editor, 0.2, 0.9);
    hoverAt(editor, empty);
    // The right button enters the same state as a left press on empty space but must not clear the
    // selection, because the menu opened next acts on it.
    pressAt(editor, empty, Qt::RightButton);
    EXPECT_EQ(editor->state(), CurveEditor::RubberBand);
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, true, false}));

    // The menu opens at the press; a click on "Delete Selected" in the open
    // popup deletes and closing it returns to state 0.
    PopupMenuDriver driver;
    // Armed before the event is sent: sendEvent returns after the event has been handled, so the
    // driver has to be ready for the popup beforehand.
    driver.arm({QStringLiteral("Delete Selected")});
    QContextMenuEvent menu(QContextMenuEvent::Mouse, empty, editor->mapToGlobal(empty));
    QApplication::sendEvent(editor, &menu);
    EXPECT_TRUE(driver.finished);
    EXPECT_TRUE(driver.seen.value(0).contains(QStringLiteral("Delete Selected")));
    // Checked before the release is sent, which shows that closing the menu resets the state
    // without waiting for the mouse button.
    EXPECT_EQ(editor->state(), CurveEditor::Idle);
    EXPECT_EQ(xsOf(editor->splineAtIndex(id)), (std::vector<double> {0, 2}));
    releaseAt(editor, empty);
}

TEST_F(CurveEditorInteraction, AClickOnACurveSelectsItsKeysAndControlDeselectsThem)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(2, 2), point_d(4, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    // addSpline does not refit, so this curve at y = 3 lies above the visible range of 0 to 2.
    // That does no harm, as it is selected by calls and never by the mouse.
    const UniqueId other = editor->addSpline(curveThrough({point_d(0, 3), point_d(4, 3)}), Qt::blue);
    editor->selectPoint(other, 0);
    const QPoint onCurve = pixelAt(editor, 1, 1);
    hoverAt(editor, onCurve);
    // The point (1, 1) is halfway along the first segment, far from the keys at either end, so the
    // curve is hovered and not a key.
    ASSERT_EQ(editor->hoverCurve(), id);
    pressAt(editor, onCurve);
    EXPECT_EQ(editor->state(), CurveEditor::CurvePress);
    releaseAt(editor, onCurve);
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {true, true, true}));
    EXPECT_EQ(flagsOf(editor, other), (std::vector<bool> {false, false})) << "without Shift others clear";

    editor->selectPoint(other, 1);
    hoverAt(editor, onCurve);
    pressAt(editor, onCurve);
    // The press carries no modifier and the release carries Control, so it is the release that
    // decides between selecting and deselecting. Control on the press would ask for a new key
    // instead.
    releaseAt(editor, onCurve, Qt::ControlModifier);
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, false, false}));
    // The flag set on the other curve just before survives: unlike a plain click, the deselecting
    // one leaves other curves alone.
    EXPECT_EQ(flagsOf(editor, other), (std::vector<bool> {false, true}));
}

TEST_F(CurveEditorInteraction, DeleteKeepsTheFirstKeyClearsEveryFlagAndAnnouncesEveryCurve)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    const UniqueId other = editor->addSpline(curveThrough({point_d(0, 3), point_d(4, 3)}), Qt::blue);
    editor->selectPoint(id, 0);
    // Keys 0 and 1 are both selected, yet just the key at 1 goes, leaving 0 and 2.
    editor->selectPoint(id, 1);
    QSignalSpy updated(editor, &CurveEditor::splineUpdated);
    QSignalSpy changed(editor, &CurveEditor::selectionChanged);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // The handler is called directly, so the test can read its return value, which tells whether
    // the editor took the key.
    EXPECT_TRUE(editor->keyPress(&del));
    EXPECT_TRUE(del.isAccepted());
    EXPECT_EQ(xsOf(editor->splineAtIndex(id)), (std::vector<double> {0, 2}));
    // Key 0 survives the deletion but loses its flag, so a second Delete would find nothing
    // selected.
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {false, false}));
    ASSERT_EQ(updated.count(), 2) << "once per curve, changed or not";
    // Compared as a set because the order in which the curves are announced is not part of the
    // contract.
    QSet<UniqueId> announced {updated.at(0).at(0).value<UniqueId>(), updated.at(1).at(0).value<UniqueId>()};
    EXPECT_EQ(announced, (QSet<UniqueId> {id, other}));
    // The flags were cleared, yet selectionChanged stays silent. A listener has to rely on
    // splineUpdated to notice a deletion.
    EXPECT_EQ(changed.count(), 0);

    QKeyEvent other_key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
    EXPECT_FALSE(editor->keyPress(&other_key));
    // The last argument marks the event as an auto-repeat. Holding Space sends a stream of these,
    // and they must not count as fresh presses.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    EXPECT_FALSE(editor->keyPress(&repeat));
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(editor->keyPress(&space));
    // The closed hand shows that panning is ready, and releasing Space brings the arrow back.
    EXPECT_EQ(editor->cursor().shape(), Qt::ClosedHandCursor);
    QKeyEvent spaceUp(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier);
    EXPECT_TRUE(editor->keyRelease(&spaceUp));
    EXPECT_EQ(editor->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CurveEditorInteraction, SegmentTypesOnEitherSideOfTheSelection)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(3, 3), point_d(6, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    QSignalSpy updated(editor, &CurveEditor::splineUpdated);
    // A copy taken before the edits. Comparing whole splines against it catches a change to any
    // key, not just to the one under test.
    const Spline before = editor->splineAtIndex(id);

    // The first key has no incoming segment: nothing changes.
    editor->selectPoint(id, 0);
    // Lets repaints still pending from the selection happen before the filter is installed, so
    // they are not credited to setInType.
    settle();
    int paints = 0;
    // A local class cannot carry the Q_OBJECT macro, but an event filter needs no more than the
    // virtual function. Returning false lets the paint go on to the editor.
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } counter(&paints);
    editor->installEventFilter(&counter);
    editor->setInType(SplinePoint::Curve);
    settle();
    EXPECT_EQ(editor->splineAtIndex(id), before);
    EXPECT_EQ(updated.count(), 0);
    EXPECT_GE(paints, 1) << "but it repaints";
    editor->removeEventFilter(&counter);

    // Out type on the last key: only its type.
    editor->clearSelection();
    editor->selectPoint(id, 2);
    editor->setOutType(SplinePoint::Curve);
    Spline expected = before;
    expected.points()[2].outType = SplinePoint::Curve;
    // The last key has no outgoing segment, yet the type is stored and announced. The equality
    // also shows that no handle was touched.
    EXPECT_EQ(editor->splineAtIndex(id), expected);
    EXPECT_EQ(updated.count(), 1);

    // In type curve on key 1: handles at 0.66 and 0.33 of the chord.
    editor->clearSelection();
    editor->selectPoint(id, 1);
    editor->setInType(SplinePoint::Curve);
    const auto& keys = editor->splineAtIndex(id).points();
    // The type of a segment is kept in the outType of its left key, so setting the in type of key
    // 1 writes to key 0.
    EXPECT_EQ(keys[0].outType, SplinePoint::Curve);
    // The chord runs from (0, 0) to (3, 3). The in handle ends at 1.98, an offset of -1.02 from
    // key 1, and the out handle of key 0 reaches 0.99.
    EXPECT_NEAR(keys[1].x + keys[1].in.x, 0.66 * 3, 1e-12);
    EXPECT_NEAR(keys[1].y + keys[1].in.y, 0.66 * 3, 1e-12);
    EXPECT_NEAR(keys[0].out.x, 0.33 * 3, 1e-12);
    EXPECT_NEAR(keys[0].out.y, 0.33 * 3, 1e-12);
    EXPECT_EQ(updated.count(), 2);

    // Both sides step through the shorthand.
    editor->setStep();
    // For selected key 1 the incoming side is stored in key 0 and the outgoing side in key 1
    // itself, so one call changes two keys.
    EXPECT_EQ(editor->splineAtIndex(id).points()[0].outType, SplinePoint::Step);
    EXPECT_EQ(editor->splineAtIndex(id).points()[1].outType, SplinePoint::Step);
}

TEST_F(CurveEditorInteraction, TheMenuListsItsEntriesAndFollowsTheSelection)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    // The caller owns the menu. It reflects the selection at the time it is built, so the test
    // builds a new one after each change it wants to see.
    std::unique_ptr<QMenu> menu(editor->createContextMenu());
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("|") : a->text());
    // A single ampersand in a menu text marks a shortcut letter, so the literal one is written
    // twice.
    EXPECT_EQ(texts, (QStringList {"In Curve", "Out Curve", "In && Out Curve", "Delete Selected", "Lock X", "Lock Y",
                                   "|", "Frame All", "Frame Selection"}));
    EXPECT_EQ(menu->actions()[2]->menu()->title(), QStringLiteral("In && Out Curve")) << "shown as one &";
    QStringList sub;
    for (QAction* a : menu->actions()[0]->menu()->actions())
        sub << a->text();
    EXPECT_EQ(sub, (QStringList {"Linear", "Curve", "Step"}));
    // The first six entries act on selected keys and are disabled without any. Index 6 is the
    // separator, and the two framing entries after it stay enabled.
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(menu->actions()[i]->isEnabled()) << i;
    EXPECT_TRUE(menu->actions()[7]->isEnabled());
    EXPECT_TRUE(menu->actions()[8]->isEnabled());

    editor->selectPoint(id, 0);
    // Locks key 0 alone, as nothing else is selected. Key 2 is then selected after it and has no
    // lock, so the two keys disagree when the menu is built.
    editor->lockY(true);
    editor->clearSelection();
    editor->selectPoint(id, 0);
    editor->selectPoint(id, 2);
    menu.reset(editor->createContextMenu());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(menu->actions()[i]->isEnabled()) << i;
    EXPECT_FALSE(menu->actions()[5]->isChecked()) << "the locks of the last selected key, key 2";
    // Index 4 is "Lock X". Starting unchecked, it switches the lock on for both selected keys, not
    // just for the one that supplied the check mark.
    menu->actions()[4]->trigger();
    EXPECT_TRUE(editor->splineAtIndex(id).points()[0].xLocked);
    EXPECT_TRUE(editor->splineAtIndex(id).points()[2].xLocked);
    menu.reset(editor->createContextMenu());
    EXPECT_TRUE(menu->actions()[4]->isChecked());

    // "Out Curve" > "Step" on the selection.
    menu->actions()[1]->menu()->actions()[2]->trigger();
    EXPECT_EQ(editor->splineAtIndex(id).points()[0].outType, SplinePoint::Step);
}

TEST_F(CurveEditorInteraction, SpaceHeldPansAndTheFrameMarkerReportsTime)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(4, 3)}), Qt::red);
    const UniqueId id = firstId(editor);
    const QPointF offset = editor->offset();
    editor->setFocus();
    QTest::keyPress(editor, Qt::Key_Space);
    // Panning depends on the key being seen as held down. Without it, the press below would land
    // on a key and drag it, so the test stops here.
    ASSERT_TRUE(core::keyIsDown(Qt::Key_Space));
    // The press is placed right on a key to show that a held Space takes precedence over dragging
    // it.
    const QPoint key = keyPixel(editor, id, 0);
    hoverAt(editor, key);
    pressAt(editor, key);
    dragTo(editor, key + QPoint(12, 7));
    releaseAt(editor, key + QPoint(12, 7));
    QTest::keyRelease(editor, Qt::Key_Space);
    settle();
    // The offset is in pixels, so it follows the pointer one to one whatever the scale.
    EXPECT_EQ(editor->offset(), offset + QPointF(12, 7));
    EXPECT_EQ(editor->state(), CurveEditor::Idle);
    EXPECT_EQ(editor->splineAtIndex(id).points()[0].x, 0.0) << "the key did not move";

    editor->setCurrentFrame(1);
    QSignalSpy time(editor, &CurveEditor::timeChanged);
    // The tab sits at the top of the widget, to the right of the marker line, so this point is 5
    // pixels to the side and 8 from the top.
    const QPoint tab(pixelAt(editor, 1, 0).x() + 5, 8);
    hoverAt(editor, tab);
    pressAt(editor, tab);
    EXPECT_EQ(editor->state(), CurveEditor::FrameDrag);
    dragTo(editor, tab + QPoint(int(std::round(2 * editor->scale().x())), 0));
    // Released back at the starting point on purpose: the time was reported by the move, and the
    // position of the release does not alter it.
    releaseAt(editor, tab);
    ASSERT_EQ(time.count(), 1);
    // The pointer moves by two units, so the marker goes from frame 1 to 3. The 5 pixels between
    // tab and line do not enter the result.
    EXPECT_DOUBLE_EQ(time.at(0).at(0).toDouble(), 3.0);
}

TEST_F(CurveEditorInteraction, SelectionOperationsCallTheHooks)
{
    auto* editor = new HookedEditor();
    show(editor, QSize(430, 330));
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0)}), Qt::red);
    const UniqueId id = firstId(editor);
    QSignalSpy changed(editor, &CurveEditor::selectionChanged);
    editor->selectPoint(id, 1);
    // Selecting the same key twice, an index past the last key and an unknown id are all ignored
    // without calling a hook.
    editor->selectPoint(id, 1);
    editor->selectPoint(id, 7);
    editor->selectPoint(QUuid::createUuid(), 0);
    EXPECT_EQ(editor->calls, QStringList {"+1"});
    EXPECT_EQ(changed.count(), 0);
    editor->invertSelection();
    EXPECT_EQ(flagsOf(editor, id), (std::vector<bool> {true, false, true}));
    editor->clearSelection();
    // The second clearing finds nothing selected, so it calls no hook and emits no signal.
    editor->clearSelection();
    EXPECT_EQ(changed.count(), 2) << "invert, then the one clearing that found keys";
    editor->selectAll();
    editor->deselectAll();
    EXPECT_EQ(changed.count(), 4);
    // Inverting visits the keys in order, giving +0, -1, +2. The first clearing adds -0 and -2,
    // then selectAll and deselectAll add three entries each.
    EXPECT_EQ(editor->calls, (QStringList {"+1", "+0", "-1", "+2", "-0", "-2", "+0", "+1", "+2", "-0", "-1", "-2"}));
    // Runs with nothing selected, so there is no box to frame; the call just has to return.
    editor->fitSelection();
}

} // namespace curve_editor_interaction_test
} // namespace krel::test
