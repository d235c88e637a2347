// The curve editor's canvas: records, fitting, panning and zooming, the
// grid, painting and the economy of hover repaints.

#include "curve_editor_fixture.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QWheelEvent>

#include <cmath>

namespace krel::test {
namespace curve_editor_test {

using CurveEditorCanvas = CurveEditorFixture;

// A paint device that keeps the text drawn on it and nothing else.
class TextRecorder : public QPaintDevice
{
public:
    // The size stands in for a surface in pixels; no memory for an image is needed.
    TextRecorder(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QStringList texts() const { return m_engine.texts; }

protected:
    // A painter asks the device for these values before drawing. Width, height and a plain 96 dpi
    // with a pixel ratio of 1 make the layout independent of the screen the test runs on.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_size.width();
        case PdmHeight: return m_size.height();
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        // Qt expects this ratio as a scaled integer, so a ratio of 1 is the scale factor itself.
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        // Claiming every feature keeps the painter from emulating some of them through other
        // calls, so the drawing arrives as it was issued.
        Engine() : QPaintEngine(AllFeatures) {}
        // Must return true, or the painter would not become active and no text would arrive.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        // The position is dropped: the tests ask which labels appear, not where.
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts << item.text(); }
        Type type() const override { return User; }
        QStringList texts;
    };
    QSize m_size;
    // paintEngine is const in the base class but has to hand out a pointer that can be modified,
    // hence mutable.
    mutable Engine m_engine;
};

// Notes the rectangles of the paint events a widget receives.
class PaintAreas : public QObject
{
public:
    // The watched widget becomes the parent and deletes this object, so a test can create it with
    // new and leave it.
    explicit PaintAreas(QWidget* widget) : QObject(widget) { widget->installEventFilter(this); }
    // Returning false passes the event on; the widget still paints itself while its areas are
    // noted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            areas << static_cast<QPaintEvent*>(event)->rect();
        return false;
    }
    // Grows with each paint event, so a test empties it before the step it wants to measure.
    QList<QRect> areas;
};

TEST_F(CurveEditorCanvas, OneKeyFramesATwentyUnitBoxCentredOnIt)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(3, 5)}), Qt::red);
    // A lone key has no extent to divide by, so a box reaching ten units to each side is used. The
    // 430 by 330 widget loses 15 pixels at each edge, leaving 400 by 300 to fill.
    EXPECT_DOUBLE_EQ(editor->scale().x(), 400.0 / 20.0);
    EXPECT_DOUBLE_EQ(editor->scale().y(), 300.0 / 20.0);
    EXPECT_EQ(keyPixel(editor, firstId(editor), 0), QPoint(215, 165)) << "the key sits in the middle";
    // The box around (3, 5) starts at x = 3 - 10 and ends at y = 5 + 10. Larger y is higher up, so
    // (-7, 15) is its top left corner.
    EXPECT_EQ(pixelAt(editor, -7, 15), QPoint(15, 15)) << "the box's top left lands on the margin";
}

TEST_F(CurveEditorCanvas, KeysAtOneHeightGrowByTenOnEverySide)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 2), point_d(4, 2)}), Qt::red);
    const bounds_d b = editor->splineBounds();
    // Growing by 10 takes x from 0..4 to -10..14 and y from 2..2 to -8..12. The width grows too,
    // although the keys do differ in x.
    EXPECT_EQ(b, bounds_d(-10, -8, 14, 12));
    EXPECT_DOUBLE_EQ(editor->scale().x(), 400.0 / 24.0);
    EXPECT_DOUBLE_EQ(editor->scale().y(), 300.0 / 20.0);
}

TEST_F(CurveEditorCanvas, NoCurvesOrKeylessOnesLeaveTheViewAlone)
{
    CurveEditor* editor = makeEditor();
    // Moves the view off its initial place first, so a fit that fell back to the defaults would be
    // noticed.
    editor->moveScene(QPointF(7, -3), Qt::NoModifier);
    const QPointF scale = editor->scale();
    const QPointF offset = editor->offset();
    editor->fitCurve();
    EXPECT_EQ(editor->scale(), scale);
    EXPECT_EQ(editor->offset(), offset);
    // A curve without keys is a record like any other but has no bounds, so it must not count as
    // something to frame.
    editor->addSpline(Spline(), Qt::blue);
    editor->fitCurve();
    editor->fitSelection();
    EXPECT_EQ(editor->scale(), scale);
    EXPECT_EQ(editor->offset(), offset);
    EXPECT_FALSE(editor->selectionBounds().isValid());
}

