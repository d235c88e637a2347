// The curve editor under the mouse and the keyboard: hover feedback,
// selection, key and handle drags with snapping, locks and merging, adding
// keys, the frame marker, pan and zoom gestures, deleting keys, locks and
// segment types, and the context menu.

#include "studio/widgets/curve_editor.h"
#include "studio/core/core.h"
#include "studio/widgets/mouse_tracker.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

namespace krel {

namespace {

// Press and move positions both pass through here, so a drag's delta is a whole number of pixels.
QPointF roundedPixel(const QPointF& p)
{
    return QPointF(std::round(p.x()), std::round(p.y()));
}

bool spaceIsHeld()
{
    return core::keyIsDown(Qt::Key_Space);
}

} // namespace

// ---- Hit tests and snapping ----

bool CurveEditor::hitPoint(const QPointF& center, int radius, const QPointF& point) const
{
    // The test area is an open square, not a circle: with a radius of 5, an offset of 4 on both
    // axes hits and an offset of 5 on either one misses.
    return std::fabs(point.x() - center.x()) < radius && std::fabs(point.y() - center.y()) < radius;
}

// Snaps to whole units per axis and leaves an axis without snapping as it is: with m_snapX alone,
// (12.4, 3.7) becomes (12, 3.7).
point_d CurveEditor::moveToPosition(const point_d& position)
{
    point_d p = position;
    if (m_snapX)
        p.x = std::round(p.x);
    if (m_snapY)
        p.y = std::round(p.y);
    return p;
}

void CurveEditor::pointSelected(const QUuid& id, int index)
{
    Q_UNUSED(id)
    Q_UNUSED(index)
}

void CurveEditor::pointDeselected(const QUuid& id, int index)
{
    Q_UNUSED(id)
    Q_UNUSED(index)
}

// Works in curve coordinates and in two passes: first the distance to the curve's value at this x,
// then, if nothing was near, the flat stretches before the first and after the last key. The
// nearest curve wins, on a tie the earlier one, and a null id means no hit.
UniqueId CurveEditor::splineAtPoint(const QPointF& point) const
{
    const double tolerance = 5.0 / m_scaleY;
    UniqueId hit;
    // Caps the reach when the view is zoomed far out: an m_scaleY of 2 gives a tolerance of 2.5
    // units, but 0.1 would give 50, and this limit then holds it to 25.
    double best = 25.0;
    for (const SplineData& data : m_splines) {
        // A curve without keys draws nothing, so nothing of it can be hit.
        if (data.spline.count() == 0)
            continue;
        const double d = std::fabs(data.spline.value(point.x(), false) - point.y());
        if (d < tolerance && d < best) {
            hit = data.id;
            best = d;
        }
    }
    if (!hit.isNull())
        return hit;
    // Outside the key range the reach is a fixed 2 units, whatever the zoom. A point between the
    // first and the last key was already judged by the first pass and is skipped here.
    best = 2.0;
    for (const SplineData& data : m_splines) {
        const auto& keys = data.spline.points();
        if (keys.empty())
            continue;
        double d = 0.0;
        if (keys.front().x > point.x())
            d = std::fabs(keys.front().y - point.y());
        else if (keys.back().x < point.x())
            d = std::fabs(keys.back().y - point.y());
        else
            continue;
        if (d < best) {
            hit = data.id;
            best = d;
        }
    }
    return hit;
}

// ---- Keys ----

bool CurveEditor::keyPress(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Space) {
        // The first press has set the cursor already; repeats are left unaccepted and reported as
        // not handled.
        if (event->isAutoRepeat())
            return false;
        event->accept();
        setCursor(Qt::ClosedHandCursor);
        return true;
    }
    if (event->key() == Qt::Key_Delete) {
        event->accept();
        deletePoints();
        return true;
    }
    return false;
}

bool CurveEditor::keyRelease(QKeyEvent* event)
{
    // Auto-repeat also sends releases while the key is held down. Without this test the closed
    // hand would flicker back to the arrow during a pan.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        event->accept();
        setCursor(Qt::ArrowCursor);
        return true;
    }
    return false;
}

// ---- Mouse ----

