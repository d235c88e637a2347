#include "kernel/graphic/graphic_id.h"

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
    if (s.status() != QDataStream::Ok)
        return s;
    id.uuid = uuid;
    if (n < 0) {
        s.setStatus(QDataStream::ReadCorruptData);
        return s;
    }
    // Elements are appended one by one as they arrive, so a huge count in a
    // short stream stops at the end of the data instead of allocating.
    for (qint32 k = 0; k < n; ++k) {
        qint32 v = 0;
        s >> v;
        if (s.status() != QDataStream::Ok)
            return s;
        id.path.push_back(std::uint32_t(v));
    }
    return s;
}

} // namespace krel
