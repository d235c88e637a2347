#pragma once
// Moves a point the user drags onto nearby lines that the viewport's snap
// sources offer (grid, guides, scene frame, layer bounds, tools). The
// nearest candidate wins; when a line of another direction is also near,
// the point goes to the intersection of the two. Every viewport controller
// owns one manager; the controller's own snap operations decide whether
// snapping is on and whether to round.
//
// Threading: GUI thread only; sources are asked synchronously and the
// signals are emitted synchronously.

#include "studio/evaluation/snap_source.h"

#include "kernel/geometry/primitives.h"

#include <QObject>
#include <QVector>

#include <memory>

namespace krel {

class ViewportController;

class SnapManager : public QObject
{
    Q_OBJECT
public:
    explicit SnapManager(ViewportController* controller);
    ~SnapManager() override;

    // Sources are not owned; each is asked in registration order.
    void addSnapSource(SnapSource* source);
    void removeSnapSource(SnapSource* source);

    // True when something snapped; out gets the result, or the first
    // query's point less its offset when nothing did. An empty list
    // leaves out as it is and emits nothing.
    bool snap(const QVector<SnapQuery>& queries, point_d* out) const;
    bool snap(const point_d point, point_d* out) const;
    // The winning candidate, then the line it was intersected with.
    const QVector<SnapResult>& lastSnaps() const;
    void clearSnap() const;

    // The multiple of step nearest to value, halves away from zero.
    static double constrain(double value, double step);
    // Point moved onto the nearest of the four lines through origin at
    // angle, angle + 45, angle + 90 and angle + 135 degrees.
    static point_d constrain(const point_d origin, const point_d point, double angle);

signals:
    void snapped(krel::point_d pt, const krel::SnapManager* manager);
    void snapCleared();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