void CurveEditor::mousePressEvent(QMouseEvent* event)
{
    QWidget::mousePressEvent(event);
    // Origin of whichever gesture follows: dragKeys measures its delta from here and the marquee
    // has its fixed corner here.
    m_pressPosition = roundedPixel(event->localPos());
    const Qt::KeyboardModifiers modifiers = event->modifiers();

    // The order of the tests below is the priority of the gestures: pan or zoom, frame marker,
    // key, handle, adding a key, curve, rubber band. The first match returns, so a key lying over
    // a curve is dragged and does not select the whole curve.
    if ((event->buttons() & Qt::MiddleButton) || spaceIsHeld() || (modifiers & Qt::AltModifier)) {
        // The tracker reports pixel deltas until the release, then deletes
        // itself.
        auto* tracker = new MouseTracker(false, false);
        // Alt zooms, and it wins when the middle button or space is held as well. The overload
        // must be named because scaleScene has more than one.
        if (modifiers & Qt::AltModifier)
            connect(tracker, &MouseTracker::positionChanged, this,
                    qOverload<QPointF, Qt::KeyboardModifiers>(&CurveEditor::scaleScene));
        else
            connect(tracker, &MouseTracker::positionChanged, this, &CurveEditor::moveScene);
        return;
    }

    // Pan and zoom have returned by now, so they leave the keyboard focus where it was.
    setFocus(Qt::OtherFocusReason);

    if (m_showCurrentFrame) {
        const int x = int(m_transform.map(QPointF(m_currentFrame, 0.0)).x());
        if (QRect(x, 0, 20, 16).contains(m_pressPosition.toPoint())) {
            // Remembers where inside the 20 by 16 pixel grip the press landed, so the marker does
            // not jump to the pointer: with the marker at 100 and a press at 107 the offset is 7,
            // and FrameDrag takes 7 off again.
            m_frameGrabOffset = int(m_pressPosition.x()) - x;
            m_state = FrameDrag;
            return;
        }
    }

    if (m_hoverKey >= 0 && !m_hoverSpline.isNull()) {
        auto it = m_splines.find(m_hoverSpline);
        // The hover index comes from an earlier mouse move and the keys may have changed since, so
        // it is checked first. A stale one falls through to the next tests.
        if (it != m_splines.end() && size_t(m_hoverKey) < it->selection.size()) {
            // Pressing a key that is already selected keeps the whole selection, so a group can be
            // dragged by one of its keys. Shift adds the key to the selection instead of replacing
            // it.
            if (!it->selection[size_t(m_hoverKey)] && !(modifiers & Qt::ShiftModifier))
                clearSelection();
            it->selection[size_t(m_hoverKey)] = true;
            pointSelected(m_hoverSpline, m_hoverKey);
            emit selectionChanged();
            m_state = KeyDrag;
            // Every curve is copied, not just the pressed one, because selected keys of several
            // curves move together. dragKeys starts from these copies on each move, so they must
            // be taken after the selection has settled.
            for (SplineData& data : m_splines) {
                data.dragOrigin = data.spline;
                data.dragOriginSelection = data.selection;
            }
            update();
            return;
        }
    }

    if (m_hoverHandle >= 0 && !m_hoverSpline.isNull()) {
        m_state = HandleDrag;
        update();
        return;
    }

    // Ctrl on a curve adds a key at the nearest whole x, so a press at 12.4 puts it at 12. Away
    // from any curve the press does nothing and leaves the selection alone. Neither way changes
    // m_state, so no drag starts from here.
    if (modifiers & Qt::ControlModifier) {
        const QPointF c = m_transform.inverted().map(m_pressPosition);
        const UniqueId id = splineAtPoint(roundedPixel(c));
        auto it = m_splines.find(id);
        if (id.isNull() || it == m_splines.end())
            return;
        it->spline.insertPointAtX(std::round(c.x()));
        it->spline.recalculate();
        it->resizeSelection();
        it->rebuildPath();
        emit splineUpdated(id);
        update();
        return;
    }

    // The curve is selected at the release, by selectSpline, with the modifiers held at that
    // moment.
    if (!m_hoverSpline.isNull()) {
        m_state = CurvePress;
        return;
    }

    // Shift keeps the old selection so that the marquee adds to it. A press with the right button
    // alone also keeps it, which leaves the context menu something to act on.
    if ((event->buttons() & Qt::LeftButton) && !(modifiers & Qt::ShiftModifier))
        clearSelection();
    m_state = RubberBand;
    update();
}

