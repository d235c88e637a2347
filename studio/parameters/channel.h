#pragma once
// The animation curve of one numeric channel: keys with the frame in x and
// the channel value in y, kept in frame order.

#include "kernel/geometry/spline.h"

#include <QDataStream>

namespace krel {

class Channel : public Spline
{
public:
    Channel() = default;

    // An existing key at the frame keeps its tangents and kinds and takes
    // the value; otherwise a new key goes in frame order.
    void insertKeyAtFrame(double value, double frame, SplinePoint::SplineType kind);
    // A key on the curve's current shape.
    void insertKeyAtFrame(double frame);
    void removeKeyAtFrame(double frame);
    bool frameHasKey(double frame) const;
    double valueAtFrame(double frame) const;
    // The first key strictly after (or the last strictly before) the frame.
    bool nextKey(double frame, SplinePoint* out) const;
    bool previousKey(double frame, SplinePoint* out) const;
    // Lowest (first) and highest (last) double when the channel is empty.
    double firstFrame() const;
    double lastFrame() const;
    const Spline& spline() const { return *this; }
    void setSpline(const Spline& spline);
};

QDataStream& operator<<(QDataStream& stream, Channel* channel);
// Creates the channel; null and a status not Ok when the record is damaged.
QDataStream& operator>>(QDataStream& stream, Channel*& channel);

} // namespace krel
