#pragma once
// A colour gradient: ordered colour stops with the settings that say how the
// colour runs between them (steps, interpolation, midpoints) and how
// rendering lays it out (type, overshoot, rotation, factor, dither).
//
// The fields are public: the gradient editor and the renderer read and
// write them directly. The editing operations keep `stops` ascending by
// position; a stream reader appends them as stored.
//
// The stop list is shared between copies until one is written (see
// `SharedList`), and every gradient with the default stops, made or read,
// shares one list: a project holds several default gradients per layer
// (each material's fills and their patterns' tints), and a list of its own
// for each cost a heap block apiece. Code that only reads the stops of a
// gradient it may write reads through a const gradient.

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/shared_list.h"
#include "kernel/raster/color.h"

#include <QDataStream>
#include <QMetaType>
#include <QtGlobal>

#include <vector>

namespace krel {

class Gradient {
public:
    enum Overshoot : qint32 { Clamp = 0, Reflect = 1, Repeat = 2 };
    enum GradientType : qint32 {
        Linear = 0,
        Radial = 1,
        Conic = 2,
        Diamond = 3,
        SquareRoot = 4,
        AlongStroke = 5,
        AcrossStroke = 6,
    };
    enum Interpolation : qint32 { LinearInterpolation = 0, BezierInterpolation = 1 };

    struct StopData {
        Color color;
        double position = 0.0;
        // Bias of the segment that ends at this stop.
        double midpoint = 0.5;
    };

    // Opaque black at 0 and opaque white at 1.
    Gradient();
    Gradient(const Color& a, const Color& b);

    // Inserts after every stop at or below `position`; returns the index.
    unsigned addColor(const Color& color, double position, double midpoint);
    // An index past the end does nothing.
    void removeColorAtIndex(unsigned index);
    void clear();
    // Moves the stop, re-sorts and returns the index of the first stop at
    // the new position; an index that names no stop changes nothing and
    // returns NoIndex.
    unsigned moveStop(unsigned index, double position);
    // Mirrors positions and segment midpoints.
    void flip();
    void convertTo(Color::ColorFormat format);

    // Between two stops an RGB blend; before the first stop or at or after
    // the last, that stop's colour as stored. A gradient without stops
    // samples the default colour.
    Color colorAtPosition(double x) const;

    quint32 memoryUsage() const;

    // Stops (position, midpoint exactly, colours fuzzily) and `steps`; the
    // other settings take no part.
    bool operator==(const Gradient& o) const;
    bool operator!=(const Gradient& o) const { return !(*this == o); }

    SharedList<StopData> stops;
    // Quantisation of a position; 0 means none.
    qint32 steps = 512;
    qint32 overshoot = Clamp;
    qint32 type = Linear;
    qint32 interpolation = BezierInterpolation;
    // Kept and streamed for the renderer.
    double factor = 1.0;
    // Degrees.
    double rotation = 0.0;
    bool dither = false;

private:
    void sortStops();
};

// Version 2 record. The reader keeps the low 16 bits of the step count,
// refuses a negative stop count and leaves the gradient unchanged when the
// record is incomplete or refused.
QDataStream& operator<<(QDataStream& s, const Gradient& g);
// The same bytes, gathered with the fields around them.
PackedWrites& operator<<(PackedWrites& out, const Gradient& g);
QDataStream& operator>>(QDataStream& s, Gradient& g);

} // namespace krel

Q_DECLARE_METATYPE(krel::Gradient)