void CurveEditor::mouseMoveEvent(QMouseEvent* event)
{
    // During a pan the tracker started by the press does the work, so hover and drags stand still
    // here.
    if ((event->buttons() & Qt::MiddleButton) || spaceIsHeld())
        return;
    const QPointF m = roundedPixel(event->localPos());
    switch (m_state) {
    case RubberBand: {
        const QTransform inverse = m_transform.inverted();
        // Kept in curve coordinates, where selectByMarquee compares it with the keys. Normalizing
        // gives a positive width and height for a drag in any direction, and mouseReleaseEvent
        // tests for just that.
        m_marquee = QRectF(inverse.map(m_pressPosition), inverse.map(m)).normalized();
        update();
        break;
    }
    case KeyDrag:
        dragKeys(m);
        break;
    case HandleDrag: {
        auto it = m_splines.find(m_hoverSpline);
        if (it == m_splines.end() || m_hoverHandle < 0)
            break;
        // Undoes the code made in trackHover: twice the key index, plus 1 for the out handle. So 7
        // is the out handle of key 3 and 6 its in handle.
        const size_t index = size_t(m_hoverHandle / 2);
        if (index >= it->spline.count())
            break;
        const QPointF c = m_transform.inverted().map(m);
        // Ctrl is read at each move, so pressing or releasing it in the middle of a drag takes
        // effect with the next move.
        const bool keepOpposite = !(event->modifiers() & Qt::ControlModifier);
        SplinePoint& key = it->spline.points()[index];
        if (m_hoverHandle % 2)
            key.setOut(point_d(c.x(), c.y()), keepOpposite);
        else
            key.setIn(point_d(c.x(), c.y()), keepOpposite);
        emit splineUpdated(m_hoverSpline);
        it->rebuildPath();
        update();
        break;
    }
    case FrameDrag: {
        // Takes the grab offset off before mapping, then reports a whole frame. m_currentFrame is
        // not written here; the new time goes out through timeChanged alone.
        const QPointF c = m_transform.inverted().map(QPointF(m.x() - m_frameGrabOffset, m.y()));
        emit timeChanged(std::round(c.x()));
        break;
    }
    // CurvePress lands here too, so the hover goes on following the pointer while the button is
    // down, and the release acts on the curve hovered then, not on the one that was pressed.
    default:
        trackHover(m);
        break;
    }
}

// Each move is computed afresh from the copies taken at the press and from the whole delta since
// then. Rounding therefore does not add up, and a key swallowed by a merge comes back when the
// pointer moves on. Every curve is rebuilt and reported through splineUpdated, whether or not one
// of its keys moved.
void CurveEditor::dragKeys(const QPointF& m)
{
    const QPointF delta = m - m_pressPosition;
    const QTransform inverse = m_transform.inverted();
    for (SplineData& data : m_splines) {
        Spline work = data.dragOrigin;
        std::vector<point_d> moved;
        auto& keys = work.points();
        for (size_t i = 0; i < keys.size() && i < data.dragOriginSelection.size(); ++i) {
            if (!data.dragOriginSelection[i])
                continue;
            // The delta is in pixels, so the key goes to pixels, is shifted and comes back, which
            // holds for any scale or flip in m_transform. At 10 pixels per unit a delta of 24
            // takes a key from x 5 to 7.4, and snapping then makes it 7.
            const QPointF c = inverse.map(m_transform.map(QPointF(keys[i].x, keys[i].y)) + delta);
            keys[i].setPosition(moveToPosition(point_d(c.x(), c.y())));
            // Reads back where the key ended up instead of using the requested place, because
            // isMoved compares for exact equality.
            moved.push_back(keys[i].position());
        }
        // A dragged key may have passed its neighbours. Sorting changes the indices, so from here
        // on moved keys are recognised by position.
        work.sort();
        data.spline = work;

        // Keys closer than 0.1 in x merge: the dragged one stays.
        auto isMoved = [&moved](const point_d& p) { return std::find(moved.begin(), moved.end(), p) != moved.end(); };
        auto& sorted = data.spline.points();
        std::vector<bool> keep(sorted.size(), true);
        // Sorted order puts close keys next to each other, so comparing neighbours is enough. With
        // a still key at 12.0 and a dragged one at 12.05 the earlier goes; the other way round the
        // later goes. If both were dragged, the later one stays.
        for (size_t i = 1; i < sorted.size(); ++i) {
            if (std::fabs(sorted[i].x - sorted[i - 1].x) < 0.1) {
                if (isMoved(sorted[i].position()))
                    keep[i - 1] = false;
                else
                    keep[i] = false;
            }
        }
        std::vector<SplinePoint> kept;
        kept.reserve(sorted.size());
        for (size_t i = 0; i < sorted.size(); ++i)
            if (keep[i])
                kept.push_back(sorted[i]);
        sorted.swap(kept);

        // Sorting and merging have made the old flags meaningless, so they are rebuilt with one
        // flag per remaining key, set where a dragged key came to rest.
        data.selection.assign(sorted.size(), false);
        for (size_t i = 0; i < sorted.size(); ++i)
            data.selection[i] = isMoved(sorted[i].position());
        data.rebuildPath();
        emit splineUpdated(data.id);
    }
    update();
}

