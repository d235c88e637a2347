#include "studio/parameters/layer_transform.h"

namespace krel {

QDataStream& operator<<(QDataStream& s, const LayerTransform& t)
{
    return s << t.tx << t.ty << t.sx << t.sy << t.rot << t.px << t.py;
}

QDataStream& operator>>(QDataStream& s, LayerTransform& t)
{
    return s >> t.tx >> t.ty >> t.sx >> t.sy >> t.rot >> t.px >> t.py;
}

} // namespace krel
