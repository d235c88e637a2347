#include "studio/widgets/palette_item.h"

namespace krel {

const QByteArray PaletteItem::TypeId = QByteArrayLiteral("krel.core.library.palette");

PaletteItem::PaletteItem() : FolderItem(QString(), TypeId) {}

} // namespace krel
