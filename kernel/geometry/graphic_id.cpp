/*
 * Streams a graphic's id as its QUuid followed by the counted child indices.
 */
#include "kernel/geometry/graphic_id.h"

#include "kernel/geometry/stream_utils.h"

namespace krel {

QDataStream& operator<<(QDataStream& s, const GraphicId& id)
{
    s << id.uuid << qint32(id.path.size());
    for (std::uint32_t i : id.path)
        s << qint32(i);
    return s;
}

QDataStream& operator>>(QDataStream& s, GraphicId& id)
{
    QUuid uuid;
    qint32 n = 0;
    s >> uuid >> n;
    // A failed header leaves `id` untouched.
    if (s.status() != QDataStream::Ok)
        return s;
    id.uuid = uuid;
    readCountedEntries<std::uint32_t>(s, n, id.path, [](QDataStream& in, std::uint32_t& element) {
        qint32 v = 0;
        in >> v;
        // Undoes the writer's signed cast: 0xFFFFFFFF travels as -1 and returns unchanged.
        element = std::uint32_t(v);
    });
    return s;
}

} // namespace krel
