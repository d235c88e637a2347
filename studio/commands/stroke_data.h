#pragma once
// One sample of a stroke drawn with the mouse or a pen, and the moving
// average that smooths a recorded stroke.

#include <QVector>
#include <QtGlobal>

namespace krel {

struct StrokeData
{
    double x = 0;
    double y = 0;
    double auxX = 0;
    double auxY = 0;
    bool strokeEnd = false;
    double pressure = 1.0;
    double rotation = 0;
    double tiltX = 0;
    double tiltY = 0;
    qint32 time = 0;

    // A smoothed copy: each sample from the second on becomes the mean of
    // a window of amount × 10 samples before it and one fewer after it,
    // taken over the values already smoothed (one running pass). The end
    // of a stroke keeps its position. An amount that is not a positive
    // number whose tenfold fits in an int32 returns the samples unchanged.
    static QVector<StrokeData> smoothData(const QVector<StrokeData>& samples, double amount);
};

} // namespace krel
