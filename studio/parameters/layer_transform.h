#pragma once
// A layer's placement as seven numbers: position, scale, rotation in
// degrees and the pivot that scale and rotation turn about.

#include "kernel/geometry/trans_affine.h"

#include <QDataStream>
#include <QMetaType>

namespace krel {

struct LayerTransform
{
    double tx = 0.0;
    double ty = 0.0;
    double sx = 1.0;
    double sy = 1.0;
    double rot = 0.0;
    double px = 0.0;
    double py = 0.0;

    // p -> R * S * (p + pivot) - pivot + position: from the identity, a
    // translation by the pivot, the scale, the rotation, a translation by
    // minus the pivot and one by the position, in that order.
    trans_affine matrix() const;

    friend bool operator==(const LayerTransform& a, const LayerTransform& b)
    {
        return a.tx == b.tx && a.ty == b.ty && a.sx == b.sx && a.sy == b.sy && a.rot == b.rot
            && a.px == b.px && a.py == b.py;
    }
    friend bool operator!=(const LayerTransform& a, const LayerTransform& b) { return !(a == b); }
};

// Seven doubles in member order.
QDataStream& operator<<(QDataStream& s, const LayerTransform& t);
// The same bytes, gathered with the fields around them.
PackedWrites& operator<<(PackedWrites& out, const LayerTransform& t);
QDataStream& operator>>(QDataStream& s, LayerTransform& t);

} // namespace krel

Q_DECLARE_METATYPE(krel::LayerTransform)
