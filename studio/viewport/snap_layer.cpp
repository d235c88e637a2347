/*
 * Keeps a copy of the snap manager's latest results and draws them over the view. Joining a
 * viewport connects two slots to its manager: one takes over new results, works out which pixels
 * they touch and asks for a redraw, the other empties the list. Painting reads only that stored
 * list and the marker beside it, so nothing is drawn while the list is empty.
 */
#include "studio/viewport/snap_layer.h"

#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include <QPainter>
#include <QPen>
#include <QTransform>

#include <cmath>

namespace krel {

const QByteArray SnapLayer::TypeName = QByteArrayLiteral("krel.layer.snap");

namespace {

const double kSnapLayerPi = 3.14159265358979323846;

// Cuts towards zero rather than rounding down: 10.7 becomes 10 and -3.7 becomes -3.
QPointF truncatedPoint(const point_d& p) { return QPointF(double(int(p.x)), double(int(p.y))); }

} // namespace

struct SnapLayer::Impl
{
    QVector<SnapResult> snaps;
    // The marker is stored before any view mapping and keeps its last value when the list is
    // cleared, so it means something only while snaps is not empty.
    float markerX = 0.f;
    float markerY = 0.f;
    QColor markerColor = QColor(Qt::red);
    QColor lineColor = QColor(255, 0, 0, 150);
};

SnapLayer::SnapLayer(QObject* parent) : ViewportLayer(TypeName, parent), d(std::make_unique<Impl>()) {}
SnapLayer::~SnapLayer() = default;

void SnapLayer::init() { ViewportLayer::init(); }
int SnapLayer::category() const { return 10; }

void SnapLayer::addedToViewport(ViewportController* controller)
{
    ViewportLayer::addedToViewport(controller);
    if (!controller || !controller->snapManager())
        return;
    // The text form has to repeat the krel:: qualifiers as the headers declare them; a mismatch
    // still compiles and shows up only at run time, as a connection that was not made.
    connect(controller->snapManager(), SIGNAL(snapped(krel::point_d, const krel::SnapManager*)), this,
            SLOT(snapped(krel::point_d, const krel::SnapManager*)));
    connect(controller->snapManager(), SIGNAL(snapCleared()), this, SLOT(snapCleared()));
}

void SnapLayer::removedFromViewport(ViewportController* controller)
{
    ViewportLayer::removedFromViewport(controller);
    if (!controller || !controller->snapManager())
        return;
    disconnect(controller->snapManager(), SIGNAL(snapped(krel::point_d, const krel::SnapManager*)), this,
               SLOT(snapped(krel::point_d, const krel::SnapManager*)));
    disconnect(controller->snapManager(), SIGNAL(snapCleared()), this, SLOT(snapCleared()));
}

void SnapLayer::receiveEvent(int code, void* sender, void* a, void* b) { ViewportLayer::receiveEvent(code, sender, a, b); }

void SnapLayer::snapped(point_d pt, const SnapManager* manager)
{
    if (!manager)
        return;
    const QVector<SnapResult>& last = manager->lastSnaps();
    // Sharing the same data block is a cheap proof of equality, tried before the elements are
    // compared. An unchanged result needs no new redraw.
    if (last.isSharedWith(d->snaps) || last == d->snaps)
        return;
    // The copy keeps these results alive when the manager clears its own list at the start of the
    // next snap.
    d->snaps = last;
    if (d->snaps.isEmpty())
        return;
    d->markerX = float(pt.x);
    d->markerY = float(pt.y);

    const trans_affine s = sceneTransform();
    const point_d m = s.map(point_d(double(d->markerX), double(d->markerY)));
    const point_d mf(double(float(m.x)), double(float(m.y)));
    bounds_d area;
    for (const SnapResult& r : qAsConst(d->snaps)) {
        if (r.kind == SnapResult::LineKind || r.kind == SnapResult::BoundsKind) {
            const double a = r.angle * kSnapLayerPi / 180.0;
            const point_d dir(std::cos(a), std::sin(a));
            const point_d p = s.map(r.snapPoint);
            // The 2000 matches the half length drawn in paint. With angle 0, tolerance 5 and both
            // the snap point and the marker at (100, 50), the area spans x -1900 to 2100 and y 45
            // to 55, and the padding below makes it (-1910, 35) to (2110, 65).
            area.include(p.x - 2000 * dir.x, p.y - 2000 * dir.y);
            area.include(p.x + 2000 * dir.x, p.y + 2000 * dir.y);
            const point_d q(mf.x - (p.y - mf.y), mf.y + (p.x - mf.x));
            const point_d n(-dir.y, dir.x);
            area.include(q.x - r.tolerance * n.x, q.y - r.tolerance * n.y);
            area.include(q.x + r.tolerance * n.x, q.y + r.tolerance * n.y);
        } else if (r.kind == SnapResult::PointKind) {
            const point_d p = s.map(r.snapPoint);
            const point_d ref = s.map(r.reference);
            area.include(p.x, p.y);
            area.include(ref.x, ref.y);
        }
    }
    // Converting a double that does not fit an int is undefined, so the edges are checked first.
    // NaN and infinity fail these comparisons too and take the default rectangle instead.
    if (area.isValid() && std::fabs(area.x1) < 1e9 && std::fabs(area.y1) < 1e9 && std::fabs(area.x2) < 1e9
        && std::fabs(area.y2) < 1e9)
        requestRedraw(bounds_i(int(area.x1 - 10), int(area.y1 - 10), int(area.x2 + 10), int(area.y2 + 10)));
    else
        requestRedraw(bounds_i());
}

void SnapLayer::snapCleared()
{
    // The manager reports a clear for every query that finds nothing, so this return stops a
    // redraw on each of those mouse moves.
    if (d->snaps.isEmpty())
        return;
    d->snaps.clear();
    requestRedraw(bounds_i());
}

void SnapLayer::paint(QPainter* painter, row_accessor<unsigned char>, const trans_affine& transform,
                      const bounds_d&)
{
    ViewportController* c = viewport();
    if (d->snaps.isEmpty() || !c)
        return;
    // The left matrix applies first: through the enclosing scenes, then the view.
    const trans_affine t = c->hierarchyTransform() * transform;
    painter->setRenderHint(QPainter::Antialiasing, true);
    QPen pen(d->lineColor, 0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter->setPen(pen);
    for (const SnapResult& r : qAsConst(d->snaps)) {
        const QPointF p = truncatedPoint(t.map(r.snapPoint));
        if (r.kind == SnapResult::LineKind) {
            // Points go through the rotation first and the translation second, so a horizontal
            // line around the origin is turned by the angle in degrees and then moved onto the
            // snap point.
            QTransform q;
            q.translate(p.x(), p.y());
            q.rotate(r.angle);
            painter->drawLine(q.map(QLineF(-2000, 0, 2000, 0)));
        } else if (r.kind == SnapResult::BoundsKind || r.kind == SnapResult::PointKind) {
            painter->drawLine(QLineF(p, truncatedPoint(t.map(r.reference))));
        }
    }
    const point_d m = t.map(point_d(double(d->markerX), double(d->markerY)));
    const int mx = int(float(m.x));
    const int my = int(float(m.y));
    // A QRect built from two points includes both corners, so this is a 2 by 2 pixel square: for
    // (100, 50) it covers columns 99 and 100 and rows 49 and 50.
    painter->fillRect(QRect(QPoint(mx - 1, my - 1), QPoint(mx, my)), d->markerColor);
}

const QVector<SnapResult>& SnapLayer::snaps() const { return d->snaps; }
point_f SnapLayer::markerPoint() const { return point_f(d->markerX, d->markerY); }

} // namespace krel
