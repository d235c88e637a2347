#pragma once
// Shows a curve editor as a person sees it and drives it at the mapped
// pixels of keys and handles: hovering moves, presses, held-button moves
// (the cursor put first) and releases.

#include "studio/widgets/curve_editor.h"
#include "widget_fixture.h"

#include <QMouseEvent>
#include <QSignalSpy>

namespace krel::test {

// A key curve through the given points, all segments of one type.
inline Spline curveThrough(std::initializer_list<point_d> points, SplinePoint::SplineType type = SplinePoint::Linear)
{
    Spline s;
    for (const point_d& p : points) {
        SplinePoint key(p.x, p.y, type);
        key.tangentsLinked = true;
        s.insert(key);
    }
    return s;
}

class CurveEditorFixture : public WidgetTest
{
protected:
    // The plot area of 430 x 330 is 400 x 300 inside the margin of 15.
    CurveEditor* makeEditor(QSize size = QSize(430, 330))
    {
        auto* editor = new CurveEditor();
        show(editor, size);
        settle();
        return editor;
    }

    // The only (or first) curve of the editor.
    UniqueId firstId(CurveEditor* editor) const { return editor->splines().keys().value(0); }

    QPoint pixelAt(CurveEditor* editor, double x, double y) const
    {
        const QPointF p = editor->viewTransform().map(QPointF(x, y));
        return QPoint(qRound(p.x()), qRound(p.y()));
    }

    QPoint keyPixel(CurveEditor* editor, const UniqueId& id, int index) const
    {
        const SplinePoint k = editor->splines().value(id).spline.points().at(size_t(index));
        return pixelAt(editor, k.x, k.y);
    }

    QPoint handlePixel(CurveEditor* editor, const UniqueId& id, int index, bool out) const
    {
        const SplinePoint k = editor->splines().value(id).spline.points().at(size_t(index));
        const point_d t = out ? k.out : k.in;
        return pixelAt(editor, k.x + t.x, k.y + t.y);
    }

    // A move without buttons: the hover tracking.
    void hoverAt(QWidget* w, QPoint local, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCursor::setPos(w->mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::NoButton,
                         Qt::NoButton, modifiers);
        QApplication::sendEvent(w, &move);
    }

    void pressAt(QWidget* w, QPoint local, Qt::MouseButton button = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCursor::setPos(w->mapToGlobal(local));
        QTest::mousePress(w, button, modifiers, local);
        m_held = button;
    }

    // A move with the pressed button held.
    void dragTo(QWidget* w, QPoint local, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCursor::setPos(w->mapToGlobal(local));
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(w->mapToGlobal(local)), Qt::NoButton,
                         m_held, modifiers);
        QApplication::sendEvent(w, &move);
    }

    void releaseAt(QWidget* w, QPoint local, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QCursor::setPos(w->mapToGlobal(local));
        QTest::mouseRelease(w, m_held, modifiers, local);
        m_held = Qt::NoButton;
    }

    // Hover, press, move in steps, release: a person's drag.
    void dragFromTo(QWidget* w, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        hoverAt(w, from, modifiers);
        pressAt(w, from, Qt::LeftButton, modifiers);
        dragTo(w, (from + to) / 2, modifiers);
        dragTo(w, to, modifiers);
        releaseAt(w, to, modifiers);
    }

    Qt::MouseButton m_held = Qt::NoButton;
};

} // namespace krel::test