TEST_F(CurveEditorCanvas, ADragZoomToExactlyZeroGivesAHundredth)
{
    CurveEditor* editor = makeEditor();
    // The arithmetic below starts from a scale of 1, so the test stops if that does not hold.
    ASSERT_EQ(editor->scale(), QPointF(1, 1));
    // sqrt(1) + 0.05 * -20 / 1 = 0 and sqrt(1) - 0.05 * 20 / 1 = 0.
    editor->scaleScene(QPointF(-20, 20), Qt::NoModifier);
    // The zoom adds to the square root of the scale and squares the sum. A sum of exactly zero
    // would give a view that cannot be inverted, so the result becomes 0.01 instead.
    EXPECT_DOUBLE_EQ(editor->scale().x(), 0.01);
    EXPECT_DOUBLE_EQ(editor->scale().y(), 0.01);
}

TEST_F(CurveEditorCanvas, ADragZoomKeepsThePressedPointInPlace)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(4, 3)}), Qt::red);
    const QPoint anchor(200, 100);
    pressAt(editor, anchor, Qt::LeftButton, Qt::AltModifier);
    // Notes which point of the curve's space lies under the pointer before any zooming. Mapping it
    // through the new transform at the end must lead back to the same pixel.
    const QPointF before = editor->viewTransform().inverted().map(QPointF(anchor));
    // The tracker reports cursor movements as deltas.
    dragTo(editor, anchor + QPoint(30, -10), Qt::AltModifier);
    releaseAt(editor, anchor + QPoint(30, -10), Qt::AltModifier);
    settle();
    // The fit of 4 by 3 units to 400 by 300 pixels starts both axes at 100, so a larger value
    // means zoomed in.
    EXPECT_GT(editor->scale().x(), 100.0) << "dragging right zooms x in";
    EXPECT_GT(editor->scale().y(), 100.0) << "dragging up zooms y in";
    const QPointF after = editor->viewTransform().map(before);
    EXPECT_NEAR(after.x(), anchor.x(), 1e-6);
    EXPECT_NEAR(after.y(), anchor.y(), 1e-6);
    EXPECT_EQ(editor->state(), CurveEditor::Idle);
}

TEST_F(CurveEditorCanvas, BoundsAreFramedAtTheNextResize)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(8, 8)}), Qt::red);
    editor->setBounds(QRectF(0, 0, 2, 1));
    // Setting bounds switches the mode at once, while the view keeps the scale of the 8 unit curve
    // until the next resize.
    EXPECT_TRUE(editor->fitToBounds());
    EXPECT_DOUBLE_EQ(editor->scale().x(), 400.0 / 8.0) << "setBounds does not refit by itself";
    editor->resize(230, 130);
    settle();
    // Without the margins, 230 by 130 leaves 200 by 100 pixels for bounds of 2 by 1 units, which
    // is 100 per unit on both axes.
    EXPECT_DOUBLE_EQ(editor->scale().x(), 100.0);
    EXPECT_DOUBLE_EQ(editor->scale().y(), 100.0);
    EXPECT_EQ(pixelAt(editor, 0, 1), QPoint(15, 15));
    EXPECT_EQ(pixelAt(editor, 2, 0), QPoint(215, 115));
    editor->fitCurve();
    // An explicit fit to the curve leaves the bounds mode again, so a later resize no longer goes
    // back to the bounds.
    EXPECT_FALSE(editor->fitToBounds());
}

// Bounds of zero (or unusable) size give a finite view in the fit and in
// the drag zoom, which divides by the bounds' size.
TEST_F(CurveEditorCanvas, ZeroSizeBoundsGiveAFiniteView)
{
    // No size at all, no width, no height, and a negative width with no height: each would lead to
    // a division by zero or a mirrored view if used as it is.
    const QRectF cases[] = {QRectF(1, 1, 0, 0), QRectF(0, 0, 0, 1), QRectF(0, 0, 1, 0), QRectF(2, 3, -1, 0)};
    for (const QRectF& bounds : cases) {
        CurveEditor* editor = makeEditor();
        editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1)}), Qt::red);
        editor->setBounds(bounds);
        // The resize frames the bounds by itself, and the direct call to fitBounds covers the
        // second way into the same calculation.
        editor->resize(300, 200);
        settle();
        editor->fitBounds();
        // A scale of zero is finite but still unusable, since mapping pixels back divides by it;
        // that is why it is ruled out separately.
        auto finite = [&] {
            const QPointF s = editor->scale();
            const QPointF o = editor->offset();
            return std::isfinite(s.x()) && std::isfinite(s.y()) && s.x() != 0.0 && s.y() != 0.0
                && std::isfinite(o.x()) && std::isfinite(o.y());
        };
        EXPECT_TRUE(finite()) << bounds.x() << " " << bounds.width() << " " << bounds.height();
        editor->scaleScene(QPointF(3, -2), Qt::NoModifier);
        EXPECT_TRUE(finite()) << "drag zoom " << bounds.width() << " " << bounds.height();
        EXPECT_TRUE(editor->viewTransform().isInvertible());
        // Painting with this view also runs the grid and curve code on it.
        editor->grab();
    }
}

