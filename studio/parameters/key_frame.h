#pragma once
// An older key record: a value at a frame and four further numbers that
// nothing reads. Kept for its stream form.

#include <QDataStream>
#include <QDebug>

namespace krel {

struct KeyFrame
{
    double value = 0.0;
    double frame = 0.0;
    double extra[4] = {0.0, 0.0, 0.0, 0.0};

    // Linear interpolation between two keys.
    static double interpolateKeys(const KeyFrame& a, const KeyFrame& b, double frame);
};

QDataStream& operator<<(QDataStream& stream, const KeyFrame& key);
QDataStream& operator>>(QDataStream& stream, KeyFrame& key);
QDataStream& operator<<(QDataStream& stream, KeyFrame* key);
// Creates the key frame; null when the record is damaged.
QDataStream& operator>>(QDataStream& stream, KeyFrame*& key);
QDebug operator<<(QDebug debug, const KeyFrame& key);

} // namespace krel
