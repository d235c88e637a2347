/*
 * Puts frame-based names on a spline whose x is the frame, and streams channels through pointers.
 * Edits and lookups go to the base curve, which holds all the state.
 */
#include "studio/parameters/channel.h"

#include <limits>

namespace krel {

void Channel::insertKeyAtFrame(double value, double frame, SplinePoint::SplineType kind)
{
    SplinePoint key(frame, value, kind);
    key.inType = kind;
    key.outType = kind;
    // Curve keys start with level handles, 20 frames to each side.
    if (kind == SplinePoint::Curve) {
        key.in = point_d(-20.0, 0.0);
        key.out = point_d(20.0, 0.0);
    }
    key.xLocked = false;
    key.yLocked = false;
    key.tangentsLinked = true;
    key.autoTangents = true;
    insertAndRecalculate(key);
}

void Channel::insertKeyAtFrame(double frame)
{
    insertPointAtX(frame);
}

void Channel::removeKeyAtFrame(double frame)
{
    removePointAtX(frame);
    // The keys beside the removed one have new neighbours now, so the curve is worked out again.
    recalculate();
}

bool Channel::frameHasKey(double frame) const
{
    return hasPointAtX(frame);
}

double Channel::valueAtFrame(double frame) const
{
    return value(frame, false);
}

bool Channel::nextKey(double frame, SplinePoint* out) const
{
    unsigned index = 0;
    // The index is checked before it is used; on false, out is left untouched. A null out just
    // asks whether such a key exists.
    if (!nextPoint(frame, &index) || index >= count())
        return false;
    if (out)
        *out = points()[index];
    return true;
}

bool Channel::previousKey(double frame, SplinePoint* out) const
{
    unsigned index = 0;
    if (!previousPoint(frame, &index) || index >= count())
        return false;
    if (out)
        *out = points()[index];
    return true;
}

double Channel::firstFrame() const
{
    return points().empty() ? std::numeric_limits<double>::lowest() : points().front().x;
}

double Channel::lastFrame() const
{
    return points().empty() ? std::numeric_limits<double>::max() : points().back().x;
}

void Channel::setSpline(const Spline& spline)
{
    // Channel has no assignment from a plain Spline, so the base part is assigned directly.
    static_cast<Spline&>(*this) = spline;
}

// A null channel is written as a default Spline, which keeps the record layout the same; reading
// it back gives a channel object, not null.
QDataStream& operator<<(QDataStream& stream, Channel* channel)
{
    stream << qint16(1);
    if (channel)
        stream << static_cast<const Spline&>(*channel);
    else
        stream << Spline();
    return stream;
}

// The pointer passed in is overwritten without deleting what it pointed to. The caller owns the
// new channel.
QDataStream& operator>>(QDataStream& stream, Channel*& channel)
{
    channel = nullptr;
    qint16 version = 0;
    stream >> version;
    auto* made = new Channel;
    stream >> static_cast<Spline&>(*made);
    if (stream.status() != QDataStream::Ok) {
        delete made;
        return stream;
    }
    channel = made;
    return stream;
}

} // namespace krel