TEST_F(CurveEditorCanvas, GridSpacingFollowsTheScale)
{
    struct Case {
        double scale;
        double spacing;
    };
    // The spacing is the smallest power of ten that puts at least about 30 pixels between lines.
    // At 300, a step of 0.1 gives 30 pixels and is taken; at 29, a step of 1 gives 29 and is too
    // tight, so 10 is used. At 0.01 not even 1000 is enough, and 0 stands for no grid.
    const Case cases[] = {{1, 100}, {250, 1}, {300, 0.1}, {0.01, 0}, {0.031, 1000}, {4e8, 1e-7}, {29, 10}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CurveEditor::gridSpacing(c.scale), c.spacing) << c.scale;
}

// Every label of the grid reads the value of its line, on both axes: the
// frame column through a lone key's frame says 0, not a remainder of the
// arithmetic that placed it.
TEST_F(CurveEditorCanvas, EveryGridLabelIsAWholeStepOfTheGrid)
{
    struct Case {
        point_d key;
        QSize size;
    };
    // The lone key gets a box of 20 units, so its fraction moves the edges of the view off the
    // grid. At these sizes the spacing comes to 1 or 10, which is why a correct label has no
    // decimals.
    const Case cases[] = {{point_d(0, 603.87), QSize(430, 330)},
                          {point_d(0, 603.87), QSize(777, 251)},
                          {point_d(20, -1.5), QSize(613, 340)},
                          {point_d(3, 5), QSize(430, 330)}};
    for (const Case& c : cases) {
        CurveEditor* editor = makeEditor(c.size);
        editor->setSpline(curveThrough({c.key}), Qt::red);
        editor->setShowCurrentFrame(false);
        TextRecorder recorder(editor->size());
        // Renders the widget into the recorder through its normal paint code, with the same size
        // as on screen.
        editor->render(&recorder);
        const QStringList labels = recorder.texts();
        // Without any label the loop below would pass without checking anything.
        ASSERT_FALSE(labels.isEmpty());
        // Rejects a decimal point or an exponent, the form in which a leftover of the arithmetic
        // near zero would be printed.
        const QRegularExpression whole(QStringLiteral("^-?[0-9]+$"));
        for (const QString& label : labels)
            EXPECT_TRUE(whole.match(label).hasMatch())
                << label.toStdString() << " at " << c.size.width() << " x " << c.size.height();
        // The view of each case includes x = 0 or y = 0, so one line has to be labelled exactly 0.
        EXPECT_TRUE(labels.contains(QStringLiteral("0"))) << labels.join(QLatin1Char(' ')).toStdString();
        delete editor;
    }
}

TEST_F(CurveEditorCanvas, SetSplineAnnouncesTheNewIdBeforeReturning)
{
    CurveEditor* editor = makeEditor();
    const UniqueId old = editor->addSpline(curveThrough({point_d(0, 0)}), Qt::blue);
    QSignalSpy updated(editor, &CurveEditor::splineUpdated);
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1)}), Qt::red);
    // Counted without running the event loop, so the signal was emitted during the call.
    ASSERT_EQ(updated.count(), 1);
    const UniqueId id = updated.at(0).at(0).value<UniqueId>();
    EXPECT_EQ(editor->splines().size(), 1) << "setSpline replaces every record";
    EXPECT_FALSE(editor->splines().contains(old));
    EXPECT_TRUE(editor->splines().contains(id));
    EXPECT_EQ(editor->splines().value(id).color, QColor(Qt::red));

    // addSpline neither fits nor announces.
    const QPointF scale = editor->scale();
    // These keys span 100 units, so a fit would shrink the scale visibly.
    editor->addSpline(curveThrough({point_d(-50, 0), point_d(50, 9)}), Qt::green);
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(editor->scale(), scale);

    // updateSpline replaces keys and colour and announces; an unknown id
    // changes nothing.
    editor->updateSpline(id, curveThrough({point_d(0, 0), point_d(1, 1), point_d(2, 0)}), Qt::yellow);
    EXPECT_EQ(updated.count(), 2);
    // The flags are resized along with the keys, from two to three.
    EXPECT_EQ(editor->splines().value(id).selection.size(), 3u);
    editor->updateSpline(QUuid::createUuid(), Spline(), Qt::yellow);
    EXPECT_EQ(updated.count(), 2);
    // The curves from setSpline and addSpline. Updating an unknown id adds no record, in contrast
    // to looking it up with splineAtIndex.
    EXPECT_EQ(editor->splines().size(), 2);
}