// Takes the first hit in curve order. For each key the marker is tried before its handles, and
// handles count only on selected keys. An unchanged hover returns at once, and a change repaints
// just the small rectangle around the marker. With no marker hit, splineAtPoint decides which
// curve is hovered.
void CurveEditor::trackHover(const QPointF& m)
{
    for (const SplineData& data : m_splines) {
        const auto& keys = data.spline.points();
        const bool hoverCurve = data.id == m_hoverSpline;
        for (size_t i = 0; i < keys.size(); ++i) {
            const SplinePoint& key = keys[i];
            const QPointF k = m_transform.map(QPointF(key.x, key.y));
            if (hitPoint(k, m_hitRadius, m)) {
                if (hoverCurve && m_hoverKey == int(i))
                    return;
                m_hoverKey = int(i);
                setHoverSpline(data.id);
                update(markerRect(k));
                return;
            }
            if (i >= data.selection.size() || !data.selection[i])
                continue;
            // The handles of a selected key answer even where they are not
            // drawn.
            const QPointF handles[2] = {m_transform.map(QPointF(key.x + key.in.x, key.y + key.in.y)),
                                        m_transform.map(QPointF(key.x + key.out.x, key.y + key.out.y))};
            for (int side = 0; side < 2; ++side) {
                if (!hitPoint(handles[side], m_hitRadius, m))
                    continue;
                // Packs key and side into one number: key 3 gives 6 for the in handle and 7 for
                // the out handle.
                const int code = int(2 * i) + side;
                if (hoverCurve && m_hoverHandle == code)
                    return;
                m_hoverHandle = code;
                setHoverSpline(data.id);
                update(markerRect(handles[side]));
                return;
            }
        }
    }
    // The marker that was lit belongs to the former curve, so its id is kept before the hover
    // moves on. The indices are reset last, because the repaint below still needs them to find the
    // old marker, and they are checked since keys may have gone meanwhile.
    const UniqueId previous = m_hoverSpline;
    setHoverSpline(splineAtPoint(m_transform.inverted().map(m)));
    auto it = m_splines.constFind(previous);
    if (it != m_splines.constEnd()) {
        const auto& keys = it->spline.points();
        if (m_hoverKey >= 0 && size_t(m_hoverKey) < keys.size())
            update(markerRect(m_transform.map(QPointF(keys[size_t(m_hoverKey)].x, keys[size_t(m_hoverKey)].y))));
        if (m_hoverHandle >= 0 && size_t(m_hoverHandle / 2) < keys.size()) {
            const SplinePoint& key = keys[size_t(m_hoverHandle / 2)];
            const point_d t = m_hoverHandle % 2 ? key.out : key.in;
            update(markerRect(m_transform.map(QPointF(key.x + t.x, key.y + t.y))));
        }
    }
    m_hoverKey = -1;
    m_hoverHandle = -1;
}

void CurveEditor::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (m_state == CurvePress && !m_hoverSpline.isNull())
        selectSpline(m_hoverSpline, event->modifiers());
    m_state = Idle;
    // The rectangle decides here, not the state: a plain click leaves it empty and selects
    // nothing. It is cleared after use so that the next release does not apply it again.
    if (m_marquee.width() > 0.0 && m_marquee.height() > 0.0) {
        selectByMarquee();
        m_marquee = QRectF();
        update();
    }
}

