/*
 * Asks the registered sources for candidates near each query point, sorts them by distance and
 * turns the nearest into one result. A nearest point candidate wins alone, while a nearest line
 * may be crossed with the next line of another angle. The winners are stored before the signal
 * goes out, because listeners such as the snap layer read them back from inside their slot.
 */
#include "studio/viewport/snap_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

struct SnapManager::Impl
{
    // Plain pointers that are not owned, so a source has to be removed before it is destroyed.
    QVector<SnapSource*> sources;
    QVector<SnapResult> lastSnaps;
    ViewportController* controller = nullptr;
};

namespace {

// Determinants smaller than this count as parallel directions.
constexpr double kSnapParallel = 1e-30;

// Where the line through a with direction da meets the line through b with
// direction db; false when they are parallel.
bool snapLineIntersection(const point_d& a, const point_d& da, const point_d& b, const point_d& db, point_d* out)
{
    // The cross product of the directions, which is zero when they are parallel. For a (0, 0)
    // along (1, 0) and b (5, 3) along (0, 1) it is 1, t is 5 and the lines meet at (5, 0).
    const double det = da.x * db.y - da.y * db.x;
    // The output stays untouched here, which lets callers keep the value they already had.
    if (std::fabs(det) < kSnapParallel)
        return false;
    const double t = ((b.x - a.x) * db.y - (b.y - a.y) * db.x) / det;
    *out = point_d(a.x + t * da.x, a.y + t * da.y);
    return true;
}

point_d snapDirection(double degrees)
{
    const double r = degrees * kPi / 180.0;
    return point_d(std::cos(r), std::sin(r));
}

} // namespace

SnapManager::SnapManager(ViewportController* controller) : d(std::make_unique<Impl>())
{
    d->controller = controller;
}

SnapManager::~SnapManager() = default;

void SnapManager::addSnapSource(SnapSource* source)
{
    if (source && !d->sources.contains(source))
        d->sources.append(source);
}

void SnapManager::removeSnapSource(SnapSource* source)
{
    const int i = d->sources.indexOf(source);
    if (i >= 0)
        d->sources.remove(i);
}

bool SnapManager::snap(const QVector<SnapQuery>& queries, point_d* out) const
{
    // Cleared before the empty check, so a call without queries also forgets the previous winners.
    d->lastSnaps.clear();
    if (queries.isEmpty())
        return false;
    const point_d fallback(queries.first().point.x - queries.first().offset.x,
                           queries.first().point.y - queries.first().offset.y);

    QVector<SnapResult> all;
    // A source may unregister itself while asked: walk a copy.
    const QVector<SnapSource*> sources = d->sources;
    for (const SnapQuery& query : queries) {
        QVector<SnapResult> found;
        for (SnapSource* source : sources)
            source->snap(query.point, found, d->controller);
        for (SnapResult& r : found) {
            // Two positions are kept: snapPoint lies on the line that was hit and is what gets
            // drawn, while point is where the dragged origin lands. A query at (12, 20) with
            // offset (2, 0) that is caught at (10, 20) gives snapPoint (10, 20) and point (8, 20).
            r.snapPoint = r.point;
            r.point = point_d(r.point.x - query.offset.x, r.point.y - query.offset.y);
            all.append(r);
        }
    }
    if (all.isEmpty()) {
        if (out)
            *out = fallback;
        emit const_cast<SnapManager*>(this)->snapCleared();
        return false;
    }

    // The sort is not stable, so the order of candidates at equal distance is unspecified.
    std::sort(all.begin(), all.end(),
              [](const SnapResult& a, const SnapResult& b) { return a.distance < b.distance; });

    const SnapResult& first = all.first();
    point_d result = first.point;
    if (first.kind == SnapResult::PointKind) {
        d->lastSnaps.append(first);
    } else {
        const SnapResult* best = nullptr;
        for (const SnapResult& r : all) {
            if (r.kind == SnapResult::PointKind)
                continue;
            if (!best) {
                best = &r;
                result = r.point;
                d->lastSnaps.append(r);
                continue;
            }
            // NaN never equals anything, so it counts as another direction.
            if ((r.kind == SnapResult::LineKind || r.kind == SnapResult::BoundsKind) && !(r.angle == best->angle)) {
                // Intersecting the offset-corrected points puts lines found by different queries
                // into the same space. A line at 90 degrees through (10, 23) and one at 0 degrees
                // through (11, 20) move the result to (10, 20). If they do not meet, the nearest
                // line's point stands.
                point_d meet;
                if (snapLineIntersection(best->point, snapDirection(best->angle), r.point, snapDirection(r.angle),
                                         &meet))
                    result = meet;
                d->lastSnaps.append(r);
                break;
            }
        }
    }
    if (out)
        *out = result;
    // Slots run inside this call, so the output and lastSnaps have to be final by now.
    emit const_cast<SnapManager*>(this)->snapped(result, this);
    return true;
}

bool SnapManager::snap(const point_d point, point_d* out) const
{
    return snap(QVector<SnapQuery>{SnapQuery{point, point_d(0, 0)}}, out);
}

const QVector<SnapResult>& SnapManager::lastSnaps() const { return d->lastSnaps; }

// Only tells the listeners; lastSnaps keeps its contents.
void SnapManager::clearSnap() const { emit const_cast<SnapManager*>(this)->snapCleared(); }

// The step must not be zero. With step 5, 7 gives 5 and 7.5 gives 10.
double SnapManager::constrain(double value, double step) { return std::round(value / step) * step; }

point_d SnapManager::constrain(const point_d origin, const point_d point, double angle)
{
    point_d result = point;
    double best = std::numeric_limits<double>::max();
    for (double step : {0.0, 45.0, 90.0, 135.0}) {
        // Crossing each line with its perpendicular through the point gives the foot of the point
        // on that line. For origin (0, 0), point (10, 2) and angle 0 the feet are (10, 0), (6, 6),
        // (0, 2) and (4, -4), and the first is nearest at distance 2. On a tie the earlier step
        // stays.
        point_d foot;
        if (!snapLineIntersection(origin, snapDirection(angle + step), point, snapDirection(angle + step - 90.0), &foot))
            continue;
        const double distance = std::hypot(point.x - foot.x, point.y - foot.y);
        if (distance < best) {
            best = distance;
            result = foot;
        }
    }
    return result;
}

} // namespace krel
