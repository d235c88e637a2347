#include "studio/nodes/node_library_item.h"

namespace krel {

const QByteArray NodeLibraryItem::TypeId = QByteArrayLiteral("krel.core.library.node");
const QByteArray InternalRasterItem::TypeId = QByteArrayLiteral("krel.core.library.internal_raster");

NodeLibraryItem::NodeLibraryItem(const QByteArray& type) : LibraryItem(type) {}

void NodeLibraryItem::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(code)
    Q_UNUSED(sender)
    Q_UNUSED(a)
    Q_UNUSED(b)
}

InternalRasterItem::InternalRasterItem() : LibraryItem(TypeId) {}

} // namespace krel
