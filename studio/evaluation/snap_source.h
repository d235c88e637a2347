#pragma once
// The vocabulary of snapping: a point to snap (`SnapQuery`), a candidate a
// source offers for it (`SnapResult`) and the interface of anything that
// offers candidates (`SnapSource`). It sits on the evaluation floor because
// the scene cache is a source, as are layers, tools and plug-in overlays
// above it; the viewport's snap manager asks every registered source.
//
// Threading: GUI thread only; sources are asked synchronously.

#include "kernel/geometry/primitives.h"

#include <QString>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace krel {

class ViewportController;

struct SnapQuery
{
    point_d point;
    // How far the query point lies from the point the caller positions.
    point_d offset;
};

struct SnapResult
{
    enum Kind : qint32 {
        // Snapped onto a line of direction `angle`.
        LineKind = 2,
        // Snapped onto a line given by an object's bounds or a point.
        BoundsKind = 3,
        // An exact point: wins alone and is never intersected.
        PointKind = 5,
    };

    qint32 kind = 0;
    point_d point;
    point_d reference;
    // Written by the manager only: the position the source delivered,
    // before the query's offset was taken off.
    point_d snapPoint;
    QString label;
    double distance = 0.0;
    double angle = 0.0;
    double tolerance = 0.0;

    // Origin and display fields (snapPoint, label, distance, tolerance)
    // take no part.
    friend bool operator==(const SnapResult& a, const SnapResult& b)
    {
        return a.kind == b.kind && a.point.x == b.point.x && a.point.y == b.point.y
            && a.reference.x == b.reference.x && a.reference.y == b.reference.y
            && std::fabs(a.angle - b.angle) * 1e12 <= std::min(std::fabs(a.angle), std::fabs(b.angle));
    }
    friend bool operator!=(const SnapResult& a, const SnapResult& b) { return !(a == b); }
};

class SnapSource
{
public:
    virtual ~SnapSource() = default;
    // Appends the candidates this source has for the scene point.
    virtual void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) = 0;
};

} // namespace krel