// ---- Selection ----

void CurveEditor::selectPoint(const UniqueId& t_id, int t_index)
{
    // An unknown curve or an index out of range is ignored. selectionChanged is left to the
    // callers, which send it after a whole batch.
    auto it = m_splines.find(t_id);
    if (it == m_splines.end() || t_index < 0 || size_t(t_index) >= it->spline.count())
        return;
    it->resizeSelection();
    // A key that is already selected does not reach pointSelected a second time.
    if (it->selection[size_t(t_index)])
        return;
    it->selection[size_t(t_index)] = true;
    pointSelected(t_id, t_index);
}

// Counterpart of selectPoint, but bounded by the flags instead of the keys: a key that has no flag
// yet counts as unselected, so nothing needs resizing.
void CurveEditor::deselectPoint(const UniqueId& t_id, int t_index)
{
    auto it = m_splines.find(t_id);
    if (it == m_splines.end() || t_index < 0 || size_t(t_index) >= it->selection.size())
        return;
    if (!it->selection[size_t(t_index)])
        return;
    it->selection[size_t(t_index)] = false;
    pointDeselected(t_id, t_index);
}

void CurveEditor::selectAll()
{
    for (SplineData& data : m_splines)
        for (int i = 0; i < int(data.spline.count()); ++i)
            selectPoint(data.id, i);
    emit selectionChanged();
}

void CurveEditor::deselectAll()
{
    for (SplineData& data : m_splines)
        for (int i = 0; i < int(data.selection.size()); ++i)
            deselectPoint(data.id, i);
    emit selectionChanged();
}

void CurveEditor::invertSelection()
{
    for (SplineData& data : m_splines) {
        // Keys without a flag yet need one first, or the loop below would not reach them.
        data.resizeSelection();
        for (int i = 0; i < int(data.selection.size()); ++i) {
            if (data.selection[size_t(i)])
                deselectPoint(data.id, i);
            else
                selectPoint(data.id, i);
        }
    }
    emit selectionChanged();
}

// Emits selectionChanged only if a key was really deselected, unlike deselectAll, which emits it
// in any case.
void CurveEditor::clearSelection()
{
    bool any = false;
    for (SplineData& data : m_splines) {
        for (int i = 0; i < int(data.selection.size()); ++i) {
            if (data.selection[size_t(i)]) {
                deselectPoint(data.id, i);
                any = true;
            }
        }
    }
    if (any)
        emit selectionChanged();
}

// Ctrl removes the curve's keys from the selection, Shift adds them and no modifier replaces the
// selection. In that last case listeners can hear selectionChanged twice, first from
// clearSelection and then from here.
void CurveEditor::selectSpline(const UniqueId& id, Qt::KeyboardModifiers modifiers)
{
    auto it = m_splines.find(id);
    if (it == m_splines.end())
        return;
    const int count = int(it->spline.count());
    if (modifiers & Qt::ControlModifier) {
        for (int i = 0; i < count; ++i)
            deselectPoint(id, i);
    } else {
        if (!(modifiers & Qt::ShiftModifier))
            clearSelection();
        for (int i = 0; i < count; ++i)
            selectPoint(id, i);
    }
    emit selectionChanged();
    update();
}

// Only adds keys; whether the old selection survives was settled at the press. Keys on the edge of
// the marquee count as inside, and pointSelected is also called for those that were selected
// before.
void CurveEditor::selectByMarquee()
{
    bool any = false;
    for (SplineData& data : m_splines) {
        data.resizeSelection();
        const auto& keys = data.spline.points();
        for (size_t i = 0; i < keys.size(); ++i) {
            if (!m_marquee.contains(QPointF(keys[i].x, keys[i].y)))
                continue;
            data.selection[i] = true;
            pointSelected(data.id, int(i));
            any = true;
        }
    }
    if (any)
        emit selectionChanged();
}

// ---- Editing ----

void CurveEditor::deletePoints()
{
    // The signals wait until the loop is over, so a slot that changes m_splines cannot upset the
    // iteration.
    QList<UniqueId> ids;
    for (SplineData& data : m_splines) {
        // Runs backwards because a removal shifts the keys behind it: with 1 and 3 selected,
        // removing 1 first would turn 3 into 2 and the wrong key would go.
        for (size_t i = data.selection.size(); i-- > 0;)
            if (data.selection[i])
                data.spline.remove(unsigned(i));
        // The old flags now sit beside other keys, so all of them are cleared once their number
        // fits again.
        data.resizeSelection();
        data.clearSelection();
        data.rebuildPath();
        ids.append(data.id);
    }
    for (const UniqueId& id : ids)
        emit splineUpdated(id);
    update();
}

