/*
 * Turns a layer's placement into one matrix and streams its seven numbers in a fixed order.
 */
#include "studio/parameters/layer_transform.h"

#include "kernel/geometry/primitives.h"

namespace krel {

trans_affine LayerTransform::matrix() const
{
    // The point at minus the pivot is the one scale and rotation leave in place: with pivot (-5,
    // 0), the point (5, 0) moves to the origin, stays there, and returns to (5, 0) before the
    // position is added.
    trans_affine m = trans_affine::translation(px, py);
    m.multiply(trans_affine::scaling(sx, sy));
    m.multiply(trans_affine::rotation(rot * kPi / 180.0));
    m.multiply(trans_affine::translation(-px, -py));
    m.multiply(trans_affine::translation(tx, ty));
    return m;
}

QDataStream& operator<<(QDataStream& s, const LayerTransform& t)
{
    PackedWrites out(s);
    out << t;
    return s;
}

PackedWrites& operator<<(PackedWrites& out, const LayerTransform& t)
{
    return out << t.tx << t.ty << t.sx << t.sy << t.rot << t.px << t.py;
}

QDataStream& operator>>(QDataStream& s, LayerTransform& t)
{
    return s >> t.tx >> t.ty >> t.sx >> t.sy >> t.rot >> t.px >> t.py;
}

} // namespace krel