TEST_F(CurveEditorCanvas, AnUnknownIdGetsAnEmptyRedCurveThatPaintsNothing)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(1, 1)}), Qt::blue);
    const QImage before = editor->grab().toImage();
    const UniqueId unknown = QUuid::createUuid();
    // The lookup returns a reference, so for an unknown id it has to create a record to refer to.
    // A mere query can therefore add a curve.
    Spline& empty = editor->splineAtIndex(unknown);
    EXPECT_EQ(empty.count(), 0u);
    ASSERT_TRUE(editor->splines().contains(unknown));
    EXPECT_EQ(editor->splines().value(unknown).color, QColor(Qt::red));
    // Compares the whole picture pixel by pixel, so even a single stray mark from the empty curve
    // would fail.
    EXPECT_EQ(editor->grab().toImage(), before);
    // Nothing of it can be hovered either.
    EXPECT_NE(editor->splineAtPoint(QPointF(5, 0)), unknown);
}

TEST_F(CurveEditorCanvas, PaintsGridCurveKeysAndTheFrameMarker)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(4, 3)}), Qt::blue);
    const UniqueId id = firstId(editor);
    QImage shot = editor->grab().toImage();
    // This pixel lies inside the 15 pixel margin, clear of the grid lines and the curve.
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(100, 100, 100)) << "background";
    const QPoint key = keyPixel(editor, id, 0);
    EXPECT_EQ(shot.pixelColor(key), QColor(Qt::white)) << "a plain key's inner square";
    // The marker is a square of 8 pixels that starts 4 to the left of and above the key, so this
    // is its corner.
    EXPECT_EQ(shot.pixelColor(key + QPoint(-4, -4)), QColor(Qt::black)) << "its frame";
    const QColor mid = shot.pixelColor(pixelAt(editor, 2, 1.5));
    EXPECT_GT(mid.blue(), mid.red() + 60) << "the curve in its colour";
    // The grid: at 100 px per unit every unit has a line.
    const QPoint gridColumn = pixelAt(editor, 1, 0);
    // Row 300 lies between the horizontal lines at 215 and 315, and the curve crosses this column
    // near row 240, so nothing but the vertical line is there.
    EXPECT_EQ(shot.pixelColor(gridColumn.x(), 300), QColor(50, 50, 50));

    editor->selectPoint(id, 1);
    // Hidden first, so that the check below shows setCurrentFrame switching it on and not just
    // leaving it on.
    editor->setShowCurrentFrame(false);
    editor->setCurrentFrame(2);
    EXPECT_TRUE(editor->showCurrentFrame()) << "setCurrentFrame turns the marker on";
    shot = editor->grab().toImage();
    EXPECT_EQ(shot.pixelColor(keyPixel(editor, id, 1)), QColor(Qt::red)) << "a selected key";
    const int frameX = pixelAt(editor, 2, 0).x();
    // At frame 2 the curve passes row 165 and the nearest grid rows are 115 and 215, so row 200
    // shows the marker alone.
    EXPECT_EQ(shot.pixelColor(frameX, 200), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(frameX + 17, 2), QColor(Qt::green)) << "the tab";
}