// A segment's type is stored in the key where it starts, so the type leading into key i is set on
// key i - 1. The loop starts at 1 because nothing leads into the first key.
void CurveEditor::setInType(SplinePoint::SplineType type)
{
    QList<UniqueId> changed;
    for (SplineData& data : m_splines) {
        auto& keys = data.spline.points();
        bool any = false;
        for (size_t i = 1; i < keys.size() && i < data.selection.size(); ++i) {
            if (!data.selection[i])
                continue;
            keys[i - 1].setOutType(type);
            if (type == SplinePoint::Curve) {
                const point_d p = keys[i - 1].position();
                const point_d k = keys[i].position();
                // Places both handles on the straight line between the keys, so the new curve
                // begins without a bulge. From (0, 0) to (10, 20) the out handle lands at (3.3,
                // 6.6) and the in handle at (6.6, 13.2).
                keys[i].setIn(point_d(p.x + 0.66 * (k.x - p.x), p.y + 0.66 * (k.y - p.y)), false);
                keys[i - 1].setOut(point_d(p.x + 0.33 * (k.x - p.x), p.y + 0.33 * (k.y - p.y)), false);
            }
            any = true;
        }
        if (any) {
            data.rebuildPath();
            changed.append(data.id);
        }
    }
    for (const UniqueId& id : changed)
        emit splineUpdated(id);
    update();
}

void CurveEditor::setOutType(SplinePoint::SplineType type)
{
    QList<UniqueId> changed;
    for (SplineData& data : m_splines) {
        auto& keys = data.spline.points();
        bool any = false;
        for (size_t i = 0; i < keys.size() && i < data.selection.size(); ++i) {
            if (!data.selection[i])
                continue;
            keys[i].setOutType(type);
            // The last key takes the type as well but has no next key to aim handles at, so its
            // handles stay as they are.
            if (type == SplinePoint::Curve && i + 1 < keys.size()) {
                const point_d k = keys[i].position();
                const point_d n = keys[i + 1].position();
                keys[i].setOut(point_d(k.x + 0.33 * (n.x - k.x), k.y + 0.33 * (n.y - k.y)), false);
                keys[i + 1].setIn(point_d(k.x + 0.66 * (n.x - k.x), k.y + 0.66 * (n.y - k.y)), false);
            }
            any = true;
        }
        if (any) {
            data.rebuildPath();
            changed.append(data.id);
        }
    }
    for (const UniqueId& id : changed)
        emit splineUpdated(id);
    update();
}

void CurveEditor::lockX(bool value)
{
    setLock(&SplinePoint::xLocked, value);
}

void CurveEditor::lockY(bool value)
{
    setLock(&SplinePoint::yLocked, value);
}

// The member pointer lets one loop serve both locks. A curve is reported only if one of its flags
// really changed; its path is not rebuilt, since a lock does not alter the shape.
void CurveEditor::setLock(bool SplinePoint::*lock, bool value)
{
    // A lock belongs to the key as much as its place does: the embedder
    // hears of it to keep it with the curve it stores.
    QList<UniqueId> changed;
    for (SplineData& data : m_splines) {
        auto& keys = data.spline.points();
        bool any = false;
        for (size_t i = 0; i < keys.size() && i < data.selection.size(); ++i)
            if (data.selection[i] && keys[i].*lock != value) {
                keys[i].*lock = value;
                any = true;
            }
        if (any)
            changed.append(data.id);
    }
    for (const UniqueId& id : changed)
        emit splineUpdated(id);
}

void CurveEditor::setInLine()
{
    setInType(SplinePoint::Linear);
}

void CurveEditor::setInCurve()
{
    setInType(SplinePoint::Curve);
}

void CurveEditor::setInStep()
{
    setInType(SplinePoint::Step);
}

void CurveEditor::setOutLine()
{
    setOutType(SplinePoint::Linear);
}

void CurveEditor::setOutCurve()
{
    setOutType(SplinePoint::Curve);
}

