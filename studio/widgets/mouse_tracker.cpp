/*
 * Turns cursor movement during a drag into a stream of deltas. The tracker installs itself as an
 * event filter on the application, so it sees events whichever widget they are meant for, and lets
 * them travel on. Moves report the mapped distance from the last position; a button release or
 * Escape announces the end and schedules the tracker's own deletion, so it must be created with
 * new.
 */
#include "studio/widgets/mouse_tracker.h"

#include "studio/viewport/viewport_controller.h"
#include "studio/core/installed_hook.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTransform>

#include <cmath>

namespace krel {

// A jump this long in one event is a warp (a cursor set elsewhere, a
// screen change), not a drag movement.
static constexpr double kTrackerJump = 500.0;
// A stylus wobbles when it touches down.
static constexpr double kTabletDeadZone = 5.0;

struct MouseTracker::Impl
{
    QPointF start;
    QPointF last;
    QTransform transform;
    qint64 lastTablet = 0;
    bool tabletThreshold = true;
    bool tablet = false;
    bool ended = false;
    bool wrap = false;
};

// Tablets report far more often than a drag needs.
qint64 MouseTracker::tabletIntervalMs = 41;

MouseTracker::MouseTracker(bool scaleWithViewport, bool infinite)
    : QObject(nullptr), d(std::make_unique<Impl>())
{
    Q_UNUSED(infinite)
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    d->start = QPointF(QCursor::pos());
    if (scaleWithViewport) {
        trans_affine t;
        if (ViewportController* viewport = activeViewport())
            t = viewport->transform();
        t.invert();
        // Takes the inverse of the view's scale and shear but no translation, since only
        // differences are reported. At zoom 2 the factor is 0.5, so 10 pixels of cursor movement
        // become 5 units. The matrix is read once; zooming during the drag does not change it.
        d->transform = QTransform(t.sx, t.shy, t.shx, t.sy, 0.0, 0.0);
    }
    d->last = d->transform.map(QPointF(QCursor::pos()));
}

MouseTracker::~MouseTracker()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    QGuiApplication::restoreOverrideCursor();
    if (d->wrap)
        QCursor::setPos(int(std::lround(d->start.x())), int(std::lround(d->start.y())));
}

void MouseTracker::endTracking()
{
    // Deletion is deferred, so the filter stays installed for a while and can meet another
    // release; the flag keeps the end from being announced twice.
    if (d->ended)
        return;
    d->ended = true;
    if (d->wrap)
        QCursor::setPos(int(std::lround(d->start.x())), int(std::lround(d->start.y())));
    // Receivers must not delete the tracker directly, because this method goes on using it.
    emit trackingEnded();
    QGuiApplication::restoreOverrideCursor();
    deleteLater();
}

// Scaling can only be switched off here. The last position is taken again in plain pixels, or the
// next delta would mix two scales: at zoom 2, cursor 100 was stored as 50 and would add a false
// 50.
void MouseTracker::scaleWithViewport(bool scale)
{
    if (scale)
        return;
    d->transform = QTransform();
    d->last = QPointF(QCursor::pos());
}

bool MouseTracker::supportsInfinite() const
{
    return d->wrap;
}

// A switch on the type and nothing else: this runs for every event of the
// application while a drag lives, so it allocates nothing.
bool MouseTracker::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
        endTracking();
        break;
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            endTracking();
        break;
    case QEvent::MouseMove:
        // Once a tablet move has been seen, mouse moves are ignored, so one movement is not
        // counted from both sources.
        if (!d->tablet && !d->ended)
            processMove(event, static_cast<QMouseEvent*>(event)->modifiers());
        break;
    case QEvent::TabletMove:
        if (!d->ended)
            processTabletMove(event, static_cast<QTabletEvent*>(event)->modifiers());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void MouseTracker::processMove(QEvent* event, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(event)
    const QPoint cursor = QCursor::pos();
    const QPointF rounded = QPointF(d->transform.map(cursor));
    const QPointF mapped = d->transform.map(QPointF(cursor));
    // A jump is not reported, but the last position still follows it. Unscaled, going from 10 to
    // 900 sends nothing, and going on to 905 sends 5.
    if (QLineF(rounded, d->last).length() < kTrackerJump)
        emit positionChanged(mapped - d->last, modifiers);
    if (d->wrap) {
        QCursor::setPos(100, 100);
        d->last = d->transform.map(QPointF(100.0, 100.0));
    } else {
        d->last = mapped;
    }
}

void MouseTracker::processTabletMove(QEvent* event, Qt::KeyboardModifiers modifiers)
{
    d->tablet = true;
    d->wrap = false;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // A move that comes too soon leaves the last position untouched, so its distance is not lost:
    // the next accepted move includes it.
    if (now - d->lastTablet < tabletIntervalMs) {
        event->accept();
        return;
    }
    d->lastTablet = now;
    const QPoint cursor = QCursor::pos();
    const QPointF rounded = QPointF(d->transform.map(cursor));
    const QPointF mapped = d->transform.map(QPointF(cursor));
    const double distance = QLineF(rounded, d->last).length();
    bool report = distance < kTrackerJump;
    // Moves of up to 5 units are withheld until one exceeds that; from then on small moves are
    // reported too.
    if (d->tabletThreshold) {
        if (distance <= kTabletDeadZone)
            report = false;
        else
            d->tabletThreshold = false;
    }
    if (report)
        emit positionChanged(mapped - d->last, modifiers);
    d->last = mapped;
    event->accept();
}

void MouseTracker::installActiveViewport(ActiveViewport viewport)
{
    installedHook<MouseTracker, MouseTracker::ActiveViewport>() = std::move(viewport);
}

ViewportController* MouseTracker::activeViewport()
{
    // Without an installed hook the answer is null, and the constructor then does without a
    // viewport's matrix.
    return installedHook<MouseTracker, MouseTracker::ActiveViewport>() ? installedHook<MouseTracker, MouseTracker::ActiveViewport>()() : nullptr;
}

} // namespace krel
