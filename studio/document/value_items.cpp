#include "studio/document/value_items.h"

namespace krel {

const QByteArray ColorItem::TypeId = QByteArrayLiteral("krel.core.library.color");
const QByteArray GradientItem::TypeId = QByteArrayLiteral("krel.core.library.gradient");
const QByteArray PatternItem::TypeId = QByteArrayLiteral("krel.core.library.pattern");
const QByteArray MaterialItem::TypeId = QByteArrayLiteral("krel.core.library.material");
const QByteArray InternalGraphicItem::TypeId = QByteArrayLiteral("krel.core.library.internal_graphic");
const QByteArray ExternalRasterItem::TypeId = QByteArrayLiteral("krel.core.library.external_raster");

ColorItem::ColorItem() : LibraryItem(TypeId) {}
GradientItem::GradientItem() : LibraryItem(TypeId) {}
PatternItem::PatternItem() : LibraryItem(TypeId) {}
MaterialItem::MaterialItem() : LibraryItem(TypeId) {}
InternalGraphicItem::InternalGraphicItem() : LibraryItem(TypeId) {}
ExternalRasterItem::ExternalRasterItem() : LibraryItem(TypeId) {}

} // namespace krel