void CurveEditor::setOutStep()
{
    setOutType(SplinePoint::Step);
}

// Covers the segments on both sides of each selected key; the first key has just the one behind
// it. Both calls report on their own, so a curve can send splineUpdated twice.
void CurveEditor::setLine()
{
    setInType(SplinePoint::Linear);
    setOutType(SplinePoint::Linear);
}

void CurveEditor::setCurve()
{
    setInType(SplinePoint::Curve);
    setOutType(SplinePoint::Curve);
}

void CurveEditor::setStep()
{
    setInType(SplinePoint::Step);
    setOutType(SplinePoint::Step);
}

// ---- Context menu ----

QMenu* CurveEditor::createContextMenu()
{
    // The last selected key, in curve order, supplies the check marks of the lock entries. The
    // pointer leads into the curve's own key list and is used only while the menu is being built.
    bool anySelected = false;
    const SplinePoint* lastSelected = nullptr;
    for (const SplineData& data : m_splines) {
        const auto& keys = data.spline.points();
        for (size_t i = 0; i < keys.size() && i < data.selection.size(); ++i) {
            if (data.selection[i]) {
                anySelected = true;
                lastSelected = &keys[i];
            }
        }
    }

    // Created without a parent, so whoever calls this must delete it.
    auto* menu = new QMenu();
    struct TypeMenu {
        const char* title;
        void (CurveEditor::*line)();
        void (CurveEditor::*curve)();
        void (CurveEditor::*step)();
    };
    // One row per submenu, with the slots for its three entries. The doubled ampersand shows as a
    // single one, because Qt takes a lone one as a shortcut mark.
    const TypeMenu typeMenus[] = {
        {"In Curve", &CurveEditor::setInLine, &CurveEditor::setInCurve, &CurveEditor::setInStep},
        {"Out Curve", &CurveEditor::setOutLine, &CurveEditor::setOutCurve, &CurveEditor::setOutStep},
        {"In && Out Curve", &CurveEditor::setLine, &CurveEditor::setCurve, &CurveEditor::setStep},
    };
    for (const TypeMenu& entry : typeMenus) {
        QMenu* sub = menu->addMenu(QString::fromLatin1(entry.title));
        connect(sub->addAction(QStringLiteral("Linear")), &QAction::triggered, this, entry.line);
        connect(sub->addAction(QStringLiteral("Curve")), &QAction::triggered, this, entry.curve);
        connect(sub->addAction(QStringLiteral("Step")), &QAction::triggered, this, entry.step);
        sub->menuAction()->setEnabled(anySelected);
    }
    QAction* remove = menu->addAction(QStringLiteral("Delete Selected"));
    connect(remove, &QAction::triggered, this, &CurveEditor::deletePoints);
    remove->setEnabled(anySelected);
    QAction* lockXAction = menu->addAction(QStringLiteral("Lock X"));
    lockXAction->setCheckable(true);
    // With mixed locks the mark shows the last selected key alone. Choosing the entry passes the
    // toggled state to lockX, which gives it to all selected keys.
    lockXAction->setChecked(lastSelected && lastSelected->xLocked);
    lockXAction->setEnabled(anySelected);
    connect(lockXAction, &QAction::triggered, this, &CurveEditor::lockX);
    QAction* lockYAction = menu->addAction(QStringLiteral("Lock Y"));
    lockYAction->setCheckable(true);
    lockYAction->setChecked(lastSelected && lastSelected->yLocked);
    lockYAction->setEnabled(anySelected);
    connect(lockYAction, &QAction::triggered, this, &CurveEditor::lockY);
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Frame All")), &QAction::triggered, this, &CurveEditor::fitCurve);
    connect(menu->addAction(QStringLiteral("Frame Selection")), &QAction::triggered, this,
            &CurveEditor::fitSelection);
    // The press that led to the menu may have begun a rubber band or a drag, and its release can
    // go to the popup instead of this widget. Without the reset the next mouse move would carry
    // that gesture on.
    connect(menu, &QMenu::aboutToHide, this, [this] { m_state = Idle; });
    return menu;
}

void CurveEditor::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createContextMenu();
    // Blocks until the menu closes, so the chosen action has already run when the menu is deleted.
    menu->exec(event->globalPos());
    delete menu;
    m_state = Idle;
}

} // namespace krel