TEST_F(CurveEditorCanvas, HoverRepaintsOnlyTheMarkerSquare)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(4, 3)}), Qt::blue);
    const UniqueId id = firstId(editor);
    QSignalSpy hovered(editor, &CurveEditor::hoverSpline);
    // On the curve, away from the keys: the whole curve turns white.
    hoverAt(editor, pixelAt(editor, 2, 1.5));
    EXPECT_EQ(editor->hoverCurve(), id);
    EXPECT_EQ(hovered.count(), 1);
    // Hovering the curve repaints all of it. That has to be finished before the areas are
    // recorded, or it would hide whether the key's repaint is small.
    settle();
    auto* areas = new PaintAreas(editor);
    const QPoint key = keyPixel(editor, id, 1);
    hoverAt(editor, key + QPoint(2, -1));
    settle();
    EXPECT_EQ(editor->hoverKey(), 1);
    // An empty list would satisfy the loop below without any repaint having taken place.
    ASSERT_FALSE(areas->areas.isEmpty());
    for (const QRect& r : areas->areas)
        EXPECT_TRUE(QRect(key - QPoint(4, 4), QSize(8, 8)).contains(r)) << r.x() << "," << r.y() << " " << r.width();
    EXPECT_EQ(editor->grab().toImage().pixelColor(key + QPoint(-4, -4)), QColor(Qt::cyan));

    // Starts afresh, so the areas that follow belong to leaving the key. The pointer stays on the
    // same curve, which therefore needs no repaint.
    areas->areas.clear();
    hoverAt(editor, pixelAt(editor, 2, 1.5));
    settle();
    EXPECT_EQ(editor->hoverKey(), -1);
    for (const QRect& r : areas->areas)
        EXPECT_TRUE(QRect(key - QPoint(4, 4), QSize(8, 8)).contains(r));

    QSignalSpy unhovered(editor, &CurveEditor::unhoverSpline);
    QEvent leave(QEvent::Leave);
    // Sent by hand, as moving the test's pointer within the widget would not produce a leave
    // event.
    QApplication::sendEvent(editor, &leave);
    EXPECT_TRUE(editor->hoverCurve().isNull());
    EXPECT_EQ(unhovered.count(), 1);
}

TEST_F(CurveEditorCanvas, WheelPansAndAltWheelZooms)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(4, 3)}), Qt::blue);
    const QPointF offset = editor->offset();
    const QPointF scale = editor->scale();
    const QPoint at(100, 100);
    // The pixel delta is left empty and the angle delta is 120, one notch of an ordinary wheel,
    // turned away from the user.
    QWheelEvent pan(QPointF(at), QPointF(editor->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &pan);
    // The angle delta is added to the offset as pixels, so one notch moves the view by 120.
    EXPECT_EQ(editor->offset(), offset + QPointF(0, 120));
    EXPECT_EQ(editor->scale(), scale);

    QWheelEvent zoomY(QPointF(at), QPointF(editor->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::AltModifier, Qt::NoScrollPhase, false);
    // Taken before the zoom: the point under the pointer has to stay at its height while the y
    // scale changes around it.
    const QPointF anchor = editor->viewTransform().inverted().map(QPointF(at));
    QApplication::sendEvent(editor, &zoomY);
    EXPECT_DOUBLE_EQ(editor->scale().x(), scale.x());
    EXPECT_LT(editor->scale().y(), scale.y()) << "away from the user zooms y out";
    EXPECT_NEAR(editor->viewTransform().map(anchor).y(), at.y(), 1e-6);

    QWheelEvent zoomX(QPointF(at), QPointF(editor->mapToGlobal(at)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::AltModifier | Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &zoomX);
    // Adding Control switches the zoom to x and reverses its direction: the same notch that
    // shrinks y enlarges x.
    EXPECT_GT(editor->scale().x(), scale.x()) << "away from the user zooms x in";
    EXPECT_EQ(editor->state(), CurveEditor::Idle);
}

TEST_F(CurveEditorCanvas, APinchScalesFromItsStartAboutItsCentre)
{
    CurveEditor* editor = makeEditor();
    editor->setSpline(curveThrough({point_d(0, 0), point_d(4, 3)}), Qt::blue);
    const QPointF scale = editor->scale();
    const QPointF centre(120, 90);
    const QPointF anchor = editor->viewTransform().inverted().map(centre);
    // The starting event already carries a factor, and it is applied at once to the scale found at
    // that moment.
    editor->pinch(Qt::GestureStarted, 2.0, centre);
    EXPECT_DOUBLE_EQ(editor->scale().x(), 2 * scale.x());
    EXPECT_DOUBLE_EQ(editor->scale().y(), 2 * scale.y());
    editor->pinch(Qt::GestureUpdated, 3.0, centre);
    // Multiplying step by step would give 2 * 3 = 6 times the scale; remembering the starting
    // scale gives 3.
    EXPECT_DOUBLE_EQ(editor->scale().x(), 3 * scale.x()) << "the factor is the total since the start";
    const QPointF back = editor->viewTransform().map(anchor);
    EXPECT_NEAR(back.x(), centre.x(), 1e-6);
    EXPECT_NEAR(back.y(), centre.y(), 1e-6);
    editor->pinch(Qt::GestureUpdated, 0.0, centre);
    // A factor of zero would leave a view that cannot be mapped back, so the scale is replaced by
    // a small value that still can.
    EXPECT_DOUBLE_EQ(editor->scale().x(), 0.001) << "a scale of zero becomes a thousandth";
    EXPECT_EQ(editor->state(), CurveEditor::Idle);
}

} // namespace curve_editor_test
} // namespace krel::test
