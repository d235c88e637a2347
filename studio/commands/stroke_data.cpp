/*
 * Averages a stroke's samples in place on a copy, in one forward pass whose later windows read
 * earlier results.
 */
#include "studio/commands/stroke_data.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace krel {

QVector<StrokeData> StrokeData::smoothData(const QVector<StrokeData>& samples, double amount)
{
    QVector<StrokeData> out = samples;
    const int n = out.size();
    // Written as a negation so that NaN is turned away too.
    if (!(amount > 0) || n < 2)
        return out;
    const double tenfold = std::trunc(amount * 10.0);
    // Beyond int32 the window would be computed from an undefined
    // conversion; such amounts never come from the interface.
    if (!std::isfinite(tenfold) || tenfold > double(std::numeric_limits<qint32>::max()))
        return out;
    const qint64 r = qint64(tenfold);
    for (int i = 1; i < n; ++i) {
        // With amount 0.25, r is 2: in ten samples, i = 5 averages indices 3 to 6, and i = 9 only
        // 7 to 9.
        const int lo = int(std::max<qint64>(i - r, 0));
        const int hi = int(std::min<qint64>(i + r, n));
        const int count = hi - lo;
        // An amount under 0.1 truncates r to 0 and leaves the window empty; skipping it avoids
        // dividing by zero.
        if (count < 2)
            continue;
        double x = 0, y = 0, pressure = 0, rotation = 0, tiltX = 0, tiltY = 0;
        for (int j = lo; j < hi; ++j) {
            const StrokeData& s = out[j];
            x += s.x;
            y += s.y;
            pressure += s.pressure;
            rotation += s.rotation;
            tiltX += s.tiltX;
            tiltY += s.tiltY;
        }
        StrokeData& target = out[i];
        // Only the position is held at a stroke's end; pressure, rotation and tilt are still
        // averaged.
        if (!target.strokeEnd) {
            target.x = x / count;
            target.y = y / count;
        }
        target.pressure = pressure / count;
        target.rotation = rotation / count;
        target.tiltX = tiltX / count;
        target.tiltY = tiltY / count;
    }
    return out;
}

} // namespace krel
