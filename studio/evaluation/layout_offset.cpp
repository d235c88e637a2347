/*
 * Writes and reads a layout offset in the same fixed order, so the two operators must be changed
 * together.
 */
#include "studio/evaluation/layout_offset.h"

namespace krel {

QDataStream& operator<<(QDataStream& stream, const LayoutOffset& offset)
{
    return stream << qint16(1) << offset.top << offset.bottom << offset.left << offset.right;
}

QDataStream& operator>>(QDataStream& stream, LayoutOffset& offset)
{
    qint16 version = 0;
    return stream >> version >> offset.top >> offset.bottom >> offset.left >> offset.right;
}

} // namespace krel
